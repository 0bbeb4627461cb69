// projectiles.cpp: the demo's projectiles: the types of "blasts.txt" with their frame meshes, the
// table of 500 projectiles (slots 1 to 498 live), their creation with companions and lights, the
// per-frame life (texture stages, fade, light decay, frames, flight, orientation, shrink), trails,
// and their depth-ordered draw. Type numbers read from the file are checked before they are used.
#include "demo/demo.h"
#include "core/files.h"
#include "core/globals.h"
#include "core/maths.h"
#include "core/meshnormals.h"
#include "core/oswin.h"
#include "core/timer.h"
#include "core/typefiles.h"
#include "game/blast.h"
#include "platform/device3d.h"
#include "platform/window.h"
#include "render/draw.h"
#include "render/pipeline.h"
#include "world/light.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace demo
{
// Slot 0 stays unused: types are numbered from 1 in the file, and the loader fills 1 to
// MAXBLASTTYPES - 1.
BlastType blasttypes[MAXBLASTTYPES];
int blasttypecount = 0;
Projectile projectiles[MAXPROJECTILES];
// One past the last slot BLAST_drawall visits. It starts at 1 because slot 0 does not hold a
// projectile.
int projectilecount = 1;
int currentblast = 1;

namespace
{
bool validtype(int t)
{
    // blasttypecount drops to 0 in BLAST_freetypes, so after that no number passes, whatever the
    // slots still hold.
    return t >= 1 && t <= blasttypecount && t < MAXBLASTTYPES;
}

bool live(int slot)
{
    // A removed slot has type -1. The second test also turns away a slot whose type number is
    // above the count of a table loaded later.
    return slot >= 1 && slot < MAXPROJECTILES && projectiles[slot].type >= 1 &&
           validtype(projectiles[slot].type);
}

int wrap(int a)
{
    // A full turn is 4096 units. The mask folds negative values too: -1 gives 4095, and 5048 gives
    // 952.
    return a & 4095;
}

// A divisor read from a file: 0 or less counts as 1.
float divisor(float v)
{
    return v > 0 ? v : 1.0f;
}

bool isparticle(const BlastType& t)
{
    // These types get no floor search or creation sound in BLAST_create, and skip the downward
    // texture phase in advancetexture.
    return t.trail == NOBLAST;
}

void playsound(const BlastType& t, const float p[3], float gain)
{
    demo::SOUND_playpositional(t.sound, p[0], p[1], p[2], gain);
}

// The camera carried into a room's frame.
void cameraat(int room, float out[3])
{
    ::Viewer v;
    CAMERA_roomviewer(room, &v);
    for (int a = 0; a < 3; a++) out[a] = v.position[a];
}

float distance3(const float a[3], const float b[3])
{
    float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}
} // namespace

// --- Types ------------------------------------------------------------------------------------

int READ_blaststatics(const char* path)
{
    // Both early returns come before the table is touched, so a file that fails to open or has no
    // usable count leaves the earlier types and blasttypecount in place.
    FILE* f = FILE_opentext(path);
    if (!f) return 0;
    char w[FILE_TOKENSIZE];
    int n = 0;
    if (!FILE_readtoken(f, w) || !FILE_readint(f, &n) || n < 0)
    {
        LOG_printf("\n WARNING : %.200s has no type count; no projectile types", path);
        fclose(f);
        return 0;
    }
    // One less than the array size, because index 0 is not used for a type.
    const int kept = std::min(n, MAXBLASTTYPES - 1);
    if (n > kept) LOG_printf("\n WARNING : %.200s holds %d types; only %d are kept", path, n, kept);
    for (int t = 1; t <= kept; t++)
    {
        BlastType& b = blasttypes[t];
        for (int l = 0; l < 3; l++)
        {
            // The meshes and frame stores are released before the whole record is reset below; the
            // reset wipes their pointers, and the memory could then no longer be freed.
            MSH_getnormalsfree(&b.mesh[l]);
            MSH_emptymesh(&b.mesh[l]);
            oswin_free(b.framestore[l]);
        }
        b = BlastType{};
    }
    blasttypecount = kept;
    // 32 rows: a label, then one value per type.
    for (int row = 1; row <= 32; row++)
    {
        if (!FILE_readtoken(f, w)) break;
        // The loop runs over the file's count n, not over kept, so that surplus columns are
        // consumed. Stopping at kept would make the next row take a leftover value as its label.
        for (int t = 1; t <= n; t++)
        {
            char v[FILE_TOKENSIZE];
            // When the file ends early, the label read of the next row fails as well and the
            // reading stops. Values not reached keep the defaults of BlastType{}.
            if (!FILE_readtoken(f, v)) break;
            if (t > kept) continue;
            BlastType& b = blasttypes[t];
            // Both readings are made for each value and the row picks one. Text that is not a
            // number gives 0 in both.
            const int i = std::atoi(v);
            const float x = (float)std::atof(v);
            switch (row)
            {
            case 2:
                // A refused name leaves b.name as the reset above left it, and the texture paths
                // below are still built from it.
                if (std::strlen(v) >= NAMELEN - 12)
                    LOG_printf("\n WARNING : projectile name %.80s is too long; refused", v);
                else
                    std::memcpy(b.name, v, std::strlen(v) + 1);
                break;
            case 3:
                b.frames = i;
                break;
            case 4:
                b.framelength = x;
                break;
            case 5:
                b.speed = x;
                break;
            case 6:
                b.framerate = i;
                break;
            case 7:
                b.texturecount = i;
                break;
            case 8:
                b.transparency = x;
                break;
            case 9:
                b.life = i;
                break;
            case 10:
                b.spin = i;
                break;
            case 11:
                b.hitaction = i;
                break;
            case 12:
                b.endblast = i;
                break;
            case 13:
                b.facing = i;
                break;
            case 14:
            case 15:
            case 16:
                // Rows 14, 15 and 16 go to colour 0, 1 and 2.
                b.colour[row - 14] = x;
                break;
            case 17:
                b.unused = x;
                break;
            case 18:
                b.lightrange = i;
                break;
            case 19:
                b.lightdecay = i;
                break;
            case 20:
                b.size = x;
                break;
            case 21:
                b.shrink = x;
                break;
            case 22:
                b.companion = i;
                break;
            case 23:
                b.falls = i;
                break;
            case 24:
                b.trail = i;
                break;
            case 25:
                b.trail2 = i;
                break;
            case 26:
                // snprintf returns the length the full path needs, so a result of NAMELEN or more
                // means the text was cut. The cut path is cleared rather than kept.
                if (std::snprintf(b.sound, NAMELEN, "data\\sounds\\%s.pcm", v) >= NAMELEN)
                {
                    LOG_printf("\n WARNING : projectile sound %.80s is too long; refused", v);
                    b.sound[0] = 0;
                }
                break;
            case 27:
                b.gain = x;
                break;
            case 28:
                b.lods = i;
                break;
            case 29:
                b.collides = i;
                break;
            case 30:
                b.trailcount = i;
                break;
            case 31:
                b.scatter = i;
                break;
            case 32:
                b.ownedshrink = x;
                break;
            default:
                break;
            }
        }
    }
    fclose(f);
    for (int t = 1; t <= kept; t++)
    {
        BlastType& b = blasttypes[t];
        // Frames are numbered from 1, so the highest usable number is MAXBLASTFRAMES - 1. The
        // limits are checked here, after the rows, because BLAST_loadtypes sizes and indexes its
        // arrays with them.
        if (b.frames >= MAXBLASTFRAMES || b.frames < 1)
        {
            LOG_printf("\n WARNING : projectile type %d has %d frames; cut to 1 to %d", t, b.frames,
                       MAXBLASTFRAMES - 1);
            b.frames = std::clamp(b.frames, 1, MAXBLASTFRAMES - 1);
        }
        // A type has three meshes and three frame stores. A count of 0 or less is left alone and
        // simply loads no level.
        if (b.lods > 3)
        {
            LOG_printf("\n WARNING : projectile type %d has %d levels of detail; 3 are kept", t, b.lods);
            b.lods = 3;
        }
        if (b.texturecount > MAXBLASTTEXTURES)
        {
            LOG_printf("\n WARNING : projectile type %d has %d textures; %d are kept", t, b.texturecount,
                       MAXBLASTTEXTURES);
            b.texturecount = MAXBLASTTEXTURES;
        }
        // Texture files are numbered from 0: a type named fire with 3 textures gets fire0.bmp,
        // fire1.bmp and fire2.bmp. The number -1 is the starting mark in textures.
        for (int k = 0; k < b.texturecount; k++)
        {
            b.textures[k] = -1;
            char path[NAMELEN + 48];
            int len =
                std::snprintf(path, sizeof path, "data\\objects\\blasts\\textures\\%s%d.bmp", b.name, k);
            // The buffer is larger than a stored name, so the length is tested against NAMELEN,
            // the limit for what may be copied to texnames.
            if (len > 0 && len < NAMELEN)
                std::memcpy(b.texnames[k], path, (size_t)len + 1);
            else
            {
                LOG_printf("\n WARNING : the texture path %.120s is too long; refused", path);
                b.texnames[k][0] = 0;
            }
        }
    }
    return kept;
}

// Frame 1 of a level supplies the mesh itself: faces, normals and texture coordinates. Later
// frames are read into scratch and give up just their vertex positions, which are stored one frame
// after another in framestore.
void BLAST_loadtypes()
{
    demo::READ_blaststatics("data\\objects\\blasts\\blasts.txt");
    ::Mesh scratch{};
    for (int type = 1; type <= blasttypecount; type++)
    {
        BlastType& t = blasttypes[type];
        for (int lod = 1; lod <= t.lods; lod++)
        {
            ::Mesh& mesh = t.mesh[lod - 1];
            for (int k = 1; k <= t.frames; k++)
            {
                char path[256];
                // A frame without a path or a readable file is passed over. If that is frame 1,
                // the level has no store and its later frames are refused below.
                if (!READ_blastascpath(t.name, k, path, sizeof path, lod, 0)) continue;
                if (!demo::READ_loaddata(path, &scratch)) continue;
                if (k == 1)
                {
                    MSH_getnormalsfree(&mesh);
                    MSH_emptymesh(&mesh);
                    // The type's mesh takes over what scratch loaded. Scratch is then overwritten
                    // with a blank Mesh instead of being emptied, because emptying it would
                    // release arrays the type now uses.
                    mesh = scratch;
                    scratch = ::Mesh{};
                    oswin_free(t.framestore[lod - 1]);
                    // Room for every frame at frame 1's vertex count: 40 vertices and 8 frames
                    // take 320 positions. Frame k starts at (k - 1) * noofvertices.
                    t.framestore[lod - 1] = (Float3*)oswin_malloc(
                        "blast frames", sizeof(Float3) * (size_t)mesh.noofvertices * (size_t)t.frames);
                    // With a failed allocation the count is 0, so the bounds call after the loops
                    // is given no stored positions.
                    t.storedframes[lod - 1] = t.framestore[lod - 1] ? t.frames : 0;
                    MSH_getnormals(&mesh);
                    MSH_setvertexbufferuvs(&mesh);
                    // The whole store is first filled with frame 1. Each later frame then
                    // overwrites its own place and those after it, so a missing frame 4 shows
                    // frame 3 instead of unset memory.
                    for (int j = 0; j < t.frames && t.framestore[lod - 1]; j++)
                        std::copy_n(mesh.vertices, mesh.noofvertices,
                                    t.framestore[lod - 1] + (size_t)j * mesh.noofvertices);
                    continue;
                }
                // A later frame of other counts keeps the previous frame's positions.
                if (scratch.noofvertices == mesh.noofvertices && t.framestore[lod - 1])
                    for (int j = k - 1; j < t.frames; j++)
                        std::copy_n(scratch.vertices, scratch.noofvertices,
                                    t.framestore[lod - 1] + (size_t)j * mesh.noofvertices);
                else
                    LOG_printf("\n WARNING : %.200s has other counts than frame 1; the previous frame kept",
                               path);
                // Scratch is reused, so the later frame's arrays are released here before the next
                // load.
                MSH_emptymesh(&scratch);
            }
        }
        ::BLAST_framebounds(t, t.framestore[0], (size_t)t.storedframes[0] * (size_t)t.mesh[0].noofvertices,
                            t.mesh[0].noofvertices);
    }
}

// Goes over the whole table, not just up to blasttypecount, so types left from a longer earlier
// load are released too. Clearing the pointers and the count keeps later code from reaching the
// freed memory.
void BLAST_freetypes()
{
    for (BlastType& t : blasttypes)
        for (int l = 0; l < 3; l++)
        {
            MSH_getnormalsfree(&t.mesh[l]);
            MSH_emptymesh(&t.mesh[l]);
            oswin_free(t.framestore[l]);
            t.framestore[l] = nullptr;
            t.storedframes[l] = 0;
        }
    blasttypecount = 0;
}

// --- Creation and removal ---------------------------------------------------------------------

int BLAST_create(int type, int room, const float position[3], const int angles[3])
{
    if (!validtype(type)) return -1;
    // The slot is taken before the checks that can still fail, so a failure further down has to
    // give it back through BLAST_remove.
    const int slot = DEMO_takeslot(projectiles, projectilecount);
    if (slot < 0) return -1;
    BlastType& t = blasttypes[type];
    Projectile& b = projectiles[slot];
    b = Projectile{};
    b.type = type;
    // No owner yet; trail() fills this in after creation, and shrink() reads it to choose the
    // rate.
    b.owner = -1;
    b.frame = b.nextframe = 1;
    b.blend = 1.0f;
    b.room = room;
    for (int a = 0; a < 3; a++)
    {
        b.position[a] = b.previous[a] = position[a];
        b.angles[a] = angles[a];
        b.colour[a] = t.colour[a];
        // The second colour starts lit just for types whose end blast is NOBLAST, the same ones
        // fadecolour later dims. Others start it at 0.
        b.colour2[a] = t.endblast == NOBLAST ? t.colour[a] : 0.0f;
    }
    // Spinning types start at a random angle from 0 to 4095, so projectiles made together do not
    // turn in step.
    b.spin = t.spin >= 1 ? std::rand() & 4095 : 0;
    // Whole-number result: a frame rate of 30 gives 3, a rate of 0 counts as 1 and gives 100, and
    // a rate above 100 gives 0.
    b.period = (int)(100 / divisor((float)t.framerate));
    b.speed = t.speed;
    const float down[3] = {0.0f, -1.0f, 0.0f};
    // heading is what BLAST_move flies along. direction starts equal to it and is later replaced
    // by the real direction of travel, which includes the fall.
    MOVE_angledirection(b.angles, 1.0f, 0.0f, b.heading, down);
    for (int a = 0; a < 3; a++) b.direction[a] = b.heading[a];
    b.life = t.life;
    b.size = t.size;
    b.texindex = 1;
    b.texdir = 1;
    b.light = -1;
    // Types with several frames are coloured from their mesh's lighting when drawn; BLAST_drawall
    // gives single-frame types the projectile's flat colour instead.
    if (t.frames > 1) demo::LIGHT_relightall(t.mesh, 1);
    if (t.lightrange > 0)
        b.light = ::LIGHT_adddynamic(dynamiclights, b.colour[0], b.colour[1], b.colour[2],
                                     (float)t.lightrange, b.colour2[0], b.position, room, camera.angles);
    if (isparticle(t))
        b.floorface = 0;
    else
    {
        float p[3] = {position[0], position[1], position[2]};
        b.floorface = demo::COLL_floorprojectile(slot, p);
        // Without a floor the projectile cannot be placed in the room. BLAST_remove also frees the
        // light made above, and no companion is created.
        if (b.floorface < 0)
        {
            BLAST_remove(slot);
            return -1;
        }
        playsound(t, b.position, t.gain);
    }
    // Picks one of three neighbouring types: companion 7 makes type 7, 8 or 9. A number past the
    // table is refused by validtype. The companion's slot is not reported; the caller gets the
    // main projectile's.
    if (t.companion >= 1) BLAST_create(t.companion + std::rand() % 3, room, position, angles);
    return slot;
}

void BLAST_remove(int slot)
{
    // A slot already removed returns here, so its light is not freed a second time.
    if (slot < 1 || slot >= MAXPROJECTILES || projectiles[slot].type < 0) return;
    projectiles[slot].type = -1;
    demo::LIGHT_freedynamic(projectiles[slot].light);
    projectiles[slot].light = -1;
}

void BLAST_nexttype()
{
    // One pass round the table at most: with every type skipped the type stays.
    for (int tries = 0; tries < blasttypecount; tries++)
    {
        // Steps past the last type back to 1: with 5 types, 5 is followed by 1.
        int next = currentblast + 1 > blasttypecount ? 1 : currentblast + 1;
        currentblast = next;
        // Types with a negative end blast are passed over, so the choice stops at one whose
        // endblast is 0 or more.
        if (blasttypes[next].endblast >= 0) return;
    }
}

// --- The per-frame steps ----------------------------------------------------------------------

namespace
{
// Texture stages; false when the projectile was removed.
bool advancetexture(int slot)
{
    Projectile& b = projectiles[slot];
    const BlastType& t = blasttypes[b.type];
    if (t.texturecount <= 1) return true;
    // Rising phase. With 3 textures the index goes 1, 2, 3; the next step reaches 4, is set back
    // to 3 and turns the phase round.
    if (b.texdir == 1)
    {
        b.blend = 0;
        b.texindex++;
        if (b.texindex > t.texturecount)
        {
            b.texindex = t.texturecount;
            b.texdir = 0;
        }
        return true;
    }
    if (!isparticle(t))
    {
        b.blend = 0;
        int was = b.texindex--;
        // Falling phase: 3 goes to 2 and lives on, but the step from 2 to 1 ends the projectile,
        // so the first texture is not shown again. Particles end on their first falling step.
        if (was >= 3) return true;
    }
    BLAST_remove(slot);
    return false;
}

void fadecolour(int slot)
{
    Projectile& b = projectiles[slot];
    const BlastType& t = blasttypes[b.type];
    if (t.endblast != NOBLAST) return;
    // The fade is spread over the animation: 6 frames of length 3 give 1.8 / 18 = 0.1 a step. The
    // second colour falls twice as fast, so from 1.0 it is dark after about 5 steps and the first
    // after about 10.
    const float d = 1.8f / divisor((float)t.frames * t.framelength);
    for (int k = 0; k < 3; k++)
    {
        b.colour2[k] = std::max(0.0f, b.colour2[k] - 2 * d);
        b.colour[k] = std::max(0.0f, b.colour[k] - d);
    }
    // The light's specular value follows the faded red part.
    if (b.light >= 0 && b.light < MAXDYNAMIC) dynamiclights[b.light].specular = b.colour2[0];
}

void decaylight(int slot)
{
    ::BLAST_decaylight(projectiles[slot], blasttypes[projectiles[slot].type].lightdecay, dynamiclights);
}

// The end blast of a projectile at its place (only a type of 1 or more is made).
int endblast(const Projectile& b)
{
    const BlastType& t = blasttypes[b.type];
    if (t.endblast <= 0) return -1;
    return BLAST_create(t.endblast, b.room, b.position, b.angles);
}

// The trail's scatter of one coordinate.
float scatter(int d)
{
    // d must be at least 1, or the remainder divides by zero; both callers see to that. With d =
    // 100 the result lies between -0.0049 and 0.005.
    return (float)(d / 2 - std::rand() % d) * 0.0001f;
}

void trail(int slot)
{
    // A copy, so the start and end of the last step stay fixed while the loop creates new
    // projectiles.
    Projectile b = projectiles[slot];
    const BlastType& t = blasttypes[b.type];
    const int n = t.trailcount;
    // The spread grows with the projectile's size: a largest extent of 2, size 0.5 and scatter 3
    // give 300, which is about 0.015 either way.
    const int d = std::max(1, (int)(t.framelargest[1] * b.size * (float)t.scatter * 100));
    LOG_printf("\n size %f", t.framelargest[1] * b.size);
    LOG_printf("\n sizebit %f", (float)d);
    LOG_printf("\n sizebit2 %f", (float)d / 2);
    int last = -1;
    // The pieces are spaced back along the last step. With 4 pieces they lie a quarter, a half,
    // three quarters and the whole way back to the previous position. With n = 0 the loop, and its
    // division by n, is not entered.
    for (int i = 1; i <= n; i++)
    {
        float p[3];
        for (int a = 0; a < 3; a++)
            p[a] = b.position[a] - (float)i * (b.position[a] - b.previous[a]) / (float)n + scatter(d);
        // Half a turn on each axis, so the pieces are angled opposite to the projectile.
        const int angles[3] = {wrap(b.angles[0] + 2048), wrap(b.angles[1] + 2048), wrap(b.angles[2] + 2048)};
        last = BLAST_create(t.trail, b.room, p, angles);
        if (last < 0) continue;
        projectiles[last].size = b.size;
        // Marks the piece as owned, which makes shrink() use the owner type's ownedshrink.
        projectiles[last].owner = slot;
    }
    // About one call in ten makes a sound. It comes from the last piece, and is left out if that
    // last creation failed.
    if (std::rand() % 10 != 0) return;
    if (n == 0)
        playsound(t, b.position, t.gain);
    else if (last >= 0)
        playsound(blasttypes[projectiles[last].type], projectiles[last].position,
                  blasttypes[projectiles[last].type].gain);
}

void trailstages(int slot)
{
    Projectile b = projectiles[slot];
    const BlastType& t = blasttypes[b.type];
    if (!validtype(t.trail2)) return;
    const int d = std::max(1, (int)(t.framelargest[1] * b.size * 300));
    // Makes one piece for each texture of the trail type. Piece i lies i fifths of a step back and
    // shows texture i, so the stages appear side by side along the path.
    for (int i = 1; i <= blasttypes[t.trail2].texturecount; i++)
    {
        float p[3];
        for (int a = 0; a < 3; a++)
            p[a] = b.position[a] - 0.2f * (float)i * (b.position[a] - b.previous[a]) + scatter(d);
        int s = BLAST_create(t.trail2, b.room, p, camera.angles);
        if (s < 0) continue;
        Projectile& q = projectiles[s];
        q.colour[0] = q.colour[1] = q.colour[2] = 0.5f;
        q.texindex = i;
        // Starts the piece in the falling phase, so advancetexture counts it down from texture i
        // instead of up.
        q.texdir = 0;
        q.size = b.size;
        // Turned at once, so the piece has its facing before its own first update.
        BLAST_orient(s);
    }
}

// The shrink; false when the projectile became too small.
bool shrink(int slot)
{
    Projectile& b = projectiles[slot];
    const BlastType& t = blasttypes[b.type];
    float rate = t.shrink;
    // An owner that has been removed has type -1 and fails validtype, and the piece goes back to
    // its own type's rate.
    if (b.owner >= 1 && b.owner < MAXPROJECTILES && validtype(projectiles[b.owner].type))
        rate = blasttypes[projectiles[b.owner].type].ownedshrink;
    b.size -= rate;
    // Size 1 with rate 0.25 passes 0.75, 0.5 and 0.25, and is removed on the fourth call. A rate
    // of 0 keeps the size.
    if (b.size >= 0.001f) return true;
    BLAST_remove(slot);
    return false;
}
} // namespace

// Returns false once the slot has been removed, and the caller must then leave it alone. The order
// matters: position, then room and floor, then trails, then collision, since each step uses what
// the one before it set.
bool BLAST_move(int slot)
{
    Projectile& b = projectiles[slot];
    const BlastType& t = blasttypes[b.type];
    // The light is placed before the step is made, so it stands where the projectile was at the
    // start of this call.
    if (b.light >= 0 && b.light < MAXDYNAMIC)
        for (int a = 0; a < 3; a++) dynamiclights[b.light].position[a] = b.position[a];
    if (t.falls >= 1) b.fallspeed += 0.5f;
    for (int a = 0; a < 3; a++) b.previous[a] = b.position[a];
    if (b.speed > 0 || b.fallspeed > 0)
    {
        for (int a = 0; a < 3; a++) b.position[a] += b.speed * b.heading[a];
        b.position[1] -= b.fallspeed;
        float d[3] = {b.position[0] - b.previous[0], b.position[1] - b.previous[1],
                      b.position[2] - b.previous[2]};
        MATHS_normalise(d);
        for (int a = 0; a < 3; a++) b.direction[a] = d[a];
        int to = -1;
        // A floor face number belongs to one room's mesh, so after a crossing it has to be looked
        // up again in the new room. Without one the projectile goes, with no end blast.
        if (demo::ROOM_objectcrossing(b.room, b.position, b.previous, &to) > 0)
        {
            b.room = to;
            if (b.light >= 0 && b.light < MAXDYNAMIC) dynamiclights[b.light].room = to;
            float p[3] = {b.position[0], b.position[1], b.position[2]};
            b.floorface = demo::COLL_floorprojectile(slot, p);
            if (b.floorface < 0)
            {
                BLAST_remove(slot);
                return false;
            }
        }
    }
    // Types that do not collide stop here: they leave no trail and are not tested for having come
    // to rest.
    if (t.collides == 0) return true;
    if (t.trail > 0) trail(slot);
    // The staged trail waits until the life has dropped by more than 3: with a life of 100 it
    // starts at 96, clear of the starting point.
    if (t.trail2 > 0 && b.life < t.life - 3) trailstages(slot);
    const int hit = demo::COLL_projectileresponse(slot);
    // The collision response can remove the projectile, so the slot is checked before its fields
    // are used again.
    if (!live(slot)) return false;
    if (hit >= 0)
    {
        if (t.hitaction == 0 || t.hitaction == 2) playsound(t, b.position, t.gain);
        if (t.hitaction == 1)
        {
            // The end blast is made before the removal, while this slot is still taken. Otherwise
            // the new projectile could be given this slot and reset the position it is being
            // created from.
            endblast(b);
            BLAST_remove(slot);
            return false;
        }
    }
    if (b.speed > 0 && t.falls >= 1) b.speed = std::max(0.0f, b.speed - 0.5f);
    // The exact test against 0 works because the slowing above stops at 0.0. The limit 0.6 lies
    // just over one fall step of 0.5, so a single step of fall still counts as lying still.
    if (b.speed == 0 && b.fallspeed < 0.6f)
    {
        // Fading types and types with a companion value other than 0 stay where they came to rest,
        // until their life, size or textures end them.
        if (t.endblast == NOBLAST || t.companion != 0) return true;
        if (t.hitaction == 2)
        {
            int e = endblast(b);
            if (e >= 0)
            {
                const BlastType& et = blasttypes[projectiles[e].type];
                // This is in addition to the companion BLAST_create may already have made for the
                // end blast, and it uses the exact type number without the random choice of three.
                if (et.companion > 0) BLAST_create(et.companion, b.room, b.position, b.angles);
            }
        }
        BLAST_remove(slot);
        return false;
    }
    return true;
}

void BLAST_orient(int slot)
{
    if (!live(slot)) return;
    Projectile& b = projectiles[slot];
    const BlastType& t = blasttypes[b.type];
    if (t.spin > 0) b.spin = wrap(b.spin + t.spin);
    if (t.facing <= 0) return;
    ::Viewer v;
    CAMERA_roomviewer(b.room, &v);
    // These types take the camera's own angles, plus the spin, and are drawn through the flat
    // projection.
    if (t.companion == NOBLAST)
    {
        b.angles[1] = v.angles[1];
        b.angles[2] = v.angles[2];
        b.angles[0] = wrap(v.angles[0] + b.spin);
        return;
    }
    b.hidden = 0;
    float d[3] = {b.position[0] - v.position[0], b.position[1] - v.position[1],
                  b.position[2] - v.position[2]};
    const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // A particle closer than ten times its size is hidden: at size 0.5, within 5 units. The flag
    // is cleared above on each call, so it shows again once the camera moves off.
    if (isparticle(t) && len < 10.0f * b.size)
    {
        b.hidden = 1;
        return;
    }
    float flat[3] = {d[0], 0.0f, d[2]};
    MATHS_normalise(flat);
    // 8192 is two full turns, so this is the negated angle kept positive before wrapping: 1000
    // gives 7192, then 3096. The height was left out of flat to get the horizontal angle alone.
    b.angles[2] = wrap(8192 - (int)MATHS_xzangle(flat));
    MATHS_normalise(d);
    float e[3] = {0.0f, d[1], std::sqrt(d[0] * d[0] + d[2] * d[2])};
    MATHS_normalise(e);
    // A three-quarter turn minus the vertical angle: 7168 is 4096 + 3072, so an angle of 1024
    // gives 6144, then 2048. The horizontal distance goes in as one value, so the compass
    // direction has no effect.
    b.angles[1] = wrap(7168 - (int)MATHS_yzangle(e));
    b.angles[0] = wrap(v.angles[0] + b.spin);
}

void BLAST_updatelife(int slot)
{
    Projectile& b = projectiles[slot];
    // A life of n allows n updates, and the next one makes the end blast. The removals further
    // down skip this ending.
    if (b.life == 0)
    {
        endblast(b);
        BLAST_remove(slot);
        return;
    }
    // A negative life does not count down, and the projectile is neither moved nor animated here.
    if (b.life < 0) return;
    const BlastType& t = blasttypes[b.type];
    if (!::BLAST_advanceframe(b, t.frames, t.framelength))
    {
        BLAST_remove(slot);
        return;
    }
    if (!BLAST_move(slot)) return;
    BLAST_orient(slot);
    // The life is lowered last and just when the slot survived the shrink, since a removed slot
    // may be taken by another projectile.
    if (shrink(slot)) projectiles[slot].life--;
}

namespace
{
// The projectile table as the shared update loop sees it, with the demo's own steps.
const BlastSteps projectiletable = {&projectilecount, MAXPROJECTILES,  live, advancetexture, fadecolour,
                                    decaylight,       BLAST_updatelife};
} // namespace

void BLAST_reset()
{
    ::BLAST_reset(projectiletable);
}

void BLAST_updateall()
{
    ::BLAST_updateall(projectiletable);
}

int BLAST_lod(int slot)
{
    if (slot < 0 || slot >= MAXPROJECTILES) return 1;
    float c[3];
    cameraat(projectiles[slot].room, c);
    float d = distance3(projectiles[slot].position, c);
    // Exactly 500 still gives level 1 and exactly 1000 level 2.
    return d > 1000 ? 3 : d > 500 ? 2 : 1;
}

void BLAST_getvertices(::Mesh* mesh, const Float3* frames, int slot)
{
    if (!mesh || !frames || !live(slot)) return;
    const Projectile& b = projectiles[slot];
    const BlastType& t = blasttypes[b.type];
    DEMO_blendframes(mesh, frames, t.frames, b.frame, b.nextframe, b.blend, t.framelength, b.size);
}

// Writes into the mesh it is given, scaled by size, and leaves the stored frames unchanged so the
// next projectile of the type starts from them again.
void DEMO_blendframes(::Mesh* mesh, const Float3* frames, int framecount, int frame, int nextframe,
                      float blend, float framelength, float size)
{
    if (!mesh || !frames || !mesh->vertices || framecount < 1) return;
    const int n = mesh->noofvertices;
    // Frame numbers start at 1 and are clamped, so 0 reads frame 1 and a number past the end reads
    // the last frame.
    auto at = [&](int k) { return frames + (size_t)(std::clamp(k, 1, framecount) - 1) * (size_t)n; };
    const Float3* a = at(frame);
    if (framecount < 2)
    {
        // Here a size of 0 means unscaled. The blended path below has no such exception.
        const float s = size == 0 ? 1.0f : size;
        for (int i = 0; i < n; i++) mesh->vertices[i] = {a[i].x * s, a[i].y * s, a[i].z * s};
        return;
    }
    const Float3* c = at(nextframe);
    // The blend counts up to the frame length: blend 1 of length 4 gives 0.25, so a coordinate
    // going from 10 to 20 stands at 12.5 before scaling.
    const float f = blend / divisor(framelength);
    for (int i = 0; i < n; i++)
        mesh->vertices[i] = {(a[i].x - (a[i].x - c[i].x) * f) * size, (a[i].y - (a[i].y - c[i].y) * f) * size,
                             (a[i].z - (a[i].z - c[i].z) * f) * size};
}

// --- Drawing ----------------------------------------------------------------------------------

namespace
{
uint32_t pack(const float c[3])
{
    return PIPE_argb(c[0], c[1], c[2]);
}

} // namespace

void PIPE_setblastcolours(::Mesh* mesh, int slot)
{
    if (!mesh || !live(slot)) return;
    const Projectile& b = projectiles[slot];
    const uint32_t dif = pack(b.colour), spe = pack(b.colour2);
    for (int g = 0; g < std::clamp(mesh->maxtextures, 0, MSH_MAXGROUPS); g++)
    {
        TLVertex* vb = mesh->verticesbuffer[g];
        if (!vb) continue;
        for (int i = 0; i < mesh->texvertcount[g]; i++)
        {
            vb[i].diffuse = dif;
            vb[i].specular = spe;
        }
    }
}

// Reads rgb and writes rrgb, so the mesh's lighting survives and the fade does not build up when
// several projectiles share the mesh.
void LIGHT_scaleblastcolours(::Mesh* mesh, int slot)
{
    if (!mesh || !live(slot)) return;
    const Projectile& b = projectiles[slot];
    for (int g = 0; g < std::clamp(mesh->maxtextures, 0, MSH_MAXGROUPS); g++)
    {
        if (!mesh->rgb[g] || !mesh->rrgb[g] || !mesh->usedvertices[g]) continue;
        for (int i = 0; i < mesh->texvertcount[g]; i++)
        {
            if (!mesh->usedvertices[g][i]) continue;
            const Float3& c = mesh->rgb[g][i];
            // The first colour part is used as one brightness for all three channels, so the hue
            // stays that of the mesh until a channel is cut at 1.
            mesh->rrgb[g][i] = {std::min(1.0f, c.x * b.colour[0]), std::min(1.0f, c.y * b.colour[0]),
                                std::min(1.0f, c.z * b.colour[0])};
            if (mesh->rspecular[g]) mesh->rspecular[g][i] = {b.colour2[0], b.colour2[0], b.colour2[0]};
        }
    }
}

int DRAW_blastmesh(Device3D* device, ::Mesh* mesh, int type, int slot)
{
    if (!device || !mesh || type < 1 || type >= MAXBLASTTYPES || !live(slot)) return 0;
    const BlastType& t = blasttypes[type];
    const Projectile& b = projectiles[slot];
    // A transparency of exactly 1 selects additive blending.
    demo::DRAW_setadditive(device, t.transparency == 1.0f);
    PDEV_setstate(device, PDEV_SPECULARENABLE, 1);
    // Texture index k draws the type's texture numbered k - 1.
    Texture3D* tex = demo::DEMO_blasttexture(type, b.texindex - 1);
    int result = 0;
    for (int g = 0; g < std::clamp(mesh->maxtextures, 0, MSH_MAXGROUPS); g++)
    {
        if (mesh->drawfacecount[g] <= 0 || !mesh->verticesbuffer[g]) continue;
        PDEV_settexture(device, tex);
        result = DRAW_meshgroup(device, mesh, g, PDEV_DRAW_WAIT);
    }
    // Texture and blending are put back so that what is drawn next does not inherit them. The
    // returned value is that of the last group drawn, or 0 when none was.
    PDEV_settexture(device, nullptr);
    PDEV_setstate(device, PDEV_ALPHABLENDENABLE, 0);
    return result;
}

namespace
{
SortItem sortitems[MAXPROJECTILES];
int sortslots[SORTSIZE];
float sortkeys[SORTSIZE];
} // namespace

void BLAST_drawall(Device3D* device, int cx, int cy)
{
    for (int i = 0; i < projectilecount && i < MAXPROJECTILES; i++)
    {
        const Projectile& b = projectiles[i];
        SortItem& s = sortitems[i];
        s = SortItem{};
        // Empty slots, slot 0 included, are entered with type -1, so the item index stays equal to
        // the slot number.
        s.type = -1;
        if (i == 0 || !live(i)) continue;
        float c[3];
        cameraat(b.room, c);
        s = {b.type, blasttypes[b.type].companion == NOBLAST, b.hidden != 0, distance3(b.position, c)};
    }
    const int walk = demo::BLAST_depthsort(sortitems, projectilecount, sortslots, sortkeys);
    // The sorted list is walked from its end to its start. The min keeps the index inside
    // sortslots.
    for (int k = std::min(walk, SORTSIZE) - 1; k >= 0; k--)
    {
        const int i = sortslots[k];
        if (i <= 0 || !live(i)) continue;
        const Projectile& b = projectiles[i];
        if (b.room < 0 || b.room >= MAXROOMS || ::Room[b.room].visible <= 0) continue;
        const BlastType& t = blasttypes[b.type];
        // With fewer than two levels the distance is not measured and the first mesh is used.
        const int lod = t.lods < 2 ? 1 : demo::BLAST_lod(i);
        ::Mesh* mesh = &blasttypes[b.type].mesh[lod - 1];
        const Float3* frames = t.framestore[lod - 1];
        if (!frames || mesh->noofvertices <= 0) continue;
        // The mesh is shared by the whole type, so its vertices are rebuilt from the stored frames
        // here and must be drawn before the next projectile overwrites them. The steps then go
        // from model to room to camera, and projection comes last.
        demo::BLAST_getvertices(mesh, frames, i);
        PIPE_rotateverticesyxz(mesh, b.angles);
        PIPE_translatevertices(mesh, b.position[0], b.position[1], b.position[2]);
        ::Viewer v;
        CAMERA_roomviewer(b.room, &v);
        PIPE_viewtransform(mesh, &v);
        PIPE_cullbackfaces(mesh);
        if (t.frames < 2)
            demo::PIPE_setblastcolours(mesh, i);
        else
        {
            demo::LIGHT_scaleblastcolours(mesh, i);
            demo::PIPE_setlitcolours(mesh);
        }
        if (t.companion == NOBLAST)
            PIPE_projectflat((float)cx, (float)cy, mesh, demo::MATHS_project);
        else
            PIPE_projectvertices((float)cx, (float)cy, mesh, demo::MATHS_project);
        // Without a device the vertices are still computed and just the drawing is left out.
        if (device) demo::DRAW_blastmesh(device, mesh, b.type, i);
    }
}
} // namespace demo
