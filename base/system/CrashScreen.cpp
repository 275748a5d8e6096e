/*
 * Turns a fatal processor exception into a text report on the debug console and, where a hook and
 * a painter are installed, into a drawn screen. CrashScreen walks the stack, formats two report
 * blocks into one stack buffer, writes them out and draws last; PrintException formats the
 * exception block alone. Both finish in HostEndCrash. The text is assembled by TextBuffer in fixed
 * arrays, and readers of a trace take at most kCrashTraceLength entries, ending early at the first
 * 0.
 */
#include "base/system/CrashScreen.h"

#include "base/system/SystemServices.h"
#include "host/crash/HostCrash.h"
#include "host/system/HostDebugConsole.h"

CrashTextHook gCrashTextHook = nullptr;
CrashScreenPainter gCrashScreenPainter = {nullptr, nullptr};

namespace
{
constexpr uint32_t kCrashScreenColour = 0xFF00FF;
constexpr uint32_t kExceptionPrinterColour = 0xFF0000;

// Room for the exception block with 64-bit registers and a full trace.
constexpr int kReportSize = 4096;

const char kRule[] = "===========================================\r\n";

const char* const kExceptionNames[] = {
    nullptr,
    "TLB change exception",
    "TLB mismatch exception (load or instruction fetch)",
    "TLB mismatch exception (store)",
    "Address error exception (load or instruction fetch)",
    "Address error exception (store)",
    "Bus error exception (instruction fetch)",
    "Bus error exception (data load or store)",
    "System call exception",
    nullptr,
    "Reserved instruction exception",
    "Coprocessor unused exception",
};

const char kUnknownException[] = "(unknown)";

// Text built in a caller's buffer, cut to fit and always terminated; neither the heap nor the C library's formatter
// is used, so that it works in signal context.
class TextBuffer
{
public:
    // The memory stays the caller's. A size of zero or less is stored as 0, after which nothing is
    // written, not even the terminator.
    TextBuffer(char* buffer, int size) : mBuffer(buffer), mSize(size > 0 ? size : 0)
    {
        if (mSize > 0)
        {
            mBuffer[0] = '\0';
        }
    }

    void Append(char c)
    {
        // One byte is kept back for the terminator: with a size of 64, mLength stops at 63. Later
        // characters are dropped uncounted, so GetLength gives what was stored, not what was asked
        // for.
        if (mLength + 1 < mSize)
        {
            mBuffer[mLength++] = c;
            mBuffer[mLength] = '\0';
        }
    }

    void Append(const char* text)
    {
        while (*text)
        {
            Append(*text++);
        }
    }

    // At least `minDigits` digits; more when the value needs them.
    void AppendHex(uint64_t value, int minDigits, bool upper)
    {
        const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
        // A 64-bit value has at most 16 hex digits. They come out lowest first, so 0x1A2B with
        // minDigits 8 collects B, 2, A, 1, appends four zeros and then reads the array backwards:
        // 00001A2B.
        char reversed[16];
        int count = 0;
        do
        {
            reversed[count++] = digits[value & 0xF];
            value >>= 4;
        } while (value != 0);
        for (int i = count; i < minDigits; ++i)
        {
            Append('0');
        }
        while (count > 0)
        {
            Append(reversed[--count]);
        }
    }

