#include "host/gs/GsMemoryLayout.h"

namespace
{
const GsPsmLayout kLayouts[] = {
    {kGsPsmCt32, 64, 32, 8, 8, 8, 4, 32, &kGsBlockTable32[0][0]},
    {kGsPsmCt24, 64, 32, 8, 8, 8, 4, 24, &kGsBlockTable32[0][0]},
    {kGsPsmCt16, 64, 64, 16, 8, 4, 8, 16, &kGsBlockTable16[0][0]},
    {kGsPsmCt16S, 64, 64, 16, 8, 4, 8, 16, &kGsBlockTable16S[0][0]},
    {kGsPsmT8, 128, 64, 16, 16, 8, 4, 8, &kGsBlockTable32[0][0]},
    {kGsPsmT4, 128, 128, 32, 16, 4, 8, 4, &kGsBlockTable16[0][0]},
    {kGsPsmT8H, 64, 32, 8, 8, 8, 4, 32, &kGsBlockTable32[0][0]},
    {kGsPsmZ32, 64, 32, 8, 8, 8, 4, 32, &kGsBlockTable32Z[0][0]},
    {kGsPsmZ24, 64, 32, 8, 8, 8, 4, 24, &kGsBlockTable32Z[0][0]},
    {kGsPsmZ16, 64, 64, 16, 8, 4, 8, 16, &kGsBlockTable16Z[0][0]},
    {kGsPsmZ16S, 64, 64, 16, 8, 4, 8, 16, &kGsBlockTable16SZ[0][0]},
};
} // namespace

const GsPsmLayout* GsGetPsmLayout(uint32_t psm)
{
    for (const GsPsmLayout& layout : kLayouts)
    {
        if (layout.mPsm == psm)
        {
            return &layout;
        }
    }
    return nullptr;
}

int GsBlockCount(int width, int height, uint32_t psm)
{
    // Only the modes that textures, palettes and render targets are counted in; the depth modes' blocks do not end
    // at the last block of their page, so the count does not apply to them.
    bool counted = psm == kGsPsmCt32 || psm == kGsPsmCt24 || psm == kGsPsmCt16 || psm == kGsPsmCt16S ||
                   psm == kGsPsmT8 || psm == kGsPsmT4;
    const GsPsmLayout* layout = GsGetPsmLayout(psm);
    if (!counted || layout == nullptr || width <= 0 || height <= 0)
    {
        return 0;
    }
    int pagesAcross = width / layout->mPageWidth;
    int pagesDown = height / layout->mPageHeight;
    pagesAcross = pagesAcross < 1 ? 1 : pagesAcross;
    pagesDown = pagesDown < 1 ? 1 : pagesDown;
    // An image narrower or lower than a block still occupies that block: count it as one block across or down
    // rather than as a last block at position -1.
    int blocksAcross = width / layout->mBlockWidth;
    int blocksDown = height / layout->mBlockHeight;
    blocksAcross = blocksAcross < 1 ? 1 : blocksAcross;
    blocksDown = blocksDown < 1 ? 1 : blocksDown;
    int column = (blocksAcross - 1) % layout->mBlockColumns;
    int row = (blocksDown - 1) % layout->mBlockRows;
    return (pagesAcross * pagesDown - 1) * static_cast<int>(kGsBlocksPerPage) +
           layout->mBlockTable[row * layout->mBlockColumns + column] + 1;
}

uint32_t GsBlockNumber(const GsPsmLayout& layout, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y)
{
    // Buffer widths count 64 pixels; a page row of the wider 8- and 4-bit pages holds half as many pages.
    uint32_t pagesPerRow = bw * 64 / layout.mPageWidth;
    uint32_t page = (y / layout.mPageHeight) * pagesPerRow + x / layout.mPageWidth;
    uint32_t column = (x % layout.mPageWidth) / layout.mBlockWidth;
    uint32_t row = (y % layout.mPageHeight) / layout.mBlockHeight;
    return bp + page * kGsBlocksPerPage + layout.mBlockTable[row * layout.mBlockColumns + column];
}

uint32_t GsPixelAddress(const GsPsmLayout& layout, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y)
{
    uint32_t block = GsBlockNumber(layout, bp, bw, x, y) % kGsBlockCount;
    uint32_t bx = x % layout.mBlockWidth;
    uint32_t by = y % layout.mBlockHeight;
    switch (layout.mBitsPerPixel)
    {
        case 16:
            return block * 128 + kGsColumnTable16[by][bx];
        case 8:
            return block * 256 + kGsColumnTable8[by][bx];
        case 4:
            return block * 512 + kGsColumnTable4[by][bx];
        default:
            return block * 64 + kGsColumnTable32[by][bx];
    }
}
