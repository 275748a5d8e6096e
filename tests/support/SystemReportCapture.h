#pragma once

#include "tests/support/GlobalStateGuards.h"

#include <string>
#include <vector>

// Makes the system object for its lifetime (SystemObjectGuard) and keeps every report the system object is given, as
// "(caption) text", instead of showing it: ReportUnder's reports and, through the system object's hook, those of the
// host's report sink. The reports are the class's, read through its name; one capture at a time.
class SystemReportCapture
{
public:
    SystemReportCapture();
    ~SystemReportCapture();
    SystemReportCapture(const SystemReportCapture&) = delete;
    SystemReportCapture& operator=(const SystemReportCapture&) = delete;

    static std::vector<std::string>& Reports();
    // True when a report holds the phrase.
    static bool Contains(const std::string& phrase);
    static void Clear();

private:
    static int Record(const char* text, const char* caption, int reserved, int icon, int buttons);

    SystemObjectGuard mSystem;
};
