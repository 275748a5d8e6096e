// The pixel operations of a span after texturing, in the order the hardware applies them: the vertex colour, the
// texture function and fog, the alpha and depth tests, the blend, then the frame and depth writes under their
// masks. GsPixelOps does the colour arithmetic.
//
// What must stay true: a pixel's result depends only on its own values and on what memory holds under it, and a
// span lies inside one 64 x 32 tile, so inside one page of every frame and depth arrangement; tiles may therefore be
// drawn in any order, on any thread.

#include "host/gs/GsPixelOps.h"
#include "host/gs/GsRasterizerInternal.h"

#include <algorithm>
#include <array>
#include <utility>

using namespace GsRaster;

namespace
{
inline bool AlphaPasses(uint32_t atst, uint32_t a, uint32_t aref)
{
    switch (atst)
    {
        case 0:
            return false;
        case 1:
            return true;
        case 2:
            return a < aref;
        case 3:
            return a <= aref;
        case 4:
            return a == aref;
        case 5:
            return a >= aref;
        case 6:
            return a > aref;
        default:
            return a != aref;
    }
}

using BlendFunction = void (*)(const GsBlendParams&, const uint32_t*, const uint32_t*, int, uint32_t*);

// The blend and the texture function in the widest form the context allows.
inline BlendFunction BlendForm(const SpanContext& c)
{
    return c.mWide ? GsBlendSpanAvx2 : (c.mVector ? GsBlendSpan : GsBlendSpanScalar);
}

inline auto CombineForm(const SpanContext& c)
{
    return c.mWide ? GsCombineSpanAvx2 : (c.mVector ? GsCombineSpan : GsCombineSpanScalar);
}

// DECAL with the texture's alpha and no fog: the texture function gives each texel as it is.
bool CombineGivesTexels(const GsDrawState& st, uint32_t flags)
{
    return (flags & (kSpanTex | kSpanFog)) == kSpanTex && st.mTfx == 1 && st.mTcc;
}

// A - B = 0 and D = Cs: the blend gives each source colour as it is, whatever C, the clamp and the destination hold.
bool BlendGivesSource(const GsBlendParams& blend)
{
    return blend.mSourceAB == 0 && blend.mDestAB == 0 && blend.mSourceD == 1 && blend.mDestD == 0;
}

// Where a common span's pixels go: a 32- or 24-bit frame and depth buffer on different pages of memory.
struct CommonTarget
{
    uint32_t* mWords;
    uint32_t mFrameBase;
    const uint16_t* mFrameRow;
    uint32_t mZBase;
    const uint16_t* mZRow;
    uint32_t mZMax;
    bool mZGreaterEqual;
    // FBA's alpha bit, and the frame bits a 24-bit frame keeps.
    uint32_t mAlpha;
    uint32_t mKept;
};

// The pixels of a common span with the frame and depth on different pages, so that each pixel's reads and writes
// meet no other pixel's: the depth test and write in one pass with, without a blend, the frame write; with one, the
// passing pixels gathered, blended together and written. What the general loops of DrawPixels write.
template <uint32_t kFlags>
inline void DrawCommonSpan(const CommonTarget& t, int x0, int count, const SpanAttrs& at, const uint32_t* colours,
                           SpanScratch& scratch, const GsBlendParams& blend, BlendFunction blendSpan)
{
    constexpr bool kBlend = (kFlags & kSpanBlend) != 0;
    uint32_t* words = t.mWords;
    const bool depth24 = t.mZMax == 0xFFFFFFu;
    uint32_t* frameAddress = scratch.mFrameAddress;
    uint32_t* dest = scratch.mDest;
    // Gathered in place: the n-th passing pixel's colour lands at or before its own index.
    uint32_t* source = scratch.mSource;
    int passed = 0;
    for (int i = 0; i < count; ++i)
    {
        const int x = x0 + i;
        if constexpr ((kFlags & (kSpanZRead | kSpanZWrite)) != 0)
        {
            const uint32_t zAddress = t.mZBase + t.mZRow[x & 63];
            const int64_t z = (at.mZ + i * at.mDz) >> 16;
            const uint32_t zValue =
                z < 0 ? 0u : (z > static_cast<int64_t>(t.mZMax) ? t.mZMax : static_cast<uint32_t>(z));
            if constexpr ((kFlags & kSpanZRead) != 0)
            {
                const uint32_t stored = words[zAddress] & t.mZMax;
                if (t.mZGreaterEqual ? zValue < stored : zValue <= stored)
                {
                    continue;
                }
            }
            if constexpr ((kFlags & kSpanZWrite) != 0)
            {
                words[zAddress] = depth24 ? (words[zAddress] & 0xFF000000u) | zValue : zValue;
            }
        }
        const uint32_t address = t.mFrameBase + t.mFrameRow[x & 63];
        if constexpr (kBlend)
        {
            frameAddress[passed] = address;
            dest[passed] = words[address];
            source[passed] = colours[i];
            ++passed;
        }
        else
        {
            words[address] = (words[address] & t.mKept) | ((colours[i] | t.mAlpha) & ~t.mKept);
        }
    }
    if constexpr (kBlend)
    {
        // Whole groups of four, so that the vector form needs no scalar tail: the extra pixels are never written.
        const int blended = std::min((passed + 3) & ~3, kMaxSpan);
        std::fill(source + passed, source + blended, 0u);
        std::fill(dest + passed, dest + blended, 0u);
        if (blendSpan != nullptr)
        {
            blendSpan(blend, source, dest, blended, source);
        }
        for (int k = 0; k < passed; ++k)
        {
            words[frameAddress[k]] = (dest[k] & t.mKept) | ((source[k] | t.mAlpha) & ~t.mKept);
        }
    }
}

// kCommon: the state passes IsCommonPixelState, so the 16-bit frame and depth forms and the alpha test drop out of the
// loops.
template <uint32_t kFlags, bool kCommon>
void DrawPixels(const SpanContext& c, int y, int x0, int x1, const SpanAttrs& at, const uint32_t* texels)
{
    const GsDrawState& st = *c.mState;
    uint8_t* memory = c.mMemory;
    uint32_t* words = reinterpret_cast<uint32_t*>(memory);
    uint16_t* halves = reinterpret_cast<uint16_t*>(memory);
    const GsPageOffsets& offsets = gGsPageOffsets;
    const int count = x1 - x0 + 1;

    // The span lies inside one 64 x 32 tile, so inside one page of every frame and depth mode.
    const uint32_t fpsm = st.mFpsm;
    const bool frame16 = !kCommon && ((fpsm & 0xF) == 2 || (fpsm & 0xF) == 0xA);
    const bool frame24 = (fpsm & 0xF) == 1;
    const uint32_t framePage =
        (st.mFbp + (static_cast<uint32_t>(y) / (frame16 ? 64u : 32u)) * st.mFbw + static_cast<uint32_t>(x0) / 64) %
        kGsPageCount;
    const uint16_t* frameRow =
        !frame16 ? offsets.mCt32[y & 31] : (fpsm == kGsPsmCt16 ? offsets.mCt16[y & 63] : offsets.mCt16S[y & 63]);
    const uint32_t frameBase = framePage * (frame16 ? 4096u : 2048u);

    const uint32_t zpsm = st.mZpsm;
    const bool z16 = !kCommon && (zpsm & 0xF) >= 2;
    const uint32_t zPage =
        (st.mZbp + (static_cast<uint32_t>(y) / (z16 ? 64u : 32u)) * st.mFbw + static_cast<uint32_t>(x0) / 64) %
        kGsPageCount;
    const uint16_t* zRow =
        !z16 ? offsets.mZ32[y & 31] : ((zpsm & 0xF) == 0xA ? offsets.mZ16S[y & 63] : offsets.mZ16[y & 63]);
    const uint32_t zBase = zPage * (z16 ? 4096u : 2048u);
    const uint32_t zMax = ZMax(zpsm);

    // Source colours: the vertex colour, then the texture function and fog.
    SpanScratch& scratch = *c.mScratch;
    uint32_t* vertex = scratch.mVertex;
    uint32_t* source = scratch.mSource;
    uint8_t* fog = scratch.mFog;
    if constexpr ((kFlags & kSpanGouraud) != 0)
    {
        GouraudColours(at, count, vertex);
    }
    else
    {
        std::fill_n(vertex, count, SpanColour(at));
    }
    const uint32_t* colours = vertex;
    if (c.mPassThrough && CombineGivesTexels(st, kFlags))
    {
        colours = texels;
    }
    else if constexpr ((kFlags & (kSpanTex | kSpanFog)) != 0)
    {
        if constexpr ((kFlags & kSpanFog) != 0)
        {
            for (int i = 0; i < count; ++i)
            {
                fog[i] = static_cast<uint8_t>(Clamp8((at.mF + i * at.mDf) >> 16));
            }
        }
        GsCombineParams combine{(kFlags & kSpanTex) != 0, st.mTfx, st.mTcc, (kFlags & kSpanFog) != 0, st.mFogcol};
        CombineForm(c)(combine, vertex, texels, fog, count, source);
        colours = source;
    }

    if constexpr (kCommon)
    {
        constexpr bool kDepth = (kFlags & (kSpanZRead | kSpanZWrite)) != 0;
        if (!kDepth || framePage != zPage)
        {
            const CommonTarget target{words,
                                      frameBase,
                                      frameRow,
                                      zBase,
                                      zRow,
                                      zMax,
                                      st.mZtst == 2,
                                      st.mFba ? 0x80000000u : 0u,
                                      FrameKeptBits(st)};
            const GsBlendParams blend{st.mBlendSourceAB, st.mBlendDestAB, st.mBlendSourceD, st.mBlendDestD,
                                      st.mBlendC,        st.mFix,         st.mColclamp,     frame24};
            DrawCommonSpan<kFlags>(target, x0, count, at, colours, scratch, blend,
                                   c.mPassThrough && BlendGivesSource(blend) ? nullptr : BlendForm(c));
            return;
        }
        // Frame and depth share the span's page: every read must come before the first write, as below.
    }

    // Tests, per pixel: what is written where.
    const bool alphaTest = !kCommon && AlphaTestChangesWrites(st, kFlags);
    const bool zGreaterEqual = st.mZtst == 2;
    // A common state may still mask bits of its frame; here frame and depth share the span's page.
    const uint32_t fbmsk = st.mFbmsk;
    uint32_t* frameAddress = scratch.mFrameAddress;
    uint32_t* zAddress = scratch.mZAddress;
    uint32_t* zValue = scratch.mZValue;
    uint32_t* dest = scratch.mDest;
    // Bit 0: write the frame, bit 1: write depth, bit 2: colour only (alpha kept).
    uint8_t* writes = scratch.mWrites;
    bool readDest = (kFlags & kSpanBlend) != 0 || fbmsk != 0 || frame16 || frame24 || alphaTest;
    for (int i = 0; i < count; ++i)
    {
        int x = x0 + i;
        frameAddress[i] = frameBase + frameRow[x & 63];
        uint8_t write = (kFlags & kSpanZWrite) != 0 ? 3 : 1;
        if constexpr ((kFlags & (kSpanZRead | kSpanZWrite)) != 0)
        {
            zAddress[i] = zBase + zRow[x & 63];
            int64_t z = (at.mZ + i * at.mDz) >> 16;
            zValue[i] = z < 0 ? 0u : (z > static_cast<int64_t>(zMax) ? zMax : static_cast<uint32_t>(z));
        }
        if constexpr ((kFlags & kSpanZRead) != 0)
        {
            uint32_t stored = z16 ? halves[zAddress[i]] : (words[zAddress[i]] & zMax);
            if (zGreaterEqual ? zValue[i] < stored : zValue[i] <= stored)
            {
                write = 0;
            }
        }
        if (alphaTest && write != 0 && !AlphaPasses(st.mAtst, colours[i] >> 24, st.mAref))
        {
            switch (st.mAfail)
            {
                case 0:
                    write = 0;
                    break;
                case 1:
                    write = 1;
                    break;
                case 2:
                    write &= 2;
                    break;
                default:
                    write = 1 | 4;
                    break;
            }
        }
        writes[i] = write;
        if (readDest)
        {
            dest[i] = frame16 ? GsExpand16(halves[frameAddress[i]], 0, 0x80, false) : words[frameAddress[i]];
        }
    }

    if constexpr ((kFlags & kSpanBlend) != 0)
    {
        GsBlendParams blend{st.mBlendSourceAB, st.mBlendDestAB, st.mBlendSourceD, st.mBlendDestD,
                            st.mBlendC,        st.mFix,         st.mColclamp,     frame24};
        if (!c.mPassThrough || !BlendGivesSource(blend))
        {
            BlendForm(c)(blend, colours, dest, count, source);
            colours = source;
        }
    }

    const uint32_t fba = st.mFba ? 0x80000000u : 0u;
    if (!frame16)
    {
        uint32_t mask = fbmsk | (frame24 ? 0xFF000000u : 0u);
        for (int i = 0; i < count; ++i)
        {
            uint8_t write = writes[i];
            if ((write & 1) != 0)
            {
                uint32_t m = mask | ((write & 4) != 0 ? 0xFF000000u : 0u);
                uint32_t value = colours[i] | fba;
                words[frameAddress[i]] = m == 0 ? value : ((dest[i] & m) | (value & ~m));
            }
        }
    }
    else
    {
        uint32_t mask = GsPack16(fbmsk);
        for (int i = 0; i < count; ++i)
        {
            uint8_t write = writes[i];
            if ((write & 1) != 0)
            {
                uint32_t m = mask | ((write & 4) != 0 ? 0x8000u : 0u);
                uint32_t old = halves[frameAddress[i]];
                halves[frameAddress[i]] = static_cast<uint16_t>((old & m) | (GsPack16(colours[i] | fba) & ~m));
            }
        }
    }
    if constexpr ((kFlags & kSpanZWrite) != 0)
    {
        for (int i = 0; i < count; ++i)
        {
            if ((writes[i] & 2) == 0)
            {
                continue;
            }
            if (z16)
            {
                halves[zAddress[i]] = static_cast<uint16_t>(zValue[i]);
            }
            else if (zMax == 0xFFFFFFu)
            {
                words[zAddress[i]] = (words[zAddress[i]] & 0xFF000000u) | zValue[i];
            }
            else
            {
                words[zAddress[i]] = zValue[i];
            }
        }
    }
}

template <bool kCommon, uint32_t... kIndices>
constexpr auto MakePixelTable(std::integer_sequence<uint32_t, kIndices...>)
{
    return std::array<PixelFunction, sizeof...(kIndices)>{&DrawPixels<kIndices, kCommon>...};
}
} // namespace

