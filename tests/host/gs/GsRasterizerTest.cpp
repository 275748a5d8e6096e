#include "host/gs/GsRasterizer.h"
#include "tests/host/gs/GsTestSupport.h"

#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

// The rasterizer's fast paths against its general path, on random scenes: every switch and thread count leaves the
// same bits in local memory.

namespace
{
constexpr int kFrameWidth = 256;
constexpr int kFrameHeight = 128;
constexpr uint32_t kFrameWidthUnits = kFrameWidth / 64;
constexpr uint32_t kDepthPage = 16;

// A 64 x 64 CT32 texture with three smaller levels after it, a 256 x 256 one, a 64 x 64 PSMT8 one with its CLUT and
// a 64 x 64 CT16 one, in blocks (64 x 32 CT32 pixels per 32 blocks).
constexpr uint32_t kMipBlocks[4] = {64 * 32, 68 * 32, 69 * 32, 70 * 32};
constexpr uint32_t kLargeBlock = 96 * 32;
constexpr uint32_t kIndexedBlock = 160 * 32;
constexpr uint32_t kClutBlock = 170 * 32;
constexpr uint32_t kCt16Block = 200 * 32;

class SceneRandom : public StreamRandom
{
public:
    using StreamRandom::StreamRandom;

    uint32_t Below(uint32_t n) { return Next() % n; }
    int Between(int lo, int hi) { return lo + static_cast<int>(Below(static_cast<uint32_t>(hi - lo + 1))); }
    float Float(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(Next() >> 8) / 16777216.0f; }
};

void UploadTextures(Gs& gs, SceneRandom& random)
{
    auto fill = [&random](std::vector<uint32_t>& texels)
    {
        for (uint32_t& t : texels)
        {
            t = random.Next();
        }
    };
    for (uint32_t level = 0; level < 4; ++level)
    {
        int size = 64 >> level;
        std::vector<uint32_t> texels(static_cast<size_t>(size) * size);
        fill(texels);
        Upload(gs, kMipBlocks[level], 1, kGsPsmCt32, size, size, texels.data(), texels.size() * 4);
    }
    std::vector<uint32_t> large(256 * 256);
    fill(large);
    Upload(gs, kLargeBlock, 4, kGsPsmCt32, 256, 256, large.data(), large.size() * 4);
    std::vector<uint32_t> indices(64 * 64 / 4);
    fill(indices);
    Upload(gs, kIndexedBlock, 1, kGsPsmT8, 64, 64, indices.data(), indices.size() * 4);
    std::vector<uint32_t> clut(256);
    fill(clut);
    Upload(gs, kClutBlock, 1, kGsPsmCt32, 16, 16, clut.data(), clut.size() * 4);
    std::vector<uint32_t> ct16(64 * 64 / 2);
    fill(ct16);
    Upload(gs, kCt16Block, 1, kGsPsmCt16, 64, 64, ct16.data(), ct16.size() * 4);
}

// The registers of one primitive. Most states are ones the fused span serves (32-bit frame and texture, MODULATE,
// no fog or alpha test, depth tested and written or not), with every filter, level, wrap, blend and colour choice;
// the rest are anything.
void WriteRandomState(Gs& gs, SceneRandom& random)
{
    const bool common = random.Chance(75);
    uint32_t fpsm = kGsPsmCt32;
    uint32_t fbmsk = 0;
    if (!common && random.Chance(50))
    {
        const uint32_t modes[] = {kGsPsmCt24, kGsPsmCt16, kGsPsmCt16S};
        fpsm = modes[random.Below(3)];
    }
    if (!common && random.Chance(30))
    {
        fbmsk = random.Next() & random.Next();
    }
    gs.WriteRegister(kGsFrame_1, Frame(0, kFrameWidthUnits, fpsm, fbmsk));
    const uint32_t zpsm = random.Below(3);
    bool zmsk = common ? random.Chance(50) : random.Chance(30);
    gs.WriteRegister(kGsZbuf_1, kDepthPage | static_cast<uint64_t>(zpsm) << 24 | static_cast<uint64_t>(zmsk) << 32);

    // TEST: ATE, ATST, AREF, AFAIL; ZTE, ZTST (never 0: such primitives draw nothing).
    uint64_t ate = common ? (random.Chance(30) ? 1 : 0) : random.Below(2);
    uint64_t atst = common ? 1 : random.Below(8);
    uint64_t zte = random.Chance(common ? 50 : 100) ? 1 : 0;
    uint64_t ztst = 1 + random.Below(3);
    gs.WriteRegister(kGsTest_1, ate | atst << 1 | static_cast<uint64_t>(random.Below(256)) << 4 |
                                    static_cast<uint64_t>(random.Below(4)) << 12 | zte << 16 | ztst << 17);
    gs.WriteRegister(kGsAlpha_1, (random.Next() & 0xFF) | static_cast<uint64_t>(random.Below(256)) << 32);
    gs.WriteRegister(kGsColclamp, random.Below(2));
    gs.WriteRegister(kGsFba_1, random.Chance(20) ? 1 : 0);
    gs.WriteRegister(kGsFogcol, random.Next() & 0xFFFFFF);

    // The texture: mostly one of the 32-bit ones, sometimes the frame itself (drawn alone, in the hardware's order).
    bool tcc = random.Chance(50);
    uint32_t tfx = common ? 0 : random.Below(4);
    uint32_t choice = common ? random.Below(3) : random.Below(5);
    uint64_t tex0;
    switch (choice)
    {
        case 0:
            tex0 = Tex0(kMipBlocks[0], 1, kGsPsmCt32, 6, 6, tcc, tfx);
            break;
        case 1:
            tex0 = Tex0(kLargeBlock, 4, kGsPsmCt32, 8, 8, tcc, tfx);
            break;
        case 2:
            tex0 = random.Chance(90) ? Tex0(kMipBlocks[0], 1, kGsPsmCt32, 5, 6, tcc, tfx)
                                     : Tex0(0, kFrameWidthUnits, kGsPsmCt32, 8, 7, tcc, tfx);
            break;
        case 3:
            tex0 = Tex0(kIndexedBlock, 1, kGsPsmT8, 6, 6, tcc, tfx, kClutBlock, 1);
            break;
        default:
            tex0 = Tex0(kCt16Block, 1, kGsPsmCt16, 6, 6, tcc, tfx);
            break;
    }
    gs.WriteRegister(kGsTex0_1, tex0);
    gs.WriteRegister(kGsMiptbp1_1, kMipBlocks[1] | 1ull << 14 | static_cast<uint64_t>(kMipBlocks[2]) << 20 |
                                       1ull << 34 | static_cast<uint64_t>(kMipBlocks[3]) << 40 | 1ull << 54);
    // TEX1: LCM, MXL, MMAG, MMIN, L, K (signed, in sixteenths).
    uint64_t k = static_cast<uint64_t>(random.Between(-40, 60)) & 0xFFF;
    // The fused span draws bilinear spans only: mostly those.
    const uint64_t bilinearMin[] = {1, 4, 5};
    uint64_t mmag = random.Chance(common ? 80 : 50) ? 1 : 0;
    uint64_t mmin = random.Chance(common ? 70 : 30) ? bilinearMin[random.Below(3)] : random.Below(6);
    gs.WriteRegister(kGsTex1_1, random.Below(2) | static_cast<uint64_t>(random.Below(4)) << 2 | mmag << 5 | mmin << 6 |
                                    static_cast<uint64_t>(random.Below(4)) << 19 | k << 32);
    // CLAMP: repeat most often (the fused span's fastest form), else any mode with any region.
    uint64_t wms = random.Chance(50) ? 0 : random.Below(4);
    uint64_t wmt = random.Chance(50) ? 0 : random.Below(4);
    gs.WriteRegister(kGsClamp_1, wms | wmt << 2 | static_cast<uint64_t>(random.Below(64)) << 4 |
                                     static_cast<uint64_t>(random.Below(64)) << 14 |
                                     static_cast<uint64_t>(random.Below(64)) << 24 |
                                     static_cast<uint64_t>(random.Below(64)) << 34);
}

uint64_t RandomColour(SceneRandom& random, float q)
{
    auto channel = [&random] { return random.Chance(30) ? 128u : random.Below(256); };
    uint32_t r = channel();
    uint32_t g = channel();
    uint32_t b = channel();
    uint32_t a = channel();
    return Rgbaq(r, g, b, a, q);
}

float RandomQ(SceneRandom& random)
{
    if (random.Chance(8))
    {
        const float odd[] = {0.0f, -0.0f, -0.5f, 1e-7f, 3e5f};
        return odd[random.Below(5)];
    }
    return random.Float(0.2f, 2.0f);
}

void DrawRandomPrimitive(Gs& gs, SceneRandom& random)
{
    const uint32_t types[] = {kGsPrimTriangle, kGsPrimTriangleStrip, kGsPrimTriangleFan, kGsPrimSprite,
                              kGsPrimSprite,   kGsPrimTriangle,      kGsPrimLine};
    uint32_t type = types[random.Below(7)];
    bool fst = random.Chance(50);
    uint32_t prim = type | (random.Chance(50) ? 0x08u : 0u) | (random.Chance(92) ? 0x10u : 0u) |
                    (random.Chance(8) ? 0x20u : 0u) | (random.Chance(60) ? 0x40u : 0u) | (fst ? 0x100u : 0u);
    gs.WriteRegister(kGsPrim, prim);
    uint32_t vertices = type == kGsPrimSprite || type == kGsPrimLine ? 2 : 3 + random.Below(3);
    // Small primitives inside one tile, large ones across many, some reaching past the frame.
    bool small = random.Chance(40);
    int cx = random.Between(-16, kFrameWidth + 16);
    int cy = random.Between(-16, kFrameHeight + 16);
    int reach = small ? 24 : 200;
    // Some primitives keep one Q (a flat plane, found once for all spans).
    const float sharedQ = random.Chance(25) ? RandomQ(random) : std::numeric_limits<float>::quiet_NaN();
    // Some lie flat at one of a few depths, as passes drawn over each other do: later ones meet stored depths equal to
    // theirs, where only the depth function (greater or equal, or greater) decides.
    const uint32_t sharedDepths[] = {0x400000, 0x800000, 0xC00000};
    const bool flat = random.Chance(30);
    const uint32_t sharedZ = sharedDepths[random.Below(3)];
    for (uint32_t v = 0; v < vertices; ++v)
    {
        float q = std::isnan(sharedQ) ? RandomQ(random) : sharedQ;
        gs.WriteRegister(kGsRgbaq, RandomColour(random, q));
        if (fst)
        {
            gs.WriteRegister(kGsUv, Uv(random.Between(0, 300 * 16), random.Between(0, 300 * 16)));
        }
        else
        {
            // Now and then coordinates far outside the texture, where they are clamped to the texel limits.
            float reachST = random.Chance(10) ? 3000.0f : 2.0f;
            gs.WriteRegister(kGsSt, St(random.Float(-reachST, reachST) * q, random.Float(-reachST, reachST) * q));
        }
        int x16 = std::clamp(cx * 16 + random.Between(-reach * 16, reach * 16), 0, 0xFFFF);
        int y16 = std::clamp(cy * 16 + random.Between(-reach * 16, reach * 16), 0, 0xFFFF);
        gs.WriteRegister(kGsXyzf2, Xyzf(x16, y16, flat ? sharedZ : random.Next() & 0xFFFFFF, random.Below(256)));
    }
}

struct SceneResult
{
    std::vector<uint8_t> mMemory;
    GsRasterCounts mCounts;
};

// The textures, the frame's scissor, and a background with varied alpha, so that blends and alpha tests see every
// value.
void StartScene(Gs& gs, SceneRandom& random)
{
    UploadTextures(gs, random);
    gs.WriteRegister(kGsXyoffset_1, 0);
    gs.WriteRegister(kGsScissor_1, Scissor(0, kFrameWidth - 1, 0, kFrameHeight - 1));
    std::vector<uint32_t> background(kFrameWidth * kFrameHeight);
    for (uint32_t& pixel : background)
    {
        pixel = random.Next();
    }
    Upload(gs, 0, kFrameWidthUnits, kGsPsmCt32, kFrameWidth, kFrameHeight, background.data(), background.size() * 4);
}

SceneResult DrawRandomScene(uint32_t seed, const GsRasterPaths& paths, int threads)
{
    Gs gs;
    gs.SetThreadCount(threads);
    gs.SetRasterPaths(paths);
    SceneRandom random(seed);
    StartScene(gs, random);
    gs.ResetRasterCounts();
    for (int primitive = 0; primitive < 160; ++primitive)
    {
        if (primitive % 8 == 0)
        {
            WriteRandomState(gs, random);
        }
        DrawRandomPrimitive(gs, random);
    }
    SceneResult result;
    result.mCounts = gs.GetRasterCounts();
    result.mMemory.assign(gs.GetMemory(), gs.GetMemory() + kGsMemoryBytes);
    return result;
}

// A scene whose texture levels 1-3 lie over the frame it draws (anywhere in its pages, at any buffer width), in any
// texture mode and wrap mode, sampled at levels the level-of-detail settings reach, near page edges: textured
// primitives read pages that flat sprites just before them, and they themselves, write. With flushEach, the scene is
// flushed before and after every textured primitive: the hardware's order between primitives, whatever the hazard
// analysis says.
std::vector<uint8_t> DrawMipLevelsOverFrameScene(uint32_t seed, int threads, bool flushEach)
{
    Gs gs;
    gs.SetThreadCount(threads);
    SceneRandom random(seed);
    StartScene(gs, random);
    constexpr uint32_t kFramePages = kFrameWidth / 64 * (kFrameHeight / 32);
    for (int primitive = 0; primitive < 96; ++primitive)
    {
        if (primitive % 4 == 0)
        {
            WriteRandomState(gs, random);
            gs.WriteRegister(kGsTest_1, 0);
            const uint32_t modes[] = {kGsPsmCt32, kGsPsmCt32, kGsPsmCt24, kGsPsmCt16, kGsPsmT8, kGsPsmT4};
            uint32_t psm = modes[random.Below(6)];
            // Up to 512 x 512, so that the levels span several pages.
            uint32_t tw = 6 + random.Below(4);
            uint32_t th = 6 + random.Below(4);
            gs.WriteRegister(kGsTex0_1,
                             Tex0(kLargeBlock, 4, psm, tw, th, random.Chance(50), random.Below(4), kClutBlock, 1));
            uint64_t miptbp = 0;
            for (uint32_t level = 0; level < 3; ++level)
            {
                // Any block of the frame's pages, not only a page's first; often laid out as the frame is.
                uint64_t block = random.Below(kFramePages) * kGsBlocksPerPage +
                                 (random.Chance(50) ? 0 : random.Below(kGsBlocksPerPage));
                uint64_t width = random.Chance(50) ? kFrameWidthUnits : 1 + random.Below(kFrameWidthUnits);
                miptbp |= (block | width << 14) << (20 * level);
            }
            gs.WriteRegister(kGsMiptbp1_1, miptbp);
            // Levels 1-3, nearest or bilinear, chosen by a fixed K (LCM 1) or by Q.
            uint64_t lcm = random.Below(2);
            uint64_t mxl = 1 + random.Below(3);
            uint64_t mmin = 2 + random.Below(4);
            uint64_t k = static_cast<uint64_t>(lcm ? random.Between(8, 60) : random.Between(-16, 48)) & 0xFFF;
            gs.WriteRegister(kGsTex1_1, lcm | mxl << 2 | random.Below(2) << 5 | mmin << 6 |
                                            static_cast<uint64_t>(random.Below(4)) << 19 | k << 32);
            // Region repeat on one axis or both, half the time.
            uint64_t wms = random.Chance(50) ? 3 : random.Below(4);
            uint64_t wmt = random.Chance(50) ? 3 : random.Below(4);
            gs.WriteRegister(kGsClamp_1, wms | wmt << 2 | static_cast<uint64_t>(random.Below(256)) << 4 |
                                             static_cast<uint64_t>(random.Below(256)) << 14 |
                                             static_cast<uint64_t>(random.Below(128)) << 24 |
                                             static_cast<uint64_t>(random.Below(128)) << 34);
        }
        int cx = 0;
        int cy = 0;
        // Two flat sprites first, each over a tile: the tile the textured primitive will start in, and one whose
        // pages it may read. Drawn tile by tile in one batch, the first tile would come first.
        gs.WriteRegister(kGsPrim, kGsPrimSprite);
        for (int i = 0; i < 2; ++i)
        {
            int tx = random.Between(0, kFrameWidth / 64 - 1);
            int ty = random.Between(0, kFrameHeight / 32 - 1);
            gs.WriteRegister(kGsRgbaq, RandomColour(random, 1.0f));
            gs.WriteRegister(kGsXyz2, Xyz(tx * 64 * 16, ty * 32 * 16, 0));
            gs.WriteRegister(kGsXyz2, Xyz((tx + 1) * 64 * 16, (ty + 1) * 32 * 16, 0));
            if (i == 0)
            {
                cx = tx * 64 + 8;
                cy = ty * 32 + 8;
            }
        }
        if (flushEach)
        {
            gs.Flush();
        }
        bool sprite = random.Chance(50);
        bool fst = random.Chance(50);
        gs.WriteRegister(kGsPrim, (sprite ? kGsPrimSprite : kGsPrimTriangle) | 0x10u |
                                      (random.Chance(50) ? 0x40u : 0u) | (fst ? 0x100u : 0u));
        // Mostly small primitives over a few texels, whose pages are few: a page the hazard analysis misses is not
        // covered by another one it found.
        bool small = random.Chance(80);
        int reach = small ? 20 : 160;
        // Near the texel edges of pages at some level, where a filter's reach decides which page is read.
        float u = static_cast<float>(64 * random.Between(1, 8)) + random.Float(-6.0f, 6.0f);
        float v = static_cast<float>(32 * random.Between(1, 8)) + random.Float(-6.0f, 6.0f);
        for (int vertex = 0; vertex < (sprite ? 2 : 3); ++vertex)
        {
            float q = random.Float(0.1f, 2.0f);
            gs.WriteRegister(kGsRgbaq, RandomColour(random, q));
            float du = random.Float(-1.0f, 1.0f) * static_cast<float>(small ? 4 : 300);
            float dv = random.Float(-1.0f, 1.0f) * static_cast<float>(small ? 4 : 300);
            if (fst)
            {
                gs.WriteRegister(kGsUv, Uv(static_cast<int>(std::clamp(u + du, 0.0f, 1023.0f) * 16.0f),
                                           static_cast<int>(std::clamp(v + dv, 0.0f, 1023.0f) * 16.0f)));
            }
            else
            {
                gs.WriteRegister(kGsSt, St((u + du) / 512.0f * q, (v + dv) / 512.0f * q));
            }
            int x16 = std::clamp((cx + random.Between(-reach, reach)) * 16, 0, 0xFFFF);
            int y16 = std::clamp((cy + random.Between(-reach, reach)) * 16, 0, 0xFFFF);
            gs.WriteRegister(kGsXyz2, Xyz(x16, y16, 0));
        }
        if (flushEach)
        {
            gs.Flush();
        }
    }
    return std::vector<uint8_t>(gs.GetMemory(), gs.GetMemory() + kGsMemoryBytes);
}

// The first byte that differs, as a readable place; empty when the memories are the same.
std::string FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    {
        if (a[i] != b[i])
        {
            return "byte " + std::to_string(i) + " (page " + std::to_string(i / kGsPageBytes) +
                   "): " + std::to_string(a[i]) + " against " + std::to_string(b[i]);
        }
    }
    return a.size() == b.size() ? std::string() : "sizes differ";
}
} // namespace

