/*
 * Tests pad scripts, texts whose lines give a frame or a range of frames and then the buttons and
 * sticks held on them. The first tests hand text to Parse and compare either the input of one
 * frame or the whole list of faults. The next ones write files to a temporary folder and go
 * through Load, including its limits on line length, line count and faults. The last test plays a
 * script with ShowFrame into fake pads and reads them back through a pad device, one Update for
 * each frame.
 */
#include "host/pad/HostPadScript.h"

#include "base/system/IopModule.h"
#include "base/system/PadDevice.h"
#include "host/iop/IopHost.h"
#include "host/pad/HostFakePad.h"
#include "host/system/GuestMemory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{

// The input with the fields a case names; the rest as on a frame no line covers.
struct Expected
{
    uint16_t mButtons = 0;
    // 128 is the stick at rest. A script value F moves it by F times 128: 0.5 gives 128 + 64 = 192
    // and -0.5 gives 64, while 1 would give 256 and shows as 255, the largest byte.
    uint8_t mLeftX = 128;
    uint8_t mLeftY = 128;
    uint8_t mRightX = 128;
    uint8_t mRightY = 128;
    // {index, value} pairs of the pressures that are not 0.
    std::vector<std::pair<int, int>> mPressures;
};

void ExpectInput(const HostPadInput& input, const Expected& expected)
{
    EXPECT_EQ(input.mButtons, expected.mButtons);
    EXPECT_EQ(input.mLeftX, expected.mLeftX);
    EXPECT_EQ(input.mLeftY, expected.mLeftY);
    EXPECT_EQ(input.mRightX, expected.mRightX);
    EXPECT_EQ(input.mRightY, expected.mRightY);
    // Starts at zero and takes only the listed pairs, so the loop below also fails on a pressure
    // that is set but was not expected.
    uint8_t pressures[HostPadPressureCount] = {};
    for (const auto& [index, value] : expected.mPressures)
    {
        pressures[index] = uint8_t(value);
    }
    for (int i = 0; i < HostPadPressureCount; ++i)
    {
        EXPECT_EQ(input.mPressure[i], pressures[i]) << "pressure " << i;
    }
}

// Each case parses into a fresh script and looks at a single frame, so a text with several ranges
// appears once for each frame of interest. A button given the value 0 counts as not held: in "0
// r2=100 l1=0 start" the L1 bit and its pressure both stay off, R2 has its bit and the pressure
// 100, and start has a bit but no pressure.
TEST(HostPadScriptTest, GoodLinesShowTheirItemsOnTheirFrames)
{
    struct Case
    {
        const char* mText;
        int mFrame;
        Expected mInput;
    } const cases[] = {
        {"", 0, {}},
        {"# only a comment\n\n   \t\n", 3, {}},
        {"0 cross", 0, {HostPadCross, 128, 128, 128, 128, {{HostPadPressureCross, 255}}}},
        // The frames on both ends of a range are covered, those beside it are not.
        {"10-20 cross", 9, {}},
        {"10-20 cross", 10, {HostPadCross, 128, 128, 128, 128, {{HostPadPressureCross, 255}}}},
        {"10-20 cross", 20, {HostPadCross, 128, 128, 128, 128, {{HostPadPressureCross, 255}}}},
        {"10-20 cross", 21, {}},
        // -1 is the report's 0 (up or left), 1 its 255; halves fall on whole bytes.
        {"0 ly=-1", 0, {0, 128, 0, 128, 128, {}}},
        {"0 lx=1 ly=0.5 rx=-0.5 ry=0", 0, {0, 255, 192, 64, 128, {}}},
        {"0 rx=.25", 0, {0, 128, 128, 160, 128, {}}},
        {"0 r2=100 l1=0 start", 0, {HostPadR2 | HostPadStart, 128, 128, 128, 128, {{HostPadPressureR2, 100}}}},
        // The buttons without pressure are held for any pressure above 0.
        {"0 select=1 l3=0 r3", 0, {HostPadSelect | HostPadR3, 128, 128, 128, 128, {}}},
        {"0 up down left right triangle circle square l2 r1",
         0,
         {HostPadUp | HostPadDown | HostPadLeft | HostPadRight | HostPadTriangle | HostPadCircle | HostPadSquare |
              HostPadL2 | HostPadR1,
          128,
          128,
          128,
          128,
          {{HostPadPressureUp, 255},
           {HostPadPressureDown, 255},
           {HostPadPressureLeft, 255},
           {HostPadPressureRight, 255},
           {HostPadPressureTriangle, 255},
           {HostPadPressureCircle, 255},
           {HostPadPressureSquare, 255},
           {HostPadPressureL2, 255},
           {HostPadPressureR1, 255}}}},
        // Comments end lines; tabs and a CRLF file's carriage returns separate items.
        {"5\tsquare=7 # cross\r\n", 5, {HostPadSquare, 128, 128, 128, 128, {{HostPadPressureSquare, 7}}}},
        // A line of frames alone holds nothing; the next line starts right after the last.
        {"0-4\n5 cross\n6-2147483647 circle", 4, {}},
        {"0-4\n5 cross\n6-2147483647 circle", 5, {HostPadCross, 128, 128, 128, 128, {{HostPadPressureCross, 255}}}},
        {"0-4\n5 cross\n6-2147483647 circle",
         2147483647,
         {HostPadCircle, 128, 128, 128, 128, {{HostPadPressureCircle, 255}}}},
        {"1 cross\n3 circle", 2, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.mText) + " at frame " + std::to_string(c.mFrame));
        HostPadScript script;
        std::vector<std::string> faults;
        // Parse takes the text itself; the name is what the fault lines begin with, as the next
        // test shows.
        EXPECT_TRUE(script.Parse("s.pad", c.mText, faults));
        EXPECT_TRUE(faults.empty()) << (faults.empty() ? "" : faults[0]);
        ExpectInput(script.GetInput(c.mFrame), c.mInput);
    }
}

