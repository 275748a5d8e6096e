// The rasterizer's page bookkeeping: which pages a primitive's frame, depth and texture reach, the hazards between
// what the queue writes and what a new primitive reads or writes, and the cached footprints of states that come back.
// Judging by these pages is what keeps apart the primitives that the tiles and strips of GsRasterizer.cpp may not
// draw side by side.

#include "host/gs/GsRasterizerInternal.h"

#include <algorithm>
#include <bitset>
#include <cstring>

using namespace GsRaster;

namespace
{
constexpr uint16_t kMixedMapping = 0xFFFF;
// States' footprints kept for the states that come back (a mesh's layers, frame after frame; the screen effect's
// pass over each of a frame's pages).
constexpr size_t kFootprintCache = 512;
// How far past its coordinate range nearest sampling may read, in texels of the level.
constexpr double kNearestSlack = 0.125;
// Region-repeat coordinate runs up to this long are mapped texel by texel to find the texels they reach.
constexpr int64_t kRegionRepeatWalk = 512;

// The keys of a state's frame and depth mappings, as MappingId takes them.
uint64_t FrameMappingKey(const GsDrawState& st)
{
    return static_cast<uint64_t>(st.mFpsm) << 40 | static_cast<uint64_t>(st.mFbw) << 32 | st.mFbp;
}

uint64_t ZMappingKey(const GsDrawState& st)
{
    return static_cast<uint64_t>(1) << 48 | static_cast<uint64_t>(st.mZpsm | 0x30) << 40 |
           static_cast<uint64_t>(st.mFbw) << 32 | st.mZbp;
}

// A sprite that samples, texel for pixel, the very words it draws: its texture is its 32-bit frame (same base, same
// width, a format read through the frame's arrangement), nearest at level 0, one texel per pixel with each pixel's
// sample inside its own texel, no wrapping within its box, and no depth buffer. Each pixel reads its own word before
// writing it, so the sprite reaches no pixel but its own: it may be drawn tile by tile like one that samples nothing.
bool SamplesOnlyItsOwnPixels(const GsRasterPrimitive& p, const GsDrawState& st)
{
    const GsTextureSetup& tex = st.mTexture;
    const GsTextureLevel& level = tex.mLevels[0];
    if (p.mKind != kKindSprite || (p.mPrim & kPrimTme) == 0 || (p.mPrim & kPrimFst) == 0 || UsesDepth(st) ||
        (st.mFpsm != kGsPsmCt32 && st.mFpsm != kGsPsmCt24) ||
        (tex.mPsm != kGsPsmCt32 && tex.mPsm != kGsPsmCt24 && tex.mPsm != kGsPsmT8H) || st.mMmag != 0 || st.mMmin != 0 ||
        st.mMxl != 0 || tex.mWms > 1 || tex.mWmt > 1 || level.mBase != st.mFbp * 2048u || level.mPagesPerRow != st.mFbw)
    {
        return false;
    }
    if (p.mMinX < 0 || p.mMinY < 0 || p.mMaxX >= level.mWidth || p.mMaxY >= level.mHeight)
    {
        return false;
    }
    const double* u = p.mPlane[kGsAttrU];
    const double* v = p.mPlane[kGsAttrV];
    return u[1] == 1.0 && u[2] == 0.0 && v[1] == 0.0 && v[2] == 1.0 && u[0] >= 0.0 && u[0] < 1.0 && v[0] >= 0.0 &&
           v[0] < 1.0;
}
} // namespace

uint16_t GsRasterizer::MappingId(uint32_t kind, uint32_t base, uint32_t bw, uint32_t psm)
{
    uint64_t key =
        static_cast<uint64_t>(kind) << 48 | static_cast<uint64_t>(psm) << 40 | static_cast<uint64_t>(bw) << 32 | base;
    for (size_t i = 0; i < mMappings.size(); ++i)
    {
        if (mMappings[i] == key)
        {
            return static_cast<uint16_t>(i + 1);
        }
    }
    mMappings.push_back(key);
    return static_cast<uint16_t>(mMappings.size());
}

