/*
 * Reorders 8-bit and 4-bit texels into the byte layout of a page with twice the row length and
 * half the rows. SwizzleLevel cuts a level into 8192-byte pages, copies each into a local buffer,
 * has the format's page function rearrange it and copies the result out. The page functions work
 * block by block and column by column, and both take the order within a 64-byte column from
 * SwizzlePermutation. The total number of bytes doesn't change.
 */
#include "render/core/TexelSwizzle.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int kPageBufferBytes = 8192;
constexpr int kColumns = 4;
constexpr int kColumnRows = 4;
constexpr int kColumnRowBytes = 16;
constexpr int kOutRowBytes = 32;

// 8-bit page: 8 x 4 blocks of 16 x 16 texels.
constexpr int k8PageWidth = 128;
constexpr int k8PageHeight = 64;
constexpr int k8OutStride = 256;
constexpr int k8BlockColumns = 8;
constexpr int k8BlockRows = 4;
constexpr int k8ColumnBytes = 64;
constexpr int k8Half = 32;

// 4-bit page: 4 x 8 blocks of 32 x 16 texels.
constexpr int k4PageBytesWide = 64;
constexpr int k4PageHeight = 128;
constexpr int k4OutStride = 128;
constexpr int k4BlockColumns = 4;
constexpr int k4BlockRows = 8;
constexpr int k4Half = 64;
constexpr int kBlockInRows = 16;
constexpr int kBlockOutRows = 8;

// Even indices are the low half of a byte, so texel 9 is the high half of byte 4.
uint8_t Nibble(const uint8_t* column, int index)
{
    uint8_t byte = column[index / 2];
    return index & 1 ? uint8_t(byte >> 4) : uint8_t(byte & 0xF);
}

// Gathers a column of the input block (4 rows of 16 bytes) into 64 bytes.
void ReadColumn(const uint8_t* blockStart, int stride, int column, uint8_t* bytes)
{
    for (int row = 0; row < kColumnRows; ++row)
    {
        std::memcpy(bytes + row * kColumnRowBytes, blockStart + (column * kColumnRows + row) * stride, kColumnRowBytes);
    }
}

struct PageShape
{
    int mPageInBytes;  // input bytes per page row
    int mPageInRows;   // input rows per page
    int mPageOutBytes; // output bytes per page row
    int mPageOutRows;
    void (*mPage)(const uint8_t*, uint8_t*);
};

// The strides are in bytes. The page function always handles a full page, so the buffers start
// zeroed and the part a smaller level doesn't fill stays zero in the input.
void SwizzleLevel(const PageShape& shape, int srcStride, int dstStride, int height, const uint8_t* src, uint8_t* dst)
{
    alignas(16) uint8_t in[kPageBufferBytes];
    alignas(16) uint8_t out[kPageBufferBytes];
    std::memset(in, 0, sizeof(in));
    std::memset(out, 0, sizeof(out));
    int pagesX = (srcStride - 1) / shape.mPageInBytes + 1;
    int pagesY = (height - 1) / shape.mPageInRows + 1;
    int rowIn = std::min(srcStride, shape.mPageInBytes);
    int rowOut = std::min(dstStride, shape.mPageOutBytes);
    // A level within one page row copies just its own height: 64 x 32 texels at 8 bits read 32
    // rows of 64 bytes and write 16 rows of 128. A taller level copies full pages, so its height
    // must be a multiple of the page's rows.
    int rowsIn = pagesY == 1 ? height : shape.mPageInRows;
    int rowsOut = pagesY == 1 ? height / 2 : shape.mPageOutRows;
    for (int py = 0; py < pagesY; ++py)
    {
        for (int px = 0; px < pagesX; ++px)
        {
            const uint8_t* from = src + size_t(py) * shape.mPageInRows * srcStride + size_t(px) * shape.mPageInBytes;
            for (int row = 0; row < rowsIn; ++row)
            {
                std::memcpy(in + row * shape.mPageInBytes, from + size_t(row) * srcStride, size_t(rowIn));
            }
            shape.mPage(in, out);
            uint8_t* to = dst + size_t(py) * shape.mPageOutRows * dstStride + size_t(px) * shape.mPageOutBytes;
            for (int row = 0; row < rowsOut; ++row)
            {
                std::memcpy(to + size_t(row) * dstStride, out + row * shape.mPageOutBytes, size_t(rowOut));
            }
        }
    }
}
} // namespace

