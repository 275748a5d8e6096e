/*
 * Checks that pixels sent to GS local memory through the GIF come back as they should, and that
 * transfers that do not fit are counted as errors without disturbing what follows. The tests share
 * one path: build a packet, feed it, look at the error count, then read the memory back with four
 * bytes per pixel and compare. The level tests rearrange paletted pixels on the host first, so
 * that an upload in a wider format leaves them in place for a paletted read. Each test works on a
 * fresh Gs, or one per case, so error counts start at zero.
 */
#include "tests/host/gs/GsTestSupport.h"

#include "host/gs/GsRecorder.h"

#include <algorithm>
#include <random>

namespace
{
// Gives the place, within one column of a block in the paletted format, of unit i of the same 64
// bytes seen in the wider format. A unit is a byte when h is 32 and a nibble when h is 64; h is
// half the units of a column, and odd units land in that upper half. Even and odd columns swap
// which units are rotated by four. With column 0 and h 32, i = 5 has g 0, q 1 and r 1, giving 32 +
// (1 + 4) % 8 = 37; i = 4 gives 1.
int Permutation(int column, int i, int h)
{
    int g = i / 32;
    int q = (i % 32) / 4;
    int r = i % 4;
    int base = 16 * g + 8 * (r / 2);
    if (column == 0)
    {
        return base + ((r & 1) != 0 ? h + (q + 4) % 8 : q);
    }
    return base + ((r & 1) != 0 ? h + q : (q + 4) % 8);
}

// The renderer's rearrangement of an 8-bit level into the 32-bit image it is uploaded as (w x h bytes in, w/2 x h/2
// words out), page by page as it does it.
std::vector<uint8_t> Swizzle8(int w, int h, const std::vector<uint8_t>& src)
{
    std::vector<uint8_t> dst(static_cast<size_t>(w) * h);
    // A PSMT8 page is 128 x 64 pixels and covers the same 8192 bytes as a 64 x 32 page of 32-bit
    // pixels, so both images have the same number of pages each way.
    int pagesX = (w - 1) / 128 + 1;
    int pagesY = (h - 1) / 64 + 1;
    // A size that needs several pages in a direction must be a multiple of the page size there, as
    // full pages are then copied. Only a single page may be partly used: a width of 16 reads 16
    // bytes a row and writes 32.
    int ri = w <= 128 ? w : 128;
    int ro = w <= 128 ? 2 * w : 256;
    int rowsIn = pagesY == 1 ? h : 64;
    int rowsOut = pagesY == 1 ? h / 2 : 32;
    for (int py = 0; py < pagesY; ++py)
    {
        for (int px = 0; px < pagesX; ++px)
        {
            // Zeroed because the loops below go through the whole page even when the level covers
            // only part of it.
            uint8_t in[64][128] = {};
            uint8_t out[32][256] = {};
            for (int y = 0; y < rowsIn; ++y)
            {
                for (int x = 0; x < ri; ++x)
                {
                    in[y][x] = src[static_cast<size_t>(64 * py + y) * w + 128 * px + x];
                }
            }
            // Blocks keep their place in the page, 4 rows of 8 in both formats; only the bytes
            // inside each 64-byte column move. A column is 16 x 4 pixels on the input side and 32
            // bytes x 2 rows on the output side.
            for (int br = 0; br < 4; ++br)
            {
                for (int bc = 0; bc < 8; ++bc)
                {
                    for (int j = 0; j < 4; ++j)
                    {
                        for (int k = 0; k < 64; ++k)
                        {
                            // p counts along rows of 16: 37 is row 2, byte 5 of the column. The
                            // arrangement alternates between even and odd columns.
                            int p = Permutation(j % 2, k, 32);
                            out[8 * br + 2 * j + k / 32][32 * bc + k % 32] =
                                in[16 * br + 4 * j + p / 16][16 * bc + p % 16];
                        }
                    }
                }
            }
            for (int y = 0; y < rowsOut; ++y)
            {
                for (int x = 0; x < ro; ++x)
                {
                    // An output row is 2 * w bytes, as w / 2 pixels take four bytes each; with
                    // half the rows the total is still w * h.
                    dst[static_cast<size_t>(32 * py + y) * (2 * w) + 256 * px + x] = out[y][x];
                }
            }
        }
    }
    return dst;
}

// The same for a 4-bit level (two pixels a byte, even pixel low), into a w/2 x h/2 16-bit image.
std::vector<uint8_t> Swizzle4(int w, int h, const std::vector<uint8_t>& src)
{
    std::vector<uint8_t> dst(static_cast<size_t>(w) * h / 2);
    // A PSMT4 page is 128 x 128 pixels, or 64 bytes x 128 rows; as 16-bit pixels the same page is
    // 128 bytes x 64 rows. As in Swizzle8, only a single page may be partly filled.
    int pagesX = (w - 1) / 128 + 1;
    int pagesY = (h - 1) / 128 + 1;
    int ri = w <= 128 ? w / 2 : 64;
    int ro = w <= 128 ? w : 128;
    int rowsIn = pagesY == 1 ? h : 128;
    int rowsOut = pagesY == 1 ? h / 2 : 64;
    for (int py = 0; py < pagesY; ++py)
    {
        for (int px = 0; px < pagesX; ++px)
        {
            uint8_t in[128][64] = {};
            uint8_t out[64][128] = {};
            for (int y = 0; y < rowsIn; ++y)
            {
                for (int x = 0; x < ri; ++x)
                {
                    in[y][x] = src[static_cast<size_t>(128 * py + y) * (w / 2) + 64 * px + x];
                }
            }
            // p counts pixels within a column of 32 x 4, two to a byte: p = 37 is byte 18, so row
            // 1, byte 2, high nibble.
            auto nibble = [&](int br, int bc, int j, int p)
            {
                uint8_t byte = in[16 * br + 4 * j + (p / 2) / 16][16 * bc + (p / 2) % 16];
                return (p & 1) != 0 ? byte >> 4 : byte & 15;
            };
            for (int br = 0; br < 8; ++br)
            {
                for (int bc = 0; bc < 4; ++bc)
                {
                    for (int j = 0; j < 4; ++j)
                    {
                        for (int k = 0; k < 64; ++k)
                        {
                            // Nibbles are permuted one by one, so the two halves of an output byte
                            // can come from different input bytes.
                            int lo = nibble(br, bc, j, Permutation(j % 2, 2 * k, 64));
                            int hi = nibble(br, bc, j, Permutation(j % 2, 2 * k + 1, 64));
                            out[8 * br + 2 * j + k / 32][32 * bc + k % 32] = static_cast<uint8_t>(lo | hi << 4);
                        }
                    }
                }
            }
            for (int y = 0; y < rowsOut; ++y)
            {
                for (int x = 0; x < ro; ++x)
                {
                    dst[static_cast<size_t>(64 * py + y) * w + 128 * px + x] = out[y][x];
                }
            }
        }
    }
    return dst;
}

// CT16 as ReadImage gives it: channels shifted up, alpha 255 for a set bit.
uint32_t Expand16(uint32_t raw)
{
    // The low three bits of each channel stay zero instead of repeating the high ones: 31 becomes
    // 248, not 255. A raw value of 0x8001 gives 0xFF000008.
    return ((raw & 31) << 3) | (((raw >> 5) & 31) << 3) << 8 | (((raw >> 10) & 31) << 3) << 16 |
           ((raw & 0x8000) != 0 ? 0xFF000000u : 0u);
}

struct SizeCase
{
    int mWidth;
    int mHeight;
};
} // namespace

