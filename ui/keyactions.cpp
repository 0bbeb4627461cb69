// keyactions.cpp: the key steps of play and the in-game editor's controls.
#include "ui/keyactions.h"

#include "core/casts.h"
#include "core/maths.h"
#include "core/mesh.h"
#include "core/settings.h"
#include "core/surface.h"
#include "core/typefiles.h"
#include "game/blast.h"
#include "game/camera.h"
#include "core/creatures.h"
#include "core/globals.h"
#include "core/cursors.h"
#include "game/creatureanim.h"
#include "game/creaturetable.h"
#include "game/cursors.h"
#include "game/followcam.h"
#include "game/objectstatics.h"
#include "render/gametextures.h"
#include "render/pipeline.h"
#include "render/sound.h"
#include "world/light.h"
#include "world/rooms.h"
#include "world/sky.h"
#include "world/visibility.h"
#include "ui/config.h"
#include "ui/inputdevices.h"
#include "ui/inputhandler.h"
#include "ui/menu.h"

#include <cstdio>

int KEY_followanimkind;
char INPUT_placetypetext[512];

namespace
{
// The editor's creature placement is written at once.
void writecreaturestate()
{
    char path[256];
    CREATURE_statepath(path, sizeof path);
    CREATURE_writecreaturestate(path);
}

// Fixed keys.
constexpr int KEY_ESC = 0x01;
constexpr int KEY_LCTRL = 0x1D;
constexpr int KEY_SEMICOLON = 0x27;
constexpr int KEY_APOSTROPHE = 0x28;
constexpr int KEY_PERIOD = 0x34;
constexpr int KEY_SLASH = 0x35;
constexpr int KEY_CAPSLOCK = 0x3A;

bool down(int action)
{
    if (action < 0 || action >= NOOFACTIONS) return false;
    return ActionKeys[action] != 0 && keystate[ActionKeys[action]] != 0;
}
bool fixeddown(int code)
{
    return keystate[code] != 0;
}

// One-shot: acts only while `keydelay` is 0, then sets it.
bool oneshot(bool pressed, int delay = 7)
{
    if (!pressed || keydelay != 0) return false;
    keydelay = delay;
    return true;
}

Viewer& localviewer()
{
    return viewer[playerno >= 0 && playerno < MAXVIEWERS ? playerno.load() : 1];
}

int followed()
{
    int c = localviewer().follow;
    return (c > 0 && c < CREATURE_MAXCREATURES) ? c : 0;
}

void clampmin(float& v, float lo)
{
    if (v < lo) v = lo;
}
void clamprange(float& v, float lo, float hi)
{
    if (v < lo) v = lo;
    if (v > hi) v = hi;
}

// Steps one 8-bit channel (shift 16 red, 8 green, 0 blue) of a packed colour, within 0..255.
void stepchannel(int32_t& packed, int shift, int step)
{
    int c = (packed >> shift) & 255;
    c += step;
    if (c < 0) c = 0;
    if (c > 255) c = 255;
    packed = (packed & ~(255 << shift)) | (c << shift);
}

// Where the editor puts and picks up room objects: 4 below the viewer, or at creature 1 while the
// viewer follows a creature.
void objectpoint(float p[3])
{
    const Viewer& v = viewer[playerno];
    if (v.follow > 0 && cc[1].type >= 1)
    {
        for (int k = 0; k < 3; k++) p[k] = (float)cc[1].position[k];
        return;
    }
    p[0] = v.position[0];
    p[1] = v.position[1] - 4.0f;
    p[2] = v.position[2];
}

void refreshstatus()
{
    INPUT_showplacetype();
    ROOMOB_showplacetype();
}

// Steps the ring's selection by one, wrapping, only while the ring holds entries.
void stepring(CastRing& ring, int step, int turn)
{
    if (ring.count <= 0)
    {
        ring.selected = 0;
        return;
    }
    ring.selected += step;
    if (ring.selected < 0) ring.selected = ring.count - 1;
    if (ring.selected >= ring.count) ring.selected = 0;
    PANEL_layoutrings();
    ring.ringturn = turn;
}

void lighteditor()
{
    int room = currentroom;
    if (down(ACT_DIMLIGHT)) LIGHT_editbrightness(roommesh, room, -10.0f);
    if (down(ACT_BRIGHTENLIGHT)) LIGHT_editbrightness(roommesh, room, 10.0f);
    if (down(ACT_REDUP)) LIGHT_editcolour(roommesh, room, 0.03f, 0, 0);
    if (down(ACT_GREENUP)) LIGHT_editcolour(roommesh, room, 0, 0.03f, 0);
    if (down(ACT_BLUEUP)) LIGHT_editcolour(roommesh, room, 0, 0, 0.03f);
    if (down(ACT_REDDOWN)) LIGHT_editcolour(roommesh, room, -0.03f, 0, 0);
    if (down(ACT_GREENDOWN)) LIGHT_editcolour(roommesh, room, 0, -0.03f, 0);
    if (down(ACT_BLUEDOWN)) LIGHT_editcolour(roommesh, room, 0, 0, -0.03f);
    bool less = fixeddown(KEY_SEMICOLON), more = fixeddown(KEY_APOSTROPHE);
    if (less || more)
    {
        int n = LIGHT_nearestroomlight();
        if (room >= 0 && room < ROOM_MAXROOMS && Room[room].light && n >= 0 && n < Room[room].nooflights)
        {
            float& f = Room[room].light[n].fadeoff;
            if (less)
            {
                f -= 0.02f;
                clampmin(f, 0.1f);
            }
            if (more) f += 0.02f;
            LIGHT_editcolour(roommesh, room, 0, 0, 0);
        }
    }
}

// The sky, fog, water, lightning and fighting values. Sky, fog and lightning edit the current
// room's sky record, which is then applied (and so written to its sky.txt) at once; the water
// values are global and only written.
void skyeditor(int type)
{
    int room = currentroom;
    if (room < 0 || room >= ROOM_MAXROOMS) return;
    RoomRecord& r = Room[room];
    const int colourkeys[6] = {ACT_REDUP, ACT_GREENUP, ACT_BLUEUP, ACT_REDDOWN, ACT_GREENDOWN, ACT_BLUEDOWN};
    bool changed = false;
    switch (type)
    {
    case 3: // fog
        if (down(ACT_DIMLIGHT))
            r.DistanceFog = r.DistanceFog - 0.03f < 0 ? 0 : r.DistanceFog - 0.03f, changed = true;
        if (down(ACT_BRIGHTENLIGHT)) r.DistanceFog += 0.03f, changed = true;
        for (int i = 0; i < 6; i++)
            if (down(colourkeys[i]))
                clamprange(r.Fogdark[i % 3] += i < 3 ? 0.03f : -0.03f, 0.0f, 1.0f), changed = true;
        break;
    case 4: // height fog
        if (down(ACT_DIMLIGHT))
            r.Heightfoggyness = r.Heightfoggyness - 0.3f < 0 ? 0 : r.Heightfoggyness - 0.3f, changed = true;
        if (down(ACT_BRIGHTENLIGHT)) r.Heightfoggyness += 0.3f, changed = true;
        for (int i = 0; i < 6; i++)
            if (down(colourkeys[i]))
                clamprange(r.Foglight[i % 3] += i < 3 ? 0.03f : -0.03f, 0.0f, 1.0f), changed = true;
        break;
    case 5: // water
    {
        bool any = false;
        if (down(ACT_DIMLIGHT)) clampmin(xwavenormal -= 0.01f, 0.01f), any = true;
        if (down(ACT_BRIGHTENLIGHT)) xwavenormal += 0.01f, any = true;
        if (fixeddown(KEY_APOSTROPHE)) zwavenormal += 0.01f, any = true;
        if (fixeddown(KEY_SEMICOLON)) clampmin(zwavenormal -= 0.01f, 0.01f), any = true;
        if (fixeddown(KEY_PERIOD)) wavenormalstrength += 2.0f, any = true;
        if (fixeddown(KEY_SLASH)) clampmin(wavenormalstrength -= 2.0f, 0.01f), any = true;
        if (down(ACT_REDUP)) ripplesize += 0.01f, any = true;
        if (down(ACT_REDDOWN)) clampmin(ripplesize -= 0.01f, 0.0f), any = true;
        if (down(ACT_GREENUP)) ripplestrength += 0.01f, any = true;
        if (down(ACT_GREENDOWN)) clampmin(ripplestrength -= 0.01f, 0.0f), any = true;
        if (down(ACT_BLUEUP)) rippleshrink += 0.01f, any = true;
        if (down(ACT_BLUEDOWN)) clampmin(rippleshrink -= 0.01f, 0.0f), any = true;
        if (any)
        {
            refreshstatus();
            ROOM_savesky(room);
        }
        break;
    }
    case 6: // sky colour and room camera
        for (int i = 0; i < 6; i++)
            if (down(colourkeys[i]))
                stepchannel(r.skycolor, 16 - 8 * (i % 3), i < 3 ? 1 : -1), changed = true;
        if (oneshot(down(ACT_DIMLIGHT)))
        {
            r.camtype++;
            if (r.camtype == 3) r.camtype = 0;
            changed = true;
        }
        if (down(ACT_BRIGHTENLIGHT))
        {
            const Viewer& v = localviewer();
            for (int i = 0; i < 3; i++)
            {
                r.campos[i] = v.position[i];
                r.camang[i] = v.angles[i];
            }
            changed = true;
        }
        break;
    case 7: // lightning
        for (int i = 0; i < 6; i++)
            if (down(colourkeys[i]))
                stepchannel(r.LightningCol, 16 - 8 * (i % 3), i < 3 ? 1 : -1), changed = true;
        if (down(ACT_DIMLIGHT))
        {
            if (r.LightningFreq > 0) r.LightningFreq--;
            changed = true;
        }
        if (down(ACT_BRIGHTENLIGHT)) r.LightningFreq++, changed = true;
        break;
    case 8: // fighting dynamics: the first held key of the six acts, then game.txt is rewritten
    {
        float* fields[3] = {&attackslowdown, &attackforce, &attackbeenhitslowdown};
        const int order[6][2] = {{ACT_REDUP, 1},      {ACT_REDDOWN, -1}, {ACT_GREENUP, 1},
                                 {ACT_GREENDOWN, -1}, {ACT_BLUEUP, 1},   {ACT_BLUEDOWN, -1}};
        for (int i = 0; i < 6; i++)
            if (down(order[i][0]))
            {
                float& f = *fields[i / 2];
                f += 0.1f * (float)order[i][1];
                clampmin(f, 0.01f);
                refreshstatus();
                READ_savegameinformation();
                break;
            }
        break;
    }
    default:
        break;
    }
    if (changed) ROOM_applysky(room);
}

void creaturecam()
{
    Viewer& v = localviewer();
    int c = v.follow;
    int n = noofcreatures;
    if (optcamlink) CAMERA_resetfollow();
    if (c == n - 1)
    {
        v.lastfollow = c;
        v.follow = 1;
    }
    else
    {
        v.lastfollow = c;
        v.follow = c + 1;
        int own = playerno;
        if (own >= 1 && own < CREATURE_MAXCREATURES && cc[own].type >= 1 && n > 1)
        {
            // Step on to a live creature of the player's side (any side from the free camera).
            int s = v.follow;
            for (int tries = 0; tries < n; tries++)
            {
                if (s > n - 1 || s >= CREATURE_MAXCREATURES) s = 1;
                if (cc[s].type >= 1 && (c == 0 || cc[s].side == cc[own].side)) break;
                s++;
            }
            if (s > n - 1 || s >= CREATURE_MAXCREATURES) s = 1;
            v.follow = s;
        }
    }
    if (!optcamlink)
    {
        int f = v.follow;
        if (f > 0 && f < CREATURE_MAXCREATURES && cc[f].room >= 0 && cc[f].room < ROOM_MAXROOMS)
            currentroom = cc[f].room;
        for (int r = 0; r < ROOM_MAXROOMS; r++) Room[r].lastvisible = Room[r].visible;
        ROOM_markvisiblerooms(Room, &v);
        TEX_refreshroomtextures();
    }
}
} // namespace

