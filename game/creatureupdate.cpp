// creatureupdate.cpp: the creature update and drawing. A creature in a room out of sight costs
// nothing beyond the death test; movement runs every frame, behaviour and animation only on a
// new sub-frame. Drawing rejects creatures beyond 50 times their size before projecting the
// corners of their box, and far creatures use the smaller levels of detail.
#include "game/creatureupdate.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/maths.h"
#include "core/meshnormals.h"
#include "core/settings.h"
#include "core/surface.h"
#include "core/timer.h"
#include "game/aiscript.h"
#include "game/bodyparts.h"
#include "game/behaviour.h"
#include "game/camera.h"
#include "game/casts.h"
#include "game/creatureanim.h"
#include "game/roomobjects.h"
#include "core/creatures.h"
#include "game/creaturetable.h"
#include "core/globals.h"
#include "render/gametextures.h"
#include "render/pipeline.h"
#include "render/sound.h"
#include "world/collision.h"
#include "world/light.h"
#include "world/rooms.h"
#include "world/shadow.h"
#include "world/visibility.h"

namespace
{
// Advances one creature per call of CREATURE_update and prepares its mesh for drawing in
// CREATURE_draw. An update moves the creature, lets collision and portals correct its place and
// room, applies zone damage and settles its angles; on a new sub-frame the behaviour then runs
// before the animation step, so a gesture it starts is animated at once. Drawing reads the
// resulting frame, position and direction. The meshes belong to the creature type and level of
// detail, so prepared vertices last only until the next creature using the same mesh is prepared.
constexpr float GRAVITY = 0.1f;

// Guards the indexing of both `cc` and creaturestatics. Slot 0 passes, which the preview relies
// on, and noofcreatures is not consulted.
bool validcreature(int c)
{
    return c >= 0 && c < CREATURE_MAXCREATURES && cc[c].type >= 1 && cc[c].type < CREATURE_MAXTYPES;
}

// A full turn is 4096 steps. The second modulo is needed because % keeps the sign: -100 gives
// -100, then 3996.
int wrapangle(int a)
{
    return ((a % 4096) + 4096) % 4096;
}

Float3* lodvertices(int type, int lod)
{
    CreatureStatics& t = creaturestatics[type];
    return lod == 1 ? t.animvertices : lod == 2 ? t.animvertices2 : t.animvertices3;
}

Float3* lodnormals(int type, int lod)
{
    CreatureStatics& t = creaturestatics[type];
    return lod == 1 ? t.animnormals : lod == 2 ? t.animnormals2 : t.animnormals3;
}

// The portal crossing of this frame's motion, from `start` (where the creature stood as the frame
// began) to where it stands now; the followed creature takes the viewer and its room along.
// `oldposition` is no start: it is kept from the last frame that moved, so a creature that stopped
// just past a portal would cross it back on every frame.
void crossportal(int c, float half, const double start[3])
{
    Creature& cr = cc[c];
    for (int a = 0; a < 3; a++)
    {
        cr.crossend[a] = (float)cr.position[a];
        cr.crossstart[a] = (float)start[a];
    }
    // The crossing is tested at half the standing height, not at the feet; the same half is taken
    // off again once the position is set.
    cr.crossend[1] += half;
    cr.crossstart[1] += half;
    int newroom = -1;
    if (ROOM_objectcrossing(cr.room, cr.crossend, cr.crossstart, &newroom) != 1) return;
    if (newroom < 0 || newroom >= ROOM_MAXROOMS) return;
    cr.room = newroom;
    Viewer& v = viewer[playerno];
    if (v.follow == c)
    {
        currentroom = newroom;
        v.room = newroom;
        // The old visibility has to be copied before the rooms are marked afresh from the viewer's
        // new room, or it would be lost.
        for (int i = 0; i < ROOM_MAXROOMS; i++) Room[i].lastvisible = Room[i].visible;
        ROOM_markvisiblerooms(Room, &v);
        TEX_refreshroomtextures();
    }
    for (int a = 0; a < 3; a++) cr.position[a] = cr.crossend[a];
    cr.position[1] -= half;
    for (int a = 0; a < 3; a++) cr.crossstart[a] = (float)cr.oldposition[a];
    cr.crossstart[1] += half;
    // The face index refers to the mesh of the room just left, so it is dropped before collision
    // runs in the new room. It is cleared again afterwards, and until it is set anew footstep
    // falls back to texture group 0.
    cr.floorface = -1;
    COLL_movecreature(&cr, 0);
    cr.floorface = -1;
}
// The player character's step: the sound of the surface of the room face under it. The face's
// texture group is the first whose running face count passes the face (floorface holds the cell
// entry, 3 x the face).
void footstep(const Creature& cr)
{
    const Mesh* mesh = Room[cr.room].mesh;
    if (!mesh) return;
    const int face = cr.floorface >= 0 ? cr.floorface / 3 : -1;
    int group = 0;
    if (face >= 0)
    {
        // For example, floorface 36 is face 12; with groups of 10 and 5 faces the running count is
        // 10, then 15, so group 1 is chosen.
        int faces = 0;
        for (group = 0; group < mesh->maxtextures && group < MSH_MAXGROUPS; group++)
        {
            faces += mesh->texfacecount[group];
            if (faces > face) break;
        }
        if (group >= mesh->maxtextures || group >= MSH_MAXGROUPS) return; // a face beyond the mesh
    }
    // The surface number is the top byte of the group's flags; the mask removes the sign bits a
    // shift may bring in.
    const int surface = (mesh->texflags[group] >> 24) & 0xff;
    if (surface >= MAXSURFACES) return;
    SOUND_playnear(surfacestatics[surface].sound, (float)cr.position[0], (float)cr.position[2],
                   (float)cr.position[1]);
}
} // namespace

