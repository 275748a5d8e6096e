/*
 * Checks pixel conversion, blending, resampling, single-pixel reads and palette transfer against
 * bytes worked out by hand and, for conversions, against a second implementation kept here.
 * Pattern and MakePalette make the input, Convert runs ConvertPixels into a buffer of exact size,
 * and ReferenceRow computes the same row through Decode and Encode. DocumentedDestinations decides
 * which pairs must convert at all, and several tests loop over it. The reference takes its masks
 * and sizes from the format table under test, so the table test, which spells out literal values,
 * is what holds those in place.
 */
#include "base/image/PixelFormat.h"
#include "base/files/Stream.h"

#include "tests/support/HostReportCapture.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

using F = PixelFormat;
using Bytes = std::vector<uint8_t>;

// Reproducible pseudo-random bytes.
Bytes Pattern(size_t count, uint32_t seed)
{
    Bytes bytes(count);
    for (uint8_t& b : bytes)
    {
        // Unsigned arithmetic wraps, which is well defined, so a seed gives the same bytes on
        // every platform.
        seed = seed * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat quickly; the
        // lowest one merely alternates.
        b = uint8_t(seed >> 24);
    }
    return bytes;
}

// Builds count entries from four pseudo-random bytes each. Alpha varies like the other channels,
// so a conversion that keeps an entry's alpha can be told from one that replaces it with 255.
Array<Colour> MakePalette(int count, uint32_t seed)
{
    const Bytes bytes = Pattern(size_t(count) * 4, seed);
    Array<Colour> palette;
    for (int i = 0; i < count; ++i)
    {
        palette.Add(Colour(bytes[4 * i], bytes[4 * i + 1], bytes[4 * i + 2], bytes[4 * i + 3]));
    }
    return palette;
}

// The fourteen formats with separate colour channels, in id order from 5 to 18. RGBE is left out
// because it has no channel masks and converts to nothing else.
const int kColourFormats[] = {F::RGBA_8888,     F::RGBA_8888_REV, F::RGBA_5551,      F::RGBA_5551_REV, F::RGBA_4444,
                              F::RGBA_4444_REV, F::RGB_888_32,    F::RGB_888_32_REV, F::RGB_888,       F::RGB_888_REV,
                              F::RGB_565,       F::RGB_565_REV,   F::RGB_555,        F::RGB_555_REV};

// Lists the colour formats without one of them, normally the source itself, since identity is
// handled apart. Passing -1 matches no format and so returns all fourteen.
std::vector<int> AllColourBut(int except)
{
    std::vector<int> formats;
    for (int f : kColourFormats)
    {
        if (f != except)
        {
            formats.push_back(f);
        }
    }
    return formats;
}

