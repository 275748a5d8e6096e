/*
 * Runs TextLines and TextLineCursor against an in-memory device mounted as "mem:", so that exact
 * bytes go in and come out without a disk. The fixture mounts the device before each test; a test
 * then places a file with SetFile, or arranges a failing operation, and reads or writes through a
 * "mem:" path. Read turns one such round into plain strings. The work counters of ReadLines are
 * checked beside its lines, so a slow way to the right text fails as well.
 */
#include "base/containers/TextLines.h"

#include "tests/support/FileTestSupport.h"
#include "tests/support/MemoryFileDevice.h"

#include <chrono>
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
        // The base fixture is set up first, before anything is mounted. If the mount fails,
        // ASSERT_TRUE ends the set-up and the test body does not run.
        MountTableTest::SetUp();
        mDevice = new MemoryFileDevice("mem:");
        ASSERT_TRUE(FileSystem::Mount("mem:", mDevice, false));
    }

    std::vector<std::string> Read(const std::string& bytes)
    {
        mDevice->SetFile("t.txt", bytes);
        TextLines lines;
        // EXPECT, not ASSERT: an ASSERT returns without a value, which does not compile in a
        // function that returns a vector.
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
    // Unlike break characters side by side make one break in either order; like ones make two. So
    // "a\n\r\nb" is the pair \n\r and then a lone \n, which gives an empty line between a and b. A
    // break at the end of the file opens no further line.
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
    // Lines around the size of one read and of two, a break pair split between two reads after a line that took
    // both, and lines of several mebibytes.
    for (size_t length : {16381u, 16382u, 16383u, 16384u, 32765u, 32766u, 40000u, 3u << 20})
    {
        SCOPED_TRACE(length);
        std::string line;
        for (size_t i = 0; i < length; ++i)
        {
            // Letters cycle by 26, which does not divide 16384 (the remainder is 4), so a block of
            // that size lost or read twice shifts the letters and fails the comparison.
            line += char('a' + i % 26);
        }
        // Three positions for the long line: after a five-byte head, at the start of the file, and
        // as a last line without a break.
        EXPECT_EQ(Read("[S]\r\n" + line + "\r\nafter\r\nlast"), (Lines{"[S]", line, "after", "last"}));
        EXPECT_EQ(Read(line + "\n\rafter"), (Lines{line, "after"}));
        EXPECT_EQ(Read(line), (Lines{line}));
    }
    EXPECT_EQ(Read(std::string(16382, 'x') + "\r\nb"), (Lines{std::string(16382, 'x'), "b"}));
    // Same length as above, but two \r are two breaks, so an empty line must appear where \r\n
    // gave none.
    EXPECT_EQ(Read(std::string(16382, 'x') + "\r\rb"), (Lines{std::string(16382, 'x'), "", "b"}));
}

TEST_F(TextLinesTest, ReadingIsLinearInTheFilesSize)
{
    // A line of 16 MiB took seconds when every read rescanned the unfinished line; now each byte is looked at once and
    // copied at most twice. The time bound is loose enough for a loaded machine and the sanitizer build.
    const size_t length = size_t(16) << 20;
    std::string line(length, 'x');
    for (size_t i = 0; i < length; i += 4093)
    {
        // Marks spread through the x's make a misplaced block visible, which a line of equal
        // characters would hide.
        line[i] = char('a' + i % 26);
    }
    const std::string bytes = line + "\r\nend\r\n";
    mDevice->SetFile("long.txt", bytes);
    TextLines lines;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(lines.ReadLines("mem:long.txt"));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(lines.GetCount(), 2);
    EXPECT_TRUE(lines[0] == line.c_str());
    EXPECT_EQ(lines[1], "end");
    // Break bytes are scanned too, so the count equals the whole file size; a second look at a
    // single byte would exceed it.
    EXPECT_EQ(lines.GetReadWork().mScannedBytes, bytes.size());
    EXPECT_LE(lines.GetReadWork().mCopiedBytes, 2 * bytes.size());
    EXPECT_LT(seconds, 5.0);

    // Many short lines are copied once, but for the few that straddle two reads.
    std::string many;
    for (int i = 0; i < 100000; ++i)
    {
        many += "key" + std::to_string(i) + " = value\r\n";
    }
    mDevice->SetFile("many.txt", many);
    ASSERT_TRUE(lines.ReadLines("mem:many.txt"));
    // The same object is read into again: 100000 lines, not 100002, so ReadLines drops the earlier
    // lines, and the work counters start afresh.
    EXPECT_EQ(lines.GetCount(), 100000);
    EXPECT_EQ(lines[99999], "key99999 = value");
    EXPECT_EQ(lines.GetReadWork().mScannedBytes, many.size());
    // Each line ends in two break bytes that need no copying, hence 2 * 100000 off the lower
    // bound.
    EXPECT_GE(lines.GetReadWork().mCopiedBytes, many.size() - 2 * 100000);
    EXPECT_LE(lines.GetReadWork().mCopiedBytes, many.size() + many.size() / 100);
}

