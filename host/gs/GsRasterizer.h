#pragma once

#include "host/gs/Gs.h"
#include "host/gs/GsHostAllocator.h"
#include "host/gs/GsTexture.h"

#include <atomic>
#include <bitset>
#include <cstdint>
#include <memory>
#include <pthread.h>
#include <vector>

// The state a primitive is drawn with, taken from the context-1 registers when the primitive is kicked.
struct GsDrawState
{
    // FRAME
    uint32_t mFbp;
    uint32_t mFbw;
    uint32_t mFpsm;
    uint32_t mFbmsk;
    // ZBUF
    uint32_t mZbp;
    uint32_t mZpsm;
    bool mZmsk;
    // TEST
    bool mAte;
    uint32_t mAtst;
    uint32_t mAref;
    uint32_t mAfail;
    bool mZte;
    uint32_t mZtst;
    // ALPHA, COLCLAMP, FBA
    uint32_t mBlendA;
    uint32_t mBlendB;
    uint32_t mBlendC;
    uint32_t mBlendD;
    uint32_t mFix;
    bool mColclamp;
    bool mFba;
    // TEX0, TEX1, CLAMP, MIPTBP1, TEXA
    uint32_t mTfx;
    bool mTcc;
    bool mLcm;
    uint32_t mMxl;
    uint32_t mMmag;
    uint32_t mMmin;
    uint32_t mL;
    // K in 1/16.
    int32_t mK;
    GsTextureSetup mTexture;
    // FOGCOL as 0x00BBGGRR.
    uint32_t mFogcol;
    // SCISSOR: x0, x1, y0, y1 inclusive.
    int32_t mScissor[4];
    uint32_t mClut[256];
    // Derived by GsPrepareDrawState.
    int32_t mBlendSourceAB;
    int32_t mBlendDestAB;
    int32_t mBlendSourceD;
    int32_t mBlendDestD;
    bool mFixedSampling;
    uint32_t mFixedLevel;
    bool mFixedBilinear;
};

// Fills the derived fields of a state whose register fields are set.
void GsPrepareDrawState(GsDrawState& state);

// A vertex after XYOFFSET: window position in 12.4 and its attributes.
struct GsRasterVertex
{
    int32_t mX;
    int32_t mY;
    double mZ;
    double mF;
    double mR;
    double mG;
    double mB;
    double mA;
    double mS;
    double mT;
    double mQ;
    // Texels (UV register / 16).
    double mU;
    double mV;
};

enum GsAttribute : uint32_t
{
    kGsAttrR,
    kGsAttrG,
    kGsAttrB,
    kGsAttrA,
    kGsAttrZ,
    kGsAttrF,
    kGsAttrS,
    kGsAttrT,
    kGsAttrQ,
    kGsAttrU,
    kGsAttrV,
    kGsAttrCount,
};

struct GsRasterPrimitive
{
    uint32_t mKind;
    // PRIM bits (IIP, TME, FGE, ABE, FST).
    uint32_t mPrim;
    uint32_t mState;
    // Pixel box, inclusive, inside the scissor.
    int32_t mMinX;
    int32_t mMinY;
    int32_t mMaxX;
    int32_t mMaxY;
    // Triangles: edge functions a X + b Y + c >= 0 inside, X and Y in 12.4, the fill rule folded into c.
    int64_t mEdge[3][3];
    // Attribute planes: value at pixel (x, y) = p[0] + p[1] x + p[2] y. Lines: value at t = p[0] + p[1] t.
    double mPlane[kGsAttrCount][3];
    // Lines: end points in 12.4 window coordinates.
    int32_t mLine[4];
};

namespace GsRaster
{
struct DrawCounts;
}

// The 2048 x 2048 pixel drawing space in 64 x 32 tiles.
inline constexpr uint32_t kGsTileCount = (2048 / 64) * (2048 / 32);

