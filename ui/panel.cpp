// panel.cpp: the in-game panel: its state (rings, messages, hints, sparkles, bars, fade), the
// setters and adders the game calls, and the overlay drawn over every frame of play.
#include "ui/panel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/casts.h"
#include "core/equipments.h"
#include "core/maths.h"
#include "core/timer.h"
#include "core/creatures.h"
#include "core/viewer.h"
#include "game/glowlist.h"
#include "core/globals.h"
#include "game/leveleffects.h"
#include "game/levelinit.h"
#include "platform/device3d.h"
#include "render/sound.h"
#include "ui/config.h"
#include "ui/keyactions.h"
#include "ui/menuresources.h"
#include "ui/panelquad.h"

// Holds the in-game panel's state and draws it over a frame of play, moving its animations on by
// one step per draw. Setters and adders store messages, casts, hints and sparkles here;
// PANEL_drawoverlay then eases the bars towards their targets, turns the rings and draws from the
// flares up to the fade. A ring is placed in two stages: PANEL_layoutrings gives its entries
// angles, and PANEL_updaterings turns these into screen positions when ringchanged is set.
// PANEL_setdefaults has to run first, since it fills the wobble table and marks the sparkle slots
// free.
PanelTextures paneltextures;
int wobble[WOBBLE_ENTRIES];
int ringchanged;
PanelMessage statusmessage, centremessage, bottommessage;
HintSlot hints[PANEL_HINTS];
Sparkle sparkles[PANEL_SPARKLES];
float shownenergy, shownhealth, energytarget;
int fadelevel, fadestep, fadecolour;