bool GsRasterizer::CollectImagePages(uint32_t basePage, uint32_t bw, uint32_t psm, int32_t minX, int32_t minY,
                                     int32_t maxX, int32_t maxY, GsHostVector<uint16_t>& pages) const
{
    const GsPsmLayout* layout = GsGetPsmLayout(psm);
    if (layout == nullptr)
    {
        return false;
    }
    uint32_t pagesPerRow = bw * 64 / layout->mPageWidth;
    uint32_t firstColumn = static_cast<uint32_t>(minX) / layout->mPageWidth;
    uint32_t lastColumn = static_cast<uint32_t>(maxX) / layout->mPageWidth;
    uint32_t firstRow = static_cast<uint32_t>(minY) / layout->mPageHeight;
    uint32_t lastRow = static_cast<uint32_t>(maxY) / layout->mPageHeight;
    for (uint32_t py = firstRow; py <= lastRow; ++py)
    {
        for (uint32_t px = firstColumn; px <= lastColumn; ++px)
        {
            pages.push_back(static_cast<uint16_t>((basePage + py * pagesPerRow + px) % kGsPageCount));
        }
    }
    // Past the buffer's width a row of pages runs into the next one, and past the last page memory wraps.
    return lastColumn >= pagesPerRow || (lastRow - firstRow) * pagesPerRow + (lastColumn - firstColumn) >= kGsPageCount;
}

void GsRasterizer::CollectTexturePages(const GsRasterPrimitive* primitive, const GsDrawState& st, PageSet& pages) const
{
    // The texel rectangle the primitive can reach at level 0, from its coordinates at the vertices (perspective
    // interpolation stays between them when Q keeps its sign), then widened for filtering.
    double minU = 0, maxU = 0, minV = 0, maxV = 0;
    bool whole = primitive == nullptr;
    int32_t width = st.mTexture.mLevels[0].mWidth;
    int32_t height = st.mTexture.mLevels[0].mHeight;
    if (primitive != nullptr && (primitive->mKind == kKindTriangle || primitive->mKind == kKindSprite))
    {
        const GsRasterPrimitive& p = *primitive;
        if (p.mKind == kKindSprite)
        {
            // The sample points of the sprite's corner pixels: each pixel samples at its own corner, so the box's
            // far edge is never sampled (taking it would reach the next texel, and at a page's edge the next page).
            for (int i = 0; i < 4; ++i)
            {
                double x = (i & 1) ? p.mMaxX : p.mMinX;
                double y = (i & 2) ? p.mMaxY : p.mMinY;
                double u = p.mPlane[kGsAttrU][0] + p.mPlane[kGsAttrU][1] * x;
                double v = p.mPlane[kGsAttrV][0] + p.mPlane[kGsAttrV][2] * y;
                minU = i == 0 ? u : std::min(minU, u);
                maxU = i == 0 ? u : std::max(maxU, u);
                minV = i == 0 ? v : std::min(minV, v);
                maxV = i == 0 ? v : std::max(maxV, v);
            }
        }
        else
        {
            // Triangles: the box corners bound the plane values of a linear attribute inside the triangle.
            double corners[4][2] = {{static_cast<double>(p.mMinX), static_cast<double>(p.mMinY)},
                                    {static_cast<double>(p.mMaxX), static_cast<double>(p.mMinY)},
                                    {static_cast<double>(p.mMinX), static_cast<double>(p.mMaxY)},
                                    {static_cast<double>(p.mMaxX), static_cast<double>(p.mMaxY)}};
            for (int i = 0; i < 4; ++i)
            {
                double x = corners[i][0], y = corners[i][1];
                double u, v;
                if ((p.mPrim & kPrimFst) != 0)
                {
                    u = p.mPlane[kGsAttrU][0] + p.mPlane[kGsAttrU][1] * x + p.mPlane[kGsAttrU][2] * y;
                    v = p.mPlane[kGsAttrV][0] + p.mPlane[kGsAttrV][1] * x + p.mPlane[kGsAttrV][2] * y;
                }
                else
                {
                    double q = p.mPlane[kGsAttrQ][0] + p.mPlane[kGsAttrQ][1] * x + p.mPlane[kGsAttrQ][2] * y;
                    if (!(std::fabs(q) > 1e-20))
                    {
                        whole = true;
                        break;
                    }
                    u = (p.mPlane[kGsAttrS][0] + p.mPlane[kGsAttrS][1] * x + p.mPlane[kGsAttrS][2] * y) / q * width;
                    v = (p.mPlane[kGsAttrT][0] + p.mPlane[kGsAttrT][1] * x + p.mPlane[kGsAttrT][2] * y) / q * height;
                }
                minU = i == 0 ? u : std::min(minU, u);
                maxU = i == 0 ? u : std::max(maxU, u);
                minV = i == 0 ? v : std::min(minV, v);
                maxV = i == 0 ? v : std::max(maxV, v);
            }
            if (!whole && (p.mPrim & kPrimFst) == 0)
            {
                // Q changing sign inside the box makes S / Q unbounded.
                double q0 = p.mPlane[kGsAttrQ][0] + p.mPlane[kGsAttrQ][1] * p.mMinX + p.mPlane[kGsAttrQ][2] * p.mMinY;
                for (int i = 1; i < 4; ++i)
                {
                    double x = corners[i][0], y = corners[i][1];
                    double q = p.mPlane[kGsAttrQ][0] + p.mPlane[kGsAttrQ][1] * x + p.mPlane[kGsAttrQ][2] * y;
                    if ((q > 0) != (q0 > 0))
                    {
                        whole = true;
                    }
                }
            }
        }
    }
    else
    {
        whole = true;
    }
    CollectTexelBoxPages(st, minU, maxU, minV, maxV, whole, pages);
}

