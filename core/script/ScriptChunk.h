#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"

#include <cstdint>

class Stream;

// Compiled scripts travel as Lua 5.1 binary chunks. A chunk does not say how long it is, and the script library's
// loader does not say how much it consumed, so the reader walks the chunk's structure itself: the header, then each
// function with its code, constants, nested functions and debug information. Every count and length is checked
// against the bytes the stream still holds before anything is read or allocated, so a spoilt chunk is refused
// instead of being read past its block.

constexpr int kScriptChunkHeaderSize = 12;

// The header this build of the script library loads: ESC "Lua", version 0x51, format 0, little-endian, the sizes of
// int, size_t, instruction and number, and 0 for floating-point numbers.
void GetScriptChunkHeader(uint8_t header[kScriptChunkHeaderSize]);

// Reads exactly one chunk from the stream into `chunk` (its previous contents are replaced). On failure returns false
// with the reason in `error`; the stream's position is then somewhere inside the chunk.
[[nodiscard]] bool ReadScriptChunk(Stream& stream, Array<uint8_t>& chunk, String& error);

// The length of the chunk at the start of a block of memory, by the same walk; false with the reason when the block
// does not hold a whole chunk.
bool MeasureScriptChunk(const uint8_t* data, uint32_t size, uint32_t& length, String& error);