namespace
{
bool validequipment(int id)
{
    // Records count from 1, so 0 means no equipment. The id is held against both the loaded count
    // and the array size before it is used as an index.
    return id >= 1 && id <= noofequipments && id < EQUIP_MAX;
}

const CastStatics* castof(int table, int id)
{
    // Id 0 is accepted here, unlike equipment. The table number is not checked, so callers pass
    // one of the CAST_ constants.
    return id >= 0 && id < CAST_MAXCASTS ? &caststatics[table][id] : nullptr;
}

// Longest line of a text in characters, and its carriage returns.
void measure(const char* text, int* widest, int* returns)
{
    int line = 0;
    *widest = *returns = 0;
    for (const char* c = text; *c; c++)
    {
        // A carriage return ends a line and takes no width: "AB", a return and "CDE" give a widest
        // line of 3 and one return.
        if (*c == 13)
        {
            (*returns)++;
            line = 0;
            continue;
        }
        if (++line > *widest) *widest = line;
    }
}

void settext(PanelMessage& m, const char* text, float timer)
{
    // A null text is stored as an empty one, and a text longer than the buffer is cut to fit.
    std::snprintf(m.text, sizeof m.text, "%s", text ? text : "");
    m.timer = timer;
}

void resetring(CastRing& ring)
{
    ring = CastRing{};
}

// Spreads the entries evenly round a circle of 4096 units, then sets the rotation that brings the
// selected one to the front. With four entries the bases are -1024, 0, 1024 and 2048; selecting
// entry 1 gives a rotation of -1024.
void layoutring(CastRing& ring)
{
    const int n = ring.count;
    if (n <= 0) return;
    for (int i = 0; i < n; i++)
    {
        ring.icons[i].entry = i;
        ring.icons[i].base = i * 4096 / n - 1024;
    }
    // An emptied ring can leave its selection outside the entries.
    if (ring.selected < 0 || ring.selected >= n) ring.selected = 0;
    // The selected icon's base plus the rotation is now -1024, the point of the circle nearest the
    // viewer. Indexing icons by entry number works here because the loop above has just undone the
    // depth sort of updatering.
    ring.rotation = -1024 - ring.icons[ring.selected].base;
}

// Turns the angles of layoutring into screen positions, with the wobble offset added while the
// ring is turning. The icons end up sorted by depth, so their order no longer matches the entries;
// use icon.entry to find the cast.
void updatering(CastRing& ring, bool creatures)
{
    const int n = ring.count;
    if (n <= 0) return;
    int s = ring.ringturn;
    int mag = s < 0 ? -s : s;
    if (mag >= WOBBLE_ENTRIES) mag = WOBBLE_ENTRIES - 1;
    int o = 0;
    if (n >= 2)
    {
        // The wobble table holds tenths of the gap between two entries. With four entries a turn
        // count of 10 reads 10 and gives 1024, one whole place; a count of 1 reads -1 and gives
        // -102, a small overshoot before rest.
        o = wobble[mag] * 4096 / 10 / n;
        if (s < 0) o = -o;
    }
    const int r = ring.rotation;
    for (int i = 0; i < n; i++)
    {
        int a = (ring.icons[i].base + o - 1024 + r) & 4095;
        // Depth is the distance round the circle from the front: 0 for the selected icon at rest,
        // 2048 for the one opposite.
        ring.icons[i].depth = a > 2048 ? a - 2048 : 2048 - a;
    }
    // Sorts the deepest icons first, so the near ones are drawn last and cover them. Position and
    // size need no swapping, as they are worked out afterwards.
    for (int pass = 0; pass < n; pass++)
        for (int i = 0; i + 1 < n; i++)
            if (ring.icons[i].depth < ring.icons[i + 1].depth)
            {
                std::swap(ring.icons[i].entry, ring.icons[i + 1].entry);
                std::swap(ring.icons[i].base, ring.icons[i + 1].base);
                std::swap(ring.icons[i].depth, ring.icons[i + 1].depth);
            }
    // The circle and its distance grow with the number of entries: k is 0 for 2 entries and 1 for
    // 24, which takes the radius R from 1 to 8. C minus R equals D, so Z is never less than D and
    // the division below cannot meet zero.
    const float k = (float)(n - 2) * 0.045454547f;
    const float R = 7.0f * k + 1.0f, B = 5.0f - k, C = 13.0f * k + 12.0f, D = 6.0f * k + 11.0f,
                E = 5.0f * k + 8.0f, F = 0.3125f * k + 0.25f;
    for (int i = 0; i < n; i++)
    {
        RingIcon& icon = ring.icons[i];
        const int a = (icon.base + o + r) & 4095;
        const float Y = R * MATHS_cos(a) - B;
        const float Z = R * MATHS_sin(a) + C;
        const float g = 384.0f / Z;
        // For two entries the front icon has Z 11 and g about 34.9, so it lies 279 pixels from the
        // middle with size 69. Creatures use the right side and spells mirror it on the left.
        const int across = (int)(((Z - D) * F + E) * g);
        icon.x = creatures ? 320 + across : 320 - across;
        icon.y = 240 - (int)(Y * g);
        icon.size = (int)(2.0f * g);
        icon.x -= icon.size / 2;
        icon.y -= icon.size / 2;
    }
}

// Adds casts to a ring. A cast already there just gains the count, even when the ring is full, and
// its fade restarts so that it lights up; the angles stay valid because the number of entries is
// unchanged. A new cast needs a free entry and a fresh layout, and is dropped if the ring is full.
void addcast(CastRing& ring, int table, int id, int count)
{
    const CastStatics* c = castof(table, id);
    if (!c) return;
    for (int i = 0; i < ring.count; i++)
        if (ring.entries[i].castid == id)
        {
            ring.entries[i].count += count;
            ring.entries[i].fade = 0;
            return;
        }
    if (ring.count >= RING_MAX) return;
    ring.entries[ring.count++] = {id, count, c->graphic, 0};
    PANEL_layoutrings();
    ringchanged = 1;
}

// --- Overlay steps ---

void drawflares(Device3D* device)
{
    // The glow count is capped at the list's size before it is used as a loop limit.
    const int glows = noofglows < GLOW_MAX ? noofglows : GLOW_MAX;
    for (int i = 0; i < glows; i++)
    {
        const GlowEntry& glow = glowlist[i];
        if (glow.set < 0 || glow.set >= nooflensflaresets) continue;
        // Glows are held in screen pixels, while the quads take places in the 640 by 480 layout.
        const int fx = (int)(glow.x / panelscalex), fy = (int)(glow.y / panelscaley);
        const int dx = 320 - fx, dy = 240 - fy;
        const int m = (int)glow.depth;
        const FlareSet& set = lensflaresets[glow.set];
        for (int e = 0; e < set.noofelements; e++)
        {
            const FlareElement& el = set.elements[e];
            // The glow's depth darkens the flare evenly and stops at black: a channel of 200 at
            // depth 60 gives 140, and at depth 250 gives 0.
            auto channel = [m](int c) { return c - m < 0 ? 0 : c - m; };
            // Elements lie on the line from the glow through the screen centre. For a glow at 120,
            // 140 an element at 1.5 is centred on 420, 290, past the middle on the far side.
            PANEL_drawquad((int)(el.position * (float)dx) + fx - el.size / 2,
                           (int)(el.position * (float)dy) + fy - el.size / 2, el.size, el.size, 0, 0, 255,
                           255, 0, 0, 0, 1, channel(el.red), channel(el.green), channel(el.blue), device,
                           paneltextures.flares[el.texture]);
        }
    }
}

// One bar segment of `width` pixels at x, `within` pixels of its fill inside it.
void drawsegment(Device3D* device, int x, int width, int within, TextureRecord* fullmask, TextureRecord* full,
                 TextureRecord* emptymask, TextureRecord* empty)
{
    // Texture coordinates run from 0 to 255 across a segment, about 2 per pixel at width 128 and 4
    // at width 64. This cuts the image at the fill's end instead of squeezing it.
    const float perpixel = width == 128 ? 2.0f : 4.0f;
    auto pair = [&](int x0, int w, float u0, float u1, TextureRecord* mask, TextureRecord* colour)
    {
        // The mask goes down before the colour that is drawn on top of it. It may be null, as for
        // the small bar, which draws one mask for the whole segment itself.
        if (mask) PANEL_drawquad(x0, 1, w, width, u0, 0, u1, 255, 1, 0, 0, 0, 255, 255, 255, device, mask);
        PANEL_drawquad(x0, 1, w, width, u0, 0, u1, 255, 0, 0, 0, 0, 255, 255, 255, device, colour);
    };
    if (within >= width)
        pair(x, width, 0, 255, fullmask, full);
    else if (within <= 0)
        pair(x, width, 0, 255, emptymask, empty);
    else
    {
        // A big bar filled to 200 pixels has 72 in its second segment: the full image covers 72
        // pixels up to coordinate 144, and the empty image takes the other 56.
        pair(x, within, 0, perpixel * (float)within, fullmask, full);
        pair(x + within, width - within, perpixel * (float)within, 255, emptymask, empty);
    }
}

// The health image of a segment over the fill only.
void drawhealthsegment(Device3D* device, int x, int width, int within, int grey, TextureRecord* image)
{
    const float perpixel = width == 128 ? 2.0f : 4.0f;
    // Nothing is drawn past the fill, so the energy bar beneath stays visible there.
    if (within <= 0) return;
    if (within >= width)
        PANEL_drawquad(x, 1, width, width, 0, 0, 255, 255, 0, 0, 0, 0, grey, grey, grey, device, image);
    else
        PANEL_drawquad(x, 1, within, width, 0, 0, perpixel * (float)within, 255, 0, 0, 0, 0, grey, grey, grey,
                       device, image);
}

void drawbars(Device3D* device)
{
    const int b = 126 - (int)healthtarget;
    // Low health makes the pulse deeper. At a target of 100, b is 26 and the grey swings between
    // 203 and 255; at 0, b is 126 and it swings between 3 and 255.
    const int grey = 255 - b - (int)((float)b * MATHS_sin(pulsephase));
    PanelTextures& t = paneltextures;
    if (optbigpanel)
    {
        // Turns 0 to 100 into pixels: a full energy bar is 603 long here and 384 in the small
        // panel. The loops subtract the start of each segment to get the part of the fill inside
        // it.
        const int energy = (int)(shownenergy * 6.03f);
        const int health = (int)(7.0f + 5.88f * shownhealth);
        for (int i = 0; i < PANEL_BIGSEGMENTS; i++)
            drawsegment(device, 16 + 128 * i, 128, energy - 128 * i, t.bigbar[i][BAR_FULLMASK],
                        t.bigbar[i][BAR_FULL], t.bigbar[i][BAR_EMPTYMASK], t.bigbar[i][BAR_EMPTY]);
        for (int i = 0; i < PANEL_BIGSEGMENTS; i++)
            drawhealthsegment(device, 16 + 128 * i, 128, health - 128 * i, grey, t.bigbar[i][BAR_HEALTH]);
        PANEL_barsparkles(false, false, energy);
        PANEL_barsparkles(false, true, health);
    }
    else
    {
        const int energy = (int)(shownenergy * 3.84f);
        const int health = (int)(shownhealth * 3.84f);
        for (int i = 0; i < PANEL_SMALLSEGMENTS; i++)
        {
            const int x = 128 + 64 * i;
            PANEL_drawquad(x, 1, 64, 64, 0, 0, 255, 255, 1, 0, 0, 0, 255, 255, 255, device,
                           t.smallbar[i][BAR_EMPTYMASK]);
            drawsegment(device, x, 64, energy - 64 * i, nullptr, t.smallbar[i][BAR_FULL], nullptr,
                        t.smallbar[i][BAR_EMPTY]);
        }
        for (int i = 0; i < PANEL_SMALLSEGMENTS; i++)
            drawhealthsegment(device, 128 + 64 * i, 64, health - 64 * i, grey, t.smallbar[i][BAR_HEALTH]);
        PANEL_barsparkles(true, false, energy);
        PANEL_barsparkles(true, true, health);
    }
}

void drawsparkles(Device3D* device)
{
    for (Sparkle& s : sparkles)
    {
        // A frame at or past the limit marks a free slot. A negative one is a delay: nothing is
        // drawn while it climbs by 8 a call towards 0.
        if (s.frame >= PANEL_SPARKLEFRAMES) continue;
        if (s.frame >= 0)
            PANEL_drawquad(s.x, s.y, 8, 8, 0, 0, 255, 255, 0, 0, 0, 0, 255, 255, 255, device,
                           paneltextures.sparkles[s.frame]);
        s.frame += 8;
    }
}

// Brings the turn count one step nearer 0 from either side and asks for new icon positions. The
// click comes at 2, where the wobble table first reaches 0, and the end sound at 0, after the
// overshoot at 1.
void wobblering(CastRing& ring)
{
    if (ring.ringturn == 0) return;
    ring.ringturn += ring.ringturn > 0 ? -1 : 1;
    ringchanged = 1;
    if (ring.ringturn == 2 || ring.ringturn == -2)
        SOUND_playat("data\\panel\\sounds\\iconclik.pcm", 0, 0.0f, 0.0f, 0.0f, 1.0f);
    if (ring.ringturn == 0) SOUND_playat("data\\panel\\sounds\\iconend.pcm", 0, 0.0f, 0.0f, 0.0f, 1.0f);
}

void drawring(Device3D* device, CastRing& ring, bool active)
{
    const int dim = active ? 0 : 60;
    for (int i = 0; i < ring.count; i++)
    {
        const RingIcon& icon = ring.icons[i];
        if (icon.entry < 0 || icon.entry >= ring.count) continue;
        CastSlot& entry = ring.entries[icon.entry];
        // q is how much is taken off the brightness. In the active ring the selected icon loses
        // nothing, while the others sink from full to 127 as fade climbs to 64 over 16 frames. In
        // the inactive ring the selected icon loses 120 and the others up to 188.
        const int q = icon.entry == ring.selected ? 2 * dim : dim + 2 * entry.fade;
        if (entry.fade < 64) entry.fade += 4;
        if (entry.icon < 0 || entry.icon >= CAST_MAXICONS) continue;
        TextureRecord* mask = casticons[entry.icon][0];
        TextureRecord* colour = casticons[entry.icon][1];
        if (!mask || !colour) continue;
        PANEL_drawquad(icon.x, icon.y, icon.size, icon.size, 0, 0, 255, 255, 1, 0, q, 1, 255, 255, 255,
                       device, mask);
        PANEL_drawquad(icon.x, icon.y, icon.size, icon.size, 0, 0, 255, 255, 0, 0, 0, 1, 255 - q, 255 - q,
                       255 - q, device, colour);
    }
}

void drawringtext(Device3D* device)
{
    char text[160];
    // The caption waits until the ring has stopped turning, and appears for the active ring alone.
    if (ringmode == 1 && spellring.count > 0 && spellring.ringturn == 0)
    {
        const CastSlot& e = spellring.entries[spellring.selected];
        const CastStatics* c = castof(CAST_SCASTS, e.castid);
        if (!c) return;
        // Type 0 is captioned as a spell with its casting chance on a second line; other types are
        // blasts, which get one line and no chance.
        if (c->type == 0)
        {
            std::snprintf(text, sizeof text, "%d x %s SPELL", e.count, c->name);
            PANEL_drawstring(10, 455, text, 8, device, 255);
            std::snprintf(text, sizeof text, "CASTING CHANCE %d%%", c->chance);
            PANEL_drawstring(10, 465, text, 8, device, 255);
        }
        else
        {
            std::snprintf(text, sizeof text, "%d x %s BLAST", e.count, c->name);
            PANEL_drawstring(10, 465, text, 8, device, 255);
        }
    }
    if (ringmode == 2 && creaturering.count > 0 && creaturering.ringturn == 0)
    {
        const CastSlot& e = creaturering.entries[creaturering.selected];
        const CastStatics* c = castof(CAST_CCASTS, e.castid);
        if (!c) return;
        std::snprintf(text, sizeof text, "%d x %s", e.count, c->name);
        // Characters are 8 pixels wide, so this makes the text end at 630: 20 characters start at
        // 470.
        PANEL_drawstring(630 - 8 * (int)std::strlen(text), 455, text, 8, device, 255);
        std::snprintf(text, sizeof text, "CASTING CHANCE %d%%", c->chance);
        PANEL_drawstring(630 - 8 * (int)std::strlen(text), 465, text, 8, device, 255);
    }
}

void runmessage(Device3D* device, PanelMessage& m, int x, int y, int size)
{
    // A message set with a timer of 0 skips the countdown and stays until it is replaced. A
    // positive timer empties the text when it runs out.
    if (m.timer > 0.0f)
    {
        m.timer -= (float)TIMER_scale(1.0f);
        if (m.timer <= 0.0f) m.text[0] = 0;
    }
    PANEL_drawstring(x, y, m.text, size, device, 255);
}

void drawfade(Device3D* device)
{
    if (fadelevel != 0)
    {
        TextureRecord* t = fadecolour == 1   ? paneltextures.white
                           : fadecolour == 2 ? paneltextures.red
                                             : paneltextures.black;
        PANEL_drawquad(0, 0, 640, 480, 0, 0, 255, 255, 0, fadelevel, 0, 1, 255, 255, 255, device, t);
    }
    fadelevel += fadestep;
    // The fade stops when the level lands on exactly 0, so the starting level must be a multiple
    // of the step: 250 with a step of -10 takes 25 frames.
    if (fadelevel == 0) fadestep = 0;
}
} // namespace

