// inputhandler.cpp: the per-frame input handler. It reads the devices, runs the mouse rules of
// the free camera, the watch view, a followed creature and the waypoint cursor, then gives the
// keyboard to the menu controller while a screen is up, or to the key actions in play.
#include "ui/inputhandler.h"

#include "core/maths.h"
#include "core/oswin.h"
#include "core/timer.h"
#include "game/blast.h"
#include "game/camera.h"
#include "core/creatures.h"
#include "core/cursors.h"
#include "game/cursors.h"
#include "core/globals.h"
#include "game/creatureanim.h"
#include "platform/input.h"
#include "ui/inputdevices.h"
#include "ui/keyactions.h"
#include "ui/menu.h"

#include <cmath>

InputMouseState inputmouse;
int inputT1, inputT60, inputT120;
void (*INPUT_gesturehook)(const char* name, int value, int creature) = nullptr;

namespace
{
// A lost mouse is re-acquired within the frame; this bounds the retries.
constexpr int MOUSE_RETRIES = 8;

void sendgesture(const char* name, int value, int creature)
{
    INPUT_sendgesture(name, value, creature);
}

// Puts the hidden cursor back after a frame that moved the view or a gesture.
void recentre(int dx, int dy)
{
    inputmouse.recentred++;
    PIN_recentre(dx, dy);
}

// The type of creature slot c when it is a live creature with a known type, else 0.
int livetype(int c)
{
    if (c < 1 || c >= CREATURE_MAXCREATURES) return 0;
    int t = cc[c].type;
    return (t >= 1 && t < CREATURE_MAXTYPES) ? t : 0;
}

// Mouse look of the free camera and of the watch view: 4 angle steps per count, wrapped.
void mouselook(Viewer* v, int dx, int dy)
{
    if (dx != 0)
    {
        v->angles[2] = MATHS_wrapangle(v->angles[2] - 4 * dx);
        recentre(dx, dy);
    }
    if (dy != 0)
    {
        int step = invertmouse == 1 ? 4 * dy : -4 * dy;
        v->angles[1] = MATHS_wrapangle(v->angles[1] + step);
        recentre(dx, dy);
    }
}

void freecamera(Viewer* v, int dx, int dy, int left, int right)
{
    mouselook(v, dx, dy);
    if (left) thrust = 1.0f;
    if (right && keydelay == 0)
    {
        keydelay = 7;
        BLAST_create(freecamblast, currentroom, v->position, v->angles, 0);
    }
}

void watchbranch(Viewer* v, int c, int dx, int dy, int left, int right)
{
    mouselook(v, dx, dy);
    int t = livetype(c);
    if (left && t)
    {
        cc[c].facespeed += 2.0f;
        if (cc[c].facespeed > creaturestatics[t].maxspeed) cc[c].facespeed = creaturestatics[t].maxspeed;
    }
    if (right)
    {
        sendgesture("rbutton", 0, c);
        inputmouse.rholdcount++;
    }
}

void creaturebranch(int c, int dx, int dy, int left, int right)
{
    int t = livetype(c);
    if (t)
    {
        dx *= creaturestatics[t].mousefactor;
        dy *= creaturestatics[t].mousefactor;
    }
    inputmouse.dx = dx;
    inputmouse.dy = dy;
    const int T1 = inputT1, T60 = inputT60, T120 = inputT120;

    // Drag gestures.
    if (dx > T60 && left) sendgesture("mouseright_lbutton", dx, c);
    if (dx < -T60 && left) sendgesture("mouseleft_lbutton", dx, c);
    if (dx > T60 && right) sendgesture("mouseright_rbutton", dx, c);
    if (dx < -T60 && right) sendgesture("mouseleft_rbutton", dx, c);
    if (dy < -T60 && left) sendgesture("mouseup_lbutton", dy, c);
    if (dy > T60 && left) sendgesture("mousedown_lbutton", dy, c);
    if (dy < -T60 && right) sendgesture("mouseup_rbutton", dy, c);
    if (dy > T60 && right) sendgesture("mousedown_rbutton", dy, c);

    // Quick and plain movement gestures.
    if (dx > T120 && !right) sendgesture("mouseright_quick", dx, c);
    if (dx < -T120 && !right) sendgesture("mouseleft_quick", dx, c);
    if (dy < -T120 && !right) sendgesture("mouseup_quick", dy, c);
    if (dy > T120 && !right && dx > -T60 && dx < T60) sendgesture("mousedown_quick", dy, c);
    if (dx > T60) sendgesture("mouseright", dx, c);
    if (dx < -T60) sendgesture("mouseleft", dx, c);
    if (dy < -T60 && dx > -T60 && dx < T60) sendgesture("mouseup", dy, c);
    if (dy > T60) sendgesture("mousedown", dy, c);

    if (dy != 0) CAMERA_changepitch(invertmouse == 1 ? dy : -dy);

    if (inputmouse.ltwice) sendgesture("lbuttontwice", 0, c);

    if (right)
    {
        sendgesture("rbutton", 0, c);
        inputmouse.rholdcount++;
    }
    else
    {
        if (left) sendgesture("lbutton", 0, c);
        if (inputmouse.rholdcount > 0)
        {
            int n = inputmouse.rholdcount;
            sendgesture(n <= 8 ? "rbutton1" : n <= 16 ? "rbutton2" : "rbutton3", 0, c);
            inputmouse.rholdcount = 0;
        }
    }

    // Flying climb: one direction answers three times as fast as the other.
    if (t && creaturestatics[t].flyer > 0 && dy != 0)
    {
        int change;
        if (dy < 0)
            change = invertmouse == 0 ? dy : -dy;
        else
            change = invertmouse == 0 ? 3 * dy : -3 * dy;
        cc[c].climb = (cc[c].climb + change) % 4096;
    }
    if (dy != 0) recentre(dx, dy);

    if (dx > T1) sendgesture("mouseright_small", dx, c);
    if (dx < -T1) sendgesture("mouseleft_small", dx, c);
    if (dy < -T1) sendgesture("mouseup_small", dy, c);
    if (dy > T1) sendgesture("mousedown_small", dy, c);
    if (dx != 0 || dy != 0) recentre(dx, dy);
}

void waypointbranch(Viewer* v, int dx, int dy, int left, int right)
{
    int slot = waypoint.cursor;
    Cursor* cur = (slot >= 1 && slot < CURSOR_MAXCURSORS) ? &cursors[slot] : nullptr;
    const int Y = v->angles[2];
    if (cur)
    {
        cur->fallspeed = 0.0f;
        bool horizontal = false;
        float hspeed = 0.0f;
        if (dx != 0)
        {
            int heading[3] = {0, 0, dx > 0 ? (Y + 3072) % 4096 : (Y + 1024) % 4096};
            hspeed = dx > 0 ? 3.0f * dx : -3.0f * dx;
            cur->angles[0] = heading[0];
            cur->angles[1] = heading[1];
            cur->angles[2] = heading[2];
            cur->speed = hspeed;
            MOVE_angledirection(heading, cur->speed, cur->fallspeed, cur->direction, cur->heading);
            horizontal = true;
            recentre(dx, dy);
        }
        if (dy != 0)
        {
            int heading[3] = {0, 0, dy > 0 ? (Y + 2048) % 4096 : Y % 4096};
            float vspeed = dy > 0 ? 3.0f * dy : -3.0f * dy;
            cur->angles[0] = heading[0];
            cur->angles[1] = heading[1];
            cur->angles[2] = heading[2];
            if (!horizontal)
            {
                cur->speed = vspeed;
                MOVE_angledirection(heading, cur->speed, cur->fallspeed, cur->direction, cur->heading);
            }
            else
            {
                // Blend: the vertical heading weighted by its speed with the horizontal motion.
                cur->fallspeed = hspeed;
                float previous[3] = {cur->direction[0], cur->direction[1], cur->direction[2]};
                MOVE_angledirection(heading, vspeed, cur->fallspeed, cur->direction, previous);
                cur->speed = hspeed + vspeed;
                cur->fallspeed = 0.0f;
            }
            recentre(dx, dy);
        }
    }
    if (left)
    {
        if (waypoint.selectionmade)
        {
            CURSOR_sendselected();
        }
        else
            waypoint.dragging = 1;
    }
    else
    {
        if (waypoint.selectedcount > 0) waypoint.selectionmade = 1;
        waypoint.dragging = 0;
        waypoint.anchored = 0;
    }
    if (right && keydelay == 0)
    {
        waypointmode = 0;
        for (int i = 1; i < noofcreatures && i < CREATURE_MAXCREATURES; i++) cc[i].selected = 0;
        waypoint.dragging = 0;
        waypoint.selectionmade = 0;
        waypoint.selectedcount = 0;
    }
}

// Reads the mouse as the devices require: a failed acquire ends the whole handler; lost input
// is re-acquired and read again within the frame. Returns -1 to end the handler, 0 when the
// mouse part is skipped, 1 with a reading.
int readmouse(PinMouseState* state)
{
    if (!mousedevice) return 0;
    if (PIN_acquire(mousedevice) != PIN_OK) return -1;
    int r = PIN_getstate(mousedevice, state, sizeof *state);
    for (int tries = 0; r == PIN_INPUTLOST && tries < MOUSE_RETRIES; tries++)
    {
        if (PIN_acquire(mousedevice) != PIN_OK) return 0;
        r = PIN_getstate(mousedevice, state, sizeof *state);
    }
    return r == PIN_OK ? 1 : 0;
}

// Reads the keyboard into `keystate`; false ends the frame's input.
bool readkeyboard()
{
    if (!keyboarddevice) return false;
    if (PIN_acquire(keyboarddevice) != PIN_OK)
    {
        LOG_flush();
        return false;
    }
    int r = PIN_getstate(keyboarddevice, keystate, 256);
    if (r == PIN_INPUTLOST)
    {
        LOG_flush();
        return false;
    }
    return r == PIN_OK;
}
} // namespace

