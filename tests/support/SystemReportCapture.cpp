/*
 * Points the system object's message function at a static list that outlives each capture; the
 * next capture empties it.
 */
#include "tests/support/SystemReportCapture.h"

#include "tests/support/ReportList.h"

#include "base/system/ConsoleSystem.h"

SystemReportCapture::SystemReportCapture()
{
    // The mSystem member is constructed before this body, which gSystem relies on below.
    Clear();
    gSystem->mReportToMessageBox = 1;
    gSystem->mMessageFunction = Record;
}

// The reports stay readable after the capture: the system object is gone, nothing adds to them.
SystemReportCapture::~SystemReportCapture() = default;

std::vector<std::string>& SystemReportCapture::Reports()
{
    static std::vector<std::string> reports;
    return reports;
}

bool SystemReportCapture::Contains(const std::string& phrase)
{
    return AnyReportHolds(Reports(), phrase);
}

void SystemReportCapture::Clear()
{
    Reports().clear();
}

int SystemReportCapture::Record(const char* text, const char* caption, int, int, int)
{
    // A null caption or text becomes empty: caption "Disk" with null text gives "(Disk) ".
    Reports().push_back(std::string("(") + (caption ? caption : "") + ") " + (text ? text : ""));
    return 0;
}