// Takes the first list by value and appends to that copy; duplicates would be kept, so callers
// pass lists that do not overlap.
std::vector<int> Join(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The destinations of each source, as the format documentation lists them (identity aside).
std::vector<int> DocumentedDestinations(int src)
{
    switch (src)
    {
        case F::INDEX_4:
            return Join({F::INDEX_8, F::ALPHA_4}, AllColourBut(-1));
        case F::INDEX_8:
            return Join({F::ALPHA_8}, AllColourBut(-1));
        case F::ALPHA_4:
            return {F::ALPHA_8, F::RGBA_8888, F::RGBA_8888_REV, F::RGBA_4444, F::RGBA_4444_REV};
        case F::ALPHA_8:
            return {F::RGBA_8888, F::RGBA_8888_REV, F::RGBA_4444, F::RGBA_4444_REV};
        case F::GLOW_8:
            return {F::RGBA_8888, F::RGBA_8888_REV};
        case F::RGBA_8888:
        case F::RGBA_8888_REV:
            return Join({F::ALPHA_4, F::ALPHA_8}, AllColourBut(src));
        case F::RGB_888_32:
        case F::RGB_888_32_REV:
        case F::RGB_888:
            return Join({F::ALPHA_8}, AllColourBut(src));
        case F::RGB_888_REV:
            // This source has no way into the 5551 and 4444 formats, unlike RGB_888, so its list
            // is written out instead of using AllColourBut.
            return {F::ALPHA_8, F::RGBA_8888, F::RGBA_8888_REV, F::RGB_888_32, F::RGB_888_32_REV,
                    F::RGB_888, F::RGB_565,   F::RGB_565_REV,   F::RGB_555,    F::RGB_555_REV};
        case F::RGBA_5551:
        case F::RGBA_5551_REV:
            // The first entry is the same layout in the opposite channel order. The 565 and 4444
            // formats are absent, as are the alpha formats.
            return {src == F::RGBA_5551 ? F::RGBA_5551_REV : F::RGBA_5551,
                    F::RGBA_8888,
                    F::RGBA_8888_REV,
                    F::RGB_888_32,
                    F::RGB_888_32_REV,
                    F::RGB_888,
                    F::RGB_888_REV,
                    F::RGB_555,
                    F::RGB_555_REV};
        case F::RGBA_4444:
        case F::RGBA_4444_REV:
        case F::RGB_565:
        case F::RGB_565_REV:
        {
            // Picks the opposite channel order of the source; the remaining six destinations are
            // the same for these four formats.
            const int other = src == F::RGBA_4444       ? F::RGBA_4444_REV
                              : src == F::RGBA_4444_REV ? F::RGBA_4444
                              : src == F::RGB_565       ? F::RGB_565_REV
                                                        : F::RGB_565;
            return {other,      F::RGBA_8888,  F::RGBA_8888_REV, F::RGB_888_32, F::RGB_888_32_REV,
                    F::RGB_888, F::RGB_888_REV};
        }
        case F::RGB_555:
        case F::RGB_555_REV:
            return {src == F::RGB_555 ? F::RGB_555_REV : F::RGB_555,
                    F::RGBA_5551,
                    F::RGBA_5551_REV,
                    F::RGBA_8888,
                    F::RGBA_8888_REV,
                    F::RGB_888_32,
                    F::RGB_888_32_REV,
                    F::RGB_888,
                    F::RGB_888_REV};
        default:
            // RGBE, the invalid format and unknown ids have no destination besides themselves.
            return {};
    }
}

// Takes the destination first, in the same order as ConvertPixels. It is false for a format paired
// with itself, because no source lists itself, so callers add the identity where they need it.
bool IsDocumentedPair(int dst, int src)
{
    for (int d : DocumentedDestinations(src))
    {
        if (d == dst)
        {
            return true;
        }
    }
    return false;
}

// Tells whether a pair is copied byte for byte. Both formats of such a pair have the same size and
// the same red, green and blue masks, so the fourth byte or bit 15 passes through unchanged even
// where the format gives it no meaning.
bool IsRawPair(int dst, int src)
{
    // Each entry is source then destination, the reverse of the parameter order.
    const int pairs[][2] = {{F::RGBA_8888, F::RGB_888_32}, {F::RGBA_8888_REV, F::RGB_888_32_REV},
                            {F::RGB_888_32, F::RGBA_8888}, {F::RGB_888_32_REV, F::RGBA_8888_REV},
                            {F::RGBA_5551, F::RGB_555},    {F::RGBA_5551_REV, F::RGB_555_REV},
                            {F::RGB_555, F::RGBA_5551},    {F::RGB_555_REV, F::RGBA_5551_REV}};
    for (const auto& pair : pairs)
    {
        if (pair[0] == src && pair[1] == dst)
        {
            return true;
        }
    }
    return false;
}

bool IsColour(int f)
{
    // Relies on the colour formats having consecutive ids; a format inserted between them would be
    // counted as colour too.
    return f >= F::RGBA_8888 && f <= F::RGB_555_REV;
}

// Selects the formats whose bit 15 lies outside the three five-bit colour channels. Between two of
// them that bit is carried over as it is, whether it means alpha or nothing.
bool Is5551Or555(int f)
{
    return f == F::RGBA_5551 || f == F::RGBA_5551_REV || f == F::RGB_555 || f == F::RGB_555_REV;
}

// --- A reference of the conversion rules worked from the channel masks of the format table ----------------------

struct Channels
{
    // Each component is held at eight-bit scale, 0 to 255, whatever the width it has in the pixel.
    int r;
    int g;
    int b;
    int a;
};

// Assembles up to four bytes with the first one lowest, so the result matches the masks on any
// host byte order. The bytes 0x1F 0x82 give 0x821F.
uint32_t ReadLittle(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
    {
        v |= uint32_t(p[i]) << (8 * i);
    }
    return v;
}

// The inverse of ReadLittle; bits above the requested bytes are dropped.
void WriteLittle(uint8_t* p, int bytes, uint32_t v)
{
    for (int i = 0; i < bytes; ++i)
    {
        p[i] = uint8_t(v >> (8 * i));
    }
}

// Brings a channel to eight bits by shifting it to the top and leaving the low bits zero, without
// repeating high bits. A full five-bit channel becomes 31 << 3 = 248 and a full six-bit one 63 <<
// 2 = 252, so white from 565 is not 255.
int Widen(uint32_t v, uint32_t mask)
{
    // A missing channel must leave early: countr_zero of 0 is 32, and shifting a 32-bit value by
    // 32 is undefined.
    if (mask == 0)
    {
        return 0;
    }
    const int bits = std::popcount(mask);
    return int(((v & mask) >> std::countr_zero(mask)) << (8 - bits));
}

// Cuts an eight-bit value to the width of the mask and moves it into place, without rounding. For
// the green mask 0x3E0, 128 becomes 128 >> 3 = 16 and then 0x200. With a one-bit alpha mask it
// acts as a threshold: 127 gives 0 and 128 gives 1.
uint32_t Narrow(int value, uint32_t mask)
{
    // The same undefined shift as in Widen would follow from a zero mask.
    if (mask == 0)
    {
        return 0;
    }
    return (uint32_t(value) >> (8 - std::popcount(mask))) << std::countr_zero(mask);
}

// Reads one pixel into eight-bit channels using the masks of the table. Only formats of whole
// bytes can pass through here, since the size is the bit count divided by 8.
Channels Decode(int format, const uint8_t* p)
{
    const PixelFormat::Info& info = PixelFormat::GetInfo(format);
    const int bytes = info.mBitsPerPixel / 8;
    const uint32_t v = ReadLittle(p, bytes);
    // Alpha starts at 255, which stays for the formats that carry none, such as RGB_888 or
    // RGB_565.
    Channels c{Widen(v, info.mRedMask), Widen(v, info.mGreenMask), Widen(v, info.mBlueMask), 255};
    // A single alpha bit means fully opaque or fully clear. Widen would turn a set bit into 128,
    // so it is spelled out.
    if (std::popcount(info.mAlphaMask) == 1)
    {
        c.a = (v & info.mAlphaMask) ? 255 : 0;
    }
    else if (info.mAlphaMask != 0)
    {
        // A nibble widens by shifting like a colour channel: 0xF becomes 240, not 255.
        c.a = Widen(v, info.mAlphaMask);
    }
    else if (bytes == 4)
    {
        // The fourth byte of the 888X formats has no mask, yet it travels as alpha into formats
        // that can hold it.
        c.a = p[3];
    }
    return c;
}

// Packs eight-bit channels into one pixel, the counterpart of Decode. Channels without a mask in
// the destination vanish.
void Encode(int format, Channels c, uint8_t* p)
{
    const PixelFormat::Info& info = PixelFormat::GetInfo(format);
    const int bytes = info.mBitsPerPixel / 8;
    uint32_t v = Narrow(c.r, info.mRedMask) | Narrow(c.g, info.mGreenMask) | Narrow(c.b, info.mBlueMask) |
                 Narrow(c.a, info.mAlphaMask);
    // The 888X formats take the alpha into their unused fourth byte, which mirrors what Decode
    // reads from there.
    if (info.mAlphaMask == 0 && bytes == 4)
    {
        v |= uint32_t(c.a) << 24;
    }
    WriteLittle(p, bytes, v);
}

// Gives 0 for the 4-bit formats, whose pixels do not start on byte boundaries; ReferenceRow
// handles these before it steps by this size.
int ByteSizeOf(int format)
{
    return PixelFormat::GetBitsPerPixel(format) / 8;
}

// Reads the index or alpha value of pixel i. With two pixels to a byte the even one sits in the
// low nibble: 0x21 holds 1 and then 2.
int IndexAt(int format, const uint8_t* row, int i)
{
    if (format == F::INDEX_4 || format == F::ALPHA_4)
    {
        return (i & 1) ? row[i / 2] >> 4 : row[i / 2] & 0xF;
    }
    return row[i];
}

// One row of count pixels converted by the documented rules.
Bytes ReferenceRow(int dst, int src, const uint8_t* in, int count, const Array<Colour>& palette)
{
    const int rowBytes = PixelFormat::GetRowBytes(count, dst);
    // Starting from zero matters for ALPHA_4, where each byte is put together by OR from two
    // pixels.
    Bytes out(size_t(rowBytes), 0);
    if (dst == src || IsRawPair(dst, src))
    {
        // Copying as many bytes as the destination row has is enough, because source and
        // destination have equal pixel sizes here.
        std::memcpy(out.data(), in, out.size());
        return out;
    }
    // GLOW_8 is looked up in the palette like INDEX_8, although the table names it separately.
    const bool indexed = src == F::INDEX_4 || src == F::INDEX_8 || src == F::GLOW_8;
    // Indices past the end of the palette read as a default Colour instead of reaching outside the
    // array.
    auto entry = [&](int index) { return index < palette.GetCount() ? palette[index] : Colour(); };
    if (dst == F::ALPHA_4)
    {
        for (int i = 0; i < count; ++i)
        {
            // A palette entry gives the high nibble of its blue byte as alpha. Otherwise the
            // source is one of the two 8888 formats, whose alpha is the fourth byte in either
            // channel order.
            const int nibble = indexed ? entry(IndexAt(src, in, i)).GetBlue() >> 4 : in[4 * i + 3] >> 4;
            out[size_t(i / 2)] |= uint8_t((i & 1) ? nibble << 4 : nibble);
        }
        // With an odd count the last byte holds one pixel, and for an indexed source its high
        // nibble comes from the source byte unconverted. Three pixels ending in the byte 0x52
        // convert index 2 into the low nibble and keep the 5 above it.
        if ((count & 1) && indexed)
        {
            out[size_t(count / 2)] |= in[count / 2] & 0xF0;
        }
        return out;
    }
    for (int i = 0; i < count; ++i)
    {
        uint8_t* o = out.data() + size_t(i) * size_t(ByteSizeOf(dst));
        if (dst == F::INDEX_8)
        {
            // The index itself is widened, so the palette plays no part in this pair.
            o[0] = uint8_t(IndexAt(src, in, i));
        }
        else if (dst == F::ALPHA_8)
        {
            if (indexed)
            {
                o[0] = entry(in[i]).GetBlue();
            }
            else if (src == F::ALPHA_4)
            {
                // Multiplying by 17 repeats the nibble, so 0 to 15 spreads over the full 0 to 255:
                // 0xA becomes 0xAA.
                o[0] = uint8_t(IndexAt(src, in, i) * 17);
            }
            else
            {
                // Without an alpha channel the first byte of the pixel is taken instead, which is
                // red in one channel order and blue in the other. The fourth byte of 888X is not
                // used here.
                const bool hasAlpha = src == F::RGBA_8888 || src == F::RGBA_8888_REV;
                o[0] = in[i * ByteSizeOf(src) + (hasAlpha ? 3 : 0)];
            }
        }
        else if (src == F::ALPHA_4 || src == F::ALPHA_8)
        {
            const int a = src == F::ALPHA_4 ? IndexAt(src, in, i) * 17 : in[i];
            // Alpha-only pixels become white with that alpha.
            Encode(dst, Channels{255, 255, 255, a}, o);
        }
        else if (indexed)
        {
            const Colour c = entry(IndexAt(src, in, i));
            // An entry's own alpha reaches the two 8888 formats alone. Every other colour
            // destination is written as opaque, including the fourth byte of 888X and the alpha
            // bit of 5551.
            const bool keepsAlpha = dst == F::RGBA_8888 || dst == F::RGBA_8888_REV;
            Encode(dst, Channels{c.GetRed(), c.GetGreen(), c.GetBlue(), keepsAlpha ? c.GetAlpha() : 255}, o);
        }
        else
        {
            const uint8_t* p = in + size_t(i) * size_t(ByteSizeOf(src));
            Encode(dst, Decode(src, p), o);
            // Decode reports 255 for a 555 source, which would set the alpha bit of a 5551
            // destination. The rule is that bit 15 is carried over, so it is put back from the
            // source: 0x001F in RGB_555 becomes 0x7C00 in RGBA_5551_REV, not 0xFC00.
            if (Is5551Or555(src) && Is5551Or555(dst))
            {
                o[1] = uint8_t((o[1] & 0x7F) | (p[1] & 0x80));
            }
        }
    }
    return out;
}

// Converts rows of count pixels between exact-size buffers, so that the sanitizer build sees any access past them.
Bytes Convert(int dst, int src, const Bytes& in, int count, int rows, const Array<Colour>* palette, uint8_t fill = 0xA5)
{
    // The fill marks bytes that were not written, which is how tests notice a pair that does
    // nothing. Count must not be negative, as a row size of -1 would turn into a huge allocation
    // here.
    Bytes out(size_t(PixelFormat::GetRowBytes(count, dst)) * size_t(rows), fill);
    // Strides of 0 ask for tightly packed rows on both sides. An empty result passes null as its
    // destination, so a count of 0 also exercises that case.
    ConvertPixels(out.empty() ? nullptr : out.data(), count, rows, 0, dst, in.data(), 0, src, palette, false);
    return out;
}

// Copies count bytes beginning at from; the whole range has to lie inside the vector.
Bytes Slice(const Bytes& bytes, size_t from, size_t count)
{
    return Bytes(bytes.begin() + long(from), bytes.begin() + long(from + count));
}

} // namespace

