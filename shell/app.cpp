// app.cpp: the program's start-up in its fixed order, the main loop with the start-up handshake
// state, the main window's procedure with its four commands and the pause count, the ordered
// shut-down, and the error boxes of the shell's error codes.
#include "shell/app.h"

#include "core/oswin.h"
#include "core/settings.h"
#include "core/globals.h"
#include "game/casts.h"
#include "game/combat.h"
#include "game/blast.h"
#include "game/creatureanim.h"
#include "game/roomobjects.h"
#include "game/cursors.h"
#include "game/start.h"
#include "net/handshake.h"
#include "net/messages.h"
#include "net/netframe.h"
#include "net/receive.h"
#include "platform/dialog.h"
#include "platform/system.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "render/gametextures.h"
#include "render/sound.h"
#include "render/renderimports.h"
#include "shell/d3denum.h"
#include "shell/deviceobjects.h"
#include "shell/environment.h"
#include "shell/framehook.h"
#include "game/frame.h"
#include "game/gameimports.h"
#include "ui/config.h"
#include "ui/inputdevices.h"
#include "ui/inputhandler.h"
#include "world/light.h"
#include "ui/menuresources.h"
#include "ui/panel.h"
#include "ui/panelquad.h"
#include "world/rooms.h"
#include "world/sky.h"
#include "world/spheres.h"
#include "world/worldimports.h"

#include <cstdio>

int appinstance = 0;
int appwindowrect[4];
int appactive = 0;
int appready = 0;
int appwindowed = 1;
int apppausecount = 0;
int appbroken = 0;

namespace
{
const char* const apptitle = "Emberwing";
const char* const appclass = "Render Window";
PwinMessage lastmessage;

void saverect(int window)
{
    PWIN_getwindowrect(window, appwindowrect);
}

// A rebuild that failed has shown its own box and destroys the window: from then on nothing
// may make the environment ready again.
void setready()
{
    if (!appbroken) appready = 1;
}

// Rebuilds the 3D environment; a failure marks the shell broken.
void rebuild(int window)
{
    if (APP_changeenvironment(window) < 0) appbroken = 1;
}

struct ErrorText
{
    uint32_t code;
    const char* text;
};
const ErrorText errortexts[] = {
    {0x8007000E, "Not enough memory!"},
    {0x81000001, "Enumeration failed. Your system may be in an\nunstable state and need to be rebooted"},
    {0x81000002, "Could not find any compatible devices.\n\nTry enabling the reference rasterizer using\n"
                 "EnableRefRast.reg."},
    {0x81000003, "Could not find any compatible Direct3D\ndevices."},
    {0x82000000, "Generic initialization error.\n\nEnable debug output for detailed information."},
    {0x82000001, "No DirectDraw"},
    {0x82000002, "Could not set Cooperative Level"},
    {0x82000003, "No Direct3D"},
    {0x82000004, "No 3D Device"},
    {0x82000005, "No ZBuffer"},
    {0x82000006, "No Viewport"},
    {0x82000007, "No primary"},
    {0x82000008, "No Clipper"},
    {0x82000009, "Bad display mode"},
    {0x8200000A, "No backbuffer"},
    {0x8200000B, "Nonzerorefcount"},
    {0x8200000C, "No render target"},
    {0x8200000D,
     "This sample requires a 16-bit (or higher) display mode\nto run in a window.\n\nPlease switch your "
     "desktop settings accordingly."},
    {0x8876017C, "There was insufficient video memory to use the\nhardware device."},
};
const char* const generictext = "Generic application error.\n\nEnable debug output for detailed information.";

// The start-up steps up to and including the 3D set-up; false when start-up ends here.
bool startup(int instance, int* window)
{
    SETTINGS_readenvironment();
    LOG_open("debug.log");
    appinstance = instance;
    READ_loadgameinformation();
    // There is no component system to initialise on this platform.
    // The platform starts before the connection set-up: its dialogs show in a window of their
    // own until the main window exists.
    if (!PWIN_startup())
    {
        LOG_printf("\n the window system could not be started");
        return false;
    }
    if (networked >= 1)
    {
        int32_t hr = NET_setupconnection(instance, &DPInfo);
        if (debugtrace) LOG_printf(DPInfo.ishost ? "\n i am host" : "\n i am not host");
        if (hr >= 0)
            PDLG_dialogbox(PDLG_resourcetemplate(101), 0, NET_chatdialog, (intptr_t)&DPInfo);
        else if (debugtrace)
            LOG_printf("\n bad connection");
        if (debugtrace) LOG_printf("\n do appinit");
        if (hr < 0)
        {
            // A failed set-up plays single: a handshake or a networked frame on a session that
            // does not exist would never end.
            networked = 0;
            playerno = 1;
        }
    }
    PWIN_registerclass(appclass, APP_wndproc);
    PWIN_showcursor(false);
    START_initialise();
    PANEL_setdefaults();
    if (conversionmode) return false;

    *window = PWIN_createwindow(appclass, apptitle, 640, 480);
    if (!*window)
    {
        LOG_printf("\n the main window could not be made");
        return false;
    }
    PWIN_showwindow(*window);
    saverect(*window);
    // The accelerators (F1, F2, Alt+Enter) belong to the window layer.

    int32_t hr = D3DENUM_enumeratedevices(APP_restoresurfaces);
    if (hr < 0)
    {
        APP_errorbox(hr, 1);
        return false;
    }
    DriverRecord* driver = nullptr;
    DeviceRecord* device = nullptr;
    hr = D3DENUM_getselecteddevice(&driver, &device);
    if (hr < 0 || !device)
    {
        APP_errorbox(hr < 0 ? hr : (int32_t)0x81000003, 1);
        return false;
    }
    if (device->windowed == 0)
    {
        APP_cleanup();
        APP_errorbox((int32_t)0x8200000D, 1);
        return false;
    }
    hr = APP_init(*window);
    if (hr < 0)
    {
        APP_cleanup();
        APP_errorbox(hr, 1);
        return false;
    }
    return true;
}
} // namespace

