// The rasterizer's queue and its tiles (the pages each primitive reaches and the hazards between them are judged in
// GsRasterizerHazards.cpp): primitives are queued as their vertices, and on flush set up and binned into 64 x 32
// pixel tiles in chunks of the queue, then drawn in strips of a tile's rows, on a pool of threads.
//
// What must stay true: the memory after a flush is the same for any thread count. A strip is drawn by one thread in
// primitive order; primitives whose accesses could reach another strip's pixels (a texture read of pages the queue
// writes, a frame and a depth buffer sharing pages) are kept apart in batches drawn one after the other; a primitive
// that reads what it writes itself, or whose frame or depth box reaches the same memory from two of its tiles, goes
// into a serial batch, drawn primitive by primitive in the hardware's order and never by the fused span; the
// primitives of a serial batch fall into groups that share no page, each group drawn in its order by one thread and
// the groups side by side. A sprite that samples only its own pixels, texel for pixel, reads no other strip's pixels
// and is drawn by tiles like one that samples nothing. A tile's list
// is the chunks' lists of it in chunk order, so its primitives come in queue order whichever thread set up which
// chunk. The pages a state's footprint gives hold every page its primitives reach, so judging by them keeps apart at
// least what judging each primitive would.

#include "host/gs/GsMemoryLayout.h"
#include "host/gs/GsRasterizerInternal.h"

#include "host/system/HostReport.h"
#include "host/system/HostZeroedPages.h"

#include <algorithm>
#include <bitset>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <type_traits>

using namespace GsRaster;

namespace
{
constexpr uint32_t kMaxStates = 1024;
constexpr size_t kMaxQueued = 65536;
// A primitive costs a tile this many pixels' worth besides its pixels: set-up, clipping, the first span.
constexpr uint32_t kPrimitiveCost = 64;
// The cost of a queue that is worth handing to the pool while the caller goes on queuing: about half a 640 x 448
// frame, so that a frame is handed over in a few batches and the pool's wake-ups and the batches' tile splits stay
// few.
constexpr uint64_t kOverlapCost = 131072;
// While the pool draws, whether it is done is looked at every this many primitives: its count's cache line is the
// drawing threads'.
constexpr size_t kPollEvery = 16;
// A batch is drawn in strips of a tile's rows, as many as give each thread about this many, up to the most that keep
// a strip to whole cache lines of the frame's pages (8 rows).
constexpr uint32_t kStripsPerThread = 32;
constexpr uint32_t kMaxStripsPerTile = 4;
// Set-up and binning are shared in chunks of at least this many primitives, about four a thread.
constexpr uint32_t kMinChunk = 64;
constexpr uint32_t kChunksPerThread = 4;
// How long a thread looks for what it waits on before it sleeps. Waking a sleeping thread takes tens of
// microseconds, more on a virtual machine; spinning this long bridges the gaps between the flushes of one frame and
// the last strips of a batch, and still gives an idle core back soon. Past the first few microseconds the spinning
// thread offers its core to any other that is ready to run: on a loaded machine the thread it waits for may be one.
constexpr std::chrono::microseconds kSpinBeforeSleep{100};
constexpr std::chrono::microseconds kSpinBeforeYield{5};
constexpr uint32_t kSpinsPerClockRead = 64;
// A batch of primitives drawn alone is split into groups that share no page, drawn side by side, only from this many
// primitives: the pool's wake-up costs more than a few small primitives.
constexpr size_t kMinGroupedPrimitives = 64;
constexpr uint16_t kNoGroup = 0xFFFF;
// The paths a tile's drawing takes; without fused, none of the fused span's, which reads a texture that may share a
// page with what it draws.
DrawPaths ChooseDrawPaths(const GsRasterPaths& paths, bool fused)
{
    return DrawPaths{fused && paths.mFusedSpan, fused && paths.mFusedDepth, paths.mVector, paths.mCommonPixels,
                     paths.mFillSprites,        paths.mBlendedDepth,        paths.mWide,   paths.mPassThrough,
                     paths.mTexelForPixel};
}

// How far inside a texture page's edges the box of coordinates a sprite is judged by lies, in texels.
constexpr double kPageInset = 0.25;

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Spins until word no longer holds old, for up to kSpinBeforeSleep; false when it still does.
bool SpinUntilChanged(const std::atomic<uint32_t>& word, uint32_t old)
{
    const auto start = std::chrono::steady_clock::now();
    bool yielding = false;
    for (uint32_t spins = 1; word.load(std::memory_order_acquire) == old; ++spins)
    {
        if (yielding)
        {
            std::this_thread::yield();
        }
        else
        {
            CpuRelax();
        }
        if (spins % kSpinsPerClockRead == 0 || yielding)
        {
            auto spent = std::chrono::steady_clock::now() - start;
            if (spent > kSpinBeforeSleep)
            {
                return false;
            }
            yielding = spent > kSpinBeforeYield;
        }
    }
    return true;
}

constexpr uint64_t PackRange(uint32_t next, uint32_t end)
{
    return static_cast<uint64_t>(end) << 32 | next;
}

constexpr uint32_t RangeNext(uint64_t range)
{
    return static_cast<uint32_t>(range);
}

constexpr uint32_t RangeEnd(uint64_t range)
{
    return static_cast<uint32_t>(range >> 32);
}

constexpr uint64_t PackClaims(uint32_t generation, uint32_t count, uint32_t next)
{
    return static_cast<uint64_t>(generation) << 32 | static_cast<uint64_t>(count) << 16 | next;
}

uint64_t Nanoseconds(std::chrono::steady_clock::duration duration)
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count());
}
} // namespace

void GsHostOutOfMemory(size_t size)
{
    HostReport("No memory for a block of %zu bytes", size);
    std::abort();
}

GsRasterizer::Batch::Batch() : mStates(kMaxStates)
{
    mQueued.reserve(1024);
    mVertices.reserve(1024);
    static_assert(std::is_trivially_copyable_v<GsRasterPrimitive> &&
                      std::is_trivially_default_constructible_v<GsRasterPrimitive>,
                  "the set-up primitives live in mapped pages, never constructed");
    mPrimitives = reinterpret_cast<GsRasterPrimitive*>(HostMapZeroedPages(kMaxQueued * sizeof(GsRasterPrimitive)));
    mRows = reinterpret_cast<uint32_t*>(HostMapZeroedPages(kMaxQueued * sizeof(uint32_t)));
}

GsRasterizer::Batch::~Batch()
{
    HostUnmapPages(reinterpret_cast<uint8_t*>(mPrimitives), kMaxQueued * sizeof(GsRasterPrimitive));
    HostUnmapPages(reinterpret_cast<uint8_t*>(mRows), kMaxQueued * sizeof(uint32_t));
}

GsRasterizer::GsRasterizer(uint8_t* memory)
    : mMemory(memory), mQueue(std::make_unique<Batch>()), mDrawn(std::make_unique<Batch>()),
      mShares(std::make_unique<StripShare[]>(1))
{
    for (uint32_t page = 0; page < kGsPageCount; ++page)
    {
        mPageGroups[page] = static_cast<uint16_t>(page);
    }
}

