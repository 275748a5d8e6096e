// The network actor table's frame: 8 owned actors written into their records and 24 received records taken into
// their rings and applied to their remote actors; the remote mover's placement of 32 actors. Beside each, a floor of
// the same run: the records only copied, the placements only blended between two samples.
#include "collision/world/CollisionWorld.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "entity/actor/Actor.h"
#include "entity/control/NetworkControllerImp.h"
#include "entity/core/EntityManager.h"
#include "online/OnlineLibrary.h"
#include "online/play/InGameNotifications.h"
#include "online/play/NetworkActorState.h"
#include "online/play/NetworkActorTable.h"
#include "online/play/RemoteActorMotion.h"
#include "tests/support/Held.h"
#include "tests/support/RecordingServices.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{

// Times a frame of the network actor table and the placement of remote actors, each against a
// cheaper floor. ActorLevel sets up the registry, database, collision world and actors, and owns
// the records that the table's entries point to. The frame benchmark writes the local records,
// marks the remote ones as received, takes their samples and then applies them to the actors. The
// placement benchmarks need no level and work on sample rings filled before the timing starts. A
// benchmark and its floor count the same 32 items per iteration, so their rates compare directly.
constexpr int kLocal = 8;
constexpr int kRemote = 24;
constexpr int kMoved = 32;

// A level of actors, each under a network controller, and the table of the manager that owns them.
struct ActorLevel
{
    // The classes are registered before the database is created, and the database and collision
    // world are put in the global context before the first actor is made.
    ActorLevel()
    {
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
        RegisterOnline();
        mDatabase = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
        gGlobalContext.mCollisionInterface = mWorld.Get();
        mServices.mGameSystem.mEntityManager =
            static_cast<EntityManager*>(mDatabase->FindManagerOfClass(&EntityManager::StaticClassDescriptor));
        // Both vectors get their full size before the loops take addresses of their elements.
        // Growing either one later would move the records and leave the table's entries pointing
        // at freed memory.
        mLocalRecords.resize(kLocal);
        mRemoteRecords.resize(kRemote);
        for (int i = 0; i < kLocal; ++i)
        {
            Actor* actor = MakeActor(i);
            LocalActorEntry& entry = mTable.GetLocal(mTable.AddLocalActor(actor));
            // Local handles run from 100 to 107 and remote ones from 200 to 223, so no two actors
            // share a handle.
            entry.mHandle = 100 + i;
            entry.mState = &mLocalRecords[size_t(i)];
            // Odd indices become "AI" and even ones "Human", four of each.
            std::strcpy(mLocalRecords[size_t(i)].mControllerKind, i % 2 ? "AI" : "Human");
        }
        for (int i = 0; i < kRemote; ++i)
        {
            NetworkActorState& record = mRemoteRecords[size_t(i)];
            // The index goes in from bit 5 upwards, clear of bits 0 and 12, which are set in every
            // record. The last one, i = 23, gives 0x1001 | 0x2E0 = 0x12E1.
            record.mButtons = uint16_t(0x1001 | (i << 5));
            record.mMuzzleRotation[3] = 1.0f;
            (void)mTable.AddRemoteActor(MakeActor(kLocal + i), &record, 200 + i);
        }
    }
    // This body runs before the members are destroyed, so the table and the holders are emptied by
    // hand while the database still exists. The database then goes before the reference tracker
    // and the class registry.
    ~ActorLevel()
    {
        mTable.Reset();
        mHeld.clear();
        mDatabase->RemoveAllObjects();
        delete mDatabase;
        gGlobalContext.mDatabase = nullptr;
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
    }

    // Creates an actor in the level's database, keeps it held until the destructor clears mHeld,
    // and gives it a network controller. The index is also its x position, so neighbours stand one
    // unit apart.
    Actor* MakeActor(int i)
    {
        SendCreateCallback callback(mDatabase);
        auto* actor = RttiCast<Actor>(ClassRegistry::CreateObject(&Actor::StaticClassDescriptor, callback));
        mHeld.push_back(std::make_unique<Held<CoreObject>>(actor));
        actor->GetControllers().Push(&NetworkControllerImp::StaticClassDescriptor);
        actor->SetPlacement(Vector3(float(i), 2.0f, 0.0f), Quaternion::Identity);
        return actor;
    }

    ObjectDatabase* mDatabase = nullptr;
    RecordingServices mServices;
    // Built by its initializer, so it already exists when the constructor's body passes it to the
    // global context.
    Held<CollisionWorld> mWorld{new CollisionWorld()};
    // Each holder has its own allocation, so the vector can grow without moving or copying a
    // holder.
    std::vector<std::unique_ptr<Held<CoreObject>>> mHeld;
    InGameNotifications mManager;
    // Must stay declared after mManager: members are initialized in the order of declaration, and
    // the table is constructed from the manager.
    NetworkActorTable mTable{mManager};
    std::vector<NetworkActorState> mLocalRecords;
    std::vector<NetworkActorState> mRemoteRecords;
};