// The fused span, the common pixel operations and the SSE2 and AVX2 forms give, on random scenes, the bits of the
// scalar general path; the scenes do reach the fused span and the common pixel operations, and turning either off keeps
// every span from it.
TEST(GsRasterizer, FastPathsDrawWhatTheGeneralPathDraws)
{
    struct Variant
    {
        const char* mName;
        GsRasterPaths mPaths;
        int mThreads;
    };
    const Variant variants[] = {
        {"vector forms", {false, true, false}, 1},
        {"common pixels", {false, false, true}, 1},
        {"common pixels, vector forms", {false, true, true}, 1},
        {"fused span", {true, true, false}, 1},
        {"fused span and common pixels", {true, true, true}, 1},
        {"fused span and common pixels, 5 threads", {true, true, true}, 5},
        {"scalar forms, 3 threads", {true, false, true}, 3},
        {"fused span and common pixels, 4 threads drawing only on flush", {true, true, true, false}, 4},
        {"fused span without depth", {true, true, true, true, true, false}, 1},
        {"common pixels without blended depth spans", {true, true, true, true, true, true, false}, 1},
        // Where the processor has AVX2, every variant above uses its forms: these keep to SSE2.
        {"fused span and common pixels, SSE2 only", {true, true, true, true, true, true, true, false}, 1},
        {"common pixels, SSE2 only", {false, true, true, true, true, true, true, false}, 1},
    };
    uint64_t blendedDepthSpans = 0;
    uint64_t blendedDepthCandidates = 0;
    uint64_t fusedWithoutDepth = 0;
    uint64_t overlapped = 0;
    uint64_t fusedSpans = 0;
    uint64_t commonSpans = 0;
    uint64_t spans = 0;
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u})
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        SceneResult reference = DrawRandomScene(seed, GsRasterPaths{false, false, false}, 1);
        EXPECT_EQ(reference.mCounts.mFusedSpans, 0u);
        EXPECT_EQ(reference.mCounts.mCommonSpans, 0u);
        EXPECT_EQ(reference.mCounts.mBlendedDepthSpans, 0u);
        for (const Variant& variant : variants)
        {
            SCOPED_TRACE(variant.mName);
            SceneResult result = DrawRandomScene(seed, variant.mPaths, variant.mThreads);
            EXPECT_EQ(FirstDifference(result.mMemory, reference.mMemory), "");
            EXPECT_EQ(result.mCounts.mSpans, reference.mCounts.mSpans);
            if (!variant.mPaths.mWide)
            {
                // The SSE2-only variants repeat earlier ones: the tallies below count each path once.
                continue;
            }
            if (variant.mThreads == 1 || !variant.mPaths.mOverlap)
            {
                EXPECT_EQ(result.mCounts.mOverlappedBatches, 0u);
            }
            overlapped += result.mCounts.mOverlappedBatches;
            if (!variant.mPaths.mCommonPixels || !variant.mPaths.mVector || !variant.mPaths.mBlendedDepth)
            {
                EXPECT_EQ(result.mCounts.mBlendedDepthSpans, 0u);
            }
            else if (variant.mThreads == 1)
            {
                blendedDepthSpans += result.mCounts.mBlendedDepthSpans;
                blendedDepthCandidates += result.mCounts.mCommonSpans;
            }
            if (!variant.mPaths.mCommonPixels)
            {
                EXPECT_EQ(result.mCounts.mCommonSpans, 0u);
            }
            else if (variant.mThreads == 1 && !variant.mPaths.mFusedSpan)
            {
                commonSpans += result.mCounts.mCommonSpans;
            }
            if (!variant.mPaths.mFusedSpan || !variant.mPaths.mVector)
            {
                EXPECT_EQ(result.mCounts.mFusedSpans, 0u);
            }
            else if (!variant.mPaths.mFusedDepth)
            {
                fusedWithoutDepth += result.mCounts.mFusedSpans;
            }
            else if (variant.mThreads == 1)
            {
                fusedSpans += result.mCounts.mFusedSpans;
                spans += result.mCounts.mSpans;
            }
        }
    }
