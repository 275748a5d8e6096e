/*
 * Formats the reason a block was refused, keeps it as the fault's text and passes it to the
 * report.
 */
#include "ai/squads/navigation/AINavigationFault.h"

#include "base/system/Report.h"
#include "core/objectfile/CoreStreamReader.h"

#include <cstdarg>
#include <cstdio>

void AINavigationFault::Refuse(const CoreStreamReader& reader, const char* block, const char* format, ...)
{
    // Longer reasons are cut to 255 characters; the text must not come out empty, since IsSet goes
    // by its length.
    char why[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(why, sizeof(why), format, arguments);
    va_end(arguments);
    mText = String(why);
    ReportNavigationFault(reader.GetPath(), block, mText);
}

void ReportNavigationFault(const String& level, const char* block, const String& why)
{
    ReportUnder("AI", "%s: navigation block %s: %s; the level runs without navigation", level.GetText(), block,
                why.GetText());
}
