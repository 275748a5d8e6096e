/*
 * Turns 32-bit pixels into the bytes of a texture file, and moves images and bytes to and from
 * disk. EncodeCtx checks size, level count and format, then builds the levels from the largest
 * down: each is packed for the file, and its unpacked form is halved for the next. WriteCtxRaw
 * joins header, palette and packed levels without checking them, so checks belong before it. The
 * functions share no state between calls, and those that can fail return false with the reason in
 * error.
 */
#include "tools/ctx/CtxWriter.h"

#include <png.h>

#include <bit>
#include <cstdio>
#include <map>

namespace ctx
{
namespace
{
constexpr char kMagic[16] = {'C', 'o', 'r', 'e', 'T', 'e', 'x', '<', '1', '.', '0', '5', 'c', 't', 'x', '>'};
constexpr uint32_t kSmallestMip = 8;
constexpr uint32_t kMaxLevels = 4;

void PutWord(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        out.push_back(uint8_t(value >> (8 * i)));
    }
}

// A 0xAABBGGRR pixel as the file's colour bytes: blue, green, red, alpha.
uint32_t ToFileColour(uint32_t rgba)
{
    // Red and blue trade places: 0xFF0000C8 becomes 0xFFC80000, which PutWord stores low byte
    // first as 00 00 C8 FF.
    return (rgba & 0xFF00FF00) | (rgba & 0xFF) << 16 | (rgba >> 16 & 0xFF);
}

uint32_t Channel(uint32_t pixel, int channel)
{
    return pixel >> (8 * channel) & 0xFF;
}

// The next level of a direct-colour image: each pixel the rounded average of its 2 x 2.
std::vector<uint32_t> HalveAverage(const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height)
{
    uint32_t w = std::max(width / 2, 1u);
    uint32_t h = std::max(height / 2, 1u);
    std::vector<uint32_t> out(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y)
    {
        for (uint32_t x = 0; x < w; ++x)
        {
            // A side that is already 1 has no second texel, so the index is held at the last one
            // and that texel counts twice. For 8 x 1, y1 is 0 and each result averages two pixels.
            uint32_t x1 = std::min(2 * x + 1, width - 1);
            uint32_t y1 = std::min(2 * y + 1, height - 1);
            const uint32_t p[4] = {pixels[size_t(2 * y) * width + 2 * x], pixels[size_t(2 * y) * width + x1],
                                   pixels[size_t(y1) * width + 2 * x], pixels[size_t(y1) * width + x1]};
            uint32_t value = 0;
            for (int c = 0; c < 4; ++c)
            {
                // Channels are summed apart so that no carry reaches a neighbour. Adding 2 rounds
                // to nearest: 10, 11, 11, 11 sum to 43, and 45 / 4 gives 11.
                uint32_t sum = Channel(p[0], c) + Channel(p[1], c) + Channel(p[2], c) + Channel(p[3], c);
                value |= ((sum + 2) / 4) << (8 * c);
            }
            out[size_t(y) * w + x] = value;
        }
    }
    return out;
}

// Indices are positions in a palette, and the mean of two positions may be an unrelated colour.
// Taking an existing texel keeps the smaller levels within the same palette.
std::vector<uint8_t> HalvePick(const std::vector<uint8_t>& indices, uint32_t width, uint32_t height)
{
    uint32_t w = std::max(width / 2, 1u);
    uint32_t h = std::max(height / 2, 1u);
    std::vector<uint8_t> out(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y)
    {
        for (uint32_t x = 0; x < w; ++x)
        {
            out[size_t(y) * w + x] = indices[size_t(2 * y) * width + 2 * x];
        }
    }
    return out;
}

std::vector<uint8_t> PackDirect(const std::vector<uint32_t>& pixels, uint32_t format)
{
    std::vector<uint8_t> out;
    for (uint32_t pixel : pixels)
    {
        if (format == kRgba5551)
        {
            // Each colour keeps its top 5 bits, red lowest, and alpha becomes one bit, set from
            // 0x80 up. Opaque red 0xFF0000FF gives 0x801F, stored as 1F 80.
            uint32_t value = Channel(pixel, 0) >> 3 | (Channel(pixel, 1) >> 3) << 5 | (Channel(pixel, 2) >> 3) << 10 |
                             (Channel(pixel, 3) >= 0x80 ? 0x8000u : 0u);
            out.push_back(uint8_t(value));
            out.push_back(uint8_t(value >> 8));
        }
        else
        {
            uint32_t value = format == kRgba8888Rev ? ToFileColour(pixel) : pixel;
            PutWord(out, value);
        }
    }
    return out;
}

std::vector<uint8_t> PackIndices(const std::vector<uint8_t>& indices, uint32_t format)
{
    if (format == kIndex8)
    {
        return indices;
    }
    // Rounding up gives an odd texel count, as in a 1 x 1 level, its last byte. Nibbles run on
    // across rows without padding, so 1 x 4 texels take 2 bytes. The zero fill matters because the
    // loop ORs into it: indices 3 and 10 make 0xA3.
    std::vector<uint8_t> out((indices.size() + 1) / 2, 0);
    for (size_t i = 0; i < indices.size(); ++i)
    {
        out[i / 2] = uint8_t(out[i / 2] | (indices[i] & 0xF) << (i & 1 ? 4 : 0));
    }
    return out;
}

bool IsSide(uint32_t value)
{
    return value >= 1 && value <= kMaxSide && std::has_single_bit(value);
}
} // namespace

