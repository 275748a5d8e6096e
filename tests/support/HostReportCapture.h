#pragma once

#include "host/system/HostReport.h"

#include <string>
#include <vector>

// Keeps what reaches the host's report sink (HostReport) while it lives, instead of letting it print, and puts back
// the hook it found at its end. The reports are the class's, read through its name; one capture at a time (a second
// one would empty the first one's). A report may come from any thread; read them on the main thread while the I/O
// processor's threads wait, as they do outside HostPoll.
//
// Two views of the same reports: Reports() holds one entry per report, Text() every report followed by a line feed.
// Clear() empties both; a test that empties one view by hand leaves the other as it was.
//
// The system object replaces the hook while it exists (CreateSystem): a capture made before it sees nothing until
// it is gone, and DestroySystem restores the default hook, not the capture's. Make the system object first
// (SystemObjectGuard), or capture its reports instead (SystemReportCapture).
class HostReportCapture
{
public:
    HostReportCapture();
    ~HostReportCapture();
    HostReportCapture(const HostReportCapture&) = delete;
    HostReportCapture& operator=(const HostReportCapture&) = delete;

    static std::vector<std::string>& Reports();
    static std::string& Text();
    // True when a report holds the phrase.
    static bool Contains(const std::string& phrase);
    static void Clear();

private:
    static void Record(const char* text);

    HostReportHook mPrevious;
};
