/*
 * Turns a text of frame ranges, sticks and buttons into an ordered list of lines, and answers
 * which input a given frame shows. Parse and Load cut the text into lines and hand them to
 * ScriptReader::Take, which checks their order and has a fresh LineParser read each one. Faults
 * are gathered in the caller's list instead of ending at the first, and one fault is enough to
 * leave the script empty. PreparePads sets up the fake pads, then ShowFrame puts a frame's input
 * on port 0.
 */
#include "host/pad/HostPadScript.h"

#include "host/pad/HostFakePad.h"
#include "host/system/HostFolderNames.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{

constexpr int kNoPressure = -1;

struct ButtonName
{
    const char* mName;
    uint16_t mBit;
    // The pressure byte of the button, kNoPressure for the four that have none.
    int mPressure;
};

// Names are compared whole and case-sensitively, so the order here does not matter. The
// unknown-item fault in ParseItem spells the same names out by hand and has to be kept in step.
constexpr ButtonName kButtons[] = {
    {"up", HostPadUp, HostPadPressureUp},
    {"down", HostPadDown, HostPadPressureDown},
    {"left", HostPadLeft, HostPadPressureLeft},
    {"right", HostPadRight, HostPadPressureRight},
    {"triangle", HostPadTriangle, HostPadPressureTriangle},
    {"circle", HostPadCircle, HostPadPressureCircle},
    {"cross", HostPadCross, HostPadPressureCross},
    {"square", HostPadSquare, HostPadPressureSquare},
    {"l1", HostPadL1, HostPadPressureL1},
    {"l2", HostPadL2, HostPadPressureL2},
    {"r1", HostPadR1, HostPadPressureR1},
    {"r2", HostPadR2, HostPadPressureR2},
    {"l3", HostPadL3, kNoPressure},
    {"r3", HostPadR3, kNoPressure},
    {"start", HostPadStart, kNoPressure},
    {"select", HostPadSelect, kNoPressure},
};
constexpr int kButtonCount = int(sizeof(kButtons) / sizeof(kButtons[0]));

// The index into this array is also the stick number StickOf switches on; reorder both together.
constexpr const char* kStickNames[] = {"lx", "ly", "rx", "ry"};
constexpr int kStickCount = 4;

// Text quoted from the file is cut at this length: a fault line stays one readable line.
constexpr size_t kLongestQuote = 40;

void AppendEscaped(std::string& out, std::string_view text)
{
    static const char kHex[] = "0123456789ABCDEF";
    for (char c : text)
    {
        // char may be signed; without the cast a byte such as 0xE9 would be negative and index
        // outside kHex. The percent sign is escaped too, so the result stays unambiguous: a tab
        // becomes %09 and a percent sign %25.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte > 126 || byte == '%' || byte == '"')
        {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
        else
        {
            out += c;
        }
    }
}

// A piece of the file in double quotes, made printable and cut.
std::string Quote(std::string_view text)
{
    std::string out = "\"";
    // The cut is made before escaping, so a quote of 40 unprintable bytes still grows to 120
    // characters.
    AppendEscaped(out, text.substr(0, kLongestQuote));
    out += text.size() > kLongestQuote ? "...\"" : "\"";
    return out;
}

bool IsBlank(char c)
{
    // The carriage return counts as a blank so that files with CRLF line ends read the same.
    return c == ' ' || c == '\t' || c == '\r';
}

// The items are views into the line and last only as long as its characters do.
std::vector<std::string_view> SplitItems(std::string_view line)
{
    std::vector<std::string_view> items;
    size_t at = 0;
    while (at < line.size())
    {
        while (at < line.size() && IsBlank(line[at]))
        {
            ++at;
        }
        size_t end = at;
        while (end < line.size() && !IsBlank(line[end]))
        {
            ++end;
        }
        if (end > at)
        {
            items.push_back(line.substr(at, end - at));
        }
        at = end;
    }
    return items;
}

// Decimal digits only, no sign, up to kLastFrame.
bool ParseFrame(std::string_view text, long long& frame)
{
    // The digit test comes first because from_chars would accept a minus sign. A number too large
    // for long long also gives false; any smaller limit is the caller's to check, as pressures are
    // read through here too.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    {
        return false;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), frame);
    return error == std::errc() && end == text.data() + text.size();
}

