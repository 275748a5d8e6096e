#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

// Little-endian appends to a record being written, and the vertex forms the element chains share.

// UNPACK V2-16 (signed), relative to the current half of vector-unit memory: texture coordinates.
constexpr uint32_t kUnpackV2_16 = 0x65008000;
// Texture coordinates are 4.12 fixed point, clamped to 16 bits.
constexpr float kFixedUvOne = 4096.0f;

inline int16_t FixedUv(float value)
{
    return static_cast<int16_t>(std::clamp(std::lround(value * kFixedUvOne), long(INT16_MIN), long(INT16_MAX)));
}

inline void PutWord(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

inline void PutHalf(std::vector<uint8_t>& out, int16_t value)
{
    const auto bits = static_cast<uint16_t>(value);
    out.push_back(static_cast<uint8_t>(bits));
    out.push_back(static_cast<uint8_t>(bits >> 8));
}

// Zero bytes up to the next multiple of the alignment.
inline void PadTo(std::vector<uint8_t>& out, size_t alignment)
{
    while (out.size() % alignment != 0)
    {
        out.push_back(0);
    }
}
