// A replicated actor record from another console, with later field updates, through what the receiver does with it:
// the checks before use, the sample test and the per-frame apply into a remote actor of a small level. The input is
// the 240-byte record and then steps of an offset byte and four bytes written there (inside the sent part), each
// followed by an apply. No record may read or write outside itself or the actor's control state. The same bytes also
// arrive whole as another console's object at the network actor table, each step then a change of the field it wrote
// into, and the object goes at the end: the table checks the record itself and keeps nothing of it afterwards.

#include "entity/actor/Actor.h"
#include "entity/control/ActorControllerImp.h"
#include "entity/control/NetworkControllerImp.h"
#include "fuzz/FuzzHeapLeaks.h"
#include "fuzz/FuzzOnlineLevel.h"
#include "game/description/GamePlayInfo.h"
#include "online/play/NetworkActorState.h"
#include "online/play/NetworkActorTable.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace
{

struct FuzzLevel : FuzzOnlineLevel
{
    FuzzLevel()
    {
        mActor = Make<Actor>();
        mActor->GetControllers().Push(&NetworkControllerImp::StaticClassDescriptor);
        Join();
        mManager.SetGamePlayInfo(Make<GamePlayInfo>());
        mTable.SetRemoteLevel(&mRemoteLevel);
        SetNetworkActorTable(&mTable);
    }

    Actor* mActor = nullptr;
    struct : RemoteActorLevel
    {
        bool HasCharacter(const char* name) const override { return std::strcmp(name, "Soldier") == 0; }
        bool HasSpawnPoint(const char* name) const override { return std::strncmp(name, "Spawn", 5) == 0; }
    } mRemoteLevel;
    NetworkActorTable mTable{mManager};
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
constexpr int32_t kRemoteHandle = (2 << 16) | 1;

// The id of the field a byte of the record belongs to (the fields in their registered order), -1 for a gap.
int32_t FieldAt(size_t offset)
{
    static constexpr size_t kStarts[] = {0,  12, 16, 32,  48,  52,  56,  60,  64,  68,  72,
                                         76, 78, 94, 110, 120, 168, 188, 196, 200, 204, 208};
    static constexpr size_t kEnds[] = {12, 16, 28,  48,  52,  56,  60,  64,  68,  72,  76,
                                       78, 94, 110, 120, 168, 188, 196, 200, 201, 208, 212};
    for (size_t i = 0; i < std::size(kStarts); ++i)
    {
        if (offset >= kStarts[i] && offset < kEnds[i])
        {
            return int32_t(i);
        }
    }
    return -1;
}

void RunThroughTable(FuzzLevel& level, const uint8_t* data, size_t size)
{
    const int32_t classId = GetNetworkActorStateIds().mClassId;
    level.mSession.ObjectArrives(classId, kRemoteHandle, 2,
                                 std::vector<uint8_t>(data, data + sizeof(NetworkActorState)));
    level.mManager.Update(1.0f);
    for (size_t at = sizeof(NetworkActorState); at + kStepBytes <= size; at += kStepBytes)
    {
        const size_t offset = data[at] % (NetworkActorState::kSentBytes - 3);
        auto found = level.mSession.mObjects.find(kRemoteHandle);
        if (found == level.mSession.mObjects.end())
        {
            break;
        }
        std::memcpy(found->second->mRecord.data() + offset, data + at + 1, 4);
        level.mSession.mClockMs += data[at + 1];
        level.mSession.ObjectChanges(kRemoteHandle, 2, FieldAt(offset), 2);
        level.mManager.Update(1.0f);
    }
    level.mSession.ObjectGoes(kRemoteHandle);
    level.mManager.Update(1.0f);
    level.mTable.Reset();
    // The fake's call log would grow over the whole run.
    (void)level.mSession.TakeCalls();
}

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
            RunThroughTable(level, data, size);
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
