#include "tests/host/gs/GsTestSupport.h"

#include <algorithm>

namespace
{
constexpr uint32_t kIip = 1 << 3;
constexpr uint32_t kTme = 1 << 4;
constexpr uint32_t kFge = 1 << 5;
constexpr uint32_t kAbe = 1 << 6;
constexpr uint32_t kFst = 1 << 8;

void Fill(Gs& gs, uint32_t fbp, uint32_t fbw, int w, int h, uint32_t rgba)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, rgba);
    Upload(gs, fbp * 32, fbw, kGsPsmCt32, w, h, pixels.data(), pixels.size() * 4);
}

// A sprite over pixels [x0, x1) x [y0, y1) with the colour of the RGBAQ value, at depth z, texture coordinates (UV,
// in texels) from (u0, v0) to (u1, v1).
void Sprite(Gs& gs, uint32_t prim, int x0, int y0, int x1, int y1, uint64_t rgbaq, uint32_t z = 0, double u0 = 0,
            double v0 = 0, double u1 = 0, double v1 = 0)
{
    gs.WriteRegister(kGsPrim, kGsPrimSprite | prim);
    gs.WriteRegister(kGsRgbaq, rgbaq);
    gs.WriteRegister(kGsUv, Uv(static_cast<int>(u0 * 16), static_cast<int>(v0 * 16)));
    gs.WriteRegister(kGsXyz2, Xyz(x0 * 16, y0 * 16, z));
    gs.WriteRegister(kGsUv, Uv(static_cast<int>(u1 * 16), static_cast<int>(v1 * 16)));
    gs.WriteRegister(kGsXyz2, Xyz(x1 * 16, y1 * 16, z));
}

uint32_t Colour(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    return r | g << 8 | b << 16 | a << 24;
}

// A 16 x 16 CT32 texture at block tbp whose texel (x, y) is (16x, 16y, 255 - 8x, 4y + 1).
void UploadRampTexture(Gs& gs, uint32_t tbp)
{
    std::vector<uint32_t> texels(256);
    for (int y = 0; y < 16; ++y)
    {
        for (int x = 0; x < 16; ++x)
        {
            texels[y * 16 + x] = Colour(16 * x, 16 * y, 255 - 8 * x, 4 * y + 1);
        }
    }
    Upload(gs, tbp, 1, kGsPsmCt32, 16, 16, texels.data(), texels.size() * 4);
}

uint32_t RampTexel(int x, int y)
{
    return Colour(16 * x, 16 * y, 255 - 8 * x, 4 * y + 1);
}

struct BlendCase
{
    uint64_t mAlpha;
    uint32_t mR, mG, mB;
};
} // namespace

// Every ALPHA value the system uses, one row each, over a known destination: Cd = (200, 100, 40), Ad = 0x40;
// Cs = (60, 120, 250), As = 0x60. Results follow ((A - B) x C >> 7) + D, clamped; the alpha written is As.
TEST(GsPipeline, BlendWordsUsed)
{
    const BlendCase cases[] = {
        {0x0044, 95, 115, 197},
        {0x80ull << 32 | 0xA8, 60, 120, 250},
        {0x0089, 150, 75, 30},
        {0x0048, 245, 190, 227},
        {0x80ull << 32 | 0x68, 255, 220, 255},
        {0x0042, 155, 10, 0},
        {0x80ull << 32 | 0x62, 140, 0, 0},
        {0x0046, 50, 25, 10},
        {0x006A, 200, 100, 40},
        {0x0054, 130, 110, 145},
        {0x0058, 230, 160, 165},
        {0x0052, 170, 40, 0},
        {127ull << 32 | 0x64, 61, 119, 248},
        {0x80ull << 32 | 0x2A, 60, 120, 250},
        {0x20, 60, 120, 250},
        {0x8000000044ull, 95, 115, 197},
    };
    const int rows = static_cast<int>(sizeof cases / sizeof cases[0]);
    Gs gs;
    SetupTarget(gs, 8, rows);
    Fill(gs, 0, 1, 8, rows, Colour(200, 100, 40, 0x40));
    for (int i = 0; i < rows; ++i)
    {
        gs.WriteRegister(kGsAlpha_1, cases[i].mAlpha);
        Sprite(gs, kAbe, 0, i, 8, i + 1, Rgbaq(60, 120, 250, 0x60));
    }
    GsPicture picture = ReadPicture(gs, 0, 1, kGsPsmCt32, 8, rows);
    for (int i = 0; i < rows; ++i)
    {
        EXPECT_EQ(PixelAt(picture, 3, i), Colour(cases[i].mR, cases[i].mG, cases[i].mB, 0x60))
            << "ALPHA 0x" << std::hex << cases[i].mAlpha;
    }
    // Without COLCLAMP the sums wrap instead.
    Gs wrapping;
    SetupTarget(wrapping, 8, 1);
    Fill(wrapping, 0, 1, 8, 1, Colour(200, 100, 40, 0x40));
    wrapping.WriteRegister(kGsColclamp, 0);
    wrapping.WriteRegister(kGsAlpha_1, 0x80ull << 32 | 0x68);
    Sprite(wrapping, kAbe, 0, 0, 8, 1, Rgbaq(60, 120, 250, 0x60));
    EXPECT_EQ(PixelAt(ReadPicture(wrapping, 0, 1, kGsPsmCt32, 8, 1), 0, 0), Colour(260 - 256, 220, 290 - 256, 0x60));
}

struct DepthCase
{
    uint32_t mZtst;
    uint32_t mFirst;
    uint32_t mSecond;
    bool mSecondWins;
};

