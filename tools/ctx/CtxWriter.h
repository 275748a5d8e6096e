#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Writes ".ctx" texture files: the 16-byte magic, width, height, pixel format, level count and a reserved word (u32
// each, little-endian), for the indexed formats a colour count and the colours (blue, green, red, alpha bytes), then
// every level packed row by row from the top (4-bit texels: the even pixel in the low nibble). A data tool: it links
// nothing of the engine, and the tests use it to make their fixtures.

namespace ctx
{
// The pixel formats written (the engine's surface codes).
constexpr uint32_t kIndex4 = 0;
constexpr uint32_t kIndex8 = 1;
constexpr uint32_t kRgba8888 = 5;
constexpr uint32_t kRgba8888Rev = 6;
constexpr uint32_t kRgba5551 = 7;
constexpr uint32_t kMaxSide = 2048;

// Pixels as 0xAABBGGRR words (red in the low byte: the bytes of a PNG's RGBA row).
struct Image
{
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    std::vector<uint32_t> mPixels;
};

struct Options
{
    uint32_t mFormat = kRgba8888;
    // Levels to write, the full-size one included; 0 writes every level down to 8 pixels (at most 4).
    uint32_t mLevels = 1;
};

// An image whose pixel (x, y) is colour(x, y): fixtures and sample images drawn by arithmetic.
Image DrawImage(uint32_t width, uint32_t height, const std::function<uint32_t(uint32_t x, uint32_t y)>& colour);

// The levels an image of the size gets when none are asked for: halving while both sides stay at least 8, at most 4.
uint32_t AutomaticLevels(uint32_t width, uint32_t height);

// The file's bytes for the image: direct-colour levels below the first are 2 x 2 averages, indexed ones take the
// top-left texel of each 2 x 2. Indexed formats take the image's own colours as the palette, in order of first use;
// an image with more colours than the table holds is refused. False, with the reason, for sizes that are not powers
// of two up to 2048 or more levels than the size allows.
bool EncodeCtx(const Image& image, const Options& options, std::vector<uint8_t>& out, std::string& error);

// The bytes of a file from its parts as they stand: no checks, so that tests can write malformed files too. The
// palette is written for the indexed formats only (its count as given); levels follow in order.
std::vector<uint8_t> WriteCtxRaw(uint32_t width, uint32_t height, uint32_t format, uint32_t levels,
                                 const std::vector<uint32_t>& paletteRgba,
                                 const std::vector<std::vector<uint8_t>>& levelData);

// PNG files through libpng, as 8-bit RGBA. ReadPng refuses, before decoding, an image whose header says it is
// larger than a texture can be (2048 pixels a side).
bool ReadPng(const std::string& path, Image& image, std::string& error);
bool WritePng(const std::string& path, const Image& image, std::string& error);
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
} // namespace ctx
