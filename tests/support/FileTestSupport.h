#pragma once

#include "base/files/FileSystem.h"
#include "base/system/ConsoleSystem.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// Creates the system object and keeps every report it is given, as "(caption) text".
class ReportCapture
{
public:
    ReportCapture()
    {
        CreateSystem();
        gSystem->mReportToMessageBox = 1;
        gSystem->mMessageFunction = Record;
        Reports().clear();
    }
    ~ReportCapture() { DestroySystem(); }

    static std::vector<std::string>& Reports()
    {
        static std::vector<std::string> reports;
        return reports;
    }

private:
    static int Record(const char* text, const char* caption, int, int, int)
    {
        Reports().push_back(std::string("(") + (caption ? caption : "") + ") " + (text ? text : ""));
        return 0;
    }
};

// The mount table is global: every test starts and ends with it empty.
class MountTableTest : public testing::Test
{
protected:
    void SetUp() override { FileSystem::UnmountAll(); }
    void TearDown() override { FileSystem::UnmountAll(); }
};