void GsRasterizer::CollectTexelBoxPages(const GsDrawState& st, double minU, double maxU, double minV, double maxV,
                                        bool whole, PageSet& pages) const
{
    const GsTextureSetup& tex = st.mTexture;
    const GsPsmLayout* layout = GsGetPsmLayout(tex.mPsm);
    if (layout == nullptr)
    {
        return;
    }
    if (!(std::fabs(minU) < 1e6 && std::fabs(maxU) < 1e6 && std::fabs(minV) < 1e6 && std::fabs(maxV) < 1e6))
    {
        whole = true;
    }
    // The texels a level's sampling can reach along one axis, from the level-0 coordinate range [lo, hi]: the
    // level's coordinates are those halved once per level, and a bilinear sample reads from half a texel below, which
    // at a level's own scale is a whole texel either side of the range. Nearest sampling within each level reads the
    // texel under the coordinate: an eighth of a texel either side covers the sampler's fixed-point steps.
    const bool nearest = st.mMmag == 0 && (st.mMmin == 0 || st.mMmin == 2 || st.mMmin == 3);
    const double widen = nearest ? kNearestSlack : 0.0;
    const int32_t widenTexels = nearest ? 0 : 1;
    auto range = [&](double lo, double hi, uint32_t level, uint32_t mode, int32_t size, int32_t regionLo,
                     int32_t regionHi, int32_t& first, int32_t& last)
    {
        first = 0;
        last = size - 1;
        if (mode == 2)
        {
            // Below MIN gives MIN, above MAX gives MAX: with MIN above MAX, both and nothing between.
            first = std::min(regionLo, regionHi);
            last = std::max(regionLo, regionHi);
        }
        else if (mode == 3)
        {
            // Region repeat works on each level's coordinates as they are: (c & MIN) | MAX lies in [MAX, MIN | MAX].
            first = regionHi;
            last = regionLo | regionHi;
            const double scale = std::ldexp(1.0, -static_cast<int>(level));
            const int64_t a = static_cast<int64_t>(std::floor(lo * scale - widen)) - widenTexels;
            const int64_t b = static_cast<int64_t>(std::floor(hi * scale + widen)) + widenTexels;
            if (!whole && b - a < kRegionRepeatWalk)
            {
                // A short run: the texels its coordinates map to, as the sampler maps each one.
                first = INT32_MAX;
                last = INT32_MIN;
                for (int64_t c = a; c <= b; ++c)
                {
                    const int32_t mapped = (static_cast<int32_t>(c) & regionLo) | regionHi;
                    first = std::min(first, mapped);
                    last = std::max(last, mapped);
                }
            }
            return;
        }
        if (whole || mode == 3 || (mode == 2 && regionLo > regionHi))
        {
            return;
        }
        double scale = std::ldexp(1.0, -static_cast<int>(level));
        int32_t a = static_cast<int32_t>(std::floor(lo * scale - widen)) - widenTexels;
        int32_t b = static_cast<int32_t>(std::floor(hi * scale + widen)) + widenTexels;
        if (mode == 0)
        {
            if (a >= 0 && b < size)
            {
                first = a;
                last = b;
            }
            // A run that crosses the texture's edge wraps round: keep the whole width.
            return;
        }
        first = std::clamp(a, first, last);
        last = std::clamp(b, first, last);
    };
    uint32_t levels = st.mMxl == 0 && !st.mLcm ? 1 : tex.mLevelCount;
    if (st.mLcm || st.mMmin < 2)
    {
        levels = tex.mLevelCount;
    }
    // Base addresses are in the mode's units; PSMCT24 counts whole words.
    uint32_t unitsPerBlock = 2048 / (layout->mBitsPerPixel == 24 ? 32 : layout->mBitsPerPixel);
    for (uint32_t level = 0; level < levels; ++level)
    {
        const GsTextureLevel& lv = tex.mLevels[level];
        int32_t lu0, lu1, lv0, lv1;
        range(minU, maxU, level, tex.mWms, lv.mWidth, lv.mMinU, lv.mMaxU, lu0, lu1);
        range(minV, maxV, level, tex.mWmt, lv.mHeight, lv.mMinV, lv.mMaxV, lv0, lv1);
        // The sampler keeps coordinates inside the hardware's 2048.
        lu0 = std::clamp(lu0, 0, 2047);
        lu1 = std::clamp(lu1, 0, 2047);
        lv0 = std::clamp(lv0, 0, 2047);
        lv1 = std::clamp(lv1, 0, 2047);
        uint32_t bp = lv.mBase / unitsPerBlock;
        bool offset = bp % kGsBlocksPerPage != 0;
        for (int py = lv0 / layout->mPageHeight; py <= lv1 / layout->mPageHeight; ++py)
        {
            for (int px = lu0 / layout->mPageWidth; px <= lu1 / layout->mPageWidth; ++px)
            {
                uint32_t page =
                    bp / kGsBlocksPerPage + static_cast<uint32_t>(py) * lv.mPagesPerRow + static_cast<uint32_t>(px);
                pages.set(page % kGsPageCount);
                if (offset)
                {
                    pages.set((page + 1) % kGsPageCount);
                }
            }
        }
    }
}

