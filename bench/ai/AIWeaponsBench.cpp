// The AI weapons' safety questions in the sample room (its collision, the AABB tree from the disc) among 32 soldiers
// of two sides standing in it: "GunCorridor" is the gun's search for a friend in the line of fire (the entity
// manager's volume query of the shot's 15-degree view, then the corridor test of each soldier it returns), from each
// soldier in turn at another's chest; "GrenadeArc" the grenade's blocked-shot check (its ballistic aim and the arc
// traced in up to six line queries) from each soldier's eye at a point on the floor. Items are questions answered, on
// one thread. The targets are 100,000 corridor searches and 20,000 arc checks a second; the gun's own blocked-shot
// check (one line query) is timed in the same run beside them as "line_checks_per_s", and "per_line" is each
// question's cost over it.

#include "ai/AILibrary.h"
#include "ai/bodies/weapons/AIWeaponGrenade.h"
#include "ai/bodies/weapons/AIWeaponGun.h"
#include "base/files/ArchiveDevice.h"
#include "base/files/FileSystem.h"
#include "bench/support/SampleRoomCollision.h"
#include "bench/weapons/WeaponsBenchGameSystem.h"
#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "entity/actor/Actor.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/EntityManager.h"
#include "entity/services/AIManagerService.h"
#include "host/adapters/HostFolderDevice.h"
#include "weapons/WeaponFunctionInstance.h"
#include "weapons/WeaponFunctionResource.h"
#include "weapons/projectiles/ProjectileResource.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

constexpr int kSoldiers = 32;

// A soldier as the AI sees one: a side, a cylinder 1.8 m tall and 0.3 m wide, an eye 1.6 m up.
class BenchSoldier : public Actor
{
    DROVMARK_DECLARE_CLASS(BenchSoldier)

public:
    AIObjectRef GetAIObjectRef() override;
    void SetBox(const Box& box) { mLocalBounds = box; }

    CoreObject* mSide = nullptr;
};

DROVMARK_DEFINE_CLASS(BenchSoldier, Actor) {}

class SoldierAnswers : public AIObjectInterface
{
public:
    bool IsValid(CoreObject* object) const override { return object != nullptr; }
    int GetKind(CoreObject*) const override { return 2; }
    CoreObject* GetFaction(CoreObject* object) const override { return Of(object)->mSide; }
    Vector3 GetPosition(CoreObject* object) const override { return Of(object)->GetPosition(); }
    Vector3 GetVelocity(CoreObject* object) const override { return *Of(object)->GetVelocity(); }
    float GetHeight(CoreObject*) const override { return 1.8f; }
    float GetRadius(CoreObject*) const override { return 0.3f; }
    Vector3 GetViewPosition(CoreObject* object) const override
    {
        return Of(object)->GetPosition() + Vector3(0.0f, 0.0f, 1.6f);
    }
    Vector3 GetViewDirection(CoreObject*) const override { return Vector3(0.0f, 1.0f, 0.0f); }

private:
    static BenchSoldier* Of(CoreObject* object) { return static_cast<BenchSoldier*>(object); }
};

SoldierAnswers gAnswers;

AIObjectRef BenchSoldier::GetAIObjectRef()
{
    return AIObjectRef(&gAnswers, this);
}

// Two sides, each hostile to the other.
class TwoSides : public AIManagerService
{
public:
    CoreObject* FindFaction(const String&) override { return nullptr; }
    bool IsHostileTo(const CoreObject* faction, const CoreObject* other) override { return faction != other; }
    void OnObjectFactionChanged(const AIObjectRef&) override {}
    void RemoveObject(const AIObjectRef&) override {}
    void ReplaceReferences(CoreObject*, CoreObject*) override {}
    AIStimulus* PostStimulusKind1(const Vector3&, const Vector3&, const AIObjectRef&, int32_t, int32_t, uint8_t, float,
                                  float, float) override
    {
        return nullptr;
    }
    AIStimulus* PostStimulusKind2(const Vector3&, const AIObjectRef&, int32_t, int32_t, uint8_t, float, float, float,
                                  float) override
    {
        return nullptr;
    }
    void CreateDangerArea(const Vector3&, float, float) override {}
    void CountNearMisses(const AIObjectRef&, const Vector3&, const Vector3&, float) override {}
    AIDangerArea* AddDangerArea(const String&) override { return nullptr; }
    void RemoveDangerArea(AIDangerArea*) override {}
};

