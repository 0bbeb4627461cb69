// deviceobjects.h: the device-object callbacks of the 3D environment. After the device is
// built they keep it for texture loading, size the viewport in pixels, load the current mode's
// textures and turn perspective-correct texturing on; before it goes they delete the mode's
// textures again.
#pragma once
#include <cstdint>

struct Device3D;
struct Viewport3D;
struct PVID_DeviceDesc;

// After the device exists; 0 or a failure.
int32_t APP_initdeviceobjects(Device3D* device, Viewport3D* viewport);
// Before the device goes away on a rebuild.
void APP_deletedeviceobjects(Device3D* device, Viewport3D* viewport);
// At the final clean-up.
void APP_finalcleanup(Device3D* device, Viewport3D* viewport);
// The same for the framework's device and viewport.
void APP_finalcleanup();
// After lost surfaces were restored; 0.
int32_t APP_restoresurfaces();
// The enumeration's device-confirm callback: accepts every device (0).
int32_t APP_restoresurfaces(const PVID_DeviceDesc* desc);