// The fast forms the rasterizer may use. Each gives the bits of the general path it stands for; turning one off is for
// the tests that compare them, and for telling which one is at fault.
struct GsRasterPaths
{
    // The fused span for the common textured case. It is written in the vector forms, so it runs only with mVector.
    bool mFusedSpan = true;
    // The SSE2 forms of the span arithmetic; off selects the scalar forms, which define the results.
    bool mVector = true;
    // The pixel operations specialised for what most primitives draw into: a 32- or 24-bit frame (under any write
    // mask) and a 32- or 24-bit depth buffer, with no alpha test that changes what is written.
    bool mCommonPixels = true;
    // The pool's threads draw the front of a long queue, and a batch that a primitive's hazards end, while the caller
    // goes on queuing behind it; off, a queue is drawn only when it is flushed or ended.
    bool mOverlap = true;
    // Flat sprites without texture, blend, fog or depth test through the common pixel operations, filled as
    // rectangles: whole 8 x 8 blocks of the frame and depth as runs of words. Only with mCommonPixels.
    bool mFillSprites = true;
    // The fused span also serves primitives that test or write a 32- or 24-bit depth buffer. Only with mFusedSpan.
    bool mFusedDepth = true;
    // Blended, depth-tested spans of flat or Gouraud colour without texture or fog through the common pixel
    // operations, four pixels at a time under the depth test's pass mask. Only with mCommonPixels and mVector.
    bool mBlendedDepth = true;
    // The AVX2 forms of the fused span and of the span arithmetic, eight pixels at a time, where the processor's
    // feature bits show AVX2; off, or without it, the SSE2 forms. Only with mVector.
    bool mWide = true;
    // Lines are binned to the tiles they cross; off, to every tile of their box.
    bool mLineTiles = true;
    // The colour steps that leave a pixel's colour as it is are skipped: DECAL with the texture's alpha and no fog
    // gives the texel, a blend of A = B and D = Cs the source. The post-process passes copy texels so. Only with
    // mVector.
    bool mPassThrough = true;
    // A nearest span that reads one texel a pixel, along a row that no wrap moves, reads its texels page column by
    // page column without finding each coordinate. Only with mVector.
    bool mTexelForPixel = true;
};

// What the rasterizer drew since it was made or its counts were reset: spans in all, those the fused span drew, and
// those the common pixel operations drew.
struct GsRasterCounts
{
    uint64_t mSpans = 0;
    uint64_t mFusedSpans = 0;
    uint64_t mCommonSpans = 0;
    // Spans of flat sprites filled as rectangles.
    uint64_t mFilledSpans = 0;
    // Spans of the blended, depth-tested pixel operations.
    uint64_t mBlendedDepthSpans = 0;
    // Batches the pool's threads began while the caller went on queuing.
    uint64_t mOverlappedBatches = 0;
    // Primitives queued, and those of them queued to be drawn alone (by one thread, in their order).
    uint64_t mPrimitives = 0;
    uint64_t mAlonePrimitives = 0;
    // Time the pool's threads spent setting up, binning and drawing, summed over the threads; and the time the
    // caller spent waiting for the pool (helping it draw, or idle), which is time it did not spend feeding.
    uint64_t mPoolBusyNanoseconds = 0;
    uint64_t mCallerWaitNanoseconds = 0;
};

// Queues primitives as their raw vertices and a state index, and on flush sets them up, bins them into 64 x 32 pixel
// tiles (one CT32 page each) and draws them, in strips of a tile's rows, on a pool of threads: set-up and binning
// run in chunks of the queue, and each tile's list is the chunks' lists merged in primitive order. A strip is drawn by
// one thread in primitive order, so every pixel sees the same sequence of operations whatever the thread count.
// Primitives whose memory accesses could reach another strip's pixels (a texture read of pages the queue writes, a
// frame and a depth buffer sharing pages) go into batches of their own, drawn one after the other; a primitive that
// reads what it writes itself, or whose frame or depth box reaches the same memory from two of its tiles, is drawn
// alone by one thread in its order (primitives drawn alone that share no page with each other by different threads
// side by side). The pages are judged once per state from what the state can reach (its scissor box, its
// texture's levels); only a state that could make a primitive draw alone is judged primitive by primitive, from the
// primitive's own box.
//
// Once a parallel queue holds enough work and the pool is idle, the pool starts drawing it while the caller queues
// what follows into a second batch; batches are drawn one after the other, and whatever touches memory from outside
// (a flush, a transfer, a CLUT load) first waits for the batch being drawn where it shares pages with it.
//
// Each thread starts a batch on a run of strips of about equal cost, the same run flush after flush while the scene
// stays alike, so that a tile's pages stay in one core's caches; a thread done with its run takes strips from the end
// of the others' runs. Called from one thread at a time; the pool's threads are its own.
class GsRasterizer
{
public:
    explicit GsRasterizer(uint8_t* memory);
    ~GsRasterizer();