bool GsRasterizer::CheckHazards(const GsRasterPrimitive& p, const GsDrawState& st, bool& alone)
{
    mScratchPages.clear();
    mScratchTexturePages.reset();
    bool zUsed = UsesDepth(st);
    // An image whose box reaches the same memory from two pages has tiles that share pixels' words.
    bool overlapsItself =
        CollectImagePages(st.mFbp, st.mFbw, st.mFpsm, p.mMinX, p.mMinY, p.mMaxX, p.mMaxY, mScratchPages);
    mScratchFramePages = mScratchPages.size();
    if (zUsed)
    {
        overlapsItself =
            CollectImagePages(st.mZbp, st.mFbw, st.mZpsm | 0x30, p.mMinX, p.mMinY, p.mMaxX, p.mMaxY, mScratchPages) ||
            overlapsItself;
    }
    CollectSampledPages(p, st, mScratchTexturePages);
    return CheckScratchHazards(st, overlapsItself, alone);
}

void GsRasterizer::CollectSampledPages(const GsRasterPrimitive& p, const GsDrawState& st, PageSet& pages) const
{
    // A sprite that samples only the words it draws reads through its frame pages, which the checks take in.
    if ((p.mPrim & kPrimTme) != 0 && !SamplesOnlyItsOwnPixels(p, st))
    {
        CollectTexturePages(&p, st, pages);
    }
}

