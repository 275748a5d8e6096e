/*
 * Exercises the surface classes from the outside: how an image's size in bytes is worked out, when
 * its pixels can be reached, and what creating, blitting and stretching do to its storage. Pixels
 * are visible only between a lock and its matching unlock, so the helpers that fill or read a
 * surface take their own lock and trade in plain byte vectors. The copying tests fill a source,
 * run one operation and compare the destination byte by byte with literal values, which pins down
 * channel order and row layout. Refused operations are checked by their false result and by an
 * untouched destination, and in many cases also by the number of reports a capture object has
 * gathered.
 */
#include "base/image/Surface.h"

#include "base/files/MemoryBufferStream.h"

#include "base/system/Heap.h"
#include "tests/support/HostReportCapture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{

using F = PixelFormat;
using Bytes = std::vector<uint8_t>;

// Destroys through the base pointer: the MemorySurface pointer held by SurfacePtr converts to
// Surface* on the call, so Surface needs a virtual destructor for the whole object to go.
struct Deleter
{
    void operator()(Surface* surface) const { delete surface; }
};
using SurfacePtr = std::unique_ptr<MemorySurface, Deleter>;

// A failed Create is recorded but does not stop the test, because gtest's ASSERT macros cannot be
// used in a function that returns a value. The caller gets a surface either way.
SurfacePtr MakeSurface(int width, int height, int format)
{
    SurfacePtr surface(new MemorySurface());
    EXPECT_TRUE(surface->Create(width, height, format));
    return surface;
}

// The surface's bytes, row after row.
Bytes Contents(MemorySurface& surface)
{
    // The lock has to come before the size is computed, since an unlocked surface reports a stride
    // of 0 and null pixels. The bytes are copied out before the unlock, so the result stays valid
    // whatever happens to the surface later.
    surface.Lock();
    const size_t size = size_t(surface.GetLockedStride()) * size_t(surface.GetHeight());
    Bytes bytes(surface.GetLockedPixels(), surface.GetLockedPixels() + size);
    surface.Unlock();
    return bytes;
}

// Takes exactly stride times height bytes, so rows of 4-bit formats must include their spare half
// byte. It returns void because ASSERT_EQ leaves the function with a plain return.
void Fill(MemorySurface& surface, const Bytes& bytes)
{
    surface.Lock();
    ASSERT_EQ(bytes.size(), size_t(surface.GetLockedStride()) * size_t(surface.GetHeight()));
    std::memcpy(surface.GetLockedPixels(), bytes.data(), bytes.size());
    surface.Unlock();
}

// Consecutive values, wrapping after 255: Sequence(16) is 1 to 16. Starting at 1 keeps short
// sequences distinct from cleared storage.
Bytes Sequence(size_t count, int start = 1)
{
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i)
    {
        bytes[i] = uint8_t(start + int(i));
    }
    return bytes;
}

} // namespace

