/*
 * Computes at compile time the lookup tables that place a pixel inside its page for each storage
 * mode. An entry is the block's number times the block size in the mode's units, plus the position
 * inside the block.
 */
#include "host/gs/GsTexture.h"

namespace
{
constexpr GsPageOffsets BuildPageOffsets()
{
    GsPageOffsets o = {};
    for (uint32_t y = 0; y < 32; ++y)
    {
        for (uint32_t x = 0; x < 64; ++x)
        {
            uint32_t column = kGsColumnTable32[y & 7][x & 7];
            o.mCt32[y][x] = static_cast<uint16_t>(kGsBlockTable32[y >> 3][x >> 3] * 64 + column);
            o.mZ32[y][x] = static_cast<uint16_t>(kGsBlockTable32Z[y >> 3][x >> 3] * 64 + column);
        }
    }
    for (uint32_t x = 0; x < 64; ++x)
    {
        // The X and Y tables add up to mCt32 only because the entry at the origin is 0; otherwise
        // it would count twice.
        o.mCt32X[x] = static_cast<uint16_t>(kGsBlockTable32[0][x >> 3] * 64 + kGsColumnTable32[0][x & 7]);
    }
    for (uint32_t y = 0; y < 32; ++y)
    {
        o.mCt32Y[y] = static_cast<uint16_t>(kGsBlockTable32[y >> 3][0] * 64 + kGsColumnTable32[y & 7][0]);
    }
    for (uint32_t y = 0; y < 64; ++y)
    {
        for (uint32_t x = 0; x < 64; ++x)
        {
            // Blocks are 16x8 pixels, 128 halfwords; the four modes differ only in block order.
            uint32_t column = kGsColumnTable16[y & 7][x & 15];
            o.mCt16[y][x] = static_cast<uint16_t>(kGsBlockTable16[y >> 3][x >> 4] * 128 + column);
            o.mCt16S[y][x] = static_cast<uint16_t>(kGsBlockTable16S[y >> 3][x >> 4] * 128 + column);
            o.mZ16[y][x] = static_cast<uint16_t>(kGsBlockTable16Z[y >> 3][x >> 4] * 128 + column);
            o.mZ16S[y][x] = static_cast<uint16_t>(kGsBlockTable16SZ[y >> 3][x >> 4] * 128 + column);
        }
        for (uint32_t x = 0; x < 128; ++x)
        {
            // A block is 16x16 bytes, and T8 shares the block order of the 32-bit mode.
            o.mT8[y][x] =
                static_cast<uint16_t>(kGsBlockTable32[y >> 4][x >> 4] * 256 + kGsColumnTable8[y & 15][x & 15]);
        }
    }
    for (uint32_t y = 0; y < 128; ++y)
    {
        for (uint32_t x = 0; x < 128; ++x)
        {
            // A block is 32x16 nibbles; the largest offset, 31 * 512 + 511 = 16383, fits 16 bits.
            o.mT4[y][x] =
                static_cast<uint16_t>(kGsBlockTable16[y >> 4][x >> 5] * 512 + kGsColumnTable4[y & 15][x & 31]);
        }
    }
    return o;
}

} // namespace

constinit const GsPageOffsets gGsPageOffsets = BuildPageOffsets();
