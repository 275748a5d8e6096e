/*
 * Checks the report lists, the console output and the message box answers. Handlers and levels are
 * global, so tests that change them run under a ReportStateGuard, either through the fixture or
 * directly. Output is compared as exact text, taken from a console capture, or from the host sink
 * when no system object exists.
 */
#include "base/system/Report.h"

#include "base/system/ConsoleSystem.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/HostReportCapture.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
// The capture lives only for this call, so each result holds the bytes of one report.
std::string ConsoleLine(const char* text)
{
    ConsoleCapture console;
    ConsoleReportHandler(0, text);
    return console.Take();
}

// Needs an existing level table: GetReportLevels returns null until the first SetReportLevel, and
// the result is dereferenced here.
int CountCategory(int category)
{
    int n = 0;
    for (const ReportLevelRecord& record : *GetReportLevels())
    {
        n += record.mCategory == category;
    }
    return n;
}

// Never expected to run; the two exist to be told apart by address.
void HandlerA(uintptr_t, const char*) {}
void HandlerB(uintptr_t, const char*) {}

// Each test starts from no handlers and no levels and leaves the lists as it found them.
class ReportTest : public testing::Test
{
protected:
    // The reset comes after mReports is constructed, so the guard has already saved the lists it
    // will put back.
    void SetUp() override { ResetReports(); }

private:
    ReportStateGuard mReports;
};
} // namespace

TEST_F(ReportTest, SetReportLevelUpdatesTheCategoryOrAppendsIt)
{
    EXPECT_EQ(GetReportLevels(), nullptr);
    SetReportLevel(5, 1);
    SetReportLevel(5, 3);
    SetReportLevel(77, 4);
    const Array<ReportLevelRecord>& levels = *GetReportLevels();
    // The first call creates the table with a {0, 0} record, then come 5 and 77. The second call
    // for 5 changes its record instead of adding a fourth.
    ASSERT_EQ(levels.GetCount(), 3);
    EXPECT_EQ(levels[0].mCategory, 0);
    EXPECT_EQ(levels[0].mLevel, 0);
    EXPECT_EQ(CountCategory(5), 1);
    EXPECT_EQ(CountCategory(77), 1);
    EXPECT_EQ(levels.GetLast().mCategory, 77);
    EXPECT_EQ(levels.GetLast().mLevel, 4);
    for (const ReportLevelRecord& record : levels)
    {
        if (record.mCategory == 5)
        {
            EXPECT_EQ(record.mLevel, 3);
        }
    }
    // Category 0 is an ordinary record too.
    SetReportLevel(0, 9);
    EXPECT_EQ(CountCategory(0), 1);
    EXPECT_EQ((*GetReportLevels())[0].mLevel, 9);
}

TEST_F(ReportTest, ResetForgetsHandlersAndLevels)
{
    AddReportHandler(HandlerA, 1);
    SetReportLevel(5, 1);
    ResetReports();
    EXPECT_TRUE(GetReportHandlers().IsEmpty());
    // Capacity 0 shows that the storage is released too, not just the count set to zero.
    EXPECT_EQ(GetReportHandlers().GetCapacity(), 0);
    EXPECT_EQ(GetReportLevels(), nullptr);
    // The table starts over with its {0, 0} record.
    SetReportLevel(5, 2);
    ASSERT_EQ(GetReportLevels()->GetCount(), 2);
    EXPECT_EQ((*GetReportLevels())[0].mCategory, 0);
}

TEST(Report, TheStateGuardPutsHandlersAndLevelsBack)
{
    ReportStateGuard outer;
    ResetReports();
    AddReportHandler(HandlerB, 2);
    SetReportLevel(3, 4);
    {
        // The inner scope removes, adds, changes and appends, so restoring has to undo every kind
        // of change and not only drop additions.
        ReportStateGuard inner;
        RemoveReportHandler(HandlerB, 2);
        AddReportHandler(HandlerA, 1);
        SetReportLevel(3, 9);
        SetReportLevel(8, 1);
    }
    ASSERT_EQ(GetReportHandlers().GetCount(), 1);
    EXPECT_EQ(GetReportHandlers()[0].mFunction, HandlerB);
    EXPECT_EQ(GetReportHandlers()[0].mContext, 2u);
    ASSERT_NE(GetReportLevels(), nullptr);
    ASSERT_EQ(GetReportLevels()->GetCount(), 2);
    EXPECT_EQ((*GetReportLevels())[1].mCategory, 3);
    EXPECT_EQ((*GetReportLevels())[1].mLevel, 4);
    {
        // Here the whole table is gone when the guard ends, so it must be built anew rather than
        // corrected in place.
        ReportStateGuard none;
        ResetReports();
    }
    EXPECT_EQ(GetReportLevels()->GetCount(), 2);
}