const std::array<PixelFunction, kSpanFlagCombinations> GsRaster::kPixelFunctions =
    MakePixelTable<false>(std::make_integer_sequence<uint32_t, kSpanFlagCombinations>{});
const std::array<PixelFunction, kSpanFlagCombinations> GsRaster::kCommonPixelFunctions =
    MakePixelTable<true>(std::make_integer_sequence<uint32_t, kSpanFlagCombinations>{});

bool GsRaster::AlphaTestChangesWrites(const GsDrawState& st, uint32_t flags)
{
    // A failing pixel that still writes its frame (AFAIL FB_ONLY) loses only its depth write: without one, the test
    // changes nothing (the full-screen passes fail every pixel this way on purpose, with depth masked).
    return st.mAte && st.mAtst != 1 && !(st.mAfail == 1 && (flags & kSpanZWrite) == 0);
}

bool GsRaster::IsCommonPixelState(const GsDrawState& st, uint32_t flags)
{
    const bool frame32Or24 = (st.mFpsm & 0xF) <= 1;
    const bool depth32Or24 = (flags & (kSpanZRead | kSpanZWrite)) == 0 || (st.mZpsm & 0xF) <= 1;
    return frame32Or24 && depth32Or24 && !AlphaTestChangesWrites(st, flags);
}

