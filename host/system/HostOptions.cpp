#include "host/system/HostOptions.h"

#include "host/system/HostConsoleSettings.h"
#include "host/system/HostDebugConsole.h"

#include <cstring>

namespace
{
bool sHeadless = false;
// Points into the argument list, which lives as long as the process.
const char* sDiscFolder = nullptr;

// In the console's numbering of its language setting.
const char* const kLanguageNames[] = {"japanese", "english", "french", "spanish",
                                      "german",   "italian", "dutch",  "portuguese"};

void Warn(const char* text, const char* value)
{
    HostDebugConsoleWrite(text, std::strlen(text));
    HostDebugConsoleWrite(value, std::strlen(value));
    HostDebugConsoleWrite("\n", 1);
}

// True when the argument is a host option (applied, or reported when its value is wrong).
bool TakeOption(const char* argument)
{
    if (std::strcmp(argument, "--headless") == 0)
    {
        sHeadless = true;
        return true;
    }
    static const char kDisc[] = "--disc=";
    if (std::strncmp(argument, kDisc, sizeof(kDisc) - 1) == 0)
    {
        const char* folder = argument + sizeof(kDisc) - 1;
        if (*folder == 0)
        {
            Warn("(HostOptions) Warning: --disc needs a folder, the disc is unchanged", "");
            return true;
        }
        sDiscFolder = folder;
        return true;
    }
    static const char kLanguage[] = "--language=";
    if (std::strncmp(argument, kLanguage, sizeof(kLanguage) - 1) == 0)
    {
        const char* name = argument + sizeof(kLanguage) - 1;
        for (int i = 0; i < int(sizeof(kLanguageNames) / sizeof(kLanguageNames[0])); ++i)
        {
            if (std::strcmp(name, kLanguageNames[i]) == 0)
            {
                HostSetLanguageSetting(i);
                return true;
            }
        }
        Warn("(HostOptions) Warning: unknown language, the setting is unchanged: ", name);
        return true;
    }
    return false;
}
} // namespace

int HostTakeOptions(int argc, char** argv)
{
    if (argc < 1 || !argv)
    {
        return argc;
    }
    int kept = 1;
    for (int i = 1; i < argc; ++i)
    {
        if (argv[i] && TakeOption(argv[i]))
        {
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

void HostResetOptions()
{
    sHeadless = false;
    sDiscFolder = nullptr;
}
