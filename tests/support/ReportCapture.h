#pragma once

#include "base/containers/Array.h"
#include "base/math/Vector.h"
#include "host/system/HostReport.h"

#include <initializer_list>
#include <string>
#include <vector>

// Collects the host report sink's reports for the test's lifetime instead of printing them.
class HostReportCapture
{
public:
    HostReportCapture() { mPrevious = HostSetReportHook(Capture); }
    ~HostReportCapture()
    {
        HostSetReportHook(mPrevious);
        sReports.clear();
    }
    HostReportCapture(const HostReportCapture&) = delete;
    HostReportCapture& operator=(const HostReportCapture&) = delete;

    static const std::vector<std::string>& Reports() { return sReports; }

private:
    static void Capture(const char* text) { sReports.emplace_back(text); }

    HostReportHook mPrevious;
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