// Returns the type's own mesh, not a copy, so whatever a caller does to its vertices shows for
// every creature of that type and level.
Mesh* CREATURE_lodmesh(int type, int lod)
{
    if (type < 1 || type >= CREATURE_MAXTYPES || lod < 1 || lod > 3) return nullptr;
    CreatureStatics& t = creaturestatics[type];
    return lod == 1 ? &t.mesh : lod == 2 ? &t.mesh2 : &t.mesh3;
}

void CREATURE_move(int c)
{
    if (!validcreature(c)) return;
    Creature& cr = cc[c];
    const CreatureStatics& t = creaturestatics[cr.type];
    const bool flyer = t.flyer > 0;
    const float sum = cr.impulsespeed + cr.facespeed;
    // The loss grows with speed, and the constant 0.05 lets a slow creature come to rest: a sum of
    // 1 gives 0.45, a sum of 0.1 gives 0.09. Both decays below use this value, taken before either
    // speed changes.
    const float base = sum * 0.4f + 0.05f;
    const float w = flyer ? 1.0f : 0.01f;
    if (!flyer) cr.fallspeed += (float)TIMER_scale(GRAVITY);
    double start[3];
    memcpy(start, cr.position, sizeof start);
    // Without speed or bank, a creature stays put until fallspeed passes 0.2. oldposition is
    // refreshed only here.
    if (sum > 0.0f || cr.fallspeed > 0.2f || cr.bank > 0)
    {
        memcpy(cr.oldposition, cr.position, sizeof cr.position);
        if (sum > 0.0f)
        {
            MOVE_angledirection(cr.direction, cr.facespeed, cr.impulsespeed, cr.movedir, cr.impulsedir);
            const double step = TIMER_scale(sum);
            for (int a = 0; a < 3; a++) cr.position[a] += step * cr.movedir[a];
        }
        cr.position[1] -= cr.fallspeed;
        // movedir becomes the direction of the whole displacement, fall included, before collision
        // reads the creature.
        float d[3] = {(float)(cr.position[0] - cr.oldposition[0]),
                      (float)(cr.position[1] - cr.oldposition[1]),
                      (float)(cr.position[2] - cr.oldposition[2])};
        MATHS_normalise(d);
        memcpy(cr.movedir, d, sizeof d);
    }
    COLL_movecreature(&cr, 0);
    // The lookups below need a valid type, so a creature whose type is negative after the
    // collision pass goes no further.
    if (cr.type < 0) return;
    crossportal(c, 0.5f * CREATURE_standheight(cr.type), start);

    const int cur = CREATURE_animkind(cr.type, cr.anim), nxt = CREATURE_animkind(cr.type, cr.nextanim);
    if (cr.facespeed > 0.0f)
    {
        if (cur == 1 && nxt == 1)
            cr.facespeed = 0.0f;
        else
        {
            float loss;
            // With a base of 0.45, before time scaling, a walker loses 0.009 in these kinds and
            // 0.45 otherwise. A flyer is the reverse: 0.9 here and 0.09 otherwise.
            if (cur == 4 || cur == 3 || nxt == 4)
                loss = 2.0f * (float)TIMER_scale(w * base);
            else if (!flyer)
                loss = (float)TIMER_scale(base);
            else
                loss = 0.2f * (float)TIMER_scale(base);
            cr.facespeed = std::max(0.0f, cr.facespeed - loss);
        }
    }
    if (cr.impulsespeed > 0.0f)
    {
        // The impulse replaces the facing speed. This must come after the facing block: with kind
        // 1 on both sides that block would clear the speed just handed over, whereas now it
        // carries one more frame of movement.
        if ((cur == 1 && nxt == 1) || (cur == 2 && nxt == 2))
        {
            cr.facespeed = cr.impulsespeed;
            cr.impulsespeed = 0.0f;
        }
        else
        {
            float d;
            // The first match decides, so the order counts: a current kind 9 followed by kind 3
            // takes the 0.2 factor, not attackslowdown.
            if (cur == 4 || cur == 3 || nxt == 4)
                d = w * base;
            else if (cur == 11 || cur == 5 || nxt == 11 || nxt == 3)
                d = 0.2f * base;
            else if (cur == 9 || cur == 10 || nxt == 9 || nxt == 10)
                d = attackslowdown * base;
            else if (cur == 6)
                d = attackbeenhitslowdown * base;
            else
                d = base;
            cr.impulsespeed -= (float)TIMER_scale(d);
            // Small remainders are cut to zero, and the direction is left as a unit vector
            // pointing up instead of a zero vector.
            if (cr.impulsespeed < 0.1f)
            {
                cr.impulsespeed = 0.0f;
                cr.impulsedir[0] = 0.0f;
                cr.impulsedir[1] = 1.0f;
                cr.impulsedir[2] = 0.0f;
            }
        }
    }
    // Comes last so that a frozen creature's speeds still decay while its position is put back.
    if (cr.frozen >= 1) memcpy(cr.position, cr.oldposition, sizeof cr.position);
}