TEST(SurfaceFormat, DefaultsReadAndByteSize)
{
    // Both sizes default to -1, whose product is positive, yet the byte size of an unset
    // description has to be 0.
    const SurfaceFormat unset;
    EXPECT_EQ(unset.mWidth, -1);
    EXPECT_EQ(unset.mHeight, -1);
    EXPECT_EQ(unset.mFormat, F::INVALID_PIXELFORMAT);
    EXPECT_EQ(unset.mExtra, 0);
    EXPECT_EQ(unset.GetByteSize(), 0);

    // Four 32-bit words in the order width, height, format, extra. The last one has all bits set
    // and must come back as the signed value -1.
    uint32_t words[] = {64, 32, uint32_t(F::RGB_565), 0xFFFFFFFF};
    MemoryBufferStream stream(false, words, sizeof(words));
    SurfaceFormat read;
    read.Read(stream);
    EXPECT_FALSE(stream.HasError());
    EXPECT_EQ(read.mWidth, 64);
    EXPECT_EQ(read.mHeight, 32);
    EXPECT_EQ(read.mFormat, F::RGB_565);
    EXPECT_EQ(read.mExtra, -1);

    struct Case
    {
        SurfaceFormat format;
        int64_t bytes;
    };
    // The byte size counts bits over the whole image and rounds down: 3 pixels of INDEX_4 are 12
    // bits and give 1, 5 are 20 bits and give 2. The 65536 square at 4 bytes a pixel needs 2^34,
    // so the sum must be done in 64 bits. A negative side or an unknown format gives 0.
    const Case cases[] = {
        {{3, 1, F::INDEX_4, 0}, 1},    {{5, 1, F::INDEX_4, 0}, 2},
        {{3, 3, F::RGB_888, 0}, 27},   {{65536, 65536, F::RGBA_8888, 0}, int64_t(1) << 34},
        {{-4, 4, F::RGBA_8888, 0}, 0}, {{4, 4, 99, 0}, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.format.GetByteSize(), c.bytes) << c.format.mWidth << " x " << c.format.mHeight;
    }
    // The rows of a surface are whole bytes: 5 pixels of INDEX_4 take 3.
    SurfacePtr surface = MakeSurface(5, 1, F::INDEX_4);
    EXPECT_EQ(surface->GetStride(), 3);
}

TEST(Surface, LocksNestByCount)
{
    SurfacePtr surface = MakeSurface(4, 2, F::RGBA_8888);
    EXPECT_EQ(surface->GetLockedPixels(), nullptr);
    EXPECT_EQ(surface->GetLockedStride(), 0);
    EXPECT_TRUE(surface->Lock());
    uint8_t* pixels = surface->GetLockedPixels();
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(surface->GetLockedStride(), 16);
    // The second lock only raises the count. The first unlock below must therefore leave the
    // address and stride as they were, and the second one withdraws them.
    EXPECT_TRUE(surface->Lock());
    EXPECT_TRUE(surface->Unlock());
    EXPECT_EQ(surface->GetLockedPixels(), pixels);
    EXPECT_EQ(surface->GetLockedStride(), 16);
    EXPECT_TRUE(surface->Unlock());
    EXPECT_EQ(surface->GetLockedPixels(), nullptr);
    EXPECT_EQ(surface->GetLockedStride(), 0);

    // An unlock too many is reported and does not count below zero.
    HostReportCapture reports;
    EXPECT_TRUE(surface->Unlock());
    EXPECT_EQ(surface->GetLockCount(), 0);
    EXPECT_EQ(HostReportCapture::Reports().size(), 1u);
    // A count that had slipped to -1 would only come back to 0 here, and the pixels would stay
    // hidden.
    surface->Lock();
    EXPECT_NE(surface->GetLockedPixels(), nullptr);
    surface->Unlock();
    EXPECT_EQ(surface->GetLockedPixels(), nullptr);
}

TEST(Surface, PixelAddressCountsBitsFromTheLockedStart)
{
    SurfacePtr wide = MakeSurface(5, 3, F::RGB_888);
    SurfacePtr nibbles = MakeSurface(5, 3, F::INDEX_4);
    wide->Lock();
    nibbles->Lock();
    // A row of 5 RGB_888 pixels is 15 bytes and x = 2 adds 6 more.
    EXPECT_EQ(wide->PixelAddress(2, 1) - wide->GetLockedPixels(), 15 + 6);
    // Rows of 5 INDEX_4 pixels take 3 bytes, so y = 2 gives 6. x = 3 is 12 bits in, which rounds
    // down to byte 1: the address names the byte holding the pixel, not which half of it.
    EXPECT_EQ(nibbles->PixelAddress(3, 2) - nibbles->GetLockedPixels(), 6 + 1);
    wide->Unlock();
    nibbles->Unlock();
}