#if defined(__SSE2__)
    // A good share of the spans, or the comparison says little about the fused span.
    EXPECT_GT(fusedSpans * 5, spans) << fusedSpans << " of " << spans << " spans";
    // Over two variants a seed against one: the depth-tested spans were a good share of the fused ones.
    EXPECT_GT(fusedSpans, fusedWithoutDepth * 2 + fusedWithoutDepth / 4)
        << fusedSpans << " against " << fusedWithoutDepth;
    // The blended, depth-tested spans were thousands over the seeds, so the comparison covers their depth functions,
    // blend equations and Gouraud colours.
    EXPECT_GT(blendedDepthSpans * 100, blendedDepthCandidates)
        << blendedDepthSpans << " of " << blendedDepthCandidates << " common spans";
#endif
    // Both sums run over two variants a seed: the common pixel operations drew a good share of the spans.
    EXPECT_GT(commonSpans * 5, spans) << commonSpans << " common spans";
    // The pool drew parts of the scenes while they were still being queued.
    EXPECT_GT(overlapped, 8u);
}

// Thousands of small blended, depth-tested primitives piled on a few tiles, under one state: the pool sets them up
// and bins them in chunks of the queue, and every tile must see its primitives in the order they were queued. Strips
// and fans share their vertices between triangles, and XYOFFSET moves between two vertices of a strip and between
// primitives. Every thread count leaves the bits one thread leaves, with the pool drawing while the caller queues or
// only on flush.
std::vector<uint8_t> DrawPiledScene(int threads, bool overlap)
{
    Gs gs;
    gs.SetThreadCount(threads);
    GsRasterPaths paths;
    paths.mOverlap = overlap;
    gs.SetRasterPaths(paths);
    SceneRandom random(21);
    StartScene(gs, random);
    gs.WriteRegister(kGsFrame_1, Frame(0, kFrameWidthUnits, kGsPsmCt32));
    gs.WriteRegister(kGsZbuf_1, kDepthPage | 1ull << 24);
    gs.WriteRegister(kGsTest_1, 1ull << 16 | 2ull << 17);
    // (Cs - Cd) As + Cd: each pixel's value depends on the order of everything drawn over it.
    gs.WriteRegister(kGsAlpha_1, 0 | 1 << 2 | 0 << 4 | 1 << 6);
    gs.WriteRegister(kGsTex0_1, Tex0(kLargeBlock, 4, kGsPsmCt32, 8, 8, true, 0));
    gs.WriteRegister(kGsTex1_1, 1 << 5 | 1 << 6);
    const uint32_t types[] = {kGsPrimTriangle, kGsPrimTriangleStrip, kGsPrimTriangleFan, kGsPrimSprite, kGsPrimLine};
    auto vertex = [&](int x, int y)
    {
        gs.WriteRegister(kGsRgbaq, RandomColour(random, random.Float(0.5f, 2.0f)));
        gs.WriteRegister(kGsSt, St(random.Float(0.0f, 1.0f), random.Float(0.0f, 1.0f)));
        gs.WriteRegister(kGsUv, Uv(random.Between(0, 256 * 16), random.Between(0, 256 * 16)));
        gs.WriteRegister(kGsXyz2, Xyz(x, y, random.Next() & 0xFFFFFF));
    };
    for (int primitive = 0; primitive < 2500; ++primitive)
    {
        if (primitive % 600 == 300)
        {
            gs.WriteRegister(kGsXyoffset_1, static_cast<uint64_t>(random.Between(0, 48)) |
                                                static_cast<uint64_t>(random.Between(0, 48)) << 32);
        }
        const uint32_t type = types[random.Below(5)];
        gs.WriteRegister(kGsPrim, type | (random.Chance(50) ? 0x08u : 0u) | (random.Chance(70) ? 0x10u : 0u) | 0x40u |
                                      (random.Chance(50) ? 0x100u : 0u));
        const int cx = random.Between(50, 170) * 16;
        const int cy = random.Between(20, 90) * 16;
        const uint32_t vertices = type == kGsPrimSprite || type == kGsPrimLine ? 2 : 3 + random.Below(4);
        for (uint32_t v = 0; v < vertices; ++v)
        {
            vertex(cx + random.Between(-20 * 16, 20 * 16), cy + random.Between(-12 * 16, 12 * 16));
        }
    }
    // A long strip over the same tiles, its window moved half-way along.
    gs.WriteRegister(kGsPrim, kGsPrimTriangleStrip | 0x08 | 0x40);
    for (int v = 0; v < 400; ++v)
    {
        if (v == 201)
        {
            gs.WriteRegister(kGsXyoffset_1, 5 * 16 | static_cast<uint64_t>(3 * 16) << 32);
        }
        vertex((60 + (v / 2) % 120) * 16 + random.Between(0, 15), (30 + (v % 2) * 40) * 16 + random.Between(0, 15));
    }
    return std::vector<uint8_t>(gs.GetMemory(), gs.GetMemory() + kGsMemoryBytes);
}

