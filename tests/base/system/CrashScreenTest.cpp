/*
 * Checks the crash report at two levels. Real faults are raised in child processes, whose console
 * output the parent captures and searches for the error name, registers and stack trace. The
 * formatting, line layout and trace collection functions are also called directly with fixed
 * values, so their results can be compared exactly. A zero entry ends a trace throughout.
 */
#include "base/system/CrashScreen.h"

#include "base/system/ConsoleSystem.h"
#include "host/crash/HostCrash.h"
#include "tests/support/ConsoleCapture.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
const char kRule[] = "===========================================\r\n";

// Volatile, so that the division cannot be worked out or dropped at compile time.
volatile int sOne = 1;
volatile int sZero = 0;
// Read through a variable, so that the compiler cannot see the address is bad.
volatile uintptr_t sLoadAddress = 0x10;
volatile uintptr_t sStoreAddress = 0x20;

// Each crashing function first tells the debug console where it returns to, which must be the trace's first entry.
[[gnu::noinline, gnu::noipa]] void AnnounceCaller(void* returnAddress)
{
    std::printf("caller=%llx\n", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(returnAddress)));
    // The fault comes right after this, and text still in the stdio buffer could be lost with the
    // process.
    std::fflush(stdout);
}

// The attributes keep this a real call with its own return address, which is what the trace must
// list first. The volatile read is carried out although its value is not used.
[[gnu::noinline, gnu::noipa]] void LoadFromBadAddress()
{
    AnnounceCaller(__builtin_return_address(0));
    volatile uint32_t* address = reinterpret_cast<volatile uint32_t*>(sLoadAddress);
    uint32_t value = *address;
    (void)value;
}

[[gnu::noinline, gnu::noipa]] void StoreToBadAddress()
{
    AnnounceCaller(__builtin_return_address(0));
    volatile uint32_t* address = reinterpret_cast<volatile uint32_t*>(sStoreAddress);
    *address = 1;
}

[[gnu::noinline, gnu::noipa]] void RunIllegalInstruction()
{
    AnnounceCaller(__builtin_return_address(0));
    __builtin_trap();
}

// The undefined-behaviour sanitizer would stop the division before the processor sees it.
[[gnu::noinline, gnu::noipa, gnu::no_sanitize("integer-divide-by-zero")]] void DivideByZero()
{
    AnnounceCaller(__builtin_return_address(0));
    volatile int result = sOne / sZero;
    (void)result;
}

// The hexadecimal digits after "label : " (or "label   : "), or "" when the label is missing.
std::string ValueAfter(const std::string& text, const std::string& label)
{
    // The label and its colon are searched for separately, so the padding between them does not
    // matter.
    size_t at = text.find(label);
    if (at == std::string::npos)
    {
        return "";
    }
    at = text.find(": ", at + label.size());
    if (at == std::string::npos)
    {
        return "";
    }
    at += 2;
    size_t end = text.find_first_not_of("0123456789abcdefABCDEF", at);
    // When the digits run to the end of the text, end is npos and the count becomes huge; substr
    // then simply stops at the end.
    return text.substr(at, end - at);
}

// A missing label gives an empty string and so 0, which means a check for a non-zero value fails
// in that case too.
uint64_t HexValueAfter(const std::string& text, const std::string& label)
{
    return std::strtoull(ValueAfter(text, label).c_str(), nullptr, 16);
}

// The signal decides the exit status, 128 plus its number. The cause is the exception code shifted
// left by two, the place it has in the MIPS Cause register: code 5 gives 0x14 and prints as
// 00000014.
struct FaultCase
{
    const char* what;
    void (*fault)();
    int signal;
    const char* name;
    uint32_t cause;
    const char* bva; // empty: not checked
};

// The small addresses loaded from and stored to must come back as BVA. Code 13, used for the
// division, has no name on the crash screen, hence "(unknown)".
const FaultCase kFaults[] = {
    {"load", LoadFromBadAddress, SIGSEGV, "Address error exception (load or instruction fetch)", 4 << 2, "00000010"},
    {"store", StoreToBadAddress, SIGSEGV, "Address error exception (store)", 5 << 2, "00000020"},
    {"illegal instruction", RunIllegalInstruction, SIGILL, "Reserved instruction exception", 10 << 2, ""},
    {"division by zero", DivideByZero, SIGFPE, "(unknown)", 13 << 2, ""},
};

struct DrawnText
{
    std::string text;
    float x;
    float y;
};
std::vector<DrawnText> sDrawn;

