// A replicated actor record from another console, with later field updates, through what the receiver does with it:
// the checks before use, the sample test and the per-frame apply into a remote actor of a small level. The input is
// the 240-byte record and then steps of an offset byte and four bytes written there (inside the sent part), each
// followed by an apply. No record may read or write outside itself or the actor's control state.

#include "entity/actor/Actor.h"
#include "entity/control/ActorControllerImp.h"
#include "entity/control/NetworkControllerImp.h"
#include "fuzz/FuzzHeapLeaks.h"
#include "fuzz/FuzzOnlineLevel.h"
#include "online/play/NetworkActorState.h"

#include <cstdint>
#include <cstring>

namespace
{

struct FuzzLevel : FuzzOnlineLevel
{
    FuzzLevel()
    {
        mActor = Make<Actor>();
        mActor->GetControllers().Push(&NetworkControllerImp::StaticClassDescriptor);
        Join();
    }

    Actor* mActor = nullptr;
};

FuzzLevel& Level()
{
    static FuzzLevel* level = new FuzzLevel();
    return *level;
}

class FuzzRemoteLevel : public RemoteActorLevel
{
public:
    bool HasCharacter(const char* name) const override { return std::strcmp(name, "Soldier") == 0; }
    bool HasSpawnPoint(const char* name) const override { return std::strncmp(name, "Spawn", 5) == 0; }
};

constexpr size_t kStepBytes = 5;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzLevel& level = Level();
    if (size < sizeof(NetworkActorState))
    {
        return 0;
    }
    return RunCheckingHeapLeaks(
        [&]
        {
            NetworkActorState record;
            std::memcpy(&record, data, sizeof(record));
            const FuzzRemoteLevel remoteLevel;
            uint32_t flags = 0;
            String reason;
            if (!CheckRemoteActorState(record, remoteLevel, flags, reason))
            {
                return 0;
            }
            (void)HasFiniteSample(record);
            Actor& actor = *level.mActor;
            ApplyActorNetworkState(record, actor);
            for (size_t at = sizeof(record); at + kStepBytes <= size; at += kStepBytes)
            {
                const size_t offset = data[at] % (NetworkActorState::kSentBytes - 3);
                std::memcpy(reinterpret_cast<uint8_t*>(&record) + offset, data + at + 1, 4);
                if (!CheckRemoteActorState(record, remoteLevel, flags, reason))
                {
                    break;
                }
                (void)HasFiniteSample(record);
                ApplyActorNetworkState(record, actor);
            }
            actor.GetControllers().GetTop()->ResetControlState();
            return 0;
        });
}
