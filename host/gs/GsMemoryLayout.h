#pragma once

#include <cstdint>

// The arrangement of the graphics synthesizer's local memory: 4 MiB in 512 pages of 8 KiB, each page 32 blocks of
// 256 bytes, each block made of columns of pixels. Every storage mode has its own page shape, block order inside the
// page and pixel order inside the block. This is the one definition of those arrangements: the host GS draws and
// transfers with it, and the renderer's memory bookkeeping counts blocks with it, so that both agree on where a
// texture ends.

// Storage modes (PSM codes as the registers hold them).
constexpr uint32_t kGsPsmCt32 = 0x00;
constexpr uint32_t kGsPsmCt24 = 0x01;
constexpr uint32_t kGsPsmCt16 = 0x02;
constexpr uint32_t kGsPsmCt16S = 0x0A;
constexpr uint32_t kGsPsmT8 = 0x13;
constexpr uint32_t kGsPsmT4 = 0x14;
// The upper byte of every 32-bit pixel, read as an 8-bit index.
constexpr uint32_t kGsPsmT8H = 0x1B;
constexpr uint32_t kGsPsmZ32 = 0x30;
constexpr uint32_t kGsPsmZ24 = 0x31;
constexpr uint32_t kGsPsmZ16 = 0x32;
constexpr uint32_t kGsPsmZ16S = 0x3A;

constexpr uint32_t kGsMemoryBytes = 4u << 20;
constexpr uint32_t kGsPageBytes = 8192;
constexpr uint32_t kGsBlockBytes = 256;
constexpr uint32_t kGsBlocksPerPage = 32;
constexpr uint32_t kGsPageCount = kGsMemoryBytes / kGsPageBytes;
constexpr uint32_t kGsBlockCount = kGsMemoryBytes / kGsBlockBytes;

// Block order inside a page, row by row as the page is seen in its storage mode (the published arrangements).
// PSMCT32, PSMCT24, PSMT8 and PSMT8H share the first; PSMCT16 and PSMT4 the second. The depth modes use their colour
// mode's table with every entry XOR 24.
extern const uint8_t kGsBlockTable32[4][8];
extern const uint8_t kGsBlockTable16[8][4];
extern const uint8_t kGsBlockTable16S[8][4];
extern const uint8_t kGsBlockTable32Z[4][8];
extern const uint8_t kGsBlockTable16Z[8][4];
extern const uint8_t kGsBlockTable16SZ[8][4];

// Pixel order inside a block: the position of pixel (x, y) of the block in the block's own units (32-bit words for
// the 32-bit modes, 16-bit halves for the 16-bit modes, bytes for PSMT8, nibbles for PSMT4).
extern const uint8_t kGsColumnTable32[8][8];
extern const uint8_t kGsColumnTable16[8][16];
extern const uint8_t kGsColumnTable8[16][16];
extern const uint16_t kGsColumnTable4[16][32];

// The shape of one storage mode. A page is mPageWidth x mPageHeight pixels, made of mBlockColumns x mBlockRows
// blocks of mBlockWidth x mBlockHeight pixels; mBlockTable[row * mBlockColumns + column] is the block's number in
// the page.
struct GsPsmLayout
{
    uint32_t mPsm;
    uint16_t mPageWidth;
    uint16_t mPageHeight;
    uint8_t mBlockWidth;
    uint8_t mBlockHeight;
    uint8_t mBlockColumns;
    uint8_t mBlockRows;
    // Bits per pixel as transferred (24 for PSMCT24, 32 for PSMT8H's words).
    uint8_t mBitsPerPixel;
    const uint8_t* mBlockTable;
};

// The layout of a storage mode, or null for a mode the system does not use.
const GsPsmLayout* GsGetPsmLayout(uint32_t psm);

// Number of 256-byte blocks that an image of width x height pixels (powers of two) spans from its first block:
// (pw x ph - 1) x 32 + B[r][c] + 1 with pw, ph the whole pages across and down (at least 1), c, r the block column
// and row of the image's last block in its page and B the mode's block table. 256 x 16 in PSMCT32 spans 120. An
// image smaller than one block spans one. 0 for a mode without a layout.
int GsBlockCount(int width, int height, uint32_t psm);

// The block number of pixel (x, y) of an image at block bp with buffer width bw (in 64-pixel units, as BITBLTBUF,
// FRAME and TEX0 hold it), before wrapping at the end of memory. Pixel coordinates are taken as they are; callers
// keep them in 0..2047.
uint32_t GsBlockNumber(const GsPsmLayout& layout, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y);

// The position of pixel (x, y) in local memory, in the mode's own units (see the column tables; PSMCT24 and PSMT8H
// count 32-bit words), wrapped at the end of memory as the hardware wraps it.
uint32_t GsPixelAddress(const GsPsmLayout& layout, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y);
