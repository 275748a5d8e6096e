#pragma once

#include "base/containers/Array.h"
#include "base/image/Colour.h"

#include <cstdint>
#include <cstring>

class Stream;

// A pixel format: a 32-bit id into the constant table of formats. Ids that come from files may lie outside the table;
// every query treats them as INVALID_PIXELFORMAT (no bits, no names of their own, nothing converts).
class PixelFormat
{
public:
    enum : int32_t
    {
        INDEX_4 = 0,
        INDEX_8 = 1,
        ALPHA_4 = 2,
        ALPHA_8 = 3,
        GLOW_8 = 4,
        RGBA_8888 = 5,
        RGBA_8888_REV = 6,
        RGBA_5551 = 7,
        RGBA_5551_REV = 8,
        RGBA_4444 = 9,
        RGBA_4444_REV = 10,
        RGB_888_32 = 11,
        RGB_888_32_REV = 12,
        RGB_888 = 13,
        RGB_888_REV = 14,
        RGB_565 = 15,
        RGB_565_REV = 16,
        RGB_555 = 17,
        RGB_555_REV = 18,
        RGBE = 19,
        INVALID_PIXELFORMAT = 20,
        kCount = 21
    };

    // One entry of the table. The masks select each channel in a pixel read as a little-endian integer of its size;
    // 0 where the format has no such channel (RGBE keeps its channels in bytes of its own).
    struct Info
    {
        const char* mIdentifier;
        const char* mLongName;
        const char* mShortName;
        int32_t mBitsPerPixel;
        uint32_t mRedMask;
        uint32_t mGreenMask;
        uint32_t mBlueMask;
        uint32_t mAlphaMask;
    };

    constexpr PixelFormat(int32_t id = INVALID_PIXELFORMAT) : mId(id) {}
    constexpr operator int32_t() const { return mId; }

    // False for ids outside 0..19 (INVALID_PIXELFORMAT included).
    static bool IsValid(PixelFormat format) { return format.mId >= 0 && format.mId < INVALID_PIXELFORMAT; }
    // The table entry; the INVALID_PIXELFORMAT entry for ids outside the table.
    static const Info& GetInfo(PixelFormat format);
    static int GetBitsPerPixel(PixelFormat format);
    // (width × bits + 7) / 8. -1 for a negative width or a row longer than an int can count, which no buffer holds.
    static int GetRowBytes(int width, PixelFormat format);
    // 8 → INDEX_8, 16 → RGB_565, 24 → RGB_888, 32 → RGBA_8888, anything else → RGB_888_32.
    static PixelFormat FromBitDepth(int bits);

private:
    int32_t mId;
};

static_assert(sizeof(PixelFormat) == 4, "a pixel format is one 32-bit word");

// Converts a rectangle of width × height pixels row by row. A stride of 0 means rows packed at the row bytes of the
// width in that side's format. An unsupported pair of formats converts nothing. When the source starts inside the
// destination area, or forceCopy is set, each source row is first copied aside, so that a buffer can be converted
// into itself. Index entries beyond the palette's count (or any index when there is no palette) read as the colour
// 0 (black, alpha 0).
// The buffers are the caller's: both must hold height rows of their stride, each of the row bytes of the width in
// its format. A negative width or height converts nothing.
void ConvertPixels(void* dst, int width, int height, int dstStride, PixelFormat dstFormat, const void* src,
                   int srcStride, PixelFormat srcFormat, const Array<Colour>* palette, bool forceCopy);

// Smooth (cosine-weighted bilinear) stretch of 32-bit pixels; each byte is a channel. Sample grid from the top-left
// source pixel. A size of 0 or below does nothing. Strides are in bytes; the buffers are the caller's.
void ResamplePixels32(void* dst, int dstWidth, int dstHeight, int dstStride, const void* src, int srcWidth,
                      int srcHeight, int srcStride);

// Reads the pixel at the cursor as a colour and moves the cursor past it. The palette serves INDEX_8 only and has
// 16-byte entries whose first three 32-bit words hold blue, green and red (the low byte of each counts); an index
// at or beyond paletteCount reads as opaque black. INDEX_4, ALPHA_4, GLOW_8 and ids outside the colour formats give
// opaque black and leave the cursor where it is.
Colour ReadPixel(const uint8_t** cursor, PixelFormat format, const uint32_t* palette, int paletteCount);

// Radiance decoding of the bytes blue, green, red mantissa and shared exponent into red, green, blue.
void RgbeToFloats(float* rgb, const uint8_t* pixel);

// Blends width × height RGBA_8888 source pixels (red, green, blue, alpha bytes) over the destination by the source
// alpha. srcFormat only gives the packed stride when srcStride is 0. Destination formats without a blend row
// function are left as they are.
void BlendPixels(void* dst, int width, int height, int dstStride, PixelFormat dstFormat, const void* src, int srcStride,
                 PixelFormat srcFormat);

// Palette entry layouts of SetPaletteColours and GetPaletteColours; other values are read as kPaletteRgb.
enum : int
{
    kPaletteRgb = 0,     // red, green, blue
    kPaletteRgbx = 1,    // red, green, blue, one byte not read (alpha on writing)
    kPaletteBgr = 2,     // blue, green, red
    kPaletteBgrx = 3,    // blue, green, red, one byte not read (alpha on writing)
    kPaletteRgba = 4,    // red, green, blue, alpha
    kPaletteColours = 5, // blue, green, red, alpha: the layout of Colour
};

// Bytes per entry of a layout.
int GetPaletteEntryBytes(int layout);
// Resizes the palette to count entries and fills them from the source. A negative count does nothing.
void SetPaletteColours(Array<Colour>& palette, const uint8_t* source, int count, int layout);
// Writes count entries in the layout. Entries beyond the palette's count are written as zero bytes and reported.
void GetPaletteColours(const Array<Colour>& palette, uint8_t* destination, int count, int layout);

// Reads count entries of the layout from the stream. On success the palette holds them and the result is true. A
// failed read leaves the palette at count entries of zero; a count the stream cannot hold (or a negative one) is
// refused before anything is read or allocated: the palette is emptied and the stream's error flag set.
[[nodiscard]] bool ReadPaletteColours(Array<Colour>& palette, Stream& stream, int count, int layout);

// A 32-bit count, then that many red, green, blue, alpha entries. Failures show in the stream's error flag.
Stream& ReadPalette(Stream& stream, Array<Colour>& palette);
