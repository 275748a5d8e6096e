#pragma once

#include "render/core/GsRegisters.h"

#include <cstdint>

// What the screen passes' GS packets share: A+D writes and the register values every sprite pass sets the same way.
// The passes set XYOFFSET_1 to 0, so their coordinates are the target's own pixels, and open the scissor fully.

// ALPHA_1 = source x FIX / 128 with FIX 1.0: a plain copy.
constexpr uint64_t kScreenAlphaCopy = uint64_t(kGsAlphaFixOne) << 32 | 0xA8;
// PRIM: a Gouraud, textured, blended sprite with STQ coordinates (Q = 1.0 in RGBAQ).
constexpr uint64_t kScreenSpritePrim = kGsPrimitiveSprite | kGsPrimIip | kGsPrimTme | kGsPrimAbe;
constexpr uint64_t kScreenRgbaqQOne = uint64_t(0x3F800000) << 32;
constexpr uint64_t kScreenScissorWhole = 0x07FF000007FF0000;
// TEX1_1: level 0 only; bilinear in both directions.
constexpr uint64_t kScreenTex1FixedLevel = 1;
constexpr uint64_t kScreenTex1Bilinear = 0x60;

// One A+D quadword: the value, then the register's address.
inline void PutAd(uint64_t*& out, uint32_t reg, uint64_t value)
{
    *out++ = value;
    *out++ = reg;
}