class WeaponsRoom
{
public:
    WeaponsRoom() : mSaved(gGlobalContext)
    {
        ObjectReferenceTracker::Reset();
        RegisterAI();
        (void)ClassRegistry::RegisterClass(&BenchSoldier::StaticClassDescriptor);
        bool mounted = FileSystem::Mount("cdrom0:", new HostFolderDevice(DROVMARK_DISC_DIR, "cdrom0:"), false);
        mounted = FileSystem::Mount("appdir:", new ArchiveDevice("cdrom0:FILES.DAT", "appdir:"), false) && mounted;
        mDatabase = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
        gGlobalContext.mCollisionInterface = &mWorld;
        mManager = static_cast<EntityManager*>(mDatabase->FindManagerOfClass(&EntityManager::StaticClassDescriptor));
        mGame.mEntityManager = mManager;
        mPreviousGame = GameSystemService::Install(&mGame);
        mPreviousSides = AIManagerService::Install(&mSides);
        mRoom = mounted ? LoadSampleRoomCollision(mWorld, "bench_ai") : Counted<CollisionInstance>();
        mReady = mRoom.Get() != nullptr;
        if (mReady)
        {
            PlaceSoldiers();
            ArmSoldiers();
        }
    }

    ~WeaponsRoom()
    {
        mGuns.clear();
        mGrenades.clear();
        mFireModes.clear();
        mDatabase->RemoveAllObjects();
        delete mDatabase;
        if (mRoom.Get() != nullptr)
        {
            mWorld.Remove(mRoom.Get());
        }
        mRoom.Reset();
        AIManagerService::Install(mPreviousSides);
        GameSystemService::Install(mPreviousGame);
        FileSystem::Unmount("appdir:");
        FileSystem::Unmount("cdrom0:");
        gGlobalContext.Assign(mSaved);
        ObjectReferenceTracker::Destroy();
    }

    // Soldier i's gun at the chest of the soldier 7 places on.
    bool Corridor(int i)
    {
        AIObjectRef found;
        int32_t queries = 0;
        const Vector3 target = mSoldiers[(i + 7) % kSoldiers]->GetPosition() + Vector3(0.0f, 0.0f, 1.2f);
        return mGuns[i]->FindFriendInLineOfFire(target, found, queries);
    }
    bool Arc(int i, int32_t& queries)
    {
        return mGrenades[i]->IsShotBlocked(mFloorTargets[(i * 5 + 3) % kSoldiers], queries);
    }
    bool Line(int i)
    {
        int32_t queries = 0;
        const Vector3 target = mSoldiers[(i + 7) % kSoldiers]->GetPosition() + Vector3(0.0f, 0.0f, 1.2f);
        return mGuns[i]->IsShotBlocked(target, queries);
    }

    bool mReady = false;

private:
    // Four rows of eight about the room's middle, the sides alternating.
    void PlaceSoldiers()
    {
        for (int i = 0; i < kSoldiers; ++i)
        {
            AddToDatabaseInitCallback callback(mDatabase);
            auto* soldier =
                RttiCast<BenchSoldier>(ClassRegistry::CreateObject(&BenchSoldier::StaticClassDescriptor, callback));
            soldier->SetFlags(soldier->GetFlags() | kEntityActor);
            soldier->SetBox(Box(Vector3(-0.3f, -0.3f, 0.0f), Vector3(0.3f, 0.3f, 1.8f)));
            const Vector3 at(-2.8f + 0.8f * float(i % 8), -1.5f + 1.0f * float(i / 8), 0.0f);
            soldier->SetPlacement(at, Quaternion::Identity);
            soldier->mSide = (i % 2) == 0 ? &mBlue : &mRed;
            mManager->RefreshKdRecord(soldier->GetKdRecord());
            mSoldiers.push_back(soldier);
            mFloorTargets.push_back(Vector3(2.8f - 0.8f * float(i % 8), 1.5f - 1.0f * float(i / 8), 0.0f));
        }
        mManager->RebuildTree();
    }