void CREATURE_updateangles(int c)
{
    if (!validcreature(c)) return;
    Creature& cr = cc[c];
    // The saved direction replaces all three angles and ends the call, so a pending yawstep waits
    // for the next one.
    if (cr.restoredirection == 1)
    {
        memcpy(cr.direction, cr.saveddirection, sizeof cr.direction);
        cr.restoredirection = 0;
        return;
    }
    if (cr.yawstep != 0)
    {
        cr.direction[2] = wrapangle(cr.direction[2] + cr.yawstep);
        cr.yawstep = 0;
    }
    cr.climb = std::clamp(cr.climb, -300, 500);
    // The pitch is saved before a flyer's climb overwrites it below.
    cr.saveddirection[1] = cr.direction[1];
    // Bank returns to level by 30 a call without overshooting: 70, 40, 10, 0.
    if (cr.bank > 0)
        cr.bank = std::max(0, cr.bank - 30);
    else if (cr.bank < 0)
        cr.bank = std::min(0, cr.bank + 30);
    cr.bank = std::clamp(cr.bank, -300, 300);
    if (creaturestatics[cr.type].flyer > 0)
    {
        // Climb is turned into a pitch of opposite sign: 500 gives 3596 and -300 gives 300.
        cr.direction[1] = wrapangle(4096 - cr.climb);
        cr.direction[0] = wrapangle(cr.bank);
    }
}

