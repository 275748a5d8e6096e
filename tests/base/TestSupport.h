#pragma once

#include "base/BaseReport.h"

#include <string>
#include <vector>

// Collects base reports for the test's lifetime instead of printing them.
class BaseReportCapture
{
public:
    BaseReportCapture() { mPrevious = SetBaseReportHook(Capture); }
    ~BaseReportCapture()
    {
        SetBaseReportHook(mPrevious);
        sReports.clear();
    }
    BaseReportCapture(const BaseReportCapture&) = delete;
    BaseReportCapture& operator=(const BaseReportCapture&) = delete;

    static const std::vector<std::string>& Reports() { return sReports; }

private:
    static void Capture(const char* text) { sReports.emplace_back(text); }

    BaseReportHook mPrevious;
    static inline std::vector<std::string> sReports;
};