TEST_F(TextLinesTest, ANulByteIsRefusedAndReported)
{
    // In a short line, and far inside a line longer than one read.
    const std::string files[] = {std::string("a\r\nb\0c\r\n", 8), std::string(40000, 'x') + '\0' + "\r\n"};
    for (const std::string& bytes : files)
    {
        SCOPED_TRACE(bytes.size());
        ReportCapture capture;
        mDevice->SetFile("bad.txt", bytes);
        TextLines lines;
        EXPECT_FALSE(lines.ReadLines("mem:bad.txt"));
        EXPECT_EQ(lines.GetLastError(), "File contains a NUL byte");
        ASSERT_EQ(ReportCapture::Reports().size(), 1u);
        EXPECT_NE(ReportCapture::Reports()[0].find("mem:bad.txt"), std::string::npos);
    }
}

TEST_F(TextLinesTest, FailuresKeepTheFilesText)
{
    TextLines lines;
    EXPECT_FALSE(lines.ReadLines("mem:missing.txt"));
    EXPECT_EQ(lines.GetLastError(), "Can't open File");
    mDevice->SetFile("t.txt", "a\r\nb");
    // The file opens and the read itself fails, so the error text must differ from that of the
    // missing file. The failure stays set until ClearFailures, which has to come before the next
    // one is arranged.
    mDevice->FailOperation("Read", FileResult::CantRead);
    EXPECT_FALSE(lines.ReadLines("mem:t.txt"));
    EXPECT_EQ(lines.GetLastError(), "Cant read from file");
    mDevice->ClearFailures();
    // A line longer than one read is read again from its start.
    mDevice->SetFile("long.txt", std::string(40000, 'x') + "\r\nb");
    mDevice->FailOperation("Seek", FileResult::Failed);
    EXPECT_FALSE(lines.ReadLines("mem:long.txt"));
    EXPECT_EQ(lines.GetLastError(), "Failed");
    mDevice->ClearFailures();
    mDevice->FailOperation("Write", FileResult::IncompleteWrite);
    lines.Append("x");
    EXPECT_FALSE(lines.WriteLines("mem:out.txt"));
    EXPECT_EQ(lines.GetLastError(), "Unable to write all bytes");
}

TEST_F(TextLinesTest, WritesEveryLineWithCarriageReturnAndLineFeed)
{
    TextLines lines;
    // InsertLines takes \n or \n\r as a break, but a \r ahead of \n stays in the line. The four
    // lines are "a", "b\r", an empty one and "c".
    EXPECT_EQ(lines.InsertLines("a\n\rb\r\n\nc"), 4);
    lines.InsertAt(0, "first");
    lines.Append("");
    ASSERT_TRUE(lines.WriteLines("mem:out.txt"));
    // The last line gets a break too, so the appended empty line shows as the final \r\n.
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
    // The new line goes in at 7, pushes "end" to 8 and widens the range, so GetLast grows from 6
    // to 7.
    cursor.InsertAfterLast("added");
    EXPECT_EQ(cursor.GetLast(), 7);
    EXPECT_EQ(lines[7], "added");
    EXPECT_EQ(lines[8], "end");
}