void APP_errorboxtext(int32_t code, int mode, char* out, int outsize, int* icon)
{
    const char* text = generictext;
    for (const ErrorText& e : errortexts)
        if (e.code == (uint32_t)code) text = e.text;
    const char* suffix = mode == 1   ? "\n\nThis sample will now exit."
                         : mode == 2 ? "\n\nSwitching to software rasterizer."
                                     : "";
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%s%s", text, suffix);
    if (out && outsize > 0) std::snprintf(out, (size_t)outsize, "%s", buffer);
    if (icon) *icon = mode == 1 ? PMB_ICONERROR : PMB_ICONWARNING;
}

int APP_errorbox(int32_t code, int mode)
{
    char text[512];
    int icon = 0;
    APP_errorboxtext(code, mode, text, sizeof text, &icon);
    return PDLG_messagebox(0, text, apptitle, icon);
}

void APP_pause(int pause)
{
    if (apppausecount == 0 && pause && framework) D3DENUM_fliptogdi(1);
    apppausecount += pause ? 1 : -1;
    if (apppausecount < 0) apppausecount = 0;
    if (apppausecount == 0)
        setready();
    else
        appready = 0;
}

void APP_cleanup()
{
    if (framework)
    {
        APP_finalcleanup();
        D3DENUM_destroyobjects();
        delete framework;
        framework = nullptr;
    }
    appactive = 0;
    appready = 0;
}

void APP_rebuildfailed()
{
    appbroken = 1;
}

void APP_exitcleanup()
{
    GAME_emptyhook();
    LOG_close();
    if (savestatefile) std::fclose(savestatefile);
    savestatefile = nullptr;
}

intptr_t APP_aboutdlgproc(int dialog, unsigned message, uintptr_t wparam, intptr_t)
{
    if (message == PDM_INITDIALOG) return 1;
    if (message == PWM_COMMAND && ((wparam & 0xFFFF) == PID_OK || (wparam & 0xFFFF) == PID_CANCEL))
    {
        PDLG_enddialog(dialog, 1);
        return 1;
    }
    return 0;
}