    void SetThreadCount(int count);
    int GetThreadCount() const { return mThreadCount; }

    // Draws what is queued with the paths it was queued under, then takes the new ones.
    void SetPaths(const GsRasterPaths& paths);
    const GsRasterPaths& GetPaths() const { return mPaths; }

    GsRasterCounts GetCounts() const;
    void ResetCounts();

    // Queues a primitive (kind 0 triangle, 1 sprite, 2 line) of the given vertices as the GS holds them, placed by
    // XYOFFSET (offsetX, offsetY in 12.4), with the given state; states with the same generation number are the same.
    // Each vertex comes with the GS's serial number for it: a vertex that the last primitives shared is queued once.
    void Submit(uint32_t kind, uint32_t prim, const GsVertex* vertices, const uint64_t* vertexSerials, int32_t offsetX,
                int32_t offsetY, const GsDrawState& state, uint64_t stateGeneration);

    // Makes sure nothing queued touches blocks [firstBlock, firstBlock + count) (wrapping at the end of memory)
    // before the caller reads or writes them directly (transfers, CLUT loads).
    void PrepareMemoryAccess(uint32_t firstBlock, uint32_t count);
    // The same before the caller only reads them (CLUT loads): only what the queue draws into them must be drawn
    // first; what it samples from them stays as it is.
    void PrepareMemoryRead(uint32_t firstBlock, uint32_t count);

    void Flush();

    uint32_t GetQueuedCount() const { return static_cast<uint32_t>(mQueue->mQueued.size()); }

private:
    using PageSet = std::bitset<kGsPageCount>;

    // A queued primitive: set up on the drawing threads from its vertices, the batch's mVertices[mVertices[i]].
    struct QueuedPrimitive
    {
        uint8_t mKind;
        // A textured sprite with S, T and Q: its texel coordinates come from S / Q and T / Q at its corners.
        bool mSpriteStq;
        // PRIM's 11 bits.
        uint16_t mPrim;
        uint16_t mState;
        // XYOFFSET's 16-bit fields.
        uint16_t mOffsetX;
        uint16_t mOffsetY;
        uint32_t mVertices[3];
    };

    // A run of a chunk's binned primitives that lie in one tile.
    struct TileRun
    {
        uint32_t mTile;
        uint32_t mStart;
        uint32_t mCount;
        uint32_t mCost;
    };

    // A run of the queue set up and binned by one thread: its primitives' indexes sorted by tile, each tile's in
    // primitive order.
    struct Chunk
    {
        uint32_t mFirst = 0;
        uint32_t mEnd = 0;
        GsHostVector<uint32_t> mIndexes;
        GsHostVector<TileRun> mRuns;
    };

    // Where a tile's primitives lie: a run of one chunk.
    struct TileSegment
    {
        uint32_t mChunk;
        uint32_t mStart;
        uint32_t mCount;
    };

    // What a state can reach, whatever its primitives: the pages of its frame and depth buffer inside its scissor box
    // (frame pages first), and its texture's pages at every level it may sample.
    struct Footprint : GsHostAllocated
    {
        // The state's fields the pages depend on.
        GsHostVector<uint32_t> mKey;
        uint64_t mHash = 0;
        GsHostVector<uint16_t> mImagePages;
        size_t mFramePages = 0;
        PageSet mTexturePages;
        // Some primitive of the state could have to be drawn alone: its primitives are judged one by one.
        bool mExact = false;
        // The serial number of the batch whose pages hold this footprint's.
        uint64_t mBatch = 0;
        uint64_t mLastUse = 0;
    };

    // A thread's working arrays for binning a chunk.
    struct BinScratch : GsHostAllocated
    {
        uint32_t mCounts[kGsTileCount] = {};
        uint32_t mCosts[kGsTileCount] = {};
        GsHostVector<uint32_t> mTouched;
        GsHostVector<uint64_t> mEntries;
        // The chunk's vertices, each converted once for the primitives that share it.
        GsHostVector<GsRasterVertex> mVertices;
    };

    // What a batch's drawing reads: filled by the caller while queued, read by the drawing threads once begun.
    struct Batch : GsHostAllocated
    {
        Batch();