uint32_t GsRaster::FrameKeptBits(const GsDrawState& st)
{
    return st.mFbmsk | ((st.mFpsm & 0xF) == 1 ? 0xFF000000u : 0u);
}

uint32_t GsRaster::PixelFlags(const GsDrawState& st, const GsRasterPrimitive& p)
{
    uint32_t flags = 0;
    if ((p.mPrim & kPrimTme) != 0)
    {
        flags |= kSpanTex;
    }
    if ((p.mPrim & kPrimAbe) != 0)
    {
        flags |= kSpanBlend;
    }
    if (st.mZte && st.mZtst >= 2)
    {
        flags |= kSpanZRead;
    }
    if (st.mZte && !st.mZmsk)
    {
        flags |= kSpanZWrite;
    }
    if ((p.mPrim & kPrimFge) != 0)
    {
        flags |= kSpanFog;
    }
    if (p.mPlane[kGsAttrR][1] != 0.0 || p.mPlane[kGsAttrG][1] != 0.0 || p.mPlane[kGsAttrB][1] != 0.0 ||
        p.mPlane[kGsAttrA][1] != 0.0 || p.mKind == kKindLine)
    {
        flags |= kSpanGouraud;
    }
    return flags;
}

namespace
{
// Writes value under the kept bits into every pixel of the rectangle (tile coordinates) of a page in a 32-bit
// arrangement, whose 8 x 8 blocks are each 64 words in a row.
void FillPage(uint32_t* page, const uint16_t (&offsets)[32][64], uint32_t kept, uint32_t value, int x0, int y0, int x1,
              int y1)
{
    constexpr int kBlock = 8;
    constexpr uint32_t kBlockWords = kBlock * kBlock;
    auto put = [kept, value](uint32_t& word) { word = (word & kept) | value; };
    for (int by = y0 / kBlock; by <= y1 / kBlock; ++by)
    {
        const int ry0 = std::max(y0, by * kBlock);
        const int ry1 = std::min(y1, by * kBlock + kBlock - 1);
        for (int bx = x0 / kBlock; bx <= x1 / kBlock; ++bx)
        {
            const int rx0 = std::max(x0, bx * kBlock);
            const int rx1 = std::min(x1, bx * kBlock + kBlock - 1);
            if (ry1 - ry0 == kBlock - 1 && rx1 - rx0 == kBlock - 1)
            {
                uint32_t* block = page + (offsets[ry0][rx0] & ~(kBlockWords - 1));
                if (kept == 0)
                {
                    // A block that holds the value already is not written: a clear of memory never drawn in (the
                    // frames cleared at start-up) leaves its pages unused.
                    if (!std::all_of(block, block + kBlockWords, [value](uint32_t word) { return word == value; }))
                    {
                        std::fill_n(block, kBlockWords, value);
                    }
                }
                else
                {
                    std::for_each(block, block + kBlockWords, put);
                }
                continue;
            }
            for (int y = ry0; y <= ry1; ++y)
            {
                for (int x = rx0; x <= rx1; ++x)
                {
                    put(page[offsets[y][x]]);
                }
            }
        }
    }
}
} // namespace