intptr_t APP_wndproc(int window, unsigned message, uintptr_t wparam, intptr_t lparam)
{
    switch (message)
    {
    case PWM_DESTROY:
        APP_cleanup();
        PWIN_postquitmessage(0);
        return 0;
    case PWM_MOVE:
        if (appactive && appready && appwindowed)
        {
            saverect(window);
            D3DENUM_movewindowed(PWIN_lo(lparam), PWIN_hi(lparam));
        }
        break;
    case PWM_SIZE:
        if (wparam == PSIZE_MINIMIZED || wparam == PSIZE_MAXHIDE)
            appactive = 0;
        else
        {
            appactive = 1;
            if (appready && appwindowed)
            {
                appready = 0;
                saverect(window);
                rebuild(window);
                setready();
            }
        }
        break;
    case PWM_PAINT:
        if (framework)
        {
            if (!appready && !appwindowed)
                D3DENUM_fliptogdi(1);
            else
                D3DENUM_showframe();
        }
        break;
    case PWM_CLOSE:
        PWIN_destroywindow(window);
        return 0;
    case PWM_SETCURSOR:
        if (appactive && appready && !appwindowed)
        {
            PWIN_setnocursor();
            return 1;
        }
        break;
    case PWM_GETMINMAXINFO:
        if (lparam)
        {
            PwinMinMax* mm = (PwinMinMax*)lparam;
            mm->mintrackw = 100;
            mm->mintrackh = 100;
        }
        break;
    case PWM_ENTERMENULOOP:
        for (int i = 0; i < noofrooms && i < ROOM_MAXROOMS; i++) Room[i].lastvisible = Room[i].visible;
        PWIN_showcursor(true);
        APP_pause(1);
        break;
    case PWM_EXITMENULOOP:
        PWIN_showcursor(false);
        APP_pause(0);
        break;
    case PWM_COMMAND:
        PWIN_showcursor(true);
        switch (wparam & 0xFFFF)
        {
        case PCMD_EXIT:
            PWIN_sendmessage(window, PWM_CLOSE, 0, 0);
            PWIN_showcursor(false);
            return 0;
        case PCMD_CHANGEDEVICE:
            if (appactive && appready)
            {
                APP_pause(1);
                if (appwindowed) saverect(window);
                if (D3DENUM_userchangedevice(window, appwindowed) == 1)
                {
                    DriverRecord* driver = nullptr;
                    DeviceRecord* device = nullptr;
                    if (D3DENUM_getselecteddevice(&driver, &device) >= 0 && device)
                    {
                        appwindowed = device->windowed;
                        rebuild(window);
                    }
                }
                APP_pause(0);
            }
            PWIN_showcursor(false);
            return 0;
        case PCMD_TOGGLEFULLSCREEN:
            if (appactive && appready)
            {
                appready = 0;
                if (appwindowed) saverect(window);
                appwindowed = !appwindowed;
                rebuild(window);
                setready();
            }
            PWIN_showcursor(false);
            return 0;
        case PCMD_ABOUT:
            APP_pause(1);
            PDLG_dialogbox(PDLG_resourcetemplate(142), window, APP_aboutdlgproc, 0);
            APP_pause(0);
            PWIN_showcursor(false);
            return 0;
        default:
            PWIN_showcursor(false); // no such command: keep the count balanced
            break;
        }
        break;
    }
    return PWIN_defaultproc(window, message, wparam, lparam);
}