void CREATURE_update(int c)
{
    if (c < 0 || c >= CREATURE_MAXCREATURES) return;
    Creature& cr = cc[c];
    // Tested before visibility, so a creature also dies in a hidden room. The type is cleared only
    // after BODYPARTS_explode has had the creature, and that frees the slot for CREATURE_create.
    if (cr.life < 1 && cr.type >= 1)
    {
        BODYPARTS_explode(c);
        cr.type = 0;
        if (c == playerno) nextscreen = 22;
        return;
    }
    if (!validcreature(c)) return;
    if (cr.room < 0 || cr.room >= ROOM_MAXROOMS || Room[cr.room].visible < 1) return;
    if (cr.type == 1 && (cr.frame == 10 || cr.frame == 13) && cr.blend == 1.0f) footstep(cr);
    cr.frametimer += frameticks + tickfraction;
    cr.newframe = 0;
    const CreatureStatics& t = creaturestatics[cr.type];
    int rate = 0;
    // An animation or key outside the tables leaves the rate at 0, which gives a length of 100. A
    // key rate of 10 gives 100 / 20 = 5.
    if (cr.anim >= 1 && cr.anim <= t.noofanims && cr.anim < CREATURE_MAXANIMS && cr.key >= 1 &&
        cr.key < CREATURE_MAXKEYS)
        rate = t.anims[cr.anim].keyrates[cr.key];
    cr.framelength = 100.0f / (float)std::max(1, 2 * rate);
    CREATURE_move(c);
    if (cr.type < 1) return;
    // The room objects' physics zones: kind 0 costs 1 life a frame, kind 1 costs 10 (not to a
    // "rock"); life stays at 0 or above.
    ROOMOB_physicscubes(cr.position[0], cr.position[1], cr.position[2], cr.room);
    // physicscubekind is shared state, so it is read straight after the call that tests this
    // creature's position.
    if (physicscubekind == 0)
        cr.life -= 1;
    else if (physicscubekind == 1 && strcasecmp(t.name, "rock") != 0)
        cr.life -= 10;
    // A creature brought to 0 here finishes this update; the death test at the top takes it on the
    // next call.
    if (cr.life < 0) cr.life = 0;
    CREATURE_updateangles(c);
    const float third = 0.333f * cr.framelength;
    if (cr.frametimer > third)
    {
        cr.newframe = 1;
        // At most one sub-frame runs per call, and the time carried over is capped at one third.
        // With a third of 1.665 and a timer of 6, the remaining 4.335 is cut to 1.665, so a long
        // frame causes no burst of steps.
        cr.frametimer = std::min(cr.frametimer - third, third);
        // A negative mode selects the built-in behaviour, which lasts until the local player is
        // out of hearing range; mode 0 then hands the creature to its script.
        if (cr.aimode < 0)
        {
            CREATURE_builtinai(c);
            if (!CREATURE_playernear(c)) cr.aimode = 0;
        }
        else
            CREATURE_scriptai(c);
        CREATURE_animate(c);
    }
    SPELL_refresh(c);
    SPELL_updateeffects(c);
}

int CREATURE_lod(int c)
{
    if (!validcreature(c)) return 1;
    const Creature& cr = cc[c];
    const float l = creaturestatics[cr.type].framelargest[1];
    // Distance is measured from the viewer position stored for the creature's own room. With a
    // largest extent of 2, level 2 starts beyond 10 units and level 3 beyond 16.
    const float* p = Room[cr.room >= 0 && cr.room < ROOM_MAXROOMS ? cr.room : 0].viewerpos;
    const double dx = cr.position[0] - p[0], dy = cr.position[1] - p[1], dz = cr.position[2] - p[2];
    const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d > 8.0 * l) return 3;
    if (d > 5.0 * l) return 2;
    return 1;
}

int CREATURE_onscreen(int c, int cx, int cy)
{
    if (!validcreature(c)) return 0;
    const Viewer& v = viewer[playerno];
    if (v.follow == c) return 1;
    const Creature& cr = cc[c];
    const CreatureStatics& t = creaturestatics[cr.type];
    const double l = t.framelargest[1];
    const double dx = cr.position[0] - v.position[0], dy = cr.position[1] - v.position[1],
                 dz = cr.position[2] - v.position[2];
    // Squares are compared to spare the root: 2500 is 50 times 50.
    if (dx * dx + dy * dy + dz * dz > 2500.0 * l * l) return 0;
    const float hx = 0.5f * t.frameextents[1].x, hz = 0.5f * t.frameextents[1].z, h = t.frameextents[1].y;
    const float x = (float)cr.position[0], y = (float)cr.position[1], z = (float)cr.position[2];
    for (int top = 0; top < 2; top++)
        for (int i = 0; i < 4; i++)
        {
            // The box stands on the creature's position and ignores its rotation. Bit 0 of i picks
            // the x side and bit 1 the z side; one corner on screen is enough.
            const float p[3] = {x + ((i & 1) ? hx : -hx), y + (top ? h : 0.0f), z + ((i & 2) ? hz : -hz)};
            if (PIPE_projectpoint(p, &v, (float)cx, (float)cy) == PIPE_ONSCREEN) return 1;
        }
    return 0;
}