void PANEL_setdefaults()
{
    PANEL_setquaddepth(0.01f);
    static const int first[11] = {0, -1, 0, 1, 2, 3, 4, 5, 7, 9, 10};
    for (int i = 0; i < 11; i++) wobble[i] = first[i];
    // Past 10 the table goes 13, 16, 20, so three more turns carry the ring one more place: a
    // count of 10 covers one entry, 13 covers two.
    for (int j = 0; j + 11 < WOBBLE_ENTRIES; j++) wobble[11 + j] = 10 + (10 * (j + 1)) / 3;
    for (Sparkle& s : sparkles) s.frame = 255;
}

void PANEL_startgame()
{
    healthtarget = 80.0f;
    energytarget = 100.0f;
    // Starting the shown values at 0 makes the bars grow at the start of a game: energy goes 50,
    // 75, 87.5 towards 100. Hints and the fade are not touched here.
    shownhealth = shownenergy = 0.0f;
    resetring(spellring);
    resetring(creaturering);
    ringchanged = 1;
    PANEL_layoutrings();
    settext(statusmessage, "", 0.0f);
    settext(centremessage, "", 0.0f);
    settext(bottommessage, "", 0.0f);
    for (Sparkle& s : sparkles) s.frame = 255;
}

void PANEL_startfade(int level, int step, int colour)
{
    fadelevel = level;
    fadestep = step;
    fadecolour = colour;
}

