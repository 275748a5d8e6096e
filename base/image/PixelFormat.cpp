/*
 * Converts, blends and resamples pixel rectangles, reads single pixels, and moves palettes to and
 * from bytes and streams. The format id is the index shared by the tables: kFormats gives the
 * sizes, kSupported the pairs that convert, and kConverters and kBlendRows hold row functions
 * chosen at compile time. ConvertPixels and BlendPixels settle the strides, look up one row
 * function and call it for each row, so the format is decided once per image and not once per
 * pixel. Colour formats meet in Rgba, which Load fills and Store packs again.
 */
#include "base/image/PixelFormat.h"

#include "base/files/Stream.h"

#include "base/system/Heap.h"
#include "host/system/HostReport.h"

#include <array>
#include <climits>
#include <cmath>
#include <utility>

namespace
{

using F = PixelFormat;

// The rows stand in id order, because GetInfo and BytesOf index the table with the id. The number
// after the names is the bits per pixel, followed by the red, green, blue and alpha masks. The
// invalid format has 0 bits, so its rows measure 0 bytes.
constexpr PixelFormat::Info kFormats[PixelFormat::kCount] = {
    {"INDEX_4", "Indexed (4-bit)", "Indexed-4", 4, 0, 0, 0, 0},
    {"INDEX_8", "Indexed (8-bit)", "Indexed-8", 8, 0, 0, 0, 0},
    {"ALPHA_4", "Alpha (4-bit)", "Alpha-4", 4, 0, 0, 0, 0xF},
    {"ALPHA_8", "Alpha (8-bit)", "Alpha-8", 8, 0, 0, 0, 0xFF},
    {"GLOW_8", "Glow (8-bit)", "Glow-8", 8, 0, 0, 0, 0},
    {"RGBA_8888", "RGBA 8888 (32-bit)", "RGBA 8888", 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000},
    {"RGBA_8888_REV", "BGRA 8888 (32-bit)", "BGRA 8888", 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    {"RGBA_5551", "RGBA 5551 (16-bit)", "RGBA 5551", 16, 0x1F, 0x3E0, 0x7C00, 0x8000},
    {"RGBA_5551_REV", "BGRA 5551 (16-bit)", "BGRA 5551", 16, 0x7C00, 0x3E0, 0x1F, 0x8000},
    {"RGBA_4444", "RGBA 4444 (16-bit)", "RGBA 4444", 16, 0xF, 0xF0, 0xF00, 0xF000},
    {"RGBA_4444_REV", "BGRA 4444 (16-bit)", "BGRA 4444", 16, 0xF00, 0xF0, 0xF, 0xF000},
    {"RGB_888_32", "RGB 888 (32-bit)", "RGB 888X", 32, 0xFF, 0xFF00, 0xFF0000, 0},
    {"RGB_888_32_REV", "BGR 888 (32-bit)", "BGR 888X", 32, 0xFF0000, 0xFF00, 0xFF, 0},
    {"RGB_888", "RGB 888 (24-bit)", "RGB 888", 24, 0xFF, 0xFF00, 0xFF0000, 0},
    {"RGB_888_REV", "BGR 888 (24-bit)", "BGR 888", 24, 0xFF0000, 0xFF00, 0xFF, 0},
    {"RGB_565", "RGB 565 (16-bit)", "RGB 565", 16, 0x1F, 0x7E0, 0xF800, 0},
    {"RGB_565_REV", "BGR 565 (16-bit)", "BGR 565", 16, 0xF800, 0x7E0, 0x1F, 0},
    {"RGB_555", "RGB 555 (16-bit)", "RGB 555", 16, 0x1F, 0x3E0, 0x7C00, 0},
    {"RGB_555_REV", "BGR 555 (16-bit)", "BGR 555", 16, 0x7C00, 0x3E0, 0x1F, 0},
    {"RGBE", "RGBE (32-bit)", "RGBE", 32, 0, 0, 0, 0},
    {"INVALID_PIXELFORMAT", "Invalid", "Invalid", 0, 0, 0, 0, 0},
};

// ---------------------------------------------------------------------------------------------------------------
// Pixels of the colour formats (RGBA_8888 .. RGB_555_REV) as four 8-bit channels. Loading widens narrow channels by
// shifting them to the top of the byte; storing keeps their top bits. Formats without alpha load it as 255; the
// fourth byte of every 32-bit format is its alpha.

struct Rgba
{
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;
};

// An id is used directly as an array index and as a shift count, so one that comes from a caller
// has to pass this test first.
constexpr bool InTable(int f)
{
    return f >= 0 && f < PixelFormat::kCount;
}

// A range test, which holds only while the colour formats keep consecutive ids. kAllColour spells
// out the same range as bits 5 to 18, so the two have to change together.
constexpr bool IsColour(int f)
{
    return f >= F::RGBA_8888 && f <= F::RGB_555_REV;
}

// GLOW_8 counts as indexed because its bytes are looked up in the palette just like those of
// INDEX_8.
constexpr bool IsIndexed(int f)
{
    return f == F::INDEX_4 || f == F::INDEX_8 || f == F::GLOW_8;
}

constexpr bool Is32(int f)
{
    return f == F::RGBA_8888 || f == F::RGBA_8888_REV || f == F::RGB_888_32 || f == F::RGB_888_32_REV;
}

constexpr bool Is24(int f)
{
    return f == F::RGB_888 || f == F::RGB_888_REV;
}

constexpr bool IsRgba8888(int f)
{
    return f == F::RGBA_8888 || f == F::RGBA_8888_REV;
}

constexpr bool Is4444(int f)
{
    return f == F::RGBA_4444 || f == F::RGBA_4444_REV;
}

// These four share their colour bits and differ only in whether bit 15 means alpha, which lets
// ConvertRow exchange red and blue without unpacking the pixel.
constexpr bool Is5551Or555(int f)
{
    return f == F::RGBA_5551 || f == F::RGBA_5551_REV || f == F::RGB_555 || f == F::RGB_555_REV;
}

// The orders that keep blue in the first byte or the lowest bits.
constexpr bool IsReversed(int f)
{
    return f == F::RGBA_8888_REV || f == F::RGBA_5551_REV || f == F::RGBA_4444_REV || f == F::RGB_888_32_REV ||
           f == F::RGB_888_REV || f == F::RGB_565_REV || f == F::RGB_555_REV;
}

// The division gives 0 for 4-bit formats, so this is used for colour formats only, whose pixels
// fill whole bytes.
constexpr int BytesOf(int f)
{
    return kFormats[f].mBitsPerPixel / 8;
}

// Works byte by byte, low byte first, so a row may start at an odd address.
inline uint32_t Read16(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

inline void Write16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Unpacks one pixel, with all format tests settled at compile time. The RGB_565 word 0xFFFF loads
// as 248, 252, 248, 255: the shifts leave the lowest bits zero, so full narrow channels do not
// reach 255.
template <int Format>
inline Rgba Load(const uint8_t* p)
{
    constexpr bool rev = IsReversed(Format);
    Rgba c;
    if constexpr (Is32(Format) || Is24(Format))
    {
        c.r = p[rev ? 2 : 0];
        c.g = p[1];
        c.b = p[rev ? 0 : 2];
        // Byte 3 is read for 32-bit formats only; in a 24-bit row it belongs to the next pixel, or
        // lies past the end after the last one.
        c.a = Is32(Format) ? p[3] : 255;
    }
    else
    {
        const uint32_t v = Read16(p);
        uint32_t low = 0;
        uint32_t high = 0;
        if constexpr (Is4444(Format))
        {
            low = (v & 0xF) << 4;
            c.g = uint8_t(((v >> 4) & 0xF) << 4);
            high = ((v >> 8) & 0xF) << 4;
            c.a = uint8_t(((v >> 12) & 0xF) << 4);
        }
        else if constexpr (Format == F::RGB_565 || Format == F::RGB_565_REV)
        {
            low = (v & 0x1F) << 3;
            c.g = uint8_t(((v >> 5) & 0x3F) << 2);
            high = ((v >> 11) & 0x1F) << 3;
            c.a = 255;
        }
        else
        {
            low = (v & 0x1F) << 3;
            c.g = uint8_t(((v >> 5) & 0x1F) << 3);
            high = ((v >> 10) & 0x1F) << 3;
            if constexpr (Format == F::RGBA_5551 || Format == F::RGBA_5551_REV)
            {
                // The single alpha bit widens to the whole range, 0 or 255, where a shift would
                // give at most 128.
                c.a = (v & 0x8000) ? 255 : 0;
            }
            else
            {
                c.a = 255;
            }
        }
        c.r = uint8_t(rev ? high : low);
        c.b = uint8_t(rev ? low : high);
    }
    return c;
}

// The inverse of Load: it drops the low bits without rounding, so a 16-bit pixel loaded and stored
// in the same format comes back unchanged. A red of 255 becomes 31 in RGB_565, and so does 248.
template <int Format>
inline void Store(uint8_t* p, Rgba c)
{
    constexpr bool rev = IsReversed(Format);
    if constexpr (Is32(Format) || Is24(Format))
    {
        p[rev ? 2 : 0] = c.r;
        p[1] = c.g;
        p[rev ? 0 : 2] = c.b;
        if constexpr (Is32(Format))
        {
            p[3] = c.a;
        }
    }
    else
    {
        // Red takes the lowest bits in the plain orders and blue in the reversed ones; green sits
        // in the middle in both, so only these two need choosing.
        const uint32_t low = rev ? c.b : c.r;
        const uint32_t high = rev ? c.r : c.b;
        uint32_t v;
        if constexpr (Is4444(Format))
        {
            v = (low >> 4) | uint32_t(c.g >> 4) << 4 | (high >> 4) << 8 | uint32_t(c.a >> 4) << 12;
        }
        else if constexpr (Format == F::RGB_565 || Format == F::RGB_565_REV)
        {
            v = (low >> 3) | uint32_t(c.g >> 2) << 5 | (high >> 3) << 11;
        }
        else if constexpr (Format == F::RGBA_5551 || Format == F::RGBA_5551_REV)
        {
            // Only the top bit of alpha survives: 128 and above give 1, 127 and below give 0.
            v = (low >> 3) | uint32_t(c.g >> 3) << 5 | (high >> 3) << 10 | uint32_t(c.a >> 7) << 15;
        }
        else
        {
            v = (low >> 3) | uint32_t(c.g >> 3) << 5 | (high >> 3) << 10;
        }
        Write16(p, v);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Which pairs convert. Bit d of the source's word: the destination format d is supported (the identity always is).

constexpr uint32_t Bit(int f)
{
    // Fits all ids of the table, since they stay below 32.
    return 1u << f;
}

constexpr uint32_t kAllColour = 0x7FFE0; // RGBA_8888 .. RGB_555_REV
constexpr uint32_t k8888 = Bit(F::RGBA_8888) | Bit(F::RGBA_8888_REV);
constexpr uint32_t k888x = Bit(F::RGB_888_32) | Bit(F::RGB_888_32_REV);
constexpr uint32_t k888 = Bit(F::RGB_888) | Bit(F::RGB_888_REV);
constexpr uint32_t k4444 = Bit(F::RGBA_4444) | Bit(F::RGBA_4444_REV);
constexpr uint32_t k5551 = Bit(F::RGBA_5551) | Bit(F::RGBA_5551_REV);
constexpr uint32_t k565 = Bit(F::RGB_565) | Bit(F::RGB_565_REV);
constexpr uint32_t k555 = Bit(F::RGB_555) | Bit(F::RGB_555_REV);

// Indexed by source id, in the order of kFormats. Setting a bit here makes PickConverter
// instantiate ConvertRow for that pair, and the build stops if no branch there handles it.
constexpr uint32_t kSupported[PixelFormat::kCount] = {
    Bit(F::INDEX_8) | Bit(F::ALPHA_4) | kAllColour,                  // INDEX_4
    Bit(F::ALPHA_8) | kAllColour,                                    // INDEX_8
    Bit(F::ALPHA_8) | k8888 | k4444,                                 // ALPHA_4
    k8888 | k4444,                                                   // ALPHA_8
    k8888,                                                           // GLOW_8
    Bit(F::ALPHA_4) | Bit(F::ALPHA_8) | kAllColour,                  // RGBA_8888
    Bit(F::ALPHA_4) | Bit(F::ALPHA_8) | kAllColour,                  // RGBA_8888_REV
    k5551 | k8888 | k888x | k888 | k555,                             // RGBA_5551
    k5551 | k8888 | k888x | k888 | k555,                             // RGBA_5551_REV
    k4444 | k8888 | k888x | k888,                                    // RGBA_4444
    k4444 | k8888 | k888x | k888,                                    // RGBA_4444_REV
    Bit(F::ALPHA_8) | kAllColour,                                    // RGB_888_32
    Bit(F::ALPHA_8) | kAllColour,                                    // RGB_888_32_REV
    Bit(F::ALPHA_8) | kAllColour,                                    // RGB_888
    Bit(F::ALPHA_8) | k8888 | k888x | Bit(F::RGB_888) | k565 | k555, // RGB_888_REV
    k565 | k8888 | k888x | k888,                                     // RGB_565
    k565 | k8888 | k888x | k888,                                     // RGB_565_REV
    k555 | k5551 | k8888 | k888x | k888,                             // RGB_555
    k555 | k5551 | k8888 | k888x | k888,                             // RGB_555_REV
    0,                                                               // RGBE
    0,                                                               // INVALID_PIXELFORMAT
};

// Pairs whose pixels have the same bytes in both formats.
constexpr bool IsRawPair(int dst, int src)
{
    // The copy also carries the bits that one side does not use: going from RGB_888_32 to
    // RGBA_8888, the fourth byte becomes the alpha as it stands, and RGB_555 hands its bit 15 to
    // RGBA_5551.
    return (src == F::RGBA_8888 && dst == F::RGB_888_32) || (src == F::RGBA_8888_REV && dst == F::RGB_888_32_REV) ||
           (src == F::RGB_888_32 && dst == F::RGBA_8888) || (src == F::RGB_888_32_REV && dst == F::RGBA_8888_REV) ||
           (src == F::RGBA_5551 && dst == F::RGB_555) || (src == F::RGBA_5551_REV && dst == F::RGB_555_REV) ||
           (src == F::RGB_555 && dst == F::RGBA_5551) || (src == F::RGB_555_REV && dst == F::RGBA_5551_REV);
}

// The destination comes first, as in the converter table, although kSupported is indexed by
// source.
constexpr bool IsSupported(int dst, int src)
{
    return dst == src || (kSupported[src] & Bit(dst)) != 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Row converters: destination row, source row, pixel count, palette of 256 entries.

using RowConverter = void (*)(uint8_t* dst, const uint8_t* src, int count, const Colour* palette);

// The even pixel lies in the low nibble: in the byte 0x21 pixel 0 is 1 and pixel 1 is 2.
inline uint8_t Nibble(const uint8_t* src, int i)
{
    const uint8_t byte = src[i >> 1];
    return (i & 1) ? uint8_t(byte >> 4) : uint8_t(byte & 0xF);
}

// Index of pixel i of an indexed or glow row.
template <int Src>
inline uint8_t IndexAt(const uint8_t* src, int i)
{
    if constexpr (Src == F::INDEX_4)
    {
        return Nibble(src, i);
    }
    else
    {
        return src[i];
    }
}

// One instantiation per pair, where the first matching branch is the only one compiled in. The
// order therefore matters: the 5551 and 555 family has to be caught before the general colour
// branch, which would rebuild bit 15 from an alpha of 0 or 255. Pixels are read and written in
// step, so the two rows must not overlap in a way that overwrites unread source.
template <int Dst, int Src>
void ConvertRow(uint8_t* dst, const uint8_t* src, int count, const Colour* palette)
{
    if constexpr (IsColour(Src) && IsColour(Dst) && Is5551Or555(Src) && Is5551Or555(Dst))
    {
        // The red-blue exchanges of this family carry bit 15 as it is, alpha or not.
        (void)palette;
        for (int i = 0; i < count; ++i)
        {
            const uint32_t v = Read16(src + 2 * i);
            // 0x83E0 keeps bit 15 and green while the two outer five-bit fields change places, so
            // 0x001F becomes 0x7C00. Pairs with the same channel order never get here, since
            // IsRawPair has them copied.
            Write16(dst + 2 * i, (v & 0x83E0) | (v & 0x1F) << 10 | (v >> 10 & 0x1F));
        }
    }
    else if constexpr (IsColour(Src) && IsColour(Dst))
    {
        (void)palette;
#pragma GCC unroll 8
        for (int i = 0; i < count; ++i)
        {
            // Through Rgba one loop serves every remaining colour pair, at the cost of the low
            // bits that the destination cannot hold.
            Store<Dst>(dst + BytesOf(Dst) * i, Load<Src>(src + BytesOf(Src) * i));
        }
    }
    else if constexpr (IsColour(Src) && Dst == F::ALPHA_8)
    {
        (void)palette;
        // The alpha byte of RGBA formats; the first byte of a pixel of the others.
        constexpr int offset = IsRgba8888(Src) ? 3 : 0;
        for (int i = 0; i < count; ++i)
        {
            dst[i] = src[BytesOf(Src) * i + offset];
        }
    }
    else if constexpr (IsRgba8888(Src) && Dst == F::ALPHA_4)
    {
        (void)palette;
        int i = 0;
        for (; i + 1 < count; i += 2)
        {
            // Two pixels share a byte, the first in the low nibble: alphas 0x12 and 0xAB give
            // 0xA1.
            dst[i >> 1] = uint8_t((src[4 * i + 3] >> 4) | (src[4 * i + 7] & 0xF0));
        }
        // An odd count leaves one pixel, whose byte gets a zero high nibble. Reading a partner at
        // 4 * i + 7 would pass the end of the row.
        if (i < count)
        {
            dst[i >> 1] = uint8_t(src[4 * i + 3] >> 4);
        }
    }
    else if constexpr (IsIndexed(Src) && IsColour(Dst))
    {
#pragma GCC unroll 8
        for (int i = 0; i < count; ++i)
        {
            // Any index is in range here, because the palette always has 256 entries, filled up by
            // ConvertPixels.
            const Colour c = palette[IndexAt<Src>(src, i)];
            // Only the 8888 formats take the entry's alpha.
            const Rgba rgba{c.GetRed(), c.GetGreen(), c.GetBlue(), IsRgba8888(Dst) ? c.GetAlpha() : uint8_t(255)};
            Store<Dst>(dst + BytesOf(Dst) * i, rgba);
        }
    }
    else if constexpr (Src == F::INDEX_8 && Dst == F::ALPHA_8)
    {
        for (int i = 0; i < count; ++i)
        {
            // The entry's blue channel supplies the alpha value and its own alpha is ignored; the
            // INDEX_4 to ALPHA_4 branch does the same.
            dst[i] = palette[src[i]].GetBlue();
        }
    }
    else if constexpr (Src == F::INDEX_4 && Dst == F::INDEX_8)
    {
        (void)palette;
#pragma GCC unroll 8
        for (int i = 0; i < count; ++i)
        {
            dst[i] = Nibble(src, i);
        }
    }
    else if constexpr (Src == F::INDEX_4 && Dst == F::ALPHA_4)
    {
        int i = 0;
        for (; i + 1 < count; i += 2)
        {
            const uint8_t byte = src[i >> 1];
            // The low nibble's entry is shifted down and the high nibble's is masked in place, so
            // entries with blue 0x50 and 0xC0 pack to 0xC5.
            dst[i >> 1] = uint8_t((palette[byte & 0xF].GetBlue() >> 4) | (palette[byte >> 4].GetBlue() & 0xF0));
        }
        if (i < count)
        {
            // A lone last pixel: the high nibble stays that of the source byte.
            const uint8_t byte = src[i >> 1];
            dst[i >> 1] = uint8_t((palette[byte & 0xF].GetBlue() >> 4) | (byte & 0xF0));
        }
    }
    else if constexpr (Src == F::ALPHA_4 && Dst == F::ALPHA_8)
    {
        (void)palette;
        for (int i = 0; i < count; ++i)
        {
            // Multiplying by 17 repeats the nibble in both halves, so 0xF becomes 255 and 8
            // becomes 136. A plain shift would stop at 240.
            dst[i] = uint8_t(Nibble(src, i) * 17);
        }
    }
    else if constexpr ((Src == F::ALPHA_4 || Src == F::ALPHA_8) && IsRgba8888(Dst))
    {
        (void)palette;
        for (int i = 0; i < count; ++i)
        {
            const uint8_t a = Src == F::ALPHA_4 ? uint8_t(Nibble(src, i) * 17) : src[i];
            // An alpha-only pixel becomes white with that alpha. White has the same bytes in both
            // channel orders, so one branch serves both destinations.
            Store<Dst>(dst + 4 * i, Rgba{255, 255, 255, a});
        }
    }
    else if constexpr ((Src == F::ALPHA_4 || Src == F::ALPHA_8) && Is4444(Dst))
    {
        (void)palette;
        for (int i = 0; i < count; ++i)
        {
            // A 4-bit alpha goes over unchanged and an 8-bit one keeps its top nibble; 0xFFF below
            // it is white in either order.
            const uint32_t a = Src == F::ALPHA_4 ? Nibble(src, i) : uint32_t(src[i] >> 4);
            Write16(dst + 2 * i, a << 12 | 0xFFF);
        }
    }
    else
    {
        // Reached only when no branch above matches. Since PickConverter instantiates ConvertRow
        // for supported pairs alone, a pair added to kSupported without a branch fails to compile
        // instead of silently converting nothing.
        static_assert(!IsSupported(Dst, Src) || Dst == Src, "every supported pair has a row converter");
        (void)dst;
        (void)src;
        (void)count;
        (void)palette;
    }
}

// The unsupported case has to be discarded by if constexpr, since naming ConvertRow for such a
// pair would instantiate it. Raw pairs give null as well, because ConvertPixels copies them before
// it looks at the table.
template <int Dst, int Src>
constexpr RowConverter PickConverter()
{
    if constexpr (Dst == Src || !IsSupported(Dst, Src) || IsRawPair(Dst, Src))
    {
        return nullptr;
    }
    else
    {
        return &ConvertRow<Dst, Src>;
    }
}

// The index sequence expands to one entry per source id in ascending order, so the position in the
// array is the id itself.
template <int Dst, size_t... Src>
constexpr std::array<RowConverter, PixelFormat::kCount> MakeConverterRow(std::index_sequence<Src...>)
{
    return {PickConverter<Dst, int(Src)>()...};
}

template <size_t... Dst>
constexpr std::array<std::array<RowConverter, PixelFormat::kCount>, PixelFormat::kCount>
MakeConverterTable(std::index_sequence<Dst...>)
{
    return {MakeConverterRow<int(Dst)>(std::make_index_sequence<PixelFormat::kCount>())...};
}

// [destination][source]; null for copies and unsupported pairs.
constexpr auto kConverters = MakeConverterTable(std::make_index_sequence<PixelFormat::kCount>());

// ---------------------------------------------------------------------------------------------------------------
// Blending rows: RGBA_8888 source pixels over one destination format.

using BlendRow = void (*)(uint8_t* dst, const uint8_t* src, int count);

// Each source pixel is four bytes with red first and alpha last, whatever the destination is. The
// destination goes through Load and Store, so a 16-bit one is blended in widened 8-bit channels
// and then cut down again.
template <int Dst>
void BlendRowOf(uint8_t* dst, const uint8_t* src, int count)
{
    for (int i = 0; i < count; ++i, src += 4, dst += BytesOf(Dst))
    {
        const int sa = src[3];
        // Leaves the destination bytes wholly untouched, so a 4444 or 5551 pixel keeps its alpha
        // here, unlike under a source pixel that is drawn.
        if (sa == 0)
        {
            continue;
        }
        const Rgba c = Load<Dst>(dst);
        Rgba out;
        // Full alpha needs its own case: the division by 256 below would leave 254 when blending
        // 255 over 0.
        if (sa == 255)
        {
            out = Rgba{src[0], src[1], src[2], 0};
        }
        else
        {
            // The signed division truncates toward zero, so the result stops just short of the
            // source from either side: with alpha 128, 255 over 0 gives 127 and 0 over 255 gives
            // 128.
            out.r = uint8_t(c.r + (sa * (src[0] - c.r)) / 256);
            out.g = uint8_t(c.g + (sa * (src[1] - c.g)) / 256);
            out.b = uint8_t(c.b + (sa * (src[2] - c.b)) / 256);
        }
        // 32-bit formats keep their fourth byte, 4444 becomes opaque, 5551 and 555 lose bit 15.
        out.a = Is32(Dst) ? c.a : (Is4444(Dst) ? uint8_t(255) : uint8_t(0));
        Store<Dst>(dst, out);
    }
}

// Formats outside the colour range get null, so BlendPixels has to test IsColour before it calls
// through the table.
template <int Dst>
constexpr BlendRow PickBlendRow()
{
    if constexpr (IsColour(Dst))
    {
        return &BlendRowOf<Dst>;
    }
    else
    {
        return nullptr;
    }
}

template <size_t... Dst>
constexpr std::array<BlendRow, PixelFormat::kCount> MakeBlendTable(std::index_sequence<Dst...>)
{
    return {PickBlendRow<int(Dst)>()...};
}

constexpr auto kBlendRows = MakeBlendTable(std::make_index_sequence<PixelFormat::kCount>());

// ---------------------------------------------------------------------------------------------------------------

// A pointer moved by a byte offset, without the pointer arithmetic of the caller's type.
template <typename T>
inline T* Advance(T* pointer, ptrdiff_t bytes)
{
    // The cast to an unsigned type wraps, so a negative stride moves the pointer back and images
    // can be walked from the bottom row up. Stepping beyond the last row is plain integer
    // arithmetic as well.
    return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(pointer) + uintptr_t(bytes));
}

// The weight table of the resampler: a cosine ease from 0 to 255 over a fraction of 0..255.
struct ResampleWeights
{
    uint8_t mWeight[256];

    ResampleWeights()
    {
        for (int f = 0; f < 256; ++f)
        {
            // The factor brings fraction 255 to about pi, where the cosine is -1 and the weight
            // 255. Fraction 0 gives 0 and fraction 128 gives 128.
            const float angle = float(f) * 0.012319972f;
            mWeight[f] = uint8_t(int((1.0f - std::cos(angle)) * 127.5f));
        }
    }
};

const ResampleWeights& GetResampleWeights()
{
    // Built on the first call and shared by all later ones.
    static const ResampleWeights weights;
    return weights;
}

// The horizontal sampling of one destination column, worked out once and reused for every row: the
// two source columns to mix and the position between them in 256ths. On the last source column
// both indices are the same, so nothing is read past the row.
struct ResampleColumn
{
    int32_t mFirst;
    int32_t mNext;
    int32_t mFraction;
};

// The packed row size of each side of a transfer, and its stride where the caller gave 0 (rows packed tight). False
// where a format has no row size.
bool GetRowLayout(int width, PixelFormat dstFormat, int& dstStride, int& dstRowBytes, PixelFormat srcFormat,
                  int& srcStride, int& srcRowBytes)
{
    dstRowBytes = PixelFormat::GetRowBytes(width, dstFormat);
    srcRowBytes = PixelFormat::GetRowBytes(width, srcFormat);
    // GetRowBytes answers -1 for a size that does not fit an int; the strides are left alone in
    // that case.
    if (dstRowBytes < 0 || srcRowBytes < 0)
    {
        return false;
    }
    // Only 0 asks for tight rows. Any other stride, negative ones included, is kept as the caller
    // gave it.
    if (dstStride == 0)
    {
        dstStride = dstRowBytes;
    }
    if (srcStride == 0)
    {
        srcStride = srcRowBytes;
    }
    return true;
}
} // namespace

// -------------------------------------------------------------------------------------------------------------------

const PixelFormat::Info& PixelFormat::GetInfo(PixelFormat format)
{
    // An id outside the table is answered with the invalid entry, so the size queries below see 0
    // bits and need no check of their own.
    if (format.mId < 0 || format.mId >= kCount)
    {
        return kFormats[INVALID_PIXELFORMAT];
    }
    return kFormats[format.mId];
}

int PixelFormat::GetBitsPerPixel(PixelFormat format)
{
    return GetInfo(format).mBitsPerPixel;
}

int PixelFormat::GetRowBytes(int width, PixelFormat format)
{
    if (width < 0)
    {
        return -1;
    }
    // Rounds up to whole bytes: five INDEX_4 pixels are 20 bits and take 3 bytes. The product is
    // formed in 64 bits, so a width too large for the result is found out and answered with -1
    // instead of overflowing.
    const int64_t bytes = (int64_t(width) * GetBitsPerPixel(format) + 7) / 8;
    return bytes > INT_MAX ? -1 : int(bytes);
}

PixelFormat PixelFormat::FromBitDepth(int bits)
{
    switch (bits)
    {
        case 8:
            return INDEX_8;
        case 16:
            return RGB_565;
        case 24:
            return RGB_888;
        case 32:
            return RGBA_8888;
        // Any other depth, 4 included, ends up as RGB_888_32.
        default:
            return RGB_888_32;
    }
}

// Answers bad sizes, unknown ids and unsupported pairs by returning without writing anything. The
// palette matters for indexed sources only and may be null, and forceCopy has no effect on pairs
// that are copied as they are.
void ConvertPixels(void* dst, int width, int height, int dstStride, PixelFormat dstFormat, const void* src,
                   int srcStride, PixelFormat srcFormat, const Array<Colour>* palette, bool forceCopy)
{
    // Ids outside the table have no row size and no converter.
    if (width <= 0 || height <= 0 || !InTable(dstFormat) || !InTable(srcFormat))
    {
        return;
    }
    int dstRowBytes = 0;
    int srcRowBytes = 0;
    if (!GetRowLayout(width, dstFormat, dstStride, dstRowBytes, srcFormat, srcStride, srcRowBytes))
    {
        return;
    }

    auto* out = static_cast<uint8_t*>(dst);
    auto* in = static_cast<const uint8_t*>(src);
    if (dstFormat == srcFormat || IsRawPair(dstFormat, srcFormat))
    {
        // The invalid format's rows hold no bytes.
        if (dstRowBytes == 0)
        {
            return;
        }
        for (int y = 0; y < height; ++y)
        {
            // memmove lets a row overlap its own copy. Only the pixel bytes move, so any padding
            // between destination rows keeps its contents.
            std::memmove(out, in, size_t(dstRowBytes));
            out = Advance(out, dstStride);
            in = Advance(in, srcStride);
        }
        return;
    }
    // The ids were checked against the table above, so both indices are in range; null here means
    // an unsupported pair.
    const RowConverter convert = kConverters[size_t(int32_t(dstFormat))][size_t(int32_t(srcFormat))];
    if (convert == nullptr)
    {
        return;
    }

    // Indices read a full table, so that an index beyond a short palette reads colour 0 instead of past its end.
    Colour entries[256];
    if (IsIndexed(srcFormat))
    {
        // A missing palette counts as an empty one, and entries beyond 256 are ignored, as no
        // index byte can reach them.
        const int count = palette != nullptr ? (palette->GetCount() < 256 ? palette->GetCount() : 256) : 0;
        if (count > 0)
        {
            std::memcpy(static_cast<void*>(entries), palette->GetData(), sizeof(Colour) * size_t(count));
        }
        for (int i = count; i < 256; ++i)
        {
            // The default colour has all four bytes zero, so an index past the palette gives
            // black, with alpha 0 in the formats that take the entry's alpha.
            entries[i] = Colour();
        }
    }

    const auto dstStart = reinterpret_cast<uintptr_t>(dst);
    const auto srcStart = reinterpret_cast<uintptr_t>(src);
    // True when the source starts inside the destination's area, as in a conversion in place,
    // where the two starts are equal. The first comparison keeps the unsigned difference from
    // wrapping.
    const bool overlaps = srcStart >= dstStart && int64_t(srcStart - dstStart) < int64_t(dstStride) * height;
    uint8_t* row = nullptr;
    if (overlaps || forceCopy)
    {
        // One source row is enough, since it is refilled for each line. It protects the row being
        // converted; source rows further down are still read from where they lie, after the rows
        // above have been written.
        row = static_cast<uint8_t*>(Heap::Allocate(size_t(srcRowBytes)));
        if (row == nullptr)
        {
            return;
        }
    }
    for (int y = 0; y < height; ++y)
    {
        if (row != nullptr)
        {
            // With the source row set aside, a wider destination pixel cannot overwrite source
            // pixels that are still to be read.
            std::memcpy(row, in, size_t(srcRowBytes));
            convert(out, row, width, entries);
        }
        else
        {
            convert(out, in, width, entries);
        }
        out = Advance(out, dstStride);
        in = Advance(in, srcStride);
    }
    Heap::Free(row);
}

// Scales any format of four 8-bit channels, since each byte is treated alike. Each output pixel
// mixes two columns in an upper and a lower source row and then mixes those two results. When
// shrinking, still only four source pixels count, so the ones between are skipped.
void ResamplePixels32(void* dst, int dstWidth, int dstHeight, int dstStride, const void* src, int srcWidth,
                      int srcHeight, int srcStride)
{
    if (dstWidth <= 0 || dstHeight <= 0 || srcWidth <= 0 || srcHeight <= 0)
    {
        return;
    }
    // Steps are in 256ths of a source pixel and rounded down, so the last position stays inside
    // the source. Going from 2 to 4 pixels the step is 128, and the positions are 0, 128, 256 and
    // 384.
    const int64_t xStep = int64_t(srcWidth) * 256 / dstWidth;
    const int64_t yStep = int64_t(srcHeight) * 256 / dstHeight;
    auto* columns = static_cast<ResampleColumn*>(Heap::Allocate(sizeof(ResampleColumn) * size_t(dstWidth)));
    if (columns == nullptr)
    {
        return;
    }
    for (int x = 0; x < dstWidth; ++x)
    {
        const int64_t position = x * xStep;
        const int32_t first = int32_t(position >> 8);
        // In that example column 1 has first 0, next 1 and fraction 128, while column 3 has first
        // 1 and fraction 128 but no column 2 to mix with, so next stays 1.
        columns[x] = {first, first + 1 < srcWidth ? first + 1 : first, int32_t(position & 255)};
    }
    const uint8_t* weight = GetResampleWeights().mWeight;

    for (int y = 0; y < dstHeight; ++y)
    {
        const int64_t position = y * yStep;
        const int32_t j = int32_t(position >> 8);
        // The last source row is mixed with itself, by the same rule as the last column.
        const int32_t jNext = j + 1 < srcHeight ? j + 1 : j;
        const int wy = weight[position & 255];
        const auto* upper = Advance(static_cast<const uint8_t*>(src), ptrdiff_t(srcStride) * j);
        const auto* lower = Advance(static_cast<const uint8_t*>(src), ptrdiff_t(srcStride) * jNext);
        auto* out = Advance(static_cast<uint8_t*>(dst), ptrdiff_t(dstStride) * y);
        for (int x = 0; x < dstWidth; ++x, out += 4)
        {
            const ResampleColumn& column = columns[x];
            // The weight replaces the linear fraction, which flattens the transition near each
            // source pixel and steepens it halfway.
            const int wx = weight[column.mFraction];
            const uint8_t* a = upper + 4 * column.mFirst;
            const uint8_t* b = upper + 4 * column.mNext;
            const uint8_t* c = lower + 4 * column.mFirst;
            const uint8_t* d = lower + 4 * column.mNext;
            for (int channel = 0; channel < 4; ++channel)
            {
                // Shifts of negative products round towards minus infinity, as the blend of the two rows needs.
                const int top = a[channel] + ((wx * (b[channel] - a[channel])) >> 8);
                const int bottom = c[channel] + ((wx * (d[channel] - c[channel])) >> 8);
                out[channel] = uint8_t(top + ((wy * (bottom - top)) >> 8));
            }
        }
    }
    Heap::Free(columns);
}

// Writes red, green and blue from a pixel stored as blue, green, red and a shared exponent. There
// is no upper limit on the results: values above 1 are kept and left for the caller to clamp.
void RgbeToFloats(float* rgb, const uint8_t* pixel)
{
    const int exponent = pixel[3];
    // Exponent 0 means black, whatever the other three bytes hold; without this case the half
    // added below would leave a tiny value.
    if (exponent == 0)
    {
        rgb[0] = rgb[1] = rgb[2] = 0.0f;
        return;
    }
    // With exponent 129 the scale is 1/128, so a channel byte of 128 gives 128.5 / 128, about
    // 1.004.
    const float scale = std::ldexp(1.0f, exponent - 136);
    rgb[0] = (float(pixel[2]) + 0.5f) * scale;
    rgb[1] = (float(pixel[1]) + 0.5f) * scale;
    rgb[2] = (float(pixel[0]) + 0.5f) * scale;
}

// Decodes the pixel at the cursor and moves the cursor past it. A format with no case here gives
// opaque black and leaves the cursor in place, which matters to a loop that waits for it to
// advance; the 4-bit formats are among these, as a byte cursor cannot stop between two nibbles.
Colour ReadPixel(const uint8_t** cursor, PixelFormat format, const uint32_t* palette, int paletteCount)
{
    const uint8_t* p = *cursor;
    Rgba c{0, 0, 0, 255};
    int size = 0;
    switch (int32_t(format))
    {
        case F::ALPHA_8:
            c = Rgba{255, 255, 255, p[0]};
            size = 1;
            break;
        case F::INDEX_8:
            // Without a palette, or with an index beyond it, the pixel stays opaque black, but its
            // byte is still consumed.
            if (palette != nullptr && p[0] < paletteCount)
            {
                // This palette is no Colour array: each entry takes four 32-bit words, blue,
                // green, red and one that is not read, and each channel is the low byte of its
                // word. Index 3 starts at word 12.
                const uint32_t* entry = palette + 4 * p[0];
                c = Rgba{uint8_t(entry[2]), uint8_t(entry[1]), uint8_t(entry[0]), 255};
            }
            size = 1;
            break;
        case F::RGBA_8888:
            c = Load<F::RGBA_8888>(p);
            size = 4;
            break;
        case F::RGBA_8888_REV:
            c = Load<F::RGBA_8888_REV>(p);
            size = 4;
            break;
        case F::RGB_888_32:
            c = Load<F::RGB_888_32>(p);
            // Load passes the fourth byte on as alpha; this format has none, so the pixel is made
            // opaque.
            c.a = 255;
            size = 4;
            break;
        case F::RGB_888_32_REV:
            c = Load<F::RGB_888_32_REV>(p);
            c.a = 255;
            size = 4;
            break;
        case F::RGB_888:
            c = Load<F::RGB_888>(p);
            size = 3;
            break;
        case F::RGB_888_REV:
            c = Load<F::RGB_888_REV>(p);
            size = 3;
            break;
        case F::RGBA_5551:
            c = Load<F::RGBA_5551>(p);
            size = 2;
            break;
        case F::RGBA_5551_REV:
            c = Load<F::RGBA_5551_REV>(p);
            size = 2;
            break;
        case F::RGBA_4444:
            c = Load<F::RGBA_4444>(p);
            size = 2;
            break;
        case F::RGBA_4444_REV:
            c = Load<F::RGBA_4444_REV>(p);
            size = 2;
            break;
        case F::RGB_565:
            c = Load<F::RGB_565>(p);
            size = 2;
            break;
        case F::RGB_565_REV:
            c = Load<F::RGB_565_REV>(p);
            size = 2;
            break;
        case F::RGB_555:
            c = Load<F::RGB_555>(p);
            size = 2;
            break;
        case F::RGB_555_REV:
            c = Load<F::RGB_555_REV>(p);
            size = 2;
            break;
        case F::RGBE:
        {
            float rgb[3];
            RgbeToFloats(rgb, p);
            *cursor = p + 4;
            // Components above 1 saturate to 255 here. The cursor has been moved already, since
            // this case returns before the common step.
            return Colour::FromFloatsOpaque(rgb[0], rgb[1], rgb[2]);
        }
        default:
            break;
    }
    if (size == 2)
    {
        // The alpha bit or nibble of the 16-bit formats is not read.
        c.a = 255;
    }
    *cursor = p + size;
    return Colour(c.r, c.g, c.b, c.a);
}

// Blends in place over a colour destination; other destination formats are left untouched.
// srcFormat is used only to work out a row size, while the pixels themselves are read as
// RGBA_8888.
void BlendPixels(void* dst, int width, int height, int dstStride, PixelFormat dstFormat, const void* src, int srcStride,
                 PixelFormat srcFormat)
{
    if (width <= 0 || height <= 0 || !IsColour(dstFormat))
    {
        return;
    }
    int dstRowBytes = 0;
    int srcRowBytes = 0;
    if (!GetRowLayout(width, dstFormat, dstStride, dstRowBytes, srcFormat, srcStride, srcRowBytes))
    {
        return;
    }
    // Never null, as IsColour has accepted the format.
    const BlendRow blend = kBlendRows[size_t(int32_t(dstFormat))];
    auto* out = static_cast<uint8_t*>(dst);
    auto* in = static_cast<const uint8_t*>(src);
    for (int y = 0; y < height; ++y)
    {
        blend(out, in, width);
        out = Advance(out, dstStride);
        in = Advance(in, srcStride);
    }
}

// The stride of one entry in a byte array, shared by the reading and the writing side so that both
// agree. Any layout value not named here counts as three bytes.
int GetPaletteEntryBytes(int layout)
{
    switch (layout)
    {
        case kPaletteRgbx:
        case kPaletteBgrx:
        case kPaletteRgba:
        case kPaletteColours:
            return 4;
        default:
            return 3;
    }
}

// Resizes the palette to count entries and fills them from source, which must hold count times the
// entry size in bytes. A negative count leaves the palette as it was.
void SetPaletteColours(Array<Colour>& palette, const uint8_t* source, int count, int layout)
{
    if (count < 0)
    {
        return;
    }
    palette.Resize(count);
    // This layout is that of Colour in memory, blue first and alpha last, so the entries are
    // copied as one block.
    if (layout == kPaletteColours)
    {
        if (count > 0)
        {
            std::memcpy(static_cast<void*>(palette.GetData()), source, sizeof(Colour) * size_t(count));
        }
        return;
    }
    const int size = GetPaletteEntryBytes(layout);
    // The source advances by the full entry size, so the fourth byte of the Rgbx and Bgrx layouts
    // is stepped over although its value is not used.
    for (int i = 0; i < count; ++i, source += size)
    {
        switch (layout)
        {
            case kPaletteRgbx:
                palette[i] = Colour(source[0], source[1], source[2], 255);
                break;
            case kPaletteBgr:
            case kPaletteBgrx:
                palette[i] = Colour(source[2], source[1], source[0], 255);
                break;
            case kPaletteRgba:
                palette[i] = Colour(source[0], source[1], source[2], source[3]);
                break;
            default:
                palette[i] = Colour(source[0], source[1], source[2], 255);
                break;
        }
    }
}

// Always fills count entries of the destination, even from a shorter palette, so the caller never
// gets uninitialised bytes.
void GetPaletteColours(const Array<Colour>& palette, uint8_t* destination, int count, int layout)
{
    if (count <= 0)
    {
        return;
    }
    const int size = GetPaletteEntryBytes(layout);
    const int available = count < palette.GetCount() ? count : palette.GetCount();
    if (available < count)
    {
        HostReport("GetPaletteColours: %d entries asked of a palette of %d; the rest are written as zero", count,
                   palette.GetCount());
        // Runs before the loop below moves the destination pointer. For 256 entries of three bytes
        // from a palette of 16, it clears 720 bytes from offset 48.
        std::memset(destination + size_t(available) * size_t(size), 0, size_t(count - available) * size_t(size));
    }
    if (layout == kPaletteColours)
    {
        if (available > 0)
        {
            std::memcpy(destination, palette.GetData(), sizeof(Colour) * size_t(available));
        }
        return;
    }
    for (int i = 0; i < available; ++i, destination += size)
    {
        const Colour c = palette[i];
        switch (layout)
        {
            // Rgbx gets the real alpha in its fourth byte, although SetPaletteColours ignores that
            // byte when reading the layout back.
            case kPaletteRgbx:
            case kPaletteRgba:
                destination[0] = c.GetRed();
                destination[1] = c.GetGreen();
                destination[2] = c.GetBlue();
                destination[3] = c.GetAlpha();
                break;
            case kPaletteBgr:
                destination[0] = c.GetBlue();
                destination[1] = c.GetGreen();
                destination[2] = c.GetRed();
                break;
            case kPaletteBgrx:
                destination[0] = c.GetBlue();
                destination[1] = c.GetGreen();
                destination[2] = c.GetRed();
                destination[3] = c.GetAlpha();
                break;
            default:
                destination[0] = c.GetRed();
                destination[1] = c.GetGreen();
                destination[2] = c.GetBlue();
                break;
        }
    }
}

// Checks the size against the stream before anything is allocated, so a damaged count cannot ask
// for a huge palette. A refused count empties the palette and sets the stream's error flag.
bool ReadPaletteColours(Array<Colour>& palette, Stream& stream, int count, int layout)
{
    const int entryBytes = GetPaletteEntryBytes(layout);
    const uint64_t position = stream.GetPos();
    const uint64_t length = stream.GetLength();
    const uint64_t remaining = length > position ? length - position : 0;
    // Formed in 64 bits, where an int count times at most 4 cannot overflow.
    const uint64_t total = count < 0 ? 0 : uint64_t(count) * uint64_t(entryBytes);
    // The last test is needed because Stream::Read takes a 32-bit byte count.
    if (count < 0 || total > remaining || total > UINT32_MAX)
    {
        palette.SetCount(0);
        stream.SetError();
        return false;
    }
    palette.Resize(0);
    palette.Resize(count);
    if (count == 0)
    {
        return true;
    }
    const auto bytes = uint32_t(total);
    uint8_t* buffer = static_cast<uint8_t*>(Heap::Allocate(bytes));
    if (buffer == nullptr)
    {
        return false;
    }
    const bool read = stream.Read(buffer, bytes);
    // The bytes are decoded only after a complete read, so a failed one never puts leftover heap
    // contents into the palette.
    if (read)
    {
        SetPaletteColours(palette, buffer, count, layout);
    }
    Heap::Free(buffer);
    return read;
}

// Reads a 32-bit count and then that many entries of four bytes: red, green, blue, alpha. Failure
// shows only in the stream's error flag.
Stream& ReadPalette(Stream& stream, Array<Colour>& palette)
{
    uint32_t count = 0;
    stream.ReadU32(count);
    // Also true for an error from before this call; the palette is then left as it was passed in.
    if (stream.HasError())
    {
        return stream;
    }
    // A larger count would turn negative in the cast to int below.
    if (count > uint32_t(INT32_MAX))
    {
        palette.SetCount(0);
        stream.SetError();
        return stream;
    }
    if (!ReadPaletteColours(palette, stream, int(count), kPaletteRgba))
    {
        // A failed allocation returns false without touching the stream, so the flag is set here
        // to make that case visible to the caller too.
        stream.SetError();
    }
    return stream;
}