TEST(GsRasterizer, ChunkedSetupKeepsEveryTilesPrimitiveOrder)
{
    const std::vector<uint8_t> reference = DrawPiledScene(1, true);
    for (int threads : {2, 5, 16})
    {
        for (bool overlap : {true, false})
        {
            SCOPED_TRACE(std::to_string(threads) + (overlap ? " threads, overlapped" : " threads, on flush"));
            EXPECT_EQ(FirstDifference(DrawPiledScene(threads, overlap), reference), "");
        }
    }
}

// A texture read of pages that an earlier primitive of the queue writes waits for it, whichever texels the wrap
// modes reach. The second sprite is drawn into the first tile and samples another tile's page, which the first sprite
// wrote; drawn tile by tile in one batch, the first tile would come first and see that page unwritten.
TEST(GsRasterizer, TextureReadsWaitForEarlierWritesToTheirPages)
{
    struct Case
    {
        const char* mName;
        uint64_t mClamp;
        uint64_t mTex1;
        bool mLevelOne;
        // The U range of the sampling sprite; the tile its left pixels reach.
        int mU0;
        int mU1;
        int mTile;
    };
    const uint64_t levelOne = 1 | 1 << 2 | 2 << 6 | 16ull << 32; // LCM, MXL 1, nearest level, K = 1
    const Case cases[] = {
        // Region clamp with MINU above MAXU: a U below MINU gives MINU (130), any other MAXU (70).
        {"region clamp, MINU above MAXU", 2 | 1 << 2 | 130ull << 4 | 70ull << 14, 0, false, 120, 140, 2},
        // Region repeat works on a level's own coordinates: (u & 0) | 200 on level 1 too.
        {"region repeat on level 1", 3 | 1 << 2 | 0ull << 4 | 200ull << 14, levelOne, true, 0, 8, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        Gs gs;
        gs.WriteRegister(kGsFrame_1, Frame(0, 4, kGsPsmCt32));
        gs.WriteRegister(kGsTest_1, 0);
        gs.WriteRegister(kGsScissor_1, Scissor(0, 255, 0, 31));
        gs.WriteRegister(kGsXyoffset_1, 0);
        gs.WriteRegister(kGsPrim, kGsPrimSprite);
        gs.WriteRegister(kGsRgbaq, Rgbaq(1, 2, 3, 4));
        gs.WriteRegister(kGsXyz2, Xyz(0, 0, 0));
        gs.WriteRegister(kGsXyz2, Xyz(64 * 16, 32 * 16, 0));
        const uint64_t written = Rgbaq(200, 10, 20, 128);
        gs.WriteRegister(kGsRgbaq, written);
        gs.WriteRegister(kGsXyz2, Xyz(c.mTile * 64 * 16, 0, 0));
        gs.WriteRegister(kGsXyz2, Xyz((c.mTile + 1) * 64 * 16, 32 * 16, 0));
        // The frame as a 256 x 32 texture, or as level 1 of a 512 x 64 one; DECAL with the texture's alpha.
        gs.WriteRegister(kGsTex0_1, c.mLevelOne ? Tex0(0x2000, 8, kGsPsmCt32, 9, 6, true, 1)
                                                : Tex0(0, 4, kGsPsmCt32, 8, 5, true, 1));
        gs.WriteRegister(kGsMiptbp1_1, 0 | 4ull << 14);
        gs.WriteRegister(kGsClamp_1, c.mClamp);
        gs.WriteRegister(kGsTex1_1, c.mTex1);
        gs.WriteRegister(kGsPrim, kGsPrimSprite | 0x10 | 0x100);
        gs.WriteRegister(kGsUv, Uv(c.mU0 * 16, 0));
        gs.WriteRegister(kGsXyz2, Xyz(0, 0, 0));
        gs.WriteRegister(kGsUv, Uv(c.mU1 * 16, 4 * 16));
        gs.WriteRegister(kGsXyz2, Xyz(8 * 16, 8 * 16, 0));
        EXPECT_EQ(PixelAt(ReadPicture(gs, 0, 4, kGsPsmCt32, 8, 8), 1, 3), written & 0xFFFFFFFF);
    }
}

// Random copies as the test below draws them: texel for pixel, or (magnified) each texel over two pixels as a movie's
// picture is shown, starting anywhere in a texel.
std::vector<uint8_t> DrawRandomCopies(uint32_t seed, const GsRasterPaths& paths, int threads, bool magnified)
{
    Gs gs;
    gs.SetThreadCount(threads);
    gs.SetRasterPaths(paths);
    SceneRandom random(seed);
    auto word = [&random] { return random.Next(); };
    FillWithRandomWords(gs, word);
    gs.WriteRegister(kGsXyoffset_1, 0);
    gs.WriteRegister(kGsTex1_1, 1);
    gs.WriteRegister(kGsTexa, 0x8000000000 | random.Below(256));
    for (int pass = 0; pass < 24; ++pass)
    {
        const uint32_t frameModes[] = {kGsPsmCt32, kGsPsmCt24, kGsPsmCt16, kGsPsmCt16S};
        const uint32_t textureModes[] = {kGsPsmCt32, kGsPsmCt24, kGsPsmCt16, kGsPsmT8, kGsPsmT8H};
        const uint32_t frameMode = frameModes[random.Below(4)];
        const uint32_t textureMode = textureModes[random.Below(5)];
        // Frame and texture on pages of their own, or the texture the frame itself.
        const uint32_t framePage = 32 * random.Below(4);
        const uint32_t texturePage = random.Chance(30) ? framePage : 160 + 32 * random.Below(4);
        gs.WriteRegister(kGsFrame_1, Frame(framePage, 4, frameMode, random.Chance(40) ? random.Next() : 0));
        gs.WriteRegister(kGsZbuf_1, 400 | 1ull << 32);
        gs.WriteRegister(
            kGsTest_1,
            (random.Chance(50) ? 1 | random.Below(8) << 1 | random.Below(256) << 4 | random.Below(4) << 12 : 0) |
                (random.Chance(30) ? 1 << 14 | random.Below(2) << 15 : 0) | 0x30000);
        const uint64_t c = random.Below(3);
        const uint64_t ab = random.Below(3);
        const uint64_t alpha = random.Chance(75) ? (ab | ab << 2 | c << 4) : (random.Next() & 0xFF);
        gs.WriteRegister(kGsAlpha_1, alpha | static_cast<uint64_t>(random.Below(256)) << 32);
        gs.WriteRegister(kGsColclamp, random.Below(2));
        gs.WriteRegister(kGsFba_1, random.Chance(20) ? 1 : 0);
        const bool decal = random.Chance(75);
        gs.WriteRegister(kGsTex0_1,
                         Tex0(texturePage * 32, 4, textureMode, 8, 8, random.Chance(80), decal ? 1 : 0, 500 * 32, 1));
        // Repeat, clamp, or region clamp round the texels the sprites read.
        const uint64_t clamps[] = {0, 1 | 1 << 2,
                                   2 | 2 << 2 | uint64_t(random.Below(32)) << 4 |
                                       uint64_t(224 + random.Below(32)) << 14 | 0ull << 24 | 255ull << 34};
        gs.WriteRegister(kGsClamp_1, clamps[random.Below(3)]);
        gs.WriteRegister(kGsScissor_1, Scissor(0, 255, 0, 255));
        gs.WriteRegister(kGsPrim, kGsPrimSprite | 0x10 | (random.Chance(80) ? 0x40 : 0) |
                                      (random.Chance(10) ? 0x20 : 0) | 0x100);
        gs.WriteRegister(kGsRgbaq, Rgbaq(random.Below(256), random.Below(256), random.Below(256), random.Below(256)));
        // Strips and columns of texel-for-pixel sprites, each pixel's sample at its texel's centre, reading the
        // texels a few columns aside, or some way along so that the last ones run over the texture's edge.
        const int width = random.Chance(50) ? 8 : 32;
        const int aside = random.Chance(30) ? random.Between(200, 260) : random.Between(-width, width);
        for (int x = 0; x < 256; x += 2 * width)
        {
            const int start = magnified ? random.Between(0, 15) : 8;
            const int u = std::max(x + width + aside, 0) * 16 + start;
            gs.WriteRegister(kGsUv, Uv(u, 8));
            gs.WriteRegister(kGsXyz2, Xyz((x + width) * 16, 0, 0));
            gs.WriteRegister(kGsUv, Uv(u + width * (magnified ? 8 : 16), 256 * 16 + 8));
            gs.WriteRegister(kGsXyz2, Xyz((x + 2 * width) * 16, 256 * 16, 0));
        }
    }
    const uint8_t* drawn = gs.GetMemory();
    return std::vector<uint8_t>(drawn, drawn + 256 * 8192);
}

// The post-process passes' copies, on random memory under random states of their kind: texel-for-pixel nearest
// sprites in DECAL with the texture's alpha (or MODULATE), blends of A = B and D = Cs (or any other), over 32-, 24- and
// 16-bit frames with write masks, alpha tests and the destination alpha test's FBA, from 32-, 24-, 16- and 8-bit
// textures and the alpha byte through a palette, repeated or clamped, inside the texture or over its edge. Skipping
// the steps that change nothing and reading the texels page column by page column, each alone or both, leave the
// bits of the scalar general path, on one thread and on several.
TEST(GsRasterizer, CopiesThatSkipTheStepsThatChangeNothingDrawWhatTheGeneralPathDraws)
{
    GsRasterPaths withoutPassThrough;
    withoutPassThrough.mPassThrough = false;
    GsRasterPaths withoutTexelForPixel;
    withoutTexelForPixel.mTexelForPixel = false;
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u})
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::vector<uint8_t> reference = DrawRandomCopies(seed, GsRasterPaths{false, false, false}, 1, false);
        EXPECT_EQ(FirstDifference(DrawRandomCopies(seed, withoutPassThrough, 1, false), reference), "");
        EXPECT_EQ(FirstDifference(DrawRandomCopies(seed, withoutTexelForPixel, 1, false), reference), "");
        EXPECT_EQ(FirstDifference(DrawRandomCopies(seed, GsRasterPaths{}, 1, false), reference), "");
        EXPECT_EQ(FirstDifference(DrawRandomCopies(seed, GsRasterPaths{}, 4, false), reference), "");
    }
}

