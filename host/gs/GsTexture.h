#pragma once

#include "host/gs/GsMemoryLayout.h"

#include <cstdint>

// Pixel access to local memory in every storage mode the system uses, and texture sampling. The hot paths are inline:
// the rasterizer calls them for every pixel.

// Position of a pixel inside its page, in the mode's units, indexed [y % page height][x % page width]. Derived once
// from the block and column tables of GsMemoryLayout.
struct GsPageOffsets
{
    uint16_t mCt32[32][64];
    uint16_t mZ32[32][64];
    uint16_t mCt16[64][64];
    uint16_t mCt16S[64][64];
    uint16_t mZ16[64][64];
    uint16_t mZ16S[64][64];
    uint16_t mT8[64][128];
    uint16_t mT4[128][128];
    // The 32-bit arrangement is separable: mCt32[y][x] = mCt32X[x] + mCt32Y[y].
    uint16_t mCt32X[64];
    uint16_t mCt32Y[32];
};

// Constant-initialised, so that it is ready before any static constructor runs.
extern const GsPageOffsets gGsPageOffsets;

constexpr uint32_t kGsMemoryWords = kGsMemoryBytes / 4;

// Widening of the 16-bit formats' channels: the hardware shifts them up, it does not replicate bits.
inline uint32_t GsExpand16(uint32_t c, uint32_t ta0, uint32_t ta1, bool aem)
{
    uint32_t r = (c & 0x1F) << 3;
    uint32_t g = ((c >> 5) & 0x1F) << 3;
    uint32_t b = ((c >> 10) & 0x1F) << 3;
    uint32_t a = (c & 0x8000) != 0 ? ta1 : ((aem && (c & 0x7FFF) == 0) ? 0 : ta0);
    return r | g << 8 | b << 16 | a << 24;
}

inline uint32_t GsPack16(uint32_t rgba)
{
    return ((rgba >> 3) & 0x1F) | ((rgba >> 6) & 0x3E0) | ((rgba >> 9) & 0x7C00) | ((rgba >> 16) & 0x8000);
}

// One mip level of a texture as the sampler addresses it.
struct GsTextureLevel
{
    // Base of the level in the mode's units (words, halves, bytes or nibbles).
    uint32_t mBase;
    uint32_t mPagesPerRow;
    int32_t mWidth;
    int32_t mHeight;
    // Wrap bounds per axis: REPEAT mask, CLAMP / REGION_CLAMP min and max, REGION_REPEAT and-mask and or-value.
    int32_t mMinU;
    int32_t mMaxU;
    int32_t mMinV;
    int32_t mMaxV;
};

// Everything the sampler needs of TEX0, TEX1, CLAMP, MIPTBP1 and TEXA, prepared once per draw state.
struct GsTextureSetup
{
    uint32_t mPsm;
    uint32_t mWms;
    uint32_t mWmt;
    uint32_t mTa0;
    uint32_t mTa1;
    bool mAem;
    uint32_t mLevelCount;
    GsTextureLevel mLevels[4];
    const uint32_t* mClut;
};

inline int32_t GsWrapCoordinate(int32_t c, uint32_t mode, int32_t size, int32_t lo, int32_t hi)
{
    switch (mode)
    {
        case 0:
            return c & (size - 1);
        case 1:
            return c < 0 ? 0 : (c >= size ? size - 1 : c);
        case 2:
            return c < lo ? lo : (c > hi ? hi : c);
        default:
            return (c & lo) | hi;
    }
}

// The texel at wrapped integer coordinates (u, v) of a level, as 0xAABBGGRR, for a texture of storage mode kPsm
// (tex.mPsm): a span's sampler takes the form of its texture's mode once, rather than pixel by pixel.
template <uint32_t kPsm>
inline uint32_t GsFetchTexelAs(const uint8_t* memory, const GsTextureSetup& tex, const GsTextureLevel& level,
                               uint32_t u, uint32_t v)
{
    const GsPageOffsets& offsets = gGsPageOffsets;
    // Coordinates stay inside the hardware's 2048 range whatever the wrap registers hold.
    u &= 2047;
    v &= 2047;
    if constexpr (kPsm == kGsPsmCt32 || kPsm == kGsPsmCt24 || kPsm == kGsPsmT8H)
    {
        uint32_t page = (v >> 5) * level.mPagesPerRow + (u >> 6);
        uint32_t address = (level.mBase + page * 2048 + offsets.mCt32[v & 31][u & 63]) & (kGsMemoryWords - 1);
        uint32_t word = reinterpret_cast<const uint32_t*>(memory)[address];
        if constexpr (kPsm == kGsPsmCt32)
        {
            return word;
        }
        else if constexpr (kPsm == kGsPsmT8H)
        {
            return tex.mClut[word >> 24];
        }
        else
        {
            word &= 0xFFFFFF;
            uint32_t a = (tex.mAem && word == 0) ? 0 : tex.mTa0;
            return word | a << 24;
        }
    }
    else if constexpr (kPsm == kGsPsmCt16 || kPsm == kGsPsmCt16S)
    {
        uint32_t page = (v >> 6) * level.mPagesPerRow + (u >> 6);
        const uint16_t(*table)[64] = kPsm == kGsPsmCt16 ? offsets.mCt16 : offsets.mCt16S;
        uint32_t address = (level.mBase + page * 4096 + table[v & 63][u & 63]) & (kGsMemoryWords * 2 - 1);
        uint32_t half = reinterpret_cast<const uint16_t*>(memory)[address];
        return GsExpand16(half, tex.mTa0, tex.mTa1, tex.mAem);
    }
    else if constexpr (kPsm == kGsPsmT8)
    {
        uint32_t page = (v >> 6) * level.mPagesPerRow + (u >> 7);
        uint32_t address = (level.mBase + page * 8192 + offsets.mT8[v & 63][u & 127]) & (kGsMemoryBytes - 1);
        return tex.mClut[memory[address]];
    }
    else if constexpr (kPsm == kGsPsmT4)
    {
        uint32_t page = (v >> 7) * level.mPagesPerRow + (u >> 7);
        uint32_t address = (level.mBase + page * 16384 + offsets.mT4[v & 127][u & 127]) & (kGsMemoryBytes * 2 - 1);
        uint32_t byte = memory[address >> 1];
        return tex.mClut[(address & 1) != 0 ? byte >> 4 : byte & 15];
    }
    else
    {
        (void)memory;
        (void)tex;
        (void)level;
        (void)offsets;
        return 0;
    }
}

