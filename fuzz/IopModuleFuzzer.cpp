// Module images given to the I/O processor's loader as the main program gives them: copied into its memory and loaded
// from there. Whatever the bytes, a damaged or foreign image is refused with a line on the processor's console,
// never mapped and run (seeds: the sealed power-off module, cut and padded).
//
// An image that carries a seal matching its own bytes is left alone: the seal finds damage, not intent, and what the
// shared object's loader makes of a sealed image is outside what the loader checks.

#include "host/iop/IopHost.h"
#include "host/iop/IopModuleSeal.h"
#include "host/system/GuestMemory.h"

#include <cstdint>
#include <cstdlib>

namespace
{
void Quiet(const char*, size_t) {}

void Check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    IopSetConsoleOutput(Quiet);
    IopStart(HostPtr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > kIopMemorySize / 2)
    {
        return 0;
    }
    size_t imageSize = 0;
    if (IopModuleCheckSeal(data, size, imageSize))
    {
        return 0;
    }
    IopAddr address = IopAllocMemory(uint32_t(size));
    Check(address != 0);
    Check(IopSifDmaToIop(address, data, uint32_t(size)));
    int result = 0;
    int id = IopLoadModuleFromMemory(address, uint32_t(size), 0, nullptr, &result);
    IopFreeMemory(address);
    // A refusal is a negative code; an id would mean the damaged image was run.
    Check(id < 0);
    return 0;
}