bool GsRaster::FillRect(uint8_t* memory, const GsDrawState& st, bool depth, uint32_t colour, int64_t z, int x0, int y0,
                        int x1, int y1)
{
    constexpr uint32_t kPageWords = 2048;
    constexpr uint32_t kHighByte = 0xFF000000u;
    const uint32_t tileRow = static_cast<uint32_t>(y0) / kTileHeight;
    const uint32_t tileColumn = static_cast<uint32_t>(x0) / kTileWidth;
    const uint32_t framePage = (st.mFbp + tileRow * st.mFbw + tileColumn) % kGsPageCount;
    const uint32_t zPage = (st.mZbp + tileRow * st.mFbw + tileColumn) % kGsPageCount;
    if (depth && framePage == zPage)
    {
        return false;
    }
    uint32_t* words = reinterpret_cast<uint32_t*>(memory);
    const int tx0 = x0 & (kTileWidth - 1);
    const int ty0 = y0 & (kTileHeight - 1);
    const int tx1 = tx0 + (x1 - x0);
    const int ty1 = ty0 + (y1 - y0);
    if (depth)
    {
        const uint32_t zMax = ZMax(st.mZpsm);
        const uint32_t zValue = z < 0 ? 0u : (z > static_cast<int64_t>(zMax) ? zMax : static_cast<uint32_t>(z));
        FillPage(words + zPage * kPageWords, gGsPageOffsets.mZ32, zMax == 0xFFFFFFu ? kHighByte : 0u, zValue, tx0, ty0,
                 tx1, ty1);
    }
    const uint32_t kept = FrameKeptBits(st);
    const uint32_t value = (colour | (st.mFba ? 0x80000000u : 0u)) & ~kept;
    FillPage(words + framePage * kPageWords, gGsPageOffsets.mCt32, kept, value, tx0, ty0, tx1, ty1);
    return true;
}