// -------------------------------------------------------------------------------------------------------------------

TEST(PixelFormat, TableHoldsEveryFormatWithItsNamesSizeAndMasks)
{
    struct Row
    {
        int id;
        const char* identifier;
        const char* longName;
        const char* shortName;
        int bits;
        uint32_t red, green, blue, alpha;
    };
    // Ids are written as plain numbers so that reordering the enumeration fails here. Masks apply
    // to the pixel read as a little-endian word, so red 0xFF in RGBA_8888 means the first byte in
    // memory.
    const Row rows[] = {
        {0, "INDEX_4", "Indexed (4-bit)", "Indexed-4", 4, 0, 0, 0, 0},
        {1, "INDEX_8", "Indexed (8-bit)", "Indexed-8", 8, 0, 0, 0, 0},
        {2, "ALPHA_4", "Alpha (4-bit)", "Alpha-4", 4, 0, 0, 0, 0xF},
        {3, "ALPHA_8", "Alpha (8-bit)", "Alpha-8", 8, 0, 0, 0, 0xFF},
        {4, "GLOW_8", "Glow (8-bit)", "Glow-8", 8, 0, 0, 0, 0},
        {5, "RGBA_8888", "RGBA 8888 (32-bit)", "RGBA 8888", 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000},
        {6, "RGBA_8888_REV", "BGRA 8888 (32-bit)", "BGRA 8888", 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
        {7, "RGBA_5551", "RGBA 5551 (16-bit)", "RGBA 5551", 16, 0x1F, 0x3E0, 0x7C00, 0x8000},
        {8, "RGBA_5551_REV", "BGRA 5551 (16-bit)", "BGRA 5551", 16, 0x7C00, 0x3E0, 0x1F, 0x8000},
        {9, "RGBA_4444", "RGBA 4444 (16-bit)", "RGBA 4444", 16, 0xF, 0xF0, 0xF00, 0xF000},
        {10, "RGBA_4444_REV", "BGRA 4444 (16-bit)", "BGRA 4444", 16, 0xF00, 0xF0, 0xF, 0xF000},
        {11, "RGB_888_32", "RGB 888 (32-bit)", "RGB 888X", 32, 0xFF, 0xFF00, 0xFF0000, 0},
        {12, "RGB_888_32_REV", "BGR 888 (32-bit)", "BGR 888X", 32, 0xFF0000, 0xFF00, 0xFF, 0},
        {13, "RGB_888", "RGB 888 (24-bit)", "RGB 888", 24, 0xFF, 0xFF00, 0xFF0000, 0},
        {14, "RGB_888_REV", "BGR 888 (24-bit)", "BGR 888", 24, 0xFF0000, 0xFF00, 0xFF, 0},
        {15, "RGB_565", "RGB 565 (16-bit)", "RGB 565", 16, 0x1F, 0x7E0, 0xF800, 0},
        {16, "RGB_565_REV", "BGR 565 (16-bit)", "BGR 565", 16, 0xF800, 0x7E0, 0x1F, 0},
        {17, "RGB_555", "RGB 555 (16-bit)", "RGB 555", 16, 0x1F, 0x3E0, 0x7C00, 0},
        {18, "RGB_555_REV", "BGR 555 (16-bit)", "BGR 555", 16, 0x7C00, 0x3E0, 0x1F, 0},
        {19, "RGBE", "RGBE (32-bit)", "RGBE", 32, 0, 0, 0, 0},
        {20, "INVALID_PIXELFORMAT", "Invalid", "Invalid", 0, 0, 0, 0, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.identifier);
        const PixelFormat::Info& info = PixelFormat::GetInfo(row.id);
        EXPECT_STREQ(info.mIdentifier, row.identifier);
        EXPECT_STREQ(info.mLongName, row.longName);
        EXPECT_STREQ(info.mShortName, row.shortName);
        EXPECT_EQ(PixelFormat::GetBitsPerPixel(row.id), row.bits);
        EXPECT_EQ(info.mRedMask, row.red);
        EXPECT_EQ(info.mGreenMask, row.green);
        EXPECT_EQ(info.mBlueMask, row.blue);
        EXPECT_EQ(info.mAlphaMask, row.alpha);
    }
    // Ids from outside the table read as the invalid format.
    for (int id : {-1, 21, 57, INT32_MIN, INT32_MAX})
    {
        EXPECT_STREQ(PixelFormat::GetInfo(id).mIdentifier, "INVALID_PIXELFORMAT");
        EXPECT_EQ(PixelFormat::GetBitsPerPixel(id), 0);
        EXPECT_FALSE(PixelFormat::IsValid(id));
    }
    EXPECT_FALSE(PixelFormat::IsValid(F::INVALID_PIXELFORMAT));
    // RGBE counts as valid although it has no masks and takes part in no conversion to another
    // format.
    EXPECT_TRUE(PixelFormat::IsValid(F::RGBE));
}

TEST(PixelFormat, RowBytesRoundUpToWholeBytes)
{
    struct Case
    {
        int width;
        int format;
        int expected;
    };
    // Five 4-bit pixels are 20 bits and need 3 bytes. A negative width and a size that does not
    // fit an int both give -1. The largest width at 4 bits still fits, at 1073741824 bytes, but
    // its bit count does not, so the calculation needs a wider type than int.
    const Case cases[] = {
        {5, F::INDEX_4, 3},
        {3, F::RGB_888, 9},
        {0, F::RGBA_8888, 0},
        {1, F::ALPHA_4, 1},
        {4, F::RGB_565, 8},
        {7, F::RGBE, 28},
        {9, F::INVALID_PIXELFORMAT, 0},
        {-1, F::RGBA_8888, -1},
        {INT32_MAX, F::INDEX_8, INT32_MAX},
        {INT32_MAX, F::RGBA_8888, -1},
        {INT32_MAX, F::INDEX_4, 1073741824},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(PixelFormat::GetRowBytes(c.width, c.format), c.expected) << c.width << " of " << c.format;
    }
}

TEST(PixelFormat, FromBitDepth)
{
    // Any depth other than 8, 16, 24 and 32 falls back to RGB_888_32; a depth of 4 does not select
    // an indexed format.
    const int cases[][2] = {{8, F::INDEX_8},     {16, F::RGB_565},   {24, F::RGB_888},   {32, F::RGBA_8888},
                            {15, F::RGB_888_32}, {0, F::RGB_888_32}, {4, F::RGB_888_32}, {-8, F::RGB_888_32}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(int32_t(PixelFormat::FromBitDepth(c[0])), c[1]) << c[0];
    }
}

// Every pair of the 21 formats: the documented pairs and the identity write the destination, all others leave it.
TEST(PixelFormat, ExactlyTheDocumentedPairsConvert)
{
    const int count = 9;
    // Nine pixels of 32 bits need 36 bytes, so the 64 bytes are enough for every source format.
    const Bytes src = Pattern(64, 7);
    // A palette of 256 entries covers every value an index byte can take, so no lookup falls
    // outside it.
    const Array<Colour> palette = MakePalette(256, 11);
    int supported = 0;
    for (int s = 0; s < F::kCount; ++s)
    {
        for (int d = 0; d < F::kCount; ++d)
        {
            SCOPED_TRACE(std::string(PixelFormat::GetInfo(s).mIdentifier) + " to " +
                         PixelFormat::GetInfo(d).mIdentifier);
            const Bytes out = Convert(d, s, src, count, 1, &palette);
            // A pair that does nothing leaves the fill in every byte. The fixed seeds make this
            // repeatable, so a converted row cannot match the fill on some runs and differ on
            // others.
            const bool changed = out != Bytes(out.size(), 0xA5);
            const bool documented = s == d || IsDocumentedPair(d, s);
            // Identity pairs are not counted, which keeps the total equal to the lengths of the
            // documented lists.
            supported += IsDocumentedPair(d, s) ? 1 : 0;
            // The invalid format has rows of no bytes: its identity copies nothing.
            EXPECT_EQ(changed, documented && d != F::INVALID_PIXELFORMAT);
        }
    }
    // The lists add up by source: 16 + 15 for the indexed formats, 5 + 4 + 2 for the alpha and
    // glow formats, 30 for 8888, 42 for 888X and RGB_888, 10 for RGB_888_REV, 18 for 5551, 28 for
    // 4444 and 565, and 18 for 555. Adding or removing a pair must change this number and the
    // lists together.
    EXPECT_EQ(supported, 188);
}

// Every documented pair against the rules worked out from the channel masks, over two rows of an odd pixel count.
TEST(PixelFormat, EveryDocumentedPairFollowsTheRules)
{
    // Eleven 4-bit pixels fill five and a half bytes, so the lone last nibble is covered, and the
    // second row must still begin on a whole byte.
    const int count = 11;
    const Array<Colour> palette = MakePalette(256, 3);
    for (int s = 0; s < F::kCount; ++s)
    {
        for (int d : DocumentedDestinations(s))
        {
            SCOPED_TRACE(std::string(PixelFormat::GetInfo(s).mIdentifier) + " to " +
                         PixelFormat::GetInfo(d).mIdentifier);
            const size_t srcRow = size_t(PixelFormat::GetRowBytes(count, s));
            const size_t dstRow = size_t(PixelFormat::GetRowBytes(count, d));
            // Each pair gets its own seed from both ids, so different pairs work on different
            // bytes.
            const Bytes src = Pattern(srcRow * 2, uint32_t(s * 31 + d));
            const Bytes out = Convert(d, s, src, count, 2, &palette);
            // The rows are compared one at a time, because the reference knows single rows only; a
            // wrong row step shows in the second comparison.
            EXPECT_EQ(Slice(out, 0, dstRow), ReferenceRow(d, s, src.data(), count, palette));
            EXPECT_EQ(Slice(out, dstRow, dstRow), ReferenceRow(d, s, src.data() + srcRow, count, palette));
        }
    }
}

// Where the destination holds every bit of the source, converting there and back gives the source again.
TEST(PixelFormat, LosslessPairsRoundTrip)
{
    // Counts the bits each format keeps for red, green, blue and alpha. A 32-bit format without an
    // alpha mask counts as having 8, because its fourth byte is carried along as alpha.
    auto precision = [](int f)
    {
        const PixelFormat::Info& info = PixelFormat::GetInfo(f);
        const int alpha = info.mAlphaMask ? std::popcount(info.mAlphaMask) : (info.mBitsPerPixel == 32 ? 8 : 0);
        return std::vector<int>{std::popcount(info.mRedMask), std::popcount(info.mGreenMask),
                                std::popcount(info.mBlueMask), alpha};
    };
    const int count = 13;
    int trips = 0;
    for (int a : kColourFormats)
    {
        for (int b : DocumentedDestinations(a))
        {
            // The way back must be documented too; alpha and indexed destinations are left to
            // other checks.
            if (!IsColour(b) || !IsDocumentedPair(a, b))
            {
                continue;
            }
            const std::vector<int> pa = precision(a);
            const std::vector<int> pb = precision(b);
            bool lossless = true;
            for (int i = 0; i < 4; ++i)
            {
                // One narrower channel is enough to lose data. RGBA_5551 into RGB_555 is skipped
                // for its alpha, even though the bit itself would survive.
                lossless = lossless && pb[size_t(i)] >= pa[size_t(i)];
            }
            if (!lossless)
            {
                continue;
            }
            SCOPED_TRACE(std::string(PixelFormat::GetInfo(a).mIdentifier) + " by " +
                         PixelFormat::GetInfo(b).mIdentifier);
            Bytes src = Pattern(size_t(PixelFormat::GetRowBytes(count, a)), uint32_t(a * 7 + b));
            if (a == F::RGB_555 || a == F::RGB_555_REV)
            {
                // The top bit of a 555 pixel is no channel; through a format with channels of its own it is cleared.
                for (size_t i = 1; i < src.size(); i += 2)
                {
                    src[i] &= 0x7F;
                }
            }
            const Bytes there = Convert(b, a, src, count, 1, nullptr);
            // No palette is needed, as neither side is indexed.
            EXPECT_EQ(Convert(a, b, there, count, 1, nullptr), src);
            ++trips;
        }
    }
    // Guards against a filter that skips nearly everything and so lets the loop pass without
    // testing.
    EXPECT_GT(trips, 60);

    // The alpha-only formats come back from RGBA_8888.
    const Bytes alpha4 = {0x3A, 0xF0, 0x05};
    // Six pixels fill three bytes exactly. A nibble goes out times 17 and comes back as the high
    // nibble, so 0xA becomes 170 and then 0xA again.
    EXPECT_EQ(
        Convert(F::ALPHA_4, F::RGBA_8888, Convert(F::RGBA_8888, F::ALPHA_4, alpha4, 6, 1, nullptr), 6, 1, nullptr),
        alpha4);
    const Bytes alpha8 = {0, 1, 127, 128, 255};
    EXPECT_EQ(Convert(F::ALPHA_8, F::RGBA_8888_REV, Convert(F::RGBA_8888_REV, F::ALPHA_8, alpha8, 5, 1, nullptr), 5, 1,
                      nullptr),
              alpha8);
}

TEST(PixelFormat, ExactValuesOfSingleConversions)
{
    Array<Colour> palette;
    palette.Add(Colour(0x11, 0x22, 0x33, 0x44));
    palette.Add(Colour(30, 20, 10, 40)); // red 30, green 20, blue 10, alpha 40
    palette.Add(Colour(3, 2, 1, 4));
    // The zero alpha separates destinations that keep an entry's alpha from those that write
    // opaque, and blue 0xE7 gives a recognisable value where blue is used as alpha.
    palette.Add(Colour(200, 100, 0xE7, 0)); // alpha 0
    struct Case
    {
        const char* what;
        int src;
        int dst;
        int count;
        Bytes in;
        Bytes expected;
    };
    // The expected bytes are worked by hand and do not depend on ReferenceRow. For RGBA_8888 {255,
    // 128, 7, 200} into RGBA_5551, red is 31, green 16 << 5 = 0x200, blue 7 >> 3 = 0, and alpha
    // 200 sets 0x8000. The word is 0x821F, stored as 0x1F, 0x82.
    const Case cases[] = {
        {"565 white widens with zero low bits", F::RGB_565, F::RGBA_8888, 1, {0xFF, 0xFF}, {248, 252, 248, 255}},
        {"565 to its reverse order", F::RGB_565, F::RGB_565_REV, 1, {0x1F, 0x00}, {0x00, 0xF8}},
        {"8888 truncates into 5551", F::RGBA_8888, F::RGBA_5551, 1, {255, 128, 7, 200}, {0x1F, 0x82}},
        {"8888 alpha below 128 clears the 5551 bit", F::RGBA_8888, F::RGBA_5551, 1, {0, 0, 0, 127}, {0x00, 0x00}},
        {"8888_REV alpha nibble into 4444", F::RGBA_8888_REV, F::RGBA_4444, 1, {0x10, 0x20, 0x30, 0x9F}, {0x23, 0x91}},
        {"24 bits to 32 adds 255", F::RGB_888, F::RGB_888_32_REV, 1, {1, 2, 3}, {3, 2, 1, 255}},
        {"32 bits to 24 drops the fourth byte", F::RGBA_8888_REV, F::RGB_888, 1, {1, 2, 3, 4}, {3, 2, 1}},
        {"24 bits into 5551 sets the alpha bit", F::RGB_888, F::RGBA_5551, 1, {0, 0, 0}, {0x00, 0x80}},
        {"24 bits into 4444 sets the alpha nibble", F::RGB_888, F::RGBA_4444, 1, {0xFF, 0, 0}, {0x0F, 0xF0}},
        {"fourth byte of 888X travels as alpha", F::RGB_888_32, F::RGBA_4444_REV, 1, {0, 0, 0, 0x5F}, {0, 0x50}},
        {"888X to 565 loses the fourth byte", F::RGB_888_32_REV, F::RGB_565, 1, {0xFF, 0xFF, 0xFF, 0}, {0xFF, 0xFF}},
        {"8888 into 555 leaves bit 15 clear", F::RGBA_8888, F::RGB_555, 1, {0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0x7F}},
        {"5551 alpha bit widens to 0 or 255",
         F::RGBA_5551,
         F::RGBA_8888,
         2,
         {0x00, 0x80, 0x00, 0x00},
         {0, 0, 0, 255, 0, 0, 0, 0}},
        {"4444 alpha nibble widens by shifting", F::RGBA_4444, F::RGBA_8888, 1, {0xFF, 0xFF}, {240, 240, 240, 240}},
        {"555 bit 15 does not reach 8888",
         F::RGB_555,
         F::RGBA_8888,
         2,
         {0x00, 0x80, 0x00, 0x00},
         {0, 0, 0, 255, 0, 0, 0, 255}},
        {"555 keeps bit 15 into 5551_REV",
         F::RGB_555,
         F::RGBA_5551_REV,
         2,
         {0x1F, 0x80, 0x1F, 0x00},
         {0x00, 0xFC, 0x00, 0x7C}},
        {"555 copies raw into 5551", F::RGB_555, F::RGBA_5551, 1, {0x1F, 0x00}, {0x1F, 0x00}},
        {"5551 keeps bit 15 into 555_REV", F::RGBA_5551, F::RGB_555_REV, 1, {0x00, 0x80}, {0x00, 0x80}},
        {"alpha 4 to 8888: white with the nibble times 17",
         F::ALPHA_4,
         F::RGBA_8888,
         3,
         {0x3A, 0x05},
         {255, 255, 255, 170, 255, 255, 255, 51, 255, 255, 255, 85}},
        {"alpha 4 to alpha 8", F::ALPHA_4, F::ALPHA_8, 3, {0x3A, 0x05}, {0xAA, 0x33, 0x55}},
        {"alpha 4 into 4444 sets every colour bit", F::ALPHA_4, F::RGBA_4444_REV, 2, {0x3A}, {0xFF, 0xAF, 0xFF, 0x3F}},
        {"alpha 8 into 4444 keeps the top nibble", F::ALPHA_8, F::RGBA_4444, 1, {0x9F}, {0xFF, 0x9F}},
        {"alpha 8 to 8888_REV", F::ALPHA_8, F::RGBA_8888_REV, 1, {0x42}, {255, 255, 255, 0x42}},
        {"8888 to alpha 4, lone last pixel in a low nibble",
         F::RGBA_8888,
         F::ALPHA_4,
         3,
         {0, 0, 0, 0xA0, 0, 0, 0, 0x3F, 0, 0, 0, 0x5F},
         {0x3A, 0x05}},
        {"8888_REV to alpha 8", F::RGBA_8888_REV, F::ALPHA_8, 1, {1, 2, 3, 4}, {4}},
        {"888X to alpha 8 takes the first byte", F::RGB_888_32_REV, F::ALPHA_8, 1, {1, 2, 3, 4}, {1}},
        {"888_REV to alpha 8 takes the first byte", F::RGB_888_REV, F::ALPHA_8, 2, {1, 2, 3, 4, 5, 6}, {1, 4}},
        {"index 4 with its entry's alpha into 8888", F::INDEX_4, F::RGBA_8888, 2, {0x21}, {30, 20, 10, 40, 3, 2, 1, 4}},
        {"index 4 to index 8, odd count", F::INDEX_4, F::INDEX_8, 3, {0x21, 0xF3}, {1, 2, 3}},
        {"index 4 to alpha 4, the high nibble of a lone last byte kept",
         F::INDEX_4,
         F::ALPHA_4,
         3,
         {0x31, 0x52},
         {0xE0, 0x50}},
        {"index 8 entry alpha 0 reaches 8888", F::INDEX_8, F::RGBA_8888, 1, {3}, {200, 100, 0xE7, 0}},
        {"index 8 entry alpha 0 sets the 5551 bit", F::INDEX_8, F::RGBA_5551, 1, {3}, {0x99, 0xF1}},
        {"index 8 entry alpha 0 sets the 4444 nibble", F::INDEX_8, F::RGBA_4444, 1, {3}, {0x6C, 0xFE}},
        {"index 8 entry alpha 0 sets the 888X byte", F::INDEX_8, F::RGB_888_32, 1, {3}, {200, 100, 0xE7, 255}},
        {"index 8 to alpha 8 takes the blue byte", F::INDEX_8, F::ALPHA_8, 2, {0, 3}, {0x33, 0xE7}},
        {"glow 8 is an index", F::GLOW_8, F::RGBA_8888_REV, 1, {1}, {10, 20, 30, 40}},
    };
    for (const Case& c : cases)
    {
        // A wrong row size shows as well, since the comparison covers the length of the vectors.
        EXPECT_EQ(Convert(c.dst, c.src, c.in, c.count, 1, &palette), c.expected) << c.what;
    }
}

TEST(PixelFormat, UnsupportedPairLeavesTheDestination)
{
    const Bytes src = {0xFF, 0xFF, 0x12, 0x34};
    // Formats of equal size are not treated as interchangeable: 565 into 5551 has no conversion,
    // and all four bytes keep the fill.
    EXPECT_EQ(Convert(F::RGBA_5551, F::RGB_565, src, 2, 1, nullptr), Bytes(4, 0xA5));
    EXPECT_EQ(Convert(F::RGBA_4444, F::RGB_888_REV, Bytes(6, 1), 2, 1, nullptr), Bytes(4, 0xA5));
    EXPECT_EQ(Convert(F::RGB_555, F::RGB_565, src, 2, 1, nullptr), Bytes(4, 0xA5));
    EXPECT_EQ(Convert(F::RGBA_8888, F::RGBE, Bytes(8, 1), 2, 1, nullptr), Bytes(8, 0xA5));
    // Ids outside the table convert nothing, not even to themselves.
    Bytes out(8, 0xA5);
    // Called directly instead of through Convert, so that the destination has eight bytes to watch
    // whatever size an unknown id is given.
    ConvertPixels(out.data(), 2, 1, 0, 57, src.data(), 0, 57, nullptr, false);
    EXPECT_EQ(out, Bytes(8, 0xA5));
}

// Each row converter over every count up to past two unrolled steps, in buffers of exactly the row's size.
TEST(PixelFormat, EveryCountConvertsWithinTheRow)
{
    // Here each pair is source then destination. They cover narrowing, widening, palette lookup
    // and 4-bit packing on either side.
    const int pairs[][2] = {{F::RGBA_8888, F::RGB_565}, {F::RGB_888, F::RGBA_5551_REV}, {F::INDEX_8, F::RGBA_8888_REV},
                            {F::INDEX_4, F::RGB_888},   {F::RGBA_8888_REV, F::RGB_888}, {F::INDEX_4, F::ALPHA_4},
                            {F::RGBA_8888, F::ALPHA_4}, {F::ALPHA_4, F::RGBA_4444}};
    const Array<Colour> palette = MakePalette(256, 5);
    for (const auto& pair : pairs)
    {
        // Small counts reach the leftover pixels after an unrolled loop, and odd ones the
        // half-filled byte of the 4-bit formats.
        for (int count = 0; count <= 17; ++count)
        {
            SCOPED_TRACE(std::string(PixelFormat::GetInfo(pair[0]).mIdentifier) + " to " +
                         PixelFormat::GetInfo(pair[1]).mIdentifier + ", count " + std::to_string(count));
            const Bytes src = Pattern(size_t(PixelFormat::GetRowBytes(count, pair[0])), uint32_t(count));
            const Bytes out = Convert(pair[1], pair[0], src, count, 1, &palette, 0);
            // A count of 0 gives buffers without bytes; what is tested is that the call returns
            // without touching them.
            if (count == 0)
            {
                EXPECT_TRUE(out.empty());
                continue;
            }
            EXPECT_EQ(out, ReferenceRow(pair[1], pair[0], src.data(), count, palette));
        }
    }
}

TEST(PixelFormat, StridesLeaveTheBytesBetweenRows)
{
    // Two rows of two RGB_565 pixels, 6 bytes apart, into RGBA_8888 rows 10 bytes apart.
    const Bytes src = {0xFF, 0xFF, 0x00, 0x00, 0xEE, 0xEE, 0x1F, 0x00, 0xE0, 0x07};
    // The last row needs no padding after it, so the size is 10 + 8 = 18 and not 20; the source
    // likewise ends after 6 + 4 bytes.
    Bytes out(18, 0xA5);
    ConvertPixels(out.data(), 2, 2, 10, F::RGBA_8888, src.data(), 6, F::RGB_565, nullptr, false);
    // The two 0xA5 bytes are the gap after the first row and must survive. The skipped 0xEE bytes
    // of the source must not show up anywhere.
    const Bytes expected = {248, 252, 248, 255, 0, 0, 0, 255, 0xA5, 0xA5, 248, 0, 0, 255, 0, 252, 0, 255};
    EXPECT_EQ(out, expected);

    // A zero size converts nothing.
    Bytes untouched(8, 0xA5);
    ConvertPixels(untouched.data(), 0, 2, 0, F::RGBA_8888, src.data(), 0, F::RGB_565, nullptr, false);
    ConvertPixels(untouched.data(), 2, 0, 0, F::RGBA_8888, src.data(), 0, F::RGB_565, nullptr, false);
    // A negative width has to be refused as well; turned into an unsigned size it would run far
    // past the buffer.
    ConvertPixels(untouched.data(), -2, 1, 0, F::RGBA_8888, src.data(), 0, F::RGB_565, nullptr, false);
    EXPECT_EQ(untouched, Bytes(8, 0xA5));
}

TEST(PixelFormat, ConvertsABufferIntoItself)
{
    // Red and blue swap in place, rows advancing by the same stride.
    Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    ConvertPixels(pixels.data(), 2, 2, 0, F::RGBA_8888_REV, pixels.data(), 0, F::RGBA_8888, nullptr, false);
    EXPECT_EQ(pixels, (Bytes{3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12, 15, 14, 13, 16}));

    // Forced through a row copy, the same.
    ConvertPixels(pixels.data(), 4, 1, 0, F::RGBA_8888, pixels.data(), 0, F::RGBA_8888_REV, nullptr, true);
    EXPECT_EQ(pixels, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));

    // 4-bit indices widened to bytes in place: each row is read aside before the wider row overwrites it.
    Array<Colour> palette;
    // The buffer is sized for the four widened bytes, while only the first two hold source data.
    // The palette stays empty because indices are copied without a lookup.
    Bytes buffer = {0x21, 0x43, 0, 0};
    ConvertPixels(buffer.data(), 4, 1, 0, F::INDEX_8, buffer.data(), 0, F::INDEX_4, &palette, false);
    EXPECT_EQ(buffer, (Bytes{1, 2, 3, 4}));
}

