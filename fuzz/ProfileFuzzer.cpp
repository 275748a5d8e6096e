// Card saves: any bytes stored as a profile save on a fake memory card must be listed, verified and loaded through
// the memory-card interface as a profile or put aside as damaged, never read outside a field, never half-loaded, and
// leave nothing behind. The first byte chooses what the save holds (bit 0 "icon.sys", bit 1 the three icons) and the
// profile kind the listing keeps (bit 2); two bytes give the profile file's length; then come the profile file's bytes
// and "icon.sys" (the rest). Each profile listed is then bound to a profile object, loaded, and shown in every
// statistic and option text.

#include "base/containers/Counted.h"
#include "base/files/File.h"
#include "base/files/FileSystem.h"
#include "base/files/MemoryCardDevice.h"
#include "base/system/ApplicationVersion.h"
#include "base/system/ConsoleSystem.h"
#include "fuzz/FuzzHeapLeaks.h"
#include "game/profile/MemoryCardInterface.h"
#include "game/profile/PlayerProfile.h"
#include "host/iop/IopHost.h"
#include "host/memcard/HostFakeMemoryCards.h"
#include "host/system/GuestMemory.h"
#include "host/system/HostSystem.h"
#include "tests/support/MemoryFileDevice.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{
constexpr char kDirectory[] = "mc00:BEGQWT-6183026426F61/";
constexpr char kProfileName[] = "BEGQWT-6183026426F61";
// Far beyond what any command needs: a command still running then is a hang, kept as a finding.
constexpr int kFrameLimit = 20000;

HostFakeMemoryCards* gCards = nullptr;

int Quiet(const char*, const char*, int, int, int)
{
    return 0;
}

void Setup()
{
    CreateSystem();
    gSystem->mReportToMessageBox = 1;
    gSystem->mMessageFunction = Quiet;
    gApplicationVersion.mProductCode = "GQWT-61830";
    gApplicationVersion.mRegionLetter = 'E';
    IopStart(HostPtr);
    gCards = new HostFakeMemoryCards();
    HostSetMemoryCards(gCards);
    if (!gCards->InsertCard(0, 0, true) ||
        !FileSystem::Mount(String("mc00:"), new MemoryCardDevice(0, 0, PathString("mc00:")), false))
    {
        std::abort();
    }
    auto* source = new MemoryFileDevice("source:");
    source->SetFile("memorycard/static.icn", "static");
    source->SetFile("memorycard/copying.icn", "copying");
    source->SetFile("memorycard/deleting.icn", "deleting");
    if (!FileSystem::Mount(String("source:"), source, false))
    {
        std::abort();
    }
}

void WriteCardFile(const std::string& name, const uint8_t* bytes, size_t size)
{
    File file;
    if (!file.Open(PathString((std::string(kDirectory) + name).c_str()), FileModeWrite | FileModeCreate) ||
        (size > 0 && !file.Write(bytes, uint32_t(size))) || !file.Close())
    {
        std::abort();
    }
}

void Run(MemoryCardInterface& cards)
{
    for (int frame = 0; frame < kFrameLimit; ++frame)
    {
        HostPoll();
        if (cards.UpdateCmd() != 1)
        {
            return;
        }
    }
    std::abort();
}

int RunInput(const uint8_t* data, size_t size)
{
    if (size < 3)
    {
        return 0;
    }
    const uint8_t flags = data[0];
    size_t length = size_t(data[1]) | (size_t(data[2]) << 8);
    data += 3;
    size -= 3;
    length = length < size ? length : size;

    // A fresh card for every input.
    (void)gCards->RemoveCard(0, 0);
    if (!gCards->InsertCard(0, 0, true) || !FileSystem::CreateDirectory(PathString(kDirectory)))
    {
        std::abort();
    }
    WriteCardFile(kProfileName, data, length);
    if (flags & 1)
    {
        WriteCardFile("icon.sys", data + length, size - length);
    }
    if (flags & 2)
    {
        for (const char* icon : {"static.icn", "copying.icn", "deleting.icn"})
        {
            WriteCardFile(icon, reinterpret_cast<const uint8_t*>("icon"), 4);
        }
    }

    MemoryCardInterface cards;
    cards.SetProfileFilter((flags & 4) ? 1 : 0);
    cards.LoadProfilesCmd();
    Run(cards);
    for (int32_t i = -1; i <= cards.GetNumProfiles(); ++i)
    {
        (void)cards.GetProfileName(i);
        (void)cards.GetPassword(i);
        (void)cards.GetUniverseName(i);
        (void)cards.GetTVRSDNS(i);
        (void)cards.GetTVRSPort(i);
        Counted<PlayerProfile> profile(new PlayerProfile());
        profile->Initialize(String("Fuzz"), 1);
        if (!cards.UseProfile(i, profile.Get()))
        {
            continue;
        }
        cards.LoadProfileCmd(profile.Get());
        Run(cards);
        for (int32_t table = 0; table < 2; ++table)
        {
            for (int32_t statistic = 0; statistic < 23; ++statistic)
            {
                (void)profile->GetStatisticText(table, statistic);
            }
        }
        for (const char* option : {"Auto-Level", "Left handed", "Sprint", "Zoom", "Primary Fire"})
        {
            (void)profile->ReadControllerSettings(String(option));
        }
        for (int32_t level = 0; level <= 49; ++level)
        {
            (void)profile->IsLevelUnlocked(level);
            (void)profile->GetMaxDifficulty(level);
        }
        (void)profile->GetActionOfKey(String("LeftStick"));
        (void)profile->GetSavedCharacter();
        (void)profile->GetSavedAmmo(3, 1);
        // Written back: the loaded record must make a sound save again.
        cards.SaveControlsCmd(profile.Get());
        Run(cards);
        // A controller template the menus choose (the last byte picks one, or a name of none) over what the card
        // held, saved again.
        static const char* const kTemplates[] = {"TwoHanded", "SingleHanded", "twohandedalt", "OneHanded"};
        profile->LoadControllerTemplate(String(kTemplates[size > 0 ? data[size - 1] % 4 : 0]));
        (void)profile->GetActionOfKey(String("LeftStick"));
        cards.SaveControlsCmd(profile.Get());
        Run(cards);
    }
    return 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (gCards == nullptr)
    {
        Setup();
    }
    return RunCheckingHeapLeaks([&] { return RunInput(data, size); });
}
