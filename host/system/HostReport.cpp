/*
 * Formats printf-style reports into a stack buffer and passes the text to the current hook or
 * straight to standard error. The hook sits in an atomic, so one thread may replace it while
 * another reports.
 */
#include "host/system/HostReport.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace
{
// Reports are cut to this size.
constexpr size_t kReportSize = 1024;

void WriteToStandardError(const char* text)
{
    std::fprintf(stderr, "%s\n", text);
}

std::atomic<HostReportHook> gHook{WriteToStandardError};

// Formatted on the stack: a report may come with the heap exhausted.
__attribute__((format(printf, 2, 0))) void WriteFormatted(HostReportHook write, const char* format, va_list arguments)
{
    char text[kReportSize];
    // At most 1023 characters and the closing null are kept. The buffer ends with this call, so a
    // hook that keeps the text must copy it.
    std::vsnprintf(text, sizeof(text), format, arguments);
    write(text);
}
} // namespace

HostReportHook HostSetReportHook(HostReportHook hook)
{
    return gHook.exchange(hook ? hook : WriteToStandardError);
}

void HostReport(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    WriteFormatted(gHook.load(), format, arguments);
    va_end(arguments);
}

void HostReportToStandardError(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    WriteFormatted(WriteToStandardError, format, arguments);
    va_end(arguments);
}