TEST(Report, ConsoleHandlerColoursErrorsAndWarnings)
{
    // Errors and warnings differ only in their leading bytes; both end with the same sequence
    // before the line break. Other text gets neither.
    auto error = [](std::string text) { return "\x1b\x1f" + text + "\x1b\x1e\r\n"; };
    auto warning = [](std::string text) { return "\x1b#" + text + "\x1b\x1e\r\n"; };
    struct Case
    {
        const char* text;
        std::string bytes;
    };
    const Case cases[] = {
        {"Fatal ERROR here", error("Fatal ERROR here")},
        {"FIXME later", error("FIXME later")},
        {"an Error", error("an Error")},
        {"Warning: x", warning("Warning: x")},
        {"a warning and an error", error("a warning and an error")},
        {"ok", "ok\r\n"},
        {"err or warn", "err or warn\r\n"},
        {"", " \r\n"},
        {nullptr, " \r\n"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ConsoleLine(c.text), c.bytes) << (c.text ? c.text : "(null)");
    }
}

TEST_F(ReportTest, RemoveReportHandlerRemovesTheFirstMatchingPairOnly)
{
    AddReportHandler(HandlerA, 1);
    AddReportHandler(HandlerB, 1);
    AddReportHandler(HandlerA, 1);
    // Function and context must both match; each handler is registered, but with context 1.
    EXPECT_FALSE(RemoveReportHandler(HandlerA, 2));
    EXPECT_FALSE(RemoveReportHandler(HandlerB, 2));
    EXPECT_EQ(GetReportHandlers().GetCount(), 3);

    EXPECT_TRUE(RemoveReportHandler(HandlerA, 1));
    ASSERT_EQ(GetReportHandlers().GetCount(), 2);
    // What remains is B then A, so the earlier of the two equal pairs was removed and the order of
    // the rest kept.
    EXPECT_EQ(GetReportHandlers()[0].mFunction, HandlerB);
    EXPECT_EQ(GetReportHandlers()[1].mFunction, HandlerA);
    EXPECT_TRUE(RemoveReportHandler(HandlerA, 1));
    EXPECT_TRUE(RemoveReportHandler(HandlerB, 1));
    EXPECT_FALSE(RemoveReportHandler(HandlerB, 1));
    EXPECT_EQ(GetReportHandlers().GetCount(), 0);
    EXPECT_EQ(GetReportHandlers().GetCapacity(), 0);
}

TEST(Report, MessageBoxAnswersWithTheDefaultButton)
{
    // Each pair is the last argument and the expected answer. Values outside 0 to 5 answer -1.
    const int answers[][2] = {{0, 5}, {1, 0}, {2, 0}, {3, 2}, {4, 3}, {5, 3}, {6, -1}, {-1, -1}, {100, -1}};
    ConsoleCapture console;
    for (const auto& a : answers)
    {
        EXPECT_EQ(MessageBox("text", "caption", 0, 3, a[0]), a[1]) << a[0];
    }
    std::string shown = console.Take();
    // All nine boxes were captured, so only the first 15 characters, one full line, are compared.
    EXPECT_EQ(shown.substr(0, 15), "(caption) text\n");
}

TEST(Report, ReportUnderGoesThroughTheSystemObjectWhileItExists)
{
    SystemObjectGuard system;
    ConsoleCapture console;
    gSystem->mReportToMessageBox = 0;
    ReportUnder("Category", "value %d of %s", 7, "eight");
    EXPECT_EQ(console.Take(), "(Category) value 7 of eight\n");
}

TEST(Report, ReportUnderFallsBackToTheHostSinkAndCutsLongTexts)
{
    // The fallback is taken only without a system object, so one left over from another test would
    // invalidate this one.
    ASSERT_EQ(gSystem, nullptr);
    HostReportCapture capture;
    ReportUnder("Category", "short");
    std::string longText(3 * kReportTextSize, 'x');
    ReportUnder("Long", "%s", longText.c_str());
    ASSERT_EQ(HostReportCapture::Reports().size(), 2u);
    EXPECT_EQ(HostReportCapture::Reports()[0], "(Category) short");
    // Cut once by the report's own buffer and once more by the sink's, which adds the category in front.
    const std::string& cut = HostReportCapture::Reports()[1];
    // The comparison uses as much of the expected text as survived, so the sink's exact buffer
    // size is not fixed here. The two bounds below keep the length just under kReportTextSize.
    EXPECT_EQ(cut, ("(Long) " + std::string(kReportTextSize - 1, 'x')).substr(0, cut.size()));
    EXPECT_LT(cut.size(), size_t(kReportTextSize));
    EXPECT_GT(cut.size(), size_t(kReportTextSize) - 16);
}