void INPUT_showplacetype()
{
    const char cr = 13;
    char* t = INPUT_placetypetext;
    const size_t n = sizeof INPUT_placetypetext;
    int room = (currentroom >= 0 && currentroom < ROOM_MAXROOMS) ? currentroom : 0;
    const RoomRecord& r = Room[room];
    switch (placetype)
    {
    case 0:
        if (objectselect > 0 || objectselect == 9999) objectselect = 0;
        std::snprintf(t, n, "Place Type = LIGHTS%cNo. in room = %i%cCurrent light = %s", cr, r.nooflights, cr,
                      objectselect == 0 ? "Normal" : "");
        break;
    case 1:
    {
        int types = noofcreaturestatics;
        if (objectselect == 9999) objectselect = types - 1;
        if (objectselect >= types) objectselect = 0;
        if (objectselect < 0) objectselect = 0;
        int type = objectselect + 1;
        const char* name = (type >= 1 && type < CREATURE_MAXTYPES) ? creaturestatics[type].name : "";
        std::snprintf(t, n, "Place Type = CREATURES%cCurrent creature = %d (%.63s)", cr, objectselect, name);
        break;
    }
    case 3:
        objectselect = 0;
        std::snprintf(t, n, "Place Type = Fog normal%cFogginess %f%cR: %f%cG: %f%cB: %f %cDARK Fog", cr,
                      (double)r.DistanceFog, cr, (double)r.Fogdark[0], cr, (double)r.Fogdark[1], cr,
                      (double)r.Fogdark[2], cr);
        break;
    case 4:
        std::snprintf(
            t, n,
            "Place Type = Height fog%cHeight Fogginess %f%cFog height %f%cR: %f%cG: %f%cB: %f %cLIGHT Fog",
            cr, (double)r.Heightfoggyness, cr, (double)r.Fogheight, cr, (double)r.Foglight[0], cr,
            (double)r.Foglight[1], cr, (double)r.Foglight[2], cr);
        break;
    case 5:
        std::snprintf(
            t, n,
            "Place Type = Water%cxwave %f%czwave %f%cwavestrength %f%cripplesize %f%cripplestrength %f "
            "%crippleshrink %f",
            cr, (double)xwavenormal, cr, (double)zwavenormal, cr, (double)wavenormalstrength, cr,
            (double)ripplesize, cr, (double)ripplestrength, cr, (double)rippleshrink);
        break;
    case 8:
        std::snprintf(
            t, n,
            "Place Type = FIGHTING DYNAMICS%c attackslowdown %f%c attackforce %f%c attackbeenhitslowdown%f",
            cr, (double)attackslowdown, cr, (double)attackforce, cr, (double)attackbeenhitslowdown);
        break;
    default:
        return; // 2, 6 and 7: the room objects show their own text
    }
    PANEL_setstatusmessage(INPUT_placetypetext, 0.0f);
}

