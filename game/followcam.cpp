// followcam.cpp: the room cameras and the camera-link follow through the AI points.
#include "game/followcam.h"

#include <cmath>

#include "core/creatures.h"
#include "core/globals.h"
#include "core/maths.h"
#include "core/oswin.h"
#include "core/roomtable.h"
#include "core/settings.h"
#include "core/viewer.h"
#include "game/airoute.h"
#include "game/airoutes.h"
#include "game/roomobjects.h"

// State shared across steps: CAMERA_aim fills followaim, followpoint and followseen, and
// CAMERA_followstep turns them into followangles and followspeed. followpoint stays -1 while the
// aim is the target itself.
int followcam;
int followpoint = -1;
int followseen;
double followaim[3];
int followangles[3];
float followspeed;

namespace
{
void trace(const char* text)
{
    if (aitrace) LOG_printf("\n ==========================\t%s", text);
}

void tracen(const char* fmt, int n)
{
    if (aitrace)
    {
        LOG_write("\n ==========================\t");
        LOG_printf(fmt, n);
    }
}

// Does no range check: n must already be a valid index into aipointheaders.
const RoomObject& pointobject(int n)
{
    return roomobjects[aipointheaders[n].object];
}

bool sees(const double p[3], int r, const double q[3], int qr)
{
    return AIROUTE_lineofsight((float)p[0], (float)p[1], (float)p[2], (float)q[0], (float)q[1], (float)q[2],
                               r, qr) == 1;
}

bool seespoint(const double p[3], int r, int n)
{
    const RoomObject& o = pointobject(n);
    const double q[3] = {o.position[0], o.position[1], o.position[2]};
    return sees(p, r, q, o.room);
}

void headfor(int n)
{
    const RoomObject& o = pointobject(n);
    for (int k = 0; k < 3; k++) followaim[k] = o.position[k];
    followpoint = n;
}

// Turns half the shorter way round the 4096-unit circle. From 4000 to 100 the difference wraps to
// 196, so the result is 4098, which wraps to 2. A difference of 1 halves to 0, so the last unit is
// never closed.
int halfturn(int from, int to)
{
    int diff = ((to - from) % 4096 + 4096) % 4096;
    if (diff > 2048) diff -= 4096;
    return ((from + diff / 2) % 4096 + 4096) % 4096;
}
} // namespace

void CAMERA_roomcamera(Viewer* v)
{
    if (currentroom < 0 || currentroom >= ROOM_MAXROOMS) return;
    const RoomRecord& r = Room[currentroom];
    if (r.camtype != 1 && r.camtype != 2) return;
    v->speed = 0.0f;
    v->sidespeed = 0.0f;
    for (int k = 0; k < 3; k++) v->position[k] = r.campos[k];
    if (r.camtype == 1)
    {
        for (int k = 0; k < 3; k++) v->angles[k] = r.camang[k];
        return;
    }
    // The watching camera turns toward the creature in the player's slot. If that slot is out of
    // range, the position is already set but the angles stay as they were.
    const int c = playerno;
    if (c < 0 || c >= CREATURE_MAXCREATURES) return;
    const double* p = cc[c].position;
    v->angles[2] = MATHS_headingbetween((float)p[0], (float)p[2], r.campos[0], r.campos[2]);
    v->angles[1] =
        MATHS_pitchbetween((float)p[0], (float)p[1], (float)p[2], r.campos[0], r.campos[1], r.campos[2]);
    v->angles[0] = r.camang[0];
}

void CAMERA_resetfollow()
{
    followcam = 1;
    // With no point held, the next CAMERA_aim must choose afresh, and that choice sets followseen,
    // so it needs no reset here.
    followpoint = -1;
    // Each step turns these half way towards the aim: a follow starts from where the viewer
    // looks, not from whatever the last follow left, or its first frame would swing the view.
    const int p = playerno;
    const Viewer& v = viewer[p >= 0 && p < MAXVIEWERS ? p : 0];
    for (int a = 0; a < 3; a++) followangles[a] = v.angles[a];
}

