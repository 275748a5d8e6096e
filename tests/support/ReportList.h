#pragma once

#include <string>
#include <vector>

// True when one of the reports holds the phrase: the question every report capture answers.
inline bool AnyReportHolds(const std::vector<std::string>& reports, const std::string& phrase)
{
    for (const std::string& report : reports)
    {
        if (report.find(phrase) != std::string::npos)
        {
            return true;
        }
    }
    return false;
}