// An 8-bit level rearranged as the renderer does it, uploaded as a 32-bit image of half the size and read back as
// PSMT8, gives the level's bytes.
TEST(GsTransfer, EightBitLevelsUploadedAs32BitReadBackAsT8)
{
    // One block, two blocks, exactly one page, two by two pages, and a column of four half-wide
    // pages, so both the partial and the full page paths of Swizzle8 run.
    const SizeCase cases[] = {{16, 16}, {32, 16}, {128, 64}, {256, 128}, {64, 256}};
    for (const SizeCase& c : cases)
    {
        Gs gs;
        std::vector<uint8_t> level(static_cast<size_t>(c.mWidth) * c.mHeight);
        for (size_t i = 0; i < level.size(); ++i)
        {
            // i * 7 alone repeats every 256 bytes; the row term and the higher bits of i help to
            // tell a misplaced row or page from the right one.
            level[i] = static_cast<uint8_t>((i * 7 + i / static_cast<size_t>(c.mWidth) * 13) ^ (i >> 8));
        }
        std::vector<uint8_t> upload = Swizzle8(c.mWidth, c.mHeight, level);
        uint32_t bp = 0x1000;
        uint32_t transferWidth = static_cast<uint32_t>(c.mWidth / 2);
        // Buffer widths count 64 pixels and must not become 0 for narrow levels: a level 16 wide
        // uploads 8 pixels a row, and 8 / 64 is raised to 1.
        Upload(gs, bp, std::max(transferWidth / 64, 1u), kGsPsmCt32, c.mWidth / 2, c.mHeight / 2, upload.data(),
               upload.size());
        EXPECT_EQ(gs.GetErrorCount(), 0u);
        std::vector<uint8_t> back(level.size() * 4);
        // A PSMT8 page is two width units across, hence the minimum of 2. At width 256 this gives
        // 4, or two pages, matching the upload's width of 2 one-page units.
        uint32_t tbw = std::max(static_cast<uint32_t>(c.mWidth / 64), 2u);
        ASSERT_TRUE(gs.ReadImageAtBlock(bp, tbw, kGsPsmT8, 0, 0, c.mWidth, c.mHeight, back.data()));
        size_t wrong = 0;
        for (size_t i = 0; i < level.size(); ++i)
        {
            // The read gives four bytes per pixel with the stored index in the first; only that
            // one is compared.
            wrong += back[i * 4] != level[i] ? 1 : 0;
        }
        EXPECT_EQ(wrong, 0u) << c.mWidth << " x " << c.mHeight;
        // Both views must also count the same storage: 16 x 16 in PSMT8 and 8 x 8 in CT32 are one
        // block each.
        EXPECT_EQ(GsBlockCount(c.mWidth, c.mHeight, kGsPsmT8), GsBlockCount(c.mWidth / 2, c.mHeight / 2, kGsPsmCt32));
    }
}