void BM_ActorTableFrame(benchmark::State& state)
{
    ActorLevel level;
    float stamp = 0.0f;
    for (auto _ : state)
    {
        level.mTable.WriteLocalStates();
        // Every frame moves the stamp on by 16 ms, and the same number serves as the x position,
        // so the remote records carry new values each time.
        stamp += 0.016f;
        for (int i = 0; i < kRemote; ++i)
        {
            RemoteActorEntry& entry = level.mTable.GetRemote(i);
            entry.mState->mStamp = stamp;
            entry.mState->mPosition[0] = stamp;
            // No message arrives in this benchmark, so the flags that mark yaw, position and stamp
            // as received are set by hand, again in every frame.
            entry.mChanged =
                RemoteActorEntry::kYawReceived | RemoteActorEntry::kPositionReceived | RemoteActorEntry::kStampReceived;
        }
        level.mTable.UpdateRemoteSamples();
        for (int i = 0; i < kRemote; ++i)
        {
            RemoteActorEntry& entry = level.mTable.GetRemote(i);
            ApplyActorNetworkState(*entry.mState, *entry.mActor);
        }
        benchmark::DoNotOptimize(level.mLocalRecords[0].mPosition[0]);
    }
    state.SetItemsProcessed(state.iterations() * (kLocal + kRemote));
}
BENCHMARK(BM_ActorTableFrame);

// The floor: each of the 32 records only copied once in the frame.
void BM_ActorTableFrameFloor(benchmark::State& state)
{
    std::vector<NetworkActorState> from(kLocal + kRemote);
    std::vector<NetworkActorState> to(kLocal + kRemote);
    for (auto _ : state)
    {
        for (size_t i = 0; i < from.size(); ++i)
        {
            // Changing the source each time keeps the copies from being the same data over and
            // over.
            from[i].mStamp += 1.0f;
            std::memcpy(&to[i], &from[i], sizeof(NetworkActorState));
        }
        benchmark::DoNotOptimize(to.data());
        // Makes the compiler assume that the copied memory is read, so it cannot drop the copies
        // as unused.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (kLocal + kRemote));
}
BENCHMARK(BM_ActorTableFrameFloor);

// Full rings of a steady walk with a 50 ms delay: every placement interpolates between two samples.
std::vector<RemoteActorSamples> WalkingActors()
{
    std::vector<RemoteActorSamples> actors(kMoved);
    for (int a = 0; a < kMoved; ++a)
    {
        actors[size_t(a)].mDelay = 0.05f;
        // The 40 samples carry stamps from 0 to 1.95 s, 50 ms apart. That is more than the 15
        // slots of a position ring, so it has wrapped and keeps the later part of the walk.
        for (int s = 0; s < 40; ++s)
        {
            const float t = float(s) * 0.05f;
            // Each actor starts at x = its index and walks one unit per second: actor 3 is at 4.5
            // when t is 1.5.
            actors[size_t(a)].AddPosition(t, Vector3(float(a) + t, 0.0f, 0.0f));
            actors[size_t(a)].AddYaw(t, 0.1f * t);
        }
    }
    return actors;
}

void BM_RemoteMoverPlacement(benchmark::State& state)
{
    const std::vector<RemoteActorSamples> actors = WalkingActors();
    float now = 1.8f;
    for (auto _ : state)
    {
        // The time sweeps from 1.8 to just past 1.95 in steps of 1 ms and then starts again. Less
        // the 50 ms delay, that is about 1.75 to 1.9, which stays inside the recorded stamps.
        now = now > 1.95f ? 1.8f : now + 0.001f;
        for (const RemoteActorSamples& samples : actors)
        {
            Vector3 translation;
            Quaternion turn;
            RemoteActorMotion::ComputeWantedMotion(&samples, now, Vector3(1.0f, 0.0f, 0.0f), Quaternion::Identity,
                                                   translation, turn);
            // Both results are kept alive, or the compiler could remove work whose outcome nobody
            // reads.
            benchmark::DoNotOptimize(translation);
            benchmark::DoNotOptimize(turn);
        }
    }
    state.SetItemsProcessed(state.iterations() * kMoved);
}
BENCHMARK(BM_RemoteMoverPlacement);

// The floor: the newest two samples of each ring blended, with no search and no heading.
void BM_RemoteMoverPlacementFloor(benchmark::State& state)
{
    const std::vector<RemoteActorSamples> actors = WalkingActors();
    float now = 1.8f;
    for (auto _ : state)
    {
        now = now > 1.95f ? 1.8f : now + 0.001f;
        for (const RemoteActorSamples& samples : actors)
        {
            const int32_t c = samples.mPositionCount;
            // Adding 14 modulo 15 steps back one slot without going negative: for a count of 45
            // the two slots are 14 and 0.
            const RemoteActorSamples::PositionSample& b = samples.mPositionSamples[(c + 14) % 15];
            const RemoteActorSamples::PositionSample& a = samples.mPositionSamples[c % 15];
            // The factor is not clamped, so a time outside the two stamps extrapolates along the
            // same line at the same cost. The stamps must differ, which the 50 ms spacing of the
            // walk ensures.
            const float f = (now - b.mStamp) / (a.mStamp - b.mStamp);
            Vector3 at = b.mPosition + (a.mPosition - b.mPosition) * f;
            benchmark::DoNotOptimize(at);
        }
    }
    state.SetItemsProcessed(state.iterations() * kMoved);
}
BENCHMARK(BM_RemoteMoverPlacementFloor);

} // namespace
