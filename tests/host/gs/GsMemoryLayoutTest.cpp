#include "host/gs/GsMemoryLayout.h"
#include "host/gs/GsTexture.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
struct BlockCountCase
{
    int mWidth;
    int mHeight;
    uint32_t mPsm;
    int mBlocks;
};

// The permutation that places indexed texels in the words of the 32-bit (P8, h = 32) or 16-bit (P4, h = 64) image
// they are uploaded as.
int Permutation(int column, int i, int h)
{
    int g = i / 32;
    int q = (i % 32) / 4;
    int r = i % 4;
    int base = 16 * g + 8 * (r / 2);
    if (column == 0)
    {
        return base + ((r & 1) != 0 ? h + (q + 4) % 8 : q);
    }
    return base + ((r & 1) != 0 ? h + q : (q + 4) % 8);
}
} // namespace

TEST(GsMemoryLayout, BlockCounts)
{
    const BlockCountCase cases[] = {
        {256, 16, kGsPsmCt32, 120}, // 3 x 32 + B[1][7] + 1
        {64, 32, kGsPsmCt32, 32},   {16, 16, kGsPsmT8, 1},    {32, 16, kGsPsmT8, 2},
        {8, 2, kGsPsmCt32, 1},      {16, 16, kGsPsmCt32, 4},  {512, 448, kGsPsmCt32, 8 * 14 * 32},
        {128, 128, kGsPsmT4, 32},   {64, 64, kGsPsmCt16, 32}, {32, 8, kGsPsmCt16S, 3},
        {8, 8, kGsPsmT8, 1},        {4, 4, kGsPsmT4, 1},      {64, 32, kGsPsmZ24, 0},
        {16, 8, kGsPsmT8H, 0},      {64, 32, 0x3F, 0},
    };
    for (const BlockCountCase& c : cases)
    {
        EXPECT_EQ(GsBlockCount(c.mWidth, c.mHeight, c.mPsm), c.mBlocks)
            << c.mWidth << " x " << c.mHeight << " mode " << c.mPsm;
    }
}

TEST(GsMemoryLayout, DepthBlockTablesAreTheColourTablesXor24)
{
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 8; ++c)
        {
            EXPECT_EQ(kGsBlockTable32Z[r][c], kGsBlockTable32[r][c] ^ 24);
        }
    }
    for (int r = 0; r < 8; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            EXPECT_EQ(kGsBlockTable16Z[r][c], kGsBlockTable16[r][c] ^ 24);
            EXPECT_EQ(kGsBlockTable16SZ[r][c], kGsBlockTable16S[r][c] ^ 24);
        }
    }
}

TEST(GsMemoryLayout, EveryTableIsAPermutation)
{
    std::set<int> blocks32, blocks16, blocks16s, columns32, columns16, columns8, columns4;
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 8; ++c)
        {
            blocks32.insert(kGsBlockTable32[r][c]);
        }
    }
    for (int r = 0; r < 8; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            blocks16.insert(kGsBlockTable16[r][c]);
            blocks16s.insert(kGsBlockTable16S[r][c]);
        }
        for (int c = 0; c < 8; ++c)
        {
            columns32.insert(kGsColumnTable32[r][c]);
        }
        for (int c = 0; c < 16; ++c)
        {
            columns16.insert(kGsColumnTable16[r][c]);
        }
    }
    for (int r = 0; r < 16; ++r)
    {
        for (int c = 0; c < 16; ++c)
        {
            columns8.insert(kGsColumnTable8[r][c]);
        }
        for (int c = 0; c < 32; ++c)
        {
            columns4.insert(kGsColumnTable4[r][c]);
        }
    }
    EXPECT_EQ(blocks32.size(), 32u);
    EXPECT_EQ(blocks16.size(), 32u);
    EXPECT_EQ(blocks16s.size(), 32u);
    EXPECT_EQ(columns32.size(), 64u);
    EXPECT_EQ(columns16.size(), 128u);
    EXPECT_EQ(columns8.size(), 256u);
    EXPECT_EQ(columns4.size(), 512u);
}

// The 8-bit and 4-bit pixel orders follow from the 32-bit and 16-bit ones through the permutations with which the
// renderer rearranges indexed levels: texel P of block column j lands in byte k of that column's two 32-bit rows.
TEST(GsMemoryLayout, IndexedColumnsMatchTheUploadPermutations)
{
    EXPECT_EQ(Permutation(0, 0, 32), 0);
    EXPECT_EQ(Permutation(0, 1, 32), 36);
    EXPECT_EQ(Permutation(0, 7, 32), 45);
    EXPECT_EQ(Permutation(1, 1, 64), 64);
    EXPECT_EQ(Permutation(1, 7, 64), 73);
    for (int j = 0; j < 4; ++j)
    {
        for (int k = 0; k < 64; ++k)
        {
            int p = Permutation(j % 2, k, 32);
            int x = (k % 32) / 4;
            int y = 2 * j + k / 32;
            EXPECT_EQ(kGsColumnTable8[4 * j + p / 16][p % 16], 4 * kGsColumnTable32[y][x] + k % 4) << j << "," << k;
        }
        for (int k = 0; k < 64; ++k)
        {
            int x = (k % 32) / 2;
            int y = 2 * j + k / 32;
            int byteAddress = 2 * kGsColumnTable16[y][x] + k % 2;
            for (int half = 0; half < 2; ++half)
            {
                int p = Permutation(j % 2, 2 * k + half, 64);
                EXPECT_EQ(kGsColumnTable4[4 * j + p / 32][p % 32], 2 * byteAddress + half) << j << "," << k;
            }
        }
    }
}

TEST(GsMemoryLayout, PixelAddressesWrapAtTheEndOfMemory)
{
    const GsPsmLayout& ct32 = *GsGetPsmLayout(kGsPsmCt32);
    // Page 511 with a one-page-wide buffer: the next page row is page 512, which is page 0.
    EXPECT_EQ(GsBlockNumber(ct32, 511 * 32, 1, 0, 32), 512u * 32);
    EXPECT_EQ(GsPixelAddress(ct32, 511 * 32, 1, 0, 32), 0u);
    EXPECT_EQ(GsPixelAddress(ct32, 0, 1, 1, 0), 1u);
    EXPECT_EQ(GsPixelAddress(ct32, 0, 1, 8, 0), 64u); // block 1
}

// The sampler relies on the 32-bit page arrangement splitting into a column part and a row part.
TEST(GsMemoryLayout, Ct32PageOffsetsAreSeparable)
{
    for (int y = 0; y < 32; ++y)
    {
        for (int x = 0; x < 64; ++x)
        {
            ASSERT_EQ(gGsPageOffsets.mCt32[y][x], gGsPageOffsets.mCt32X[x] + gGsPageOffsets.mCt32Y[y]) << x << "," << y;
        }
    }
}