// The same copies with each texel over two pixels, as a movie's picture is shown, starting anywhere in a texel: the
// path that reads each texel once for its two pixels draws what the general path draws.
TEST(GsRasterizer, CopiesAtTwiceTheTexelsWidthDrawWhatTheGeneralPathDraws)
{
    GsRasterPaths withoutTexelForPixel;
    withoutTexelForPixel.mTexelForPixel = false;
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u})
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::vector<uint8_t> reference = DrawRandomCopies(seed, GsRasterPaths{false, false, false}, 1, true);
        EXPECT_EQ(FirstDifference(DrawRandomCopies(seed, withoutTexelForPixel, 1, true), reference), "");
        EXPECT_EQ(FirstDifference(DrawRandomCopies(seed, GsRasterPaths{}, 1, true), reference), "");
        EXPECT_EQ(FirstDifference(DrawRandomCopies(seed, GsRasterPaths{}, 4, true), reference), "");
    }
}

// Lines binned only to the tiles they cross draw what they draw binned to every tile of their box: long and short,
// shallow and steep, either way round, at any sub-pixel place, Gouraud and blended over what was drawn before, on one
// thread and on several.
TEST(GsRasterizer, LinesBinnedToTheTilesTheyCrossDrawWhatTheirBoxesDraw)
{
    const auto draw = [](bool lineTiles, int threads)
    {
        Gs gs;
        gs.SetThreadCount(threads);
        GsRasterPaths paths;
        paths.mLineTiles = lineTiles;
        gs.SetRasterPaths(paths);
        SceneRandom random(99);
        gs.WriteRegister(kGsFrame_1, Frame(0, 8, kGsPsmCt32));
        gs.WriteRegister(kGsTest_1, 0);
        gs.WriteRegister(kGsScissor_1, Scissor(0, 511, 0, 255));
        gs.WriteRegister(kGsXyoffset_1, 0);
        // (Cs - Cd) As + Cd: each pixel shows the order of the lines over it.
        gs.WriteRegister(kGsAlpha_1, 0 | 1 << 2 | 0 << 4 | 1 << 6);
        gs.ResetRasterCounts();
        for (int line = 0; line < 400; ++line)
        {
            const bool gouraud = random.Chance(50);
            gs.WriteRegister(kGsPrim, kGsPrimLine | (gouraud ? 0x08 : 0) | (random.Chance(50) ? 0x40 : 0));
            const int length = random.Chance(30) ? 600 : 60;
            const int x0 = random.Between(-100, 600);
            const int y0 = random.Between(-100, 350);
            for (int end = 0; end < 2; ++end)
            {
                gs.WriteRegister(kGsRgbaq,
                                 Rgbaq(random.Below(256), random.Below(256), random.Below(256), random.Below(256)));
                const int x = end == 0 ? x0 : x0 + random.Between(-length, length);
                const int y = end == 0 ? y0 : y0 + random.Between(-length, length);
                gs.WriteRegister(kGsXyz2, Xyz(std::max(x * 16 + random.Between(0, 15), 0),
                                              std::max(y * 16 + random.Between(0, 15), 0), 0));
            }
        }
        SceneResult result;
        result.mCounts = gs.GetRasterCounts();
        result.mMemory.assign(gs.GetMemory(), gs.GetMemory() + 64 * 8192);
        return result;
    };
    const SceneResult reference = draw(false, 1);
    for (int threads : {1, 4})
    {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const SceneResult binned = draw(true, threads);
        EXPECT_EQ(FirstDifference(binned.mMemory, reference.mMemory), "");
        EXPECT_EQ(binned.mCounts.mPrimitives, reference.mCounts.mPrimitives);
    }
}

