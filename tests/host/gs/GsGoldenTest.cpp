#include "tests/host/gs/GsTestSupport.h"

// Whole scenes sent as GIF packets in the forms the renderer uses, compared with small golden pictures: exactly where
// only integers are involved, with a small tolerance where colours and coordinates are interpolated.

namespace
{
constexpr int kSize = 64;
constexpr uint32_t kTextureBlock = 0x2000;
constexpr uint32_t kClutBlock = 0x3000;

uint32_t FloatWord(float f)
{
    uint32_t w;
    std::memcpy(&w, &f, sizeof w);
    return w;
}

// The frame set-up of a pass: 64 x 64 CT32 frame at page 0, Z24 depth at page 8, XYOFFSET centring the frame in the
// 4096-pixel space as the renderer does, scissor over the frame.
void BeginScene(Gs& gs, uint32_t clearColour)
{
    const int offset = (4096 - kSize) / 2 * 16;
    GifBuilder b;
    b.AdPacket({{kGsFrame_1, Frame(0, 1, kGsPsmCt32)},
                {kGsZbuf_1, 8 | 1ull << 24},
                {kGsTest_1, 0x30000},
                {kGsXyoffset_1, static_cast<uint64_t>(offset) | static_cast<uint64_t>(offset) << 32},
                {kGsScissor_1, Scissor(0, kSize - 1, 0, kSize - 1)},
                {kGsPrim, kGsPrimSprite},
                {kGsRgbaq, clearColour},
                {kGsXyz2, Xyz(offset, offset, 0)},
                {kGsXyz2, Xyz(offset + kSize * 16, offset + kSize * 16, 0)}});
    FeedPath3(gs, b);
}

// A screen position in the frame as 12.4 primitive coordinates.
uint32_t ScreenX(double x)
{
    return static_cast<uint32_t>((4096 - kSize) / 2 * 16 + static_cast<int>(x * 16));
}

struct Vertex
{
    double mX, mY;
    uint32_t mR, mG, mB, mA;
    uint32_t mZ;
    uint32_t mF;
    float mS, mT, mQ;
};

// A DRAW-style packet: PACKED, PRE with the primitive, three registers per vertex (ST or NOP, RGBAQ, XYZF2).
void DrawPacked(Gs& gs, uint32_t prim, const std::vector<Vertex>& vertices)
{
    bool textured = (prim & 0x10) != 0;
    GifBuilder b;
    b.Tag(static_cast<uint32_t>(vertices.size()), true, 0, 3, textured ? 0x412 : 0x41F, true, prim);
    for (const Vertex& v : vertices)
    {
        b.Words(FloatWord(v.mS * v.mQ), FloatWord(v.mT * v.mQ), FloatWord(v.mQ), 0);
        b.Words(v.mR, v.mG, v.mB, v.mA);
        b.Words(ScreenX(v.mX), ScreenX(v.mY), v.mZ << 4, v.mF << 4);
    }
    FeedPath3(gs, b);
}

// A 64 x 64 texture: a checker of 8-texel squares over colour ramps, alpha rising to the right.
uint32_t TexturePixel(int x, int y)
{
    bool dark = ((x / 8) + (y / 8)) % 2 == 0;
    uint32_t r = static_cast<uint32_t>(x * 4);
    uint32_t g = static_cast<uint32_t>(y * 4);
    uint32_t b = dark ? 40u : 220u;
    uint32_t a = static_cast<uint32_t>(x * 2);
    return r | g << 8 | b << 16 | a << 24;
}

void UploadTexture(Gs& gs)
{
    std::vector<uint32_t> texels(kSize * kSize);
    for (int y = 0; y < kSize; ++y)
    {
        for (int x = 0; x < kSize; ++x)
        {
            texels[y * kSize + x] = TexturePixel(x, y);
        }
    }
    Upload(gs, kTextureBlock, 1, kGsPsmCt32, kSize, kSize, texels.data(), texels.size() * 4);
}

// The texture register packet of a pass.
void SetTexture(Gs& gs, uint64_t tex0, uint64_t tex1, uint64_t alpha)
{
    GifBuilder b;
    b.AdPacket({{kGsTex0_1, tex0}, {kGsTex1_1, tex1}, {kGsClamp_1, 0}, {kGsAlpha_1, alpha}, {kGsTexflush, 0}});
    FeedPath3(gs, b);
}

// A sprite in the blits' form: REGLIST UV, XYZF2.
void SpriteUv(Gs& gs, uint32_t prim, double x0, double y0, double x1, double y1, double u0, double v0, double u1,
              double v1, uint64_t rgbaq)
{
    GifBuilder b;
    b.AdPacket({{kGsPrim, prim}, {kGsRgbaq, rgbaq}}, false);
    b.Tag(2, true, 1, 2, 0x43);
    b.Raw(Uv(static_cast<int>(u0 * 16), static_cast<int>(v0 * 16)),
          Xyzf(static_cast<int>(ScreenX(x0)), static_cast<int>(ScreenX(y0)), 0, 0));
    b.Raw(Uv(static_cast<int>(u1 * 16), static_cast<int>(v1 * 16)),
          Xyzf(static_cast<int>(ScreenX(x1)), static_cast<int>(ScreenX(y1)), 0, 0));
    FeedPath3(gs, b);
}
} // namespace