void PANEL_clearhints()
{
    // An id of -1 marks a free slot, which is what PANEL_addhinttime looks for.
    for (HintSlot& h : hints) h = {-1, 0.0f};
}

void PANEL_layoutrings()
{
    layoutring(spellring);
    layoutring(creaturering);
}

void PANEL_updaterings()
{
    updatering(spellring, false);
    updatering(creaturering, true);
}

void PANEL_setstatusmessage(const char* text, float timer)
{
    settext(statusmessage, text, timer);
}

void PANEL_setcentremessage(const char* text, float timer, int size)
{
    settext(centremessage, text, timer);
    centremessage.size = size;
    int widest, returns;
    // Measures the stored copy, so a text that was cut to fit is centred by what is really shown.
    measure(centremessage.text, &widest, &returns);
    // Each return raises the start by half a line, keeping the block centred on 240: two lines of
    // size 16 start at 224 and end at 256.
    centremessage.y = 240 - size / 2 - returns * (size / 2);
    centremessage.x = 320 - widest * size / 2;
}

void PANEL_setbottommessage(const char* text, float timer)
{
    settext(bottommessage, text, timer);
    int widest, returns;
    measure(bottommessage.text, &widest, &returns);
    // Extra lines grow upwards, so the last one stays at 455.
    bottommessage.y = 455 - 8 * returns;
    bottommessage.x = 320 - widest * 8 / 2;
}