void INPUT_sendgesture(const char* name, int value, int creature)
{
    if (INPUT_gesturehook) INPUT_gesturehook(name, value, creature);
    CREATURE_gesture(name, value, creature);
}

void INPUT_handlemouse(int dx, int dy, int left, int right)
{
    InputMouseState& m = inputmouse;
    // Left-button timing: a press within 1 to 18 frames of a release counts as a second press.
    if (left)
    {
        if (m.larmed) m.ltwice = 1;
        m.lcountdown = 20;
        m.larmed = 0;
    }
    else
    {
        if (m.lcountdown > 0)
        {
            m.lcountdown--;
            m.larmed = 1;
        }
        if (m.lcountdown == 1)
        {
            m.lcountdown = 0;
            m.larmed = 0;
        }
        m.ltwice = 0;
    }
    m.dx = dx;
    m.dy = dy;
    m.left = left;
    m.right = right;

    Viewer* v = &viewer[playerno >= 0 && playerno < MAXVIEWERS ? playerno.load() : 1];
    if (waypointmode)
        waypointbranch(v, dx, dy, left, right);
    else if (v->follow == 0)
        freecamera(v, dx, dy, left, right);
    else if (watchmode)
        watchbranch(v, v->follow, dx, dy, left, right);
    else
        creaturebranch(v->follow, dx, dy, left, right);
}

