/*
 * Formats a message into a stack buffer and passes it to one process-wide hook, which is atomic so
 * that it can be swapped while another thread reports.
 */
#include "base/BaseReport.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace
{
void WriteToStandardError(const char* text)
{
    std::fprintf(stderr, "%s\n", text);
}

std::atomic<BaseReportHook> gHook{WriteToStandardError};
} // namespace

BaseReportHook SetBaseReportHook(BaseReportHook hook)
{
    // Null becomes the default here, so BaseReport can call the hook unchecked.
    return gHook.exchange(hook ? hook : WriteToStandardError);
}

void BaseReport(const char* format, ...)
{
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    gHook.load()(text);
}