TEST(PixelFormat, IndicesBeyondThePaletteReadColourZero)
{
    Array<Colour> shortPalette;
    shortPalette.Add(Colour(1, 2, 3, 4));
    const Bytes src = {0, 200};
    // The missing entry reads as 0 in all four channels, so its alpha is 0 and not the opaque 255.
    EXPECT_EQ(Convert(F::RGBA_8888, F::INDEX_8, src, 2, 1, &shortPalette), (Bytes{1, 2, 3, 4, 0, 0, 0, 0}));
    EXPECT_EQ(Convert(F::RGBA_8888, F::INDEX_8, src, 2, 1, nullptr), (Bytes{0, 0, 0, 0, 0, 0, 0, 0}));
    // Pixel 0 finds entry (1, 2, 3), but these values are too small for 565: 1 >> 3, 2 >> 2 and 3
    // >> 3 are all 0. Pixel 1 has index 1, past the end, and gives 0 too.
    EXPECT_EQ(Convert(F::RGB_565, F::INDEX_4, Bytes{0x10}, 2, 1, &shortPalette), (Bytes{0, 0, 0, 0}));
}

// Each channel moves by alpha * (source - destination) / 256. Alpha 255 has to be a case of its
// own: going from 1 to 9 the formula gives 1 + 2040 / 256 = 8, but the source value 9 is expected.
TEST(PixelFormat, BlendsSourceAlphaOverEveryBlendableFormat)
{
    struct Case
    {
        const char* what;
        int dst;
        Bytes before;
        Bytes source; // red, green, blue, alpha
        Bytes after;
    };
    // For 32-bit destinations the fourth byte is never blended. Of the 16-bit formats, 5551 and
    // 555 end with bit 15 clear, while 4444 ends with a full alpha nibble.
    const Case cases[] = {
        {"alpha 0 leaves the pixel", F::RGBA_8888, {1, 2, 3, 4}, {200, 200, 200, 0}, {1, 2, 3, 4}},
        {"alpha 255 stores the source, the fourth byte stays",
         F::RGBA_8888,
         {1, 2, 3, 4},
         {9, 8, 7, 255},
         {9, 8, 7, 4}},
        {"888X shares the 8888 row", F::RGB_888_32, {1, 2, 3, 4}, {9, 8, 7, 255}, {9, 8, 7, 4}},
        {"reverse order", F::RGBA_8888_REV, {1, 2, 3, 4}, {9, 8, 7, 255}, {7, 8, 9, 4}},
        {"partial alpha moves towards the source",
         F::RGBA_8888,
         {100, 200, 10, 77},
         {200, 100, 0, 128},
         // 100 + 128 * 100 / 256 = 150; 200 - 12800 / 256 = 150; 10 - 1280 / 256 = 5
         {150, 150, 5, 77}},
        {"the division rounds towards zero",
         F::RGB_888_32_REV,
         {10, 1, 0, 9},
         {1, 0, 0, 200},
         // blue 10 + (200 * -10) / 256 = 10 - 7 = 3; green 1 + (-200 / 256) = 1; red 0 + 200 / 256 = 0
         {3, 1, 0, 9}},
        {"24 bits", F::RGB_888, {10, 20, 30}, {110, 20, 30, 64}, {35, 20, 30}},
        {"24 bits reversed", F::RGB_888_REV, {10, 20, 30}, {1, 2, 3, 255}, {3, 2, 1}},
        {"565 truncates after blending",
         F::RGB_565,
         {0x1F, 0x00},
         {0, 0, 0, 128},
         // red 248 - 124 = 124 -> 15
         {0x0F, 0x00}},
        {"565 reversed, opaque", F::RGB_565_REV, {0, 0}, {255, 255, 7, 255}, {0xE0, 0xFF}},
        {"5551 loses bit 15", F::RGBA_5551, {0x00, 0x80}, {255, 0, 0, 255}, {0x1F, 0x00}},
        {"555 reversed shares the 5551 rule", F::RGB_555_REV, {0x00, 0x80}, {0, 0, 255, 255}, {0x1F, 0x00}},
        {"5551 reversed, partial", F::RGBA_5551_REV, {0x00, 0x80}, {0, 0, 248, 128}, {0x0F, 0x00}},
        {"4444 becomes opaque", F::RGBA_4444, {0x00, 0x00}, {0xF0, 0x80, 0x10, 255}, {0x8F, 0xF1}},
        {"4444 reversed, partial", F::RGBA_4444_REV, {0x00, 0x00}, {0xF0, 0, 0, 128}, {0x00, 0xF7}},
        {"alpha formats are not blended", F::ALPHA_8, {5}, {9, 9, 9, 255}, {5}},
        {"indexed formats are not blended", F::INDEX_8, {5}, {9, 9, 9, 255}, {5}},
        {"RGBE is not blended", F::RGBE, {1, 2, 3, 4}, {9, 9, 9, 255}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases)
    {
        // Blending reads the destination, so each case starts from a fresh copy of its pixel.
        Bytes pixel = c.before;
        BlendPixels(pixel.data(), 1, 1, 0, c.dst, c.source.data(), 0, F::RGBA_8888);
        EXPECT_EQ(pixel, c.after) << c.what;
    }
}

TEST(PixelFormat, BlendWalksRowsByTheirStrides)
{
    // Two rows of one RGB_565 pixel, 4 bytes apart; the source packed as RGBA_8888 when its stride is 0.
    Bytes dst = {0, 0, 0xA5, 0xA5, 0, 0};
    const Bytes src = {255, 0, 0, 255, 0, 255, 0, 255};
    BlendPixels(dst.data(), 1, 2, 4, F::RGB_565, src.data(), 0, F::RGBA_8888);
    EXPECT_EQ(dst, (Bytes{0x1F, 0x00, 0xA5, 0xA5, 0xE0, 0x07}));

    Bytes untouched = {0, 0};
    // A height of 0 writes nothing, even though the source pixel is opaque.
    BlendPixels(untouched.data(), 1, 0, 0, F::RGB_565, src.data(), 0, F::RGBA_8888);
    EXPECT_EQ(untouched, (Bytes{0, 0}));
}

// The destination column times the ratio of widths gives a source column and a fraction of 0 to
// 255; the fraction selects the weight of the right-hand neighbour. All four bytes are filtered
// alike, which the constant fourth byte of 7 passes through unchanged.
TEST(PixelFormat, ResampleStretchesWithCosineWeights)
{
    // 2 x 1 to 4 x 1: columns 0, 0, 1, 1 with fractions 0, 128, 0, 128; weight 128 at fraction 128.
    const Bytes src = {0, 100, 255, 7, 255, 0, 0, 7};
    Bytes out(16, 0xA5);
    // Strides are in bytes. The last column has a fraction of 128 but no neighbour to its right,
    // so it repeats the last source pixel.
    ResamplePixels32(out.data(), 4, 1, 16, src.data(), 2, 1, 8);
    // 0 + (128 * 255) >> 8 = 127; 100 + (128 * -100) >> 8 = 50; 255 + (128 * -255) >> 8 = 255 - 128 (rounded down).
    const Bytes expected = {0, 100, 255, 7, 127, 50, 127, 7, 255, 0, 0, 7, 255, 0, 0, 7};
    EXPECT_EQ(out, expected);

    // Down by two: every other column, no weights.
    const Bytes wide = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4};
    Bytes half(8, 0);
    // Strides of 0 mean packed rows here as well. The step is two whole columns, so every fraction
    // is 0 and columns 0 and 2 are copied.
    ResamplePixels32(half.data(), 2, 1, 0, wide.data(), 4, 1, 0);
    EXPECT_EQ(half, (Bytes{1, 1, 1, 1, 3, 3, 3, 3}));

    // 1 x 2 to 1 x 4 vertically, rows of the destination 8 bytes apart; the padding stays.
    const Bytes column = {0, 0, 0, 0, 255, 255, 255, 255};
    Bytes tall(32, 0xA5);
    ResamplePixels32(tall.data(), 1, 4, 8, column.data(), 1, 2, 4);
    for (int y = 0; y < 4; ++y)
    {
        // Row 1 lies halfway between the two source rows and gives (128 * 255) >> 8 = 127. Row 3
        // also has a fraction of 128 but no row below it, so it stays at 255.
        const uint8_t value = y == 0 ? 0 : (y == 1 ? 127 : 255);
        EXPECT_EQ(Slice(tall, size_t(8 * y), 4), Bytes(4, value)) << y;
        EXPECT_EQ(Slice(tall, size_t(8 * y + 4), 4), Bytes(4, 0xA5)) << y;
    }
}

