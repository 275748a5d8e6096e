#include "render/core/GsMemoryPages.h"

#include "host/gs/GsMemoryLayout.h"

#include <cstring>

namespace
{
bool gUsed[kGsMemoryPages];
uint32_t gFirstFree = 0;

// A page's size in pixels for the format: 64 x 32 for 32-bit storage (24-bit colour and depth are stored in 32 bits),
// 64 x 64 for 16-bit.
uint32_t PageHeight(uint32_t psm)
{
    switch (psm)
    {
        case kGsPsmCt16:
        case kGsPsmCt16S:
        case kGsPsmZ16:
        case kGsPsmZ16S:
            return 64;
        default:
            return 32;
    }
}
} // namespace

uint32_t GsPagesForBuffer(uint32_t width, uint32_t height, uint32_t psm)
{
    constexpr uint32_t kPageWidth = 64;
    uint32_t pageHeight = PageHeight(psm);
    return (width + kPageWidth - 1) / kPageWidth * ((height + pageHeight - 1) / pageHeight);
}

void SetGsMemoryFirstFreePage(uint32_t page)
{
    gFirstFree = page < kGsMemoryPages ? page : kGsMemoryPages;
    std::memset(gUsed, 0, sizeof(gUsed));
}

uint32_t GetGsMemoryFirstFreePage()
{
    return gFirstFree;
}

int32_t AllocateGsPages(uint32_t count)
{
    if (count == 0 || count > kGsMemoryPages)
    {
        return -1;
    }
    uint32_t run = 0;
    for (uint32_t page = gFirstFree; page < kGsMemoryPages; ++page)
    {
        run = gUsed[page] ? 0 : run + 1;
        if (run == count)
        {
            uint32_t first = page + 1 - count;
            for (uint32_t i = first; i <= page; ++i)
            {
                gUsed[i] = true;
            }
            return int32_t(first);
        }
    }
    return -1;
}

void FreeGsPages(uint32_t page, uint32_t count)
{
    for (uint32_t i = page; i < page + count && i < kGsMemoryPages; ++i)
    {
        gUsed[i] = false;
    }
}