// The same for whatever mode tex.mPsm holds.
inline uint32_t GsFetchTexel(const uint8_t* memory, const GsTextureSetup& tex, const GsTextureLevel& level, uint32_t u,
                             uint32_t v)
{
    switch (tex.mPsm)
    {
        case kGsPsmCt32:
            return GsFetchTexelAs<kGsPsmCt32>(memory, tex, level, u, v);
        case kGsPsmCt24:
            return GsFetchTexelAs<kGsPsmCt24>(memory, tex, level, u, v);
        case kGsPsmT8H:
            return GsFetchTexelAs<kGsPsmT8H>(memory, tex, level, u, v);
        case kGsPsmCt16:
            return GsFetchTexelAs<kGsPsmCt16>(memory, tex, level, u, v);
        case kGsPsmCt16S:
            return GsFetchTexelAs<kGsPsmCt16S>(memory, tex, level, u, v);
        case kGsPsmT8:
            return GsFetchTexelAs<kGsPsmT8>(memory, tex, level, u, v);
        case kGsPsmT4:
            return GsFetchTexelAs<kGsPsmT4>(memory, tex, level, u, v);
        default:
            return 0;
    }
}

// The four texels weighted by the fractions fu, fv (0..15, sixteenths): per channel the sum of texel x weight with
// the weights summing to 256, shifted down by 8. Red and blue, then green and alpha, are computed two at a time in
// 16-bit lanes, which the largest sum (255 x 256) never overflows.
inline uint32_t GsBilinearBlend(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, uint32_t fu, uint32_t fv)
{
    uint32_t w00 = (16 - fu) * (16 - fv);
    uint32_t w10 = fu * (16 - fv);
    uint32_t w01 = (16 - fu) * fv;
    uint32_t w11 = fu * fv;
    uint32_t rb = (c00 & 0xFF00FF) * w00 + (c10 & 0xFF00FF) * w10 + (c01 & 0xFF00FF) * w01 + (c11 & 0xFF00FF) * w11;
    uint32_t ga = ((c00 >> 8) & 0xFF00FF) * w00 + ((c10 >> 8) & 0xFF00FF) * w10 + ((c01 >> 8) & 0xFF00FF) * w01 +
                  ((c11 >> 8) & 0xFF00FF) * w11;
    return ((rb >> 8) & 0xFF00FF) | (ga & 0xFF00FF00u);
}

// Nearest sample at 16.16 texel coordinates of the level.
inline uint32_t GsSampleNearest(const uint8_t* memory, const GsTextureSetup& tex, const GsTextureLevel& level,
                                int32_t u16, int32_t v16)
{
    int32_t u = GsWrapCoordinate(u16 >> 16, tex.mWms, level.mWidth, level.mMinU, level.mMaxU);
    int32_t v = GsWrapCoordinate(v16 >> 16, tex.mWmt, level.mHeight, level.mMinV, level.mMaxV);
    return GsFetchTexel(memory, tex, level, static_cast<uint32_t>(u), static_cast<uint32_t>(v));
}

// Bilinear sample at 16.16 texel coordinates: texel centres lie at half coordinates, weights have the hardware's
// four fraction bits.
inline uint32_t GsSampleBilinear(const uint8_t* memory, const GsTextureSetup& tex, const GsTextureLevel& level,
                                 int32_t u16, int32_t v16)
{
    int32_t us = u16 - 0x8000;
    int32_t vs = v16 - 0x8000;
    int32_t u0 = us >> 16;
    int32_t v0 = vs >> 16;
    uint32_t fu = static_cast<uint32_t>(us >> 12) & 15;
    uint32_t fv = static_cast<uint32_t>(vs >> 12) & 15;
    int32_t ua = GsWrapCoordinate(u0, tex.mWms, level.mWidth, level.mMinU, level.mMaxU);
    int32_t ub = GsWrapCoordinate(u0 + 1, tex.mWms, level.mWidth, level.mMinU, level.mMaxU);
    int32_t va = GsWrapCoordinate(v0, tex.mWmt, level.mHeight, level.mMinV, level.mMaxV);
    int32_t vb = GsWrapCoordinate(v0 + 1, tex.mWmt, level.mHeight, level.mMinV, level.mMaxV);
    return GsBilinearBlend(GsFetchTexel(memory, tex, level, static_cast<uint32_t>(ua), static_cast<uint32_t>(va)),
                           GsFetchTexel(memory, tex, level, static_cast<uint32_t>(ub), static_cast<uint32_t>(va)),
                           GsFetchTexel(memory, tex, level, static_cast<uint32_t>(ua), static_cast<uint32_t>(vb)),
                           GsFetchTexel(memory, tex, level, static_cast<uint32_t>(ub), static_cast<uint32_t>(vb)), fu,
                           fv);
}
