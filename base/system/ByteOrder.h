#pragma once

#include <cstdint>

// Little-endian words read from bytes of any alignment: file formats and byte tables are little-endian whatever the
// processor, and the bytes they come in need not be word-aligned.

// The little-endian word at bytes (four bytes).
inline uint32_t LoadLittleU32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}