    void AppendDecimal(uint64_t value)
    {
        // The largest 64-bit value, 18446744073709551615, has 20 digits; testing after the first
        // pass makes 0 print as one digit.
        char reversed[20];
        int count = 0;
        do
        {
            reversed[count++] = char('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (count > 0)
        {
            Append(reversed[--count]);
        }
    }

    int GetLength() const { return mLength; }

private:
    char* mBuffer;
    int mSize;
    int mLength = 0;
};

// "0x%08X (%u)"
void AppendTraceEntry(TextBuffer& text, uintptr_t address, int number)
{
    text.Append("0x");
    text.AppendHex(address, 8, true);
    text.Append(" (");
    text.AppendDecimal(static_cast<uint64_t>(number));
    text.Append(')');
}

int GetExceptionCode(uint32_t cause)
{
    // The code sits in bits 2 to 6: a cause of 0x28 gives 10, the reserved instruction exception.
    return static_cast<int>((cause >> 2) & 0x1F);
}

// The caller's array must have room for every line added; GetCrashScreenLines adds 13 fixed ones
// and at most kCrashTraceLength trace rows, which makes kCrashScreenMaxLines.
class LineList
{
public:
    explicit LineList(CrashScreenLine* out) : mOut(out) {}

    // The returned buffer writes straight into the new line's mText, so up to 63 characters fit.
    // It carries its own length: keep appending through the same object, since a copy does not see
    // what another has added and would overwrite it.
    TextBuffer Add(float x, float y)
    {
        CrashScreenLine& line = mOut[mCount++];
        line.mX = x;
        line.mY = y;
        return TextBuffer(line.mText, sizeof(line.mText));
    }

    void Add(const char* text, float x, float y) { Add(x, y).Append(text); }

    int GetCount() const { return mCount; }

private:
    CrashScreenLine* mOut;
    int mCount = 0;
};
} // namespace

const char* GetCrashScreenExceptionName(int code)
{
    // The range tests come before the lookup and keep the index inside the table; 8 is refused
    // although it has an entry, and 9 falls out by its null pointer.
    if (code < 1 || code > 11 || code == 8 || !kExceptionNames[code])
    {
        return kUnknownException;
    }
    return kExceptionNames[code];
}

const char* GetExceptionPrinterName(int code)
{
    if (code < 1 || code > 8)
    {
        return kUnknownException;
    }
    return kExceptionNames[code];
}

void InstallCrashHandler()
{
    // Code 8, the system call, is not in the list. Code 13 has no name in the table, so the crash
    // screen shows it as (unknown).
    static const int kCodes[] = {1, 2, 3, 4, 5, 6, 7, 10, 11, 13};
    for (int code : kCodes)
    {
        HostSetDebugHandler(code, CrashScreen);
    }
}

void CrashScreen(uint32_t status, uint32_t cause, uint64_t pc, uint64_t bva, uint64_t bpa, const uint64_t* registers)
{
    const char* name = GetCrashScreenExceptionName(GetExceptionCode(cause));
    SetBorderColour(kCrashScreenColour);
    uintptr_t trace[kCrashTraceLength] = {};
    CollectStackTrace(trace, kCrashTraceLength, pc, registers[kHostRegisterRsp]);

    // The report goes out first, so that it survives whatever the drawing below runs into.
    char report[kReportSize];
    int length = FormatExceptionReport(report, kReportSize, name, status, cause, pc, bva, bpa, registers);
    // Starts on the first block's terminator. Each formatter returns a length below the size it
    // was given, so the remaining size is at least 1 and the sum stays below kReportSize.
    length += FormatStackTraceReport(report + length, kReportSize - length, trace);
    HostDebugConsoleWrite(report, static_cast<size_t>(length));

    CrashScreenLine lines[kCrashScreenMaxLines];
    int count = GetCrashScreenLines(gCrashTextHook, lines, GetExceptionCode(cause), pc, bva, trace);
    // The count is 0 without a hook, and the painter's pointers are null until something installs
    // them. mEnd is called only after mBegin has returned true.
    if (count > 0 && gCrashScreenPainter.mBegin && gCrashScreenPainter.mEnd)
    {
        // A fault while drawing arrives with the fatal signals blocked and ends the process by its signal; a wait
        // that never ends is cut short.
        HostLimitCrashTime(kCrashScreenDrawSeconds);
        if (gCrashScreenPainter.mBegin())
        {
            DrawCrashScreenLines(gCrashTextHook, lines, count);
            gCrashScreenPainter.mEnd();
        }
    }
    HostEndCrash();
}

void PrintException(int code, uint32_t status, uint32_t cause, uint64_t pc, uint64_t bva, uint64_t bpa,
                    const uint64_t* registers)
{
    SetBorderColour(kExceptionPrinterColour);
    char report[kReportSize];
    // The name comes from the code passed in, not from the cause register as in CrashScreen, and
    // no stack trace follows.
    int length = FormatExceptionReport(report, kReportSize, GetExceptionPrinterName(code), status, cause, pc, bva, bpa,
                                       registers);
    HostDebugConsoleWrite(report, static_cast<size_t>(length));
    HostEndCrash();
}

void CollectStackTrace(uintptr_t* out, int max, uintptr_t returnAddress, uintptr_t stackPointer)
{
    (void)stackPointer;
    if (max <= 0)
    {
        return;
    }
    int count = HostCollectBacktrace(out, max, returnAddress);
    // Readers of the trace stop at the first 0, so the unused tail must be cleared. A full trace
    // has no closing 0, which is why they also count to kCrashTraceLength.
    for (int i = count; i < max; ++i)
    {
        out[i] = 0;
    }
}

int FormatExceptionReport(char* buffer, int size, const char* name, uint32_t status, uint32_t cause, uint64_t pc,
                          uint64_t bva, uint64_t bpa, const uint64_t* registers)
{
    TextBuffer text(buffer, size);
    text.Append(kRule);
    text.Append("Exception occured - CRASH!\r\n\r\nError      : ");
    text.Append(name);
    text.Append("\r\nPC         : ");
    text.AppendHex(pc, 8, false);
    text.Append("\r\n\r\nCOP0 stat  : ");
    text.AppendHex(status, 8, false);
    text.Append("    BVA    : ");
    text.AppendHex(bva, 8, false);
    text.Append("\r\nCOP0 cause : ");
    text.AppendHex(cause, 8, false);
    text.Append("    BPA    : ");
    text.AppendHex(bpa, 8, false);
    text.Append("\r\n\r\n");
    // Two columns a row: row i shows registers i and i + 16, so 32 values are read. The extra
    // blank after numbers below 10 keeps the colons aligned.
    for (int i = 0; i < 16; ++i)
    {
        text.Append("GPR ");
        text.AppendDecimal(static_cast<uint64_t>(i));
        text.Append(i < 10 ? "  " : " ");
        text.Append("    : ");
        text.AppendHex(registers[i], 8, false);
        text.Append("    GPR ");
        text.AppendDecimal(static_cast<uint64_t>(i + 16));
        text.Append(" : ");
        text.AppendHex(registers[i + 16], 8, false);
        text.Append("\r\n");
    }
    text.Append(kRule);
    return text.GetLength();
}

int FormatStackTraceReport(char* buffer, int size, const uintptr_t* trace)
{
    // The crash screen's texts, a row per entry: "Stack trace", ":" and the first entry on one row, the others below
    // it.
    static const char kLabel[] = "Stack trace :";
    TextBuffer text(buffer, size);
    text.Append(kLabel);
    for (int i = 0; i < kCrashTraceLength && trace[i] != 0; ++i)
    {
        if (i > 0)
        {
            text.Append("\r\n");
            // Indents by the label's 13 characters, so that each later entry starts below the
            // first.
            for (size_t j = 0; j < sizeof(kLabel) - 1; ++j)
            {
                text.Append(' ');
            }
        }
        text.Append(' ');
        AppendTraceEntry(text, trace[i], i + 1);
    }
    text.Append("\r\n");
    text.Append(kRule);
    return text.GetLength();
}

int GetCrashScreenLines(CrashTextHook hook, CrashScreenLine* out, int code, uint64_t pc, uint64_t bva,
                        const uintptr_t* trace)
{
    if (!hook)
    {
        return 0;
    }
    LineList lines(out);
    lines.Add("DON'T PANIC!", 32, 30);
    lines.Add("An exception has occured", 32, 60);
    lines.Add("Exception", 32, 100);
    lines.Add(":", 120, 100);
    lines.Add(GetCrashScreenExceptionName(code), 130, 100);
    lines.Add("BVA", 32, 120);
    lines.Add(":", 120, 120);
    TextBuffer address = lines.Add(130, 120);
    address.Append("0x");
    address.AppendHex(bva, 8, true);
    lines.Add("PC", 32, 140);
    lines.Add(":", 120, 140);
    address = lines.Add(130, 140);
    address.Append("0x");
    address.AppendHex(pc, 8, true);
    lines.Add("Stack trace", 32, 160);
    lines.Add(":", 120, 160);
    for (int i = 0; i < kCrashTraceLength && trace[i] != 0; ++i)
    {
        // Rows are 20 apart, starting on the label's own row: entry 0 at y 160, entry 9 at 340.
        TextBuffer entry = lines.Add(130, float(160 + 20 * i));
        AppendTraceEntry(entry, trace[i], i + 1);
    }
    return lines.GetCount();
}

void DrawCrashScreenLines(CrashTextHook hook, const CrashScreenLine* lines, int count)
{
    if (!hook)
    {
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        hook(String(lines[i].mText), lines[i].mX, lines[i].mY);
    }
}