// The same round trip for 4-bit levels: Swizzle4 prepares the bytes, a CT16 upload of half the
// width and height stores them, and a PSMT4 read must return each nibble.
TEST(GsTransfer, FourBitLevelsUploadedAs16BitReadBackAsT4)
{
    const SizeCase cases[] = {{32, 32}, {128, 128}, {256, 256}, {64, 32}};
    for (const SizeCase& c : cases)
    {
        Gs gs;
        std::vector<uint8_t> level(static_cast<size_t>(c.mWidth) * c.mHeight / 2);
        for (size_t i = 0; i < level.size(); ++i)
        {
            level[i] = static_cast<uint8_t>(i * 29 + (i >> 6));
        }
        std::vector<uint8_t> upload = Swizzle4(c.mWidth, c.mHeight, level);
        uint32_t bp = 0x2000;
        uint32_t transferWidth = static_cast<uint32_t>(c.mWidth / 2);
        Upload(gs, bp, std::max(transferWidth / 64, 1u), kGsPsmCt16, c.mWidth / 2, c.mHeight / 2, upload.data(),
               upload.size());
        EXPECT_EQ(gs.GetErrorCount(), 0u);
        std::vector<uint8_t> back(static_cast<size_t>(c.mWidth) * c.mHeight * 4);
        uint32_t tbw = std::max(static_cast<uint32_t>(c.mWidth / 64), 2u);
        ASSERT_TRUE(gs.ReadImageAtBlock(bp, tbw, kGsPsmT4, 0, 0, c.mWidth, c.mHeight, back.data()));
        size_t wrong = 0;
        for (size_t i = 0; i < static_cast<size_t>(c.mWidth) * c.mHeight; ++i)
        {
            // The even pixel of a pair is in the low nibble, the order Swizzle4 also assumes.
            uint8_t expected = (i & 1) != 0 ? level[i / 2] >> 4 : level[i / 2] & 15;
            wrong += back[i * 4] != expected ? 1 : 0;
        }
        EXPECT_EQ(wrong, 0u) << c.mWidth << " x " << c.mHeight;
    }
}

