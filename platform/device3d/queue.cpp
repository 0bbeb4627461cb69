// queue.cpp: the queue of a scene's draws: the set-up of the deferred draws shared over the
// threads, the binning of their triangles by bands of rows, and the fill of the bands.
#include "platform/device3d/internal.h"
#include "platform/device3d/pool.h"

#include <algorithm>
#include <atomic>
#include <climits>

namespace dev3d
{
namespace
{
std::vector<Device3D*> pendingdevices; // devices with a non-empty queue
constexpr size_t MAXQUEUED = 1u << 18; // triangles held before a fill is forced
// With one thread the draws are filled as soon as about this many triangles are set up, while
// their records are still in the processor's cache (with more, the set-up waits for the fill).
constexpr size_t MAXQUEUEDONE = 1024;

// The fewest triangles a set-up piece is given (fewer: taking it costs more than it saves).
constexpr int PIECE = 256;

// Sets up the deferred draws' triangles, `threads` threads taking pieces of them in turn: the same
// triangles in the same order for any thread count and any order the pieces are taken in. With
// shift >= 0 each piece also lists its triangles, and those of the draws set up earlier that fall
// in it, by the bands of 1 << shift rows they reach (count bands), so that a band's triangles are
// found in drawing order by taking the pieces in turn.
void setupqueue(DrawQueue* q, int threads, int shift, int count)
{
    const bool binning = shift >= 0;
    // Small pieces, so that a thread that comes late still finds some, and the caller alone
    // soon gets through them where no other thread is given a processor.
    const int piece = std::max(PIECE, (int)(q->tris / (16 * (size_t)threads)));
    q->runs.clear();
    q->pieces.assign(1, 0);
    int room = piece;
    auto addrun = [&](int list, int batch, int first, int n, bool deferred)
    {
        q->runs.push_back({list, batch, first, n, deferred});
        room -= n;
        if (room <= 0)
        {
            q->pieces.push_back((int)q->runs.size());
            room = piece;
        }
    };
    for (int bi = 0; bi < (int)q->batches.size(); bi++)
    {
        Batch& b = q->batches[bi];
        if (b.deferred)
        {
            b.firstlist = q->used;
            b.listcount = 0;
            b.liststride = 1;
            for (int t = 0; t < b.deferred;)
            {
                const int n = std::min(room, b.deferred - t);
                q->newlist();
                addrun(b.firstlist + b.listcount++, bi, t, n, true);
                t += n;
            }
        }
        else if (binning)
            for (int i = 0; i < b.listcount; i++)
            {
                const int list = b.firstlist + i * b.liststride;
                addrun(list, bi, 0, (int)q->lists[list].size(), false);
            }
    }
    if (q->pieces.back() != (int)q->runs.size()) q->pieces.push_back((int)q->runs.size());
    const int pieces = (int)q->pieces.size() - 1;
    if (binning && (int)q->binned.size() < pieces) q->binned.resize(pieces);
    auto job = [&](int p)
    {
        const int first = q->pieces[p], last = q->pieces[p + 1];
        for (int r = first; r < last; r++)
        {
            const DrawQueue::Run& run = q->runs[r];
            if (!run.deferred) continue;
            const Batch& b = q->batches[run.batch];
            std::vector<Tri>& out = q->lists[run.list];
            buildtris(b.s, q->vertices.get() + b.firstvertex + 3 * (size_t)run.first, nullptr, run.count,
                      false, out);
        }
        if (!binning) return;
        // The piece's triangles by band: counted, then placed (a triangle's records stay where
        // the set-up put them).
        DrawQueue::Piece& o = q->binned[p];
        o.start.assign(count + 1, 0);
        o.cost.assign(count, 0);
        auto eachband = [&](auto&& f)
        {
            for (int r = first; r < last; r++)
                for (const Tri& t : q->lists[q->runs[r].list])
                {
                    const int lastband = std::min(t.yend >> shift, count - 1);
                    for (int band = t.ystart >> shift; band <= lastband; band++) f(t, q->runs[r].batch, band);
                }
        };
        // A band's work, roughly: its pixels (half the box of each triangle), rows and calls.
        eachband(
            [&](const Tri& t, int, int band)
            {
                o.start[band + 1]++;
                const int64_t width = t.xmax - t.xmin + 1;
                const int rows =
                    std::min(t.yend, ((band + 1) << shift) - 1) - std::max(t.ystart, band << shift) + 1;
                o.cost[band] += rows * (width / 2 + 16) + 64;
            });
        for (int band = 0; band < count; band++) o.start[band + 1] += o.start[band];
        if (o.entries.size() < (size_t)o.start[count]) o.entries.resize(o.start[count]);
        o.at.assign(o.start.begin(), o.start.end() - 1);
        eachband([&](const Tri& t, int batch, int band) { o.entries[o.at[band]++] = {&t, batch}; });
    };
    pool.run(threads, pieces, job);
    q->tris = 0;
    for (int l = 0; l < q->used; l++) q->tris += q->lists[l].size();
    for (Batch& b : q->batches) b.deferred = 0;
    q->vertexcount = 0;
    q->hasdeferred = false;
}
} // namespace

void deletequeue(DrawQueue* queue)
{
    delete queue;
}

void fillqueue(Device3D* device, bool discard)
{
    DrawQueue* q = device->queue;
    if (!q || q->batches.empty()) return;
    if (!discard)
    {
        Timed timed;
        int64_t work = 0;
        const int n = PDEV_drawthreads();
        if (n <= 1 || q->tris < 64)
        {
            if (q->hasdeferred) setupqueue(q, q->tris < 64 ? 1 : n, -1, 0);
            // The work as the shared fill's bands would count it.
            const int height = device->target->height, shift = bandshift(PDEV_threads(), height);
            const int count = (height + (1 << shift) - 1) >> shift;
            for (const Batch& b : q->batches)
            {
                for (int i = 0; i < b.listcount; i++)
                {
                    const std::vector<Tri>& list = q->lists[b.firstlist + i * b.liststride];
                    // Each run of triangles of one fill kind in one call.
                    for (const Tri *t = list.data(), *end = t + list.size(); t != end;)
                    {
                        const Tri* first = t;
                        t = std::find_if(t + 1, end, [&](const Tri& n) { return n.fill != first->fill; });
                        b.fills[first->fill](b.s, first, t, 0, INT_MAX);
                    }
                    if (timed.counted)
                        for (const Tri& t : list) work += tricost(t, shift, count);
                }
                // Pixels the draw left queued are drawn before the next draw fills (it may blend
                // with them).
                drawqueued();
            }
        }
        else
        {
            // Each band has its triangles, so the threads share no rows.
            const int shift = bandshift(n, device->target->height);
            const int count = (device->target->height + (1 << shift) - 1) >> shift;
            setupqueue(q, n, shift, count);
            const int pieces = (int)q->pieces.size() - 1;
            // The dearest bands go first, so that no thread is left with a big one at the end.
            q->bandtotal.assign(count, 0);
            for (int p = 0; p < pieces; p++)
                for (int band = 0; band < count; band++) q->bandtotal[band] += q->binned[p].cost[band];
            q->bandorder.resize(count);
            for (int i = 0; i < count; i++) q->bandorder[i] = i;
            const std::vector<int64_t>& total = q->bandtotal;
            std::sort(q->bandorder.begin(), q->bandorder.end(),
                      [&](int a, int b) { return total[a] != total[b] ? total[a] > total[b] : a < b; });
            auto job = [&](int taken)
            {
                const int band = q->bandorder[taken];
                const int ylo = band << shift, yhi = ylo + (1 << shift) - 1;
                // The band's lists were written by other threads: where each of them lies is asked
                // for at once, and the next list's first entries while one is filled.
                for (int p = 0; p < pieces; p++) __builtin_prefetch(q->binned[p].start.data() + band);
                // A band's triangles lie apart in memory: each is asked for two triangles ahead of
                // its turn (from the next list at the end of one).
                int ap = -1, ai = 0, aend = 0; // the next one asked for: entry ai of binned[ap]
                auto askahead = [&]
                {
                    while (ai == aend && ap + 1 < pieces)
                    {
                        const DrawQueue::Piece& o = q->binned[++ap];
                        ai = o.start[band];
                        aend = o.start[band + 1];
                    }
                    if (ai == aend) return;
                    const char* ahead = (const char*)q->binned[ap].entries[ai++].tri;
                    for (size_t off = 0; off < sizeof(Tri); off += 64) __builtin_prefetch(ahead + off);
                };
                askahead();
                askahead();
                int lastbatch = -1;
                for (int p = 0; p < pieces; p++)
                {
                    if (p + 1 < pieces)
                    {
                        const DrawQueue::Piece& next = q->binned[p + 1];
                        __builtin_prefetch(next.entries.data() + next.start[band]);
                    }
                    const DrawQueue::Piece& o = q->binned[p];
                    const Binned* e = o.entries.data();
                    for (int i = o.start[band], end = o.start[band + 1]; i < end; i++)
                    {
                        askahead();
                        const Tri& t = *e[i].tri;
                        const Batch& b = q->batches[e[i].batch];
                        // Pixels a draw left queued are drawn before another draw fills (it may
                        // blend with them).
                        if (e[i].batch != lastbatch) drawqueued();
                        lastbatch = e[i].batch;
                        b.fills[t.fill](b.s, &t, &t + 1, ylo, yhi);
                    }
                }
                drawqueued();
            };
            pool.run(n, count, job);
            if (timed.counted)
                for (int64_t cost : q->bandtotal) work += cost;
        }
        if (timed.counted) filled(work);
    }
    for (Batch& b : q->batches)
        if (b.texture) PDEV_releasetexture(b.texture);
    q->batches.clear();
    q->used = 0;
    q->tris = 0;
    q->vertexcount = 0;
    q->hasdeferred = false;
    pendingdevices.erase(std::remove(pendingdevices.begin(), pendingdevices.end(), device),
                         pendingdevices.end());
}

// Called before a texture's pixels may change.
void fillpending()
{
    while (!pendingdevices.empty()) fillqueue(pendingdevices.back(), false);
}

int queuebatch(Device3D* device, const DrawState& s, Texture3D* tex, int firstlist, int listcount,
               size_t firstvertex, int deferred, size_t tris)
{
    DrawQueue* q = device->queue;
    q->tris += tris;
    if (tex) PDEV_addreftexture(tex);
    Batch& b = q->batches.emplace_back(Batch{s, firstlist, listcount, 1, tex, {}, firstvertex, deferred});
    pickfills(s, b.fills);
    if (std::find(pendingdevices.begin(), pendingdevices.end(), device) == pendingdevices.end())
        pendingdevices.push_back(device);
    if (q->tris >= (deferred ? MAXQUEUED : MAXQUEUEDONE)) fillqueue(device, false);
    return PDEV_OK;
}
} // namespace dev3d

using namespace dev3d;

void PDEV_flushall()
{
    fillpending();
}

int PDEV_flush(Device3D* device)
{
    if (!device) return PDEV_ERR_INVALIDARG;
    fillqueue(device, false);
    return PDEV_OK;
}
