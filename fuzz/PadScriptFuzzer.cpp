// Pad scripts from outside: the parser must take any bytes. A script it takes holds its lines in order, each frame
// showing its own line's input and the frames between lines nothing; one it refuses holds nothing and says why in
// printable lines, each naming the file and a line.

#include "host/pad/HostPadScript.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace
{

constexpr char kName[] = "fuzz.pad";

void Check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

bool Same(const HostPadInput& a, const HostPadInput& b)
{
    return a.mButtons == b.mButtons && a.mLeftX == b.mLeftX && a.mLeftY == b.mLeftY && a.mRightX == b.mRightX &&
           a.mRightY == b.mRightY && std::memcmp(a.mPressure, b.mPressure, sizeof(a.mPressure)) == 0;
}

void CheckTaken(const HostPadScript& script)
{
    const std::vector<HostPadScript::Line>& lines = script.GetLines();
    const HostPadInput idle;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const HostPadScript::Line& line = lines[i];
        Check(line.mFirst >= 0 && line.mLast >= line.mFirst);
        Check(i == 0 || line.mFirst > lines[i - 1].mLast);
        Check(Same(script.GetInput(line.mFirst), line.mInput));
        Check(Same(script.GetInput(line.mLast), line.mInput));
        // The frame before a line is the previous line's or nobody's.
        if (line.mFirst > 0 && (i == 0 || lines[i - 1].mLast < line.mFirst - 1))
        {
            Check(Same(script.GetInput(line.mFirst - 1), idle));
        }
    }
    Check(Same(script.GetInput(-1), idle));
}

void CheckRefused(const HostPadScript& script, const std::vector<std::string>& faults)
{
    Check(script.GetLines().empty());
    Check(!faults.empty());
    const std::string prefix = std::string(kName) + ":";
    for (const std::string& fault : faults)
    {
        Check(fault.compare(0, prefix.size(), prefix) == 0);
        Check(fault.size() > prefix.size() && fault[prefix.size()] >= '1' && fault[prefix.size()] <= '9');
        for (char c : fault)
        {
            Check(c >= 32 && c <= 126);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    HostPadScript script;
    std::vector<std::string> faults;
    if (script.Parse(kName, text, faults))
    {
        Check(faults.empty());
        CheckTaken(script);
    }
    else
    {
        CheckRefused(script, faults);
    }
    return 0;
}
