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

// A thread's band estimates start on a cache line of their own.
int coststride(int count)
{
    return (count + 7) & ~7;
}

// Sets up the deferred draws' triangles, each of n threads a share of every draw, into one list
// per thread and draw: the same triangles in the same order for any thread count. With shift >= 0
// every thread also lists the triangles it set up by the bands of 1 << shift rows they reach
// (count bands), and thread 0 those of the draws set up earlier, so that a band's triangles are
// found in drawing order by taking the draws in turn and each draw's threads in turn.
void setupqueue(DrawQueue* q, int n, int shift, int count)
{
    // A thread's lists lie together, apart from the other threads' (lists side by side would
    // share the cache lines their sizes are kept in).
    const int base = q->used;
    int deferred = 0;
    for (Batch& b : q->batches)
        if (b.deferred) deferred++;
    for (int i = 0; i < n * deferred; i++) q->newlist();
    int j = 0;
    for (Batch& b : q->batches)
        if (b.deferred)
        {
            b.firstlist = base + j++;
            b.listcount = n;
            b.liststride = deferred;
        }
    const bool binning = shift >= 0;
    if (binning)
    {
        if ((int)q->bins.size() < n * count) q->bins.resize((size_t)n * count);
        for (int i = 0; i < n * count; i++) q->bins[i].clear();
        q->bandcost.assign((size_t)n * coststride(count), 0);
    }
    auto job = [&](int c)
    {
        std::vector<Binned>* bins = binning ? q->bins.data() + (size_t)c * count : nullptr;
        int64_t* cost = binning ? q->bandcost.data() + (size_t)c * coststride(count) : nullptr;
        // A band's work, roughly: its pixels (half the box of each triangle), rows and calls.
        auto bin = [&](const std::vector<Tri>& list, int batch)
        {
            for (const Tri& t : list)
            {
                const int last = std::min(t.yend >> shift, count - 1);
                const int64_t width = t.xmax - t.xmin + 1;
                for (int band = t.ystart >> shift; band <= last; band++)
                {
                    bins[band].push_back({&t, batch});
                    const int rows =
                        std::min(t.yend, ((band + 1) << shift) - 1) - std::max(t.ystart, band << shift) + 1;
                    cost[band] += rows * (width / 2 + 16) + 64;
                }
            }
        };
        for (int bi = 0; bi < (int)q->batches.size(); bi++)
        {
            const Batch& b = q->batches[bi];
            if (b.deferred)
            {
                std::vector<Tri>& out = q->lists[b.firstlist + c * b.liststride];
                const TLVertex* v = q->vertices.get() + b.firstvertex;
                const int end = (int)((int64_t)b.deferred * (c + 1) / n);
                for (int t = (int)((int64_t)b.deferred * c / n); t < end; t++)
                    buildtri(b.s, v[3 * t], v[3 * t + 1], v[3 * t + 2], out);
                if (binning) bin(out, bi); // the list is complete: its triangles stay where they are
            }
            else if (binning && c == 0)
                for (int i = 0; i < b.listcount; i++) bin(q->lists[b.firstlist + i * b.liststride], bi);
        }
    };
    pool.run(n, job);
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
        const int n = PDEV_threads();
        if (n <= 1 || q->tris < 64)
        {
            if (q->hasdeferred) setupqueue(q, q->tris < 64 ? 1 : n, -1, 0);
            for (const Batch& b : q->batches)
                for (int i = 0; i < b.listcount; i++)
                    for (const Tri& t : q->lists[b.firstlist + i * b.liststride])
                        b.fills[t.fill](b.s, t, 0, INT_MAX);
        }
        else
        {
            // Each band has its triangles, so the threads share no rows.
            const int shift = bandshift(n, device->target->height);
            const int count = (device->target->height + (1 << shift) - 1) >> shift;
            setupqueue(q, n, shift, count);
            // The dearest bands go first, so that no thread is left with a big one at the end.
            q->bandtotal.assign(count, 0);
            for (int c = 0; c < n; c++)
                for (int band = 0; band < count; band++)
                    q->bandtotal[band] += q->bandcost[(size_t)c * coststride(count) + band];
            q->bandorder.resize(count);
            for (int i = 0; i < count; i++) q->bandorder[i] = i;
            const std::vector<int64_t>& total = q->bandtotal;
            std::sort(q->bandorder.begin(), q->bandorder.end(),
                      [&](int a, int b) { return total[a] != total[b] ? total[a] > total[b] : a < b; });
            std::atomic<int> next{0};
            auto job = [&](int)
            {
                size_t pos[MAXTHREADS];
                for (int taken; (taken = next.fetch_add(1, std::memory_order_relaxed)) < count;)
                {
                    const int band = q->bandorder[taken];
                    const int ylo = band << shift, yhi = ylo + (1 << shift) - 1;
                    const std::vector<Binned>* bins = q->bins.data() + band; // thread c's at c x count
                    std::fill(pos, pos + n, 0);
                    for (;;)
                    {
                        // The earliest draw with triangles left, then its threads' triangles in turn.
                        int batch = INT_MAX;
                        for (int c = 0; c < n; c++)
                        {
                            const std::vector<Binned>& list = bins[(size_t)c * count];
                            if (pos[c] < list.size()) batch = std::min(batch, list[pos[c]].batch);
                        }
                        if (batch == INT_MAX) break;
                        const Batch& b = q->batches[batch];
                        for (int c = 0; c < n; c++)
                        {
                            const std::vector<Binned>& list = bins[(size_t)c * count];
                            size_t i = pos[c];
                            for (; i < list.size() && list[i].batch == batch; i++)
                            {
                                // A band's triangles lie apart in memory: the next ones are asked
                                // for ahead of their turn.
                                if (i + 2 < list.size())
                                {
                                    const char* ahead = (const char*)list[i + 2].tri;
                                    for (size_t o = 0; o < sizeof(Tri); o += 64)
                                        __builtin_prefetch(ahead + o);
                                }
                                const Tri& t = *list[i].tri;
                                b.fills[t.fill](b.s, t, ylo, yhi);
                            }
                            pos[c] = i;
                        }
                    }
                }
            };
            pool.run(n, job);
        }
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