// Depth is stored reversed: GEQUAL and GREATER keep the larger Z.
TEST(GsPipeline, DepthTests)
{
    const DepthCase cases[] = {
        {2, 1000, 500, false},  {2, 1000, 1000, true}, {2, 1000, 1001, true},
        {3, 1000, 1000, false}, {3, 1000, 1001, true}, {1, 1000, 5, true},
    };
    for (const DepthCase& c : cases)
    {
        Gs gs;
        SetupTarget(gs, 8, 8);
        gs.WriteRegister(kGsTest_1, 1ull << 16 | static_cast<uint64_t>(c.mZtst) << 17);
        Sprite(gs, 0, 0, 0, 8, 8, Rgbaq(10, 0, 0, 0), c.mFirst);
        Sprite(gs, 0, 0, 0, 8, 8, Rgbaq(20, 0, 0, 0), c.mSecond);
        uint32_t expected = c.mSecondWins ? 20u : 10u;
        EXPECT_EQ(PixelAt(ReadPicture(gs, 0, 1, kGsPsmCt32, 8, 8), 4, 4) & 0xFF, expected)
            << c.mZtst << " " << c.mFirst << " " << c.mSecond;
        GsPicture depth = ReadPicture(gs, 100, 1, kGsPsmZ24, 8, 8);
        EXPECT_EQ(PixelAt(depth, 4, 4), c.mSecondWins ? c.mSecond : c.mFirst);
    }
    // ZMSK: tested but not written; NEVER draws nothing.
    Gs gs;
    SetupTarget(gs, 8, 8);
    gs.WriteRegister(kGsTest_1, 1ull << 16 | 2ull << 17);
    Sprite(gs, 0, 0, 0, 8, 8, Rgbaq(10, 0, 0, 0), 1000);
    gs.WriteRegister(kGsZbuf_1, 100 | 1ull << 24 | 1ull << 32);
    Sprite(gs, 0, 0, 0, 8, 8, Rgbaq(20, 0, 0, 0), 2000);
    EXPECT_EQ(PixelAt(ReadPicture(gs, 100, 1, kGsPsmZ24, 8, 8), 1, 1), 1000u);
    EXPECT_EQ(PixelAt(ReadPicture(gs, 0, 1, kGsPsmCt32, 8, 8), 1, 1) & 0xFF, 20u);
    gs.WriteRegister(kGsTest_1, 1ull << 16);
    Sprite(gs, 0, 0, 0, 8, 8, Rgbaq(30, 0, 0, 0), 3000);
    EXPECT_EQ(PixelAt(ReadPicture(gs, 0, 1, kGsPsmCt32, 8, 8), 1, 1) & 0xFF, 20u);
}

TEST(GsPipeline, DepthFormatsClampAndKeepTheirUnusedBits)
{
    Gs gs;
    SetupTarget(gs, 8, 8);
    // Z24 keeps the upper byte of the word; a Z beyond 24 bits is clamped.
    std::vector<uint32_t> fill(64, 0xAB000000u);
    Upload(gs, 100 * 32, 1, kGsPsmZ32, 8, 8, fill.data(), fill.size() * 4);
    Sprite(gs, 0, 0, 0, 8, 8, Rgbaq(1, 2, 3, 4), 0x12345678);
    EXPECT_EQ(PixelAt(ReadPicture(gs, 100, 1, kGsPsmZ32, 8, 8), 2, 2), 0xABFFFFFFu);
    // Z16S: clamped to 16 bits.
    gs.WriteRegister(kGsZbuf_1, 100 | 0xAull << 24);
    Sprite(gs, 0, 0, 0, 8, 8, Rgbaq(1, 2, 3, 4), 0x10000);
    EXPECT_EQ(PixelAt(ReadPicture(gs, 100, 1, kGsPsmZ16S, 8, 8), 2, 2), 0xFFFFu);
}

struct AlphaTestCase
{
    uint32_t mAtst;
    uint32_t mAfail;
    uint32_t mAlpha;
    uint32_t mFrame;
    uint32_t mDepth;
};

// Source alpha against AREF 0x40, and what a failing pixel still writes (frame starts 0x11223344, depth 5, the
// sprite is (0x80, 0x90, 0xA0) at depth 9).
TEST(GsPipeline, AlphaTestAndFailModes)
{
    const uint32_t drawn = 0x00A09080;
    const AlphaTestCase cases[] = {
        {0, 0, 0x40, 0x11223344, 5},          {1, 0, 0x40, drawn | 0x40u << 24, 9},
        {2, 0, 0x3F, drawn | 0x3Fu << 24, 9}, {2, 0, 0x40, 0x11223344, 5},
        {3, 0, 0x40, drawn | 0x40u << 24, 9}, {4, 0, 0x40, drawn | 0x40u << 24, 9},
        {4, 0, 0x41, 0x11223344, 5},          {5, 0, 0x40, drawn | 0x40u << 24, 9},
        {5, 0, 0x3F, 0x11223344, 5},          {6, 0, 0x40, 0x11223344, 5},
        {6, 0, 0x41, drawn | 0x41u << 24, 9}, {7, 0, 0x40, 0x11223344, 5},
        {0, 1, 0x40, drawn | 0x40u << 24, 5}, {0, 2, 0x40, 0x11223344, 9},
        {0, 3, 0x40, drawn | 0x11u << 24, 5},
    };
    for (const AlphaTestCase& c : cases)
    {
        Gs gs;
        SetupTarget(gs, 8, 8);
        Fill(gs, 0, 1, 8, 8, 0x11223344);
        std::vector<uint32_t> depth(64, 5);
        Upload(gs, 100 * 32, 1, kGsPsmZ32, 8, 8, depth.data(), depth.size() * 4);
        gs.WriteRegister(kGsTest_1, 1 | c.mAtst << 1 | 0x40 << 4 | c.mAfail << 12 | 1 << 16 | 1 << 17);
        Sprite(gs, 0, 0, 0, 8, 8, Rgbaq(0x80, 0x90, 0xA0, c.mAlpha), 9);
        EXPECT_EQ(PixelAt(ReadPicture(gs, 0, 1, kGsPsmCt32, 8, 8), 3, 3), c.mFrame)
            << "ATST " << c.mAtst << " AFAIL " << c.mAfail << " A " << c.mAlpha;
        EXPECT_EQ(PixelAt(ReadPicture(gs, 100, 1, kGsPsmZ24, 8, 8), 3, 3), c.mDepth)
            << "ATST " << c.mAtst << " AFAIL " << c.mAfail << " A " << c.mAlpha;
    }
}