TEST(PixelFormat, ResampleWeightsRunFromZeroTo255)
{
    // A 256-step ramp: destination column x samples fraction x between a black and a white pixel, so the result
    // is (w[x] × 255) >> 8.
    const Bytes src = {0, 0, 0, 0, 255, 255, 255, 255};
    Bytes out(size_t(512) * 4, 0);
    // Two columns stretched to 512 advance by 1/256 of a column each step, so the first 256
    // results run through every fraction once.
    ResamplePixels32(out.data(), 512, 1, 0, src.data(), 2, 1, 0);
    auto weightedAt = [&](int x) { return int(out[size_t(4 * x)]); };
    EXPECT_EQ(weightedAt(0), 0);
    EXPECT_EQ(weightedAt(128), (128 * 255) >> 8);
    // The largest weight is 255 out of 256, so the result is 254; full white comes at column 256,
    // which falls exactly on the second pixel.
    EXPECT_EQ(weightedAt(255), (255 * 255) >> 8);
    EXPECT_EQ(weightedAt(256), 255);
    for (int x = 1; x < 256; ++x)
    {
        // The weights follow a cosine curve, so the steps differ in size, but the ramp must never
        // fall.
        EXPECT_LE(weightedAt(x - 1), weightedAt(x)) << x;
    }
    EXPECT_EQ(weightedAt(511), 255);
}

