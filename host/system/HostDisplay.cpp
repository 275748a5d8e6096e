#include "host/system/HostDisplay.h"

#include <atomic>

namespace
{
// Lock-free, so that a crash handler may set it.
std::atomic<uint32_t> sBorderColour{0};
} // namespace

void HostSetBorderColour(uint32_t rgb)
{
    sBorderColour.store(rgb, std::memory_order_relaxed);
}

uint32_t HostGetBorderColour()
{
    return sBorderColour.load(std::memory_order_relaxed);
}