// The whole text as a number, or false.
bool ParseNumber(std::string_view text, double& value)
{
    if (text.empty())
    {
        return false;
    }
    // from_chars takes no leading plus, so "+0.5" is no number, but it does take "nan" and "inf",
    // which the caller's range test has to turn away.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

uint8_t StickByte(double value)
{
    // -1 is the report's 0 and 0 its centre 128; 1 would be 256, the byte's 255.
    const long byte = std::lround(128.0 + value * 128.0);
    // Clamped before narrowing, since 256 cast to a byte would wrap to 0 and turn full right into
    // full left. A value of 0.5 gives 192.
    return uint8_t(std::clamp(byte, 0L, 255L));
}

uint8_t* StickOf(HostPadInput& input, int stick)
{
    switch (stick)
    {
        case 0:
            return &input.mLeftX;
        case 1:
            return &input.mLeftY;
        case 2:
            return &input.mRightX;
        default:
            return &input.mRightY;
    }
}

std::string FramesText(int first, int last)
{
    return first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
}

// Reads the parts of one line. The seen flags and the failed flag belong to that line, so each
// line needs a new parser. It keeps a view of the name and a reference to the fault list, which
// must both outlive it.
class LineParser
{
public:
    LineParser(std::string_view name, int number, std::vector<std::string>& faults)
        : mName(name), mNumber(number), mFaults(faults)
    {
    }

    // Records a fault as "name:12: what" and lets parsing go on; the caller decides whether to
    // stop.
    void Fault(const std::string& what)
    {
        std::string line;
        AppendEscaped(line, mName);
        line += ':';
        line += std::to_string(mNumber);
        line += ": ";
        line += what;
        mFaults.push_back(line);
        mFailed = true;
    }

    bool Failed() const { return mFailed; }

    // FRAMES: N or N-M.
    bool ParseFrames(std::string_view text, HostPadScript::Line& line)
    {
        // Splits at the first dash: "-5" leaves an empty first part and "3-5-7" leaves "5-7" as
        // the second, and ParseFrame rejects both.
        const size_t dash = text.find('-');
        long long first = 0;
        long long last = 0;
        bool good = false;
        if (dash == std::string_view::npos)
        {
            good = ParseFrame(text, first);
            last = first;
        }
        else
        {
            good = ParseFrame(text.substr(0, dash), first) && ParseFrame(text.substr(dash + 1), last);
        }
        if (!good)
        {
            Fault("the frames " + Quote(text) + " are neither a frame N nor frames N-M (decimal frame indices)");
            return false;
        }
        // Tested while the values are still long long, ahead of the casts to int.
        if (first > HostPadScript::kLastFrame || last > HostPadScript::kLastFrame)
        {
            Fault("the frames " + Quote(text) + " go past the last frame, " +
                  std::to_string(HostPadScript::kLastFrame));
            return false;
        }
        if (last < first)
        {
            Fault("the frames " + Quote(text) + " run backwards");
            return false;
        }
        line.mFirst = int(first);
        line.mLast = int(last);
        return true;
    }

    // Applies one item to the line's input, trying sticks first, then buttons. A bad item adds its
    // fault and returns, so the items after it are still checked.
    void ParseItem(std::string_view item, HostPadScript::Line& line)
    {
        const size_t equals = item.find('=');
        const std::string_view name = item.substr(0, equals);
        const bool valued = equals != std::string_view::npos;
        const std::string_view value = valued ? item.substr(equals + 1) : std::string_view();
        for (int stick = 0; stick < kStickCount; ++stick)
        {
            if (name != kStickNames[stick])
            {
                continue;
            }
            // The name is marked as seen before its value is checked, so repeating a stick after a
            // bad value is still reported as given twice.
            if (!Once(mSticks[stick], name))
            {
                return;
            }
            double number = 0.0;
            if (!valued)
            {
                Fault(std::string("the stick ") + kStickNames[stick] + " needs a value, " + kStickNames[stick] +
                      "=F with F from -1 to 1");
            }
            else if (!ParseNumber(value, number))
            {
                Fault(std::string("the value of ") + kStickNames[stick] + ", " + Quote(value) + ", is not a number");
            }
            else if (!(number >= -1.0 && number <= 1.0))
            {
                // NaN fails both comparisons, so the negated test brings it here as well.
                Fault(std::string("the value of ") + kStickNames[stick] + ", " + Quote(value) + ", is outside -1 to 1");
            }
            else
            {
                *StickOf(line.mInput, stick) = StickByte(number);
            }
            return;
        }
        for (int button = 0; button < kButtonCount; ++button)
        {
            const ButtonName& known = kButtons[button];
            if (name != known.mName)
            {
                continue;
            }
            if (!Once(mButtons[button], name))
            {
                return;
            }
            // A bare button name means full pressure.
            long long pressure = 255;
            if (valued && !ParseFrame(value, pressure))
            {
                Fault(std::string("the pressure of ") + known.mName + ", " + Quote(value) +
                      ", is not a whole number from 0 to 255");
                return;
            }
            if (pressure > 255)
            {
                Fault(std::string("the pressure of ") + known.mName + ", " + Quote(value) + ", is above 255");
                return;
            }
            // A pressure of 0 is allowed and leaves the button up: "cross=0" sets no bit, while
            // "cross=1" sets it with pressure 1.
            if (pressure > 0)
            {
                line.mInput.mButtons |= known.mBit;
            }
            // For l3, r3, start and select a value only decides between pressed and not, as there
            // is no byte to hold it.
            if (known.mPressure != kNoPressure)
            {
                line.mInput.mPressure[known.mPressure] = uint8_t(pressure);
            }
            return;
        }
        Fault("unknown " + std::string(valued ? "item " : "button ") + Quote(valued ? item : name) +
              " (a stick lx ly rx ry =F, or a button up down left right triangle circle cross square l1 l2 r1 r2 l3 "
              "r3 start select, =P for a pressure)");
    }

private:
    bool Once(bool& seen, std::string_view name)
    {
        if (seen)
        {
            Fault(Quote(name) + " is given twice");
            return false;
        }
        seen = true;
        return true;
    }

    std::string_view mName;
    int mNumber;
    std::vector<std::string>& mFaults;
    bool mFailed = false;
    bool mSticks[kStickCount] = {};
    bool mButtons[kButtonCount] = {};
};

} // namespace