Image DrawImage(uint32_t width, uint32_t height, const std::function<uint32_t(uint32_t x, uint32_t y)>& colour)
{
    Image image;
    image.mWidth = width;
    image.mHeight = height;
    image.mPixels.reserve(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
    {
        for (uint32_t x = 0; x < width; ++x)
        {
            image.mPixels.push_back(colour(x, y));
        }
    }
    return image;
}

// Tests the size of the next level before counting it: 64 x 32 passes with 32 x 16 and 16 x 8,
// then stops at 8 x 4, giving 3. The full-size level counts whatever its size, so 4 x 4 gives 1.
uint32_t AutomaticLevels(uint32_t width, uint32_t height)
{
    uint32_t levels = 1;
    while (levels < kMaxLevels && (width >> levels) >= kSmallestMip && (height >> levels) >= kSmallestMip)
    {
        ++levels;
    }
    return levels;
}

std::vector<uint8_t> WriteCtxRaw(uint32_t width, uint32_t height, uint32_t format, uint32_t levels,
                                 const std::vector<uint32_t>& paletteRgba,
                                 const std::vector<std::vector<uint8_t>>& levelData)
{
    std::vector<uint8_t> out(kMagic, kMagic + sizeof(kMagic));
    PutWord(out, width);
    PutWord(out, height);
    PutWord(out, format);
    PutWord(out, levels);
    PutWord(out, 0);
    // For other formats the level data starts right after the five words, at offset 36.
    if (format == kIndex4 || format == kIndex8)
    {
        PutWord(out, uint32_t(paletteRgba.size()));
        for (uint32_t colour : paletteRgba)
        {
            PutWord(out, ToFileColour(colour));
        }
    }
    for (const std::vector<uint8_t>& level : levelData)
    {
        out.insert(out.end(), level.begin(), level.end());
    }
    return out;
}

bool EncodeCtx(const Image& image, const Options& options, std::vector<uint8_t>& out, std::string& error)
{
    if (!IsSide(image.mWidth) || !IsSide(image.mHeight) || image.mPixels.size() != size_t(image.mWidth) * image.mHeight)
    {
        error = "the image's sides must be powers of two up to 2048";
        return false;
    }
    uint32_t levels = options.mLevels == 0 ? AutomaticLevels(image.mWidth, image.mHeight) : options.mLevels;
    // The longer side sets the limit: 64 has a bit width of 7, for 64, 32, 16, 8, 4, 2 and 1,
    // while a shorter side stays at 1.
    uint32_t possible = uint32_t(std::bit_width(std::max(image.mWidth, image.mHeight)));
    if (levels > possible)
    {
        error = "more levels than the image's size allows";
        return false;
    }
    bool indexed = options.mFormat == kIndex4 || options.mFormat == kIndex8;
    if (!indexed && options.mFormat != kRgba8888 && options.mFormat != kRgba8888Rev && options.mFormat != kRgba5551)
    {
        error = "an unsupported format";
        return false;
    }
    std::vector<std::vector<uint8_t>> data;
    std::vector<uint32_t> palette;
    uint32_t width = image.mWidth;
    uint32_t height = image.mHeight;
    if (indexed)
    {
        size_t capacity = options.mFormat == kIndex4 ? 16 : 256;
        std::map<uint32_t, uint8_t> lookup;
        std::vector<uint8_t> indices;
        for (uint32_t pixel : image.mPixels)
        {
            // The whole word is the key, so pixels that differ only in alpha take separate
            // entries.
            auto found = lookup.find(pixel);
            if (found == lookup.end())
            {
                // Tested before adding, so the last index given is 15 or 255 and the cast to a
                // byte cannot wrap.
                if (palette.size() == capacity)
                {
                    error = "more colours than the palette holds";
                    return false;
                }
                found = lookup.emplace(pixel, uint8_t(palette.size())).first;
                palette.push_back(pixel);
            }
            indices.push_back(found->second);
        }
        // Filled up to 16 or 256 entries, so the count written follows from the format and not
        // from the colours used.
        palette.resize(capacity, 0);
        for (uint32_t level = 0; level < levels; ++level)
        {
            data.push_back(PackIndices(indices, options.mFormat));
            indices = HalvePick(indices, width, height);
            width = std::max(width / 2, 1u);
            height = std::max(height / 2, 1u);
        }
    }
    else
    {
        std::vector<uint32_t> pixels = image.mPixels;
        for (uint32_t level = 0; level < levels; ++level)
        {
            data.push_back(PackDirect(pixels, options.mFormat));
            // Halves the unpacked 8-bit pixels, so the loss of packing to 5 bits does not build up
            // from level to level. The call needs the old width and height, which change only
            // after it.
            pixels = HalveAverage(pixels, width, height);
            width = std::max(width / 2, 1u);
            height = std::max(height / 2, 1u);
        }
    }
    // The image's own sides go into the header, as width and height have been halved by now. A
    // refused image never gets here, so out keeps its old content.
    out = WriteCtxRaw(image.mWidth, image.mHeight, options.mFormat, levels, palette, data);
    return true;
}

// libpng reads in two steps: the header, which fixes the buffer's size, then the pixels in the
// format set between them. It holds memory from the first step on, which a finished read releases
// itself but an early return has to free.
bool ReadPng(const std::string& path, Image& image, std::string& error)
{
    png_image png = {};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
    {
        error = png.message;
        return false;
    }
    // The header's size is checked before the pixels are decoded into memory of that size: a small file may say
    // it is 65536 x 65536.
    if (png.width > kMaxSide || png.height > kMaxSide)
    {
        error = "the image's header says it is " + std::to_string(png.width) + "x" + std::to_string(png.height) +
                ", larger than a texture's " + std::to_string(kMaxSide) + " pixels a side";
        png_image_free(&png);
        return false;
    }
    // libpng converts grey, palette and 16-bit images to this format too, so the buffer needs four
    // bytes a pixel whatever the file holds.
    png.format = PNG_FORMAT_RGBA;
    image.mWidth = png.width;
    image.mHeight = png.height;
    image.mPixels.assign(size_t(png.width) * png.height, 0);
    if (!png_image_finish_read(&png, nullptr, image.mPixels.data(), 0, nullptr))
    {
        error = png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

bool WritePng(const std::string& path, const Image& image, std::string& error)
{
    png_image png = {};
    png.version = PNG_IMAGE_VERSION;
    png.width = image.mWidth;
    png.height = image.mHeight;
    png.format = PNG_FORMAT_RGBA;
    // The row stride of 0 means rows without gaps, as mPixels holds them.
    if (!png_image_write_to_file(&png, path.c_str(), 0, image.mPixels.data(), 0, nullptr))
    {
        error = "cannot write " + path + ": " + png.message;
        return false;
    }
    return true;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
    {
        error = "cannot create " + path;
        return false;
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands before the && so that the file is closed after a short write too. Its result
    // counts because buffered bytes may reach the disk, and fail, only then.
    written = std::fclose(file) == 0 && written;
    if (!written)
    {
        error = "cannot write " + path;
    }
    return written;
}
} // namespace ctx