GsRasterizer::~GsRasterizer()
{
    SetThreadCount(1);
}

void GsRasterizer::SetThreadCount(int count)
{
    Flush();
    count = std::clamp(count, 1, 64);
    if (!mWorkers.empty())
    {
        mQuit.store(true, std::memory_order_release);
        mGeneration.fetch_add(1, std::memory_order_release);
        CallWorkers();
        for (pthread_t worker : mWorkers)
        {
            pthread_join(worker, nullptr);
        }
        mWorkers.clear();
        mWorkerStarts.clear();
        mQuit.store(false);
    }
    mCounts = GetCounts();
    mThreadCount = count;
    mShares = std::make_unique<StripShare[]>(static_cast<size_t>(count));
    // A worker starts from the generation current now: a flush that comes before the thread runs is still its.
    uint32_t generation = mGeneration.load();
    // A std::thread would keep its start in the engine's heap.
    mWorkerStarts.reserve(static_cast<size_t>(count));
    for (int i = 1; i < count; ++i)
    {
        mWorkerStarts.push_back(WorkerStart{this, static_cast<uint32_t>(i), generation});
        pthread_t worker;
        if (pthread_create(&worker, nullptr, &GsRasterizer::RunWorker, &mWorkerStarts.back()) != 0)
        {
            // Fewer threads draw the same pictures.
            mWorkerStarts.pop_back();
            break;
        }
        mWorkers.push_back(worker);
    }
    mThreadCount = static_cast<int>(mWorkers.size()) + 1;
}

void* GsRasterizer::RunWorker(void* start)
{
    const WorkerStart& from = *static_cast<const WorkerStart*>(start);
    from.mRasterizer->WorkerLoop(from.mThread, from.mSeen);
    return nullptr;
}

void GsRasterizer::SetPaths(const GsRasterPaths& paths)
{
    Flush();
    mPaths = paths;
}

GsRasterCounts GsRasterizer::GetCounts() const
{
    // Between batches: each thread's counts came before its last strip's release.
    GsRasterCounts counts = mCounts;
    for (int thread = 0; mShares != nullptr && thread < mThreadCount; ++thread)
    {
        counts.mSpans += mShares[thread].mCounts.mSpans;
        counts.mFusedSpans += mShares[thread].mCounts.mFusedSpans;
        counts.mCommonSpans += mShares[thread].mCounts.mCommonSpans;
        counts.mFilledSpans += mShares[thread].mCounts.mFilledSpans;
        counts.mBlendedDepthSpans += mShares[thread].mCounts.mBlendedDepthSpans;
        counts.mPoolBusyNanoseconds += mShares[thread].mBusyNanoseconds.load(std::memory_order_relaxed);
    }
    return counts;
}

void GsRasterizer::ResetCounts()
{
    mCounts = GsRasterCounts{};
    for (int thread = 0; mShares != nullptr && thread < mThreadCount; ++thread)
    {
        mShares[thread].mCounts = GsRasterCounts{};
        mShares[thread].mBusyNanoseconds.store(0, std::memory_order_relaxed);
    }
}

void GsRasterizer::AddCounts(GsRasterCounts& counts, const DrawCounts& drawn)
{
    counts.mSpans += drawn.mSpans;
    counts.mFusedSpans += drawn.mFusedSpans;
    counts.mCommonSpans += drawn.mCommonSpans;
    counts.mFilledSpans += drawn.mFilledSpans;
    counts.mBlendedDepthSpans += drawn.mBlendedDepthSpans;
}

void GsRasterizer::CallWorkers()
{
    // Waking a sleeping thread costs its waker several microseconds: the caller wakes one, which wakes the others.
    mCalls.fetch_add(1, std::memory_order_release);
    mCalls.notify_one();
}

void GsRasterizer::WorkerLoop(uint32_t thread, uint32_t seen)
{
    for (;;)
    {
        while (!SpinUntilChanged(mGeneration, seen))
        {
            // Asleep until a batch comes or the caller starts to queue one; the call is read before the last look
            // at the generation, so that a batch published in between is not missed.
            uint32_t calls = mCalls.load(std::memory_order_acquire);
            if (mGeneration.load(std::memory_order_acquire) != seen)
            {
                break;
            }
            mCalls.wait(calls, std::memory_order_acquire);
            mCalls.notify_all();
        }
        seen = mGeneration.load(std::memory_order_acquire);
        if (mQuit.load(std::memory_order_acquire))
        {
            return;
        }
        DrawStrips(thread, seen);
    }
}