namespace
{
// Reads a script one line at a time, keeping only the lines taken: a file of any length costs no more than its lines.
class ScriptReader
{
public:
    ScriptReader(std::string_view name, std::vector<std::string>& faults) : mName(name), mFaults(faults) {}

    // The next line, without its newline; tooLong when it ran past kMaxLineLength (raw is then its start). False once
    // the reading stops: too many lines or faults, where reading on would only fill memory.
    bool Take(std::string_view raw, bool tooLong)
    {
        // Blank and comment lines count too, so the numbers in faults match the file's lines,
        // starting at 1.
        ++mNumber;
        LineParser parser(mName, mNumber, mFaults);
        if (mNumber > int(HostPadScript::kMaxLines))
        {
            parser.Fault("the script is longer than " + std::to_string(HostPadScript::kMaxLines) +
                         " lines; the rest is not read");
            mFailed = true;
            return false;
        }
        // Measured before the comment is cut off, so a long comment can also make a line too long.
        if (tooLong || raw.size() > HostPadScript::kMaxLineLength)
        {
            parser.Fault("the line is longer than " + std::to_string(HostPadScript::kMaxLineLength) + " characters");
            return MarkFailed();
        }
        const std::vector<std::string_view> items = SplitItems(raw.substr(0, raw.find('#')));
        if (items.empty())
        {
            return true;
        }
        HostPadScript::Line line;
        // A line without usable frames is not remembered, so the next one is compared with the
        // last line whose frames were read.
        if (!parser.ParseFrames(items[0], line))
        {
            return MarkFailed();
        }
        if (mPreviousNumber != 0 && line.mFirst <= mPrevious.mLast)
        {
            const std::string theirs = "the line " + std::to_string(mPreviousNumber) + "'s frames " +
                                       FramesText(mPrevious.mFirst, mPrevious.mLast);
            parser.Fault("the frames " + Quote(items[0]) +
                         (line.mFirst < mPrevious.mFirst ? " come before " : " overlap ") + theirs);
        }
        // The items are read even after an order fault, so that one run reports everything wrong
        // with the line.
        for (size_t i = 1; i < items.size(); ++i)
        {
            parser.ParseItem(items[i], line);
        }
        // Lines with faults are kept here as well; Parse and Load discard the whole list once
        // HasFailed is true.
        mLines.push_back(line);
        mPrevious = line;
        mPreviousNumber = mNumber;
        return !parser.Failed() || MarkFailed();
    }

    bool HasFailed() const { return mFailed; }
    std::vector<HostPadScript::Line>& GetLines() { return mLines; }

private:
    // Marks the script as failed; false once the faults are too many to read on.
    bool MarkFailed()
    {
        mFailed = true;
        // Only faults added by this reader count, not those already in the caller's list. One line
        // can add several, so the total may go past the limit before reading stops.
        if (mFaults.size() - mFaultsBefore < HostPadScript::kMaxFaults)
        {
            return true;
        }
        LineParser(mName, mNumber, mFaults).Fault("too many faults; the rest is not read");
        return false;
    }

    std::string_view mName;
    std::vector<std::string>& mFaults;
    // Its initializer reads mFaults, so it must stay declared after it.
    const size_t mFaultsBefore = mFaults.size();
    std::vector<HostPadScript::Line> mLines;
    // The last line whose frames were read, and its number (0 before the first): the next line's frames follow its.
    HostPadScript::Line mPrevious;
    int mPreviousNumber = 0;
    int mNumber = 0;
    bool mFailed = false;
};
} // namespace