// Every storage mode a transfer writes reads back as written, in every arrangement, at an offset position.
TEST(GsTransfer, EveryModeRoundTrips)
{
    const uint32_t modes[] = {kGsPsmCt32, kGsPsmCt24, kGsPsmCt16, kGsPsmCt16S, kGsPsmT8,
                              kGsPsmT4,   kGsPsmZ32,  kGsPsmZ24,  kGsPsmZ16,   kGsPsmZ16S};
    for (uint32_t psm : modes)
    {
        Gs gs;
        const GsPsmLayout& layout = *GsGetPsmLayout(psm);
        // 80 x 40 at (24, 8) fits the 128-pixel buffer and crosses a 64-pixel boundary. The corner
        // falls inside a block in the 4-bit and 8-bit modes, whose blocks are 32 x 16 and 16 x 16.
        // The size also gives whole bytes and whole quadwords at every pixel depth used.
        const int w = 80;
        const int h = 40;
        size_t bits = layout.mBitsPerPixel;
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * bits / 8);
        for (size_t i = 0; i < pixels.size(); ++i)
        {
            pixels[i] = static_cast<uint8_t>(i * 31 + 7);
        }
        Upload(gs, 64, 2, psm, w, h, pixels.data(), pixels.size(), 24, 8);
        EXPECT_EQ(gs.GetErrorCount(), 0u) << psm;
        std::vector<uint8_t> back(static_cast<size_t>(w) * h * 4);
        ASSERT_TRUE(gs.ReadImageAtBlock(64, 2, psm, 24, 8, w, h, back.data()));
        size_t wrong = 0;
        for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i)
        {
            uint32_t expected;
            uint32_t actual = back[i * 4] | back[i * 4 + 1] << 8 | back[i * 4 + 2] << 16 |
                              static_cast<uint32_t>(back[i * 4 + 3]) << 24;
            // The expected value is rebuilt from the packed source bytes by pixel depth. Where a
            // mode does not define all four bytes read back, actual is masked to those being
            // compared.
            switch (bits)
            {
                case 4:
                    expected = (i & 1) != 0 ? pixels[i / 2] >> 4 : pixels[i / 2] & 15;
                    actual &= 0xFF;
                    break;
                case 8:
                    expected = pixels[i];
                    actual &= 0xFF;
                    break;
                case 16:
                {
                    uint32_t raw = pixels[i * 2] | pixels[i * 2 + 1] << 8;
                    // Relies on the depth modes being numbered from kGsPsmZ32 up. They read back
                    // as the raw 16-bit value, whereas the colour modes come back expanded to 8
                    // bits a channel. Nothing is masked here, so the upper bits count too.
                    expected = psm >= kGsPsmZ32 ? raw : Expand16(raw);
                    break;
                }
                case 24:
                    expected = pixels[i * 3] | pixels[i * 3 + 1] << 8 | pixels[i * 3 + 2] << 16;
                    // The top byte is not part of a 24-bit transfer, so it is left out of the
                    // comparison.
                    actual &= 0xFFFFFF;
                    break;
                default:
                    expected = pixels[i * 4] | pixels[i * 4 + 1] << 8 | pixels[i * 4 + 2] << 16 |
                               static_cast<uint32_t>(pixels[i * 4 + 3]) << 24;
                    break;
            }
            wrong += actual != expected ? 1 : 0;
        }
        EXPECT_EQ(wrong, 0u) << "mode " << psm;
    }
}

