// characters.cpp: the demo's characters: the models' animated meshes, the start placement, the
// per-frame update (the tick counter, the physics with gravity and the floor, portal crossings,
// the two animation schemes), wandering, attacks, the character under control, and the draw with
// its level of detail. Only characters of a model (type 1 or more) are updated and drawn.
#include "demo/demo.h"
#include "core/globals.h"
#include "core/maths.h"
#include "core/meshfiles.h"
#include "core/meshnormals.h"
#include "core/oswin.h"
#include "core/timer.h"
#include "platform/device3d.h"
#include "render/draw.h"
#include "render/pipeline.h"
#include "game/creatureanim.h"
#include "world/collision.h"
#include "world/visibility.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace demo
{
// Places, moves, animates and draws the characters of the table. An update runs the physics first
// and then, once enough ticks have gathered, one animation step: type 1 steps through its key
// tables, while the other types first choose a speed and heading by wandering and then count
// through plain frame ranges. Gestures steer type 1 by setting its speed, push and next animation,
// which the following move and animation steps use up. The models' meshes must be loaded first,
// because heights, eye points and drawing read the scaled frames. The character under control also
// carries the current room and the followed camera with it.
Character characters[MAXCHARACTERS];
// At 0 a character that has reached its target just stands; otherwise it picks a new one there.
// The random attacks on the way do not depend on it.
int wander = 0;

namespace
{
bool validmodel(int m)
{
    return m >= 1 && m <= modelcount && m < MAXMODELS;
}

// Slot 0 is never a character, and charactercount is one past the last slot in use: a count of 4
// means slots 1 to 3. Types 0 (died) and -1 (never placed) fail the model test, so both are passed
// over.
bool alive(int n)
{
    return n >= 1 && n < charactercount && n < MAXCHARACTERS && validmodel(characters[n].type);
}

int wrap(int a)
{
    // The mask also brings negative angles into range: -10 becomes 4086, and 4096 becomes 0.
    return a & 4095;
}

// A divisor read from a file: 0 or less counts as 1.
int divisor(int v)
{
    return v > 0 ? v : 1;
}

// Follows the current frame, so the eye rises and sinks with the animation. A frame that is not
// loaded has height 0, which puts the eye at the position itself.
float eyeheight(const Character& c)
{
    const Model& m = models[c.type];
    return 0.5f * MODEL_frameheight(c.type, c.frame) * m.scale;
}

void raised(const double p[3], float e, float out[3])
{
    out[0] = (float)p[0];
    out[1] = (float)p[1] + e;
    out[2] = (float)p[2];
}

void playat(const char* sound, const Character& c, float gain)
{
    demo::SOUND_playpositional(sound, (float)c.position[0], (float)c.position[1], (float)c.position[2], gain);
}
} // namespace

// --- Model meshes -----------------------------------------------------------------------------

void DEMO_freemodelmeshes()
{
    // Goes through the whole table rather than up to modelcount, so meshes are released even if
    // the count has changed since they were loaded.
    for (Model& m : models)
        for (int l = 0; l < 3; l++)
        {
            MSH_getnormalsfree(&m.mesh[l]);
            MSH_emptymesh(&m.mesh[l]);
            for (Float3** b : {&m.frames[l], &m.normals[l]})
            {
                // The buffer is unregistered while its address is still valid, then freed, then
                // nulled, so that a second call or a draw finds no frames.
                if (*b) MSH_unregisterframebuffer(*b);
                oswin_free(*b);
                *b = nullptr;
            }
        }
}

void DEMO_loadmodelmeshes()
{
    static const char* const levels[3] = {"600", "300", "150"};
    for (int n = 1; n <= modelcount && n < MAXMODELS; n++)
    {
        Model& m = models[n];
        // Frames are numbered from 1, so the tables indexed by frame hold one fewer than
        // MAXMODELFRAMES.
        const int total = std::min(m.totalframes, MAXMODELFRAMES - 1);
        // Models 1 and 2 have only the finest level. CREATURE_draw relies on this and picks a
        // level by distance only for types above 2.
        for (int l = 0; l < (n <= 2 ? 1 : 3); l++)
        {
            char path[NAMELEN + 32];
            std::snprintf(path, sizeof path, "data\\objects\\creatures\\ms2\\%s%s.ms2", m.name, levels[l]);
            int read = 0;
            if (!MSH_loadms2file(path, total, &m.mesh[l], &m.frames[l], &m.normals[l], &read)) continue;
            // The finest level's frame count stands for the whole model: scaling and the frame
            // clamp in CREATURE_draw use it for the coarser levels too.
            if (l == 0) m.meshframes = read;
        }
        // Scaled once, then the boxes of the scaled frames, as the game's creature types are.
        Float3* const buffers[3] = {m.frames[0], m.frames[1], m.frames[2]};
        const ::Mesh* const meshes[3] = {&m.mesh[0], &m.mesh[1], &m.mesh[2]};
        ::CREATURE_scalemeshes(buffers, meshes, m.meshframes, m.scale);
        ::CREATURE_framebounds(m, m.frames[0], m.mesh[0].noofvertices, m.meshframes);
        // Taken after the bounds are computed from the scaled frames; CREATURE_draw measures its
        // level of detail distances in this unit.
        m.size = m.framelargest[1];
    }
}

float MODEL_frameheight(int model, int k)
{
    // Returns 0 for an unknown model or a frame outside 1 to meshframes, so callers add no height
    // instead of reading past the table.
    if (!validmodel(model) || k < 1 || k > models[model].meshframes || k >= MAXMODELFRAMES) return 0;
    const Model& m = models[model];
    // The frames were scaled at load, so this is already the height in the world's units; a
    // point raised by "the frame's height times the scale" takes the scale a second time.
    return m.framemax[k].y - m.framemin[k].y;
}

// --- Start and creation -----------------------------------------------------------------------

void CREATURE_create(int n, double x, double height, double z)
{
    // The character is of type 1 whatever the slot, so model 1 must exist; otherwise the slot is
    // left as it was.
    if (n < 1 || n >= MAXCHARACTERS || !validmodel(1)) return;
    Character& c = characters[n];
    c = Character{};
    c.type = 1;
    c.timer = 1.0f;
    c.position[0] = x;
    c.position[1] = height;
    c.position[2] = z;
    // Previous and present points start equal, so the first step does not see a jump from the
    // origin.
    for (int a = 0; a < 3; a++) c.previous[a] = c.position[a];
    raised(c.position, 0, c.eye);
    raised(c.position, 0, c.preveye);
    c.anim = c.nextanim = c.prevanim = 1;
    c.key = c.nextkey = 1;
    // Keyframes count from the animation's start frame: start 20 and keyframe 3 give frame 23.
    // Frame and next frame are equal here, so the first blend shows a still pose.
    c.keyframe = c.nextkeyframe = models[1].anims[1].keyframes[1];
    c.frame = c.prevframe = c.nextframe = models[1].anims[1].startframe + c.keyframe;
    // In ticks, by whole division: a frame rate of 10 gives 10, and a rate above 100 gives 0.
    c.period = 100 / divisor(models[1].framerate);
    c.pushdirection[1] = 1;
    float p[3] = {(float)x, (float)height, (float)z};
    c.floorface = demo::COLL_floorcharacter(n, p);
    // Lifted only after the floor lookup. The target below takes the lifted height, while the
    // previous and eye points keep the unlifted one.
    c.position[1] += 0.1;
    for (int a = 0; a < 3; a++) c.target[a] = (float)c.position[a];
}

void CREATURE_placestartcharacters()
{
    // Marks each slot unused, so a slot not filled below fails alive() and is neither updated nor
    // drawn.
    for (Character& c : characters) c.type = -1;
    if (modelcount < 1) return;
    CREATURE_create(1, 0, 10, 0);
    if (charactercount > 2) CREATURE_create(2, 50, 50, 50);
    // The remaining slots take models from 3 upwards, and the random choice below needs modelcount
    // - 2 to be above 0.
    if (modelcount < 4 || charactercount < 4) return;
    for (int n = 3; n < charactercount && n < MAXCHARACTERS; n++)
    {
        // Without a valid extramodel the choice is from 3 to modelcount: with 5 models, rand() % 3
        // + 3 gives 3, 4 or 5.
        int model = validmodel(extramodel) ? extramodel : std::rand() % (modelcount - 2) + 3;
        double x = std::rand() % 300;
        double z = -(std::rand() % 300);
        Character& c = characters[n];
        c = Character{};
        c.type = model;
        c.timer = 1.0f;
        c.position[0] = x;
        c.position[2] = z;
        for (int a = 0; a < 3; a++) c.previous[a] = c.position[a];
        raised(c.position, 0, c.eye);
        raised(c.position, 0, c.preveye);
        const Model& m = models[model];
        // The first idle frame, since the walk frames come first in the run.
        c.frame = c.prevframe = m.walkframes + 1;
        c.nextframe = m.walkframes + 2;
        c.period = 100 / divisor(m.framerate);
        c.pushdirection[1] = 1;
        float p[3] = {(float)x, 0, (float)z};
        c.floorface = demo::COLL_floorcharacter(n, p);
        c.position[1] += 0.1;
        for (int a = 0; a < 3; a++) c.target[a] = (float)c.position[a];
    }
}

// --- Per frame --------------------------------------------------------------------------------

void CREATURE_startattack(int n)
{
    if (!alive(n)) return;
    Character& c = characters[n];
    const Model& m = models[c.type];
    // While this is set, CREATURE_update holds the speed at 0 and CREATURE_framerange plays only
    // attack frames.
    c.attack = 1;
    // Frames lie in one run of walk, idle and attack: with 6 walk and 10 idle frames the attack
    // begins at 17.
    c.frame = m.walkframes + m.idleframes + 1;
    c.nextframe = m.walkframes + m.idleframes + 2;
    c.timer = 0;
    playat(m.attacksound, c, m.soundgain);
}

void CREATURE_fire(int n, float raise)
{
    if (!alive(n)) return;
    const Character& c = characters[n];
    // The raise is in the model's own units and is multiplied by its scale, so larger creatures
    // fire from higher up.
    const float p[3] = {(float)c.position[0], (float)c.position[1] + raise * models[c.type].scale,
                        (float)c.position[2]};
    demo::BLAST_create(currentblast, c.room, p, c.angles);
}

void CREATURE_wander(int n)
{
    if (!alive(n)) return;
    Character& c = characters[n];
    const Model& m = models[c.type];
    // A controlled character is not steered here. Its target follows it, so once let go it does
    // not walk back to an old one.
    if (n == controlled)
    {
        for (int a = 0; a < 3; a++) c.target[a] = (float)c.position[a];
        return;
    }
    if (c.wanderstate == 2)
    {
        // Turns 50 units a step in one direction only, so a full turn takes about 82 steps.
        c.angles[2] = wrap(c.angles[2] + 50);
        int d = std::abs(c.angles[2] - c.targetyaw);
        // Compares the shorter way round: yaw 4090 against target 10 differs by 4080, hence by 16,
        // and counts as reached. The limit of 100 is wider than the step of 50, so the turn cannot
        // jump over its target.
        if (std::min(d, 4096 - d) < 100)
        {
            // A speed just above 0 makes CREATURE_framerange choose the walk frames in this same
            // step.
            c.speed = 0.1f;
            c.angles[2] = c.targetyaw;
            c.wanderstate = 0;
        }
    }
    else
    {
        // Distance in plan only; a difference in height does not keep a character from arriving.
        const double dx = c.target[0] - c.position[0], dz = c.target[2] - c.position[2];
        if (std::sqrt(dx * dx + dz * dz) >= 50)
            c.speed = std::min(c.speed + 2, m.maxspeed);
        else
        {
            if (wander && std::rand() % 3 == 0)
            {
                CREATURE_startattack(n);
                if (std::rand() % 5 == 0) CREATURE_fire(n, 50);
            }
            c.speed = 0;
            if (wander)
            {
                // A target over a floor within 500 each way; after 100 tries the character stands.
                for (int tries = 0; tries < 100; tries++)
                {
                    // Each offset is from -500 to 499.
                    float off[3] = {(float)(std::rand() % 1000 - 500), 0, (float)(std::rand() % 1000 - 500)};
                    float t[3] = {(float)c.position[0] + off[0], (float)c.position[1],
                                  (float)c.position[2] + off[2]};
                    if (demo::COLL_floorcharacter(n, t) < 0) continue;
                    // The target is set only once a floor was found; if all tries fail the old one
                    // stays and the search is repeated at the next step.
                    for (int a = 0; a < 3; a++) c.target[a] = t[a];
                    float flat[3] = {off[0], 0, off[2]};
                    MATHS_normalise(flat);
                    c.targetyaw = wrap(4096 - (int)MATHS_xzangle(flat));
                    // Turn first, then walk: the speed was set to 0 above and grows only after
                    // state 2 has ended.
                    c.wanderstate = 2;
                    break;
                }
            }
        }
    }
    // An attack already running is not started afresh, which would throw it back to its first
    // frame.
    if (!c.attack && std::rand() % 100 == 0)
    {
        CREATURE_startattack(n);
        if (std::rand() % 5 == 0) CREATURE_fire(n, 20);
    }
    if (std::rand() % 50 == 0) playat(m.idlesound, c, m.soundgain);
}

void CREATURE_framerange(int n)
{
    // Attack goes before walking and walking before idling; each keeps to its own part of the
    // frame run. prevframe, frame and nextframe move on together.
    Character& c = characters[n];
    const Model& m = models[c.type];
    const int walk = m.walkframes, idle = m.idleframes;
    // The frame advances only once the timer has passed the frame length - 2; else it grows.
    const bool advance = c.timer > m.framelength - 2;
    // With a frame length of 3 the timer goes 0, 1, 2 and the next step advances, so a frame lasts
    // three steps. CREATURE_draw blends by a third of the timer, which fits that length.
    if (c.attack)
    {
        if (!advance)
        {
            c.timer += 1;
            return;
        }
        c.prevframe = c.frame;
        c.timer = 0;
        // For type 2 the attack ends 16 frames before its range does.
        const int last = walk + idle + m.attackframes - (c.type == 2 ? 16 : 0);
        const int old = c.frame;
        c.frame++;
        if (c.frame > last)
        {
            c.attack = 0;
            c.frame = walk + 1;
            c.nextframe = walk + 2;
        }
        else
        {
            c.nextframe = old + 2;
            // The last attack frame blends towards the first: with 6 walk, 10 idle and 20 attack
            // frames, frame 36 gets 17 as its next.
            if (c.nextframe > walk + idle + m.attackframes) c.nextframe = walk + idle + 1;
        }
        return;
    }
    if (c.speed != 0 || c.pushspeed != 0)
    {
        if (!advance)
        {
            c.timer += 1;
            return;
        }
        c.prevframe = c.frame;
        c.timer = 0;
        const int old = c.frame;
        c.frame++;
        if (c.frame > 6)
        {
            c.frame = 1;
            c.nextframe = 2;
        }
        else
        {
            c.nextframe = old + 2;
            if (c.nextframe > walk) c.nextframe = 1;
        }
        return;
    }
    // State 2 plays the idle frames through once. Until chance starts it, one step in 50, the
    // first idle frame is held with the timer at 0.
    if (c.idle != 2 && std::rand() % 50 == 0) c.idle = 2;
    if (c.idle != 2)
    {
        c.timer = 0;
        c.frame = walk + 1;
        c.nextframe = walk + 2;
        return;
    }
    if (!advance)
    {
        c.timer += 1;
        return;
    }
    c.prevframe = c.frame;
    c.timer = 0;
    const int old = c.frame;
    c.frame++;
    if (c.frame > walk + idle)
    {
        c.idle = 1;
        c.frame = walk + 1;
        c.nextframe = walk + 2;
    }
    else
    {
        c.nextframe = old + 2;
        if (c.nextframe > walk + idle) c.nextframe = walk + 1;
    }
}

namespace
{
// Model 1's animation i, null outside its table.
const Anim* animof(int i)
{
    return i >= 1 && i <= models[1].animcount && i < MAXANIMS ? &models[1].anims[i] : nullptr;
}

int kindof(int i)
{
    // Kind 0 stands for no animation and matches none of the kinds tested here.
    const Anim* a = animof(i);
    return a ? a->kind : 0;
}

int keyframeof(int i, int k)
{
    const Anim* a = animof(i);
    return a && k >= 1 && k < MAXKEYS ? a->keyframes[k] : 1;
}

// Model 1's table through the game's frame numbering and hand-over.
int globalframe(int a, int f)
{
    return ::CREATURE_globalframe(models[1].anims, models[1].animcount, a, f);
}

void nextanimation(int n, int a)
{
    ::CREATURE_nextanimation(characters[n], models[1].anims, models[1].animcount, a);
}
} // namespace

void CREATURE_nextkey(int n)
{
    // Fills only the next animation, key and keyframe. The current ones change in
    // CREATURE_animate, so that the drawing has both ends to blend between.
    Character& c = characters[n];
    const int a = c.anim;
    const Anim* an = animof(a);
    if (!an)
    {
        nextanimation(n, a);
        return;
    }
    const int k = c.key + 1;
    auto loop = [&]()
    {
        c.nextanim = a;
        c.nextkey = 1;
        c.nextkeyframe = keyframeof(a, 1);
    };
    if (k > an->keys)
    {
        // Past the last key, kind 1 repeats without condition, kind 2 while the character has
        // speed, and kind 5 while the push is at least the top speed. Otherwise the animation is
        // handed on.
        if (an->kind == 1 || (an->kind == 2 && c.speed != 0) ||
            (an->kind == 5 && c.pushspeed >= models[1].maxspeed))
            loop();
        else
            nextanimation(n, a);
        return;
    }
    // Kind 2 is broken off between keys as soon as the speed is gone, without playing to its end.
    if (an->kind == 2 && c.speed == 0)
    {
        nextanimation(n, a);
        return;
    }
    c.nextanim = a;
    c.nextkey = k;
    c.nextkeyframe = keyframeof(a, k);
}

void CREATURE_accelerate(int n, float amount)
{
    Character& c = characters[n];
    const Model& m = models[c.type];
    c.pushspeed += amount;
    const float none[3] = {0, 1, 0};
    MOVE_angledirection(c.angles, 1.0f, 0.0f, c.pushdirection, none);
    // The push is kept level whatever the pitch. It may now be shorter than 1; CREATURE_move
    // normalises its own copy.
    c.pushdirection[1] = 0;
    c.pushspeed = std::min(c.pushspeed, 4 * m.maxspeed);
}

void CREATURE_gesturemotion(int n, int v, int i)
{
    Character& c = characters[n];
    const Model& m = models[c.type];
    const Anim* an = animof(i);
    if (!an) return;
    if (an->liftthrust != 0 && an->kind != 3 && an->kind != 5 && an->kind != 6)
    {
        // A negative v adds to the push and a positive one takes from it.
        c.pushspeed -= (float)v * an->liftthrust;
        // Setting the upward part to 1 before normalising tilts the push: (0.6, 0, 0.8) becomes
        // about (0.42, 0.71, 0.57).
        c.pushdirection[1] = 1;
        MATHS_normalise(c.pushdirection);
        c.pushspeed = std::min(c.pushspeed, 2 * m.maxspeed);
    }
    const float u = an->forwardthrust;
    if (u != 0)
    {
        // Here the thrust sets both the gain and the limit: thrust 0.5 with a top speed of 10 adds
        // 1 a call, up to 5.
        if (an->kind == 2)
            c.speed = std::min(c.speed + 2 * u, u * m.maxspeed);
        else if (an->kind == 3 || an->kind == 5 || an->kind == 8)
            CREATURE_accelerate(n, v != 0 ? u * (float)v * 0.6f : 0.01f + 6 * u);
    }
    if (an->turnrate != 0)
    {
        c.angles[2] = wrap(c.angles[2] - v * an->turnrate);
        // Gathers the turning for the roll; CREATURE_update lets it fade and applies it for
        // flyers.
        c.bankvalue += v;
    }
}

void CREATURE_gesture(const char* name, int v, int n)
{
    if (!alive(n) || characters[n].type != 1 || !name) return;
    Character& c = characters[n];
    // Read once before the loop, so an animation chosen for one entry does not change the tests
    // for later entries.
    const int cur = c.anim, nxt = c.nextanim;
    const bool small = !std::strcmp(name, "mouseleft_small") || !std::strcmp(name, "mouseright_small");
    for (int i = 1; i <= models[1].animcount && i < MAXANIMS; i++)
    {
        const Anim& an = models[1].anims[i];
        if (std::strcmp(an.gesture, name) != 0) continue;
        if (small)
        {
            // Whole division: a move of 7 becomes 1, and one of 3 or less becomes 0.
            if (kindof(cur) == 3 || kindof(nxt) == 3 || kindof(cur) == 4) v /= 4;
            CREATURE_gesturemotion(n, v, i);
        }
        // An animation already playing or due next takes the motion but is not started again.
        if (i == cur || i == nxt)
        {
            CREATURE_gesturemotion(n, v, i);
            continue;
        }
        if ((i == 4 || i == 5) && (nxt == 3 || nxt == 8 || nxt == 11 || nxt == 13)) continue;
        // Another animation may start only if its list of predecessors names the current one.
        bool follows = false;
        for (int k = 1; k <= an.followcount && k < MAXKEYS; k++) follows = follows || an.follows[k] == cur;
        if (!follows) continue;
        playat(an.sound, c, 1.0f);
        CREATURE_gesturemotion(n, v, i);
        // The current animation stays until the next hand-over, but the next frame is set at once,
        // so the picture blends from the present pose straight into the new animation.
        c.timer = 0;
        c.prevanim = c.anim;
        c.nextanim = i;
        c.nextkey = 1;
        c.nextkeyframe = keyframeof(i, 1);
        c.nextframe = globalframe(i, c.nextkeyframe);
        // Tests the animation being left, since c.anim has not changed yet.
        if (c.anim == 17) CREATURE_fire(n, 0.5f * MODEL_frameheight(c.type, c.frame));
    }
}

void CREATURE_animate(int n)
{
    Character& c = characters[n];
    const Model& m = models[c.type];
    if (c.anim != 24 && c.anim != 25) c.angles[1] = 0;
    if (kindof(c.anim) == 2 && kindof(c.nextanim) != 4 && c.inair > 0.25f * MODEL_frameheight(c.type, 1))
        CREATURE_gesture("intheair", 0, n);
    // Animation 6 is held at its first key while in the air: the timer creeps up to its limit and
    // no hand-over happens until the character is near the floor.
    if (c.anim == 6 && c.inair > 0.1f && c.key == 1)
    {
        if (c.timer < m.framelength - 1) c.timer += 0.3f;
    }
    else if (c.timer <= m.framelength - 2)
        c.timer += 1;
    else
    {
        c.timer = 0;
        // The next key becomes the current one first, because CREATURE_nextkey works out its
        // successor from c.anim and c.key. The frame numbers follow last, from both.
        c.anim = c.nextanim;
        c.key = c.nextkey;
        c.keyframe = c.nextkeyframe;
        CREATURE_nextkey(n);
        c.prevframe = c.frame;
        c.frame = globalframe(c.anim, c.keyframe);
        c.nextframe = globalframe(c.nextanim, c.nextkeyframe);
        const Anim* an = animof(c.anim);
        // Kind 9 gets its real push only when the motion key is the one coming next: a thrust of 2
        // gives 20 then, and 0.01 at the other keys.
        if (an && an->kind == 9 && an->motionkey > 0)
            CREATURE_accelerate(n, c.nextkey == an->motionkey ? 10 * an->forwardthrust : 0.01f);
    }
    if (m.soundcount > 0 && std::rand() % 200 == 0)
        playat(m.sounds[std::rand() % std::min(m.soundcount, MAXMODELSOUNDS)], c, 1.0f);
}

void CREATURE_move(int n)
{
    Character& c = characters[n];
    const Model& m = models[c.type];
    // vspeed counts downwards and grows by 1 a call; flyers gain none.
    if (!m.flyer) c.vspeed += 2 * 0.5f;
    // With no drive and hardly any fall the step ends here, before the collision and portal tests.
    if (c.speed + c.pushspeed <= 0 && c.vspeed <= 0.2f) return;
    for (int a = 0; a < 3; a++) c.previous[a] = c.position[a];
    const float s = c.speed + c.pushspeed;
    if (s > 0)
    {
        float push[3] = {c.pushdirection[0], c.pushdirection[1], c.pushdirection[2]};
        MATHS_normalise(push);
        float f[3];
        const float none[3] = {0, 1, 0};
        MOVE_angledirection(c.angles, 1.0f, 0.0f, f, none);
        // Each heading is weighted by its own speed, then the sum is normalised, so the step is as
        // long as both speeds together: speed 3 and push 1 move 4 units, mostly forwards.
        for (int a = 0; a < 3; a++) c.direction[a] = c.speed * f[a] + c.pushspeed * push[a];
        MATHS_normalise(c.direction);
        for (int a = 0; a < 3; a++) c.position[a] += s * c.direction[a];
    }
    c.position[1] -= c.vspeed;
    LOG_printf("\n gravspeed %f", c.vspeed);
    // The direction is taken again from the real displacement, so that it includes the fall.
    float d[3] = {(float)(c.position[0] - c.previous[0]), (float)(c.position[1] - c.previous[1]),
                  (float)(c.position[2] - c.previous[2])};
    MATHS_normalise(d);
    for (int a = 0; a < 3; a++) c.direction[a] = d[a];
    // Computed once and used for both ends, so a change of pose does not look like movement of the
    // eye.
    const float e = eyeheight(c);
    raised(c.position, e, c.eye);
    raised(c.previous, e, c.preveye);
    demo::COLL_creaturestep(n);
    // The collision step can end the character, and a dead one must not go through a portal.
    if (c.type < 1) return;
    int to = -1;
    // Tested along the path of the eye rather than the feet. The room is changed before the floor
    // is searched, as the drop looks for a floor on the far side.
    if (demo::ROOM_objectcrossing(c.room, c.eye, c.preveye, &to) > 0)
    {
        c.room = to;
        if (n == controlled)
        {
            currentroom = to;
            demo::ROOM_markvisiblerooms();
            DEMO_swaproomtextures();
        }
        float p[3] = {c.eye[0], c.eye[1], c.eye[2]};
        if (demo::COLL_dropcharacter(n, p) < 0)
        {
            // No floor behind the doorway: the character dies and is let go.
            c.type = 0;
            // Giving up control also frees the camera, as follow 0 means a free camera.
            if (n == controlled) controlled = camera.follow = 0;
            return;
        }
        // The previous point is rebuilt from the previous eye point, less the same eye height, to
        // match the new position in the room entered.
        c.previous[0] = c.preveye[0];
        c.previous[1] = c.preveye[1] - e;
        c.previous[2] = c.preveye[2];
        for (int a = 0; a < 3; a++) c.position[a] = p[a];
        raised(c.position, e, c.eye);
        raised(c.previous, e, c.preveye);
        // The first collision step ran against the old room, so the new position needs its own.
        demo::COLL_creaturestep(n);
    }
    const bool air = c.inair > 0;
    // Friction stops at 0, so the character never slides backwards; in the air it is a fifth of
    // that on the floor.
    c.speed = std::max(0.0f, c.speed - (air ? 0.2f : 1.0f));
    auto kind = [&](int a) { return c.type == 1 ? m.anims[std::clamp(a, 1, MAXANIMS - 1)].kind : 0; };
    float fall = air ? 0.2f
                 : kind(c.anim) == 5 || kind(c.anim) == 3 || kind(c.nextanim) == 5 || kind(c.nextanim) == 3
                     ? 1.0f
                     : 5.0f;
    // A push of 12 on the floor outside kinds 3 and 5 goes 7, 2, 0, while those kinds keep it for
    // about 12 steps.
    c.pushspeed -= fall;
    if (c.pushspeed < 0.1f)
    {
        c.pushspeed = 0;
        c.pushdirection[0] = c.pushdirection[2] = 0;
        c.pushdirection[1] = 1;
    }
}

void CREATURE_update(int n)
{
    if (!alive(n)) return;
    Character& c = characters[n];
    const Model& m = models[c.type];
    c.ticks += (int)framedelta;
    if (c.type == 1)
    {
        const Anim& a = m.anims[std::clamp(c.anim, 1, MAXANIMS - 1)];
        // Type 1 takes its period from the current key: a key rate of 10 gives 100 / 20 = 5 ticks.
        // A rate of 0 counts as 1 after the doubling and gives 100.
        c.period = 100 / std::max(1, 2 * a.keyrates[std::clamp(c.key, 0, MAXKEYS - 1)]);
    }
    CREATURE_move(n);
    // The move may have ended the character, and the code below needs a valid model.
    if (!alive(n)) return;
    c.pitchvalue = std::clamp(c.pitchvalue, -200, 300);
    // A pitch value of 100 gives angle 3996, and -100 gives 100.
    c.angles[1] = wrap(4096 - c.pitchvalue);
    if (m.flyer)
    {
        // The bank fades by 15 an update towards 0 without passing it.
        c.bankvalue = c.bankvalue > 0 ? std::max(0, c.bankvalue - 15) : std::min(0, c.bankvalue + 15);
        c.bankvalue = std::clamp(c.bankvalue, -800, 800);
        // Roll is twice the bank, at most 1600 units either way.
        c.angles[0] = wrap(2 * c.bankvalue + 4096);
    }
    if (c.ticks > c.period / 3)
    {
        const int g = c.ticks - c.period / 3;
        if (g > c.period / 3) c.timer += (float)(g / divisor(c.period) / 3);
        c.ticks = 0;
        if (c.type != 1) CREATURE_wander(n);
        // Comes after the wandering, which may have set a speed or begun an attack in this same
        // step.
        if (c.attack) c.speed = 0;
        if (c.type == 1)
            CREATURE_animate(n);
        else
            CREATURE_framerange(n);
    }
}

void CREATURE_takenext()
{
    // The next live character after the one under control, round the table once.
    for (int tries = 1; tries < charactercount; tries++)
    {
        // Wraps from the last slot to 1, passing over slot 0: with a count of 5 and slot 3 under
        // control the order is 4, 1, 2 and finally 3 itself.
        int next = controlled + tries;
        while (next >= charactercount) next -= charactercount - 1;
        if (next < 1) next = 1;
        if (!alive(next)) continue;
        controlled = camera.follow = next;
        currentroom = characters[next].room;
        demo::ROOM_markvisiblerooms();
        DEMO_swaproomtextures();
        return;
    }
}

// --- Drawing ----------------------------------------------------------------------------------

int CREATURE_draw(Device3D* device, int n, int cx, int cy)
{
    if (!alive(n)) return 0;
    Character& c = characters[n];
    const Model& m = models[c.type];
    if (c.room < 0 || c.room >= MAXROOMS || ::Room[c.room].visible <= 0) return 0;
    ::Viewer v;
    CAMERA_roomviewer(c.room, &v);
    // The character under control is drawn without the screen test.
    if (n != controlled)
    {
        // The box about the character: half the current frame's width and depth either side of
        // it, its height above it, each times the model's scale (the frames themselves were
        // scaled at load, so the scale counts twice, as in the eye height).
        const Float3& e = m.frameextents[std::clamp(c.frame, 1, MAXMODELFRAMES - 1)];
        const float hx = 0.5f * e.x * m.scale, hz = 0.5f * e.z * m.scale, h = e.y * m.scale;
        bool seen = false;
        // The three bits of k choose the side, the height and the depth of a corner; one corner on
        // the screen is enough.
        for (int k = 0; k < 8 && !seen; k++)
        {
            const float p[3] = {(float)c.position[0] + (k & 1 ? hx : -hx),
                                (float)c.position[1] + (k & 2 ? h : 0),
                                (float)c.position[2] + (k & 4 ? hz : -hz)};
            seen = PIPE_projectpoint(p, &v, (float)cx, (float)cy) == PIPE_ONSCREEN;
        }
        if (!seen) return 0;
    }
    int lod = 1;
    if (c.type > 2)
    {
        float d[3] = {(float)c.position[0] - v.position[0], (float)c.position[1] - v.position[1],
                      (float)c.position[2] - v.position[2]};
        const float dist =
            std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) / (m.scale > 0 ? m.scale : 1.0f);
        // With scale 2 and size 10, a distance of 100 counts as 50, which lies between 40 and 80
        // and gives level 2.
        lod = dist > 8 * m.size ? 3 : dist > 4 * m.size ? 2 : 1;
        // A level whose file did not load falls back to the finest.
        if (!m.frames[lod - 1]) lod = 1;
    }
    ::Mesh* mesh = const_cast<::Mesh*>(&m.mesh[lod - 1]);
    const Float3* frames = m.frames[lod - 1];
    const int nv = mesh->noofvertices;
    if (!frames || nv <= 0 || m.meshframes < 1) return 0;
    // Frames are packed one after another with nv vertices each, numbered from 1, so frame 3
    // starts at 2 * nv.
    const Float3* a = frames + (size_t)(std::clamp(c.frame, 1, m.meshframes) - 1) * nv;
    const Float3* b = frames + (size_t)(std::clamp(c.nextframe, 1, m.meshframes) - 1) * nv;
    const float f = c.timer * 0.3333f;
    // The blend is written into the model's shared mesh, which therefore holds one character at a
    // time and must be drawn before the next of the same model and level.
    for (int i = 0; i < nv; i++)
        mesh->vertices[i] = {a[i].x - (a[i].x - b[i].x) * f, a[i].y - (a[i].y - b[i].y) * f,
                             a[i].z - (a[i].z - b[i].z) * f};
    PIPE_rotateverticesyxz(mesh, c.angles);
    PIPE_translatevertices(mesh, (float)c.position[0], (float)c.position[1], (float)c.position[2]);
    PIPE_viewtransform(mesh, &v);
    PIPE_cullbackfaces(mesh);
    // Lit in the character's own frame, from the current frame's positions and normals.
    ::OBJECT_setcreatureframenormals(mesh, m.normals[lod - 1], c);
    // The lights get the unblended frame a, because the mesh's own vertices are in view space by
    // now.
    demo::LIGHT_lightcreature(mesh, n, a);
    demo::LIGHT_lightcreaturedynamic(mesh, n, a);
    if (c.flash > 0) demo::LIGHT_flashmesh(mesh);
    demo::PIPE_setlitcolours(mesh);
    PIPE_projectvertices((float)cx, (float)cy, mesh, demo::MATHS_project);
    const bool shadowed = demo::SHADOW_placecreatureshadow(n, cx, cy);
    // Without a device the geometry, lighting and shadow placement still run, and the level is
    // returned.
    if (!device) return lod;
    demo::DRAW_creaturemesh(device, mesh, c.type);
    if (shadowed) demo::DRAW_shadowmesh(device);
    return lod;
}

int DRAW_creaturemesh(Device3D* device, ::Mesh* mesh, int model)
{
    if (!device || !mesh || !validmodel(model)) return 0;
    PDEV_setstate(device, PDEV_ALPHABLENDENABLE, 0);
    PDEV_setstate(device, PDEV_SPECULARENABLE, 1);
    int result = 0;
    for (int g = 0; g < std::clamp(mesh->maxtextures, 0, MSH_MAXGROUPS); g++)
    {
        if (mesh->drawfacecount[g] <= 0 || !mesh->verticesbuffer[g]) continue;
        // With texturing off, or for a group beyond the texture table, the group is drawn with no
        // texture.
        Texture3D* tex = texturing == 1 && g < MAXKINDTEXTURES ? DEMO_modeltexture(model, g) : nullptr;
        PDEV_settexture(device, tex);
        result = DRAW_meshgroup(device, mesh, g, PDEV_DRAW_WAIT);
    }
    // Unbinds the last group's texture so that it does not carry over to whatever is drawn next.
    PDEV_settexture(device, nullptr);
    return result;
}
} // namespace demo
