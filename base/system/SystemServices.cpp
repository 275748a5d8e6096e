#include "base/system/SystemServices.h"

#include "base/system/ConsoleSystem.h"
#include "base/system/Report.h"
#include "host/system/HostDebugConsole.h"
#include "host/system/HostDisplay.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

alignas(16) const float gZeroFloats[4] = {0.0f, 0.0f, 0.0f, 0.0f};
alignas(16) const uint8_t gZeroQuadword[16] = {};

namespace
{
ExitCallback sExitCallbacks[kMaxExitCallbacks];
int sExitCallbackCount = 0;

// Runs the exit functions last first. An exit function may register another, which then runs next.
void RunExitCallbacks()
{
    // The C library's stream clean-up comes before the exit functions.
    std::fflush(nullptr);
    while (sExitCallbackCount > 0)
    {
        --sExitCallbackCount;
        sExitCallbacks[sExitCallbackCount]();
    }
}

// The C++ runtime runs the functions given to atexit and the destructors of static objects in the reverse order of
// their registration. Registering the runner before any other static object of the program is constructed makes it
// run after every one of their destructors.
struct ExitCallbackRunner
{
    ExitCallbackRunner() { std::atexit(RunExitCallbacks); }
};
__attribute__((init_priority(101))) ExitCallbackRunner sExitCallbackRunner;
} // namespace

void AddExitCallback(ExitCallback function)
{
    if (sExitCallbackCount >= kMaxExitCallbacks)
    {
        if (gSystem)
        {
            gSystem->FatalErrorF("AddExitCallback: the table of %d exit functions is full", kMaxExitCallbacks);
        }
        // Before the system object exists (a static constructor) or after it is gone.
        DebugConsolePrint("(FatalError) AddExitCallback: the table of exit functions is full\n");
        std::exit(1);
    }
    sExitCallbacks[sExitCallbackCount++] = function;
}

int GetExitCallbackCount()
{
    return sExitCallbackCount;
}

void ResetExitCallbacks()
{
    sExitCallbackCount = 0;
}

void FlushCache(int) {}

void SyncDataCache(const void*, const void*) {}

void SyncDataCacheSize(const void* start, size_t size)
{
    if (size == 0)
    {
        return;
    }
    SyncDataCache(start, static_cast<const uint8_t*>(start) + size - 1);
}

void SetBorderColour(uint32_t rgb)
{
    rgb &= 0x00FFFFFFu;
    HostSetBorderColour(rgb);
    // Formatted by hand: the crash path sets the colour where the C library's formatter must not be used.
    char line[] = "(SetBorderColour) 0x000000\n";
    char* digit = line + sizeof(line) - 3;
    for (int i = 0; i < 6; ++i, --digit)
    {
        *digit = "0123456789ABCDEF"[(rgb >> (4 * i)) & 0xF];
    }
    HostDebugConsoleWrite(line, sizeof(line) - 1);
}

float SquareRoot(float value)
{
    return std::sqrt(std::fabs(value));
}
