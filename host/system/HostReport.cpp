#include "host/system/HostReport.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace
{
void WriteToStandardError(const char* text)
{
    std::fprintf(stderr, "%s\n", text);
}

std::atomic<HostReportHook> gHook{WriteToStandardError};
} // namespace

HostReportHook HostSetReportHook(HostReportHook hook)
{
    return gHook.exchange(hook ? hook : WriteToStandardError);
}

void HostReport(const char* format, ...)
{
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    gHook.load()(text);
}
