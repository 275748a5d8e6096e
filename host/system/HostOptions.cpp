#include "host/system/HostOptions.h"

#include "host/commandline/OptionReader.h"
#include "host/system/HostConsoleSettings.h"

#include <cstring>
#include <strings.h>

namespace
{
bool sHeadless = false;
// Point into the argument list, which lives as long as the process.
const char* sDiscFolder = nullptr;
const char* sWavFile = nullptr;
HostLevelOptions sLevel;
// 0: not given.
int sGsThreads = 0;

// In the console's numbering of its language setting.
const char* const kLanguageNames[] = {"japanese", "english", "french", "spanish",
                                      "german",   "italian", "dutch",  "portuguese"};
constexpr int kLanguageCount = int(sizeof(kLanguageNames) / sizeof(kLanguageNames[0]));

bool ApplyHeadless(const char*, std::string&)
{
    sHeadless = true;
    return true;
}

bool ApplyDisc(const char* folder, std::string& why)
{
    if (*folder == 0)
    {
        why = "a folder is needed; the disc is unchanged";
        return false;
    }
    sDiscFolder = folder;
    return true;
}

bool ApplyWav(const char* file, std::string& why)
{
    if (*file == 0)
    {
        why = "a file is needed; the sound is played";
        return false;
    }
    sWavFile = file;
    return true;
}

// A name the game turns into a file name: refused unless it is made of letters, digits, '_', '.' and '-'.
bool ApplyName(const char* name, const char*& to, std::string& why)
{
    if (*name == 0)
    {
        why = "a name is needed; ignored";
        return false;
    }
    for (const char* c = name; *c != 0; ++c)
    {
        const bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
                           *c == '_' || *c == '.' || *c == '-';
        if (!plain)
        {
            why = "only letters, digits, '_', '.' and '-' are taken; ignored";
            return false;
        }
    }
    to = name;
    return true;
}

// A decimal count from minimum to maximum, read as every program reads its numbers.
bool ParseCount(const char* text, unsigned long long minimum, unsigned long long maximum, unsigned long long& value)
{
    long long parsed = 0;
    std::string why;
    if (!ParseInteger(text, static_cast<long long>(minimum), static_cast<long long>(maximum), parsed, why))
    {
        return false;
    }
    value = static_cast<unsigned long long>(parsed);
    return true;
}

bool ApplyLevel(const char* name, std::string& why)
{
    return ApplyName(name, sLevel.mLevel, why);
}

bool ApplyMode(const char* name, std::string& why)
{
    return ApplyName(name, sLevel.mMode, why);
}

bool ApplyMission(const char* name, std::string& why)
{
    return ApplyName(name, sLevel.mMission, why);
}

constexpr unsigned long long kMostFramesOrGames = 2147483647;

bool ApplyFrames(const char* text, std::string& why)
{
    unsigned long long value = 0;
    if (!ParseCount(text, 1, kMostFramesOrGames, value))
    {
        why = "a count from 1 to 2147483647 is needed; a game runs until its level ends";
        return false;
    }
    sLevel.mFrames = int(value);
    return true;
}

bool ApplyGames(const char* text, std::string& why)
{
    unsigned long long value = 0;
    if (!ParseCount(text, 1, kMostFramesOrGames, value))
    {
        why = "a count from 1 to 2147483647 is needed; one game is played";
        return false;
    }
    sLevel.mGames = int(value);
    return true;
}

bool ApplySeed(const char* text, std::string& why)
{
    unsigned long long value = 0;
    if (!ParseCount(text, 0, 4294967295ull, value))
    {
        why = "a number from 0 to 4294967295 is needed; the clock seeds the random numbers";
        return false;
    }
    sLevel.mHasSeed = true;
    sLevel.mSeed = unsigned(value);
    return true;
}

// A host path, taken as it is: it names the user's own file, which the program only reads or writes.
bool ApplyPath(const char* path, const char*& to, const char* unchanged, std::string& why)
{
    if (*path == 0)
    {
        why = std::string("a path is needed; ") + unchanged;
        return false;
    }
    to = path;
    return true;
}

bool ApplyPadScript(const char* file, std::string& why)
{
    return ApplyPath(file, sLevel.mPadScript, "the pad is a controller", why);
}

bool ApplyOut(const char* folder, std::string& why)
{
    return ApplyPath(folder, sLevel.mOut, "no frames are written", why);
}

bool ApplyPngEvery(const char* text, std::string& why)
{
    unsigned long long value = 0;
    if (!ParseCount(text, 1, kMostFramesOrGames, value))
    {
        why = "a count from 1 to 2147483647 is needed; every frame is written";
        return false;
    }
    sLevel.mPngEvery = int(value);
    return true;
}

bool ApplyProfile(const char* name, std::string& why)
{
    return ApplyName(name, sLevel.mProfile, why);
}

bool ApplyCheckpointRoundTrip(const char*, std::string&)
{
    sLevel.mCheckpointRoundTrip = true;
    return true;
}

bool ApplyCheckpointRoundTripAfter(const char* text, std::string& why)
{
    unsigned long long value = 0;
    if (!ParseCount(text, 0, kMostFramesOrGames, value))
    {
        why = "a count from 0 to 2147483647 is needed; the round trip keeps its own";
        return false;
    }
    sLevel.mCheckpointRoundTripAfter = int(value);
    return true;
}

// The rasterizer's pool has at most this many threads.
constexpr unsigned long long kMostGsThreads = 64;

bool ApplyGsThreads(const char* text, std::string& why)
{
    unsigned long long value = 0;
    if (!ParseCount(text, 1, kMostGsThreads, value))
    {
        why = "a count from 1 to 64 is needed; the GS draws on its usual threads";
        return false;
    }
    sGsThreads = int(value);
    return true;
}

bool ApplyLanguage(const char* name, std::string& why)
{
    for (int i = 0; i < kLanguageCount; ++i)
    {
        if (strcasecmp(name, kLanguageNames[i]) == 0)
        {
            HostSetLanguageSetting(i);
            return true;
        }
    }
    int setting = HostGetLanguageSetting();
    why = "unknown language; the language stays ";
    why += setting >= 0 && setting < kLanguageCount ? kLanguageNames[setting] : "as it was";
    why += " (the languages:";
    for (int i = 0; i < kLanguageCount; ++i)
    {
        why += i == 0 ? " " : ", ";
        why += kLanguageNames[i];
    }
    why += ")";
    return false;
}

struct KnownOption
{
    const char* mName;
    // What the value stands for, for an option written name=VALUE; null for one written as the name alone.
    const char* mValue;
    // Applies a host option's value, or says why it is refused. Null for the game's options, which stay in the
    // argument list.
    bool (*mApply)(const char* value, std::string& why);
};

// Every option the program knows. A later subsystem that reads an option from the game's command line adds it here,
// so that it is not warned about.
constexpr KnownOption kKnownOptions[] = {
    {"--headless", nullptr, ApplyHeadless},
    {"--language", "NAME", ApplyLanguage},
    {"--disc", "FOLDER", ApplyDisc},
    {"--wav", "FILE", ApplyWav},
    {"--gs-threads", "N", ApplyGsThreads},
    {"--level", "NAME", ApplyLevel},
    {"--mode", "NAME", ApplyMode},
    {"--mission", "NAME", ApplyMission},
    {"--frames", "N", ApplyFrames},
    {"--games", "N", ApplyGames},
    {"--seed", "N", ApplySeed},
    // Read by the game's start-up, which takes it off its command line and does nothing else with it.
    {"-init_cmd", nullptr, nullptr},
    // Read by the game system's start-up: the local cache folder.
    {"-localcache", "FOLDER", nullptr},
    // How a level is played and what of it is kept.
    {"--pad-script", "FILE", ApplyPadScript},
    {"--out", "DIR", ApplyOut},
    {"--png-every", "K", ApplyPngEvery},
    {"--profile", "NAME", ApplyProfile},
    {"--checkpoint-roundtrip", nullptr, ApplyCheckpointRoundTrip},
    {"--checkpoint-roundtrip-after", "N", ApplyCheckpointRoundTripAfter},
};

void Warn(HostOptionWarning warn, const char* argument, const std::string& why)
{
    if (warn)
    {
        warn(argument, why);
    }
}

// True when the argument is a host option: applied, or warned about when written wrongly; either way it is taken. A
// host option's value is written after '=' or as the next argument (next, null after the last), which is then taken
// too (tookNext), as every tool reads its options (host/commandline/OptionReader.h); a next argument that is itself
// an option is not taken as a value.
bool TakeOption(const char* argument, const char* next, bool& tookNext, HostOptionWarning warn)
{
    tookNext = false;
    if (argument[0] != '-' && argument[0] != '/')
    {
        return false;
    }
    const char* equals = std::strchr(argument, '=');
    size_t nameLength = equals ? size_t(equals - argument) : std::strlen(argument);
    for (const KnownOption& option : kKnownOptions)
    {
        if (std::strlen(option.mName) != nameLength || std::strncmp(argument, option.mName, nameLength) != 0)
        {
            continue;
        }
        const char* value = equals ? equals + 1 : nullptr;
        if (option.mValue != nullptr && value == nullptr && option.mApply != nullptr && next != nullptr &&
            next[0] != '-')
        {
            value = next;
            tookNext = true;
        }
        if ((option.mValue != nullptr) != (value != nullptr))
        {
            Warn(warn, argument,
                 option.mValue
                     ? std::string("a value is needed, written ") + option.mName + "=" + option.mValue +
                           (option.mApply ? std::string(" or ") + option.mName + " " + option.mValue : "") + "; ignored"
                     : "it takes no value; ignored");
            return option.mApply != nullptr;
        }
        if (!option.mApply)
        {
            return false;
        }
        std::string why;
        if (!option.mApply(value, why))
        {
            Warn(warn, argument, why);
        }
        return true;
    }
    Warn(warn, argument, "unknown option; ignored");
    return false;
}
} // namespace

int HostTakeOptions(int argc, char** argv, HostOptionWarning warn)
{
    if (argc < 1 || !argv)
    {
        return argc;
    }
    int kept = 1;
    for (int i = 1; i < argc; ++i)
    {
        bool tookNext = false;
        if (argv[i] && TakeOption(argv[i], i + 1 < argc ? argv[i + 1] : nullptr, tookNext, warn))
        {
            i += tookNext ? 1 : 0;
            continue;
        }
        argv[kept++] = argv[i];
    }
    argv[kept] = nullptr;
    return kept;
}

bool HostIsHeadless()
{
    return sHeadless;
}

const char* HostGetDiscOption()
{
    return sDiscFolder;
}

const char* HostGetWavOption()
{
    return sWavFile;
}

int HostGetGsThreadsOption()
{
    return sGsThreads;
}

const HostLevelOptions& HostGetLevelOptions()
{
    return sLevel;
}

void HostResetOptions()
{
    sLevel = HostLevelOptions();
    sHeadless = false;
    sDiscFolder = nullptr;
    sWavFile = nullptr;
    sGsThreads = 0;
}