        GsHostVector<QueuedPrimitive> mQueued;
        GsHostVector<GsVertex> mVertices;
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        ~Batch();

        // The queue's primitives once set up, index for index, and their first and last rows (low and high 16 bits):
        // a strip passes over the primitives of its tile that miss it without reading their set-up. Room for a whole
        // queue is mapped outside the engine's heap at once (pages cost memory only once written): the stand-in's
        // own memory must not take the program's arena, where tens of megabytes in one piece may not be found.
        GsRasterPrimitive* mPrimitives = nullptr;
        uint32_t* mRows = nullptr;
        GsHostVector<GsDrawState> mStates;
        GsHostVector<Chunk> mChunks;
        uint32_t mChunkCount = 0;
        uint32_t mChunkSize = 0;
        // The first thread given strips (1 when the caller goes on queuing).
        uint32_t mFirstThread = 0;
        GsHostVector<TileSegment> mTileSegments[kGsTileCount];
        // What a tile costs to draw, as far as its primitives' boxes tell: the pixels they cover in it, and a setup
        // cost for each.
        uint32_t mTileCosts[kGsTileCount] = {};
        // The queue's cost as estimated from its primitives' vertices while queued, and the box of their pixels.
        uint64_t mCost = 0;
        int32_t mBox[4] = {};
        GsHostVector<uint32_t> mActiveTiles;
        uint32_t mStripsPerTile = 1;
        // The pages it draws into, and those and the pages it samples.
        PageSet mImagePages;
        PageSet mAllPages;
        // In a batch of primitives drawn alone, a page each primitive reaches (0xFFFF for one not judged by its own
        // pages): primitives whose pages join up through shared pages form one group.
        GsHostVector<uint16_t> mGroupPages;
        // A batch of primitives drawn alone, split into groups that share no page, is drawn group by group side by
        // side: group g is mGroupOrder[mGroupStarts[g]] up to mGroupOrder[mGroupStarts[g + 1]], in queue order. No
        // groups: the batch is drawn by tiles.
        uint32_t mGroupCount = 0;
        GsHostVector<uint32_t> mGroupOrder;
        GsHostVector<uint32_t> mGroupStarts;
    };