// Compares squared distances, which order the same as real ones. On a tie the lower index wins.
int AIPOINT_nearest(const double p[3], int room, int needsight)
{
    int best = -1;
    double bestd = 0.0;
    for (int n = 0; n < noofaipointheaders; n++)
    {
        if (!AIROUTE_pointinuse(n)) continue;
        const RoomObject& o = pointobject(n);
        const double dx = o.position[0] - p[0], dy = o.position[1] - p[1], dz = o.position[2] - p[2];
        const double d = dx * dx + dy * dy + dz * dz;
        // Tested before the sight check, so a line of sight is traced only for a point that would
        // become the best.
        if (best >= 0 && !(d < bestd)) continue;
        if (needsight == 1 && !seespoint(p, room, n)) continue;
        best = n;
        bestd = d;
    }
    return best;
}

void CAMERA_aim(const double p[3], int r, const double t[3], int tr)
{
    if (aitrace) LOG_printf("\n ==========================\tA I M    ========================");
    // A point can drop out of use between steps; it is then given up and a new aim chosen.
    if (followpoint != -1 && !AIROUTE_pointinuse(followpoint)) followpoint = -1;
    if (followpoint != -1)
    {
        tracen("reusing %d", followpoint);
        // A held point is kept until arrival, even if the target comes into view meanwhile.
        // followseen is still 0 from when the point was chosen.
        headfor(followpoint);
        return;
    }
    if (r == tr && sees(p, r, t, tr))
    {
        trace("heading for final target");
        for (int k = 0; k < 3; k++) followaim[k] = t[k];
        followpoint = -1;
        followseen = 1;
        return;
    }
    followseen = 0;
    trace("can't see final target");
    // Works backward from the target: the nearest point that has the target in sight.
    const int n = AIPOINT_nearest(t, tr, 1);
    tracen("closest to her is %d", n);
    if (n >= 0 && pointobject(n).room == r && seespoint(p, r, n))
    {
        trace("heading for that one");
        headfor(n);
        return;
    }
    const int m = AIPOINT_nearest(p, r, 1);
    tracen("closest to me is %d", m);
    if (m < 0) return; // nothing in sight: the previous aim stays, no point headed for
    if (n >= 0)
    {
        const int v = AIROUTE_via(m, n);
        tracen("one after that is %d", v);
        // The further point is taken only if visible from the camera; otherwise the aim falls back
        // to m, which was picked for being in sight.
        if (v >= 0 && AIROUTE_pointinuse(v) && seespoint(p, r, v))
        {
            trace("heading for the 'after' one");
            headfor(v);
            return;
        }
    }
    trace("heading for closest");
    headfor(m);
}

void CAMERA_followstep(const double p[3], int r, const double t[3], int tr)
{
    CAMERA_aim(p, r, t, tr);
    const double dx = followaim[0] - p[0], dy = followaim[1] - p[1], dz = followaim[2] - p[2];
    const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    const int heading =
        MATHS_headingbetween((float)followaim[0], (float)followaim[2], (float)p[0], (float)p[2]);
    const int pitch = MATHS_pitchbetween((float)followaim[0], (float)followaim[1], (float)followaim[2],
                                         (float)p[0], (float)p[1], (float)p[2]);
    followangles[2] = halfturn(followangles[2], heading);
    followangles[1] = halfturn(followangles[1], pitch);
    followangles[0] = 0;
    followspeed = 10.0f;
    // The last step is cut to the distance left, so 6 units away gives a speed of 6, not 10.
    if (d <= 10.0)
    {
        tracen("arrived at %d", followpoint);
        followpoint = -1;
        followspeed = (float)d;
        // Only reaching the target itself ends the follow. After an AI point, the cleared
        // followpoint makes the next step choose again.
        if (followseen == 1) followcam = 0;
    }
}