bool HostPadScript::Parse(std::string_view name, std::string_view text, std::vector<std::string>& faults)
{
    // Cleared up front, so a failed parse leaves no lines of an earlier script behind. An empty
    // text succeeds and gives neutral input for every frame.
    mLines.clear();
    ScriptReader reader(name, faults);
    size_t at = 0;
    while (at < text.size())
    {
        const size_t newline = text.find('\n', at);
        const size_t end = newline == std::string_view::npos ? text.size() : newline;
        const std::string_view raw = text.substr(at, end - at);
        // Steps over the newline. A text that ends in one gives no extra empty line, and a last
        // line without one is still read.
        at = end + 1;
        if (!reader.Take(raw, false))
        {
            break;
        }
    }
    if (reader.HasFailed())
    {
        return false;
    }
    mLines = std::move(reader.GetLines());
    return true;
}

// Follows the same rules as Parse but reads in blocks, so memory is bounded by the reader's limits
// and not by the file's size. The path serves as the name in faults.
bool HostPadScript::Load(const std::string& path, std::vector<std::string>& faults)
{
    mLines.clear();
    auto unreadable = [&](const char* why)
    {
        std::string line = "cannot read the pad script \"";
        AppendEscaped(line, path);
        line += "\": ";
        line += why;
        faults.push_back(line);
        return false;
    };
    bool notRegular = false;
    const int descriptor = HostOpenRegularFile(path, O_RDONLY, 0, notRegular);
    if (descriptor < 0)
    {
        return unreadable(notRegular ? "it is not a regular file" : std::strerror(errno));
    }
    ScriptReader reader(path, faults);
    // The line being read: at most one byte past the longest line is kept, the rest of a longer one skipped.
    std::string line;
    bool tooLong = false;
    bool goOn = true;
    char buffer[4096];
    while (goOn)
    {
        const ssize_t got = read(descriptor, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
        {
            continue;
        }
        if (got < 0)
        {
            // Saved first, because close may change errno.
            const int error = errno;
            close(descriptor);
            return unreadable(std::strerror(error));
        }
        if (got == 0)
        {
            // The file ended without a newline, so what has been gathered is the last line.
            if (!line.empty() || tooLong)
            {
                (void)reader.Take(line, tooLong);
            }
            break;
        }
        std::string_view chunk(buffer, size_t(got));
        while (goOn && !chunk.empty())
        {
            const size_t newline = chunk.find('\n');
            const std::string_view part = chunk.substr(0, newline);
            if (!tooLong)
            {
                // The line never holds more than kMaxLineLength + 1 bytes, so this cannot go below
                // zero. A line exactly one byte too long fits the room and leaves tooLong false;
                // Take catches it by its size.
                const size_t room = kMaxLineLength + 1 - line.size();
                line.append(part.substr(0, room));
                tooLong = part.size() > room;
            }
            if (newline == std::string_view::npos)
            {
                // The line goes on in the next block; what has been gathered stays in line and
                // tooLong.
                break;
            }
            goOn = reader.Take(line, tooLong);
            line.clear();
            tooLong = false;
            chunk.remove_prefix(newline + 1);
        }
    }
    close(descriptor);
    if (reader.HasFailed())
    {
        return false;
    }
    mLines = std::move(reader.GetLines());
    return true;
}

HostPadInput HostPadScript::GetInput(int frame) const
{
    // The first line that ends at or after the frame covers it when it has begun by then.
    const auto line = std::lower_bound(mLines.begin(), mLines.end(), frame,
                                       [](const Line& each, int wanted) { return each.mLast < wanted; });
    return line != mLines.end() && line->mFirst <= frame ? line->mInput : HostPadInput();
}

// Leaves port 0 connected in digital mode, so sticks reach the reports only after an analog
// request has completed. Other settings of the port, such as latency and refusals, are kept.
void HostPadScript::PreparePads(HostFakePad& pads)
{
    pads.SetConnected(0, true);
    HostFakePad::Port& port = pads.GetPort(0);
    port.mAnalogCapable = true;
    port.mPressureCapable = true;
    port.mInput = HostPadInput();
    pads.SetConnected(1, false);
}

// Replaces the whole input, so nothing carries over from the previous frame. Call it before the
// frame's Read; it does not advance requests, which is GetState's part.
void HostPadScript::ShowFrame(HostFakePad& pads, int frame) const
{
    pads.GetPort(0).mInput = GetInput(frame);
}