TEST(PixelFormat, ResampleOfNoSizeDoesNothing)
{
    const Bytes src(16, 9);
    Bytes out(16, 0xA5);
    // The three calls refuse a different size each: destination width 0, source width 0 and a
    // negative destination height.
    ResamplePixels32(out.data(), 0, 1, 0, src.data(), 2, 2, 0);
    ResamplePixels32(out.data(), 2, 2, 0, src.data(), 0, 2, 0);
    ResamplePixels32(out.data(), 2, -1, 0, src.data(), 2, 2, 0);
    EXPECT_EQ(out, Bytes(16, 0xA5));
}

TEST(PixelFormat, ReadPixelReturnsAColourAndMovesTheCursor)
{
    // INDEX_8 palette entries of 16 bytes: blue, green and red words, then one unused.
    const uint32_t palette[] = {0x111, 0x122, 0x133, 0, 0xFF04, 0x05, 0x06, 0x07};
    struct Case
    {
        const char* what;
        int format;
        Bytes bytes;
        Colour expected;
        // How far the cursor must move in bytes; 0 for formats that are refused, where the colour
        // is opaque black.
        int advance;
    };
    // Reading differs from converting to RGBA_8888: alpha is taken from the 8888 formats and
    // ALPHA_8, while 5551, 4444 and the fourth byte of 888X are reported as opaque.
    const Case cases[] = {
        {"alpha 8", F::ALPHA_8, {0x40}, Colour(255, 255, 255, 0x40), 1},
        {"8888", F::RGBA_8888, {1, 2, 3, 4}, Colour(1, 2, 3, 4), 4},
        {"8888_REV", F::RGBA_8888_REV, {1, 2, 3, 4}, Colour(3, 2, 1, 4), 4},
        {"888X ignores its fourth byte", F::RGB_888_32, {1, 2, 3, 4}, Colour(1, 2, 3, 255), 4},
        {"888X_REV", F::RGB_888_32_REV, {1, 2, 3, 4}, Colour(3, 2, 1, 255), 4},
        {"888", F::RGB_888, {1, 2, 3}, Colour(1, 2, 3, 255), 3},
        {"888_REV", F::RGB_888_REV, {1, 2, 3}, Colour(3, 2, 1, 255), 3},
        {"5551 alpha bit is not read", F::RGBA_5551, {0x1F, 0x00}, Colour(248, 0, 0, 255), 2},
        {"5551_REV", F::RGBA_5551_REV, {0x1F, 0x80}, Colour(0, 0, 248, 255), 2},
        {"4444 alpha nibble is not read", F::RGBA_4444, {0x21, 0x03}, Colour(0x10, 0x20, 0x30, 255), 2},
        {"4444_REV", F::RGBA_4444_REV, {0x21, 0xF3}, Colour(0x30, 0x20, 0x10, 255), 2},
        {"565", F::RGB_565, {0xFF, 0xFF}, Colour(248, 252, 248, 255), 2},
        {"565_REV", F::RGB_565_REV, {0x00, 0xF8}, Colour(248, 0, 0, 255), 2},
        {"555", F::RGB_555, {0xE0, 0x83}, Colour(0, 248, 0, 255), 2},
        {"555_REV", F::RGB_555_REV, {0x00, 0x7C}, Colour(248, 0, 0, 255), 2},
        // red (32.5 / 128) × 255 = 64.7, green (64.5 / 128) × 255 = 128.5, blue above 1 saturates
        {"RGBE", F::RGBE, {128, 64, 32, 129}, Colour(64, 128, 255, 255), 4},
        {"RGBE exponent 0 is black", F::RGBE, {128, 64, 32, 0}, Colour(0, 0, 0, 255), 4},
        {"index 8 takes the low byte of each word", F::INDEX_8, {1}, Colour(6, 5, 4, 255), 1},
        {"index 8 beyond the palette", F::INDEX_8, {2}, Colour(0, 0, 0, 255), 1},
        {"index 4 is not read", F::INDEX_4, {0x11}, Colour(0, 0, 0, 255), 0},
        {"alpha 4 is not read", F::ALPHA_4, {0x11}, Colour(0, 0, 0, 255), 0},
        {"glow 8 is not read", F::GLOW_8, {0x11}, Colour(0, 0, 0, 255), 0},
        {"the invalid format is not read", F::INVALID_PIXELFORMAT, {0x11}, Colour(0, 0, 0, 255), 0},
        {"an id outside the table is not read", 99, {0x11}, Colour(0, 0, 0, 255), 0},
    };
    for (const Case& c : cases)
    {
        const uint8_t* cursor = c.bytes.data();
        // The cursor is passed by address so that the call can advance it; the last argument is
        // the number of palette entries, which makes index 2 the first one out of range.
        const Colour colour = ReadPixel(&cursor, c.format, palette, 2);
        EXPECT_EQ(colour.GetValue(), c.expected.GetValue()) << c.what;
        // Checked for every case, because a caller reading pixels in sequence would lose its place
        // after a single wrong step.
        EXPECT_EQ(cursor - c.bytes.data(), c.advance) << c.what;
    }
}

