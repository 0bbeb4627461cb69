// framehook.cpp: one frame of the program. The display test, the clear to the sky colour (or to
// the lightning colour during a flash, which also starts the thunder countdown), the front-end
// screen switch, the game frame with the screen centre, the frame statistics and their text in
// editor mode, showing the frame (restoring lost surfaces) and the application time.
#include "shell/framehook.h"

#include <cstdio>
#include <cstdlib>

#include "core/oswin.h"
#include "core/settings.h"
#include "core/timer.h"
#include "game/camera.h"
#include "core/creatures.h"
#include "game/frame.h"
#include "core/globals.h"
#include "platform/device3d.h"
#include "platform/system.h"
#include "platform/video.h"
#include "shell/deviceobjects.h"
#include "shell/environment.h"
#include "ui/menu.h"

// APP_renderenvironment drives the frame: it skips it when there is no device or the display is
// unavailable, has APP_render clear and draw, lays the statistics over the picture and then shows
// it. APP_render sets the viewport size and the lightning state in globals before it calls the
// game frame. The lightning countdown and the statistics counters carry over from one frame to the
// next.
int viewportwidth;
int viewportheight;
int appshowstats = 1;
float appfps;

namespace
{
int statframes;     // frames counted since the last statistics update
float statlasttime; // apptime of the last statistics update
const int E_FAIL_CODE = (int)0x80004005;

float programseconds()
{
    return PSYS_milliseconds() * 0.001f;
}
} // namespace

// Returns 1 on a frame that flashes; an interval of 0 or less turns lightning off. With an
// interval of 30, frames 0, 30, 60 and so on each have a 1 in 10 chance of a flash. One flash in
// three of these also sets a countdown of 2 to 4, which brings an echo flash that many calls
// later.
int APP_lightningframe()
{
    int flash = 0;
    if (lightninginterval <= 0) return 0;
    // Counted down before the new roll, so a countdown set in this call is not shortened at once.
    if (lightningcountdown > 0)
    {
        lightningcountdown--;
        if (lightningcountdown == 0) flash = 1;
    }
    if (levelframes % lightninginterval == 0 && rand() % 10 == 0)
    {
        flash = 1;
        if (rand() % 3 == 0) lightningcountdown = rand() % 3 + 2;
    }
    return flash;
}

int APP_render(Device3D* device, Viewport3D* viewport, const int rect[4])
{
    // The rectangle may start at a screen position instead of 0, so the size has to be the
    // difference of its edges.
    viewportwidth = rect[2] - rect[0];
    viewportheight = rect[3] - rect[1];

    lightningflash = APP_lightningframe();
    unsigned colour = skycolour;
    if (lightningflash)
    {
        colour = lightningcolour;
        // A countdown already running is left alone, so an echo flash does not delay the thunder.
        if (thundercounter == 0) thundercounter = 10;
    }
    if (viewport) PDEV_clear(viewport, rect, PDEV_CLEAR_TARGET | PDEV_CLEAR_ZBUFFER, colour & 0xffffff, 1.0f);

    // Switched before the game frame, so the frame is drawn with the new screen already set.
    if (currentscreen != nextscreen) MENU_setscreen(nextscreen);

    GAME_renderframe(device, viewportwidth / 2, viewportheight / 2);
    return 0;
}

void APP_drawtext(Device3D* device, int x, int y, const char* text)
{
    if (device) PDEV_drawtext(device, x, y, text, 0x14DC14);
}

void APP_showstats()
{
    statframes++;
    apptime = programseconds();
    if (debugtrace) LOG_printf("\n ftime %f", apptime);
    // The rate is an average over at least a second: 45 frames in 1.5 seconds give 30.
    if (apptime - statlasttime > 1.0f)
    {
        appfps = statframes / (apptime - statlasttime);
        statlasttime = apptime;
        statframes = 0;
    }
    // The counting above runs in every mode; only the text needs the editor and a device.
    if (editormode != 1 || !framework || !framework->device) return;

    Device3D* device = framework->device;
    PVID_Surface* target = PDEV_rendertarget(device);
    int w = target ? target->width : 0;
    int h = target ? target->height : 0;
    int bpp = target ? target->bpp : 0;
    char line[128];
    snprintf(line, sizeof line, "%7.02f fps (%dx%dx%d)", appfps, w, h, bpp);
    APP_drawtext(device, 0, 0, line);
    snprintf(line, sizeof line, "currentroom %d", currentroom);
    APP_drawtext(device, 0, 12, line);
    const Viewer& v = viewer[playerno];
    // 0 shows the viewer's own position and angles, and a valid creature index shows that
    // creature. Other values print neither, which also keeps the index inside cc.
    if (v.follow == 0)
    {
        snprintf(line, sizeof line, "camera x %7.02f", v.position[0]);
        APP_drawtext(device, 0, 24, line);
        snprintf(line, sizeof line, "camera y %7.02f", v.position[1]);
        APP_drawtext(device, 0, 36, line);
        snprintf(line, sizeof line, "camera z %7.02f", v.position[2]);
        APP_drawtext(device, 0, 48, line);
        snprintf(line, sizeof line, "camera p %d", v.angles[1]);
        APP_drawtext(device, 0, 74, line);
        snprintf(line, sizeof line, "camera r %d", v.angles[0]);
        APP_drawtext(device, 0, 86, line);
        snprintf(line, sizeof line, "camera y %d", v.angles[2]);
        APP_drawtext(device, 0, 98, line);
    }
    else if (v.follow > 0 && v.follow < CREATURE_MAXCREATURES)
    {
        const Creature& c = cc[v.follow];
        snprintf(line, sizeof line, "creature x %7.02f", c.position[0]);
        APP_drawtext(device, 0, 24, line);
        snprintf(line, sizeof line, "creature y %7.02f", c.position[1]);
        APP_drawtext(device, 0, 36, line);
        snprintf(line, sizeof line, "creature z %7.02f", c.position[2]);
        APP_drawtext(device, 0, 48, line);
    }
}

int APP_renderenvironment()
{
    if (!framework || !framework->device) return 0;
    // Returns 0 because an unavailable display, as after switching away from full screen, means a
    // skipped frame and not an error.
    if (framework->directdraw && PVID_testcooperativelevel(framework->directdraw) < 0) return 0;

    if (APP_render(framework->device, framework->viewport, framework->viewportrect) < 0) return E_FAIL_CODE;
    if (appshowstats) APP_showstats();

    // The lost frame is not shown again; the next call draws a new one.
    if (D3DENUM_showframe() == PVID_ERR_SURFACELOST)
    {
        D3DENUM_restoresurfaces();
        APP_restoresurfaces();
    }
    // Set here as well, so the time advances even with the statistics off.
    apptime = programseconds();
    return 0;
}