bool GsRasterizer::CheckScratchHazards(const GsDrawState& st, bool overlapsItself, bool& alone)
{
    const size_t framePages = mScratchFramePages;
    const uint64_t frameKey = FrameMappingKey(st);
    const uint64_t zKey = ZMappingKey(st);

    // A primitive whose own accesses overlap through different arrangements must be drawn in one fixed order.
    PageSet written;
    for (size_t i = 0; i < framePages; ++i)
    {
        written.set(mScratchPages[i]);
    }
    alone = overlapsItself;
    for (size_t i = framePages; i < mScratchPages.size(); ++i)
    {
        alone = alone || written.test(mScratchPages[i]);
    }
    for (size_t i = framePages; i < mScratchPages.size(); ++i)
    {
        written.set(mScratchPages[i]);
    }
    alone = alone || (mScratchTexturePages & written).any();
    if (mQueue->mQueued.empty())
    {
        return false;
    }
    if ((mScratchTexturePages & mQueuedImagePages).any())
    {
        return true;
    }
    for (size_t i = 0; i < mScratchPages.size(); ++i)
    {
        uint16_t page = mScratchPages[i];
        if (mQueuedTexturePages.test(page))
        {
            return true;
        }
        uint16_t mapping = mPageMappings[page];
        if (mapping != 0)
        {
            uint64_t key = i < framePages ? frameKey : zKey;
            if (mapping == kMixedMapping || mMappings[mapping - 1] != key)
            {
                return true;
            }
        }
    }
    return false;
}

void GsRasterizer::RecordAccesses(const GsDrawState& st)
{
    bool zUsed = UsesDepth(st);
    uint16_t frameId = MappingId(0, st.mFbp, st.mFbw, st.mFpsm);
    uint16_t zId = zUsed ? MappingId(1, st.mZbp, st.mFbw, st.mZpsm | 0x30) : 0;
    // CheckHazards left this primitive's pages in the scratch members, frame pages first.
    for (size_t i = 0; i < mScratchPages.size(); ++i)
    {
        uint16_t page = mScratchPages[i];
        uint16_t& mapping = mPageMappings[page];
        uint16_t id = i < mScratchFramePages ? frameId : zId;
        mapping = mapping == 0 || mapping == id ? id : kMixedMapping;
        mQueuedImagePages.set(page);
    }
    mQueuedTexturePages |= mScratchTexturePages;
}

