#pragma once

#include "base/containers/Array.h"
#include "base/image/Colour.h"

#include <cstdint>

class File;
class HwTexture;
class MemorySurface;
class PathString;
class Stream;

// The ".ctx" texture file: a 16-byte magic, width, height, pixel format, level count and a reserved word (u32 each,
// little-endian), for INDEX_4 and INDEX_8 a colour count and that many colours (blue, green, red, alpha bytes), then
// every level packed row by row from the top, in the plain (not rearranged) layout. Textures and fonts read it.
//
// Files come from outside: every field is read on its own and checked before anything is allocated or written (sizes
// powers of two up to 2048, a format a texture can hold, a level count the sizes allow, no more colours than the
// table holds, enough bytes for every level that is read). A palette shorter than its table (16 entries for INDEX_4,
// 256 for INDEX_8) leaves the rest of the table black. A file that fails is refused with a report naming why and
// leaves nothing behind. Main thread only.

inline constexpr char kCtxMagic[16] = {'C', 'o', 'r', 'e', 'T', 'e', 'x', '<', '1', '.', '0', '5', 'c', 't', 'x', '>'};
constexpr uint32_t kCtxHeaderBytes = 36;
constexpr int kCtxDefaultMaximumSize = 2048;
// Level counts beyond one per halving down to 1 x 1 of a 2048-pixel side describe data no texture has.
constexpr uint32_t kCtxMaxLevels = 12;

struct CtxHeader
{
    uint32_t mWidth;
    uint32_t mHeight;
    uint32_t mFormat;
    uint32_t mLevels;
    Array<Colour> mPalette;
};

// Bytes of level i of the header's image: (w >> i) x (h >> i) pixels, at least 1 x 1, times the format's bits / 8,
// rounded down.
uint32_t CtxLevelBytes(const CtxHeader& header, uint32_t level);

// Reads and checks the magic, the header and the palette. False, with the reason, for a file that does not hold
// them or whose fields do not fit together. The level data is left to the caller to measure, as it reads all of the
// levels or only the first.
[[nodiscard]] bool ReadCtxHeader(Stream& stream, CtxHeader& header, const char** reason);

// Reads a whole texture: leading levels larger than maximumSize are dropped while at least two levels remain, then
// a texture of the first kept level's size is made with as many of the file's remaining levels as it can hold, with
// its palette for indexed files. On failure the report names the file (what, may be null) and *out is null.
[[nodiscard]] bool ReadCtx(Stream& stream, HwTexture** out, int maximumSize = kCtxDefaultMaximumSize,
                           const char* what = nullptr);

// Level 0 of the file into a new memory surface in the file's format (indexed surfaces with their palette); the
// later levels are neither read nor required.
[[nodiscard]] bool ReadCtxSurface(Stream& stream, MemorySurface** out, const char* what = nullptr);

// Opens the file of the resource name (its extension replaced by ".ctx") and checks the magic; the stream is left at
// the start of the file.
[[nodiscard]] bool OpenCtxFile(const PathString& name, File& file);