struct TfxCase
{
    uint32_t mTfx;
    bool mTcc;
    uint32_t mExpected;
};

// Texture functions on texel (100, 200, 40, 0x50) and vertex colour (128, 64, 255, 0x70); 128 is 1.0.
TEST(GsPipeline, TextureFunctions)
{
    const TfxCase cases[] = {
        {0, false, Colour(100, 100, 79, 0x70)},  {0, true, Colour(100, 100, 79, 70)},
        {1, false, Colour(100, 200, 40, 0x70)},  {1, true, Colour(100, 200, 40, 0x50)},
        {2, false, Colour(212, 212, 191, 0x70)}, {2, true, Colour(212, 212, 191, 192)},
        {3, false, Colour(212, 212, 191, 0x70)}, {3, true, Colour(212, 212, 191, 0x50)},
    };
    for (const TfxCase& c : cases)
    {
        Gs gs;
        SetupTarget(gs, 8, 8);
        std::vector<uint32_t> texels(64, Colour(100, 200, 40, 0x50));
        Upload(gs, 0x400, 1, kGsPsmCt32, 8, 8, texels.data(), texels.size() * 4);
        gs.WriteRegister(kGsTex0_1, Tex0(0x400, 1, kGsPsmCt32, 3, 3, c.mTcc, c.mTfx));
        Sprite(gs, kTme | kFst, 0, 0, 8, 8, Rgbaq(128, 64, 255, 0x70), 0, 0, 0, 8, 8);
        EXPECT_EQ(PixelAt(ReadPicture(gs, 0, 1, kGsPsmCt32, 8, 8), 5, 5), c.mExpected)
            << "TFX " << c.mTfx << " TCC " << c.mTcc;
    }
}

// C = (F C + (255 - F) FOGCOL) >> 8.
TEST(GsPipeline, Fog)
{
    const uint32_t fogs[][2] = {
        {0x40, Colour(57, 39, 34, 0x80)}, {255, Colour(199, 99, 49, 0x80)}, {0, Colour(9, 19, 29, 0x80)}};
    for (const auto& f : fogs)
    {
        Gs gs;
        SetupTarget(gs, 8, 8);
        gs.WriteRegister(kGsFogcol, Colour(10, 20, 30, 0));
        gs.WriteRegister(kGsPrim, kGsPrimSprite | kFge);
        gs.WriteRegister(kGsRgbaq, Rgbaq(200, 100, 50, 0x80));
        gs.WriteRegister(kGsXyzf2, Xyzf(0, 0, 0, 0));
        gs.WriteRegister(kGsXyzf2, Xyzf(8 * 16, 8 * 16, 0, f[0]));
        EXPECT_EQ(PixelAt(ReadPicture(gs, 0, 1, kGsPsmCt32, 8, 8), 4, 4), f[1]) << "F " << f[0];
    }
}

TEST(GsPipeline, FrameMaskScissorAndOffset)
{
    Gs gs;
    SetupTarget(gs, 16, 16);
    Fill(gs, 0, 1, 16, 16, 0x11223344);
    gs.WriteRegister(kGsFrame_1, Frame(0, 1, kGsPsmCt32, 0xFF0000F0));
    gs.WriteRegister(kGsScissor_1, Scissor(2, 9, 3, 12));
    gs.WriteRegister(kGsXyoffset_1, 100 * 16 | static_cast<uint64_t>(200 * 16) << 32);
    // (100, 200) in primitive space is window pixel (0, 0).
    Sprite(gs, 0, 100, 200, 116, 216, Rgbaq(0xDD, 0xCC, 0xBB, 0xAA));
    GsPicture picture = ReadPicture(gs, 0, 1, kGsPsmCt32, 16, 16);
    EXPECT_EQ(PixelAt(picture, 2, 3), 0x11BBCC4Du);
    EXPECT_EQ(PixelAt(picture, 9, 12), 0x11BBCC4Du);
    EXPECT_EQ(PixelAt(picture, 1, 3), 0x11223344u);
    EXPECT_EQ(PixelAt(picture, 10, 3), 0x11223344u);
    EXPECT_EQ(PixelAt(picture, 5, 2), 0x11223344u);
    EXPECT_EQ(PixelAt(picture, 5, 13), 0x11223344u);
}

