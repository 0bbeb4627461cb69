// bodyparts.cpp: reading, centring and lighting the body-part meshes of the creature types, and
// the burst of a dying creature into blasts that carry those meshes.
#include "game/bodyparts.h"

#include <cstdlib>

#include "core/ascmesh.h"
#include "core/blasts.h"
#include "core/bodyparts.h"
#include "core/creatures.h"
#include "core/globals.h"
#include "core/maths.h"
#include "core/meshnormals.h"
#include "core/oswin.h"
#include "core/typefiles.h"
#include "game/blast.h"
#include "render/pipeline.h"
#include "render/sound.h"
#include "world/light.h"

namespace
{
// The parts of a type that are read and burst: the definition's count, at most 19.
int partcount(int type)
{
    // A type outside either table has no parts, so the loops over 1 to n in the callers never run
    // and never index past bodyparts or creaturestatics. A count of 25 gives 19, a count of -3
    // gives 0.
    if (type < 1 || type >= BODYPART_MAXTYPES || type >= CREATURE_MAXTYPES) return 0;
    const int n = creaturestatics[type].noofbodyparts;
    return n < 0 ? 0 : n > BODYPARTS_MAXPERTYPE ? BODYPARTS_MAXPERTYPE : n;
}

// Leaves the part without vertices, which is how the loader and the burst recognise a part that is
// left out. The loader calls it before each read, so a second load does not read over a mesh that
// is still held.
void freepart(int type, int part)
{
    Mesh* mesh = &bodyparts[type][part].mesh;
    MSH_meshfree(mesh);
    MSH_getnormalsfree(mesh);
    MSH_emptymesh(mesh);
    MSH_freebodypartverts(type, part);
}
} // namespace

// Works in two passes because the mean is known only after the last vertex. With a scale of 2,
// vertices at x 1 and 3 become 2 and 6, the centre is 4 and they end at -2 and 2. The centre is
// therefore in scaled units. The scaling is done in place, so a second call on the same mesh would
// scale it again.
void BODYPARTS_centremesh(float centre[3], Mesh* mesh, int creaturetype)
{
    centre[0] = centre[1] = centre[2] = 0.0f;
    if (!mesh || !mesh->vertices || mesh->noofvertices <= 0) return;
    const float s =
        creaturetype >= 1 && creaturetype < CREATURE_MAXTYPES ? creaturestatics[creaturetype].scale : 1.0f;
    // Summed in double, so that rounding does not build up over a mesh of many vertices.
    double sum[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < mesh->noofvertices; i++)
    {
        Float3& v = mesh->vertices[i];
        v.x *= s;
        v.y *= s;
        v.z *= s;
        sum[0] += v.x;
        sum[1] += v.y;
        sum[2] += v.z;
    }
    for (int k = 0; k < 3; k++) centre[k] = (float)(sum[k] / mesh->noofvertices);
    for (int i = 0; i < mesh->noofvertices; i++)
    {
        Float3& v = mesh->vertices[i];
        v.x -= centre[0];
        v.y -= centre[1];
        v.z -= centre[2];
    }
}

void BODYPARTS_rotatecentre(float v[3], const int angles[3])
{
    float m[3][3];
    MATHS_rotmatrixyxz(m, angles);
    MATHS_matrixvector(v, m);
}

void BODYPARTS_getbodypartsmeshinfo()
{
    for (int t = 1; t <= noofcreaturestatics && t < BODYPART_MAXTYPES && t < CREATURE_MAXTYPES; t++)
    {
        if (creaturestatics[t].noofbodyparts > BODYPARTS_MAXPERTYPE)
            LOG_printf("\n WARNING : creature %s has %d body parts, the first %d loaded",
                       creaturestatics[t].name, creaturestatics[t].noofbodyparts, BODYPARTS_MAXPERTYPE);
        const int n = partcount(t);
        for (int p = 1; p <= n; p++)
        {
            BodyPart& part = bodyparts[t][p];
            // Emptied before the path is tried: when no path is found the read is skipped, and the
            // vertex test below must then see an empty mesh rather than the one of the former
            // load.
            freepart(t, p);
            char path[256];
            if (READ_explodeascpath(t, p, path, sizeof path, 1, 1)) READ_loaddata(path, &part.mesh);
            // A missing or empty part file leaves the part out: no centre, frame or colours.
            part.centre[0] = part.centre[1] = part.centre[2] = 0.0f;
            if (part.mesh.noofvertices <= 0 || !part.mesh.vertices) continue;
            const int halfturn[3] = {0, 0, 2048};
            // The turn comes before the centring, so that the centre is measured in the turned
            // frame. Angles run 4096 to the circle, so 2048 is half a turn.
            PIPE_rotateverticesxyz(&part.mesh, halfturn);
            BODYPARTS_centremesh(part.centre, &part.mesh, t);
            // The vertices are final from here on. Turning, scaling and centring all change them,
            // so they must stay ahead of the normals and the store.
            MSH_allocbodypartverts(t, p, &part.mesh, 1);
            MSH_getnormals(&part.mesh);
            MSH_setvertexbufferuvs(&part.mesh);
            MSH_storebodypartverts(&part.mesh, t, p, 1);
            LIGHT_relightall(&part.mesh, 1);
        }
    }
}