TEST(Surface, CreateRefusesBadSizesAndKeepsTheSurface)
{
    SurfacePtr surface = MakeSurface(2, 2, F::RGBA_8888);
    // Distinct bytes make it visible if a refused Create clears, moves or replaces the storage.
    Fill(*surface, Sequence(16));
    struct Case
    {
        int width;
        int height;
        int format;
    };
    // The last entry needs 16384 * 16384 * 4 = 2^30 bytes, which still fits an int, so it is the
    // heap's limit that turns it down. The two before it exceed an int already.
    const Case cases[] = {
        {0, 2, F::RGBA_8888},
        {2, 0, F::RGBA_8888},
        {-1, 2, F::RGBA_8888},
        {2, 2, F::INVALID_PIXELFORMAT},
        {2, 2, 21},
        {2, 2, -1},
        // Storage too large for an int, or for the heap: refused before anything is asked of the heap.
        {INT32_MAX, 2, F::RGBA_8888},
        {65536, 65536, F::RGBA_8888},
        {16384, 16384, F::RGBA_8888},
    };
    for (const Case& c : cases)
    {
        EXPECT_FALSE(surface->Create(c.width, c.height, c.format)) << c.width << " x " << c.height;
        EXPECT_EQ(surface->GetWidth(), 2);
        EXPECT_EQ(surface->GetHeight(), 2);
        EXPECT_EQ(surface->GetFormat(), F::RGBA_8888);
        EXPECT_EQ(Contents(*surface), Sequence(16));
    }

    // New storage is cleared.
    EXPECT_TRUE(surface->Create(3, 1, F::RGB_565));
    EXPECT_EQ(surface->GetStride(), 6);
    EXPECT_EQ(Contents(*surface), Bytes(6, 0));
    EXPECT_STREQ(surface->GetTypeName(), "Memory surface");
}

TEST(Surface, CreateWhileLockedHandsOutTheNewStorage)
{
    SurfacePtr surface = MakeSurface(2, 2, F::RGBA_8888);
    surface->Lock();
    ASSERT_TRUE(surface->Create(8, 4, F::RGB_888));
    // The stride is now 8 * 3 = 24. The lock taken before Create still holds, but the address must
    // be fetched again: the old image had 16 bytes and the new one has 96. A single unlock ends
    // it, so Create leaves the lock count alone.
    EXPECT_EQ(surface->GetLockedStride(), 24);
    ASSERT_NE(surface->GetLockedPixels(), nullptr);
    // The whole new image is writable through the lock.
    std::memset(surface->GetLockedPixels(), 7, 24 * 4);
    surface->Unlock();
    EXPECT_EQ(surface->GetLockedPixels(), nullptr);
}

TEST(Surface, PaletteOnlyForIndexedFormats)
{
    Array<Colour> colours;
    colours.Add(Colour(1, 2, 3, 4));
    colours.Add(Colour(5, 6, 7, 8));

    SurfacePtr rgba = MakeSurface(2, 2, F::RGBA_8888);
    EXPECT_FALSE(rgba->SetPalette(colours));
    EXPECT_EQ(rgba->GetPalette(), nullptr);

    SurfacePtr indexed = MakeSurface(2, 2, F::INDEX_8);
    ASSERT_TRUE(indexed->SetPalette(colours));
    ASSERT_NE(indexed->GetPalette(), nullptr);
    EXPECT_TRUE(*indexed->GetPalette() == colours);
    // Kept to show by address that later calls reuse this array, so a pointer obtained from
    // GetPalette survives them as long as the format stays indexed.
    const Array<Colour>* owned = indexed->GetPalette();

    // A second palette replaces the entries of the first, in the same array.
    Array<Colour> fewer;
    fewer.Add(Colour(9, 9, 9, 9));
    ASSERT_TRUE(indexed->SetPalette(fewer));
    EXPECT_EQ(indexed->GetPalette(), owned);
    EXPECT_EQ(indexed->GetPalette()->GetCount(), 1);
    // Its own palette given back changes nothing.
    ASSERT_TRUE(indexed->SetPalette(*indexed->GetPalette()));
    // The argument was the surface's own array, so emptying it before copying would leave 0
    // entries here.
    EXPECT_EQ(indexed->GetPalette()->GetCount(), 1);

    // INDEX_8 to INDEX_4 keeps the palette; to RGBA_8888 it goes.
    ASSERT_TRUE(indexed->Create(4, 4, F::INDEX_4));
    EXPECT_EQ(indexed->GetPalette(), owned);
    ASSERT_TRUE(indexed->Create(4, 4, F::RGBA_8888));
    EXPECT_EQ(indexed->GetPalette(), nullptr);
}

