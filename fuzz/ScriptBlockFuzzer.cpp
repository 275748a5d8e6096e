// Script blocks of object records: the context block with its compiled chunk must be read within its bytes whatever
// they hold: a chunk that does not fit or does not load is refused, and the reader stops where the chunk ends. Only
// loading is fuzzed; compiled chunks come from the game's own data, and running a chunk is the script library's
// business.

#include "base/files/MemoryBufferStream.h"
#include "base/system/ConsoleSystem.h"
#include "core/script/ScriptContext.h"
#include "fuzz/FuzzHeapLeaks.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
int Quiet(const char*, const char*, int, int, int)
{
    return 0;
}

int RunInput(const uint8_t* data, size_t size)
{
    if (size > 0x100000)
    {
        return 0;
    }
    // A copy in a block of its own, so that a read past it is caught.
    auto* block = static_cast<uint8_t*>(std::malloc(size > 0 ? size : 1));
    std::memcpy(block, data, size);
    MemoryBufferStream stream(false, block, uint32_t(size));
    ScriptContext context;
    // A refused block is the common case; only a crash or a read past the bytes is a finding.
    (void)context.Load(stream);
    if (stream.GetPos() > size)
    {
        std::abort();
    }
    std::free(block);
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = false;
    if (!ready)
    {
        CreateSystem();
        gSystem->mReportToMessageBox = 1;
        gSystem->mMessageFunction = Quiet;
        ready = true;
    }
    return RunCheckingHeapLeaks([&] { return RunInput(data, size); });
}
