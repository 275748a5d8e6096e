#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Little-endian appends to a record being written.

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
