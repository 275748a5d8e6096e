#pragma once

#include <cstdint>

// Little-endian words read from bytes of any alignment: file formats and byte tables are little-endian whatever the
// processor, and the bytes they come in need not be word-aligned.

// The little-endian word at bytes (four bytes).
inline uint32_t LoadLittleU32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// Writes value at bytes as a little-endian word (four bytes).
inline void StoreLittleU32(uint8_t* bytes, uint32_t value)
{
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
    bytes[2] = static_cast<uint8_t>(value >> 16);
    bytes[3] = static_cast<uint8_t>(value >> 24);
}