    // Splits a batch of primitives drawn alone into the groups that share no page; false when it makes one group.
    bool GroupSerialBatch(Batch& batch);
    // The batch's groups handed to the pool, each drawn by one thread in queue order; returns once all are drawn.
    void RunGroups();
    GsRaster::DrawCounts RunGroup(const Batch& batch, uint32_t group);
    // The page that names the group of pages the page has joined in the queue being built.
    uint16_t FindPageGroup(uint16_t page);
    // Joins the groups of the pages the scratch members hold (the primitive just judged); returns one of them.
    uint16_t JoinScratchPages();
    // Flushes when the queue draws into the blocks' pages or, with sampledToo, samples them.
    void FlushIfQueued(uint32_t firstBlock, uint32_t count, bool sampledToo);
    void SetupTriangle(GsRasterPrimitive& p, const GsRasterVertex* v, bool gouraud, bool textured);
    void SetupSprite(GsRasterPrimitive& p, const GsRasterVertex* v, bool textured);
    void SetupLine(GsRasterPrimitive& p, const GsRasterVertex* v, bool gouraud, bool textured);
    // The vertices as set-up reads them, before XYOFFSET.
    static void ConvertVertices(const GsVertex* from, size_t count, GsRasterVertex* to);
    // Sets up a queued primitive from its converted vertices, clipped to its scissor box (empty when it draws
    // nothing).
    void SetupPrimitive(const QueuedPrimitive& q, const GsRasterVertex* const* corners, const GsDrawState& state,
                        GsRasterPrimitive& p);
    void SetupQueued(const Batch& batch, uint32_t index, GsRasterPrimitive& p);
    // Sets up and bins a chunk of the batch being drawn.
    void PrepareChunk(Batch& batch, uint32_t chunk, BinScratch& scratch);
    // The chunks' tile runs in chunk order: the tiles' lists, their costs and the active tiles.
    void MergeChunks(Batch& batch);
    // Appends a judged primitive to the queue, with the box round its vertices; may begin the queue's drawing.
    void QueuePrimitive(uint32_t kind, uint32_t prim, bool spriteStq, const GsVertex* vertices,
                        const uint64_t* vertexSerials, uint32_t count, int32_t offsetX, int32_t offsetY, int32_t minX,
                        int32_t minY, int32_t maxX, int32_t maxY);
    Footprint& FindFootprint(const GsDrawState& state, bool textured);
    bool FootprintConflicts(const Footprint& footprint, const GsDrawState& state);
    void RecordFootprint(Footprint& footprint, const GsDrawState& state);
    bool CheckHazards(const GsRasterPrimitive& p, const GsDrawState& state, bool& alone);
    // The pages a set-up primitive samples, as CheckHazards judges them: none for one that samples only its own pixels.
    void CollectSampledPages(const GsRasterPrimitive& p, const GsDrawState& state, PageSet& pages) const;
    // Queues a primitive of a serial queue as the last one drawn alone, when its own set-up shows that it reaches no
    // page that one did not: its judgement would add nothing, and in a serial batch it is drawn in order among the
    // primitives its pages meet, alone or not. False, with nothing queued, when it may reach other pages.
    bool QueueLikeLastAlone(uint32_t kind, uint32_t prim, bool spriteStq, const GsVertex* vertices,
                            const uint64_t* vertexSerials, uint32_t count, int32_t offsetX, int32_t offsetY,
                            int32_t minX, int32_t minY, int32_t maxX, int32_t maxY, const GsDrawState& state);
    bool CheckScratchHazards(const GsDrawState& state, bool overlapsItself, bool& alone);
    void RecordAccesses(const GsDrawState& state);
    // With p null, every texel the state's levels can reach.
    void CollectTexturePages(const GsRasterPrimitive* p, const GsDrawState& state, PageSet& pages) const;
    // The pages the state's levels reach from level-0 coordinates in [minU, maxU] x [minV, maxV] (whole: any).
    void CollectTexelBoxPages(const GsDrawState& state, double minU, double maxU, double minV, double maxV, bool whole,
                              PageSet& pages) const;
    // True when the box reaches some memory from two of its pages.
    bool CollectImagePages(uint32_t base, uint32_t bw, uint32_t psm, int32_t minX, int32_t minY, int32_t maxX,
                           int32_t maxY, GsHostVector<uint16_t>& pages) const;
    uint16_t MappingId(uint32_t kind, uint32_t base, uint32_t bw, uint32_t psm);
    // Draws the queue; with wait false, a parallel queue is only begun, and the caller goes on.
    void Run(bool singleThread, bool wait);
    // Ends the queue's batch where the next primitive may not join it: handed to the pool when it may draw while the
    // caller goes on, else drawn.
    void EndBatch();
    // Waits for the batch being drawn, helping to draw it.
    void Wait();
    void ClearBatch(Batch& batch);
    void ShareStrips(uint32_t firstThread, uint32_t threads);
    bool TakeStrip(uint32_t thread, uint32_t& strip);
    // Takes part in the batch of the given generation: its set-up and binning, then its strips.
    void DrawStrips(uint32_t thread, uint32_t generation);
    // Sets up, bins and merges the chunks of the batch of the given generation that nobody has taken; true when the
    // batch's strips are ready to draw, false when a later batch has begun.
    bool Prepare(uint32_t thread, uint32_t generation);
    GsRaster::DrawCounts RunTile(const Batch& batch, uint32_t tile, uint32_t strip, uint32_t strips);
    static void AddCounts(GsRasterCounts& counts, const GsRaster::DrawCounts& drawn);
    void WorkerLoop(uint32_t thread, uint32_t seen);
    void CallWorkers();

