// input.cpp: the demo's input, read once for every pass of the message loop (so the debounce
// counts passes, not frames): the mouse flies the free camera, and the keys turn, lift and thrust
// it, change the light range of the current room, the projection factor and the switches.
#include "demo/demo.h"
#include "core/globals.h"
#include "core/oswin.h"
#include "platform/input.h"
#include "platform/window.h"
#include "ui/inputdevices.h"

#include <algorithm>
#include <cstring>

namespace demo
{
// Each pass counts the debounce down, reads the mouse and hands its movement to one of three
// handlers, for the world objects, the controlled character or the free camera, then reads the
// keyboard. The handlers act by changing shared state such as the camera, the selection and the
// pending thrust, which the next frame uses. Mouse buttons and one-shot keys share one debounce,
// so an action by one holds back the others.
int debounce = 0;
// 0 leaves the mouse with the free camera; above 0 it is the index of the character the mouse
// drives.
int controlled = 0;
// While set, the mouse goes to the world objects, whatever controlled says.
int worldobjects = 0;
int lookmode = 0;
int invertpitch = 0;
int soundkey = 0;

namespace
{
// Scan codes of the keys the demo reads.
enum Key
{
    KEY_EQUALS = 0x0D,
    KEY_MINUS = 0x0C,
    KEY_W = 0x11,
    KEY_T = 0x14,
    KEY_U = 0x16,
    KEY_LBRACKET = 0x1A,
    KEY_RBRACKET = 0x1B,
    KEY_I = 0x17,
    KEY_O = 0x18,
    KEY_RETURN = 0x1C,
    KEY_LCTRL = 0x1D,
    KEY_A = 0x1E,
    KEY_F = 0x21,
    KEY_L = 0x26,
    KEY_LSHIFT = 0x2A,
    KEY_Z = 0x2C,
    KEY_C = 0x2E,
    KEY_M = 0x32,
    KEY_SPACE = 0x39,
    KEY_UP = 0xC8,
    KEY_LEFT = 0xCB,
    KEY_RIGHT = 0xCD,
    KEY_DOWN = 0xD0,
    KEY_INSERT = 0xD2,
    KEY_DELETE = 0xD3,
};

// A lost device is acquired and read again a few times at most.
constexpr int MAXREACQUIRE = 3;

int wrap(int a)
{
    // A full turn is 4096 units, and the mask wraps both ways: 4100 becomes 4 and -5 becomes 4091.
    return a & 4095;
}

void turnpitch(int my)
{
    camera.angles[1] = wrap(camera.angles[1] + (invertpitch ? 5 : -5) * my);
}

void firefromcamera()
{
    demo::BLAST_create(currentblast, currentroom, camera.position, camera.angles);
}

// A one-shot key: acts only while the debounce is 0, and then sets it.
bool oneshot(const uint8_t* keys, int code)
{
    if (!keys[code] || debounce != 0) return false;
    // INPUT_processinput counts down before it reads the keys, so a key held down acts again on
    // the seventh pass after this one.
    debounce = 7;
    return true;
}
} // namespace

void INPUT_freecamera(int mx, int my, bool left, bool right)
{
    camera.angles[2] = wrap(camera.angles[2] - 5 * mx);
    turnpitch(my);
    // Assigned, not added, so several passes between two frames give no more thrust than one.
    if (left) pendingthrust = currentroom == 0 ? 5.0f : 1.6666666f;
    if (right && debounce == 0)
    {
        debounce = 7;
        firefromcamera();
    }
}

// Gestures go out through this pointer, so another receiver can be put in; it is called without a
// null check.
void (*INPUT_gesturehook)(const char* name, int value, int character) = CREATURE_gesture;
int rbuttonhold = 0;

// The tests are independent, so one pass can give several gestures: mx 70 with the left button
// gives mouseright_lbutton, mouseright, lbutton and mouseright_small, in that order. A receiver
// must expect the specific names before the general ones.
void INPUT_gestures(int mx, int my, bool left, bool right, int n)
{
    auto give = [&](bool when, const char* name, int value)
    {
        if (when) INPUT_gesturehook(name, value, n);
    };
    give(mx > 50 && left, "mouseright_lbutton", mx);
    give(mx < -50 && left, "mouseleft_lbutton", mx);
    give(mx > 50 && right, "mouseright_rbutton", mx);
    give(mx < -50 && right, "mouseleft_rbutton", mx);
    give(my < -50 && left, "mouseup_lbutton", my);
    give(my > 50 && left, "mousedown_lbutton", my);
    give(my < -50 && right, "mouseup_rbutton", my);
    give(my > 50 && right, "mousedown_rbutton", my);
    const bool none = !left && !right;
    give(none && mx > 60, "mouseright_quick", mx);
    give(none && mx < -60, "mouseleft_quick", mx);
    give(none && my < -60, "mouseup_quick", my);
    give(none && my > 60, "mousedown_quick", my);
    give(mx > 50, "mouseright", mx);
    give(mx < -50, "mouseleft", mx);
    give(my < -50, "mouseup", my);
    give(my > 50, "mousedown", my);
    give(left, "lbutton", 0);
    if (right)
    {
        give(true, "rbutton", 0);
        rbuttonhold++;
    }
    else if (rbuttonhold > 0)
    {
        // On release the length of the hold picks the name: 1 to 8 passes give rbutton1, 9 to 16
        // rbutton2, and 17 or more rbutton3.
        give(true, rbuttonhold < 9 ? "rbutton1" : rbuttonhold < 17 ? "rbutton2" : "rbutton3", 0);
        rbuttonhold = 0;
    }
    give(mx > 1, "mouseright_small", mx);
    give(mx < -1, "mouseleft_small", mx);
    give(my < -1, "mouseup_small", my);
    give(my > 1, "mousedown_small", my);
}

void INPUT_worldobjects(int mx, int my, bool left, bool right)
{
    demo::CURSOR_push(mx, my);
    if (!left)
    {
        // Releasing the button with something selected keeps the selection, so the next press
        // sends the selected ones instead of starting a new area.
        if (selection.count > 0) selection.kept = 1;
        selection.area = 0;
        selection.markersmade = 0;
    }
    else if (!selection.kept)
        selection.area = 1;
    else
        demo::CURSOR_sendselected();
    if (right && debounce == 0)
    {
        // The right button leaves this mode and drops the selection, both the characters' own
        // flags and the shared counts.
        worldobjects = 0;
        for (int n = 1; n < MAXCHARACTERS; n++) characters[n].selected = 0;
        selection.area = selection.kept = selection.count = 0;
    }
}

void INPUT_character(int mx, int my, bool left, bool right)
{
    const int n = controlled;
    // Both the character and its model number are checked before either table is indexed; if one
    // is out of range the mouse does nothing.
    if (n < 1 || n >= charactercount || n >= MAXCHARACTERS || characters[n].type < 1 ||
        characters[n].type > modelcount || characters[n].type >= MAXMODELS)
        return;
    Character& c = characters[n];
    const Model& m = models[c.type];
    // In look mode the mouse turns the camera and not the character, but the buttons still speed
    // it up and fire.
    if (lookmode)
    {
        camera.angles[2] = wrap(camera.angles[2] - 5 * mx);
        turnpitch(my);
        if (left) c.speed = std::min(c.speed + 2, m.maxspeed);
        if (right && debounce == 0)
        {
            debounce = 7;
            demo::CREATURE_fire(n, 0.5f * MODEL_frameheight(c.type, c.frame));
        }
        return;
    }
    if (c.type == 1)
    {
        // Scaling comes before the thresholds: a movement of 30 with sensitivity 2 counts as 60,
        // enough for mouseright but not for mouseright_quick, which needs more than 60.
        INPUT_gestures(mx * m.mousesensitivity, my * m.mousesensitivity, left, right, n);
        return;
    }
    c.angles[2] = wrap(c.angles[2] - 5 * mx);
    c.bankvalue += mx;
    // Bank and pitch add up over the passes, and only flyers pitch.
    if (m.flyer) c.pitchvalue += (invertpitch ? -3 : 3) * my;
    if (left) c.speed = std::min(c.speed + 2, m.maxspeed);
    if (right && debounce == 0)
    {
        debounce = 7;
        demo::CREATURE_startattack(n);
        demo::CREATURE_fire(n, 0.5f * MODEL_frameheight(c.type, c.frame));
    }
}

// Keys tested directly act on every pass while held; those tested through oneshot act once and
// then wait for the debounce. At most one of the latter acts in a pass, so their order here is
// their priority.
void INPUT_keys(const uint8_t* keys)
{
    const float lift = currentroom == 0 ? 5.0f : 0.625f;
    if (keys[KEY_INSERT]) camera.angles[1] = wrap(camera.angles[1] + 5);
    if (keys[KEY_DELETE]) camera.angles[1] = wrap(camera.angles[1] - 5);
    if (keys[KEY_LEFT]) camera.angles[2] = wrap(camera.angles[2] + 5);
    if (keys[KEY_RIGHT]) camera.angles[2] = wrap(camera.angles[2] - 5);
    // The keyboard is read after the mouse, so an arrow key replaces the thrust of the left
    // button, and down wins over up.
    if (keys[KEY_UP]) pendingthrust = 5;
    if (keys[KEY_DOWN]) pendingthrust = -5;
    if (keys[KEY_A]) camera.position[1] += lift;
    if (keys[KEY_Z]) camera.position[1] -= lift;
    if (keys[KEY_LBRACKET]) demo::LIGHT_changerange(currentroom, -100);
    if (keys[KEY_RBRACKET]) demo::LIGHT_changerange(currentroom, 100);
    if (oneshot(keys, KEY_L)) firefromcamera();
    if (oneshot(keys, KEY_C)) demo::CREATURE_takenext();
    if (keys[KEY_F]) controlled = camera.follow = 0;
    if (oneshot(keys, KEY_T)) texturing = !texturing;
    if (oneshot(keys, KEY_U)) invertpitch = !invertpitch;
    if (oneshot(keys, KEY_SPACE))
    {
        PWIN_beep();
        demo::BLAST_nexttype();
    }
    if (oneshot(keys, KEY_M))
    {
        PWIN_beep();
        soundkey = !soundkey;
    }
    if (oneshot(keys, KEY_LSHIFT))
    {
        PWIN_beep();
        worldobjects = !worldobjects;
        if (worldobjects)
        {
            // A negative result from the aim cancels the mode at once; otherwise the selected
            // object is stopped, both along its path and in its fall.
            if (demo::CURSOR_aim() < 0)
                worldobjects = 0;
            else if (selection.selected >= 1 && selection.selected < MAXWORLDOBJECTS)
                worldobjecttable[selection.selected].speed = worldobjecttable[selection.selected].fallspeed =
                    0;
        }
    }
    if (oneshot(keys, KEY_I))
    {
        wander = !wander;
        // Runs only when wandering was just switched off: each character's target becomes its own
        // position, leaving it nowhere to go.
        for (int n = 1; !wander && n < charactercount && n < MAXCHARACTERS; n++)
            if (characters[n].type >= 1)
                for (int a = 0; a < 3; a++) characters[n].target[a] = (float)characters[n].position[a];
    }
    // Has no action of its own, but the press still starts the debounce.
    oneshot(keys, KEY_RETURN);
    if (oneshot(keys, KEY_O)) demo::CREATURE_startattack(1);
    if (oneshot(keys, KEY_W)) lookmode = !lookmode;
    // The character is checked before oneshot, so without one the key does not use up the
    // debounce.
    if (keys[KEY_LCTRL] && controlled > 0 && oneshot(keys, KEY_LCTRL))
        INPUT_gesturehook("lctrl", 0, controlled);
    // Ten per pass while held; a greater factor makes MATHS_project spread points further from the
    // centre, which magnifies the view.
    if (keys[KEY_EQUALS]) perspective += 10;
    if (keys[KEY_MINUS]) perspective -= 10;
}

int INPUT_processinput()
{
    // Cleared on every pass, so an area lasts only while INPUT_worldobjects sees the left button
    // held and sets it again.
    selection.area = 0;
    if (debounce > 0) debounce--;
    if (mousedevice)
    {
        if (PIN_acquire(mousedevice) != PIN_OK)
        {
            LOG_write("\n aquire mouse duff, returning");
            // Without the mouse the pass ends here, and the keyboard is not read either.
            return 0;
        }
        PinMouseState m{};
        int r = PIN_getstate(mousedevice, &m, sizeof m);
        // Each further read needs a successful acquire first. If the device is still lost after
        // the last try, the movement of this pass is dropped and the keyboard is read as usual.
        for (int tries = 0; r == PIN_INPUTLOST && tries < MAXREACQUIRE && PIN_acquire(mousedevice) == PIN_OK;
             tries++)
            r = PIN_getstate(mousedevice, &m, sizeof m);
        if (r == PIN_OK && controlled == 0 && !worldobjects)
        {
            INPUT_freecamera(m.x, m.y, m.buttons[0] != 0, m.buttons[1] != 0);
            PIN_recentre(m.x, m.y);
        }
        else if (r == PIN_OK && controlled > 0 && !worldobjects)
        {
            INPUT_character(m.x, m.y, m.buttons[0] != 0, m.buttons[1] != 0);
            PIN_recentre(m.x, m.y);
        }
        else if (r == PIN_OK && worldobjects)
        {
            INPUT_worldobjects(m.x, m.y, m.buttons[0] != 0, m.buttons[1] != 0);
            PIN_recentre(m.x, m.y);
        }
    }
    if (!keyboarddevice) return 0;
    if (PIN_acquire(keyboarddevice) != PIN_OK)
    {
        LOG_printf("\n aquire keyboard duff, returning");
        return 0;
    }
    uint8_t keys[256];
    int r = PIN_getstate(keyboarddevice, keys, sizeof keys);
    // The keyboard is not tried again in the same pass; the next pass acquires it anew.
    if (r == PIN_INPUTLOST)
    {
        LOG_printf("\n aquire keyboard can't get device, returning");
        return 0;
    }
    if (r != PIN_OK || !INPUT_anykeydown(keys)) return 0;
    INPUT_keys(keys);
    return 0;
}
} // namespace demo