// Sample points sit on whole pixel coordinates: a sprite covers x0 <= x < x1; triangles take samples on their left
// and top edges only, so two triangles sharing an edge cover every pixel once.
TEST(GsPipeline, FillRules)
{
    Gs gs;
    SetupTarget(gs, 16, 16);
    gs.WriteRegister(kGsAlpha_1, 0x80ull << 32 | 0x68); // Cs + Cd: a pixel drawn twice shows it
    Sprite(gs, kAbe, 0, 0, 0, 0, 0);
    gs.WriteRegister(kGsPrim, kGsPrimSprite | kAbe);
    gs.WriteRegister(kGsRgbaq, Rgbaq(10, 0, 0, 0));
    gs.WriteRegister(kGsXyz2, Xyz(2 * 16 + 8, 2 * 16, 0));
    gs.WriteRegister(kGsXyz2, Xyz(5 * 16, 4 * 16 + 1, 0));
    // Two triangles covering (8, 8)-(16, 16) split along the diagonal.
    gs.WriteRegister(kGsPrim, kGsPrimTriangle | kAbe);
    const int tris[2][3][2] = {{{8, 8}, {16, 8}, {16, 16}}, {{8, 8}, {16, 16}, {8, 16}}};
    for (const auto& t : tris)
    {
        for (const auto& v : t)
        {
            gs.WriteRegister(kGsXyz2, Xyz(v[0] * 16, v[1] * 16, 0));
        }
    }
    GsPicture p = ReadPicture(gs, 0, 1, kGsPsmCt32, 16, 16);
    EXPECT_EQ(PixelAt(p, 2, 2) & 0xFF, 0u);
    EXPECT_EQ(PixelAt(p, 3, 2) & 0xFF, 10u);
    EXPECT_EQ(PixelAt(p, 4, 4) & 0xFF, 10u);
    EXPECT_EQ(PixelAt(p, 5, 4) & 0xFF, 0u);
    for (int y = 8; y < 16; ++y)
    {
        for (int x = 8; x < 16; ++x)
        {
            EXPECT_EQ(PixelAt(p, x, y) & 0xFF, 10u) << x << "," << y;
        }
    }
    EXPECT_EQ(PixelAt(p, 7, 8) & 0xFF, 0u);
}

// 256-entry CLUTs are read in the CSM1 arrangement (entries 8-15 and 16-23 of every 32 trade places); 16-entry
// CLUTs are an 8 x 2 image.
TEST(GsPipeline, ClutLookups)
{
    Gs gs;
    SetupTarget(gs, 16, 16);
    // Palette colour i = (i, 255 - i, i ^ 0x5A, 0x80), stored swizzled as the renderer stores it.
    std::vector<uint32_t> clut(256);
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t r = i & 31;
        uint32_t position = (i & ~31u) | (r >= 8 && r < 16 ? r + 8 : (r >= 16 && r < 24 ? r - 8 : r));
        clut[position] = Colour(i, 255 - i, i ^ 0x5A, 0x80);
    }
    Upload(gs, 0x800, 1, kGsPsmCt32, 16, 16, clut.data(), clut.size() * 4);
    std::vector<uint8_t> indices(256);
    for (int i = 0; i < 256; ++i)
    {
        indices[i] = static_cast<uint8_t>(i);
    }
    Upload(gs, 0x900, 2, kGsPsmT8, 16, 16, indices.data(), indices.size());
    gs.WriteRegister(kGsTex0_1, Tex0(0x900, 2, kGsPsmT8, 4, 4, true, 1, 0x800, 1));
    Sprite(gs, kTme | kFst, 0, 0, 16, 16, Rgbaq(128, 128, 128, 128), 0, 0, 0, 16, 16);
    GsPicture p = ReadPicture(gs, 0, 1, kGsPsmCt32, 16, 16);
    for (uint32_t i = 0; i < 256; ++i)
    {
        EXPECT_EQ(PixelAt(p, i % 16, i / 16), Colour(i, 255 - i, i ^ 0x5A, 0x80)) << i;
    }
    EXPECT_EQ(gs.GetClut()[16], Colour(16, 239, 16 ^ 0x5A, 0x80));

    // 4-bit: an 8 x 2 palette at block 0x810; texel i % 16.
    std::vector<uint32_t> small(16);
    for (uint32_t i = 0; i < 16; ++i)
    {
        small[i] = Colour(i * 16, 0, 0, 0x80);
    }
    Upload(gs, 0x810, 1, kGsPsmCt32, 8, 2, small.data(), small.size() * 4);
    std::vector<uint8_t> nibbles(128);
    for (int i = 0; i < 128; ++i)
    {
        nibbles[i] = static_cast<uint8_t>((2 * i) % 16 | ((2 * i + 1) % 16) << 4);
    }
    Upload(gs, 0x920, 2, kGsPsmT4, 16, 16, nibbles.data(), nibbles.size());
    gs.WriteRegister(kGsTex0_1, Tex0(0x920, 2, kGsPsmT4, 4, 4, true, 1, 0x810, 1));
    Sprite(gs, kTme | kFst, 0, 0, 16, 16, Rgbaq(128, 128, 128, 128), 0, 0, 0, 16, 16);
    p = ReadPicture(gs, 0, 1, kGsPsmCt32, 16, 16);
    for (int x = 0; x < 16; ++x)
    {
        EXPECT_EQ(PixelAt(p, x, 3), Colour(static_cast<uint32_t>(x) * 16, 0, 0, 0x80)) << x;
    }
    // CLD 0 keeps the loaded CLUT.
    gs.WriteRegister(kGsTex0_1, Tex0(0x900, 2, kGsPsmT8, 4, 4, true, 1, 0x800, 0));
    EXPECT_EQ(gs.GetClut()[1], Colour(16, 0, 0, 0x80));
}