GsRasterizer::Footprint& GsRasterizer::FindFootprint(const GsDrawState& st, bool textured)
{
    GsHostVector<uint32_t>& key = mScratchKey;
    key.clear();
    const bool zUsed = UsesDepth(st);
    key.insert(key.end(),
               {st.mFbp, st.mFbw, st.mFpsm, zUsed ? st.mZbp : 0u, zUsed ? st.mZpsm : 0u, zUsed ? 1u : 0u,
                static_cast<uint32_t>(st.mScissor[0]), static_cast<uint32_t>(st.mScissor[1]),
                static_cast<uint32_t>(st.mScissor[2]), static_cast<uint32_t>(st.mScissor[3]), textured ? 1u : 0u});
    if (textured)
    {
        const GsTextureSetup& tex = st.mTexture;
        key.insert(key.end(), {tex.mPsm, tex.mWms, tex.mWmt, tex.mLevelCount, st.mMxl, st.mLcm ? 1u : 0u, st.mMmin});
        for (uint32_t level = 0; level < tex.mLevelCount && level < 4; ++level)
        {
            const GsTextureLevel& lv = tex.mLevels[level];
            key.insert(key.end(),
                       {lv.mBase, lv.mPagesPerRow, static_cast<uint32_t>(lv.mWidth), static_cast<uint32_t>(lv.mHeight),
                        static_cast<uint32_t>(lv.mMinU), static_cast<uint32_t>(lv.mMaxU),
                        static_cast<uint32_t>(lv.mMinV), static_cast<uint32_t>(lv.mMaxV)});
        }
    }
    ++mFootprintUses;
    // FNV-1a over the key's words: the keys are compared whole only where their hashes agree.
    uint64_t hash = 1469598103934665603ull;
    for (uint32_t word : key)
    {
        hash = (hash ^ word) * 1099511628211ull;
    }
    for (const std::unique_ptr<Footprint>& footprint : mFootprints)
    {
        if (footprint->mHash == hash && footprint->mKey == key)
        {
            footprint->mLastUse = mFootprintUses;
            return *footprint;
        }
    }
    if (mFootprints.size() < kFootprintCache)
    {
        mFootprints.push_back(std::make_unique<Footprint>());
    }
    Footprint* slot = mFootprints.front().get();
    for (const std::unique_ptr<Footprint>& footprint : mFootprints)
    {
        slot = footprint->mLastUse < slot->mLastUse ? footprint.get() : slot;
    }
    Footprint& f = *slot;
    f.mKey = key;
    f.mHash = hash;
    f.mLastUse = mFootprintUses;
    f.mBatch = 0;
    // Every pixel a primitive of the state can draw lies in its scissor box.
    const int32_t minX = std::max(st.mScissor[0], 0);
    const int32_t maxX = std::min(st.mScissor[1], 2047);
    const int32_t minY = std::max(st.mScissor[2], 0);
    const int32_t maxY = std::min(st.mScissor[3], 2047);
    mScratchPages.clear();
    mScratchFramePages = 0;
    mScratchTexturePages.reset();
    bool overlapsItself = false;
    if (minX <= maxX && minY <= maxY)
    {
        overlapsItself = CollectImagePages(st.mFbp, st.mFbw, st.mFpsm, minX, minY, maxX, maxY, mScratchPages);
        mScratchFramePages = mScratchPages.size();
        if (zUsed)
        {
            overlapsItself =
                CollectImagePages(st.mZbp, st.mFbw, st.mZpsm | 0x30, minX, minY, maxX, maxY, mScratchPages) ||
                overlapsItself;
        }
        if (textured)
        {
            CollectTexturePages(nullptr, st, mScratchTexturePages);
        }
    }
    f.mImagePages = mScratchPages;
    f.mFramePages = mScratchFramePages;
    f.mTexturePages = mScratchTexturePages;
    // Whether the footprint conflicts with the queue does not matter here, only whether it could be drawn alone, as
    // CheckScratchHazards judges a primitive.
    PageSet written;
    for (size_t i = 0; i < f.mFramePages; ++i)
    {
        written.set(f.mImagePages[i]);
    }
    bool alone = overlapsItself;
    for (size_t i = f.mFramePages; i < f.mImagePages.size(); ++i)
    {
        alone = alone || written.test(f.mImagePages[i]);
    }
    for (size_t i = f.mFramePages; i < f.mImagePages.size(); ++i)
    {
        written.set(f.mImagePages[i]);
    }
    alone = alone || (f.mTexturePages & written).any();
    f.mExact = alone;
    return f;
}

bool GsRasterizer::FootprintConflicts(const Footprint& f, const GsDrawState& st)
{
    if (mQueue->mQueued.empty() || f.mBatch == mBatchSerial)
    {
        // Every footprint in the queue was judged against everything queued before it, and a conflict goes both ways.
        return false;
    }
    mScratchPages = f.mImagePages;
    mScratchFramePages = f.mFramePages;
    mScratchTexturePages = f.mTexturePages;
    bool alone = false;
    return CheckScratchHazards(st, false, alone);
}

void GsRasterizer::RecordFootprint(Footprint& f, const GsDrawState& st)
{
    if (f.mBatch == mBatchSerial)
    {
        return;
    }
    f.mBatch = mBatchSerial;
    mScratchPages = f.mImagePages;
    mScratchFramePages = f.mFramePages;
    mScratchTexturePages = f.mTexturePages;
    RecordAccesses(st);
}