TEST(GsGolden, GouraudStrip)
{
    Gs gs;
    BeginScene(gs, Rgbaq(0, 0, 0, 0));
    DrawPacked(gs, kGsPrimTriangleStrip | 0x08,
               {{4, 8, 255, 0, 0, 128, 0, 0, 0, 0, 1},
                {12, 56, 0, 255, 0, 128, 0, 0, 0, 0, 1},
                {30, 2, 0, 0, 255, 128, 0, 0, 0, 0, 1},
                {36, 60, 255, 255, 0, 128, 0, 0, 0, 0, 1},
                {60, 10, 0, 255, 255, 128, 0, 0, 0, 0, 1},
                {62.5, 50.25, 255, 0, 255, 128, 0, 0, 0, 0, 1}});
    ExpectGolden("gs_gouraud_strip", ReadPicture(gs, 0, 1, kGsPsmCt32, kSize, kSize), 2, 0.01);
}

// A sprite drawn texel for texel (colour 128 = 1.0, modulate) reproduces its texture exactly.
TEST(GsGolden, TexturedSpriteOneToOne)
{
    Gs gs;
    BeginScene(gs, Rgbaq(0, 0, 0, 0));
    UploadTexture(gs);
    SetTexture(gs, Tex0(kTextureBlock, 1, kGsPsmCt32, 6, 6, true, 0), 1, 0);
    SpriteUv(gs, 0x15E & ~0x40u, 0, 0, kSize, kSize, 0, 0, kSize, kSize, Rgbaq(128, 128, 128, 128));
    GsPicture picture = ReadPicture(gs, 0, 1, kGsPsmCt32, kSize, kSize);
    for (int y = 0; y < kSize; ++y)
    {
        for (int x = 0; x < kSize; ++x)
        {
            ASSERT_EQ(PixelAt(picture, x, y), TexturePixel(x, y)) << x << "," << y;
        }
    }
    ExpectGolden("gs_sprite_1to1", picture);
}

// An 8-bit texture uploaded as the renderer uploads it (rearranged into a 32-bit image of half the size) with a
// 256-entry CLUT in the CSM1 order, drawn 1:1.
TEST(GsGolden, ClutTexture)
{
    Gs gs;
    BeginScene(gs, Rgbaq(0, 0, 0, 0));
    // Index (x, y) = (x / 4) + 16 (y / 4) over a 64 x 64 level; palette i is a hue wheel.
    std::vector<uint8_t> level(kSize * kSize);
    for (int y = 0; y < kSize; ++y)
    {
        for (int x = 0; x < kSize; ++x)
        {
            level[y * kSize + x] = static_cast<uint8_t>((x / 4) + 16 * (y / 4));
        }
    }
    // 8-bit upload rearranged as for PSMT8 read through a 32-bit write: place each texel where PSMT8 reads it.
    std::vector<uint8_t> memoryImage(kSize * kSize);
    {
        Gs scratch;
        Upload(scratch, 0, 2, kGsPsmT8, kSize, kSize, level.data(), level.size());
        std::vector<uint8_t> words(kSize * kSize);
        ASSERT_TRUE(scratch.ReadImageAtBlock(0, 1, kGsPsmCt32, 0, 0, kSize / 2, kSize / 2, words.data()));
        memoryImage = words;
    }
    Upload(gs, kTextureBlock, 1, kGsPsmCt32, kSize / 2, kSize / 2, memoryImage.data(), memoryImage.size());
    std::vector<uint32_t> clut(256);
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t r = i & 31;
        uint32_t position = (i & ~31u) | (r >= 8 && r < 16 ? r + 8 : (r >= 16 && r < 24 ? r - 8 : r));
        uint32_t phase = i * 6 % 256;
        clut[position] = (i * 37 % 256) | (255 - phase) << 8 | phase << 16 | 0x80u << 24;
    }
    Upload(gs, kClutBlock, 1, kGsPsmCt32, 16, 16, clut.data(), clut.size() * 4);
    SetTexture(gs, Tex0(kTextureBlock, 2, kGsPsmT8, 6, 6, true, 0, kClutBlock, 1), 1, 0);
    SpriteUv(gs, 0x15E & ~0x40u, 0, 0, kSize, kSize, 0, 0, kSize, kSize, Rgbaq(128, 128, 128, 128));
    GsPicture picture = ReadPicture(gs, 0, 1, kGsPsmCt32, kSize, kSize);
    EXPECT_EQ(PixelAt(picture, 37, 22),
              0x80u << 24 | (9 + 16 * 5) * 37 % 256 | (255 - (9 + 80) * 6 % 256) << 8 | ((9 + 80) * 6 % 256) << 16);
    ExpectGolden("gs_clut_texture", picture);
}

