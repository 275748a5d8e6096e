#pragma once

#include <cstdint>

// The rearrangement of 8-bit and 4-bit texels that lets an indexed level go to GS memory as a 32-bit or 16-bit image
// of half its width and height and land where the indexed image's own arrangement expects each texel. Every block of
// a page keeps its place (the block orders of PSMT8 and PSMCT32 coincide, as do those of PSMT4 and PSMCT16); only
// the inside of each block moves. Pure functions on the caller's buffers.

// One 128 x 64 page of 8-bit texels (rows 128 bytes apart) into 64 x 32 32-bit pixels (rows 256 bytes apart).
void Swizzle8BitPage(const uint8_t* in, uint8_t* out);
// One 128 x 128 page of 4-bit texels (rows 64 bytes apart) into 64 x 64 16-bit pixels (rows 128 bytes apart).
void Swizzle4BitPage(const uint8_t* in, uint8_t* out);
// A whole level of width x height texels (powers of two, width at least 16); src and dst may be the same buffer when
// the width is 128 or less.
void Swizzle8Bit(int width, int height, const uint8_t* src, uint8_t* dst);
void Swizzle4Bit(int width, int height, const uint8_t* src, uint8_t* dst);
// The in-block permutation: the input index that output index i of a column of parity `odd` reads; half is 32 for
// 8-bit (i in 0..63) and 64 for 4-bit (i in 0..127).
int SwizzlePermutation(int odd, int i, int half);