// Gathers time for a hint until it reaches 1, then shows its text and hands the slot to the next
// hint in the chain, or frees it at the chain's end. Three calls of 0.4 show it on the third. A
// new id takes a free slot without testing the time; with no free slot the call has no effect.
void PANEL_addhinttime(int id, float time)
{
    // Ids come from the world's files: one that names no equipment record takes no slot.
    if (!validequipment(id)) return;
    for (HintSlot& h : hints)
        if (h.id == id)
        {
            h.time += time;
            if (h.time >= 1.0f)
            {
                PANEL_setbottommessage(equipments[id].text, 30.0f);
                h.id = validequipment(equipments[id].next) ? equipments[id].next : -1;
                h.time = 0.0f;
            }
            return;
        }
    for (HintSlot& h : hints)
        if (h.id == -1)
        {
            h = {id, time};
            return;
        }
}

void PANEL_addspell(int id, int count)
{
    addcast(spellring, CAST_SCASTS, id, count);
}

void PANEL_addcreaturecast(int id, int count)
{
    addcast(creaturering, CAST_CCASTS, id, count);
}

void PANEL_addsparkle(int x, int y, int frame)
{
    // With no free slot the sparkle is simply not added.
    for (Sparkle& s : sparkles)
        if (s.frame >= PANEL_SPARKLEFRAMES)
        {
            s = {x, y, frame};
            return;
        }
}