// A textured sprite with the texture's alpha blended over a Gouraud background ((Cs - Cd) As + Cd), magnified
// twice with bilinear filtering.
TEST(GsGolden, AlphaBlendedOverlay)
{
    Gs gs;
    BeginScene(gs, Rgbaq(0, 0, 0, 0));
    DrawPacked(gs, kGsPrimTriangleStrip | 0x08,
               {{0, 0, 20, 20, 120, 128, 0, 0, 0, 0, 1},
                {64, 0, 120, 20, 20, 128, 0, 0, 0, 0, 1},
                {0, 64, 20, 120, 20, 128, 0, 0, 0, 0, 1},
                {64, 64, 200, 200, 200, 128, 0, 0, 0, 0, 1}});
    UploadTexture(gs);
    SetTexture(gs, Tex0(kTextureBlock, 1, kGsPsmCt32, 6, 6, true, 0), 0x61, 0x44);
    SpriteUv(gs, 0x15E, 4, 4, 60, 60, 8.5, 8.5, 36.5, 36.5, Rgbaq(128, 128, 128, 128));
    ExpectGolden("gs_alpha_overlay", ReadPicture(gs, 0, 1, kGsPsmCt32, kSize, kSize), 2, 0.01);
}

// Fogged Gouraud strip: F from each vertex's XYZF2 (255 no fog, 0 fog colour), FOGCOL a dark blue.
TEST(GsGolden, Fog)
{
    Gs gs;
    BeginScene(gs, Rgbaq(0, 0, 0, 0));
    GifBuilder b;
    b.AdPacket({{kGsFogcol, 0x602010}});
    FeedPath3(gs, b);
    DrawPacked(gs, kGsPrimTriangleStrip | 0x08 | 0x20,
               {{0, 0, 255, 220, 160, 128, 0, 255, 0, 0, 1},
                {0, 64, 255, 220, 160, 128, 0, 255, 0, 0, 1},
                {32, 0, 160, 255, 160, 128, 0, 128, 0, 0, 1},
                {32, 64, 160, 255, 160, 128, 0, 128, 0, 0, 1},
                {64, 0, 255, 255, 255, 128, 0, 0, 0, 0, 1},
                {64, 64, 255, 255, 255, 128, 0, 0, 0, 0, 1}});
    ExpectGolden("gs_fog", ReadPicture(gs, 0, 1, kGsPsmCt32, kSize, kSize), 2, 0.01);
}

// A floor in perspective: S, T and Q per vertex, bilinear, the texture repeated four times, depth-tested against a
// nearer upright quad.
TEST(GsGolden, PerspectiveTexturedFloorWithDepth)
{
    Gs gs;
    BeginScene(gs, Rgbaq(30, 30, 60, 0));
    UploadTexture(gs);
    GifBuilder b;
    b.AdPacket({{kGsTest_1, 0x30000 | 2 << 17}, {kGsZbuf_1, 8 | 1ull << 24}});
    FeedPath3(gs, b);
    // Clear the depth: a sprite at Z 0 with depth test always.
    GifBuilder clear;
    clear.AdPacket({{kGsTest_1, 0x30000},
                    {kGsFrame_1, Frame(0, 1, kGsPsmCt32, 0xFFFFFFFF)},
                    {kGsPrim, kGsPrimSprite},
                    {kGsXyz2, Xyz(static_cast<int>(ScreenX(0)), static_cast<int>(ScreenX(0)), 0)},
                    {kGsXyz2, Xyz(static_cast<int>(ScreenX(64)), static_cast<int>(ScreenX(64)), 0)},
                    {kGsFrame_1, Frame(0, 1, kGsPsmCt32)},
                    {kGsTest_1, 0x30000 | 2 << 17}});
    FeedPath3(gs, clear);
    SetTexture(gs, Tex0(kTextureBlock, 1, kGsPsmCt32, 6, 6, false, 0), 0x60, 0);
    // Far edge at q = 0.25 (depth small), near edge at q = 1 (depth large: nearer is larger).
    DrawPacked(gs, kGsPrimTriangleStrip | 0x08 | 0x10,
               {{20, 20, 128, 128, 128, 128, 2000, 0, 0, 0, 0.25f},
                {44, 20, 128, 128, 128, 128, 2000, 0, 4, 0, 0.25f},
                {-40, 64, 128, 128, 128, 128, 8000, 0, 0, 4, 1.0f},
                {104, 64, 128, 128, 128, 128, 8000, 0, 4, 4, 1.0f}});
    // An upright quad halfway: in front of the floor's far half, behind its near half.
    DrawPacked(gs, kGsPrimTriangleStrip,
               {{24, 10, 200, 60, 60, 128, 5000, 0, 0, 0, 1},
                {40, 10, 200, 60, 60, 128, 5000, 0, 0, 0, 1},
                {24, 50, 200, 60, 60, 128, 5000, 0, 0, 0, 1},
                {40, 50, 200, 60, 60, 128, 5000, 0, 0, 0, 1}});
    ExpectGolden("gs_perspective_floor", ReadPicture(gs, 0, 1, kGsPsmCt32, kSize, kSize), 2, 0.02);
}