// Unlike Create, which reports refusal by returning false, CreateMemorySurface hands back a
// surface even for a description that cannot be stored. The surface repeats the described values,
// and only the null pixels under a lock tell that there is no storage.
TEST(Surface, CreateMemorySurfaceFromADescription)
{
    struct Case
    {
        SurfaceFormat format;
        bool pixels;
    };
    const Case cases[] = {
        {{4, 2, F::RGB_565, 77}, true},
        {{1, 1, F::RGBE, 0}, true},
        {{4, 2, F::INVALID_PIXELFORMAT, 0}, false},
        {{4, 2, 123, 0}, false},
        {{0, 2, F::RGB_565, 0}, false},
        {SurfaceFormat(), false},
        {{100000, 100000, F::RGBA_8888, 0}, false},
    };
    for (const Case& c : cases)
    {
        SurfacePtr surface(CreateMemorySurface(c.format));
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->GetWidth(), c.format.mWidth);
        EXPECT_EQ(surface->GetHeight(), c.format.mHeight);
        EXPECT_EQ(surface->GetFormat(), c.format.mFormat);
        EXPECT_EQ(surface->GetExtra(), c.format.mExtra);
        surface->Lock();
        EXPECT_EQ(surface->GetLockedPixels() != nullptr, c.pixels) << c.format.mWidth << " x " << c.format.mHeight;
        surface->Unlock();
    }
}

TEST(Surface, BlitConvertsARectangleToAPoint)
{
    // A 3 x 2 RGBA_8888 source; its right column goes to (1, 0) of a 2 x 3 RGB_565 destination.
    SurfacePtr src = MakeSurface(3, 2, F::RGBA_8888);
    // Row by row, all pixels are black except the right column, which is red in the top row and
    // green in the bottom one.
    Fill(*src, Bytes{0, 0, 0, 255, 0, 0, 0, 255, 255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 255, 0, 255});
    SurfacePtr dst = MakeSurface(2, 3, F::RGB_565);
    Fill(*dst, Bytes(12, 0xA5));
    // Right and bottom edges are exclusive, so this rectangle is one pixel wide and two high. At
    // (1, 1) in rows of 4 bytes it lands on bytes 6 and 10.
    EXPECT_TRUE(src->Blit(IntRect{2, 0, 3, 2}, dst.get(), SurfacePoint{1, 1}));
    // Red arrives as 0x001F and green as 0x07E0, low byte first, so red sits in the lowest five
    // bits of RGB_565. The other bytes keep their 0xA5 filler.
    EXPECT_EQ(Contents(*dst), (Bytes{0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0x1F, 0x00, 0xA5, 0xA5, 0xE0, 0x07}));
    EXPECT_EQ(src->GetLockCount(), 0);
    EXPECT_EQ(dst->GetLockCount(), 0);

    // BlitTo copies the whole surface to the origin.
    SurfacePtr copy = MakeSurface(3, 2, F::RGBA_8888_REV);
    EXPECT_TRUE(src->BlitTo(copy.get()));
    // RGBA_8888_REV swaps the first and third bytes: red 255, 0, 0, 255 becomes 0, 0, 255, 255.
    EXPECT_EQ(Contents(*copy),
              (Bytes{0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 255, 0, 255}));
}

