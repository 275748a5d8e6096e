#include "base/system/Assert.h"

#include "host/system/HostReport.h"

#include <cstdlib>

namespace
{
// A report hook that fails a check of its own would otherwise come back here for ever.
thread_local bool tFailing = false;
} // namespace

void AssertFailed(const char* file, int line, const char* expression, const char* message)
{
    if (!tFailing)
    {
        tFailing = true;
        HostReport("%s:%d: assertion failed: %s%s%s", file ? file : "?", line, expression ? expression : "",
                   message ? ": " : "", message ? message : "");
    }
    std::abort();
}