// A sprite reaches the texels its pixels sample, and each samples at its own corner: the box's far edge is not one of
// them. A sprite drawn into page 128 that samples the page before it up to that page's edge is drawn tile by tile;
// one whose last pixels sample into page 128 reads what it draws and is drawn alone.
TEST(GsRasterizer, SpritesReachTheTexelsTheirPixelsSampleNotTheirFarEdge)
{
    struct Case
    {
        const char* mName;
        // TEX0's TW and TH: a texture of two pages across or down from page 127.
        uint32_t mTw;
        uint32_t mTh;
        // The texel coordinates at the sprite's far corner; its near one is (0, 0).
        int mU;
        int mV;
        uint64_t mAlone;
    };
    const Case cases[] = {
        {"across, up to the page's edge", 7, 5, 64, 32, 0},
        {"across, into the next page", 7, 5, 66, 32, 1},
        {"down, up to the page's edge", 6, 6, 64, 32, 0},
        {"down, into the next page", 6, 6, 64, 34, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        Gs gs;
        gs.SetThreadCount(4);
        gs.WriteRegister(kGsFrame_1, Frame(128, 1, kGsPsmCt32));
        gs.WriteRegister(kGsTest_1, 0);
        gs.WriteRegister(kGsScissor_1, Scissor(0, 63, 0, 31));
        gs.WriteRegister(kGsXyoffset_1, 0);
        gs.WriteRegister(kGsTex0_1, Tex0(127 * 32, 1, kGsPsmCt32, c.mTw, c.mTh, true, 1));
        gs.WriteRegister(kGsTex1_1, 0);
        gs.WriteRegister(kGsClamp_1, 1 | 1 << 2);
        gs.WriteRegister(kGsPrim, kGsPrimSprite | 0x10 | 0x100);
        gs.ResetRasterCounts();
        gs.WriteRegister(kGsUv, Uv(0, 0));
        gs.WriteRegister(kGsXyz2, Xyz(0, 0, 0));
        gs.WriteRegister(kGsUv, Uv(c.mU * 16, c.mV * 16));
        gs.WriteRegister(kGsXyz2, Xyz(64 * 16, 32 * 16, 0));
        const GsRasterCounts counts = gs.GetRasterCounts();
        EXPECT_EQ(counts.mPrimitives, 1u);
        EXPECT_EQ(counts.mAlonePrimitives, c.mAlone);
    }
}

// Primitives that sample the memory they draw into are drawn one by one in their order; those that share no page
// with each other may be drawn side by side, and a sprite that samples only its own pixels (texel for pixel, nearest)
// by tiles. Blended by a fixed factor, every pixel depends on the order of what was drawn over it, so each thread
// count must leave the memory that one thread leaves: page by page byte moves through an 8-bit view of each page in
// turn (region repeat keeping their texels in the page), three rounds a page, and copies of the frame onto itself in
// 32-pixel strips, texel for pixel and one pixel aside.
TEST(GsRasterizer, DrawsThatSampleTheirOwnPagesDrawTheSameWithAnyThreadCount)
{
    constexpr uint32_t kPagesAcross = 4;
    constexpr uint32_t kPagesDown = 4;
    // Case 0: the byte moves; 1: the strips copied onto themselves; 2: copied one pixel to the left of where they
    // are read, which makes each strip read its neighbour's pixels.
    const auto draw = [&](int threads, int drawing)
    {
        Gs gs;
        gs.SetThreadCount(threads);
        uint8_t* memory = gs.GetMemoryForWriting();
        uint32_t state = 12345;
        for (uint32_t i = 0; i < kPagesAcross * kPagesDown * 8192; ++i)
        {
            state = state * 1664525u + 1013904223u;
            memory[i] = uint8_t(state >> 24);
        }
        gs.WriteRegister(kGsTest_1, 0);
        gs.WriteRegister(kGsXyoffset_1, 0);
        gs.WriteRegister(kGsTex1_1, 0);
        // (Cs - Cd) FIX + Cd with FIX 64: half of each drawn pixel over what was there.
        gs.WriteRegister(kGsAlpha_1, 0 | 1 << 2 | 2 << 4 | 1 << 6 | 64ull << 32);
        gs.WriteRegister(kGsPrim, kGsPrimSprite | 0x10 | 0x40 | 0x100);
        gs.WriteRegister(kGsRgbaq, Rgbaq(128, 128, 128, 128));
        if (drawing == 0)
        {
            // U region repeat (MINU 247, MAXU 8), as the screen effect moves the bytes of each page.
            gs.WriteRegister(kGsClamp_1, 3 | 247ull << 4 | 8ull << 14);
            for (uint32_t page = 0; page < kPagesAcross * kPagesDown; ++page)
            {
                gs.WriteRegister(kGsFrame_1, Frame(page, 1, kGsPsmCt32));
                gs.WriteRegister(kGsScissor_1, Scissor(0, 63, 0, 31));
                gs.WriteRegister(kGsTex0_1, Tex0(page * 32, 2, kGsPsmT8, 10, 10, true, 1));
                for (int band = 0; band < 48; ++band)
                {
                    const int sprites = band % 2 == 0 ? 4 : 8;
                    const int width = 64 / sprites;
                    for (int j = 0; j < sprites; ++j)
                    {
                        const int u = (band % 2 == 0 ? 136 : 72) + 16 * 2 * width * j;
                        // Three rounds over the page, each reading what the one before wrote.
                        const int row = band % 16;
                        gs.WriteRegister(kGsUv, Uv(u, 8 + 64 * row));
                        gs.WriteRegister(kGsXyz2, Xyz(width * j * 16, 2 * row * 16, 0));
                        gs.WriteRegister(kGsUv, Uv(u + 16 * width, 8 + 64 * row + 32));
                        gs.WriteRegister(kGsXyz2, Xyz(width * (j + 1) * 16, (2 * row + 2) * 16, 0));
                    }
                }
            }
        }
        else
        {
            gs.WriteRegister(kGsClamp_1, 0);
            gs.WriteRegister(kGsFrame_1, Frame(0, kPagesAcross, kGsPsmCt32));
            gs.WriteRegister(kGsScissor_1, Scissor(0, 64 * kPagesAcross - 1, 0, 32 * kPagesDown - 1));
            gs.WriteRegister(kGsTex0_1, Tex0(0, kPagesAcross, kGsPsmCt32, 10, 10, true, 1));
            for (int pass = 0; pass < 3; ++pass)
            {
                for (int x = 0; x < int(64 * kPagesAcross); x += 32)
                {
                    const int shift = drawing == 2 ? 16 : 0;
                    gs.WriteRegister(kGsUv, Uv(x * 16 + 8 + shift, 8));
                    gs.WriteRegister(kGsXyz2, Xyz(x * 16, 0, 0));
                    gs.WriteRegister(kGsUv, Uv((x + 32) * 16 + 8 + shift, int(32 * kPagesDown) * 16 + 8));
                    gs.WriteRegister(kGsXyz2, Xyz((x + 32) * 16, int(32 * kPagesDown) * 16, 0));
                }
            }
        }
        const uint8_t* drawn = gs.GetMemory();
        return std::vector<uint8_t>(drawn, drawn + kPagesAcross * kPagesDown * 8192);
    };
    for (int drawing : {0, 1, 2})
    {
        SCOPED_TRACE(drawing);
        const std::vector<uint8_t> reference = draw(1, drawing);
        for (int threads : {2, 4, 16})
        {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            EXPECT_EQ(FirstDifference(draw(threads, drawing), reference), "");
        }
    }
}

// Byte moves through an 8-bit view of each page, as above, where the last sprites of each page read the rows of the
// next page's view instead: they must join their page's primitives to the next page's, which another group would
// otherwise draw side by side, from its start, before the reads. Sprites reading only what the one before them read
// come in long runs first, under the page's state. Every thread count leaves what the primitives leave drawn one by
// one in their order (flushed after each).
TEST(GsRasterizer, DrawsAloneThatReachTheNextPageKeepItsOrder)
{
    constexpr uint32_t kPages = 12;
    const auto draw = [&](int threads, bool flushEach)
    {
        Gs gs;
        gs.SetThreadCount(threads);
        uint8_t* memory = gs.GetMemoryForWriting();
        uint32_t state = 777;
        // The pages drawn, the one after them and the CLUT's page: each index reads a colour of its own.
        for (uint32_t i = 0; i < (kPages + 2) * 8192; ++i)
        {
            state = state * 1664525u + 1013904223u;
            memory[i] = uint8_t(state >> 24);
        }
        gs.WriteRegister(kGsTest_1, 0);
        gs.WriteRegister(kGsXyoffset_1, 0);
        gs.WriteRegister(kGsTex1_1, 0);
        gs.WriteRegister(kGsAlpha_1, 0 | 1 << 2 | 2 << 4 | 1 << 6 | 64ull << 32);
        gs.WriteRegister(kGsPrim, kGsPrimSprite | 0x10 | 0x40 | 0x100);
        gs.WriteRegister(kGsRgbaq, Rgbaq(128, 128, 128, 128));
        gs.WriteRegister(kGsClamp_1, 3 | 247ull << 4 | 8ull << 14);
        for (uint32_t page = 0; page < kPages; ++page)
        {
            gs.WriteRegister(kGsFrame_1, Frame(page, 1, kGsPsmCt32, page % 3 == 0 ? 0x00FF0000u : 0u));
            gs.WriteRegister(kGsScissor_1, Scissor(0, 63, 0, 31));
            gs.WriteRegister(kGsTex0_1, Tex0(page * 32, 2, kGsPsmT8, 10, 10, true, 1, (kPages + 1) * 32, 1));
            for (int band = 0; band < 64; ++band)
            {
                const int row = band % 16;
                // The next page's view begins 64 texel rows down.
                const int v = 8 + 64 * row + (band >= 56 && band % 2 == 1 ? 64 * 16 : 0);
                for (int j = 0; j < 8; ++j)
                {
                    const int u = 72 + 16 * 16 * j;
                    gs.WriteRegister(kGsUv, Uv(u, v));
                    gs.WriteRegister(kGsXyz2, Xyz(8 * j * 16, 2 * row * 16, 0));
                    gs.WriteRegister(kGsUv, Uv(u + 16 * 8, v + 32));
                    gs.WriteRegister(kGsXyz2, Xyz(8 * (j + 1) * 16, (2 * row + 2) * 16, 0));
                    if (flushEach)
                    {
                        gs.Flush();
                    }
                }
            }
        }
        const uint8_t* drawn = gs.GetMemory();
        return std::vector<uint8_t>(drawn, drawn + (kPages + 1) * 8192);
    };
    const std::vector<uint8_t> reference = draw(1, true);
    for (int threads : {1, 4, 16})
    {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        for (int round = 0; round < 3; ++round)
        {
            EXPECT_EQ(FirstDifference(draw(threads, false), reference), "");
        }
    }
}

// A frame drawn past its buffer width reaches the next rows' pages: tiles that share memory keep the order in which
// primitives were drawn, whatever the thread count. With a buffer 64 pixels wide, pixel (64 + x, y) and pixel
// (x, 32 + y) are the same word.
TEST(GsRasterizer, TilesThatShareMemoryKeepTheDrawingOrder)
{
    for (int threads : {1, 4})
    {
        SCOPED_TRACE(threads);
        Gs gs;
        gs.SetThreadCount(threads);
        gs.WriteRegister(kGsFrame_1, Frame(0, 1, kGsPsmCt32));
        gs.WriteRegister(kGsTest_1, 0);
        gs.WriteRegister(kGsScissor_1, Scissor(0, 127, 0, 63));
        gs.WriteRegister(kGsXyoffset_1, 0);
        gs.WriteRegister(kGsPrim, kGsPrimSprite);
        const int boxes[3][2] = {{64, 0}, {0, 32}, {64, 0}};
        for (int i = 0; i < 3; ++i)
        {
            gs.WriteRegister(kGsRgbaq, Rgbaq(10 * (i + 1), 0, 0, 0));
            gs.WriteRegister(kGsXyz2, Xyz(boxes[i][0] * 16, boxes[i][1] * 16, 0));
            gs.WriteRegister(kGsXyz2, Xyz((boxes[i][0] + 64) * 16, (boxes[i][1] + 32) * 16, 0));
        }
        EXPECT_EQ(PixelAt(ReadPicture(gs, 0, 1, kGsPsmCt32, 8, 40), 5, 37), Rgbaq(30, 0, 0, 0) & 0xFFFFFFFF);
    }
}

// Drawing threads that went to sleep between batches (a frame's idle time) draw the next batch: after a pause both
// before the next primitive and between it and the flush, every batch is drawn whole.
TEST(GsRasterizer, ThreadsThatSleptDrawTheNextBatch)
{
    Gs gs;
    gs.SetThreadCount(4);
    gs.WriteRegister(kGsFrame_1, Frame(0, 4, kGsPsmCt32));
    gs.WriteRegister(kGsTest_1, 0);
    gs.WriteRegister(kGsScissor_1, Scissor(0, 255, 0, 127));
    gs.WriteRegister(kGsXyoffset_1, 0);
    gs.WriteRegister(kGsPrim, kGsPrimSprite);
    for (uint32_t batch = 1; batch <= 3; ++batch)
    {
        SCOPED_TRACE(batch);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        gs.WriteRegister(kGsRgbaq, Rgbaq(batch, 2 * batch, 3 * batch, 4 * batch));
        gs.WriteRegister(kGsXyz2, Xyz(0, 0, 0));
        gs.WriteRegister(kGsXyz2, Xyz(256 * 16, 128 * 16, 0));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        GsPicture picture = ReadPicture(gs, 0, 4, kGsPsmCt32, 256, 128);
        for (int y = 0; y < 128; y += 31)
        {
            for (int x = 0; x < 256; x += 63)
            {
                ASSERT_EQ(PixelAt(picture, x, y), Rgbaq(batch, 2 * batch, 3 * batch, 4 * batch) & 0xFFFFFFFF)
                    << x << "," << y;
            }
        }
    }
}

// Texture levels over the frame being drawn, under every wrap mode (region repeat above all) and texture mode: a
// primitive whose texels lie in pages the batch writes is kept apart from those writes, so one thread draws what the
// primitive-by-primitive order draws, and more threads draw it too, run after run.
TEST(GsRasterizer, MipLevelsOverTheFrameDrawTheSameWithAnyThreadCount)
{
    for (uint32_t seed = 1; seed <= 16; ++seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::vector<uint8_t> reference = DrawMipLevelsOverFrameScene(seed, 1, true);
        for (int threads : {1, 2, 3, 4, 2, 4})
        {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            ASSERT_EQ(FirstDifference(DrawMipLevelsOverFrameScene(seed, threads, false), reference), "");
        }
    }
}

// A texture level that lies in the frame is read after what earlier primitives of the batch wrote to it, at the
// texels the level's own sampling reaches. A sprite covers the sampling tile first and another one writes the tile
// the level's texels lie in; the sampling sprite then draws into the first tile. Drawn tile by tile in one batch the
// first tile would come first and read the level unwritten: the picture must be the one drawn with a flush before
// the sampling sprite.
TEST(GsRasterizer, TextureLevelsInTheFrameAreReadAfterTheirWrites)
{
    struct Case
    {
        const char* mName;
        uint64_t mTex0;
        uint64_t mMiptbp1;
        uint64_t mTex1;
        // U range of the sampling sprite (level-0 texels), the tile it draws into and the tile (column, row) of
        // the 256 x 64 frame it reads.
        int mU0;
        int mU1;
        int mSamplingTile;
        int mWrittenTile[2];
    };
    // LCM 1, MXL 2, bilinear in the level (MMIN 4), K selecting level 1 or 2.
    const uint64_t level1 = 1 | 2 << 2 | 1 << 5 | 4 << 6 | 16ull << 32;
    const uint64_t level2 = 1 | 2 << 2 | 1 << 5 | 4 << 6 | 32ull << 32;
    const Case cases[] = {
        // A 1024-wide texture whose level 2 is the frame: U 257 is 64.25 there, whose bilinear pair is texels 63
        // and 64, one on each side of a page edge.
        {"bilinear on level 2 across a page edge",
         Tex0(0x2000, 16, kGsPsmCt32, 10, 7, true, 1),
         0x3000 | 8ull << 14 | 0ull << 20 | 4ull << 34,
         level2,
         257,
         265,
         2,
         {0, 0}},
        // PSMCT24 levels are addressed in words like PSMCT32: level 1 at page 4 is read from page 4, the frame's
        // second row.
        {"PSMCT24 level in the frame",
         Tex0(0x2000, 16, kGsPsmCt24, 9, 6, true, 1),
         4 * 32 | 4ull << 14,
         level1,
         8,
         24,
         2,
         {0, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        GsPicture pictures[2];
        for (bool flushFirst : {true, false})
        {
            Gs gs;
            gs.WriteRegister(kGsFrame_1, Frame(0, 4, kGsPsmCt32));
            gs.WriteRegister(kGsTest_1, 0);
            gs.WriteRegister(kGsScissor_1, Scissor(0, 255, 0, 63));
            gs.WriteRegister(kGsXyoffset_1, 0);
            gs.WriteRegister(kGsPrim, kGsPrimSprite);
            gs.WriteRegister(kGsRgbaq, Rgbaq(1, 2, 3, 4));
            gs.WriteRegister(kGsXyz2, Xyz(c.mSamplingTile * 64 * 16, 0, 0));
            gs.WriteRegister(kGsXyz2, Xyz((c.mSamplingTile + 1) * 64 * 16, 32 * 16, 0));
            gs.WriteRegister(kGsRgbaq, Rgbaq(200, 10, 20, 128));
            gs.WriteRegister(kGsXyz2, Xyz(c.mWrittenTile[0] * 64 * 16, c.mWrittenTile[1] * 32 * 16, 0));
            gs.WriteRegister(kGsXyz2, Xyz((c.mWrittenTile[0] + 1) * 64 * 16, (c.mWrittenTile[1] + 1) * 32 * 16, 0));
            if (flushFirst)
            {
                gs.Flush();
            }
            gs.WriteRegister(kGsTex0_1, c.mTex0);
            gs.WriteRegister(kGsMiptbp1_1, c.mMiptbp1);
            gs.WriteRegister(kGsClamp_1, 1 | 1 << 2);
            gs.WriteRegister(kGsTex1_1, c.mTex1);
            gs.WriteRegister(kGsPrim, kGsPrimSprite | 0x10 | 0x100);
            int x0 = c.mSamplingTile * 64;
            gs.WriteRegister(kGsUv, Uv(c.mU0 * 16, 8 * 16));
            gs.WriteRegister(kGsXyz2, Xyz(x0 * 16, 0, 0));
            gs.WriteRegister(kGsUv, Uv(c.mU1 * 16, 16 * 16));
            gs.WriteRegister(kGsXyz2, Xyz((x0 + 8) * 16, 8 * 16, 0));
            pictures[flushFirst ? 0 : 1] = ReadPicture(gs, 0, 4, kGsPsmCt32, 256, 64);
        }
        EXPECT_EQ(pictures[1].mRgba, pictures[0].mRgba);
    }
}

// A CLUT load waits for queued primitives that draw into its blocks, but not for those that only sample them: a
// sprite drawn into the CLUT's page reaches the CLUT; one that samples the page reads it unchanged.
TEST(GsRasterizer, ClutLoadsWaitForDrawsIntoTheirBlocks)
{
    constexpr uint32_t kClutPage = 100;
    constexpr uint32_t kClutBlockOfPage = kClutPage * kGsBlocksPerPage;
    for (int threads : {1, 4})
    {
        SCOPED_TRACE(threads);
        Gs gs;
        gs.SetThreadCount(threads);
        gs.WriteRegister(kGsTest_1, 0);
        gs.WriteRegister(kGsXyoffset_1, 0);
        gs.WriteRegister(kGsScissor_1, Scissor(0, 63, 0, 31));
        // The CLUT's page holds a colour of its own beforehand, so that what the sampling sprite reads shows.
        gs.WriteRegister(kGsFrame_1, Frame(kClutPage, 1, kGsPsmCt32));
        gs.WriteRegister(kGsPrim, kGsPrimSprite);
        gs.WriteRegister(kGsRgbaq, Rgbaq(0x9A, 0xBC, 0xDE, 0x42));
        gs.WriteRegister(kGsXyz2, Xyz(0, 0, 0));
        gs.WriteRegister(kGsXyz2, Xyz(16 * 16, 16 * 16, 0));
        // Then a sprite on frame page 0 that samples the CLUT's page, then one drawn into that page.
        gs.WriteRegister(kGsFrame_1, Frame(0, 1, kGsPsmCt32));
        gs.WriteRegister(kGsTex0_1, Tex0(kClutBlockOfPage, 1, kGsPsmCt32, 4, 4, true, 1));
        gs.WriteRegister(kGsPrim, kGsPrimSprite | 0x10 | 0x100);
        gs.WriteRegister(kGsUv, Uv(0, 0));
        gs.WriteRegister(kGsXyz2, Xyz(0, 0, 0));
        gs.WriteRegister(kGsUv, Uv(16 * 16, 16 * 16));
        gs.WriteRegister(kGsXyz2, Xyz(16 * 16, 16 * 16, 0));
        gs.WriteRegister(kGsFrame_1, Frame(kClutPage, 1, kGsPsmCt32));
        gs.WriteRegister(kGsPrim, kGsPrimSprite);
        gs.WriteRegister(kGsRgbaq, Rgbaq(0x12, 0x34, 0x56, 0x78));
        gs.WriteRegister(kGsXyz2, Xyz(0, 0, 0));
        gs.WriteRegister(kGsXyz2, Xyz(16 * 16, 16 * 16, 0));
        // An 8-bit texture whose CLUT is the 16 x 16 pixels just drawn, loaded as TEX0 is written.
        gs.WriteRegister(kGsTex0_1, Tex0(0x2000, 1, kGsPsmT8, 4, 4, true, 1, kClutBlockOfPage, 1));
        for (int i = 0; i < 256; ++i)
        {
            ASSERT_EQ(gs.GetClut()[i], 0x78563412u) << "entry " << i;
        }
        // The sampling sprite drew the page as it was before.
        EXPECT_EQ(PixelAt(ReadPicture(gs, 0, 1, kGsPsmCt32, 16, 16), 7, 9), 0x42DEBC9Au);
    }
}

// What touches memory from outside while the pool draws a batch the caller left to it waits for that batch where
// they share pages: a transfer over the texture it samples or into the frame it draws, and a CLUT load from blocks it
// draws. The frame's sprite is large enough to be handed to the pool at once.
TEST(GsRasterizer, MemoryAccessesWaitForTheBatchThePoolDraws)
{
    constexpr uint32_t kTextureBlock = 200 * kGsBlocksPerPage;
    enum class Access
    {
        kTextureTransfer,
        kFrameTransfer,
        kClutLoad,
    };
    const std::pair<const char*, Access> cases[] = {
        {"transfer over the sampled texture", Access::kTextureTransfer},
        {"transfer into the drawn frame", Access::kFrameTransfer},
        {"CLUT load from the drawn frame", Access::kClutLoad},
    };
    struct Result
    {
        std::vector<uint8_t> mMemory;
        std::vector<uint32_t> mClut;
        uint64_t mOverlapped = 0;
    };
    auto draw = [](Access access, int threads)
    {
        Gs gs;
        gs.SetThreadCount(threads);
        SceneRandom random(7);
        std::vector<uint32_t> texels(256 * 256);
        for (uint32_t& t : texels)
        {
            t = random.Next();
        }
        Upload(gs, kTextureBlock, 4, kGsPsmCt32, 256, 256, texels.data(), texels.size() * 4);
        gs.WriteRegister(kGsFrame_1, Frame(0, 8, kGsPsmCt32));
        gs.WriteRegister(kGsTest_1, 0);
        gs.WriteRegister(kGsXyoffset_1, 0);
        gs.WriteRegister(kGsScissor_1, Scissor(0, 511, 0, 255));
        // Bilinear, so that every pixel reads four texels.
        gs.WriteRegister(kGsTex1_1, 1 << 5);
        gs.WriteRegister(kGsTex0_1, Tex0(kTextureBlock, 4, kGsPsmCt32, 8, 8, true, 0));
        gs.WriteRegister(kGsRgbaq, Rgbaq(128, 128, 128, 128));
        gs.WriteRegister(kGsPrim, kGsPrimSprite | 0x10 | 0x100);
        gs.WriteRegister(kGsUv, Uv(0, 0));
        gs.WriteRegister(kGsXyz2, Xyz(0, 0, 0));
        gs.WriteRegister(kGsUv, Uv(256 * 16, 256 * 16));
        gs.WriteRegister(kGsXyz2, Xyz(512 * 16, 256 * 16, 0));
        for (uint32_t& t : texels)
        {
            t = random.Next();
        }
        if (access == Access::kTextureTransfer)
        {
            Upload(gs, kTextureBlock, 4, kGsPsmCt32, 256, 256, texels.data(), texels.size() * 4);
        }
        else if (access == Access::kFrameTransfer)
        {
            Upload(gs, 0, 8, kGsPsmCt32, 64, 64, texels.data(), 64 * 64 * 4, 100, 100);
        }
        else
        {
            gs.WriteRegister(kGsTex0_1, Tex0(kTextureBlock, 4, kGsPsmT8, 4, 4, true, 1, 0, 1));
        }
        Result result;
        result.mClut.assign(gs.GetClut(), gs.GetClut() + 256);
        result.mOverlapped = gs.GetRasterCounts().mOverlappedBatches;
        result.mMemory.assign(gs.GetMemory(), gs.GetMemory() + kGsMemoryBytes);
        return result;
    };
    for (const auto& [name, access] : cases)
    {
        SCOPED_TRACE(name);
        Result single = draw(access, 1);
        EXPECT_EQ(single.mOverlapped, 0u);
        for (int threads : {2, 8})
        {
            SCOPED_TRACE(threads);
            Result pooled = draw(access, threads);
            EXPECT_EQ(pooled.mOverlapped, 1u);
            EXPECT_EQ(FirstDifference(pooled.mMemory, single.mMemory), "");
            EXPECT_EQ(pooled.mClut, single.mClut);
        }
    }
}

// Flat sprites filled as rectangles leave the bits the general path leaves: over a random frame and depth buffer, in
// 32- and 24-bit frames and depth buffers, with FBA, with depth written or not, for sprites on block edges and off
// them, the whole frame among them. Where frame and depth share pages the fill stands aside.
TEST(GsRasterizer, FilledSpritesDrawWhatTheGeneralPathDraws)
{
    struct Case
    {
        const char* mName;
        uint32_t mFpsm;
        uint32_t mZpsm;
        // TEST's ZTE and ZTST (1: always), and ZBUF's ZMSK.
        bool mZte;
        bool mZmsk;
        uint32_t mZbp;
        bool mFills;
    };
    const Case cases[] = {
        {"32-bit frame, no depth", kGsPsmCt32, 0, false, true, kDepthPage, true},
        {"32-bit frame and depth", kGsPsmCt32, 0, true, false, kDepthPage, true},
        {"24-bit frame, 24-bit depth", kGsPsmCt24, 1, true, false, kDepthPage, true},
        {"24-bit frame, depth masked", kGsPsmCt24, 1, true, true, kDepthPage, true},
        {"depth over the frame's pages", kGsPsmCt32, 0, true, false, 0, false},
    };
    auto draw = [](const Case& c, uint32_t seed, const GsRasterPaths& paths)
    {
        Gs gs;
        gs.SetRasterPaths(paths);
        SceneRandom random(seed);
        StartScene(gs, random);
        std::vector<uint32_t> depth(kFrameWidth * kFrameHeight);
        for (uint32_t& word : depth)
        {
            word = random.Next();
        }
        Upload(gs, kDepthPage * kGsBlocksPerPage, kFrameWidthUnits, kGsPsmCt32, kFrameWidth, kFrameHeight, depth.data(),
               depth.size() * 4);
        gs.ResetRasterCounts();
        gs.WriteRegister(kGsFrame_1, Frame(0, kFrameWidthUnits, c.mFpsm));
        gs.WriteRegister(kGsZbuf_1,
                         c.mZbp | static_cast<uint64_t>(c.mZpsm) << 24 | static_cast<uint64_t>(c.mZmsk) << 32);
        gs.WriteRegister(kGsTest_1, c.mZte ? 1u << 16 | 1u << 17 : 0u);
        gs.WriteRegister(kGsPrim, kGsPrimSprite);
        for (int sprite = 0; sprite < 24; ++sprite)
        {
            gs.WriteRegister(kGsFba_1, random.Below(2));
            // Now and then the whole frame, as a clear draws it; else anywhere, often on block edges.
            bool whole = sprite % 8 == 0;
            int x0 = whole ? 0 : random.Between(-8, kFrameWidth);
            int y0 = whole ? 0 : random.Between(-8, kFrameHeight);
            int x1 = whole ? kFrameWidth : x0 + random.Between(1, 90);
            int y1 = whole ? kFrameHeight : y0 + random.Between(1, 60);
            int snap = random.Chance(50) ? 8 * 16 : 16;
            auto at = [snap](int v) { return std::max(0, v * 16 / snap * snap); };
            gs.WriteRegister(kGsXyz2, Xyz(at(x0), at(y0), 0));
            gs.WriteRegister(kGsRgbaq, RandomColour(random, 1.0f));
            // Depth from the last vertex, past the 24-bit range now and then.
            gs.WriteRegister(kGsXyz2, Xyz(at(x1), at(y1), random.Next()));
        }
        SceneResult result;
        result.mCounts = gs.GetRasterCounts();
        result.mMemory.assign(gs.GetMemory(), gs.GetMemory() + kGsMemoryBytes);
        return result;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        for (uint32_t seed : {1u, 2u, 3u})
        {
            SCOPED_TRACE("seed " + std::to_string(seed));
            SceneResult reference = draw(c, seed, GsRasterPaths{false, false, false, false, false});
            SceneResult unfilled = draw(c, seed, GsRasterPaths{true, true, true, true, false});
            SceneResult filled = draw(c, seed, GsRasterPaths{});
            EXPECT_EQ(FirstDifference(unfilled.mMemory, reference.mMemory), "");
            EXPECT_EQ(FirstDifference(filled.mMemory, reference.mMemory), "");
            EXPECT_EQ(filled.mCounts.mSpans, reference.mCounts.mSpans);
            EXPECT_EQ(unfilled.mCounts.mFilledSpans, 0u);
            EXPECT_EQ(filled.mCounts.mFilledSpans > 0, c.mFills);
        }
    }
}
