#include "host/system/HostOptions.h"

#include "host/commandline/OptionReader.h"
#include "host/system/HostConsoleSettings.h"

#include <deque>
#include <strings.h>

namespace
{
// What the options gave: the host's own read into this, then made current as a whole once every option was taken.
struct TakenOptions
{
    bool mHeadless = false;
    // Point into sTexts.
    const char* mDiscFolder = nullptr;
    const char* mWavFile = nullptr;
    int mLanguage = -1; // -1: not given
    int mGsThreads = 0; // 0: not given
    const char* mOnlinePlan = nullptr;
    HostLevelOptions mLevel;
};
TakenOptions sTaken;
// The values of the options that give text, as the reader hands them over; empty where not given.
struct TakenTexts
{
    std::string mDisc, mWav, mLevel, mMode, mMission, mPadScript, mOut, mProfile, mOnlinePlan;
};
TakenTexts sTexts;
// The game's own options as the game reads them ("-localcache=NAME" also where its value was the next argument);
// argv points into these once they were taken.
std::deque<std::string> sPassedOn;

// In the console's numbering of its language setting.
const char* const kLanguageNames[] = {"japanese", "english", "french", "spanish",
                                      "german",   "italian", "dutch",  "portuguese"};
constexpr int kLanguageCount = int(sizeof(kLanguageNames) / sizeof(kLanguageNames[0]));

constexpr int kMostFramesOrGames = 2147483647;
// The rasterizer's pool has at most this many threads.
constexpr int kMostGsThreads = 64;

constexpr char kUsage[] =
    "game [--headless] [--disc=FOLDER] [--language=NAME] [--wav=FILE] [--gs-threads=N]\n"
    "       [--level=NAME --mode=NAME --mission=NAME] [--frames=N] [--games=N] [--seed=N] [--pad-script=FILE]\n"
    "       [--out=DIR] [--png-every=K] [--profile=NAME] [--checkpoint-roundtrip] [--checkpoint-roundtrip-after=N]\n"
    "       [--online-plan=FILE] [-init_cmd] [-localcache=NAME]\n"
    "a value may also be the next argument (--disc FOLDER); host/system/HostOptions.h and the README say what each "
    "option does";

// A name the game turns into a file name: refused unless it is made of letters, digits, '_', '.' and '-'.
bool IsPlainName(const std::string& name, std::string& why)
{
    if (name.empty())
    {
        why = "a name is needed";
        return false;
    }
    for (char c : name)
    {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '.' || c == '-';
        if (!plain)
        {
            why = "only letters, digits, '_', '.' and '-' are taken";
            return false;
        }
    }
    return true;
}

bool FindLanguage(const std::string& name, int& language, std::string& why)
{
    for (int i = 0; i < kLanguageCount; ++i)
    {
        if (strcasecmp(name.c_str(), kLanguageNames[i]) == 0)
        {
            language = i;
            return true;
        }
    }
    why = "unknown language (the languages:";
    for (int i = 0; i < kLanguageCount; ++i)
    {
        why += i == 0 ? " " : ", ";
        why += kLanguageNames[i];
    }
    why += ")";
    return false;
}
} // namespace