TEST(Surface, BlitUsesTheSourcePalette)
{
    SurfacePtr src = MakeSurface(4, 1, F::INDEX_4);
    Array<Colour> colours;
    colours.Add(Colour(10, 20, 30, 40));
    colours.Add(Colour(50, 60, 70, 80));
    src->SetPalette(colours);
    // The low half of each byte is the left pixel, so 0x10, 0x01 reads as indices 0, 1, 1, 0.
    Fill(*src, Bytes{0x10, 0x01});
    SurfacePtr dst = MakeSurface(4, 1, F::RGBA_8888_REV);
    EXPECT_TRUE(src->BlitTo(dst.get()));
    EXPECT_EQ(Contents(*dst), (Bytes{30, 20, 10, 40, 70, 60, 50, 80, 70, 60, 50, 80, 30, 20, 10, 40}));

    // From an even x of the 4-bit surface.
    SurfacePtr two = MakeSurface(2, 1, F::RGBA_8888);
    // x = 2 begins at the second byte, giving indices 1 and 0.
    EXPECT_TRUE(src->Blit(IntRect{2, 0, 4, 1}, two.get(), SurfacePoint{0, 0}));
    EXPECT_EQ(Contents(*two), (Bytes{50, 60, 70, 80, 10, 20, 30, 40}));
}