// A transfer is refused as a whole, even though its first 32 rows would fit in page 511.
TEST(GsTransfer, TransferPastTheEndOfMemoryIsReportedAndWritesNothing)
{
    Gs gs;
    std::vector<uint8_t> pixels(64 * 64 * 4, 0xAB);
    // 64 x 64 CT32 at the last page: the second page row would be page 512.
    Upload(gs, 511 * 32, 1, kGsPsmCt32, 64, 64, pixels.data(), pixels.size());
    // One error for the whole upload: the image data that follows the refused setup is dropped
    // without being counted again.
    EXPECT_EQ(gs.GetErrorCount(), 1u);
    EXPECT_FALSE(gs.IsTransferActive());
    const uint8_t* memory = gs.GetMemory();
    size_t written = 0;
    // Every byte is checked, as a write that wrapped would land at the start of memory. This
    // depends on a new Gs having zeroed memory.
    for (uint32_t i = 0; i < kGsMemoryBytes; ++i)
    {
        written += memory[i] != 0 ? 1 : 0;
    }
    EXPECT_EQ(written, 0u);
    // The GIF stayed in step: the next packet works.
    Upload(gs, 0, 1, kGsPsmCt32, 8, 8, pixels.data(), 8 * 8 * 4);
    EXPECT_EQ(gs.GetErrorCount(), 1u);
    EXPECT_EQ(gs.GetMemory()[0], 0xAB);
}

// Two ways for image data to have no destination: no transfer was started at all, or the transfer
// was complete before the data ended.
TEST(GsTransfer, ImageDataOutsideATransferIsReportedAndDropped)
{
    Gs gs;
    GifTextDump dump;
    gs.GetGif().SetObserver(&dump);
    GifBuilder b;
    b.Tag(2, true, 2, 0, 0);
    b.Raw(0x1111111111111111ull, 0x2222222222222222ull);
    b.Raw(0x3333333333333333ull, 0x4444444444444444ull);
    FeedPath3(gs, b);
    // Two quadwords were dropped, but the error count rises by one, not by one per quadword.
    EXPECT_EQ(gs.GetErrorCount(), 1u);
    // Data past the end of a transfer: a 4 x 1 CT32 transfer takes one quadword of three.
    GifBuilder c;
    c.AdPacket({{kGsBitbltbuf, 0}, {kGsTrxpos, 0}, {kGsTrxreg, 4 | 1ull << 32}, {kGsTrxdir, 0}}, false);
    c.Tag(3, true, 2, 0, 0);
    // Four little-endian CT32 pixels with the values 1, 2, 3 and 4.
    c.Raw(0x0000000200000001ull, 0x0000000400000003ull);
    c.Raw(~0ull, ~0ull);
    c.Raw(~0ull, ~0ull);
    FeedPath3(gs, c);
    EXPECT_EQ(gs.GetErrorCount(), 2u);
    std::vector<uint8_t> back(8 * 4);
    ASSERT_TRUE(gs.ReadImage(0, 1, kGsPsmCt32, 0, 0, 8, 1, back.data()));
    EXPECT_EQ(back[0], 1);
    EXPECT_EQ(back[12], 4);
    // Byte 16 starts the fifth pixel, which the surplus all-ones quadwords must not have reached;
    // byte 12 above is the first byte of the fourth.
    EXPECT_EQ(back[16], 0);
}

