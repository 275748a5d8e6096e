#include "base/containers/TextLines.h"

#include "tests/support/FileTestSupport.h"
#include "tests/support/MemoryFileDevice.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

class TextLinesTest : public MountTableTest
{
protected:
    void SetUp() override
    {
        MountTableTest::SetUp();
        mDevice = new MemoryFileDevice("mem:");
        ASSERT_TRUE(FileSystem::Mount("mem:", mDevice, false));
    }

    std::vector<std::string> Read(const std::string& bytes)
    {
        mDevice->SetFile("t.txt", bytes);
        TextLines lines;
        EXPECT_TRUE(lines.ReadLines("mem:t.txt"));
        std::vector<std::string> out;
        for (const String& line : lines.GetLines())
        {
            out.push_back(std::string(line.GetText(), size_t(line.GetLength())));
        }
        return out;
    }

    MemoryFileDevice* mDevice = nullptr;
};

using Lines = std::vector<std::string>;

} // namespace

TEST_F(TextLinesTest, EveryKindOfLineBreak)
{
    struct Case
    {
        std::string bytes;
        Lines lines;
    };
    const Case cases[] = {
        {"a\r\nb\n\rc\rd", {"a", "b", "c", "d"}},
        {"a\r\n", {"a"}},
        {"a\n", {"a"}},
        {"a\r", {"a"}},
        {"a\n\r", {"a"}},
        {"a", {"a"}},
        {"", {}},
        {"\r\n", {""}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\n\r\nb", {"a", "", "b"}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"  x = 1 \t\r\n", {"  x = 1 \t"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(Read(c.bytes), c.lines);
    }
}

TEST_F(TextLinesTest, LongLinesAreReadWhole)
{
    // Lines around the size of one read, and a break pair split between two reads.
    for (size_t length : {16381u, 16382u, 16383u, 16384u, 40000u})
    {
        SCOPED_TRACE(length);
        std::string line(length, 'x');
        line[length - 1] = 'y';
        EXPECT_EQ(Read("[S]\r\n" + line + "\r\nafter\r\nlast"), (Lines{"[S]", line, "after", "last"}));
        EXPECT_EQ(Read(line + "\n\rafter"), (Lines{line, "after"}));
        EXPECT_EQ(Read(line), (Lines{line}));
    }
    EXPECT_EQ(Read(std::string(16382, 'x') + "\r\nb"), (Lines{std::string(16382, 'x'), "b"}));
    EXPECT_EQ(Read(std::string(16382, 'x') + "\r\rb"), (Lines{std::string(16382, 'x'), "", "b"}));
}

TEST_F(TextLinesTest, ANulByteIsRefusedAndReported)
{
    ReportCapture capture;
    mDevice->SetFile("bad.txt", std::string("a\r\nb\0c\r\n", 8));
    TextLines lines;
    EXPECT_FALSE(lines.ReadLines("mem:bad.txt"));
    EXPECT_EQ(lines.GetLastError(), "File contains a NUL byte");
    ASSERT_EQ(ReportCapture::Reports().size(), 1u);
    EXPECT_NE(ReportCapture::Reports()[0].find("mem:bad.txt"), std::string::npos);
}

TEST_F(TextLinesTest, FailuresKeepTheFilesText)
{
    TextLines lines;
    EXPECT_FALSE(lines.ReadLines("mem:missing.txt"));
    EXPECT_EQ(lines.GetLastError(), "Can't open File");
    mDevice->SetFile("t.txt", "a\r\nb");
    mDevice->FailOperation("Read", FileResult::CantRead);
    EXPECT_FALSE(lines.ReadLines("mem:t.txt"));
    EXPECT_EQ(lines.GetLastError(), "Cant read from file");
    mDevice->ClearFailures();
    mDevice->FailOperation("Write", FileResult::IncompleteWrite);
    lines.Append("x");
    EXPECT_FALSE(lines.WriteLines("mem:out.txt"));
    EXPECT_EQ(lines.GetLastError(), "Unable to write all bytes");
}

TEST_F(TextLinesTest, WritesEveryLineWithCarriageReturnAndLineFeed)
{
    TextLines lines;
    EXPECT_EQ(lines.InsertLines("a\n\rb\r\n\nc"), 4);
    lines.InsertAt(0, "first");
    lines.Append("");
    ASSERT_TRUE(lines.WriteLines("mem:out.txt"));
    EXPECT_EQ(mDevice->GetFile("out.txt"), "first\r\na\r\nb\r\r\n\r\nc\r\n\r\n");
    // A shorter write replaces the whole file.
    TextLines shorter;
    shorter.Append("z");
    ASSERT_TRUE(shorter.WriteLines("mem:out.txt"));
    EXPECT_EQ(mDevice->GetFile("out.txt"), "z\r\n");
}

TEST_F(TextLinesTest, CursorPassesOverUninterestingLines)
{
    TextLines lines;
    lines.InsertLines("head\n\n   \n; note\n  ;x\nbody\n\tbody2 \nend");
    TextLineCursor cursor(&lines, 1, 6, true);
    cursor.AddSkipPrefix(";");
    ASSERT_TRUE(cursor.IsValid());
    EXPECT_EQ(cursor.GetCurrent(), 5);
    EXPECT_EQ(cursor.GetLine(), "body");
    TextLineCursor next = cursor.Advanced(1);
    EXPECT_EQ(next.GetLine(), "\tbody2 ");
    EXPECT_EQ(cursor.GetCurrent(), 5);
    next.Next();
    EXPECT_FALSE(next.IsValid());
    // Looking never changes the lines.
    EXPECT_EQ(lines[2], "   ");
    EXPECT_EQ(lines[6], "\tbody2 ");
    cursor.InsertAfterLast("added");
    EXPECT_EQ(cursor.GetLast(), 7);
    EXPECT_EQ(lines[7], "added");
    EXPECT_EQ(lines[8], "end");
}