// Frames must rise from line to line without sharing any: after 0-10 the frame 10 overlaps, and
// after 5 the range 3-4 comes before. Numbers too large get one of two messages: 2147483648, one
// past the last frame, is said to go past it, while 99999999999999999999, which does not fit in 64
// bits, is treated as no frame number at all.
TEST(HostPadScriptTest, EachFaultIsOneLineNamingTheFileAndLine)
{
    // Two characters over the limit, counting the "0 " in front. Its expected list holds one
    // fault, so the unknown name made of x's is not told as well. The expected message spells out
    // 1024 and does not use the constant.
    const std::string longLine = "0 " + std::string(HostPadScript::kMaxLineLength, 'x');
    struct Case
    {
        std::string mText;
        // The complete list in line order. Quoted text shows an escape character, a percent sign
        // and a quote as a percent sign with two hex digits (%1B, %25, %22), and is cut after 40
        // characters with three dots added.
        std::vector<std::string> mFaults;
    } const cases[] = {
        {"0 cros",
         {"s.pad:1: unknown button \"cros\" (a stick lx ly rx ry =F, or a button up down left right "
          "triangle circle cross square l1 l2 r1 r2 l3 r3 start select, =P for a pressure)"}},
        {"# first\n\n2 bogus=1",
         {"s.pad:3: unknown item \"bogus=1\" (a stick lx ly rx ry =F, or a button up down left right triangle "
          "circle cross square l1 l2 r1 r2 l3 r3 start select, =P for a pressure)"}},
        {"0 lx=1.5", {"s.pad:1: the value of lx, \"1.5\", is outside -1 to 1"}},
        {"0 ry=-1.01", {"s.pad:1: the value of ry, \"-1.01\", is outside -1 to 1"}},
        {"0 ly=nan", {"s.pad:1: the value of ly, \"nan\", is outside -1 to 1"}},
        {"0 ly=forward", {"s.pad:1: the value of ly, \"forward\", is not a number"}},
        {"0 ly=0.5x", {"s.pad:1: the value of ly, \"0.5x\", is not a number"}},
        {"0 ly=", {"s.pad:1: the value of ly, \"\", is not a number"}},
        {"0 rx", {"s.pad:1: the stick rx needs a value, rx=F with F from -1 to 1"}},
        {"0 cross=256", {"s.pad:1: the pressure of cross, \"256\", is above 255"}},
        {"0 cross=-1", {"s.pad:1: the pressure of cross, \"-1\", is not a whole number from 0 to 255"}},
        {"0 cross=half", {"s.pad:1: the pressure of cross, \"half\", is not a whole number from 0 to 255"}},
        {"0 cross cross=3", {"s.pad:1: \"cross\" is given twice"}},
        {"0 lx=1 lx=0", {"s.pad:1: \"lx\" is given twice"}},
        {"cross", {"s.pad:1: the frames \"cross\" are neither a frame N nor frames N-M (decimal frame indices)"}},
        {"-3 cross", {"s.pad:1: the frames \"-3\" are neither a frame N nor frames N-M (decimal frame indices)"}},
        {"1-2-3", {"s.pad:1: the frames \"1-2-3\" are neither a frame N nor frames N-M (decimal frame indices)"}},
        {"5- cross", {"s.pad:1: the frames \"5-\" are neither a frame N nor frames N-M (decimal frame indices)"}},
        {"0-2147483648", {"s.pad:1: the frames \"0-2147483648\" go past the last frame, 2147483647"}},
        {"99999999999999999999",
         {"s.pad:1: the frames \"99999999999999999999\" are neither a frame N nor frames "
          "N-M (decimal frame indices)"}},
        {"20-10 cross", {"s.pad:1: the frames \"20-10\" run backwards"}},
        {"0-10\n10 cross", {"s.pad:2: the frames \"10\" overlap the line 1's frames 0-10"}},
        {"5\n# between\n3-4", {"s.pad:3: the frames \"3-4\" come before the line 1's frames 5"}},
        {longLine, {"s.pad:1: the line is longer than 1024 characters"}},
        // What the file holds is quoted printable and cut.
        {"0 \x1b[2Jx%\"",
         {"s.pad:1: unknown button \"%1B[2Jx%25%22\" (a stick lx ly rx ry =F, or a button up down "
          "left right triangle circle cross square l1 l2 r1 r2 l3 r3 start select, =P for a "
          "pressure)"}},
        {"0 " + std::string(60, 'y') + "=1",
         {"s.pad:1: unknown item \"" + std::string(40, 'y') +
          "...\" (a stick lx ly rx ry =F, or a button up down "
          "left right triangle circle cross square l1 l2 r1 r2 "
          "l3 r3 start select, =P for a pressure)"}},
        // Every fault is told, each on its line; the later lines are still checked against the last good frames.
        {"0 cros\n1 lx=2\n1 cross",
         {"s.pad:1: unknown button \"cros\" (a stick lx ly rx ry =F, or a button up down left right triangle circle "
          "cross square l1 l2 r1 r2 l3 r3 start select, =P for a pressure)",
          "s.pad:2: the value of lx, \"2\", is outside -1 to 1",
          "s.pad:3: the frames \"1\" overlap the line 2's frames 1"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mText);
        HostPadScript script;
        // What a refused script held before is gone too.
        std::vector<std::string> faults;
        // Gives the script something to lose: cross is held on frame 0 until the refused text is
        // parsed.
        ASSERT_TRUE(script.Parse("s.pad", "0-100 cross", faults));
        EXPECT_FALSE(script.Parse("s.pad", c.mText, faults));
        EXPECT_EQ(faults, c.mFaults);
        // A single fault refuses the whole text. In "0-10\n10 cross" the first line is good, yet
        // no line is kept, and frame 0 shows the input at rest.
        EXPECT_TRUE(script.GetLines().empty());
        ExpectInput(script.GetInput(0), {});
    }
}

TEST(HostPadScriptTest, AFileThatCannotBeReadIsNamedWithTheHostsError)
{
    const std::string folder = testing::TempDir() + "HostPadScriptTest";
    // The result is not checked because the folder may already be there from another test or an
    // earlier run; it only has to exist.
    mkdir(folder.c_str(), 0777);
    const std::string missing = folder + "/missing.pad";
    // Makes sure the file really is missing, whatever an earlier run left behind.
    std::remove(missing.c_str());
    struct Case
    {
        std::string mPath;
        std::string mFault;
    } const cases[] = {
        {missing, "cannot read the pad script \"" + missing + "\": No such file or directory"},
        {folder, "cannot read the pad script \"" + folder + "\": it is not a regular file"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mPath);
        HostPadScript script;
        std::vector<std::string> faults;
        EXPECT_FALSE(script.Load(c.mPath, faults));
        // The list must hold this one line and nothing else: a file that cannot be read yields no
        // faults about its content.
        EXPECT_EQ(faults, std::vector<std::string>{c.mFault});
    }

    // A file that can be read names its faults after its path.
    const std::string bad = folder + "/bad.pad";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before Load opens it.
    std::ofstream(bad) << "0 cross\n1 lx=9\n";
    HostPadScript script;
    std::vector<std::string> faults;
    EXPECT_FALSE(script.Load(bad, faults));
    EXPECT_EQ(faults, std::vector<std::string>{bad + ":2: the value of lx, \"9\", is outside -1 to 1"});
    const std::string good = folder + "/good.pad";
    std::ofstream(good) << "0-3 cross=9\n";
    // Drops the fault of the bad file before the same list is used for the good one.
    faults.clear();
    EXPECT_TRUE(script.Load(good, faults));
    EXPECT_EQ(script.GetInput(3).mPressure[HostPadPressureCross], 9);
}

// A file is read a line at a time: a huge one costs no memory beyond its lines, and where the reading stops is named.
TEST(HostPadScriptTest, AHugeFileIsReadLineByLineAndRefusedAtTheLineThatStopsIt)
{
    const std::string folder = testing::TempDir() + "HostPadScriptTest";
    mkdir(folder.c_str(), 0777);
    const std::string path = folder + "/huge.pad";
    // One frame on each line, from 0 up to and including kMaxLines, so the text has kMaxLines + 1
    // lines. The frames rise by one, so the number of lines is the only thing to refuse.
    const std::string manyLines = []
    {
        std::string text;
        for (size_t i = 0; i <= HostPadScript::kMaxLines; ++i)
        {
            text += std::to_string(i) + "\n";
        }
        return text;
    }();
    struct Case
    {
        // Names the case in the trace, since the text itself can be 20 MB.
        const char* mName;
        // In the longest line taken, "1 " and 1022 spaces make exactly 1024 characters, the limit
        // itself.
        std::string mText;
        std::vector<std::string> mFaults;
    } const cases[] = {
        // One comment line of 20 MB, then a good line: the long line is refused whole, and the reading goes on.
        {"one long comment",
         "#" + std::string(20 << 20, 'x') + "\n5 cross\n",
         {path + ":1: the line is longer than 1024 characters"}},
        // The longest line taken, at the end of the file without its newline.
        {"the longest line", "0 cross\n1 " + std::string(1022, ' '), {}},
        {"a line too many",
         manyLines,
         {path + ":" + std::to_string(HostPadScript::kMaxLines + 1) + ": the script is longer than " +
          std::to_string(HostPadScript::kMaxLines) + " lines; the rest is not read"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // Binary mode writes the bytes as given, and trunc removes the previous case's text.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.mText;
        HostPadScript script;
        std::vector<std::string> faults;
        // An empty list of expected faults also means that Load must succeed.
        EXPECT_EQ(script.Load(path, faults), c.mFaults.empty());
        EXPECT_EQ(faults, c.mFaults);
    }
    // Faults past the limit are not collected: the reading stops with one line that says so.
    std::string faulty;
    for (int i = 0; i < 1000; ++i)
    {
        // Each line is one fault, as "x" is no frame number. The 1000 lines must stay above
        // kMaxFaults for the limit to be reached.
        faulty += "x\n";
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << faulty;
    HostPadScript script;
    std::vector<std::string> faults;
    EXPECT_FALSE(script.Load(path, faults));
    // The collected faults and the closing line. It is an ASSERT because back() below needs a list
    // that is not empty.
    ASSERT_EQ(faults.size(), HostPadScript::kMaxFaults + 1);
    // With one fault on each line, fault number kMaxFaults stands on line kMaxFaults, and that is
    // the line named as the stopping place.
    EXPECT_EQ(faults.back(),
              path + ":" + std::to_string(HostPadScript::kMaxFaults) + ": too many faults; the rest is not read");
    std::remove(path.c_str());
}

// The script replayed one frame at a time into the pads, as the game's pad device reads them.
class HostPadScriptDeviceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        IopStart(HostPtr);
        HostPadScript::PreparePads(mPads);
        HostSetPads(&mPads);
        mPad = CreatePadDevice();
        // A fatal failure here skips the test body, but TearDown still runs and deletes the
        // device.
        ASSERT_TRUE(mPad->Open(0));
    }

    void TearDown() override
    {
        // The device goes first, since the count below is expected to be 0 only once it has given
        // up its modules.
        delete mPad;
        EXPECT_EQ(PadModules::GetRefCount(), 0);
        // The host was given the address of a member of this fixture, so it is taken back before
        // the fixture is destroyed.
        HostSetPads(nullptr);
        IopStop();
    }

    HostFakePad mPads;
    DualShockPad* mPad = nullptr;
};

TEST_F(HostPadScriptDeviceTest, ThePadDeviceReadsEachFramesLine)
{
    HostPadScript script;
    std::vector<std::string> faults;
    // Start is held from frame 0 through 11 so that it is still down on frames 10 and 11, the
    // first two that give a valid reading. Frame 15 is left out on purpose, and no line follows
    // frame 16.
    ASSERT_TRUE(script.Parse("walk.pad",
                             "0-11 start\n"
                             "12-13 ly=-1 rx=0.5\n"
                             "14 r1=128 cross select\n"
                             "16 l3",
                             faults));
    std::vector<PadReading> readings;
    std::vector<bool> valid;
    // Runs one frame past the last line, so that letting go of L3 is seen too.
    for (int frame = 0; frame <= 17; ++frame)
    {
        // The frame must be in the pads before Update reads them, and each frame gets exactly one
        // Update, which the count of ten unread frames depends on.
        script.ShowFrame(mPads, frame);
        PadReading reading{};
        valid.push_back(mPad->Update(&reading));
        // Stored even when Update returned false, so that an index into readings or valid is the
        // frame number.
        readings.push_back(reading);
    }
    // The device first brings the controller, which starts digital, into analog and pressure mode: nothing is read
    // on the first ten frames.
    for (int frame = 0; frame < 10; ++frame)
    {
        EXPECT_FALSE(valid[size_t(frame)]) << frame;
    }
    for (int frame = 10; frame <= 17; ++frame)
    {
        EXPECT_TRUE(valid[size_t(frame)]) << frame;
    }
    EXPECT_EQ(readings[10].mDigital[1], 255) << "start";
    EXPECT_EQ(readings[11].mDigital[1], 255) << "start";
    for (int frame : {12, 13})
    {
        SCOPED_TRACE(frame);
        const PadReading& reading = readings[size_t(frame)];
        // The line for 12-13 names only ly and rx, so the other two axes must read as exactly
        // centred. For rx, 0.5 becomes the byte 192 and comes back as 0.5.
        EXPECT_EQ(reading.mStick[0], 0.0f);
        EXPECT_EQ(reading.mStick[1], -1.0f) << "fully forward";
        EXPECT_EQ(reading.mStick[2], 0.5f);
        EXPECT_EQ(reading.mStick[3], 0.0f);
        EXPECT_EQ(reading.mDigital[1], 0) << "start let go";
    }
    const PadReading& pressed = readings[14];
    // Nothing carries over from one line to the next: the line for frame 14 names no stick, so the
    // push forward of frame 13 is gone.
    EXPECT_EQ(pressed.mStick[1], 0.0f) << "the stick back in the centre";
    EXPECT_EQ(pressed.mPressure[9], 128) << "R1 at its pressure";
    EXPECT_EQ(pressed.mPressure[6], 255) << "cross fully";
    // Buttons without pressure read as 0 or 255 in mDigital: select at index 0, start at 1 and L3
    // at 2.
    EXPECT_EQ(pressed.mDigital[0], 255) << "select";
    // Frame 15 is no line's: nothing held.
    for (uint8_t value : readings[15].mPressure)
    {
        EXPECT_EQ(value, 0);
    }
    EXPECT_EQ(readings[15].mDigital[0], 0);
    EXPECT_EQ(readings[16].mDigital[2], 255) << "L3";
    EXPECT_EQ(readings[17].mDigital[2], 0);
}

} // namespace