void PANEL_updatehealthtarget()
{
    // A player number outside the viewers falls back to viewer 1.
    const int f = viewer[playerno >= 0 && playerno < MAXVIEWERS ? (int)playerno : 1].follow;
    // A followed slot whose type is already gone (the frame its creature dies) has no health.
    if (f < 1 || f >= CREATURE_MAXCREATURES || cc[f].type < 1 || cc[f].type >= CREATURE_MAXTYPES)
    {
        healthtarget = 0.0f;
        return;
    }
    const int hitpoints = creaturestatics[cc[f].type].hitpoints;
    // Health is a percentage of the type's hit points: a life of 30 out of 40 gives 75. A type
    // with no hit points gives 0 instead of a division by zero.
    healthtarget = hitpoints > 0 ? (float)cc[f].life * 100.0f / (float)hitpoints : 0.0f;
}

void PANEL_updateshownhealth()
{
    PANEL_updatehealthtarget();
    // Closes half the gap per call, so a rise from 0 to 80 shows 40, 60, 70.
    shownhealth += (healthtarget - shownhealth) * 0.5f;
}

// Scatters sparkles along the moving end of a bar, where f is its fill in pixels. Random heights
// are looked up in a mask of the bar's shape, and those that miss the shape are skipped, so the
// number added varies.
void PANEL_barsparkles(bool small, bool health, int f)
{
    const unsigned char* mask = health ? smasknrg : smaskbar;
    const int masksize = health ? SMASKNRG_BYTES : smaskbarsize;
    if (!mask) return;
    // The big panel's bars (5,120-byte masks) take 160-byte rows over 128 pixels; the small
    // panel's bar mask 96-byte rows over 64 and its health mask 160-byte rows at half height.
    int tries, range, rowbytes, rowshift, x0;
    bool wantzero;
    if (!small)
        tries = 30, range = 128, rowbytes = 160, rowshift = 2, x0 = 10, wantzero = false;
    else if (!health)
        tries = 20, range = 64, rowbytes = 96, rowshift = 2, x0 = 122, wantzero = true;
    else
        tries = 20, range = 64, rowbytes = 160, rowshift = 1, x0 = 122, wantzero = false;
    // One mask byte stands for 4 pixels across. In the big panel a fill of 200 is column 50, and a
    // height of 50 is row 12, giving byte 1970.
    int column = f / 4;
    if (column < 0) column = 0;
    if (column > rowbytes - 1) column = rowbytes - 1;
    for (int i = 0; i < tries; i++)
    {
        const int r = rand() % range;
        const int at = (r >> rowshift) * rowbytes + column;
        if (at < 0 || at >= masksize) continue;
        const bool pass = wantzero ? mask[at] == 0 : mask[at] != 0;
        if (!pass) continue;
        const int frame = rand() % 8;
        // x0 is 6 less than the bar's left edge, so the 8-pixel sparkle straddles the end of the
        // fill.
        PANEL_addsparkle(f + x0 + rand() % 4, r - 3, frame);
    }
}