namespace
{
// Esc opens the escape screen at its first item; Console the resource screen with no preview.
void screenkeys()
{
    if (oneshot(fixeddown(KEY_ESC), 10))
    {
        menuselection[SCREEN_ESCAPE] = 0;
        nextscreen = SCREEN_ESCAPE;
    }
    if (oneshot(down(ACT_CONSOLE), 10))
    {
        nextscreen = SCREEN_RESOURCE;
        previewwanted = -1;
        previewshown = -1;
    }
}

// NextSpell and PrevSpell turn the ring shown, once the previous turn has come back.
void ringkeys()
{
    if (down(ACT_NEXTSPELL))
    {
        CastRing* ring = ringmode == 1 ? &spellring : ringmode == 2 ? &creaturering : nullptr;
        if (ring && (ring->ringturn == 0 || ring->ringturn == -2)) stepring(*ring, -1, -10);
    }
    if (down(ACT_PREVSPELL))
    {
        CastRing* ring = ringmode == 1 ? &spellring : ringmode == 2 ? &creaturering : nullptr;
        if (ring && (ring->ringturn == 0 || ring->ringturn == 2)) stepring(*ring, 1, 10);
    }
}

// FillSpell and FillCreature: two more of every cast of each table.
void fillkeys()
{
    if (down(ACT_FILLSPELL))
    {
        for (int i = 0; i < CAST_MAXCASTS; i++)
            if (caststatics[CAST_SCASTS][i].type != -1) PANEL_addspell(i, 2);
        PANEL_layoutrings();
        ringchanged = 1;
    }
    if (down(ACT_FILLCREATURE))
    {
        for (int i = 0; i < CAST_MAXCASTS; i++)
            if (caststatics[CAST_CCASTS][i].type != -1) PANEL_addcreaturecast(i, 2);
        PANEL_layoutrings();
        ringchanged = 1;
    }
}

// EditMode turns the editor on or off and says so on the status line.
void editmodekey()
{
    if (!oneshot(down(ACT_EDITMODE))) return;
    editormode = !editormode;
    char text[128];
    if (editormode)
    {
        std::snprintf(text, sizeof text,
                      "EDITOR MODE ON.%cInvisible objects are displayed ( as if by magic ).", 13);
        PANEL_setstatusmessage(text, 0.0f);
    }
    else
    {
        std::snprintf(text, sizeof text, "EDITOR MODE OFF.%cInvisible objects are invisible ( happy now? ).",
                      13);
        PANEL_setstatusmessage(text, 90.0f);
    }
}

// The editor's choice of what Insert places, stepped either way.
void objectchoicekeys()
{
    if (oneshot(down(ACT_INSERTTYPE)))
    {
        objectselect++;
        insertdirection = 1;
        refreshstatus();
    }
    if (oneshot(down(ACT_INSERTTYPEBACK)))
    {
        objectselect--;
        if (objectselect == -1) objectselect = 9999;
        insertdirection = -1;
        refreshstatus();
    }
}

// ResetDemo re-reads the type files, the surface flags of every room group and every room's sky.
void resetdemo()
{
    READ_blaststatics();
    OBJECT_rereadcreaturestatics();
    SURFACE_loadstatics();
    for (int m = 0; m < noofroommeshes && m < MSH_MAXROOMMESHES; m++)
        for (int g = 0; g < MSH_MAXGROUPS; g++)
        {
            roommesh[m].texflags[g] = SURFACE_texflags(roommesh[m].grouptexnames[g]);
            roommesh[m].texflags2[g] = SURFACE_texflags(roommesh[m].grouptexnames2[g]);
        }
    for (int m = 0; m < noofroommeshes && m < ROOM_MAXROOMS; m++) ROOM_readsky(m);
    ROOM_applysky(currentroom);
}

// Left, Right and Backwards: strafing and backing the followed creature c.
void followedmovekeys(int c)
{
    const int type = cc[c].type;
    const float speed = type >= 1 && type < CREATURE_MAXTYPES ? creaturestatics[type].maxspeed : 0.0f;
    if (down(ACT_LEFT))
    {
        const int angles[3] = {0, 0, (cc[c].direction[2] + 1024) % 4096};
        CREATURE_accelerate(c, type, 0.5f * speed, angles, speed);
        if (KEY_followanimkind != 2) INPUT_sendgesture("leftmove", 1, c);
    }
    if (down(ACT_RIGHT))
    {
        const int angles[3] = {0, 0, (cc[c].direction[2] + 3072) % 4096};
        CREATURE_accelerate(c, type, 0.5f * speed, angles, speed);
        if (KEY_followanimkind != 2) INPUT_sendgesture("rightmove", 1, c);
    }
    if (down(ACT_BACKWARDS)) INPUT_sendgesture("backmove", 1, c);
}

// Up and Down: the viewer's height, in big steps in room 0 and small ones elsewhere.
void heightkeys(Viewer& v)
{
    float rise = currentroom == 0 ? 1.0f : 0.125f;
    if (down(ACT_UP)) v.position[1] += rise;
    if (down(ACT_DOWN)) v.position[1] -= rise;
}

// Outside the editor, DimLight and BrightenLight morph the creatures towards a sphere.
void morphkeys()
{
    if (down(ACT_DIMLIGHT)) morphfactor -= 0.05f;
    if (down(ACT_BRIGHTENLIGHT)) morphfactor += 0.05f;
}

// InsertMode steps the editor's place type (0 to 8; past 1 only with placeable objects).
void placetypekey()
{
    if (!oneshot(down(ACT_INSERTMODE))) return;
    placetype++;
    if (noofplaceable == 0 && placetype > 1) placetype = 0;
    if (placetype > 8) placetype = 0;
    refreshstatus();
}

// Insert and Delete by place type: a room light, a creature (written at once) or a room object.
void insertdeletekeys()
{
    if (oneshot(down(ACT_INSERT)))
    {
        if (placetype == 0)
        {
            LIGHT_addroomlight();
            LIGHT_editbrightness(roommesh, currentroom, 0.01f);
        }
        else if (placetype == 1)
        {
            const Viewer& pv = viewer[playerno];
            CREATURE_create(pv.position[0], pv.position[1], pv.position[2], objectselect + 1, currentroom);
            writecreaturestate();
        }
        else if (placetype == 2)
        {
            float p[3];
            objectpoint(p);
            ROOMOB_editorinsert(p[0], p[1], p[2], currentroom);
        }
        refreshstatus();
    }
    if (oneshot(down(ACT_DELETE)))
    {
        if (placetype == 0)
        {
            LIGHT_removeroomlight();
            LIGHT_editbrightness(roommesh, currentroom, 0.01f);
        }
        else if (placetype == 1)
        {
            CREATURE_removenearest();
            writecreaturestate();
        }
        else if (placetype == 2)
        {
            float p[3];
            objectpoint(p);
            ROOMOB_deletepickup(p[0], p[1], p[2]);
        }
        refreshstatus();
    }
}

// The value keys of the current place type, and the status lines that follow them every frame.
void placetypeeditor()
{
    if (placetype == 0)
        lighteditor();
    else
        skyeditor(placetype);
    if (placetype == 3 || placetype == 4) INPUT_showplacetype();
    if (placetype == 6 || placetype == 7) ROOMOB_showplacetype();
}

// CreatureCam steps to the next creature to follow; FreeCam follows none.
void followkeys(Viewer& v)
{
    if (oneshot(down(ACT_CREATURECAM))) creaturecam();
    if (down(ACT_FREECAM))
    {
        v.follow = 0;
        v.lastfollow = 0;
    }
}

// ChangeWeapon: the free camera's next blast type, or with a followed creature the next ring shown
// that holds entries; either way the follow camera leaves its AI points and the view its zoom.
void changeweapon(const Viewer& v)
{
    followcam = 0;
    fov = 384.0f;
    if (v.follow == 0)
    {
        const int old = freecamblast;
        freecamblast++;
        if (!BLAST_nextfreecamtype()) freecamblast = old;
    }
    else
    {
        ringmode++;
        if (ringmode == 1 && spellring.count <= 0) ringmode = 2;
        if (ringmode == 2 && creaturering.count <= 0) ringmode = 0;
        if (ringmode == 3) ringmode = 0;
    }
}

// CursorOnOff: waypoint mode; entering it aims the selecting cursor, and without one, or with
// nothing straight ahead to put it on, the mode does not start.
void waypointkey()
{
    if (!oneshot(down(ACT_CURSORONOFF))) return;
    waypointmode = !waypointmode;
    if (!waypointmode) return;
    const int slot = CURSOR_makeselecting();
    if (slot < 0 || CURSOR_aim() == -1)
        waypointmode = 0;
    else
    {
        cursors[slot].speed = 0.0f;
        cursors[slot].fallspeed = 0.0f;
    }
}

// AiOnOff: off stops every live creature where it stands.
void aikey()
{
    if (!oneshot(down(ACT_AIONOFF))) return;
    if (aionoff == 1)
    {
        aionoff = 0;
        for (int i = 1; i < noofcreatures && i < CREATURE_MAXCREATURES; i++)
            if (cc[i].type > 0)
            {
                for (int k = 0; k < 3; k++) cc[i].target[k] = (float)cc[i].position[k];
                cc[i].targetroom = cc[i].room;
            }
    }
    else
        aionoff = 1;
}

// Watch, FovUp and FovDown, CameraMode.
void viewkeys()
{
    if (oneshot(down(ACT_WATCH))) watchmode = !watchmode;
    if (down(ACT_FOVUP)) fov += 10.0f;
    if (down(ACT_FOVDOWN)) fov -= 10.0f;
    if (oneshot(down(ACT_CAMERAMODE), 10))
    {
        cameramode++;
        if (cameramode == 4) cameramode = 0;
    }
}

// The fixed keys Caps Lock (the level camera) and Left Ctrl (the allies' call to attack or back).
void fixedkeys(Viewer& v)
{
    if (oneshot(fixeddown(KEY_CAPSLOCK), 10)) v.levelpitch = !v.levelpitch;
    if (oneshot(fixeddown(KEY_LCTRL), 10))
    {
        const char* call = alliesattack == 0 ? "data\\sounds\\tovstk8.pcm" : "data\\sounds\\here.pcm";
        SOUND_playat(call, 0, v.position[0], v.position[2], v.position[1], 1.0f);
        alliesattack = alliesattack == 0 ? 1 : 0;
    }
}
} // namespace

// The key steps in their fixed order: a one-shot key blocks every one-shot key after it in the
// same frame.
void KEY_processkeys()
{
    Viewer& v = localviewer();
    screenkeys();
    ringkeys();
    fillkeys();
    editmodekey();
    if (editormode) objectchoicekeys();
    if (down(ACT_RESETDEMO)) resetdemo();
    if (int c = followed()) followedmovekeys(c);
    heightkeys(v);
    if (!editormode)
        morphkeys();
    else
    {
        placetypekey();
        insertdeletekeys();
        placetypeeditor();
    }
    followkeys(v);
    if (oneshot(down(ACT_TEXTURESONOFF))) texturing = !texturing;
    if (oneshot(down(ACT_FLIPMOUSE))) invertmouse = !invertmouse;
    if (oneshot(down(ACT_CHANGEWEAPON))) changeweapon(v);
    if (oneshot(down(ACT_MUSICONOFF))) soundrequest = !soundrequest;
    waypointkey();
    aikey();
    viewkeys();
    fixedkeys(v);
}
