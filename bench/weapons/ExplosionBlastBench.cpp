// Blasts expanding among 200 actors: ten blasts started at once at random points of a 20 x 20 floor where 200 actors
// stand, behind and before a row of walls, every actor with its animation object and six blast points (so each one
// reached is tested against the walls point by point and by its own ray test), plus 40 physics-free crates. One
// iteration is the whole life of the ten blasts at steps of 1/30 s: the snapshot, every update until each has reached
// its range, and the hits queued (the damage rules' delivery is not the blasts' work: the hits go unread). The same
// life of a single blast, timed in the same run, gives "per_blast_vs_one": the ten blasts' cost per blast against it.

#include "base/math/Random.h"
#include "bench/weapons/WeaponsBenchGameSystem.h"
#include "collision/resources/CollisionResourceBox.h"
#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "entity/actor/Actor.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/EntityHitQuery.h"
#include "entity/core/EntityManager.h"
#include "entity/services/GameSystemService.h"
#include "weapons/WeaponsLibrary.h"
#include "weapons/damage/ExplosionBlast.h"
#include "weapons/damage/HitQueue.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace
{

constexpr int kActors = 200;
constexpr int kCrates = 40;
constexpr int kWalls = 6;
constexpr float kDt = 1.0f / 30.0f;

using Clock = std::chrono::steady_clock;

// A soldier as blasts see it: six points over its height, a box-shaped body answering zone 2.
class BlastBenchActor : public Actor
{
    DROVMARK_DECLARE_CLASS(BlastBenchActor)

public:
    bool IntersectRay(EntityHitQuery& query) override
    {
        const Box* box = GetWorldBounds();
        SegmentHit entry;
        if (box == nullptr || !Box::IntersectSegment(*box, Segment(query.mStart, query.mEnd), &entry, nullptr))
        {
            return false;
        }
        query.mHit = true;
        query.mDistance = entry.mDistance;
        query.mPoint = entry.mPoint;
        query.mNormal = entry.mNormal;
        query.mZone = 2;
        return true;
    }
    int GetBodyPointCount() const override { return 5; }
    Vector3 GetBodyPointPosition(int index) override
    {
        return GetPosition() + Vector3(index % 2 == 0 ? -0.2f : 0.2f, 0.0f, 0.3f + 0.3f * float(index));
    }
    int GetTargetPointCount() const override { return 1; }
    Vector3 GetTargetPointPosition(int) override { return GetPosition() + Vector3(0.0f, 0.0f, 1.7f); }
    void SetBox(const Box& box) { mLocalBounds = box; }
};

DROVMARK_DEFINE_CLASS(BlastBenchActor, Actor) {}

class BlastField
{
public:
    BlastField() : mSaved(gGlobalContext)
    {
        ObjectReferenceTracker::Reset();
        RegisterWeapons();
        (void)ClassRegistry::RegisterClass(&BlastBenchActor::StaticClassDescriptor);
        mDatabase = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
        gGlobalContext.mCollisionInterface = &mWorld;
        mManager = static_cast<EntityManager*>(mDatabase->FindManagerOfClass(&EntityManager::StaticClassDescriptor));
        mGame.mEntityManager = mManager;
        mPreviousGame = GameSystemService::Install(&mGame);
        AddWalls();
        PlaceActors();
        SetRandomSeed(4321);
    }

    ~BlastField()
    {
        ClearExplosionBlasts();
        HitQueue::Instance().ClearHitQueue();
        mDatabase->RemoveAllObjects();
        delete mDatabase;
        for (auto& wall : mWalls)
        {
            mWorld.Remove(wall.Get());
        }
        mWalls.clear();
        GameSystemService::Install(mPreviousGame);
        gGlobalContext.Assign(mSaved);
        ObjectReferenceTracker::Destroy();
    }

    // The blasts started together, updated until all have ended; the updates taken.
    int Life(int blasts)
    {
        for (int i = 0; i < blasts; ++i)
        {
            ExplosionBlastParams params;
            params.centre = Vector3(-10.0f + 20.0f * RandomFloat(), -10.0f + 20.0f * RandomFloat(), 0.3f);
            params.range = 6.0f;
            params.expansionSpeed = 6.0f;
            params.damage = 100.0f;
            StartExplosion(params);
        }
        int updates = 0;
        while (GetExplosionBlastCount() > 0)
        {
            UpdateExplosionBlasts(kDt);
            ++updates;
        }
        mHits += HitQueue::Instance().GetCount();
        HitQueue::Instance().ClearHitQueue();
        return updates;
    }

    long mHits = 0;

private:
    // Walls 3 units long across the floor, a unit high.
    void AddWalls()
    {
        mWallShape.Reset(new CollisionResourceBox());
        mWallShape->SetLocalBounds(Box(Vector3(-1.5f, -0.1f, 0.0f), Vector3(1.5f, 0.1f, 1.0f)));
        for (int i = 0; i < kWalls; ++i)
        {
            mWalls.emplace_back(new CollisionInstance());
            CollisionInstance* wall = mWalls.back().Get();
            wall->SetResource(mWallShape.Get(), kAttributeReasonDefault);
            Matrix4x4 placement = Matrix4x4::Identity;
            placement.SetTranslation(Vector3(-7.5f + 3.0f * float(i), -1.0f + 0.5f * float(i % 3), 0.0f));
            wall->SetLocalTransform(placement);
            wall->SetChanged();
            mWorld.Add(wall);
        }
    }

    // Twenty rows of ten soldiers, then the crates (plain objects, which ignore the walls).
    void PlaceActors()
    {
        for (int i = 0; i < kActors + kCrates; ++i)
        {
            AddToDatabaseInitCallback callback(mDatabase);
            auto* actor = RttiCast<BlastBenchActor>(
                ClassRegistry::CreateObject(&BlastBenchActor::StaticClassDescriptor, callback));
            const bool crate = i >= kActors;
            actor->SetFlags(actor->GetFlags() | (crate ? kEntityObject : kEntityActor | kEntityDraskari));
            actor->SetBox(Box(Vector3(-0.25f, -0.25f, 0.0f), Vector3(0.25f, 0.25f, crate ? 0.6f : 1.8f)));
            const int n = crate ? i - kActors : i;
            const float x = crate ? -9.0f + 2.2f * float(n % 9) : -9.5f + 2.1f * float(n % 10);
            const float y = crate ? -9.0f + 4.5f * float(n / 9) : -9.5f + 1.0f * float(n / 10);
            actor->SetPlacement(Vector3(x, y, 0.0f), Quaternion::Identity);
            if (!crate)
            {
                actor->SetBinding(std::make_unique<ModelSetBinding>(actor));
            }
            mManager->RefreshKdRecord(actor->GetKdRecord());
        }
        mManager->RebuildTree();
    }

    GlobalContext mSaved;
    WeaponsBenchGameSystem mGame;
    GameSystemService* mPreviousGame = nullptr;
    ObjectDatabase* mDatabase = nullptr;
    EntityManager* mManager = nullptr;
    CollisionWorld mWorld;
    Counted<CollisionResourceBox> mWallShape;
    std::vector<Counted<CollisionInstance>> mWalls;
};

double TimeLives(BlastField& field, int blasts, int lives)
{
    for (int i = 0; i < 5; ++i)
    {
        (void)field.Life(blasts);
    }
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < lives; ++i)
    {
        (void)field.Life(blasts);
    }
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / double(lives);
}

void ExplosionBlastsLife(benchmark::State& state)
{
    const int blasts = int(state.range(0));
    BlastField field;
    Clock::duration whole{};
    long lives = 0;
    long updates = 0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        updates += field.Life(blasts);
        whole += Clock::now() - start;
        ++lives;
    }
    const double lifeUs = lives > 0 ? std::chrono::duration<double, std::micro>(whole).count() / double(lives) : 0.0;
    state.counters["life_us"] = lifeUs;
    state.counters["updates_per_life"] = lives > 0 ? double(updates) / double(lives) : 0.0;
    state.counters["hits_per_life"] = lives > 0 ? double(field.mHits) / double(lives) : 0.0;
    if (blasts > 1)
    {
        // One blast's life in the same field, timed now: the cost per blast of many against it.
        const double oneUs = TimeLives(field, 1, 500);
        state.counters["one_blast_life_us"] = oneUs;
        state.counters["per_blast_vs_one"] = oneUs > 0.0 ? lifeUs / double(blasts) / oneUs : 0.0;
    }
    state.SetLabel("explosion blasts expanding among 200 soldiers and 40 crates, walls checked, one thread");
}
BENCHMARK(ExplosionBlastsLife)->Arg(10)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