// A transfer may arrive in any number of pieces, split anywhere (a DIRECT command per piece), and a 24-bit pixel may
// be split across quadwords.
TEST(GsTransfer, ImageDataSplitAcrossPath2Pieces)
{
    Gs gs;
    const int w = 16;
    const int h = 3;
    // 16 * 3 * 3 is 144 bytes, exactly 9 quadwords. The tag's NLOOP and the copy loop below rely
    // on this, as neither pads. The values 1 to 144 are all different and none is zero.
    std::vector<uint8_t> pixels(w * h * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        pixels[i] = static_cast<uint8_t>(i + 1);
    }
    GifBuilder b;
    b.AdPacket({{kGsBitbltbuf, 3ull << 32 | 1ull << 48 | static_cast<uint64_t>(kGsPsmCt24) << 56},
                {kGsTrxpos, 0},
                {kGsTrxreg, w | static_cast<uint64_t>(h) << 32},
                {kGsTrxdir, 0}},
               false);
    b.Tag(static_cast<uint32_t>(pixels.size() / 16), true, 2, 0, 0);
    for (size_t i = 0; i < pixels.size(); i += 16)
    {
        Qword q;
        std::memcpy(q.w, pixels.data() + i, 16);
        b.mData.push_back(q);
    }
    for (size_t i = 0; i < b.mData.size(); ++i)
    {
        // Each call passes a single quadword, so tags, register writes and image data all arrive
        // separately and the GIF has to keep its state between calls.
        gs.GetGif().WritePath2(&b.mData[i], 1);
    }
    EXPECT_TRUE(gs.GetGif().IsPathIdle(GifPath::Path2));
    EXPECT_FALSE(gs.IsTransferActive());
    std::vector<uint8_t> back(w * h * 4);
    ASSERT_TRUE(gs.ReadImageAtBlock(3, 1, kGsPsmCt24, 0, 0, w, h, back.data()));
    for (int i = 0; i < w * h; ++i)
    {
        // Pixel 5 crosses a quadword: its source bytes are 15, 16 and 17, so the first comes with
        // one call and the third with the next.
        EXPECT_EQ(back[i * 4], pixels[i * 3]);
        EXPECT_EQ(back[i * 4 + 2], pixels[i * 3 + 2]);
    }
    EXPECT_EQ(gs.GetErrorCount(), 0u);
}

// Read-backs of the 32-bit modes a block row at a time give what the pixel-by-pixel read gives, on random memory and
// random rectangles: unaligned corners, odd sizes, buffer widths of 0 to 32 and images that wrap at the end of memory.
TEST(GsTransfer, RowReadsMatchPixelReadsOnRandomRectangles)
{
    Gs gs;
    // A fixed seed and plain remainders give the same rectangles with every standard library; the
    // standard distributions would not promise that.
    std::mt19937 random(77);
    FillWithRandomWords(gs, random);
    const uint32_t modes[] = {kGsPsmCt32, kGsPsmCt24, kGsPsmZ32, kGsPsmZ24};
    for (int round = 0; round < 200; ++round)
    {
        SCOPED_TRACE(round);
        uint32_t psm = modes[round % 4];
        uint32_t bp = static_cast<uint32_t>(random() % kGsBlockCount);
        uint32_t bw = static_cast<uint32_t>(random() % 33);
        int x = static_cast<int>(random() % 2048);
        int y = static_cast<int>(random() % 2048);
        // The limit keeps x + w within 2048: at x = 2047 the remainder is taken by 2, so w is 0 or
        // 1. Empty rectangles do occur, and both reads must still return true for them.
        int w = static_cast<int>(random() % std::min<uint32_t>(200, 2048 - x + 1));
        int h = static_cast<int>(random() % std::min<uint32_t>(40, 2048 - y + 1));
        // The buffers start with different values, so a byte that both reads leave unwritten shows
        // up as a mismatch.
        std::vector<uint8_t> fast(static_cast<size_t>(w) * h * 4, 1);
        std::vector<uint8_t> general(fast.size(), 2);
        // The switch is set before each read, so the same rectangle goes through both ways of
        // reading in every round.
        gs.SetRowReads(true);
        ASSERT_TRUE(gs.ReadImageAtBlock(bp, bw, psm, x, y, w, h, fast.data()));
        gs.SetRowReads(false);
        ASSERT_TRUE(gs.ReadImageAtBlock(bp, bw, psm, x, y, w, h, general.data()));
        EXPECT_TRUE(fast == general) << "psm " << psm << " bp " << bp << " bw " << bw << " at " << x << "," << y
                                     << " size " << w << "x" << h;
    }
}