// Stands in for the program's text hook and copies each text, so that drawing can be compared with
// a list.
void RecordText(const String& text, float x, float y)
{
    sDrawn.push_back({text.GetText(), x, y});
}
} // namespace

// The faults run in a child process whose debug console (standard output) is captured by the parent: the report is
// read back in full once the child has ended.
TEST(CrashScreen, AFaultEndsWithTheReportAndTraceAndAFailureStatus)
{
    for (const FaultCase& c : kFaults)
    {
        SCOPED_TRACE(c.what);
        // Must exist before the child starts, so that the child inherits the redirected output. A
        // new capture for each fault keeps the reports apart.
        ConsoleCapture console;
        EXPECT_EXIT(
            {
                InstallCrashHandler();
                c.fault();
            },
            testing::ExitedWithCode(128 + c.signal), "");
        std::string report = console.Take();

        std::string head = std::string("(SetBorderColour) 0xFF00FF\n") + kRule +
                           "Exception occured - CRASH!\r\n\r\nError      : " + c.name + "\r\nPC         : ";
        EXPECT_NE(report.find(head), std::string::npos) << report;
        // Eight digits are the minimum width; a 64-bit address may print more. The line break in
        // the label ties it to the start of a line.
        EXPECT_GE(ValueAfter(report, "\r\nPC").size(), 8u) << report;
        char cause[9];
        std::snprintf(cause, sizeof(cause), "%08x", c.cause);
        EXPECT_EQ(ValueAfter(report, "COP0 cause"), cause) << report;
        if (c.bva[0])
        {
            EXPECT_EQ(ValueAfter(report, "BVA"), c.bva) << report;
        }
        // The interrupted stack pointer, in the slot of its encoding number.
        EXPECT_GE(ValueAfter(report, "GPR 4 ").size(), 8u) << report;
        EXPECT_NE(HexValueAfter(report, "GPR 4 "), 0u) << report;

        // The trace starts with the faulting function's caller and lists return addresses, numbered from 1.
        size_t callerAt = report.find("caller=");
        ASSERT_NE(callerAt, std::string::npos) << report;
        // Skips the seven characters of "caller=" and reads the address the faulting function
        // announced before it crashed.
        uint64_t caller = std::strtoull(report.c_str() + callerAt + 7, nullptr, 16);
        const std::string traceHead = "\r\nStack trace : 0x";
        size_t first = report.find(traceHead);
        ASSERT_NE(first, std::string::npos) << report;
        // The head ends in "0x", so reading starts at the first digit and stops at the space
        // before "(1)". An empty trace has no "0x" there and fails the check above.
        EXPECT_EQ(std::strtoull(report.c_str() + first + traceHead.size(), nullptr, 16), caller) << report;
        // Rules out that the two addresses agreed merely because both were read as 0.
        EXPECT_NE(caller, 0u);
        EXPECT_NE(report.find(" (1)\r\n              0x"), std::string::npos) << report;
        EXPECT_NE(report.find(" (2)\r\n"), std::string::npos) << report;
        EXPECT_TRUE(report.ends_with(std::string("\r\n") + kRule)) << report;
    }
}

// The same store fault as above, but handled by the printers: another border colour, and the
// closing rule comes straight after the last register line, where the crash screen would go on
// with its trace.
TEST(CrashScreen, TheTextOnlyPrintersReportWithoutATraceInBlue)
{
    ConsoleCapture console;
    EXPECT_EXIT(
        {
            CreateSystem();
            gSystem->InstallExceptionPrinters();
            StoreToBadAddress();
        },
        testing::ExitedWithCode(128 + SIGSEGV), "");
    std::string report = console.Take();
    std::string head = std::string("(SetBorderColour) 0xFF0000\n") + kRule +
                       "Exception occured - CRASH!\r\n\r\nError      : Address error exception (store)\r\n";
    EXPECT_NE(report.find(head), std::string::npos) << report;
    EXPECT_EQ(ValueAfter(report, "BVA"), "00000020") << report;
    EXPECT_EQ(report.find("Stack trace"), std::string::npos);
    EXPECT_TRUE(report.ends_with(std::string("    GPR 31 : 00000000\r\n") + kRule)) << report;
}