void PANEL_drawoverlay(Device3D* device, int cx, int cy)
{
    if (device)
    {
        PDEV_setstate(device, PDEV_TEXTUREMIN, PDEV_FILTER_POINT);
        PDEV_setstate(device, PDEV_TEXTUREMAG, PDEV_FILTER_POINT);
    }
    // The filter states above are set directly on the device, so the cached states are reset
    // before the first quad.
    PANEL_resetstatecache();
    PANEL_setlayout(cx, cy);
    // Drawing order is layering: flares lie beneath the bars and rings, messages above them, and
    // the fade comes last to cover the whole panel.
    drawflares(device);
    PANEL_updateshownhealth();
    shownenergy += (energytarget - shownenergy) * 0.5f;
    // A possessed creature of a type with the red-tint mark (the 9th of its 27 values) tints play.
    const int f = viewer[playerno >= 0 && playerno < MAXVIEWERS ? (int)playerno : 1].follow;
    if (f >= 1 && f < CREATURE_MAXCREATURES && cc[f].type >= 1 && cc[f].type < CREATURE_MAXTYPES &&
        creaturestatics[cc[f].type].values8to9[1] == 1)
        PANEL_drawquad(0, 0, 640, 480, 0, 0, 255, 255, 1, 0, 0, 0, 255, 255, 255, device,
                       paneltextures.filters[PANEL_REDFILTER]);
    drawbars(device);
    drawsparkles(device);
    wobblering(spellring);
    wobblering(creaturering);
    // Icon positions are worked out again only after a change. The test follows both wobble steps,
    // so a turning ring is drawn in its new place in the same frame.
    if (ringchanged)
    {
        PANEL_updaterings();
        ringchanged = 0;
    }
    drawring(device, spellring, ringmode == 1);
    drawring(device, creaturering, ringmode == 2);
    for (int i = 0; i < PANEL_HINTS; i++)
        if (hints[i].id != -1 && validequipment(hints[i].id))
            PANEL_drawquad(168 + 40 * i, 440, 32, 32, 0, 0, 255, 255, 0, 255, 0, 0, 255, 255, 255, device,
                           paneltextures.items[hints[i].id]);
    drawringtext(device);
    runmessage(device, statusmessage, 150, 110, 8);
    runmessage(device, centremessage, centremessage.x, centremessage.y, centremessage.size);
    runmessage(device, bottommessage, bottommessage.x, bottommessage.y, 8);
    drawfade(device);
}
