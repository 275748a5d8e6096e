#pragma once

#include "base/files/FileSystem.h"
#include "base/system/ConsoleSystem.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// The file tests' name for the system-object report capture: "(caption) text" records.
using ReportCapture = SystemReportCapture;

// The mount table is global: every test starts and ends with it empty. (Fixtures whose own tear-down must come after
// the unmounting call TearDown first; a plain test uses MountTableGuard.)
class MountTableTest : public testing::Test
{
protected:
    void SetUp() override { FileSystem::UnmountAll(); }
    void TearDown() override { FileSystem::UnmountAll(); }
};