// Expectations that fail in a child do not count in the parent, so the result is carried by the
// exit status: 0 when every code is as expected, 2 otherwise.
TEST(CrashScreen, HandlersAreInstalledForTheSurvivableCodesOnly)
{
    // Checked in a child: the parent keeps the test program's own fault handling.
    EXPECT_EXIT(
        {
            CreateSystem();
            gSystem->InstallExceptionPrinters();
            InstallCrashHandler();
            bool expected = true;
            for (int code = 0; code < kHostExceptionCodeCount; ++code)
            {
                // Code 8 is not among them, although the printers have a name for it. The crash
                // handler is installed after the printers, so these codes must end up with
                // CrashScreen.
                bool crashScreen = (code >= 1 && code <= 7) || code == 10 || code == 11 || code == 13;
                expected = expected && (HostGetDebugHandler(code) == CrashScreen) == crashScreen;
                // Codes outside the set must have no handler at all, so one left over from the
                // printers would be noticed here.
                expected = expected && (HostGetDebugHandler(code) == nullptr) == !crashScreen;
            }
            std::exit(expected ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");
}

// The two name tables differ: code 8 is named only by the printers, codes 10 and 11 only by the
// crash screen. Codes 31 and -1 must give "(unknown)" instead of reading outside a table.
TEST(CrashScreen, ExceptionNamesByCode)
{
    struct Case
    {
        int code;
        const char* screen;
        const char* printer;
    };
    const Case cases[] = {
        {0, "(unknown)", "(unknown)"},
        {1, "TLB change exception", "TLB change exception"},
        {2, "TLB mismatch exception (load or instruction fetch)", "TLB mismatch exception (load or instruction fetch)"},
        {3, "TLB mismatch exception (store)", "TLB mismatch exception (store)"},
        {4, "Address error exception (load or instruction fetch)",
         "Address error exception (load or instruction fetch)"},
        {5, "Address error exception (store)", "Address error exception (store)"},
        {6, "Bus error exception (instruction fetch)", "Bus error exception (instruction fetch)"},
        {7, "Bus error exception (data load or store)", "Bus error exception (data load or store)"},
        {8, "(unknown)", "System call exception"},
        {9, "(unknown)", "(unknown)"},
        {10, "Reserved instruction exception", "(unknown)"},
        {11, "Coprocessor unused exception", "(unknown)"},
        {12, "(unknown)", "(unknown)"},
        {31, "(unknown)", "(unknown)"},
        {-1, "(unknown)", "(unknown)"},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(GetCrashScreenExceptionName(c.code), c.screen) << c.code;
        EXPECT_STREQ(GetExceptionPrinterName(c.code), c.printer) << c.code;
    }
}

TEST(CrashScreen, ExceptionReportText)
{
    // The values test the width: numbers are padded to eight digits, and longer ones print in full
    // and push the second column to the right. Register n shares its line with register n + 16.
    uint64_t registers[kHostRegisterCount] = {};
    registers[0] = 0x12345678;
    registers[4] = 0x00007FFC12345670;
    registers[9] = 0xDEADBEEF;
    registers[15] = 0xFFFFFFFFFFFFFFFF;
    registers[16] = 1;
    registers[31] = 0xABC;
    char buffer[4096];
    // 0x246 is the status and 7 << 2, or 0x1c, the cause; then come the PC, BVA and BPA. The
    // result is the text's length without its terminator.
    int length = FormatExceptionReport(buffer, sizeof(buffer), "Bus error exception (data load or store)", 0x246,
                                       7 << 2, 0x0000555555554ABC, 0x10, 0, registers);
    const std::string expected = "===========================================\r\n"
                                 "Exception occured - CRASH!\r\n"
                                 "\r\n"
                                 "Error      : Bus error exception (data load or store)\r\n"
                                 "PC         : 555555554abc\r\n"
                                 "\r\n"
                                 "COP0 stat  : 00000246    BVA    : 00000010\r\n"
                                 "COP0 cause : 0000001c    BPA    : 00000000\r\n"
                                 "\r\n"
                                 "GPR 0      : 12345678    GPR 16 : 00000001\r\n"
                                 "GPR 1      : 00000000    GPR 17 : 00000000\r\n"
                                 "GPR 2      : 00000000    GPR 18 : 00000000\r\n"
                                 "GPR 3      : 00000000    GPR 19 : 00000000\r\n"
                                 "GPR 4      : 7ffc12345670    GPR 20 : 00000000\r\n"
                                 "GPR 5      : 00000000    GPR 21 : 00000000\r\n"
                                 "GPR 6      : 00000000    GPR 22 : 00000000\r\n"
                                 "GPR 7      : 00000000    GPR 23 : 00000000\r\n"
                                 "GPR 8      : 00000000    GPR 24 : 00000000\r\n"
                                 "GPR 9      : deadbeef    GPR 25 : 00000000\r\n"
                                 "GPR 10     : 00000000    GPR 26 : 00000000\r\n"
                                 "GPR 11     : 00000000    GPR 27 : 00000000\r\n"
                                 "GPR 12     : 00000000    GPR 28 : 00000000\r\n"
                                 "GPR 13     : 00000000    GPR 29 : 00000000\r\n"
                                 "GPR 14     : 00000000    GPR 30 : 00000000\r\n"
                                 "GPR 15     : ffffffffffffffff    GPR 31 : 00000abc\r\n"
                                 "===========================================\r\n";
    EXPECT_EQ(std::string(buffer), expected);
    EXPECT_EQ(length, int(expected.size()));

    // A short buffer gets the start of the text, terminated, and never more than it holds.
    for (int size : {0, 1, 2, 50})
    {
        char shortBuffer[64];
        // The filler shows writes past the given size: shortBuffer[size] must still be '#', and
        // with 64 bytes that slot exists even for size 50.
        std::memset(shortBuffer, '#', sizeof(shortBuffer));
        int shortLength = FormatExceptionReport(shortBuffer, size, "Bus error exception (data load or store)", 0x246,
                                                7 << 2, 0x0000555555554ABC, 0x10, 0, registers);
        // The result is the number of characters stored, not the full length snprintf would
        // return: 49 for size 50, and 0 for size 1, which has room for the terminator only. Size 0
        // writes nothing.
        EXPECT_EQ(shortLength, size > 0 ? size - 1 : 0);
        if (size > 0)
        {
            EXPECT_EQ(std::string(shortBuffer), expected.substr(0, size - 1));
        }
        EXPECT_EQ(shortBuffer[size], '#');
    }
}

TEST(CrashScreen, StackTraceText)
{
    char buffer[1024];
    // The remaining entries are zero and end the list after two. Trace addresses use capital
    // digits, unlike the register values.
    const uintptr_t two[kCrashTraceLength] = {0x401234, 0x00007F0012345678};
    int length = FormatStackTraceReport(buffer, sizeof(buffer), two);
    const std::string expected = std::string("Stack trace : 0x00401234 (1)\r\n"
                                             "              0x7F0012345678 (2)\r\n") +
                                 kRule;
    EXPECT_EQ(std::string(buffer), expected);
    EXPECT_EQ(length, int(expected.size()));

    const uintptr_t none[kCrashTraceLength] = {};
    FormatStackTraceReport(buffer, sizeof(buffer), none);
    // With no entries the heading also loses the space after its colon.
    EXPECT_EQ(std::string(buffer), std::string("Stack trace :\r\n") + kRule);
}

TEST(CrashScreen, WithoutATextHookNothingIsDrawn)
{
    CrashScreenLine lines[kCrashScreenMaxLines];
    const uintptr_t trace[kCrashTraceLength] = {0x1000};
    // Without a hook no lines are built and the count is 0, so the drawing call below has nothing
    // to pass to the null hook.
    EXPECT_EQ(GetCrashScreenLines(nullptr, lines, 4, 0x400000, 0x10, trace), 0);
    sDrawn.clear();
    DrawCrashScreenLines(nullptr, lines, 0);
    EXPECT_TRUE(sDrawn.empty());
}

TEST(CrashScreen, TextsAndPositionsWithATextHook)
{
    CrashScreenLine lines[kCrashScreenMaxLines];
    // The zero in third place ends the list, so the address after it must not be drawn.
    const uintptr_t trace[kCrashTraceLength] = {0x00401234, 0x0000555555554ABC, 0, 0x00409999};
    // The PC is passed before the BVA, but the BVA is drawn above it.
    int count = GetCrashScreenLines(RecordText, lines, 5, 0x00400010, 0x00007FFC00000000, trace);
    // Labels start at x 32, colons at 120 and values at 130, with 20 between rows. Further trace
    // entries get a row but no label or colon. Thirteen fixed texts and two entries make 15.
    const DrawnText expected[] = {
        {"DON'T PANIC!", 32, 30},
        {"An exception has occured", 32, 60},
        {"Exception", 32, 100},
        {":", 120, 100},
        {"Address error exception (store)", 130, 100},
        {"BVA", 32, 120},
        {":", 120, 120},
        {"0x7FFC00000000", 130, 120},
        {"PC", 32, 140},
        {":", 120, 140},
        {"0x00400010", 130, 140},
        {"Stack trace", 32, 160},
        {":", 120, 160},
        {"0x00401234 (1)", 130, 160},
        {"0x555555554ABC (2)", 130, 180},
    };
    // Fatal on a mismatch, because the loop below uses count to index expected.
    ASSERT_EQ(count, int(std::size(expected)));

    sDrawn.clear();
    DrawCrashScreenLines(RecordText, lines, count);
    ASSERT_EQ(sDrawn.size(), std::size(expected));
    for (int i = 0; i < count; ++i)
    {
        EXPECT_EQ(sDrawn[i].text, expected[i].text) << i;
        EXPECT_EQ(sDrawn[i].x, expected[i].x) << i;
        EXPECT_EQ(sDrawn[i].y, expected[i].y) << i;
    }
}

TEST(CrashScreen, TheTraceListEndsAfterTenEntriesAndAnUnknownCodeIsNamed)
{
    CrashScreenLine lines[kCrashScreenMaxLines];
    uintptr_t trace[kCrashTraceLength];
    for (int i = 0; i < kCrashTraceLength; ++i)
    {
        // No entry is zero, so the list can end only at its own limit.
        trace[i] = 0x1000 + uintptr_t(i);
    }
    int count = GetCrashScreenLines(RecordText, lines, 9, 0, 0, trace);
    // The thirteen fixed texts and ten entries fill the array completely, so a further text or
    // entry would need a larger kCrashScreenMaxLines.
    ASSERT_EQ(count, kCrashScreenMaxLines);
    EXPECT_STREQ(lines[4].mText, "(unknown)");
    EXPECT_STREQ(lines[7].mText, "0x00000000");
    EXPECT_STREQ(lines[count - 1].mText, "0x00001009 (10)");
    // The first entry is at y 160, so the tenth is nine rows lower, at 340.
    EXPECT_EQ(lines[count - 1].mY, 160 + 20 * 9);

    // An empty trace lists no entry.
    const uintptr_t none[kCrashTraceLength] = {};
    EXPECT_EQ(GetCrashScreenLines(RecordText, lines, 9, 0, 0, none), 13);
}

namespace
{
// Has to stay a real call, because its return address, which lies in the calling test, is where
// the walk begins.
[[gnu::noinline, gnu::noipa]] void CollectFromHere(uintptr_t* out, int max)
{
    // Starting at the code that called this function: the trace is that caller's callers.
    CollectStackTrace(out, max, reinterpret_cast<uintptr_t>(__builtin_return_address(0)), 0);
}
} // namespace

TEST(CrashScreen, CollectStackTraceFillsUpToMaxAndEndsWithZeros)
{
    uintptr_t out[6];
    // 0x5A5A marks slots that were not written. With room for two, both hold addresses and the
    // third keeps its mark, so a full trace has no zero after it.
    std::fill(std::begin(out), std::end(out), uintptr_t(0x5A5A));
    CollectFromHere(out, 2);
    EXPECT_NE(out[0], 0u);
    EXPECT_NE(out[0], 0x5A5Au);
    EXPECT_NE(out[1], 0u);
    EXPECT_NE(out[1], 0x5A5Au);
    EXPECT_EQ(out[2], 0x5A5Au);

    // The same walk, longer, starts with the same entries.
    uintptr_t longer[6] = {};
    // This call returns to another place in the same test, but the entries are the test's callers,
    // so they must be the same.
    CollectFromHere(longer, 6);
    EXPECT_EQ(longer[0], out[0]);
    EXPECT_EQ(longer[1], out[1]);

    // A walk that reaches the end set for it stops after that entry.
    HostSetBacktraceEnd(longer[1]);
    uintptr_t ended[6];
    std::fill(std::begin(ended), std::end(ended), uintptr_t(0x5A5A));
    CollectFromHere(ended, 6);
    // The end is a process-wide setting, and 0 takes it away again so that later walks are not cut
    // short.
    HostSetBacktraceEnd(0);
    EXPECT_EQ(ended[0], longer[0]);
    EXPECT_EQ(ended[1], longer[1]);
    // The entry equal to the end is still listed; from there up to max the slots are filled with
    // zeros.
    EXPECT_EQ(ended[2], 0u);
    EXPECT_EQ(ended[5], 0u);

    // A start that no frame runs at gives an empty trace, all zeros.
    std::fill(std::begin(out), std::end(out), uintptr_t(0x5A5A));
    CollectStackTrace(out, 4, 0x10, 0);
    EXPECT_EQ(out[0], 0u);
    EXPECT_EQ(out[3], 0u);
    // Only the four slots given by max are cleared; the fifth keeps its mark.
    EXPECT_EQ(out[4], 0x5A5Au);

    // A max of 0 is allowed and must not touch the array.
    CollectStackTrace(out, 0, 0x10, 0);
    EXPECT_EQ(out[4], 0x5A5Au);
}