int INPUT_processinput()
{
    inputT1 = (int)TIMER_scale(1.0f);
    inputT60 = (int)TIMER_scale(60.0f);
    inputT120 = (int)TIMER_scale(120.0f);
    inputmouse.recentred = 0;

    Viewer* v = &viewer[playerno >= 0 && playerno < MAXVIEWERS ? playerno.load() : 1];
    // The kind of the followed creature's current animation, for the strafe keys.
    KEY_followanimkind = 0;
    if (v->follow > 0 && v->follow < CREATURE_MAXCREATURES)
        KEY_followanimkind = CREATURE_animkind(cc[v->follow].type, cc[v->follow].anim);

    waypoint.dragging = 0;
    if (keydelay > 0) keydelay--;

    PinMouseState mouse{};
    int m = readmouse(&mouse);
    if (m < 0) return 0;
    if (m > 0)
    {
        int dx = (int)std::lround(mouse.x * INPUT_MOUSESCALE);
        int dy = (int)std::lround(mouse.y * INPUT_MOUSESCALE);
        INPUT_handlemouse(dx, dy, mouse.buttons[0] != 0, mouse.buttons[1] != 0);
    }

    if (!readkeyboard()) return 0;

    if (currentscreen > 0)
    {
        MENU_controlscreen();
        return 0;
    }
    if (!INPUT_anykeydown(keystate)) return 0;
    KEY_processkeys();
    return 0;
}