// PSMT8H reads the alpha byte of 32-bit pixels as indices (the glow's source).
TEST(GsPipeline, T8hReadsTheAlphaByte)
{
    Gs gs;
    SetupTarget(gs, 8, 8);
    std::vector<uint32_t> source(64);
    for (uint32_t i = 0; i < 64; ++i)
    {
        source[i] = 0x00FFFFFFu | (i * 3) << 24;
    }
    Upload(gs, 0x400, 1, kGsPsmCt32, 8, 8, source.data(), source.size() * 4);
    std::vector<uint32_t> clut(256);
    for (uint32_t i = 0; i < 256; ++i)
    {
        clut[(i & ~31u) |
             ((i & 31) >= 8 && (i & 31) < 16 ? (i & 31) + 8
                                             : ((i & 31) >= 16 && (i & 31) < 24 ? (i & 31) - 8 : (i & 31)))] =
            Colour(255 - i, i, 0, 0x80);
    }
    Upload(gs, 0x800, 1, kGsPsmCt32, 16, 16, clut.data(), clut.size() * 4);
    gs.WriteRegister(kGsTex0_1, Tex0(0x400, 1, kGsPsmT8H, 3, 3, false, 1, 0x800, 1));
    Sprite(gs, kTme | kFst, 0, 0, 8, 8, Rgbaq(128, 128, 128, 0x33), 0, 0, 0, 8, 8);
    GsPicture p = ReadPicture(gs, 0, 1, kGsPsmCt32, 8, 8);
    EXPECT_EQ(PixelAt(p, 5, 2), Colour(255 - 63, 63, 0, 0x33));
}

// TEXA gives 24-bit and 16-bit texels their alpha: TA0 for CT24 and for CT16 without the alpha bit, TA1 with it.
TEST(GsPipeline, TexaForCt24AndCt16)
{
    Gs gs;
    SetupTarget(gs, 8, 8);
    gs.WriteRegister(kGsTexa, 0x30 | 0x70ull << 32);
    std::vector<uint16_t> texels(64);
    for (int i = 0; i < 64; ++i)
    {
        texels[i] = static_cast<uint16_t>((i & 1) != 0 ? 0x8000 | 31 : 31 << 5);
    }
    Upload(gs, 0x400, 1, kGsPsmCt16, 8, 8, texels.data(), texels.size() * 2);
    gs.WriteRegister(kGsTex0_1, Tex0(0x400, 1, kGsPsmCt16, 3, 3, true, 1));
    Sprite(gs, kTme | kFst, 0, 0, 8, 8, Rgbaq(128, 128, 128, 128), 0, 0, 0, 8, 8);
    GsPicture p = ReadPicture(gs, 0, 1, kGsPsmCt32, 8, 8);
    EXPECT_EQ(PixelAt(p, 1, 0), Colour(248, 0, 0, 0x70));
    EXPECT_EQ(PixelAt(p, 2, 0), Colour(0, 248, 0, 0x30));
    std::vector<uint8_t> rgb(64 * 3, 0x42);
    Upload(gs, 0x500, 1, kGsPsmCt24, 8, 8, rgb.data(), rgb.size());
    gs.WriteRegister(kGsTex0_1, Tex0(0x500, 1, kGsPsmCt24, 3, 3, true, 1));
    Sprite(gs, kTme | kFst, 0, 0, 8, 8, Rgbaq(128, 128, 128, 128), 0, 0, 0, 8, 8);
    EXPECT_EQ(PixelAt(ReadPicture(gs, 0, 1, kGsPsmCt32, 8, 8), 3, 3), Colour(0x42, 0x42, 0x42, 0x30));
}

struct WrapCase
{
    uint64_t mClamp;
    int mU;
    int mExpectedTexel;
};

// Texel column taken for u (texel units, nearest) under each wrap mode of a 16-texel-wide texture.
TEST(GsPipeline, WrapModes)
{
    const WrapCase cases[] = {
        {0, 17, 1},
        {0, 35, 3},
        {1, 20, 15},
        {2 | 3ull << 4 | 9ull << 14, 1, 3}, // region clamp to 3..9
        {2 | 3ull << 4 | 9ull << 14, 12, 9},
        {3 | 7ull << 4 | 8ull << 14, 5, 13}, // region repeat: (u & 7) | 8
        {3 | 7ull << 4 | 8ull << 14, 26, 10},
    };
    for (const WrapCase& c : cases)
    {
        Gs gs;
        SetupTarget(gs, 8, 8);
        UploadRampTexture(gs, 0x400);
        gs.WriteRegister(kGsTex0_1, Tex0(0x400, 1, kGsPsmCt32, 4, 4, true, 1));
        gs.WriteRegister(kGsClamp_1, c.mClamp);
        Sprite(gs, kTme | kFst, 0, 0, 1, 1, Rgbaq(128, 128, 128, 128), 0, c.mU + 0.5, 2.5, c.mU + 1.5, 3.5);
        EXPECT_EQ(PixelAt(ReadPicture(gs, 0, 1, kGsPsmCt32, 1, 1), 0, 0), RampTexel(c.mExpectedTexel, 2))
            << "CLAMP 0x" << std::hex << c.mClamp << " u " << std::dec << c.mU;
    }
}