// Maps a texel's place in the output column to its place in the input column; half is 32 texels
// for 8-bit and 64 for 4-bit. Odd places read the second half of the column, and the shift by four
// swaps sides between even and odd columns. For i = 5 and half = 32, g is 0, q is 1 and r is 1: an
// even column gives 32 + 5 = 37, an odd one 32 + 1 = 33.
int SwizzlePermutation(int odd, int i, int half)
{
    int g = i / 32;
    int q = (i / 4) % 8;
    int r = i % 4;
    int base = 16 * g + 8 * (r / 2);
    constexpr int kQuarter = 4;
    constexpr int kEight = 8;
    if (odd == 0)
    {
        return base + (r & 1 ? half + (q + kQuarter) % kEight : q);
    }
    return base + (r & 1 ? half + q : (q + kQuarter) % kEight);
}

void Swizzle8BitPage(const uint8_t* in, uint8_t* out)
{
    uint8_t column[k8ColumnBytes];
    for (int r = 0; r < k8BlockRows; ++r)
    {
        for (int c = 0; c < k8BlockColumns; ++c)
        {
            const uint8_t* block = in + r * kBlockInRows * k8PageWidth + c * kColumnRowBytes;
            uint8_t* target = out + r * kBlockOutRows * k8OutStride + c * kOutRowBytes;
            for (int j = 0; j < kColumns; ++j)
            {
                ReadColumn(block, k8PageWidth, j, column);
                for (int k = 0; k < k8ColumnBytes; ++k)
                {
                    // Each input column of 4 rows by 16 bytes becomes 2 output rows of 32 bytes:
                    // with j = 1, k = 40 lands in row 3, byte 8.
                    target[(2 * j + k / kOutRowBytes) * k8OutStride + k % kOutRowBytes] =
                        column[SwizzlePermutation(j % 2, k, k8Half)];
                }
            }
        }
    }
}

void Swizzle4BitPage(const uint8_t* in, uint8_t* out)
{
    // A column is 64 bytes in this format too, here holding 128 texels.
    uint8_t column[k8ColumnBytes];
    for (int r = 0; r < k4BlockRows; ++r)
    {
        for (int c = 0; c < k4BlockColumns; ++c)
        {
            const uint8_t* block = in + r * kBlockInRows * k4PageBytesWide + c * kColumnRowBytes;
            uint8_t* target = out + r * kBlockOutRows * k4OutStride + c * kOutRowBytes;
            for (int j = 0; j < kColumns; ++j)
            {
                ReadColumn(block, k4PageBytesWide, j, column);
                for (int k = 0; k < k8ColumnBytes; ++k)
                {
                    // The permutation counts texels, so each output byte gathers two nibbles from
                    // different places: in an even column, byte 3 takes texel 9 as its low half
                    // and texel 77 as its high half.
                    uint8_t low = Nibble(column, SwizzlePermutation(j % 2, 2 * k, k4Half));
                    uint8_t high = Nibble(column, SwizzlePermutation(j % 2, 2 * k + 1, k4Half));
                    target[(2 * j + k / kOutRowBytes) * k4OutStride + k % kOutRowBytes] = uint8_t(low | high << 4);
                }
            }
        }
    }
}

void Swizzle8Bit(int width, int height, const uint8_t* src, uint8_t* dst)
{
    const PageShape shape = {k8PageWidth, k8PageHeight, k8OutStride, k8PageHeight / 2, Swizzle8BitPage};
    SwizzleLevel(shape, width, 2 * width, height, src, dst);
}

void Swizzle4Bit(int width, int height, const uint8_t* src, uint8_t* dst)
{
    const PageShape shape = {k4PageBytesWide, k4PageHeight, k4OutStride, k4PageHeight / 2, Swizzle4BitPage};
    // Two texels share a byte, so the input row is width / 2 bytes and the output row twice that.
    SwizzleLevel(shape, width / 2, width, height, src, dst);
}
