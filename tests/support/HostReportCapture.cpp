/*
 * Installs a static function as the host's report hook, which appends each report to two shared
 * buffers under the lock that Clear also takes.
 */
#include "tests/support/HostReportCapture.h"

#include "tests/support/ReportList.h"

#include <mutex>

namespace
{
std::mutex sLock;
} // namespace

HostReportCapture::HostReportCapture()
{
    Clear();
    mPrevious = HostSetReportHook(Record);
}

HostReportCapture::~HostReportCapture()
{
    // The hook goes back before the buffers are emptied, so that later reports do not fill them
    // again.
    HostSetReportHook(mPrevious);
    Clear();
}

std::vector<std::string>& HostReportCapture::Reports()
{
    static std::vector<std::string> reports;
    return reports;
}

std::string& HostReportCapture::Text()
{
    static std::string text;
    return text;
}

bool HostReportCapture::Contains(const std::string& phrase)
{
    return AnyReportHolds(Reports(), phrase);
}

void HostReportCapture::Clear()
{
    std::lock_guard<std::mutex> hold(sLock);
    Reports().clear();
    Text().clear();
}

void HostReportCapture::Record(const char* text)
{
    std::lock_guard<std::mutex> hold(sLock);
    Reports().emplace_back(text);
    Text() += text;
    Text() += '\n';
}