// Bilinear filtering puts texel centres at half coordinates: at a centre it gives the texel, between four centres
// their average.
TEST(GsPipeline, BilinearSampling)
{
    Gs gs;
    SetupTarget(gs, 8, 8);
    UploadRampTexture(gs, 0x400);
    gs.WriteRegister(kGsTex0_1, Tex0(0x400, 1, kGsPsmCt32, 4, 4, true, 1));
    gs.WriteRegister(kGsTex1_1, 0x61);
    Sprite(gs, kTme | kFst, 0, 0, 1, 1, Rgbaq(128, 128, 128, 128), 0, 4.5, 6.5, 5.5, 7.5);
    EXPECT_EQ(PixelAt(ReadPicture(gs, 0, 1, kGsPsmCt32, 1, 1), 0, 0), RampTexel(4, 6));
    Sprite(gs, kTme | kFst, 0, 0, 1, 1, Rgbaq(128, 128, 128, 128), 0, 5, 7, 6, 8);
    uint32_t a = RampTexel(4, 6), b = RampTexel(5, 6), c = RampTexel(4, 7), d = RampTexel(5, 7);
    uint32_t expected = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        uint32_t sum = ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF) + ((c >> shift) & 0xFF) + ((d >> shift) & 0xFF);
        expected |= (sum / 4) << shift;
    }
    EXPECT_EQ(PixelAt(ReadPicture(gs, 0, 1, kGsPsmCt32, 1, 1), 0, 0), expected);
}

struct MipCase
{
    uint64_t mTex1;
    float mQ;
    uint32_t mExpectedLevel;
};

// Level of detail: LOD = log2(1 / Q) x 2^L + K (LCM 0) or K (LCM 1); levels 1-3 from MIPTBP1.
TEST(GsPipeline, MipLevels)
{
    const uint64_t nearestMip = 2 << 6;
    const MipCase cases[] = {
        {1 | 3 << 2 | nearestMip | 16ull << 32, 1.0f, 1},    // LCM 1, K = 1.0
        {1 | 3 << 2 | nearestMip | 40ull << 32, 1.0f, 3},    // K = 2.5 rounds to 3
        {1 | 1 << 2 | nearestMip | 40ull << 32, 1.0f, 1},    // MXL 1 caps it
        {0 | 3 << 2 | nearestMip, 0.25f, 2},                 // log2(4) = 2
        {0 | 3 << 2 | nearestMip | 1 << 19, 0.5f, 2},        // L 1 doubles log2(2)
        {0 | 3 << 2 | nearestMip | 0xFF0ull << 32, 0.5f, 0}, // K = -1: LOD 0, magnified
        {0 | 3 << 2 | 0 << 6, 0.125f, 0},                    // MMIN nearest: level 0 always
    };
    for (const MipCase& c : cases)
    {
        Gs gs;
        SetupTarget(gs, 8, 8);
        // Level n is 16 >> n texels wide, filled with the colour n + 1.
        uint32_t bases[4] = {0x400, 0x440, 0x480, 0x4C0};
        for (uint32_t level = 0; level < 4; ++level)
        {
            int size = 16 >> level;
            std::vector<uint32_t> texels(static_cast<size_t>(size) * size, level + 1);
            Upload(gs, bases[level], 1, kGsPsmCt32, size, size, texels.data(), texels.size() * 4);
        }
        gs.WriteRegister(kGsTex0_1, Tex0(bases[0], 1, kGsPsmCt32, 4, 4, true, 1));
        gs.WriteRegister(kGsMiptbp1_1, bases[1] | 1ull << 14 | static_cast<uint64_t>(bases[2]) << 20 | 1ull << 34 |
                                           static_cast<uint64_t>(bases[3]) << 40 | 1ull << 54);
        gs.WriteRegister(kGsTex1_1, c.mTex1);
        gs.WriteRegister(kGsPrim, kGsPrimSprite | kTme);
        gs.WriteRegister(kGsRgbaq, Rgbaq(128, 128, 128, 128, c.mQ));
        gs.WriteRegister(kGsSt, St(0.1f * c.mQ, 0.1f * c.mQ));
        gs.WriteRegister(kGsXyz2, Xyz(0, 0, 0));
        gs.WriteRegister(kGsSt, St(0.2f * c.mQ, 0.2f * c.mQ));
        gs.WriteRegister(kGsXyz2, Xyz(16, 16, 0));
        EXPECT_EQ(PixelAt(ReadPicture(gs, 0, 1, kGsPsmCt32, 1, 1), 0, 0), c.mExpectedLevel + 1)
            << "TEX1 0x" << std::hex << c.mTex1;
    }
}

// Perspective-correct texturing: S and T arrive multiplied by Q and are divided per pixel.
TEST(GsPipeline, PerspectiveCorrectTexture)
{
    Gs gs;
    SetupTarget(gs, 64, 8);
    UploadRampTexture(gs, 0x400);
    gs.WriteRegister(kGsTex0_1, Tex0(0x400, 1, kGsPsmCt32, 4, 4, true, 1));
    gs.WriteRegister(kGsPrim, kGsPrimTriangleStrip | kTme);
    // A quad whose left edge is near (q = 1) and right edge far (q = 1/4), u from 0 to 1 across it.
    const float qs[2] = {1.0f, 0.25f};
    for (int i = 0; i < 4; ++i)
    {
        int side = i / 2;
        float q = qs[side];
        gs.WriteRegister(kGsRgbaq, Rgbaq(128, 128, 128, 128, q));
        gs.WriteRegister(kGsSt, St(static_cast<float>(side) * q, 0.0f));
        gs.WriteRegister(kGsXyz2, Xyz(side * 64 * 16, (i % 2) * 8 * 16, 0));
    }
    GsPicture p = ReadPicture(gs, 0, 1, kGsPsmCt32, 64, 8);
    // At pixel x, the fraction of the screen width is t = x / 64; u = t q1 / ((1 - t) q0 + t q1).
    for (int x : {0, 16, 32, 48, 63})
    {
        double t = x / 64.0;
        double u = t * 0.25 / ((1 - t) * 1.0 + t * 0.25) * 16.0;
        EXPECT_EQ(PixelAt(p, x, 4), RampTexel(static_cast<int>(u), 0)) << x;
    }
}

