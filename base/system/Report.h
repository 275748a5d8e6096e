#pragma once

#include "base/containers/Array.h"

#include <cstdarg>
#include <cstdint>

// Reports: the global list of report handlers, the report levels per category, the debug console's line colours and
// the default message box.

// A context is pointer-sized so that it can carry an object's address as well as a number.
using ReportHandlerFunction = void (*)(uintptr_t context, const char* text);

struct ReportHandlerRecord
{
    ReportHandlerFunction mFunction;
    uintptr_t mContext;
};

// Appends a record; the same pair may be added more than once.
void AddReportHandler(ReportHandlerFunction function, uintptr_t context);
// Removes the first record with both equal; false when there is none.
bool RemoveReportHandler(ReportHandlerFunction function, uintptr_t context);
const Array<ReportHandlerRecord>& GetReportHandlers();

struct ReportLevelRecord
{
    int32_t mCategory;
    int32_t mLevel;
};

// Updates the category's level, or appends the category when it has none. The table starts with {0, 0}.
void SetReportLevel(int category, int level);
// Null until the first SetReportLevel.
const Array<ReportLevelRecord>* GetReportLevels();

// Empties the handler list and forgets the levels (GetReportLevels is null again): the starting state, for tests.
void ResetReports();

// Writes one line to the debug console, coloured as an error when the text holds "error" or "fixme", as a warning
// when it holds "warning" (both without regard to case).
void ConsoleReportHandler(uintptr_t context, const char* text);

// Writes a text to the debug console as it stands.
void DebugConsolePrint(const char* text);

using MessageFunction = int (*)(const char* text, const char* caption, int reserved, int icon, int buttons);

// The console's message box: it answers with the default button of the set. On the host it writes "(caption) text"
// to the debug console.
int MessageBox(const char* text, const char* caption, int reserved, int icon, int buttons);

// The one way engine code reports a problem: the text is formatted into a bounded buffer (longer texts are cut at
// kReportTextSize - 1 bytes) and reported under the category through the system object's report path, or, before
// the system object exists or after it is gone, to the host's report sink as "(category) text".
constexpr int kReportTextSize = 1024;
void ReportUnder(const char* category, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ReportUnderV(const char* category, const char* format, va_list arguments) __attribute__((format(printf, 2, 0)));
