#pragma once

#include "base/Array.h"
#include "base/BaseReport.h"
#include "base/Vector.h"

#include <initializer_list>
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

// A polygon's points as the engine takes them, and back as a vector for comparisons.
inline Array<Vector3> Polygon(std::initializer_list<Vector3> points)
{
    Array<Vector3> result;
    for (const Vector3& p : points)
    {
        result.Add(p);
    }
    return result;
}

inline std::vector<Vector3> Points(const Array<Vector3>& array)
{
    return std::vector<Vector3>(array.begin(), array.end());
}
