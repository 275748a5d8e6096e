/*
 * Formats reports and sends them on, and holds the shared lists of handlers and of levels per
 * category. ReportUnder passes its arguments to ReportUnderV, which formats the text and hands it
 * to the system object, or to the host while there is none. ConsoleReportHandler has the handler
 * signature and writes lines to the debug console. Handlers and levels stay in place until they
 * are removed or replaced, or until ResetReports.
 */
#include "base/system/Report.h"

#include "base/containers/Characters.h"
#include "base/system/ConsoleSystem.h"
#include "host/system/HostDebugConsole.h"
#include "host/system/HostReport.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace
{
// Constant-initialised, so handlers may be added from any static constructor.
constinit Array<ReportHandlerRecord> sReportHandlers;
// Null until SetReportLevel builds it. ResetReports frees it, so a pointer from GetReportLevels
// must not be kept across that call.
constinit std::unique_ptr<Array<ReportLevelRecord>> sReportLevels;

// word is lower case.
bool ContainsNoCase(const char* text, const char* word)
{
    for (; *text; ++text)
    {
        int i = 0;
        // Stops at the end of text too, since its NUL matches no letter of word. Any substring
        // counts: "Terrors" contains "error".
        while (word[i] && ToLowerAscii(text[i]) == word[i])
        {
            ++i;
        }
        if (!word[i])
        {
            return true;
        }
    }
    return false;
}

void Write(const char* text)
{
    HostDebugConsoleWrite(text, std::strlen(text));
}
} // namespace

void AddReportHandler(ReportHandlerFunction function, uintptr_t context)
{
    sReportHandlers.Add(ReportHandlerRecord{function, context});
}

bool RemoveReportHandler(ReportHandlerFunction function, uintptr_t context)
{
    for (int i = 0; i < sReportHandlers.GetCount(); ++i)
    {
        if (sReportHandlers[i].mFunction == function && sReportHandlers[i].mContext == context)
        {
            // Only one record goes and the loop ends at once, so a pair added twice needs two
            // removals.
            sReportHandlers.RemoveAt(i);
            if (sReportHandlers.IsEmpty())
            {
                sReportHandlers.Clear(false);
            }
            return true;
        }
    }
    return false;
}

const Array<ReportHandlerRecord>& GetReportHandlers()
{
    return sReportHandlers;
}

void SetReportLevel(int category, int level)
{
    if (!sReportLevels)
    {
        sReportLevels = std::make_unique<Array<ReportLevelRecord>>();
        // With this entry in place, a first call for category 0 updates it and does not append a
        // second one.
        sReportLevels->Add(ReportLevelRecord{0, 0});
    }
    for (ReportLevelRecord& record : *sReportLevels)
    {
        if (record.mCategory == category)
        {
            record.mLevel = level;
            return;
        }
    }
    sReportLevels->Add(ReportLevelRecord{category, level});
}

const Array<ReportLevelRecord>* GetReportLevels()
{
    return sReportLevels.get();
}

void ResetReports()
{
    sReportHandlers.Clear(false);
    sReportLevels.reset();
}

// Error words are looked for first, so "warning: read error" is coloured as an error. An empty or
// null text still writes a line.
void ConsoleReportHandler(uintptr_t, const char* text)
{
    if (!text || !*text)
    {
        Write(" \r\n");
        return;
    }
    // The escape pairs switch the console's text colour for the line and back.
    if (ContainsNoCase(text, "error") || ContainsNoCase(text, "fixme"))
    {
        Write("\x1b\x1f");
        Write(text);
        Write("\x1b\x1e\r\n");
    }
    else if (ContainsNoCase(text, "warning"))
    {
        Write("\x1b#");
        Write(text);
        Write("\x1b\x1e\r\n");
    }
    else
    {
        Write(text);
        Write("\r\n");
    }
}

void DebugConsolePrint(const char* text)
{
    if (text)
    {
        Write(text);
    }
}

int MessageBox(const char* text, const char* caption, int, int, int buttons)
{
    // The console showed nothing; the host leaves the text on the debug console, so that an error or a fatal error
    // that ends the program does not go unseen.
    Write("(");
    Write(caption ? caption : "");
    Write(") ");
    Write(text ? text : "");
    Write("\n");
    // The answer depends on buttons alone: set 3 answers 2, and an unknown set -1.
    switch (buttons)
    {
        case 0:
            return 5;
        case 1:
        case 2:
            return 0;
        case 3:
            return 2;
        case 4:
        case 5:
            return 3;
        default:
            return -1;
    }
}

void ReportUnder(const char* category, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    ReportUnderV(category, format, arguments);
    va_end(arguments);
}

void ReportUnderV(const char* category, const char* format, va_list arguments)
{
    char text[kReportTextSize];
    // A null format or a failed conversion is still reported, with an empty text.
    if (!format || std::vsnprintf(text, sizeof(text), format, arguments) < 0)
    {
        text[0] = 0;
    }
    if (gSystem)
    {
        gSystem->Report(text, category);
    }
    else
    {
        // The text goes in as an argument, so a % in it is not read as a format.
        HostReport("(%s) %s", category, text);
    }
}
