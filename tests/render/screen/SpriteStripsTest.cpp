#include "render/screen/SpriteStrips.h"

#include "render/core/GsRegisters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
struct Vertex
{
    float mS;
    float mT;
    int32_t mX;
    int32_t mY;
};

struct Written
{
    uint64_t mTag;
    uint64_t mRegisters;
    std::vector<Vertex> mVertices;
    size_t mQwords;
};

Written Write(const SpriteRect& d, const TexelRect& s, int tw, int th, bool end)
{
    std::vector<uint64_t> buffer(2 * 64, 0);
    uint64_t* out = buffer.data();
    WriteSpriteStrips(out, d, s, tw, th, end);
    Written w{buffer[0], buffer[1], {}, size_t(out - buffer.data()) / 2};
    for (size_t q = 1; q < w.mQwords; ++q)
    {
        Vertex v{};
        std::memcpy(&v.mS, &buffer[2 * q], 4);
        std::memcpy(&v.mT, reinterpret_cast<const uint8_t*>(&buffer[2 * q]) + 4, 4);
        v.mX = int32_t(buffer[2 * q + 1] & 0xFFFF);
        v.mY = int32_t(buffer[2 * q + 1] >> 16 & 0xFFFF);
        w.mVertices.push_back(v);
    }
    return w;
}
} // namespace

// A copy 100 pixels wide from x = 40 at 1:1 goes as strips that end on multiples of 32 pixels, the texture
// coordinate carrying on from strip to strip.
TEST(SpriteStripsTest, UnshrunkCopyIsCutAtThirtyTwoPixelColumns)
{
    Written w = Write({40 * 16, 8 * 16, 140 * 16, 24 * 16}, {0.0f, 0.0f, 100.0f, 16.0f}, 128, 64, false);
    const int32_t edges[][2] = {{40, 64}, {64, 96}, {96, 128}, {128, 140}};
    ASSERT_EQ(w.mVertices.size(), 8u);
    EXPECT_EQ(w.mTag & 0x7FFF, 8u);
    EXPECT_EQ(w.mTag & kGifTagEop, 0u);
    EXPECT_EQ(w.mTag & kGifTagRegList, kGifTagRegList);
    EXPECT_EQ(w.mTag >> kGifTagNregShift, 2u);
    EXPECT_EQ(w.mRegisters, 0x42u);
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const Vertex& a = w.mVertices[size_t(2 * i)];
        const Vertex& b = w.mVertices[size_t(2 * i + 1)];
        EXPECT_EQ(a.mX, edges[i][0] * 16);
        EXPECT_EQ(b.mX, edges[i][1] * 16);
        EXPECT_EQ(a.mY, 8 * 16);
        EXPECT_EQ(b.mY, 24 * 16);
        EXPECT_FLOAT_EQ(a.mS, float(edges[i][0] - 40) / 128.0f);
        EXPECT_FLOAT_EQ(b.mS, float(edges[i][1] - 40) / 128.0f);
        EXPECT_FLOAT_EQ(a.mT, 0.0f);
        EXPECT_FLOAT_EQ(b.mT, 0.25f);
    }
    EXPECT_EQ(CountSpriteStripQwords({40 * 16, 8 * 16, 140 * 16, 24 * 16}, {0.0f, 0.0f, 100.0f, 16.0f}), w.mQwords);
}

TEST(SpriteStripsTest, StartOnAColumnHasNoShortFirstStrip)
{
    Written w = Write({32 * 16, 0, 96 * 16, 16}, {0.0f, 0.0f, 32.0f, 1.0f}, 64, 1, true);
    ASSERT_EQ(w.mVertices.size(), 4u);
    EXPECT_EQ(w.mVertices[0].mX, 32 * 16);
    EXPECT_EQ(w.mVertices[1].mX, 64 * 16);
    EXPECT_EQ(w.mVertices[3].mX, 96 * 16);
    EXPECT_FLOAT_EQ(w.mVertices[3].mS, 0.5f);
    EXPECT_EQ(w.mTag & kGifTagEop, kGifTagEop);
}

// A source wider than its destination (a reduction) is one sprite across the whole rectangle.
TEST(SpriteStripsTest, ShrinkingCopyIsOneSprite)
{
    Written w = Write({0, 0, 8 * 512, 8 * 448}, {1.0f, 1.0f, 513.0f, 449.0f}, 512, 512, true);
    ASSERT_EQ(w.mVertices.size(), 2u);
    EXPECT_EQ(w.mQwords, 3u);
    EXPECT_EQ(w.mTag & 0x7FFF, 2u);
    EXPECT_EQ(w.mTag & kGifTagEop, kGifTagEop);
    EXPECT_EQ(w.mVertices[1].mX, 8 * 512);
    EXPECT_EQ(w.mVertices[1].mY, 8 * 448);
    EXPECT_FLOAT_EQ(w.mVertices[0].mS, 1.0f / 512.0f);
    EXPECT_FLOAT_EQ(w.mVertices[1].mT, 449.0f / 512.0f);
}
