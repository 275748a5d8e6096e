// Lumps from the cache device: any bytes given to the lump loader as the lump of any category must load what is
// sound, refuse what is not with the reader's report, never read outside the data, and leave nothing behind. The first
// byte chooses the category (of the nine), the rest is the lump file; the level scripts' lumps then meet the level
// start's rule (exactly one game script object). The scripts are not run: compiled chunks come from the game's own
// data, and running them is the script library's business.

#include "base/files/FileSystem.h"
#include "base/system/ConsoleSystem.h"
#include "base/system/Report.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/object/ResourceLocator.h"
#include "fuzz/FuzzHeapLeaks.h"
#include "game/GameLibrary.h"
#include "game/script/DrovMarkScript.h"
#include "game/system/LumpLoader.h"
#include "tests/support/MemoryFileDevice.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
const char* const kCategories[] = {
    kLumpCategoryAllWeapons, kLumpCategoryCustom, kLumpCategoryBackground, kLumpCategoryMenuScript, kLumpCategoryMenu,
    kLumpCategoryEntity,     kLumpCategoryLevel,  kLumpCategoryGameMode,   kLumpCategoryMission,
};
constexpr size_t kCategoryCount = sizeof(kCategories) / sizeof(kCategories[0]);

MemoryFileDevice* gDevice = nullptr;
// An exit in the middle of a load (a fatal error) is a finding: it aborts, so libFuzzer keeps the input.
bool gInLoad = false;

int Quiet(const char*, const char*, int, int, int)
{
    return 0;
}

void Setup()
{
    CreateSystem();
    gSystem->mReportToMessageBox = 1;
    gSystem->mMessageFunction = Quiet;
    gDevice = new MemoryFileDevice("cache:");
    if (!FileSystem::Mount("cache:", gDevice, false))
    {
        std::abort();
    }
    ResourceLocator::GetGlobal().SetCacheRoot("cache:");
    RegisterGameClasses();
    ObjectReferenceTracker::Create();
    std::atexit(
        []
        {
            if (gInLoad)
            {
                std::abort();
            }
        });
}

int RunInput(const uint8_t* data, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    const String category(kCategories[data[0] % kCategoryCount]);
    std::string file = std::string("Lumps/") + category.GetText() + ".Fuzz.core";
    gDevice->SetFile(file, std::string(reinterpret_cast<const char*>(data + 1), size - 1));

    ObjectDatabase* database = ClassRegistry::CreateObjectDatabase();
    gGlobalContext.mDatabase = database;
    gInLoad = true;
    {
        Array<Counted<CoreObject>> objects;
        // The level start loads its lumps without initialisation messages; the loading screen's background gets them.
        const bool sendInit = category == String(kLumpCategoryBackground);
        LoadLumpObjects(category, String("Fuzz"), sendInit, 0, nullptr, &objects, nullptr, 0.0f, 1.0f);
        const bool script = category == String(kLumpCategoryGameMode) || category == String(kLumpCategoryMission);
        if (script && (objects.GetCount() != 1 || RttiCast<DrovMarkScript>(objects[0].Get()) == nullptr))
        {
            ReportUnder("Fuzz", "1 Gameplay-mode script needed, %i found..!", objects.GetCount());
        }
    }
    gGlobalContext.mDatabase = nullptr;
    delete database;
    gInLoad = false;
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