TEST(Surface, BlitWithinOneSurface)
{
    SurfacePtr surface = MakeSurface(4, 1, F::RGBA_8888);
    Fill(*surface, Sequence(16));
    // The surface is source and destination at once, so every lock the blit takes on it must be
    // undone for the count to return to 0. The two halves do not overlap.
    EXPECT_TRUE(surface->Blit(IntRect{0, 0, 2, 1}, surface.get(), SurfacePoint{2, 0}));
    EXPECT_EQ(Contents(*surface), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(surface->GetLockCount(), 0);
}

// Rectangles that are reversed or reach outside either surface are refused whole: nothing is written, the result is
// false and a report says why.
TEST(Surface, BlitRefusesRectanglesOutsideTheSurfaces)
{
    struct Case
    {
        const char* what;
        IntRect rect;
        SurfacePoint point;
    };
    // The source is 4 x 4 and the destination 3 x 2. A 2 x 2 image at (2, 0) would end at column
    // 4, and at (0, 1) it would end at row 3. In the overflow cases 32-bit arithmetic would wrap:
    // the width from INT32_MIN to INT32_MAX comes out as -1, and INT32_MAX + 1 turns negative,
    // which could slip past a bounds check.
    const Case cases[] = {
        {"left of the source", {-1, 0, 1, 1}, {0, 0}},
        {"above the source", {0, -1, 1, 1}, {0, 0}},
        {"right of the source", {3, 0, 5, 1}, {0, 0}},
        {"below the source", {0, 3, 1, 5}, {0, 0}},
        {"reversed across", {2, 0, 1, 1}, {0, 0}},
        {"reversed down", {0, 2, 1, 1}, {0, 0}},
        {"image right of the destination", {0, 0, 2, 2}, {2, 0}},
        {"image below the destination", {0, 0, 2, 2}, {0, 1}},
        {"image left of the destination", {0, 0, 1, 1}, {-1, 0}},
        {"image above the destination", {0, 0, 1, 1}, {0, -1}},
        {"corners that overflow", {INT32_MIN, 0, INT32_MAX, 1}, {0, 0}},
        {"point that overflows", {0, 0, 1, 1}, {INT32_MAX, INT32_MAX}},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case, so that the count of 1 below belongs to this case alone.
        HostReportCapture reports;
        SurfacePtr src = MakeSurface(4, 4, F::RGBA_8888);
        Fill(*src, Bytes(64, 1));
        SurfacePtr dst = MakeSurface(3, 2, F::RGBA_8888);
        EXPECT_FALSE(src->Blit(c.rect, dst.get(), c.point)) << c.what;
        EXPECT_EQ(Contents(*dst), Bytes(24, 0)) << c.what;
        EXPECT_EQ(HostReportCapture::Reports().size(), 1u) << c.what;
        EXPECT_EQ(src->GetLockCount(), 0) << c.what;
        EXPECT_EQ(dst->GetLockCount(), 0) << c.what;
    }

    // The whole of a larger surface does not fit a smaller one.
    HostReportCapture reports;
    SurfacePtr large = MakeSurface(4, 4, F::RGBA_8888);
    SurfacePtr small = MakeSurface(3, 4, F::RGBA_8888);
    Fill(*small, Bytes(48, 9));
    // The heights match, but 4 columns do not go into 3, and nothing is clipped to make them fit.
    EXPECT_FALSE(large->BlitTo(small.get()));
    EXPECT_EQ(Contents(*small), Bytes(48, 9));
    EXPECT_FALSE(large->Blit(IntRect{0, 0, 1, 1}, nullptr, SurfacePoint{0, 0}));
}

TEST(Surface, BlitRefusesOddColumnsOfFourBitFormatsAndMissingPixels)
{
    HostReportCapture reports;
    SurfacePtr nibbles = MakeSurface(4, 1, F::INDEX_4);
    SurfacePtr bytes = MakeSurface(4, 1, F::INDEX_8);
    Fill(*bytes, Bytes(4, 7));
    // An odd left edge starts in the middle of a byte. The same rule applies to the destination
    // point on the next line.
    EXPECT_FALSE(nibbles->Blit(IntRect{1, 0, 3, 1}, bytes.get(), SurfacePoint{0, 0}));
    EXPECT_FALSE(bytes->Blit(IntRect{0, 0, 2, 1}, nibbles.get(), SurfacePoint{1, 0}));
    EXPECT_EQ(Contents(*bytes), Bytes(4, 7));
    EXPECT_EQ(Contents(*nibbles), Bytes(2, 0));

    // A surface described but without storage has nothing to give or take.
    SurfacePtr hollow(CreateMemorySurface(SurfaceFormat{4, 1, 123, 0}));
    EXPECT_FALSE(hollow->Blit(IntRect{0, 0, 2, 1}, bytes.get(), SurfacePoint{0, 0}));
    EXPECT_FALSE(bytes->Blit(IntRect{0, 0, 2, 1}, hollow.get(), SurfacePoint{0, 0}));
    EXPECT_EQ(Contents(*bytes), Bytes(4, 7));
    // One report for each of the four refused blits above, so creating the surface without storage
    // adds none.
    EXPECT_EQ(HostReportCapture::Reports().size(), 4u);

    // An empty rectangle inside the surfaces copies nothing and is no failure.
    EXPECT_TRUE(hollow->Blit(IntRect{1, 0, 1, 1}, bytes.get(), SurfacePoint{0, 0}));
    // Row 1 is just past the only row, but an empty image there still ends within the surface, as
    // 1 + 0 does not exceed the height of 1.
    EXPECT_TRUE(bytes->Blit(IntRect{0, 0, 4, 0}, bytes.get(), SurfacePoint{0, 1}));
}

TEST(Surface, UnsupportedBlitLeavesTheDestination)
{
    SurfacePtr src = MakeSurface(2, 1, F::RGB_565);
    Fill(*src, Bytes{0xFF, 0xFF, 0xFF, 0xFF});
    SurfacePtr dst = MakeSurface(2, 1, F::RGBA_5551);
    // The result is true although no pixel is converted: it does not promise that the destination
    // was written. The white source would show up against the cleared destination if anything were
    // copied.
    EXPECT_TRUE(src->BlitTo(dst.get()));
    EXPECT_EQ(Contents(*dst), Bytes(4, 0));
}

TEST(Surface, StretchBlitResamplesThroughRgba8888Rev)
{
    // 2 x 1 RGBA_8888 to a 4 x 1 rectangle of a 5 x 2 RGB_888 surface at (1, 1).
    SurfacePtr src = MakeSurface(2, 1, F::RGBA_8888);
    Fill(*src, Bytes{0, 100, 255, 7, 255, 0, 0, 7});
    SurfacePtr dst = MakeSurface(5, 2, F::RGB_888);
    Fill(*dst, Bytes(30, 0xA5));
    EXPECT_TRUE(src->StretchBlit(IntRect{0, 0, 2, 1}, dst.get(), IntRect{1, 1, 5, 2}));
    Bytes expected(30, 0xA5);
    // Two pixels spread over four step by half a pixel. The second output lies midway between both
    // sources, where 127.5 is cut to 127 and 100 becomes 50. The fourth would blend past the edge
    // and repeats the last pixel instead.
    const Bytes row = {0, 100, 255, 127, 50, 127, 255, 0, 0, 255, 0, 0};
    // Row 1 starts at byte 15 and x = 1 adds 3. The 12 bytes then run to the end of the image.
    std::copy(row.begin(), row.end(), expected.begin() + 18);
    EXPECT_EQ(Contents(*dst), expected);
    EXPECT_EQ(src->GetLockCount(), 0);
    EXPECT_EQ(dst->GetLockCount(), 0);

    // At the same size it is a plain blit.
    SurfacePtr same = MakeSurface(2, 1, F::RGBA_8888);
    EXPECT_TRUE(src->StretchBlit(IntRect{0, 0, 2, 1}, same.get(), IntRect{0, 0, 2, 1}));
    EXPECT_EQ(Contents(*same), Contents(*src));
}

TEST(Surface, StretchBlitRefusesRectanglesOutsideTheSurfaces)
{
    struct Case
    {
        const char* what;
        IntRect srcRect;
        IntRect dstRect;
    };
    // The source is 2 x 1 and the destination 4 x 2. The last case has a valid but empty source
    // and a destination that needs pixels, so it is refused, whereas an empty destination succeeds
    // further down.
    const Case cases[] = {
        {"source rectangle outside", {0, 0, 3, 1}, {0, 0, 2, 2}},
        {"source rectangle reversed", {2, 0, 0, 1}, {0, 0, 2, 2}},
        {"destination rectangle outside", {0, 0, 2, 1}, {0, 0, 5, 2}},
        {"destination rectangle negative", {0, 0, 2, 1}, {-1, 0, 2, 2}},
        {"destination rectangle reversed", {0, 0, 2, 1}, {2, 2, 0, 0}},
        {"nothing to stretch from", {1, 0, 1, 1}, {0, 0, 2, 2}},
    };
    for (const Case& c : cases)
    {
        HostReportCapture reports;
        SurfacePtr src = MakeSurface(2, 1, F::RGBA_8888);
        Fill(*src, Bytes(8, 1));
        SurfacePtr dst = MakeSurface(4, 2, F::RGBA_8888);
        EXPECT_FALSE(src->StretchBlit(c.srcRect, dst.get(), c.dstRect)) << c.what;
        EXPECT_EQ(Contents(*dst), Bytes(32, 0)) << c.what;
        EXPECT_EQ(HostReportCapture::Reports().size(), 1u) << c.what;
    }

    // An empty destination rectangle is done at once.
    SurfacePtr src = MakeSurface(2, 1, F::RGBA_8888);
    SurfacePtr dst = MakeSurface(4, 2, F::RGBA_8888);
    EXPECT_TRUE(src->StretchBlit(IntRect{0, 0, 2, 1}, dst.get(), IntRect{1, 1, 1, 2}));
    // A null destination is refused with false rather than treated as an empty one.
    EXPECT_FALSE(src->StretchBlit(IntRect{0, 0, 2, 1}, nullptr, IntRect{0, 0, 1, 1}));
}
