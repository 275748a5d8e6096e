/*
 * Checks three small services: the limit on exit functions, the border colour and the square root.
 * Overflowing the exit table ends the program, so that test runs in child processes and leaves
 * this process's table alone.
 */
#include "base/system/SystemServices.h"

#include "base/system/ConsoleSystem.h"
#include "host/system/HostDisplay.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/GlobalStateGuards.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace
{
void Nothing() {}

// Stands in for the message box, because the death test can only match what the child writes to
// stderr.
int ShowOnStderr(const char* text, const char* caption, int, int, int)
{
    std::fprintf(stderr, "(%s) %s\n", caption, text);
    return 0;
}

// Fills up from the current count, since functions may already be registered.
void FillExitTable()
{
    while (GetExitCallbackCount() < kMaxExitCallbacks)
    {
        AddExitCallback(Nothing);
    }
}
} // namespace

TEST(SystemServices, AFullExitTableRefusesTheNextFunction)
{
    EXPECT_EXIT(
        {
            FillExitTable();
            CreateSystem();
            gSystem->mReportToMessageBox = 0;
            gSystem->mMessageFunction = ShowOnStderr;
            AddExitCallback(Nothing);
        },
        testing::ExitedWithCode(1), "\\(FatalError\\) AddExitCallback: the table of 64 exit functions is full");
    // Without a system object (a static constructor) the program ends as well.
    EXPECT_EXIT(
        {
            FillExitTable();
            AddExitCallback(Nothing);
        },
        testing::ExitedWithCode(1), "");
}

TEST(SystemServices, SetBorderColourStoresAndReportsTheColour)
{
    HostSettingsGuard settings;
    ConsoleCapture console;
    SetBorderColour(255);
    EXPECT_EQ(HostGetBorderColour(), 255u);
    SetBorderColour(0xAB12FF00u);
    // Only the low 24 bits are kept: the top byte 0xAB is dropped from both the stored colour and
    // the printed one.
    EXPECT_EQ(HostGetBorderColour(), 0x12FF00u);
    EXPECT_EQ(console.Take(), "(SetBorderColour) 0x0000FF\n(SetBorderColour) 0x12FF00\n");
}

TEST(SystemServices, SquareRoot)
{
    EXPECT_EQ(SquareRoot(4.0f), 2.0f);
    EXPECT_EQ(SquareRoot(2.0f), std::sqrt(2.0f));
    EXPECT_EQ(SquareRoot(0.0f), 0.0f);
    // The processor takes the magnitude of a negative value.
    EXPECT_EQ(SquareRoot(-9.0f), 3.0f);
}
