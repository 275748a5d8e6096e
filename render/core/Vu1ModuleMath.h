#pragma once

#include "host/gs/Vu1.h"
#include "render/core/Vu1Memory.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// Arithmetic as the VU1 modules do it. The unit has no infinities and no denormals and converts floats to integers
// by truncation, saturating; C++ conversions of out-of-range floats are undefined, so every conversion goes through
// these. Only the module routines include this header (it needs the host's VU1).

// Float to integer with truncation toward zero, saturated to the 32-bit range; NaN gives 0.
inline int32_t VuFtoi0(float value)
{
    if (!(value == value))
    {
        return 0;
    }
    if (value >= 2147483520.0f)
    {
        return std::numeric_limits<int32_t>::max();
    }
    if (value <= -2147483648.0f)
    {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

// 12.4 fixed point: times 16, truncated.
inline int32_t VuFtoi4(float value)
{
    return VuFtoi0(value * 16.0f);
}

// The unit's reciprocal: a zero divisor gives the largest float of the dividend's sign instead of an infinity.
inline float VuDivide(float numerator, float denominator)
{
    if (denominator == 0.0f)
    {
        bool negative = std::signbit(numerator) != std::signbit(denominator);
        return negative ? -std::numeric_limits<float>::max() : std::numeric_limits<float>::max();
    }
    float result = numerator / denominator;
    if (std::isinf(result))
    {
        return result < 0.0f ? -std::numeric_limits<float>::max() : std::numeric_limits<float>::max();
    }
    return result;
}

// (x, y, z, 1) times the matrix of four rows: row vectors, translation in row 3.
inline VuVector VuTransformPoint(float x, float y, float z, const VuVector rows[4])
{
    return {x * rows[0].x + y * rows[1].x + z * rows[2].x + rows[3].x,
            x * rows[0].y + y * rows[1].y + z * rows[2].y + rows[3].y,
            x * rows[0].z + y * rows[1].z + z * rows[2].z + rows[3].z,
            x * rows[0].w + y * rows[1].w + z * rows[2].w + rows[3].w};
}

// p times the matrix, p's w taken as 1.
inline VuVector VuTransform(const VuVector& p, const VuVector rows[4])
{
    return VuTransformPoint(p.x, p.y, p.z, rows);
}

// Three-component vector arithmetic; w is ignored and comes out 0.
inline float VuDot3(const VuVector& a, const VuVector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline VuVector VuSub3(const VuVector& a, const VuVector& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
}

// |v|, as the unit's square root takes it (of the absolute value).
inline float VuLength3(const VuVector& v)
{
    return std::sqrt(std::fabs(VuDot3(v, v)));
}

// The distance from an object-space point to the camera in view units: the offset scaled by the world-view row
// lengths (q8 and q9), as the fog ramps take it.
inline float VuViewDistance(const VuVector& p, const VuVector& camera, const VuVector& rowLengths)
{
    VuVector d = VuSub3(p, camera);
    return VuLength3({d.x * rowLengths.x, d.y * rowLengths.y, d.z * rowLengths.z, 0.0f});
}

// The CLIP flags of a clip-space point against |w|: bit 0 x > |w|, 1 x < -|w|, 2 y > |w|, 3 y < -|w|, 4 z > |w|
// (far), 5 z < -|w| (near).
inline uint32_t VuClipFlags(const VuVector& c)
{
    float w = std::fabs(c.w);
    uint32_t flags = 0;
    flags |= c.x > w ? 0x01u : 0u;
    flags |= c.x < -w ? 0x02u : 0u;
    flags |= c.y > w ? 0x04u : 0u;
    flags |= c.y < -w ? 0x08u : 0u;
    flags |= c.z > w ? 0x10u : 0u;
    flags |= c.z < -w ? 0x20u : 0u;
    return flags;
}

// A data-memory word read as a float or an integer, and back.
inline float VuWordToFloat(uint32_t word)
{
    float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

inline uint32_t VuFloatToWord(float value)
{
    uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    return word;
}