void BODYPARTS_getbodypartsmeshinfofree()
{
    // Walks the whole table instead of the definitions' counts, so the release does not depend on
    // what creaturestatics holds by then.
    for (int t = 1; t < BODYPART_MAXTYPES; t++)
        for (int p = 1; p < BODYPART_MAXPARTS; p++) freepart(t, p);
}

void BODYPARTS_explode(int slot)
{
    if (slot < 0 || slot >= CREATURE_MAXCREATURES) return;
    const Creature& cr = cc[slot];
    const int t = cr.type;
    SOUND_playat("data\\sounds\\bodexp.pcm", 0, (float)cr.position[0], (float)cr.position[2],
                 (float)cr.position[1], 1.0f);
    // The death of a type 8 creature brings the type 2 creatures in rooms 0 to 2 over to the
    // player's side. playerno is checked first because it indexes cc.
    if (t == 8 && playerno >= 0 && playerno < CREATURE_MAXCREATURES)
        for (int i = 1; i < noofcreatures && i < CREATURE_MAXCREATURES; i++)
            if (cc[i].type == 2 && cc[i].room >= 0 && cc[i].room <= 2) cc[i].side = cc[playerno].side;
    // Takes the first blast type of kind 1, and type 1 when the table has none.
    int b = 1;
    for (int k = 1; k <= noofblaststatics && k < BLAST_MAXTYPES; k++)
        if (blaststatics[k].kind == 1)
        {
            b = k;
            break;
        }
    const int n = partcount(t);
    for (int pass = 1; pass <= 2; pass++)
        for (int p = 1; p <= n; p++)
        {
            const BodyPart& part = bodyparts[t][p];
            // A part that read no vertices has no mesh to fly.
            if (part.mesh.noofvertices <= 0) continue;
            // The stored centre is an offset from the creature, so it is turned with the creature
            // and then added to its position. Unturned, a centre of (0, 5, 0) on a creature at
            // (100, 20, 50) starts at (100, 25, 50).
            float start[3] = {part.centre[0], part.centre[1], part.centre[2]};
            BODYPARTS_rotatecentre(start, cr.direction);
            for (int k = 0; k < 3; k++) start[k] += (float)cr.position[k];
            // The flag belongs to the type and is shared by its blasts, so it is off just for the
            // creation and set to 1 again before a failed creation can skip ahead.
            blaststatics[b].roomcollision = 0;
            const int s = BLAST_create(b, cr.room, start, cr.direction, 0);
            blaststatics[b].roomcollision = 1;
            if (s < 0) continue;
            Blast& bl = blasts[s];
            bl.bodytype = t;
            bl.bodypart = p;
            // x and z run from -0.99 to 1, y from 0 to 0.99, so a part never starts out downward.
            const float dx = 1.0f - (float)(rand() % 200) * 0.01f;
            const float dy = (float)(rand() % 100) * 0.01f;
            const float dz = 1.0f - (float)(rand() % 200) * 0.01f;
            bl.direction[0] = dx;
            bl.direction[1] = dy;
            bl.direction[2] = dz;
            // The heading mixes 0.9 of the creature's impulse with the raw random direction, so
            // this must run before the direction is normalised or the proportions would change.
            for (int k = 0; k < 3; k++) bl.heading[k] = cr.impulsedir[k] * 0.9f + bl.direction[k];
            MATHS_normalise(bl.direction);
            MATHS_normalise(bl.heading);
            // The second pass sends the same parts out again at twice the speed and 0.6 of the
            // size.
            bl.speed *= (float)pass;
            if (pass == 2) bl.scale *= 0.6f;
        }
}
