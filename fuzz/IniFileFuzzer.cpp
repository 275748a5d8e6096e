// Settings files from outside: the parser must take any bytes, and what it writes back must read back the same.

#include "base/containers/Characters.h"
#include "base/files/FileSystem.h"
#include "base/files/IniFile.h"
#include "base/system/ConsoleSystem.h"
#include "fuzz/FuzzHeapLeaks.h"
#include "tests/support/MemoryFileDevice.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

int Quiet(const char*, const char*, int, int, int)
{
    return 0;
}

// Every lookup is a pass over its section, so looking every key of every section up would cost an input of many
// sections or keys their product: a few milliseconds at most are spent on each input, on a sample of them. Every line
// is still parsed and written back.
constexpr size_t kSectionsLookedUp = 16;
constexpr int kKeysLookedUp = 32;

void Check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

MemoryFileDevice* gDevice = nullptr;

void Setup()
{
    CreateSystem();
    gSystem->mReportToMessageBox = 1;
    gSystem->mMessageFunction = Quiet;
    gDevice = new MemoryFileDevice("mem:");
    Check(FileSystem::Mount("mem:", gDevice, false));
}

std::string Text(const String& text)
{
    return std::string(text.GetText(), size_t(text.GetLength()));
}

std::vector<std::string> Lines(const IniFile& ini)
{
    std::vector<std::string> lines;
    for (const String& line : ini.GetLines().GetLines())
    {
        lines.push_back(Text(line));
    }
    return lines;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), ToLowerAscii);
    return text;
}

// The names between '[' and ']' on any line, each once (sections are selected without regard to case), up to the
// sample's size, then one that is missing.
std::vector<std::string> SectionsToLookUp(const std::vector<std::string>& lines)
{
    std::vector<std::string> sections;
    std::vector<std::string> seen;
    for (const std::string& line : lines)
    {
        size_t open = line.find('[');
        size_t close = line.rfind(']');
        if (open == std::string::npos || close == std::string::npos || close <= open)
        {
            continue;
        }
        std::string name = line.substr(open + 1, close - open - 1);
        if (std::find(seen.begin(), seen.end(), Lower(name)) != seen.end())
        {
            continue;
        }
        seen.push_back(Lower(name));
        sections.push_back(name);
        if (sections.size() == kSectionsLookedUp)
        {
            break;
        }
    }
    sections.push_back("Missing");
    return sections;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
    {
        text += line + "\r\n";
    }
    return text;
}

int RunInput(const uint8_t* data, size_t size)
{
    gDevice->SetFile("in.ini", std::string(reinterpret_cast<const char*>(data), size));
    IniFile ini;
    if (!ini.Load("mem:in.ini"))
    {
        return 0;
    }
    std::vector<std::string> loaded = Lines(ini);
    // The game's settings files tell their malformed lines once read; telling changes nothing.
    const int malformed = ini.ReportMalformedLines();
    Check(malformed >= 0 && size_t(malformed) <= loaded.size());

    // Looking values up changes nothing: the file is written back byte for byte.
    std::vector<std::string> sections = SectionsToLookUp(loaded);
    for (const std::string& section : sections)
    {
        if (!ini.SetSection(section.c_str(), true))
        {
            continue;
        }
        Array<String> keys;
        Check(ini.GetKeys(keys));
        for (int i = 0; i < std::min(keys.GetCount(), kKeysLookedUp); ++i)
        {
            const String& key = keys[i];
            ini.GetValue(key);
            ini.GetInt(key, 0, false);
            ini.GetFloat(key, 0, false);
            ini.GetBool(key, false, false);
        }
    }
    Check(ini.Save("mem:out.ini"));
    Check(gDevice->GetFile("out.ini") == Joined(loaded));

    // A value written back reads back as it was, and the saved file loads as the same lines.
    for (const std::string& section : sections)
    {
        if (!ini.SetSection(section.c_str(), false))
        {
            continue;
        }
        Array<String> keys;
        ini.GetKeys(keys);
        for (int i = 0; i < std::min(keys.GetCount(), kKeysLookedUp); ++i)
        {
            const String& key = keys[i];
            if (!ini.GetValue(key))
            {
                continue;
            }
            String value = ini.GetFoundValue();
            ini.SetString(key, value);
            Check(ini.GetValue(key));
            Check(ini.GetFoundValue() == value);
        }
        ini.SetInt("Fuzz Added", 12, "comment");
        Check(ini.GetInt("fuzz added", 0, false) == 12);
    }
    Check(ini.Save("mem:out.ini"));
    IniFile again;
    Check(again.Load("mem:out.ini"));
    Check(Lines(again) == Lines(ini));
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!gDevice)
    {
        Setup();
    }
    return RunCheckingHeapLeaks([&] { return RunInput(data, size); });
}