int CREATURE_draw(int c, int cx, int cy)
{
    if (!validcreature(c)) return 0;
    const Viewer& v = viewer[playerno];
    if (v.follow == c && cameramode == 3) return 0;
    if (!CREATURE_onscreen(c, cx, cy)) return 0;
    Creature& cr = cc[c];
    const CreatureStatics& t = creaturestatics[cr.type];
    const int lod = cr.type == 1 ? 1 : CREATURE_lod(c);
    Mesh* mesh = CREATURE_lodmesh(cr.type, lod);
    if (!mesh || mesh->noofvertices <= 0 || !mesh->vertices) return 0;
    CREATURE_framevertices(mesh, lodvertices(cr.type, lod), c);
    if (morphfactor != 0.0f) PIPE_morphtosphere(mesh, CREATURE_standheight(cr.type));
    PIPE_rotateverticesyxz(mesh, cr.direction);
    // A pitched creature's vertices were lowered by half its height so that it turns about its
    // middle; this adds the half back once the rotation is done.
    float raise = 0.0f;
    if (cr.direction[1] != 0 && cr.frame >= 1 && cr.frame < CREATURE_MAXFRAMES)
        raise = 0.5f * t.frameextents[cr.frame].y;
    PIPE_translatevertices(mesh, (float)cr.position[0], (float)cr.position[1] + raise, (float)cr.position[2]);
    PIPE_viewtransform(mesh, &v);
    PIPE_cullbackfaces(mesh);
    OBJECT_setcreatureframenormals(mesh, lodnormals(cr.type, lod), c);
    LIGHT_lightcreature(c, mesh);
    LIGHT_lightcreaturedynamic(c, mesh);
    const int own = playerno >= 0 && playerno < CREATURE_MAXCREATURES ? playerno.load() : 1;
    // Frozen takes precedence over side. The player's own creature is excluded, as it would
    // otherwise match its own side and be tinted warm.
    if (cr.frozen >= 1)
        PIPE_setbluetintcolours(mesh, c);
    else if (c != own && cc[own].type >= 1 && cr.side == cc[own].side)
        PIPE_setwarmlitcolours(mesh);
    else
        PIPE_setlitcolours(mesh);
    PIPE_projectvertices((float)cx, (float)cy, mesh);
    if (shadows > 0) SHADOW_placecreatureshadow(c, (float)cx, (float)cy);
    PIPE_setfogcolours(mesh);
    return lod;
}

void CREATURE_drawpreview(int cx, int cy)
{
    if (!validcreature(0)) return;
    Creature& cr = cc[0];
    const CreatureStatics& t = creaturestatics[cr.type];
    Mesh* mesh = CREATURE_lodmesh(cr.type, 1);
    const float h = CREATURE_standheight(cr.type);
    // A height of 0, as for a type without frames, would divide by zero in the scale.
    if (!mesh || mesh->noofvertices <= 0 || !mesh->vertices || h <= 0.0f) return;
    CREATURE_framevertices(mesh, t.animvertices, 0);
    // Scales every type to a standing height of 6: a height of 1.5 gives a factor of 4.
    const float s = 6.0f / h;
    PIPE_scalevertices(mesh, s, s, s);
    PIPE_rotateverticesyxz(mesh, cr.direction);
    PIPE_offsetvertices(mesh);
    PIPE_cullbackfaces(mesh);
    OBJECT_setcreatureframenormals(mesh, t.animnormals, 0);
    LIGHT_lightcreature(1, mesh);
    PIPE_setlitcolours(mesh);
    PIPE_projectvertices((float)cx, (float)cy, mesh);
}
