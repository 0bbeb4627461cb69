// deviceobjects.cpp: the device-object callbacks the 3D environment calls when it builds or
// tears down the device.
#include "shell/deviceobjects.h"
#include "core/oswin.h"
#include "core/settings.h"
#include "platform/device3d.h"
#include "core/globals.h"
#include "render/gametextures.h"
#include "render/textures.h"
#include "shell/environment.h"
#include "shell/framehook.h"
#include "ui/menuresources.h"

int32_t APP_initdeviceobjects(Device3D* device, Viewport3D* viewport)
{
    d3ddevice = device;
    // The viewport covers the whole render area; the frame's viewport globals are not set yet at
    // the first build and are stale after a resize, so the size comes from the framework.
    int w = framework ? framework->renderwidth : viewportwidth;
    int h = framework ? framework->renderheight : viewportheight;
    PDEV_ViewportDesc vp = {0, 0, w, h, 0.0f, 1.0f};
    if (viewport) PDEV_setviewportdesc(viewport, &vp);
    // The current mode's textures, reloaded from their files for the new device.
    MENU_loadmodetextures();
    if (device) PDEV_setstate(device, PDEV_TEXTUREPERSPECTIVE, 1);
    return 0;
}

void APP_deletedeviceobjects(Device3D* device, Viewport3D* viewport)
{
    (void)viewport;
    LOG_printf("\ndeleting textures for resize\n");
    if (texturetrace)
    {
        LOG_printf("\n before delete *******************************************************");
        TEX_dumptexturelist();
    }
    // The current mode's textures. Textures still made for the device (those that did not fit the
    // full list) go with it.
    MENU_deletemodetextures();
    if (device) TEX_releasedevicetextures(device);
    if (texturetrace)
    {
        LOG_printf("\n after delete *******************************************************");
        TEX_dumptexturelist();
    }
    LOG_printf("\ndone delete textures for resize\n");
}

void APP_finalcleanup(Device3D* device, Viewport3D* viewport)
{
    LOG_printf("\nfinal cleanup delete textures\n");
    APP_deletedeviceobjects(device, viewport);
}

void APP_finalcleanup()
{
    APP_finalcleanup(framework ? framework->device : nullptr, framework ? framework->viewport : nullptr);
}

int32_t APP_restoresurfaces()
{
    return 0;
}

int32_t APP_restoresurfaces(const PVID_DeviceDesc* desc)
{
    (void)desc;
    return 0;
}
