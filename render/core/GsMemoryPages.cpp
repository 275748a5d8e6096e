#include "render/core/GsMemoryPages.h"

#include "host/gs/GsMemoryLayout.h"

namespace
{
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