TEST(PixelFormat, RgbeDecodesWithTheSharedExponent)
{
    struct Case
    {
        Bytes pixel; // blue, green, red, exponent
        float red, green, blue;
    };
    // A component is (byte + 0.5) * 2^(exponent - 136), so exponent 136 gives 2.5 for a byte of 2.
    // Exponent 0 is black without the added half. Exponent 1 lands below the smallest normal float
    // and 255 close to the largest, so the scale must neither vanish nor overflow.
    const Case cases[] = {
        {{0, 1, 2, 0}, 0.0f, 0.0f, 0.0f},
        {{0, 1, 2, 136}, 2.5f, 1.5f, 0.5f},
        {{255, 0, 0, 137}, 1.0f, 1.0f, 511.0f},
        {{0, 0, 0, 128}, 0.5f / 256.0f, 0.5f / 256.0f, 0.5f / 256.0f},
        {{0, 0, 1, 1}, 1.5f * 0x1p-135f, 0.5f * 0x1p-135f, 0.5f * 0x1p-135f},
        {{0, 0, 255, 255}, 255.5f * 0x1p119f, 0.5f * 0x1p119f, 0.5f * 0x1p119f},
    };
    for (const Case& c : cases)
    {
        float rgb[3] = {-1, -1, -1};
        RgbeToFloats(rgb, c.pixel.data());
        // Exact comparison is sound: the mantissas are short and scaling by a power of two does
        // not round them.
        EXPECT_EQ(rgb[0], c.red);
        EXPECT_EQ(rgb[1], c.green);
        EXPECT_EQ(rgb[2], c.blue);
    }
}