void APP_connectlayers()
{
    // What render/ asks of the world and the game.
    renderimports.applysky = ROOM_applysky;
    renderimports.protectobjecttextures = ROOMOB_protecttextures;

    // What world/ asks of the game.
    worldimports.gesture = CREATURE_gesture;
    worldimports.attackhit = COMBAT_attackhit;
    worldimports.blasthit = COMBAT_blasthit;
    worldimports.cursorcreate = CURSOR_create;
    worldimports.cursorremove = CURSOR_remove;

    // What game/ asks of the front end.
    gameimports.processinput = INPUT_processinput;
    gameimports.configstartup = CONFIG_startup;
    gameimports.readconfigfile = CONFIG_readconfigfile;
    gameimports.drawoverlay = PANEL_drawoverlay;
    gameimports.drawmenuscreen = PANEL_drawmenuscreen;
    gameimports.drawpreviewbackdrop = PANEL_drawpreviewbackdrop;
    gameimports.drawpreviewframe = PANEL_drawpreviewframe;
    gameimports.setbottommessage = PANEL_setbottommessage;
    gameimports.layoutrings = PANEL_layoutrings;
    gameimports.setcentremessage = PANEL_setcentremessage;
    gameimports.setstatusmessage = PANEL_setstatusmessage;
    gameimports.addspell = PANEL_addspell;
    gameimports.addcreaturecast = PANEL_addcreaturecast;
    gameimports.addhinttime = PANEL_addhinttime;
    gameimports.energy = &energytarget;
    gameimports.centretimer = [] { return centremessage.timer; };
    gameimports.helditem = [](int slot) { return slot >= 0 && slot < PANEL_HINTS ? hints[slot].id : -1; };
    gameimports.showsaved = [] { PANEL_setbottommessage("OBJECTS SAVED", 60.0f); };

    // What game/ asks of multiplayer.
    gameimports.networkedframe = NET_networkedframe;
    gameimports.networkgesture = NET_gesturemade;
    gameimports.makesblasts = NET_makesblasts;
    gameimports.blastcreated = NET_sendblastcreated;
    gameimports.blastremoved = NET_sendblastremoved;
}

int WinMain(int instance, int previnstance, const char* commandline, int showcommand)
{
    (void)previnstance;
    (void)commandline;
    (void)showcommand;
    int window = 0;
    lastmessage = PwinMessage{0, PWM_NULL, 0, 0};
    APP_connectlayers();
    if (!startup(instance, &window)) return 0;
    PWIN_peekmessage(&lastmessage, false);
    appready = 1;
    appwindow = window;
    Initdirectsound(window);
    INPUT_createdevices();

    while (lastmessage.message != PWM_QUIT)
    {
        if (menustate == 1)
        {
            NET_waitforplayers();
            // A pass that goes on waiting sleeps a little and counts no step, so a machine's
            // steps of play do not depend on how long it waited for the others.
            if (menustate == 1) PTHR_sleep(1);
            continue;
        }
        bool got = appactive ? PWIN_peekmessage(&lastmessage, true) : (PWIN_getmessage(&lastmessage), true);
        if (got)
        {
            if (lastmessage.message == PWM_QUIT) break;
            if (!PWIN_translateaccelerator(window, &lastmessage)) PWIN_dispatchmessage(&lastmessage);
            continue;
        }
        if (appactive && appready)
        {
            int before = PSYS_stepcount();
            if (APP_renderenvironment() < 0)
            {
                PDLG_messagebox(0, "An error occurred during rendering.\n\nThis sample will now exit",
                                apptitle, PMB_ICONERROR);
                PWIN_destroywindow(window);
            }
            // A frame that presented nothing still counts as one step, so scripts go on.
            if (PSYS_stepcount() == before) PSYS_step();
        }
        else
        {
            // Paused or waiting for the 3D side: this pass would wait.
            PSYS_step();
            PWIN_idle();
        }
    }

    // The connection is shut down whether or not it was made: only what exists is closed.
    NET_shutdownconnection(&DPInfo);
    // There is no component system to uninitialise.
    INPUT_releasedevices();
    // Closing the device lets a file-writing backend finish its file.
    SOUND_closedevice();
    APP_exitcleanup();
    return (int)lastmessage.wparam;
}

void APP_resetglobals()
{
    appinstance = 0;
    appwindow = 0;
    for (int& r : appwindowrect) r = 0;
    appactive = 0;
    appready = 0;
    appwindowed = 1;
    apppausecount = 0;
    appbroken = 0;
}