void GsRasterizer::Submit(uint32_t kind, uint32_t prim, const GsVertex* vertices, const uint64_t* vertexSerials,
                          int32_t offsetX, int32_t offsetY, const GsDrawState& state, uint64_t stateGeneration)
{
    if (state.mZte && state.mZtst == 0)
    {
        return;
    }
    const uint32_t count = kind == kKindTriangle ? 3 : 2;
    // A box around every pixel the primitive can draw, from its vertices alone (a line reaches a pixel beyond them).
    int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
    for (uint32_t i = 0; i < count; ++i)
    {
        const int32_t x = static_cast<int32_t>(vertices[i].mX) - offsetX;
        const int32_t y = static_cast<int32_t>(vertices[i].mY) - offsetY;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    minX = std::max({(minX >> 4) - 1, state.mScissor[0], 0});
    maxX = std::min({(maxX >> 4) + 1, state.mScissor[1], 2047});
    minY = std::max({(minY >> 4) - 1, state.mScissor[2], 0});
    maxY = std::min({(maxY >> 4) + 1, state.mScissor[3], 2047});
    if (minX > maxX || minY > maxY)
    {
        return;
    }
    const bool textured = (prim & kPrimTme) != 0;
    const bool spriteStq = kind == kKindSprite && textured && (prim & kPrimFst) == 0;
    if (spriteStq)
    {
        // A sprite's texture runs linearly between its corners: set-up takes S / Q and T / Q there.
        prim |= kPrimFst;
    }

    // Primitives that must be drawn in a fixed order gather in a serial batch, drawn primitive by primitive; any
    // other primitive goes into a parallel batch, drawn tile by tile. A state whose footprint cannot make a primitive
    // draw alone is judged once a batch; any other, primitive by primitive.
    if (mFootprint == nullptr || !mHaveState || stateGeneration != mStateGeneration || textured != mFootprintTextured)
    {
        mFootprint = &FindFootprint(state, textured);
        mFootprintTextured = textured;
    }
    Footprint& footprint = *mFootprint;
    if (footprint.mExact && mSerial && mLastAloneBatch == mBatchSerial && mLastAloneGeneration == stateGeneration &&
        mLastAloneTextured == textured && mHaveState && mStateGeneration == stateGeneration &&
        QueueLikeLastAlone(kind, prim, spriteStq, vertices, vertexSerials, count, offsetX, offsetY, minX, minY, maxX,
                           maxY, state))
    {
        return;
    }
    bool alone = false;
    bool conflict = false;
    bool exactPath = false;
    GsRasterPrimitive exact;
    // Every image mode's pages are whole 64 x 32 tiles: a primitive over the tiles of the one before it, under the
    // same state in the same batch, reaches the same pages, which that one's judgement already took in.
    const int32_t tiles[4] = {minX / kTileWidth, minY / kTileHeight, maxX / kTileWidth, maxY / kTileHeight};
    if (footprint.mExact && mLastTilesBatch == mBatchSerial && mLastTilesGeneration == stateGeneration &&
        mLastTilesTextured == textured && std::equal(tiles, tiles + 4, mLastTiles))
    {
        QueuePrimitive(kind, prim, spriteStq, vertices, vertexSerials, count, offsetX, offsetY, minX, minY, maxX, maxY);
        return;
    }
    mLastTilesBatch = 0;
    if (footprint.mExact)
    {
        // The primitive's pages from the box round its vertices and its texture's whole footprint: where that shows
        // no hazard, none is there; otherwise the set-up primitive's own box and texels decide.
        mScratchPages.clear();
        bool overlapsItself =
            CollectImagePages(state.mFbp, state.mFbw, state.mFpsm, minX, minY, maxX, maxY, mScratchPages);
        mScratchFramePages = mScratchPages.size();
        if (UsesDepth(state))
        {
            overlapsItself =
                CollectImagePages(state.mZbp, state.mFbw, state.mZpsm | 0x30, minX, minY, maxX, maxY, mScratchPages) ||
                overlapsItself;
        }
        mScratchTexturePages = footprint.mTexturePages;
        conflict = CheckScratchHazards(state, overlapsItself, alone);
        if (alone || conflict)
        {
            exactPath = true;
            const QueuedPrimitive q{static_cast<uint8_t>(kind),
                                    spriteStq,
                                    static_cast<uint16_t>(prim),
                                    0,
                                    static_cast<uint16_t>(offsetX),
                                    static_cast<uint16_t>(offsetY),
                                    {}};
            GsRasterVertex converted[3];
            ConvertVertices(vertices, count, converted);
            const GsRasterVertex* corners[3] = {&converted[0], &converted[1], &converted[count == 3 ? 2 : 1]};
            SetupPrimitive(q, corners, state, exact);
            if (exact.mMinX > exact.mMaxX || exact.mMinY > exact.mMaxY)
            {
                return;
            }
            conflict = CheckHazards(exact, state, alone);
        }
    }
    else
    {
        conflict = FootprintConflicts(footprint, state);
    }
    if (!mQueue->mQueued.empty() && (alone != mSerial || (!mSerial && conflict) || mStateCount == kMaxStates))
    {
        EndBatch();
        if (exactPath)
        {
            CheckHazards(exact, state, alone);
        }
    }
    mSerial = alone;
    // Flushing hands the queue's storage to the pool: the queue is the other batch from here.
    Batch& queue = *mQueue;
    if (!mHaveState || stateGeneration != mStateGeneration)
    {
        mStateGeneration = stateGeneration;
        GsDrawState& copy = queue.mStates[mStateCount];
        copy = state;
        copy.mTexture.mClut = copy.mClut + (state.mTexture.mClut - state.mClut);
        ++mStateCount;
        mHaveState = true;
    }
    if (footprint.mExact)
    {
        // The scratch pages are the primitive's, from either judgement.
        RecordAccesses(state);
        if (alone)
        {
            ++mCounts.mAlonePrimitives;
            mNextGroupPage = JoinScratchPages();
            // Alone implies the exact judgement: the scratch pages are the set-up primitive's own.
            mLastAloneBatch = mBatchSerial;
            mLastAloneGeneration = stateGeneration;
            mLastAloneTextured = textured;
            mLastAloneTiles[0] = exact.mMinX / kTileWidth;
            mLastAloneTiles[1] = exact.mMinY / kTileHeight;
            mLastAloneTiles[2] = exact.mMaxX / kTileWidth;
            mLastAloneTiles[3] = exact.mMaxY / kTileHeight;
            mLastAloneTexturePages = mScratchTexturePages;
            mLastAloneGroupPage = mNextGroupPage;
            mLastAloneBoxValid = false;
        }
        if (!exactPath)
        {
            mLastTilesBatch = mBatchSerial;
            mLastTilesGeneration = stateGeneration;
            mLastTilesTextured = textured;
            std::copy(tiles, tiles + 4, mLastTiles);
        }
    }
    else
    {
        RecordFootprint(footprint, state);
    }
    QueuePrimitive(kind, prim, spriteStq, vertices, vertexSerials, count, offsetX, offsetY, minX, minY, maxX, maxY);
}

bool GsRasterizer::QueueLikeLastAlone(uint32_t kind, uint32_t prim, bool spriteStq, const GsVertex* vertices,
                                      const uint64_t* vertexSerials, uint32_t count, int32_t offsetX, int32_t offsetY,
                                      int32_t minX, int32_t minY, int32_t maxX, int32_t maxY, const GsDrawState& state)
{
    // Every image mode's pages are whole tiles: tiles inside the last one's reach pages inside its pages.
    const auto insideLastTiles = [this](int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    {
        return x0 / kTileWidth >= mLastAloneTiles[0] && y0 / kTileHeight >= mLastAloneTiles[1] &&
               x1 / kTileWidth <= mLastAloneTiles[2] && y1 / kTileHeight <= mLastAloneTiles[3];
    };
    const auto queueAsLast = [&]
    {
        mLastTilesBatch = 0;
        mNextGroupPage = mLastAloneGroupPage;
        ++mCounts.mAlonePrimitives;
        QueuePrimitive(kind, prim, spriteStq, vertices, vertexSerials, count, offsetX, offsetY, minX, minY, maxX, maxY);
        return true;
    };
    PageSet sampled;
    // A sprite of U and V draws no pixel outside the box round its vertices and samples no texel outside the box
    // round their coordinates: when the pages of both lie inside the last one's, its own set-up would find no more.
    // The screen effect's passes queue thousands of such sprites a frame, each judged here without its set-up.
    if (kind == kKindSprite && !spriteStq && insideLastTiles(minX, minY, maxX, maxY))
    {
        if ((prim & kPrimTme) == 0)
        {
            return queueAsLast();
        }
        // A box of coordinates whose pages lie in the last one's: a sprite's box inside it reaches no other page. It
        // is the texture page round the first sprite's box that fits, so that a pass's sprites over one page need
        // no pages found but the first's.
        const double box[4] = {
            std::min(vertices[0].mU, vertices[1].mU) / 16.0, std::max(vertices[0].mU, vertices[1].mU) / 16.0,
            std::min(vertices[0].mV, vertices[1].mV) / 16.0, std::max(vertices[0].mV, vertices[1].mV) / 16.0};
        const auto inside = [&box](const double* outer)
        { return box[0] >= outer[0] && box[1] <= outer[1] && box[2] >= outer[2] && box[3] <= outer[3]; };
        if (mLastAloneBoxValid && inside(mLastAloneBox))
        {
            return queueAsLast();
        }
        if (const GsPsmLayout* layout = GsGetPsmLayout(state.mTexture.mPsm); layout != nullptr)
        {
            // Inset past the nearest sampler's slack, so that its edges reach no next page.
            const double width = layout->mPageWidth;
            const double height = layout->mPageHeight;
            const double page[4] = {std::floor(box[0] / width) * width + kPageInset,
                                    (std::floor(box[1] / width) + 1.0) * width - kPageInset,
                                    std::floor(box[2] / height) * height + kPageInset,
                                    (std::floor(box[3] / height) + 1.0) * height - kPageInset};
            if (inside(page))
            {
                CollectTexelBoxPages(state, page[0], page[1], page[2], page[3], false, sampled);
                if ((sampled & ~mLastAloneTexturePages).none())
                {
                    std::copy(page, page + 4, mLastAloneBox);
                    mLastAloneBoxValid = true;
                    return queueAsLast();
                }
                sampled.reset();
            }
        }
        CollectTexelBoxPages(state, box[0], box[1], box[2], box[3], false, sampled);
        if ((sampled & ~mLastAloneTexturePages).none())
        {
            return queueAsLast();
        }
        sampled.reset();
    }
    const QueuedPrimitive q{
        static_cast<uint8_t>(kind),     spriteStq, static_cast<uint16_t>(prim), 0, static_cast<uint16_t>(offsetX),
        static_cast<uint16_t>(offsetY), {}};
    GsRasterVertex converted[3];
    ConvertVertices(vertices, count, converted);
    const GsRasterVertex* corners[3] = {&converted[0], &converted[1], &converted[count == 3 ? 2 : 1]};
    GsRasterPrimitive p;
    SetupPrimitive(q, corners, state, p);
    if (p.mMinX > p.mMaxX || p.mMinY > p.mMaxY)
    {
        // It draws nothing, as the exact judgement would find.
        mLastTilesBatch = 0;
        return true;
    }
    if (!insideLastTiles(p.mMinX, p.mMinY, p.mMaxX, p.mMaxY))
    {
        return false;
    }
    CollectSampledPages(p, state, sampled);
    if ((sampled & ~mLastAloneTexturePages).any())
    {
        return false;
    }
    return queueAsLast();
}

void GsRasterizer::QueuePrimitive(uint32_t kind, uint32_t prim, bool spriteStq, const GsVertex* vertices,
                                  const uint64_t* vertexSerials, uint32_t count, int32_t offsetX, int32_t offsetY,
                                  int32_t minX, int32_t minY, int32_t maxX, int32_t maxY)
{
    Batch& queue = *mQueue;

    if (queue.mQueued.empty())
    {
        if (!mWorkers.empty() && !mDrawing)
        {
            // The workers may have gone to sleep since the last batch: they get up while the batch is queued.
            CallWorkers();
        }
        queue.mBox[0] = minX;
        queue.mBox[1] = minY;
        queue.mBox[2] = maxX;
        queue.mBox[3] = maxY;
    }
    else
    {
        queue.mBox[0] = std::min(queue.mBox[0], minX);
        queue.mBox[1] = std::min(queue.mBox[1], minY);
        queue.mBox[2] = std::max(queue.mBox[2], maxX);
        queue.mBox[3] = std::max(queue.mBox[3], maxY);
    }
    ++mCounts.mPrimitives;
    // The queue's storage was last touched by the threads that set it up: ask for its next lines ahead.
    __builtin_prefetch(queue.mQueued.data() + std::min(queue.mQueued.size() + 16, queue.mQueued.capacity() - 1), 1);
    __builtin_prefetch(queue.mVertices.data() + std::min(queue.mVertices.size() + 12, queue.mVertices.capacity() - 1),
                       1);
    queue.mGroupPages.push_back(mNextGroupPage);
    mNextGroupPage = kNoGroup;
    QueuedPrimitive& q = queue.mQueued.emplace_back();
    q.mKind = static_cast<uint8_t>(kind);
    q.mPrim = static_cast<uint16_t>(prim);
    q.mState = static_cast<uint16_t>(mStateCount - 1);
    q.mSpriteStq = spriteStq;
    q.mOffsetX = static_cast<uint16_t>(offsetX);
    q.mOffsetY = static_cast<uint16_t>(offsetY);
    for (uint32_t i = 0; i < count; ++i)
    {
        // Which of the three recent vertices this is, without a branch on which: strips and fans take each slot in
        // turn.
        const uint64_t serial = vertexSerials[i];
        const bool in0 = mRecentSerials[0] == serial;
        const bool in1 = mRecentSerials[1] == serial;
        const bool in2 = mRecentSerials[2] == serial;
        uint32_t index = in0 ? mRecentIndexes[0] : (in1 ? mRecentIndexes[1] : mRecentIndexes[2]);
        if (!(in0 || in1 || in2))
        {
            const uint32_t slot = mRecentNext;
            mRecentNext = mRecentNext == 2 ? 0 : mRecentNext + 1;
            index = static_cast<uint32_t>(queue.mVertices.size());
            mRecentSerials[slot] = serial;
            mRecentIndexes[slot] = index;
            queue.mVertices.push_back(vertices[i]);
        }
        q.mVertices[i] = index;
    }
    q.mVertices[2] = count == 3 ? q.mVertices[2] : q.mVertices[1];
    queue.mCost += static_cast<uint64_t>(maxX - minX + 1) * static_cast<uint64_t>(maxY - minY + 1) + kPrimitiveCost;
    if (queue.mQueued.size() >= kMaxQueued)
    {
        EndBatch();
    }
    else if (queue.mCost >= kOverlapCost && !mSerial && mPaths.mOverlap && !mWorkers.empty() &&
             (!mDrawing ||
              (queue.mQueued.size() % kPollEvery == 0 && mStripsLeft.load(std::memory_order_acquire) == 0)))
    {
        // Enough to keep the pool busy, and the pool is free: it draws this while the caller queues what follows.
        Run(false, false);
    }
}

uint16_t GsRasterizer::FindPageGroup(uint16_t page)
{
    while (mPageGroups[page] != page)
    {
        // Halving the path as it is walked keeps the trees flat.
        mPageGroups[page] = mPageGroups[mPageGroups[page]];
        page = mPageGroups[page];
    }
    return page;
}

uint16_t GsRasterizer::JoinScratchPages()
{
    uint16_t root = kNoGroup;
    const auto join = [this, &root](size_t page)
    {
        const uint16_t other = FindPageGroup(static_cast<uint16_t>(page % kGsPageCount));
        if (root == kNoGroup)
        {
            root = other;
        }
        else if (other != root)
        {
            mPageGroups[other] = root;
        }
    };
    for (uint16_t page : mScratchPages)
    {
        join(page);
    }
    for (size_t page = mScratchTexturePages._Find_first(); page < kGsPageCount;
         page = mScratchTexturePages._Find_next(page))
    {
        join(page);
    }
    return root;
}

bool GsRasterizer::GroupSerialBatch(Batch& batch)
{
    const uint32_t queued = static_cast<uint32_t>(batch.mQueued.size());
    // Each group's number by its root page, and each group's size.
    uint32_t groupOf[kGsPageCount];
    std::fill(std::begin(groupOf), std::end(groupOf), UINT32_MAX);
    GsHostVector<uint32_t>& starts = batch.mGroupStarts;
    starts.assign(1, 0);
    GsHostVector<uint32_t>& order = batch.mGroupOrder;
    order.resize(queued);
    for (uint32_t index = 0; index < queued; ++index)
    {
        const uint16_t page = batch.mGroupPages[index];
        if (page == kNoGroup)
        {
            // Not judged by its own pages: nothing tells which others it may meet.
            return false;
        }
        uint32_t& group = groupOf[FindPageGroup(page)];
        if (group == UINT32_MAX)
        {
            group = static_cast<uint32_t>(starts.size() - 1);
            starts.push_back(0);
        }
        order[index] = group;
        ++starts[group + 1];
    }
    const uint32_t groups = static_cast<uint32_t>(starts.size() - 1);
    if (groups < 2)
    {
        return false;
    }
    for (uint32_t group = 0; group < groups; ++group)
    {
        starts[group + 1] += starts[group];
    }
    // Each group's primitives in queue order, the groups one after the other.
    GsHostVector<uint32_t> next(starts.begin(), starts.end() - 1);
    GsHostVector<uint32_t> byGroup(queued);
    for (uint32_t index = 0; index < queued; ++index)
    {
        byGroup[next[order[index]]++] = index;
    }
    order.swap(byGroup);
    batch.mGroupCount = groups;
    return true;
}

void GsRasterizer::RunGroups()
{
    Batch& queue = *mQueue;
    queue.mImagePages = mQueuedImagePages;
    queue.mAllPages = mQueuedImagePages | mQueuedTexturePages;
    queue.mFirstThread = 0;
    queue.mChunkCount = 0;
    std::swap(mQueue, mDrawn);
    mDrawing = true;
    const uint32_t groups = mDrawn->mGroupCount;
    const uint32_t threads = static_cast<uint32_t>(mThreadCount);
    // Nothing to set up: the strips are the groups, shared out in runs of equal counts, and ready at once.
    mStripsLeft.store(groups, std::memory_order_relaxed);
    mChunksLeft.store(0, std::memory_order_relaxed);
    const uint32_t generation = mGeneration.load(std::memory_order_relaxed) + 1;
    mChunkClaims.store(PackClaims(generation, 0, 0), std::memory_order_relaxed);
    for (uint32_t thread = 0; thread < threads; ++thread)
    {
        mShares[thread].mRange.store(PackRange(static_cast<uint32_t>(uint64_t(groups) * thread / threads),
                                               static_cast<uint32_t>(uint64_t(groups) * (thread + 1) / threads)),
                                     std::memory_order_release);
    }
    mReady.store(generation, std::memory_order_release);
    mGeneration.store(generation, std::memory_order_release);
    CallWorkers();
    Wait();
}

GsRaster::DrawCounts GsRasterizer::RunGroup(const Batch& batch, uint32_t group)
{
    // As a serial batch is drawn: primitive by primitive, each over its tiles in order.
    const DrawPaths paths = ChooseDrawPaths(mPaths, false);
    DrawCounts counts{};
    for (uint32_t k = batch.mGroupStarts[group]; k < batch.mGroupStarts[group + 1]; ++k)
    {
        GsRasterPrimitive p;
        SetupQueued(batch, batch.mGroupOrder[k], p);
        const GsDrawState& st = batch.mStates[p.mState];
        for (int ty = p.mMinY / kTileHeight; p.mMinX <= p.mMaxX && ty <= p.mMaxY / kTileHeight; ++ty)
        {
            for (int tx = p.mMinX / kTileWidth; tx <= p.mMaxX / kTileWidth; ++tx)
            {
                const int cx0 = std::max(p.mMinX, tx * kTileWidth);
                const int cx1 = std::min(p.mMaxX, tx * kTileWidth + kTileWidth - 1);
                const int cy0 = std::max(p.mMinY, ty * kTileHeight);
                const int cy1 = std::min(p.mMaxY, ty * kTileHeight + kTileHeight - 1);
                const DrawCounts drawn = DrawInRect(mMemory, st, p, cx0, cy0, cx1, cy1, paths);
                counts.mSpans += drawn.mSpans;
                counts.mFusedSpans += drawn.mFusedSpans;
                counts.mCommonSpans += drawn.mCommonSpans;
                counts.mFilledSpans += drawn.mFilledSpans;
                counts.mBlendedDepthSpans += drawn.mBlendedDepthSpans;
            }
        }
    }
    return counts;
}

void GsRasterizer::PrepareMemoryAccess(uint32_t firstBlock, uint32_t count)
{
    FlushIfQueued(firstBlock, count, true);
}

void GsRasterizer::PrepareMemoryRead(uint32_t firstBlock, uint32_t count)
{
    FlushIfQueued(firstBlock, count, false);
}

void GsRasterizer::FlushIfQueued(uint32_t firstBlock, uint32_t count, bool sampledToo)
{
    uint32_t firstPage = firstBlock / kGsBlocksPerPage;
    uint32_t lastPage = (firstBlock + (count == 0 ? 0 : count - 1)) / kGsBlocksPerPage;
    if (mDrawing)
    {
        const PageSet& drawn = sampledToo ? mDrawn->mAllPages : mDrawn->mImagePages;
        for (uint32_t page = firstPage; page <= lastPage && page < firstPage + kGsPageCount; ++page)
        {
            if (drawn.test(page % kGsPageCount))
            {
                Wait();
                break;
            }
        }
    }
    if (mQueue->mQueued.empty())
    {
        return;
    }
    for (uint32_t page = firstPage; page <= lastPage && page < firstPage + kGsPageCount; ++page)
    {
        if (mQueuedImagePages.test(page % kGsPageCount) ||
            (sampledToo && mQueuedTexturePages.test(page % kGsPageCount)))
        {
            Flush();
            return;
        }
    }
}

void GsRasterizer::EndBatch()
{
    if (!mSerial && mPaths.mOverlap && !mWorkers.empty())
    {
        // Batches are drawn in order: the pool draws this one once the one before is drawn, while the caller queues
        // the next.
        Run(false, false);
        return;
    }
    Run(mSerial, true);
}

void GsRasterizer::Flush()
{
    if (!mQueue->mQueued.empty())
    {
        Run(mSerial, true);
    }
    Wait();
}

void GsRasterizer::Wait()
{
    if (!mDrawing)
    {
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    DrawStrips(0, mGeneration.load(std::memory_order_relaxed));
    for (uint32_t left = mStripsLeft.load(std::memory_order_acquire); left != 0;
         left = mStripsLeft.load(std::memory_order_acquire))
    {
        if (!SpinUntilChanged(mStripsLeft, left))
        {
            mStripsLeft.wait(left, std::memory_order_acquire);
        }
    }
    mDrawing = false;
    ClearBatch(*mDrawn);
    mCounts.mCallerWaitNanoseconds += Nanoseconds(std::chrono::steady_clock::now() - start);
}

void GsRasterizer::ClearBatch(Batch& batch)
{
    for (uint32_t tile : batch.mActiveTiles)
    {
        batch.mTileSegments[tile].clear();
        batch.mTileCosts[tile] = 0;
    }
    batch.mActiveTiles.clear();
    batch.mGroupPages.clear();
    batch.mGroupCount = 0;
    batch.mQueued.clear();
    batch.mVertices.clear();
    batch.mChunkCount = 0;
    batch.mCost = 0;
}

void GsRasterizer::SetupQueued(const Batch& batch, uint32_t index, GsRasterPrimitive& p)
{
    const QueuedPrimitive& q = batch.mQueued[index];
    GsRasterVertex converted[3];
    for (uint32_t i = 0; i < 3; ++i)
    {
        ConvertVertices(&batch.mVertices[q.mVertices[i]], 1, &converted[i]);
    }
    const GsRasterVertex* corners[3] = {&converted[0], &converted[1], &converted[2]};
    SetupPrimitive(q, corners, batch.mStates[q.mState], p);
}

void GsRasterizer::PrepareChunk(Batch& batch, uint32_t chunkIndex, BinScratch& scratch)
{
    Chunk& chunk = batch.mChunks[chunkIndex];
    chunk.mFirst = chunkIndex * batch.mChunkSize;
    chunk.mEnd = std::min(chunk.mFirst + batch.mChunkSize, static_cast<uint32_t>(batch.mQueued.size()));
    chunk.mIndexes.clear();
    chunk.mRuns.clear();
    // Each primitive's tiles, in primitive order; then sorted by tile, keeping that order within a tile.
    scratch.mEntries.clear();
    scratch.mTouched.clear();
    // A line's box holds many tiles it does not cross.
    const bool lineTiles = mPaths.mLineTiles;
    // A primitive's vertices are among the last queued when it was: the chunk's lie in one short run.
    uint32_t firstVertex = UINT32_MAX;
    uint32_t lastVertex = 0;
    for (uint32_t index = chunk.mFirst; index < chunk.mEnd; ++index)
    {
        for (uint32_t vertex : batch.mQueued[index].mVertices)
        {
            firstVertex = std::min(firstVertex, vertex);
            lastVertex = std::max(lastVertex, vertex);
        }
    }
    if (chunk.mFirst < chunk.mEnd)
    {
        scratch.mVertices.resize(lastVertex - firstVertex + 1);
        ConvertVertices(&batch.mVertices[firstVertex], scratch.mVertices.size(), scratch.mVertices.data());
    }
    for (uint32_t index = chunk.mFirst; index < chunk.mEnd; ++index)
    {
        GsRasterPrimitive& p = batch.mPrimitives[index];
        const QueuedPrimitive& q = batch.mQueued[index];
        const GsRasterVertex* corners[3] = {&scratch.mVertices[q.mVertices[0] - firstVertex],
                                            &scratch.mVertices[q.mVertices[1] - firstVertex],
                                            &scratch.mVertices[q.mVertices[2] - firstVertex]};
        SetupPrimitive(q, corners, batch.mStates[q.mState], p);
        const int minX = p.mMinX, maxX = p.mMaxX, minY = p.mMinY, maxY = p.mMaxY;
        if (minX > maxX || minY > maxY)
        {
            continue;
        }
        batch.mRows[index] = static_cast<uint32_t>(minY) | static_cast<uint32_t>(maxY) << 16;
        for (int ty = minY / kTileHeight; ty <= maxY / kTileHeight; ++ty)
        {
            int height = std::min(maxY, ty * kTileHeight + kTileHeight - 1) - std::max(minY, ty * kTileHeight) + 1;
            for (int tx = minX / kTileWidth; tx <= maxX / kTileWidth; ++tx)
            {
                if (lineTiles && p.mKind == kKindLine &&
                    !LineMayReach(p, tx * kTileWidth, ty * kTileHeight, tx * kTileWidth + kTileWidth - 1,
                                  ty * kTileHeight + kTileHeight - 1))
                {
                    continue;
                }
                uint32_t tile = static_cast<uint32_t>(ty * kTilesAcross + tx);
                if (scratch.mCounts[tile] == 0)
                {
                    scratch.mTouched.push_back(tile);
                }
                ++scratch.mCounts[tile];
                int width = std::min(maxX, tx * kTileWidth + kTileWidth - 1) - std::max(minX, tx * kTileWidth) + 1;
                scratch.mCosts[tile] += static_cast<uint32_t>(width * height) + kPrimitiveCost;
                scratch.mEntries.push_back(static_cast<uint64_t>(tile) << 32 | index);
            }
        }
    }
    uint32_t start = 0;
    for (uint32_t tile : scratch.mTouched)
    {
        const uint32_t count = scratch.mCounts[tile];
        chunk.mRuns.push_back(TileRun{tile, start, count, scratch.mCosts[tile]});
        // From here the count is where the tile's next index goes.
        scratch.mCounts[tile] = start;
        scratch.mCosts[tile] = 0;
        start += count;
    }
    chunk.mIndexes.resize(scratch.mEntries.size());
    for (uint64_t entry : scratch.mEntries)
    {
        uint32_t& next = scratch.mCounts[entry >> 32];
        chunk.mIndexes[next++] = static_cast<uint32_t>(entry);
    }
    for (uint32_t tile : scratch.mTouched)
    {
        scratch.mCounts[tile] = 0;
    }
}

void GsRasterizer::MergeChunks(Batch& batch)
{
    for (uint32_t c = 0; c < batch.mChunkCount; ++c)
    {
        for (const TileRun& run : batch.mChunks[c].mRuns)
        {
            GsHostVector<TileSegment>& segments = batch.mTileSegments[run.mTile];
            if (segments.empty())
            {
                batch.mActiveTiles.push_back(run.mTile);
            }
            segments.push_back(TileSegment{c, run.mStart, run.mCount});
            batch.mTileCosts[run.mTile] += run.mCost;
        }
    }
}

void GsRasterizer::Run(bool singleThread, bool wait)
{
    // Batches are drawn one after the other: this one may depend on what the last one draws.
    Wait();
    Batch& queue = *mQueue;
    const uint32_t queued = static_cast<uint32_t>(queue.mQueued.size());
    const uint32_t threads = static_cast<uint32_t>(mWorkers.size() + 1);
    // Within one tile the caller draws it at once: the pool's wake-up would cost more.
    const bool oneTile = queue.mBox[0] / kTileWidth == queue.mBox[2] / kTileWidth &&
                         queue.mBox[1] / kTileHeight == queue.mBox[3] / kTileHeight;
    if (singleThread && !mWorkers.empty() && queued >= kMinGroupedPrimitives && GroupSerialBatch(queue))
    {
        // Primitives of different groups reach no common page, so the order between them changes nothing: the pool
        // draws the groups side by side, each in queue order.
        RunGroups();
    }
    else if (singleThread)
    {
        // Primitive by primitive, each over its tiles in order: the order the hardware would follow for accesses that
        // cross tiles.
        const DrawPaths paths = ChooseDrawPaths(mPaths, false);
        for (uint32_t index = 0; index < queued; ++index)
        {
            GsRasterPrimitive& p = queue.mPrimitives[index];
            SetupQueued(queue, index, p);
            const GsDrawState& st = queue.mStates[p.mState];
            for (int ty = p.mMinY / kTileHeight; p.mMinX <= p.mMaxX && ty <= p.mMaxY / kTileHeight; ++ty)
            {
                for (int tx = p.mMinX / kTileWidth; tx <= p.mMaxX / kTileWidth; ++tx)
                {
                    int cx0 = std::max(p.mMinX, tx * kTileWidth);
                    int cx1 = std::min(p.mMaxX, tx * kTileWidth + kTileWidth - 1);
                    int cy0 = std::max(p.mMinY, ty * kTileHeight);
                    int cy1 = std::min(p.mMaxY, ty * kTileHeight + kTileHeight - 1);
                    AddCounts(mCounts, DrawInRect(mMemory, st, p, cx0, cy0, cx1, cy1, paths));
                }
            }
        }
        ClearBatch(queue);
    }
    else if (mWorkers.empty() || oneTile)
    {
        queue.mChunkSize = std::max<uint32_t>(queued, 1);
        queue.mChunkCount = 1;
        if (queue.mChunks.empty())
        {
            queue.mChunks.emplace_back();
        }
        PrepareChunk(queue, 0, *mShares[0].mScratch);
        MergeChunks(queue);
        for (uint32_t tile : queue.mActiveTiles)
        {
            AddCounts(mCounts, RunTile(queue, tile, 0, 1));
        }
        ClearBatch(queue);
    }
    else
    {
        queue.mChunkSize =
            std::max(kMinChunk, (queued + threads * kChunksPerThread - 1) / (threads * kChunksPerThread));
        queue.mChunkCount = (queued + queue.mChunkSize - 1) / queue.mChunkSize;
        if (queue.mChunks.size() < queue.mChunkCount)
        {
            queue.mChunks.resize(queue.mChunkCount);
        }
        queue.mFirstThread = wait ? 0 : 1;
        queue.mImagePages = mQueuedImagePages;
        queue.mAllPages = mQueuedImagePages | mQueuedTexturePages;
        std::swap(mQueue, mDrawn);
        mDrawing = true;
        // One more than the strips until the set-up is merged and the strips are known.
        mStripsLeft.store(1, std::memory_order_relaxed);
        mChunksLeft.store(mDrawn->mChunkCount, std::memory_order_relaxed);
        const uint32_t generation = mGeneration.load(std::memory_order_relaxed) + 1;
        mChunkClaims.store(PackClaims(generation, mDrawn->mChunkCount, 0), std::memory_order_relaxed);
        if (!wait)
        {
            ++mCounts.mOverlappedBatches;
        }
        mGeneration.store(generation, std::memory_order_release);
        CallWorkers();
        if (wait)
        {
            Wait();
        }
    }

    mStateCount = 0;
    mHaveState = false;
    mSerial = false;
    std::memset(mPageMappings, 0, sizeof mPageMappings);
    for (uint32_t page = 0; page < kGsPageCount; ++page)
    {
        mPageGroups[page] = static_cast<uint16_t>(page);
    }
    mQueuedImagePages.reset();
    mQueuedTexturePages.reset();
    mMappings.clear();
    ++mBatchSerial;
    mRecentSerials[0] = mRecentSerials[1] = mRecentSerials[2] = ~0ull;
}

bool GsRasterizer::Prepare(uint32_t thread, uint32_t generation)
{
    BinScratch& scratch = *mShares[thread].mScratch;
    uint64_t claims = mChunkClaims.load(std::memory_order_acquire);
    for (;;)
    {
        const uint32_t count = static_cast<uint32_t>(claims >> 16) & 0xFFFF;
        const uint32_t next = static_cast<uint32_t>(claims) & 0xFFFF;
        if (static_cast<uint32_t>(claims >> 32) != generation || next >= count)
        {
            break;
        }
        if (!mChunkClaims.compare_exchange_weak(claims, PackClaims(generation, count, next + 1),
                                                std::memory_order_acq_rel, std::memory_order_acquire))
        {
            continue;
        }
        // The batch cannot end while one of its chunks is unprepared: it is the one being drawn.
        Batch& batch = *mDrawn;
        PrepareChunk(batch, next, scratch);
        if (mChunksLeft.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            MergeChunks(batch);
            // Enough strips for each thread to end its share within a small part of the batch's time.
            const uint32_t tiles = static_cast<uint32_t>(batch.mActiveTiles.size());
            batch.mStripsPerTile = 1;
            while (batch.mStripsPerTile < kMaxStripsPerTile &&
                   tiles * batch.mStripsPerTile < kStripsPerThread * static_cast<uint32_t>(mThreadCount))
            {
                batch.mStripsPerTile *= 2;
            }
            const uint32_t strips = tiles * batch.mStripsPerTile;
            // Counted before they are shared: a thread still looking for work from the last batch may take one of
            // them at once, and its count must not reach 0 while the rest are undrawn.
            mStripsLeft.fetch_add(strips, std::memory_order_relaxed);
            ShareStrips(batch.mFirstThread, static_cast<uint32_t>(mThreadCount));
            mReady.store(generation, std::memory_order_release);
            mReady.notify_all();
            if (mStripsLeft.fetch_sub(1, std::memory_order_acq_rel) == 1)
            {
                mStripsLeft.notify_all();
            }
            return true;
        }
        claims = mChunkClaims.load(std::memory_order_acquire);
    }
    // The last chunk's thread merges the batch: a short wait.
    while (mReady.load(std::memory_order_acquire) != generation)
    {
        if (mGeneration.load(std::memory_order_acquire) != generation)
        {
            return false;
        }
        const uint32_t ready = mReady.load(std::memory_order_acquire);
        if (ready != generation && !SpinUntilChanged(mReady, ready))
        {
            mReady.wait(ready, std::memory_order_acquire);
        }
    }
    return true;
}

void GsRasterizer::ShareStrips(uint32_t firstThread, uint32_t threads)
{
    // Runs of the strips in the order their tiles were first drawn to, cut where the cost so far passes each
    // thread's part. The strips of a tile cost alike.
    const Batch& batch = *mDrawn;
    const uint32_t stripsPerTile = batch.mStripsPerTile;
    const uint32_t strips = static_cast<uint32_t>(batch.mActiveTiles.size()) * stripsPerTile;
    auto cost = [&batch, stripsPerTile](uint32_t strip)
    { return batch.mTileCosts[batch.mActiveTiles[strip / stripsPerTile]]; };
    uint64_t total = 0;
    for (uint32_t tile : batch.mActiveTiles)
    {
        total += batch.mTileCosts[tile];
    }
    total *= stripsPerTile;
    uint32_t next = 0;
    uint64_t sum = 0;
    for (uint32_t thread = 0; thread < firstThread; ++thread)
    {
        mShares[thread].mRange.store(PackRange(0, 0), std::memory_order_release);
    }
    const uint32_t sharing = threads - firstThread;
    for (uint32_t thread = firstThread; thread < threads; ++thread)
    {
        uint32_t end = next;
        uint64_t limit = total * (thread - firstThread + 1) / sharing;
        while (end < strips && (thread + 1 == threads || sum + cost(end) / 2 < limit))
        {
            sum += cost(end);
            ++end;
        }
        // Released with the batch's lists: a thread that takes from it sees them.
        mShares[thread].mRange.store(PackRange(next, end), std::memory_order_release);
        next = end;
    }
}

bool GsRasterizer::TakeStrip(uint32_t thread, uint32_t& strip)
{
    std::atomic<uint64_t>& own = mShares[thread].mRange;
    uint64_t range = own.load(std::memory_order_acquire);
    while (RangeNext(range) < RangeEnd(range))
    {
        if (own.compare_exchange_weak(range, PackRange(RangeNext(range) + 1, RangeEnd(range)),
                                      std::memory_order_acq_rel, std::memory_order_acquire))
        {
            strip = RangeNext(range);
            return true;
        }
    }
    // From the end of the run with the most strips left, whose owner will reach it last.
    const uint32_t threads = static_cast<uint32_t>(mThreadCount);
    for (;;)
    {
        uint32_t victim = 0;
        uint32_t most = 0;
        for (uint32_t other = 0; other < threads; ++other)
        {
            uint64_t r = mShares[other].mRange.load(std::memory_order_relaxed);
            uint32_t left = RangeNext(r) < RangeEnd(r) ? RangeEnd(r) - RangeNext(r) : 0;
            if (left > most)
            {
                most = left;
                victim = other;
            }
        }
        if (most == 0)
        {
            return false;
        }
        std::atomic<uint64_t>& share = mShares[victim].mRange;
        range = share.load(std::memory_order_acquire);
        if (RangeNext(range) < RangeEnd(range) &&
            share.compare_exchange_strong(range, PackRange(RangeNext(range), RangeEnd(range) - 1),
                                          std::memory_order_acq_rel, std::memory_order_acquire))
        {
            strip = RangeEnd(range) - 1;
            return true;
        }
    }
}

void GsRasterizer::DrawStrips(uint32_t thread, uint32_t generation)
{
    const auto start = std::chrono::steady_clock::now();
    if (Prepare(thread, generation))
    {
        uint32_t strip;
        while (TakeStrip(thread, strip))
        {
            // Taking the strip acquired the batch it belongs to, whose strip count this is.
            const Batch& batch = *mDrawn;
            uint32_t strips = batch.mStripsPerTile;
            AddCounts(mShares[thread].mCounts,
                      batch.mGroupCount != 0
                          ? RunGroup(batch, strip)
                          : RunTile(batch, batch.mActiveTiles[strip / strips], strip % strips, strips));
            if (mStripsLeft.fetch_sub(1, std::memory_order_acq_rel) == 1)
            {
                mStripsLeft.notify_all();
            }
        }
    }
    if (thread != 0)
    {
        mShares[thread].mBusyNanoseconds.fetch_add(Nanoseconds(std::chrono::steady_clock::now() - start),
                                                   std::memory_order_relaxed);
    }
}

GsRaster::DrawCounts GsRasterizer::RunTile(const Batch& batch, uint32_t tile, uint32_t strip, uint32_t strips)
{
    const int stripHeight = kTileHeight / static_cast<int>(strips);
    int tx0 = static_cast<int>(tile % kTilesAcross) * kTileWidth;
    int ty0 = static_cast<int>(tile / kTilesAcross) * kTileHeight;
    int sy0 = ty0 + static_cast<int>(strip) * stripHeight;
    const GsHostVector<TileSegment>& segments = batch.mTileSegments[tile];
    if (!segments.empty())
    {
        // A tile of a 32-bit frame is one whole page, whose lines the swizzled accesses reach in no order a
        // prefetcher can follow: ask for the strip's at once (a line holds 8 x 2 pixels).
        const uint32_t first = batch.mChunks[segments[0].mChunk].mIndexes[segments[0].mStart];
        const GsDrawState& st = batch.mStates[batch.mPrimitives[first].mState];
        if ((st.mFpsm & 0xF) <= 1)
        {
            uint32_t page = (st.mFbp + static_cast<uint32_t>(ty0 / kTileHeight) * st.mFbw +
                             static_cast<uint32_t>(tx0 / kTileWidth)) %
                            kGsPageCount;
            const uint32_t* base = reinterpret_cast<const uint32_t*>(mMemory) + static_cast<size_t>(page) * 2048;
            for (int y = sy0 & (kTileHeight - 1); y < (sy0 & (kTileHeight - 1)) + stripHeight; y += 2)
            {
                for (int x = 0; x < kTileWidth; x += 8)
                {
                    __builtin_prefetch(base + gGsPageOffsets.mCt32[y][x], 1);
                }
            }
        }
    }
    // A parallel batch holds no primitive whose texture shares a page with what it draws.
    const DrawPaths paths = ChooseDrawPaths(mPaths, true);
    DrawCounts counts{};
    for (const TileSegment& segment : segments)
    {
        const uint32_t* indexes = batch.mChunks[segment.mChunk].mIndexes.data() + segment.mStart;
        for (uint32_t k = 0; k < segment.mCount; ++k)
        {
            if (k + 2 < segment.mCount)
            {
                // The set-up of a primitive two ahead, written by whichever thread set up its chunk.
                const char* ahead = reinterpret_cast<const char*>(&batch.mPrimitives[indexes[k + 2]]);
                for (size_t line = 0; line < sizeof(GsRasterPrimitive); line += 64)
                {
                    __builtin_prefetch(ahead + line);
                }
            }
            const uint32_t rows = batch.mRows[indexes[k]];
            int cy0 = std::max(static_cast<int>(rows & 0xFFFF), sy0);
            int cy1 = std::min(static_cast<int>(rows >> 16), sy0 + stripHeight - 1);
            if (cy0 > cy1)
            {
                continue;
            }
            const GsRasterPrimitive& p = batch.mPrimitives[indexes[k]];
            int cx0 = std::max(p.mMinX, tx0);
            int cx1 = std::min(p.mMaxX, tx0 + kTileWidth - 1);
            DrawCounts drawn = DrawInRect(mMemory, batch.mStates[p.mState], p, cx0, cy0, cx1, cy1, paths);
            counts.mSpans += drawn.mSpans;
            counts.mFusedSpans += drawn.mFusedSpans;
            counts.mCommonSpans += drawn.mCommonSpans;
            counts.mFilledSpans += drawn.mFilledSpans;
            counts.mBlendedDepthSpans += drawn.mBlendedDepthSpans;
        }
    }
    return counts;
}
