// Checkpoints read back into the running level: a checkpoint taken from the test level (three soldiers, two of them
// with movers, a humanoid, a game effect, a trigger and its function, an entity holding an armed explosive charge, a
// destructible crate holding a charge of its own and a breakable window, two scripts' globals) has its bytes replaced
// by the input and is restored through every LoadState the level's objects have. Any bytes must be refused with the
// stream's report or restored whole, never read past the stream, and a refused restore must apply nothing after its
// first report: the entity that joined after the checkpoint is removed only by a restore that succeeds, and no
// restored charge goes off. Each input gets a level of its own, so no input sees another's leftovers. Seeds: the
// level's own checkpoint.
#include "base/files/FileSystem.h"
#include "base/system/ConsoleSystem.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/object/ResourceLocator.h"
#include "fuzz/FuzzHeapLeaks.h"
#include "game/GameLibrary.h"
#include "tests/game/CheckpointLevel.h"
#include "tests/game/GameTestEntity.h"
#include "tests/support/MemoryFileDevice.h"
#include "weapons/damage/ExplosionBlast.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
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
    gDevice = new MemoryFileDevice("cache:");
    if (!FileSystem::Mount("cache:", gDevice, false))
    {
        std::abort();
    }
    ResourceLocator::GetGlobal().SetCacheRoot("cache:");
    RegisterGameClasses();
    ObjectReferenceTracker::Create();
    std::string error;
    if (!CheckpointLevel::WriteScripts(*gDevice, error))
    {
        std::fprintf(stderr, "The level's scripts: %s\n", error.c_str());
        std::abort();
    }
    gGlobalContext.mDatabase = ClassRegistry::CreateObjectDatabase();
    // A first level fills what lives as long as the program (names, class tables), so no input is charged with it.
    CheckpointLevel warmUp(true, true, true);
    warmUp.GetApplication()->TakeCheckpoint(warmUp.GetApplication()->GetDeadObject());
    (void)warmUp.GetApplication()->RestoreCheckpoint();
    // CHECKPOINT_FUZZER_SEED=FILE writes the level's checkpoint there, the seed, and ends.
    if (const char* seed = std::getenv("CHECKPOINT_FUZZER_SEED"))
    {
        const CheckpointStream* stream = warmUp.GetApplication()->GetCheckpointStream();
        FILE* file = std::fopen(seed, "wb");
        const bool written = file != nullptr && std::fwrite(stream->GetBytes(), 1, size_t(stream->GetSize()), file) ==
                                                    size_t(stream->GetSize());
        if (file != nullptr)
        {
            std::fclose(file);
        }
        std::_Exit(written ? 0 : 1);
    }
}

int RunInput(const uint8_t* data, size_t size)
{
    CheckpointLevel level(true, true, true);
    ScriptInterface* application = level.GetApplication();
    application->TakeCheckpoint(application->GetDeadObject());
    Counted<GameTestEntity> latecomer(level.Play());

    std::unique_ptr<CheckpointStream> stream =
        application->GetCheckpointStream()->CopyWithBytes(data, int(size > 1 << 20 ? 1 << 20 : size));
    const bool restored = application->RestoreCheckpoint(*stream);
    if (restored == stream->HasReadFailed() || stream->GetReadPosition() > stream->GetSize())
    {
        std::fprintf(stderr, "The restore answered %d with the stream failed %d at %d of %d\n", int(restored),
                     int(stream->HasReadFailed()), stream->GetReadPosition(), stream->GetSize());
        std::abort();
    }
    // A charge's state is restored as it stands (gone off included) or refused, never acted on: no blast starts.
    if (GetExplosionBlastCount() != 0)
    {
        std::fprintf(stderr, "A restored charge went off\n");
        std::abort();
    }
    if (!restored && !level.GetWorld()->Contains(latecomer.Get()))
    {
        std::fprintf(stderr, "A refused restore removed an entity\n");
        std::abort();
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