    uint8_t* mMemory;
    GsRasterPaths mPaths;
    // The batch being queued, and the one the pool draws (or drew last): each the other of the two.
    std::unique_ptr<Batch> mQueue;
    std::unique_ptr<Batch> mDrawn;
    // The pool has not finished mDrawn.
    bool mDrawing = false;
    uint32_t mStateCount = 0;
    bool mHaveState = false;
    uint64_t mStateGeneration = 0;
    // The mapping (frame or depth image) through which the queue reads or writes each page, 0 for none; kMixed
    // when several do.
    uint16_t mPageMappings[kGsPageCount] = {};
    PageSet mQueuedImagePages;
    PageSet mQueuedTexturePages;
    // The pages the primitives drawn alone in the queue join up, as a forest: each page's parent, a root its own.
    uint16_t mPageGroups[kGsPageCount] = {};
    // The group page of the primitive being queued (0xFFFF unless it is drawn alone).
    uint16_t mNextGroupPage = 0xFFFF;
    GsHostVector<uint64_t> mMappings;
    GsHostVector<uint16_t> mScratchPages;
    PageSet mScratchTexturePages;
    size_t mScratchFramePages = 0;
    bool mSerial = false;
    // States' footprints, the most recent few; the one of the state and texturing last queued.
    GsHostVector<std::unique_ptr<Footprint>> mFootprints;
    Footprint* mFootprint = nullptr;
    bool mFootprintTextured = false;
    uint64_t mFootprintUses = 0;
    GsHostVector<uint32_t> mScratchKey;
    // Counts the batches queued: a footprint recorded in batch n is in its pages.
    uint64_t mBatchSerial = 1;
    // The serial numbers and queue positions of the vertices the last primitives used.
    uint64_t mRecentSerials[3] = {~0ull, ~0ull, ~0ull};
    uint32_t mRecentIndexes[3] = {};
    uint32_t mRecentNext = 0;
    // The tiles of the last primitive judged from its box, with its state's generation, its texturing and its batch
    // (0: none).
    int32_t mLastTiles[4] = {};
    uint64_t mLastTilesGeneration = 0;
    bool mLastTilesTextured = false;
    uint64_t mLastTilesBatch = 0;
    // The last primitive judged alone from its own set-up: its batch (0: none), its state's generation and its
    // texturing, the tiles of its pixel box, the pages it samples and the page of the group it joined.
    uint64_t mLastAloneBatch = 0;
    uint64_t mLastAloneGeneration = 0;
    bool mLastAloneTextured = false;
    int32_t mLastAloneTiles[4] = {};
    PageSet mLastAloneTexturePages;
    uint16_t mLastAloneGroupPage = 0xFFFF;
    // A box of level-0 texel coordinates whose pages lie in mLastAloneTexturePages (minU, maxU, minV, maxV).
    bool mLastAloneBoxValid = false;
    double mLastAloneBox[4] = {};

    // The strips a drawing thread (the caller's first) was given and nobody has begun: [next, end), strip s being
    // strip s % mStripsPerTile of tile mActiveTiles[s / mStripsPerTile], packed in one word so that its owner, from
    // the front, and the others, from the back, take them with one compare-and-swap. Each on a cache line of its
    // own.
    struct alignas(64) StripShare : GsHostAllocated
    {
        std::atomic<uint64_t> mRange{0};
        // What the thread drew, written by it alone.
        GsRasterCounts mCounts;
        // Its time in batches, which it may add to after the caller has seen the batch end.
        std::atomic<uint64_t> mBusyNanoseconds{0};
        std::unique_ptr<BinScratch> mScratch = std::make_unique<BinScratch>();
    };

    int mThreadCount = 1;
    GsHostVector<pthread_t> mWorkers;
    // What each worker starts from, alive until it is joined.
    struct WorkerStart
    {
        GsRasterizer* mRasterizer;
        uint32_t mThread;
        uint32_t mSeen;
    };
    GsHostVector<WorkerStart> mWorkerStarts;
    static void* RunWorker(void* start);
    std::unique_ptr<StripShare[]> mShares;
    // What idle workers watch: written once a batch.
    alignas(64) std::atomic<uint32_t> mGeneration{0};
    std::atomic<bool> mQuit{false};
    // What sleeping workers wait on: changed for each batch, and when the caller starts to queue one.
    std::atomic<uint32_t> mCalls{0};
    // Strips of the batch not yet drawn to the end, and one more until its set-up is merged: what the caller waits on.
    alignas(64) std::atomic<uint32_t> mStripsLeft{0};
    // The chunks of set-up still to take: the batch's generation (high 32 bits), the chunk count (bits 16-31) and the
    // next chunk (low 16 bits), taken with one compare-and-swap.
    alignas(64) std::atomic<uint64_t> mChunkClaims{0};
    std::atomic<uint32_t> mChunksLeft{0};
    // The generation of the last batch whose strips are ready to draw.
    alignas(64) std::atomic<uint32_t> mReady{0};
    // What the caller's thread drew outside the shared batches, and what retired threads drew.
    GsRasterCounts mCounts;
};
