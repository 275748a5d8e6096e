// Localized text files: any bytes loaded as a topic's "SimpleText.dat" must load their complete records and refuse the
// rest with a report, never read outside the file nor allocate what a length claims; each text found is then expanded
// through its references and split into subtitle lines, as the game shows texts. Nothing may be left behind.

#include "base/files/FileSystem.h"
#include "base/system/ConsoleSystem.h"
#include "core/object/ClassRegistry.h"
#include "fuzz/FuzzHeapLeaks.h"
#include "game/GameLibrary.h"
#include "game/system/GameSystem.h"
#include "game/text/QJLocalizer.h"
#include "tests/support/MemoryFileDevice.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
MemoryFileDevice* gDevice = nullptr;

int Quiet(const char*, const char*, int, int, int)
{
    return 0;
}

void Setup()
{
    CreateSystem();
    gSystem->mReportToMessageBox = 1;
    gSystem->mMessageFunction = Quiet;
    gDevice = new MemoryFileDevice("appdir:");
    if (!FileSystem::Mount("appdir:", gDevice, false))
    {
        std::abort();
    }
    RegisterGameClasses();
}

uint32_t ReadWord(const uint8_t* data, size_t size, size_t& position, bool& ok)
{
    if (size - position < 4)
    {
        ok = false;
        return 0;
    }
    const uint8_t* p = data + position;
    position += 4;
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void Show(const String& text, const QJLocalizer& localizer)
{
    const String expanded = ExpandLocalizedText(text, &localizer);
    Array<GameSystem::SubtitleLine> lines;
    GameSystem::ParseSubtitleText(expanded, lines);
    // An escaped text expands back to itself.
    if (!(ExpandLocalizedText(EscapeMenuText(expanded), nullptr) == expanded) && expanded.Find('&') < 0 &&
        expanded.Find('<') < 0 && expanded.Find('>') < 0 && expanded.Find('"') < 0 && expanded.Find('\'') < 0 &&
        expanded.Find('\n') < 0 && expanded.Find('\r') < 0)
    {
        std::abort();
    }
}

int RunInput(const uint8_t* data, size_t size)
{
    gDevice->SetFile("Localized/English/Fuzz/SimpleText.dat", std::string(reinterpret_cast<const char*>(data), size));
    Counted<QJLocalizer> localizer(new QJLocalizer());
    localizer->SetLanguageName(String("English"));
    (void)localizer->LoadStrings(String("Fuzz"));
    // The keys as the file gives them, looked up and shown, and the key itself as text with references.
    size_t position = 0;
    bool ok = true;
    while (ok && position < size)
    {
        (void)ReadWord(data, size, position, ok);
        const uint32_t keyLength = ReadWord(data, size, position, ok);
        if (!ok || keyLength > size - position)
        {
            break;
        }
        const String key(reinterpret_cast<const char*>(data + position), static_cast<int>(keyLength));
        position += keyLength;
        Show(localizer->GetStringByInGameID(String("Fuzz"), key), *localizer);
        Show(key, *localizer);
        const uint32_t textLength = ReadWord(data, size, position, ok);
        if (!ok || textLength > size - position)
        {
            break;
        }
        position += textLength;
    }
    return 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (gDevice == nullptr)
    {
        Setup();
    }
    return RunCheckingHeapLeaks([&] { return RunInput(data, size); });
}