bool HostTakeOptions(int& argc, char** argv, int& exitStatus)
{
    exitStatus = 0;
    if (argc < 1 || !argv)
    {
        return true;
    }
    TakenOptions taken;
    TakenTexts texts;
    long long seed = -1;
    auto name = [](std::string& to)
    {
        return [&to](const std::string& value, std::string& why)
        {
            if (!IsPlainName(value, why))
            {
                return false;
            }
            to = value;
            return true;
        };
    };
    auto path = [](std::string& to, const char* what)
    {
        return [&to, what](const std::string& value, std::string& why)
        {
            if (value.empty())
            {
                why = std::string("a ") + what + " is needed";
                return false;
            }
            to = value;
            return true;
        };
    };
    OptionReader reader("game", kUsage);
    reader.Flag("--headless", taken.mHeadless)
        .Custom("--language", [&taken](const std::string& value, std::string& why)
                { return FindLanguage(value, taken.mLanguage, why); })
        .Custom("--disc", path(texts.mDisc, "folder"))
        .Custom("--wav", path(texts.mWav, "file"))
        .Integer("--gs-threads", taken.mGsThreads, 1, kMostGsThreads)
        .Custom("--level", name(texts.mLevel))
        .Custom("--mode", name(texts.mMode))
        .Custom("--mission", name(texts.mMission))
        .Integer("--frames", taken.mLevel.mFrames, 1, kMostFramesOrGames)
        .Integer("--games", taken.mLevel.mGames, 1, kMostFramesOrGames)
        .Integer("--seed", seed, 0, 4294967295ll)
        .Custom("--pad-script", path(texts.mPadScript, "path"))
        .Custom("--out", path(texts.mOut, "path"))
        .Integer("--png-every", taken.mLevel.mPngEvery, 1, kMostFramesOrGames)
        .Custom("--profile", name(texts.mProfile))
        .Flag("--checkpoint-roundtrip", taken.mLevel.mCheckpointRoundTrip)
        .Integer("--checkpoint-roundtrip-after", taken.mLevel.mCheckpointRoundTripAfter, 0, kMostFramesOrGames)
        .Custom("--online-plan", path(texts.mOnlinePlan, "file"))
        // The game's start-up takes it off its command line and does nothing else with it.
        .PassOn("-init_cmd", false)
        // The game system's start-up reads the folder of its local cache from it.
        .PassOn("-localcache", true);
    if (!reader.Read(argc, argv))
    {
        exitStatus = reader.ExitStatus();
        return false;
    }
    sTexts = texts;
    const struct
    {
        const std::string& mText;
        const char*& mTo;
    } values[] = {{sTexts.mDisc, taken.mDiscFolder},        {sTexts.mWav, taken.mWavFile},
                  {sTexts.mLevel, taken.mLevel.mLevel},     {sTexts.mMode, taken.mLevel.mMode},
                  {sTexts.mMission, taken.mLevel.mMission}, {sTexts.mPadScript, taken.mLevel.mPadScript},
                  {sTexts.mOut, taken.mLevel.mOut},         {sTexts.mProfile, taken.mLevel.mProfile},
                  {sTexts.mOnlinePlan, taken.mOnlinePlan}};
    for (const auto& value : values)
    {
        value.mTo = value.mText.empty() ? nullptr : value.mText.c_str();
    }
    if (seed >= 0)
    {
        taken.mLevel.mHasSeed = true;
        taken.mLevel.mSeed = unsigned(seed);
    }
    sTaken = taken;
    if (taken.mLanguage >= 0)
    {
        HostSetLanguageSetting(taken.mLanguage);
    }
    sPassedOn.assign(reader.PassedOn().begin(), reader.PassedOn().end());
    argc = 1;
    for (std::string& option : sPassedOn)
    {
        argv[argc++] = option.data();
    }
    argv[argc] = nullptr;
    return true;
}

bool HostIsHeadless()
{
    return sTaken.mHeadless;
}

const char* HostGetDiscOption()
{
    return sTaken.mDiscFolder;
}

const char* HostGetWavOption()
{
    return sTaken.mWavFile;
}

int HostGetGsThreadsOption()
{
    return sTaken.mGsThreads;
}

const char* HostGetOnlinePlanOption()
{
    return sTaken.mOnlinePlan;
}

bool HostRunsInVirtualTime()
{
    // An online game keeps pace with the other consoles and the server's clock, headless too.
    return sTaken.mHeadless && sTaken.mOnlinePlan == nullptr;
}

const HostLevelOptions& HostGetLevelOptions()
{
    return sTaken.mLevel;
}

void HostResetOptions()
{
    sTaken = TakenOptions();
    sTexts = TakenTexts();
}