    // Each soldier's rifle and grenade launcher (20 m/s, the grenade's gravity and range).
    void ArmSoldiers()
    {
        AddToDatabaseCallback callback(mDatabase);
        auto* rifle = RttiCast<WeaponFunctionResource>(
            ClassRegistry::CreateObject(&WeaponFunctionResource::StaticClassDescriptor, callback));
        rifle->mWeaponType = 2;
        rifle->mAmmoType = 1;
        auto* launcher = RttiCast<WeaponFunctionResource>(
            ClassRegistry::CreateObject(&WeaponFunctionResource::StaticClassDescriptor, callback));
        launcher->mWeaponType = 22;
        launcher->mAmmoType = 3;
        launcher->mSpeed = 20.0f;
        auto* grenade = RttiCast<ProjectileResource>(
            ClassRegistry::CreateObject(&ProjectileResource::StaticClassDescriptor, callback));
        launcher->mProjectile.Reset(grenade);
        for (BenchSoldier* soldier : mSoldiers)
        {
            mFireModes.emplace_back(WeaponFunctionInstance::Create(rifle, soldier, 30));
            mGuns.emplace_back(new AIWeaponGun());
            mGuns.back()->Bind(soldier, mFireModes.back().Get(), String("v36_full_auto"));
            mFireModes.emplace_back(WeaponFunctionInstance::Create(launcher, soldier, 5));
            mGrenades.emplace_back(new AIWeaponGrenade());
            mGrenades.back()->Bind(soldier, mFireModes.back().Get(), String("grenade_launcher_single"));
        }
    }

    GlobalContext mSaved;
    WeaponsBenchGameSystem mGame;
    TwoSides mSides;
    GameSystemService* mPreviousGame = nullptr;
    AIManagerService* mPreviousSides = nullptr;
    ObjectDatabase* mDatabase = nullptr;
    EntityManager* mManager = nullptr;
    CollisionWorld mWorld;
    Counted<CollisionInstance> mRoom;
    CoreObject mBlue;
    CoreObject mRed;
    std::vector<BenchSoldier*> mSoldiers;
    std::vector<Vector3> mFloorTargets;
    std::vector<Counted<WeaponFunctionInstance>> mFireModes;
    std::vector<Counted<AIWeaponGun>> mGuns;
    std::vector<Counted<AIWeaponGrenade>> mGrenades;
};

// The gun's one-line check, timed over a fixed number of questions: questions a second.
double LineChecksPerSecond(WeaponsRoom& room)
{
    constexpr int kQuestions = 200000;
    int blocked = 0;
    const Clock::time_point start = Clock::now();
    for (int q = 0; q < kQuestions; ++q)
    {
        blocked += room.Line(q % kSoldiers) ? 1 : 0;
    }
    benchmark::DoNotOptimize(blocked);
    return double(kQuestions) / std::chrono::duration<double>(Clock::now() - start).count();
}

// Questions a second of the timed loop, the line checks a second beside them and the one over the other.
void ReportFigures(benchmark::State& state, Clock::time_point start, WeaponsRoom& room)
{
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double perSecond = seconds > 0.0 ? double(state.iterations()) / seconds : 0.0;
    state.SetItemsProcessed(state.iterations());
    const double lines = LineChecksPerSecond(room);
    state.counters["per_s"] = perSecond;
    state.counters["line_checks_per_s"] = lines;
    state.counters["per_line"] = perSecond > 0.0 ? lines / perSecond : 0.0;
}

void GunCorridor(benchmark::State& state)
{
    WeaponsRoom room;
    if (!room.mReady)
    {
        state.SkipWithError("the sample disc's room is missing");
        return;
    }
    int i = 0;
    long friends = 0;
    const Clock::time_point start = Clock::now();
    for (auto _ : state)
    {
        friends += room.Corridor(i) ? 1 : 0;
        i = (i + 1) % kSoldiers;
    }
    ReportFigures(state, start, room);
    state.counters["friend_share"] = double(friends) / double(state.iterations());
    state.SetLabel("gun corridor among 32 soldiers in the sample room, one thread");
}
BENCHMARK(GunCorridor)->Unit(benchmark::kMicrosecond);

void GrenadeArc(benchmark::State& state)
{
    WeaponsRoom room;
    if (!room.mReady)
    {
        state.SkipWithError("the sample disc's room is missing");
        return;
    }
    int i = 0;
    long blocked = 0;
    long queries = 0;
    const Clock::time_point start = Clock::now();
    for (auto _ : state)
    {
        int32_t count = 0;
        blocked += room.Arc(i, count) ? 1 : 0;
        queries += count;
        i = (i + 1) % kSoldiers;
    }
    ReportFigures(state, start, room);
    state.counters["blocked_share"] = double(blocked) / double(state.iterations());
    state.counters["queries_per_check"] = double(queries) / double(state.iterations());
    state.SetLabel("grenade arc check among 32 soldiers in the sample room, one thread");
}
BENCHMARK(GrenadeArc)->Unit(benchmark::kMicrosecond);

} // namespace