// The 16-bit frame format: colours are stored 5:5:5:1 and read back widened for blending.
TEST(GsPipeline, Ct16FrameWritesAndBlends)
{
    Gs gs;
    SetupTarget(gs, 8, 8, 0, 1, kGsPsmCt16);
    Sprite(gs, 0, 0, 0, 8, 8, Rgbaq(0xFF, 0x80, 0x08, 0x80));
    GsPicture p = ReadPicture(gs, 0, 1, kGsPsmCt16, 8, 8);
    EXPECT_EQ(PixelAt(p, 1, 1), Colour(0xF8, 0x80, 0x08, 0xFF));
    gs.WriteRegister(kGsAlpha_1, 0x80ull << 32 | 0x68);
    Sprite(gs, kAbe, 0, 0, 8, 8, Rgbaq(0x08, 0x08, 0x08, 0x00));
    p = ReadPicture(gs, 0, 1, kGsPsmCt16, 8, 8);
    EXPECT_EQ(PixelAt(p, 1, 1), Colour(0xF8, 0x88, 0x10, 0x00));
}

// Memory addresses wrap: a frame buffer at the last page continues at page 0.
TEST(GsPipeline, DrawingPastTheLastPageWraps)
{
    Gs gs;
    SetupTarget(gs, 64, 64, 511, 1);
    Sprite(gs, 0, 0, 0, 64, 64, Rgbaq(1, 2, 3, 4));
    GsPicture p = ReadPicture(gs, 0, 1, kGsPsmCt32, 64, 32);
    EXPECT_EQ(PixelAt(p, 10, 10), Colour(1, 2, 3, 4));
    EXPECT_EQ(gs.GetErrorCount(), 0u);
}

// Drawing the same scene with any number of threads gives the same memory, including a pass that reads as a texture
// what earlier passes drew, and one that reads and writes the same pages through different arrangements.
TEST(GsPipeline, PicturesDoNotDependOnTheThreadCount)
{
    auto draw = [](int threads)
    {
        Gs gs;
        gs.SetThreadCount(threads);
        SetupTarget(gs, 256, 128, 0, 4);
        UploadRampTexture(gs, 0x3000);
        gs.WriteRegister(kGsAlpha_1, 0x44);
        gs.WriteRegister(kGsTex1_1, 0x61);
        uint32_t seed = 12345;
        auto next = [&seed](int range)
        {
            seed = seed * 1103515245u + 12345u;
            return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
        };
        for (int i = 0; i < 300; ++i)
        {
            bool textured = (i % 3) != 0;
            gs.WriteRegister(kGsTex0_1, Tex0(0x3000, 1, kGsPsmCt32, 4, 4, true, i % 4));
            gs.WriteRegister(kGsPrim, kGsPrimTriangle | kIip | kAbe | (textured ? kTme : 0));
            for (int v = 0; v < 3; ++v)
            {
                gs.WriteRegister(kGsRgbaq,
                                 Rgbaq(next(256), next(256), next(256), next(256), 0.5f + next(100) / 100.0f));
                gs.WriteRegister(kGsSt, St(next(300) / 100.0f - 1.0f, next(300) / 100.0f - 1.0f));
                gs.WriteRegister(kGsXyz2, Xyz(next(256 * 16), next(128 * 16), 0));
            }
            if (i % 50 == 49)
            {
                // Read a part of the frame as a texture and draw it elsewhere in the frame.
                gs.WriteRegister(kGsTex0_1, Tex0(0, 4, kGsPsmCt32, 8, 7, true, 1));
                Sprite(gs, kTme | kFst, next(128), next(64), 128 + next(128), 64 + next(64), Rgbaq(128, 128, 128, 128),
                       0, next(200), next(100), next(256), next(128));
                // Write pages the frame's own CT16 view of them reads.
                gs.WriteRegister(kGsTex0_1, Tex0(0, 4, kGsPsmCt16, 8, 7, true, 1));
                Sprite(gs, kTme | kFst, 0, 0, 64, 32, Rgbaq(128, 128, 128, 128), 0, 70, 40, 134, 72);
            }
        }
        std::vector<uint8_t> memory(gs.GetMemory(), gs.GetMemory() + 256 * 128 * 4);
        return memory;
    };
    std::vector<uint8_t> single = draw(1);
    EXPECT_EQ(draw(2), single);
    EXPECT_EQ(draw(7), single);
    EXPECT_EQ(draw(16), single);
}