TEST(PixelFormat, PaletteLayoutsReadAndWrite)
{
    // Eight bytes hold two entries of the widest layout; the three-byte layouts use the first six.
    const uint8_t source[] = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Case
    {
        int layout;
        Colour first;
        Colour second;
        Bytes written; // the two entries written back in the same layout
    };
    // The x layouts ignore the fourth byte on reading and set alpha to 255, so 255 and not 4 is
    // written back. kPaletteColours follows the memory order of Colour: blue, green, red, alpha.
    // Layout numbers outside the known range behave like kPaletteRgb.
    const Case cases[] = {
        {kPaletteRgb, Colour(1, 2, 3, 255), Colour(4, 5, 6, 255), {1, 2, 3, 4, 5, 6}},
        {kPaletteRgbx, Colour(1, 2, 3, 255), Colour(5, 6, 7, 255), {1, 2, 3, 255, 5, 6, 7, 255}},
        {kPaletteBgr, Colour(3, 2, 1, 255), Colour(6, 5, 4, 255), {1, 2, 3, 4, 5, 6}},
        {kPaletteBgrx, Colour(3, 2, 1, 255), Colour(7, 6, 5, 255), {1, 2, 3, 255, 5, 6, 7, 255}},
        {kPaletteRgba, Colour(1, 2, 3, 4), Colour(5, 6, 7, 8), {1, 2, 3, 4, 5, 6, 7, 8}},
        {kPaletteColours, Colour(3, 2, 1, 4), Colour(7, 6, 5, 8), {1, 2, 3, 4, 5, 6, 7, 8}},
        {6, Colour(1, 2, 3, 255), Colour(4, 5, 6, 255), {1, 2, 3, 4, 5, 6}},
        {-1, Colour(1, 2, 3, 255), Colour(4, 5, 6, 255), {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases)
    {
        // Starting with five entries shows that the palette is cut to the two that are set, not
        // merely overwritten at the front.
        Array<Colour> palette(5, Colour(9, 9, 9, 9));
        SetPaletteColours(palette, source, 2, c.layout);
        ASSERT_EQ(palette.GetCount(), 2) << c.layout;
        EXPECT_EQ(palette[0].GetValue(), c.first.GetValue()) << c.layout;
        EXPECT_EQ(palette[1].GetValue(), c.second.GetValue()) << c.layout;
        Bytes written(c.written.size(), 0xA5);
        GetPaletteColours(palette, written.data(), 2, c.layout);
        EXPECT_EQ(written, c.written) << c.layout;
    }

    // Layouts 1 and 3 write the entry's alpha.
    Array<Colour> translucent;
    translucent.Add(Colour(1, 2, 3, 77));
    Bytes four(4, 0);
    GetPaletteColours(translucent, four.data(), 1, kPaletteBgrx);
    EXPECT_EQ(four, (Bytes{3, 2, 1, 77}));

    // A negative count changes nothing.
    SetPaletteColours(translucent, source, -1, kPaletteRgb);
    // The entry from above is still there, so a negative count does not empty the palette either.
    EXPECT_EQ(translucent.GetCount(), 1);
}

TEST(PixelFormat, PaletteWritesBeyondItsEntriesAreZeroAndReported)
{
    HostReportCapture reports;
    Array<Colour> palette;
    palette.Add(Colour(1, 2, 3, 4));
    // Nine bytes are three entries of three bytes, but the palette has a single one.
    Bytes out(9, 0xA5);
    GetPaletteColours(palette, out.data(), 3, kPaletteRgb);
    EXPECT_EQ(out, (Bytes{1, 2, 3, 0, 0, 0, 0, 0, 0}));
    // Two entries are missing and still there is one report, so it is made per call and not per
    // entry.
    EXPECT_EQ(HostReportCapture::Reports().size(), 1u);
}

namespace
{

// A stream over bytes with the engine stream's reading interface and sticky error flag.
// A reading stream over bytes that counts its reads and can claim a length other than what it holds, as a file that
// shrank after it was measured.
class ByteStream : public Stream
{
public:
    explicit ByteStream(Bytes bytes) : mBytes(std::move(bytes)) {}

    bool Write(const void*, uint32_t) override { return false; }
    bool Read(void* data, uint32_t count) override
    {
        // Counted before any check, so that failed attempts are seen too and a count of 0 proves
        // that no read was tried.
        ++mReads;
        // The position never passes the size, so the subtraction cannot wrap; adding count to the
        // position instead could overflow. Once the error is set every later read fails, and a
        // failed read copies nothing and leaves the position alone.
        if (HasError() || count > mBytes.size() - mPosition)
        {
            SetError();
            return false;
        }
        std::memcpy(data, mBytes.data() + mPosition, count);
        mPosition += count;
        return true;
    }
    bool Skip(int64_t) override { return false; }
    // Limiting the position to the size keeps the rule that Read depends on.
    uint64_t Seek(uint64_t position) override { return mPosition = std::min<uint64_t>(position, mBytes.size()); }
    uint64_t GetPos() override { return mPosition; }
    // Reports the claimed length where one is set, while Read goes on checking against the bytes
    // really held.
    uint64_t GetLength() override { return mLength >= 0 ? uint64_t(mLength) : mBytes.size(); }
    bool IsEOF() override { return mPosition >= mBytes.size(); }

    // A negative value means that the true size is reported.
    int64_t mLength = -1;
    int mReads = 0;

private:
    Bytes mBytes;
    size_t mPosition = 0;
};

} // namespace

TEST(PixelFormat, ReadPaletteTakesACountAndRgbaEntries)
{
    // The count is four bytes, little-endian, followed by four bytes for each entry. The last byte
    // belongs to whatever comes next and must stay unread, which leaves the position at 4 + 2 * 4
    // = 12.
    ByteStream stream({2, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0xEE});
    Array<Colour> palette;
    ReadPalette(stream, palette);
    EXPECT_FALSE(stream.HasError());
    ASSERT_EQ(palette.GetCount(), 2);
    EXPECT_EQ(palette[0].GetValue(), Colour(1, 2, 3, 4).GetValue());
    EXPECT_EQ(palette[1].GetValue(), Colour(5, 6, 7, 8).GetValue());
    EXPECT_EQ(stream.GetPos(), 12u);
}

TEST(PixelFormat, ReadPaletteRefusesCountsTheStreamCannotHold)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    // The large counts also catch arithmetic in 32 bits: 0x80000000 entries of four bytes wrap to
    // a size of 0, which would seem to fit in any stream.
    const Case cases[] = {
        {"one entry short", {3, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"a count of four thousand million", {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4}},
        {"a count above the largest int", {0x00, 0x00, 0x00, 0x80, 1, 2, 3, 4}},
        {"no count", {1, 0}},
    };
    for (const Case& c : cases)
    {
        ByteStream stream(c.bytes);
        // Starting with three entries allows either outcome, kept or emptied; what must not happen
        // is growth towards the claimed count.
        Array<Colour> palette(3, Colour(1, 1, 1, 1));
        ReadPalette(stream, palette);
        EXPECT_TRUE(stream.HasError()) << c.what;
        EXPECT_LE(palette.GetCount(), 3) << c.what;
    }

    // A stream that holds fewer bytes than it claims: the read fails, the palette keeps its new size of zeros.
    ByteStream shrunk({1, 2, 3});
    // Two entries of four bytes match the claimed 8, so the length check passes and the failure
    // comes from the read itself.
    shrunk.mLength = 8;
    Array<Colour> palette;
    EXPECT_FALSE(ReadPaletteColours(palette, shrunk, 2, kPaletteRgba));
    EXPECT_TRUE(shrunk.HasError());
    ASSERT_EQ(palette.GetCount(), 2);
    EXPECT_EQ(palette[1].GetValue(), 0u);

    // A negative count reads nothing.
    ByteStream negative({1, 2, 3, 4});
    EXPECT_FALSE(ReadPaletteColours(palette, negative, -1, kPaletteRgb));
    EXPECT_EQ(negative.mReads, 0);
}

TEST(PixelFormat, ReadPaletteColoursInEachLayout)
{
    // One layout of three bytes, one whose fourth byte is ignored, and one that matches Colour in
    // memory.
    for (int layout : {kPaletteRgb, kPaletteBgrx, kPaletteColours})
    {
        ByteStream stream({10, 20, 30, 40, 50, 60, 70, 80});
        Array<Colour> palette;
        ASSERT_TRUE(ReadPaletteColours(palette, stream, 2, layout)) << layout;
        Array<Colour> expected;
        const uint8_t bytes[] = {10, 20, 30, 40, 50, 60, 70, 80};
        // SetPaletteColours serves as the reference here, as its own results are compared with
        // literal values in the layout test.
        SetPaletteColours(expected, bytes, 2, layout);
        EXPECT_TRUE(palette == expected) << layout;
        // Just the bytes of the two entries are consumed, 6 for kPaletteRgb and 8 for the others,
        // although the stream always holds 8.
        EXPECT_EQ(stream.GetPos(), uint64_t(2 * GetPaletteEntryBytes(layout))) << layout;
    }
}