// Lines step along their major axis from the first end's pixel up to, not including, the second end's; a line strip
// therefore draws a shared vertex once. The minor coordinate rounds to the nearest pixel.
TEST(GsPipeline, LinesAndLineStrips)
{
    Gs gs;
    SetupTarget(gs, 16, 16);
    gs.WriteRegister(kGsAlpha_1, 0x80ull << 32 | 0x68); // Cs + Cd: a pixel drawn twice shows it
    gs.WriteRegister(kGsRgbaq, Rgbaq(10, 0, 0, 0));
    gs.WriteRegister(kGsPrim, kGsPrimLineStrip | kAbe);
    gs.WriteRegister(kGsXyz2, Xyz(0, 0, 0));
    gs.WriteRegister(kGsXyz2, Xyz(8 * 16, 4 * 16, 0));
    gs.WriteRegister(kGsXyz2, Xyz(8 * 16, 12 * 16, 0));
    gs.WriteRegister(kGsPrim, kGsPrimLine | kAbe);
    gs.WriteRegister(kGsXyz2, Xyz(15 * 16, 14 * 16, 0));
    gs.WriteRegister(kGsXyz2, Xyz(10 * 16, 14 * 16, 0));
    GsPicture p = ReadPicture(gs, 0, 1, kGsPsmCt32, 16, 16);
    std::vector<std::pair<int, int>> expected = {{0, 0},  {1, 1},  {2, 1},   {3, 2},   {4, 2},   {5, 3},   {6, 3},
                                                 {7, 4},  {8, 4},  {8, 5},   {8, 6},   {8, 7},   {8, 8},   {8, 9},
                                                 {8, 10}, {8, 11}, {10, 14}, {11, 14}, {12, 14}, {13, 14}, {14, 14}};
    int drawn = 0;
    for (int y = 0; y < 16; ++y)
    {
        for (int x = 0; x < 16; ++x)
        {
            uint32_t red = PixelAt(p, x, y) & 0xFF;
            bool listed = std::find(expected.begin(), expected.end(), std::make_pair(x, y)) != expected.end();
            EXPECT_EQ(red, listed ? 10u : 0u) << x << "," << y;
            drawn += red != 0 ? 1 : 0;
        }
    }
    EXPECT_EQ(drawn, static_cast<int>(expected.size()));
}

// A fan keeps its first vertex: four triangles round a centre cover a square once.
TEST(GsPipeline, TriangleFan)
{
    Gs gs;
    SetupTarget(gs, 16, 16);
    gs.WriteRegister(kGsAlpha_1, 0x80ull << 32 | 0x68);
    gs.WriteRegister(kGsRgbaq, Rgbaq(10, 0, 0, 0));
    gs.WriteRegister(kGsPrim, kGsPrimTriangleFan | kAbe);
    const int points[6][2] = {{8, 8}, {4, 4}, {12, 4}, {12, 12}, {4, 12}, {4, 4}};
    for (const auto& v : points)
    {
        gs.WriteRegister(kGsXyz2, Xyz(v[0] * 16, v[1] * 16, 0));
    }
    GsPicture p = ReadPicture(gs, 0, 1, kGsPsmCt32, 16, 16);
    for (int y = 0; y < 16; ++y)
    {
        for (int x = 0; x < 16; ++x)
        {
            bool inside = x >= 4 && x < 12 && y >= 4 && y < 12;
            EXPECT_EQ(PixelAt(p, x, y) & 0xFF, inside ? 10u : 0u) << x << "," << y;
        }
    }
}

// Without IIP a triangle takes the colour of the vertex that completed it; with IIP colours are interpolated.
TEST(GsPipeline, FlatAndGouraudShading)
{
    Gs gs;
    SetupTarget(gs, 32, 32);
    const uint64_t colours[3] = {Rgbaq(255, 0, 0, 128), Rgbaq(0, 255, 0, 128), Rgbaq(0, 0, 255, 128)};
    const int xy[3][2] = {{0, 0}, {32, 0}, {0, 32}};
    for (uint32_t iip : {0u, kIip})
    {
        gs.WriteRegister(kGsPrim, kGsPrimTriangle | iip);
        for (int i = 0; i < 3; ++i)
        {
            gs.WriteRegister(kGsRgbaq, colours[i]);
            gs.WriteRegister(kGsXyz2, Xyz(xy[i][0] * 16, xy[i][1] * 16, 0));
        }
        GsPicture p = ReadPicture(gs, 0, 1, kGsPsmCt32, 32, 32);
        if (iip == 0)
        {
            EXPECT_EQ(PixelAt(p, 1, 1), Colour(0, 0, 255, 128));
            EXPECT_EQ(PixelAt(p, 20, 5), Colour(0, 0, 255, 128));
        }
        else
        {
            EXPECT_EQ(PixelAt(p, 0, 0), Colour(255, 0, 0, 128));
            // At (16, 8): weights 1/4 red, 1/2 green, 1/4 blue.
            uint32_t c = PixelAt(p, 16, 8);
            EXPECT_NEAR(static_cast<int>(c & 0xFF), 63, 1);
            EXPECT_NEAR(static_cast<int>((c >> 8) & 0xFF), 127, 1);
            EXPECT_NEAR(static_cast<int>((c >> 16) & 0xFF), 63, 1);
        }
    }
}

// A register change before a primitive that draws nothing (outside the scissor) still holds for the next one.
TEST(GsPipeline, StateChangesSurvivePrimitivesThatDrawNothing)
{
    Gs gs;
    SetupTarget(gs, 8, 8);
    Sprite(gs, 0, 0, 0, 8, 8, Rgbaq(10, 20, 30, 40));
    gs.WriteRegister(kGsFrame_1, Frame(0, 1, kGsPsmCt32, 0xFFFFFFFF));
    Sprite(gs, 0, 100, 100, 108, 108, Rgbaq(99, 99, 99, 99));
    Sprite(gs, 0, 0, 0, 8, 8, Rgbaq(99, 99, 99, 99));
    EXPECT_EQ(PixelAt(ReadPicture(gs, 0, 1, kGsPsmCt32, 8, 8), 3, 3), Colour(10, 20, 30, 40));
}
