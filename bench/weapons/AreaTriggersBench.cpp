// Area triggers watching a crowd: 300 area triggers, each on a sphere of radius 1.5 scattered over a square floor (200
// x 200, a level's size, and 60 x 60, a crowded yard), and 200 soldiers of the enemy walking across it at 4 units a
// second, turning at the floor's edges. One iteration is
// one frame at 1/30 s: every soldier moves (its kd record refreshed), then the trigger manager's update, in which each
// trigger whose look-ahead ran out looks into its sphere and schedules its next look from the soldiers within 100 of
// it. The triggers are "UpAndDown" and re-arm at once, so the crowd keeps setting them off. The same frame with one
// trigger, and the crowd's walk without triggers, timed in the same run, give "triggers_us" (the frame less the walk)
// and "per_trigger_vs_one": the 300 triggers' cost per trigger against one trigger's.

#include "base/math/Box.h"
#include "base/math/Random.h"
#include "bench/weapons/WeaponsBenchFrames.h"
#include "bench/weapons/WeaponsBenchGameSystem.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "entity/actor/Actor.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/EntityManager.h"
#include "entity/services/GameSystemService.h"
#include "weapons/WeaponsLibrary.h"
#include "weapons/triggers/Area.h"
#include "weapons/triggers/AreaTrigger.h"
#include "weapons/triggers/TriggerManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace
{

constexpr int kActors = 200;
constexpr float kAreaRadius = 1.5f;
constexpr float kWalkSpeed = 4.0f;
constexpr float kDt = 1.0f / 30.0f;

using Clock = std::chrono::steady_clock;

// A sphere on the floor that finds the living entities of the mask whose boxes meet it, through the entity manager's
// sphere query, as the level's sphere areas do.
class BenchSphereArea : public Area
{
    DROVMARK_DECLARE_CLASS(BenchSphereArea)

public:
    void GetBoundingSphere(Sphere& sphere) override { sphere = mSphere; }
    Entity* FindFirstEntity(int32_t mask) override
    {
        TriggerManager::QueryEntitiesForTrigger(mSphere, mFound, uint32_t(mask), true);
        return mFound.GetCount() != 0 ? mFound[0] : nullptr;
    }

    Sphere mSphere;

private:
    Array<Entity*> mFound;
};

DROVMARK_DEFINE_CLASS(BenchSphereArea, Area) {}

class BenchWalker : public Actor
{
    DROVMARK_DECLARE_CLASS(BenchWalker)

public:
    void SetBox(const Box& box) { mLocalBounds = box; }
    Vector3 mHeading;
};

DROVMARK_DEFINE_CLASS(BenchWalker, Actor) {}

class TriggerField
{
public:
    TriggerField(int triggers, float halfFloor) : mSaved(gGlobalContext), mHalfFloor(halfFloor)
    {
        ObjectReferenceTracker::Reset();
        RegisterWeapons();
        (void)ClassRegistry::RegisterClass(&BenchSphereArea::StaticClassDescriptor);
        (void)ClassRegistry::RegisterClass(&BenchWalker::StaticClassDescriptor);
        mDatabase = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
        mManager = static_cast<EntityManager*>(mDatabase->FindManagerOfClass(&EntityManager::StaticClassDescriptor));
        mGame.mEntityManager = mManager;
        mPreviousGame = GameSystemService::Install(&mGame);
        mTriggers = std::make_unique<TriggerManager>();
        SetRandomSeed(2468);
        PlaceWalkers();
        PlaceTriggers(triggers);
    }

    ~TriggerField()
    {
        mDatabase->RemoveAllObjects();
        delete mDatabase;
        mTriggers.reset();
        GameSystemService::Install(mPreviousGame);
        gGlobalContext.Assign(mSaved);
        ObjectReferenceTracker::Destroy();
    }

    void Frame()
    {
        for (BenchWalker* walker : mWalkers)
        {
            Vector3 position = walker->GetPosition() + walker->mHeading * (kWalkSpeed * kDt);
            if (position.x < -mHalfFloor || position.x > mHalfFloor)
            {
                walker->mHeading.x = -walker->mHeading.x;
            }
            if (position.y < -mHalfFloor || position.y > mHalfFloor)
            {
                walker->mHeading.y = -walker->mHeading.y;
            }
            walker->SetPlacement(position, Quaternion::Identity);
            mManager->RefreshKdRecord(walker->GetKdRecord());
        }
        mTriggers->Update(kDt);
    }

    // The activations of every trigger so far.
    long Activations() const
    {
        long count = 0;
        for (AreaTrigger* trigger : mAreaTriggers)
        {
            count += trigger->GetActivationCount();
        }
        return count;
    }

private:
    void PlaceWalkers()
    {
        for (int i = 0; i < kActors; ++i)
        {
            AddToDatabaseInitCallback callback(mDatabase);
            auto* walker =
                RttiCast<BenchWalker>(ClassRegistry::CreateObject(&BenchWalker::StaticClassDescriptor, callback));
            walker->SetFlags(walker->GetFlags() | kEntityActor | kEntityDraskari);
            walker->SetBox(Box(Vector3(-0.25f, -0.25f, 0.0f), Vector3(0.25f, 0.25f, 1.8f)));
            const Vector3 start(mHalfFloor * (2.0f * RandomFloat() - 1.0f), mHalfFloor * (2.0f * RandomFloat() - 1.0f),
                                0.0f);
            walker->mHeading = Vector3(2.0f * RandomFloat() - 1.0f, 2.0f * RandomFloat() - 1.0f, 0.0f);
            walker->mHeading.Normalise();
            walker->SetPlacement(start, Quaternion::Identity);
            mManager->RefreshKdRecord(walker->GetKdRecord());
            mWalkers.push_back(walker);
        }
        mManager->RebuildTree();
    }

    void PlaceTriggers(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            AddToDatabaseCallback add(mDatabase);
            auto* area =
                RttiCast<BenchSphereArea>(ClassRegistry::CreateObject(&BenchSphereArea::StaticClassDescriptor, add));
            area->mSphere = Sphere(
                Vector3(mHalfFloor * (2.0f * RandomFloat() - 1.0f), mHalfFloor * (2.0f * RandomFloat() - 1.0f), 0.5f),
                kAreaRadius);
            auto* trigger =
                RttiCast<AreaTrigger>(ClassRegistry::CreateObject(&AreaTrigger::StaticClassDescriptor, add));
            trigger->SetArea(area);
            trigger->mMask = uint32_t(AreaTrigger::kByEnemy);
            trigger->mFlank = Trigger::kFlankUpAndDown;
            MsgInit init;
            (void)trigger->SendMessage(init);
            mAreaTriggers.push_back(trigger);
        }
    }

    GlobalContext mSaved;
    float mHalfFloor;
    WeaponsBenchGameSystem mGame;
    GameSystemService* mPreviousGame = nullptr;
    ObjectDatabase* mDatabase = nullptr;
    EntityManager* mManager = nullptr;
    std::unique_ptr<TriggerManager> mTriggers;
    std::vector<BenchWalker*> mWalkers;
    std::vector<AreaTrigger*> mAreaTriggers;
};

void AreaTriggersFrame(benchmark::State& state)
{
    const int triggers = int(state.range(0));
    const float halfFloor = float(state.range(1));
    Clock::duration whole{};
    long frames = 0;
    long activations = 0;
    {
        TriggerField field(triggers, halfFloor);
        // The crowd spreads over the floor before the frames are timed.
        for (int i = 0; i < 60; ++i)
        {
            field.Frame();
        }
        const long before = field.Activations();
        for (auto _ : state)
        {
            const Clock::time_point start = Clock::now();
            field.Frame();
            whole += Clock::now() - start;
            ++frames;
        }
        activations = field.Activations() - before;
    }
    const double frameUs = frames > 0 ? std::chrono::duration<double, std::micro>(whole).count() / double(frames) : 0.0;
    // The crowd's walk alone, timed now: what the triggers add to the frame is the rest.
    TriggerField crowd(0, halfFloor);
    const double walkUs = MeanFrameMicroseconds(crowd, 600);
    state.counters["frame_us"] = frameUs;
    state.counters["walk_us"] = walkUs;
    state.counters["triggers_us"] = frameUs - walkUs;
    state.counters["activations_per_frame"] = frames > 0 ? double(activations) / double(frames) : 0.0;
    if (triggers > 1)
    {
        // One trigger among the same crowd, timed now: the cost per trigger of many against it.
        TriggerField one(1, halfFloor);
        const double oneUs = MeanFrameMicroseconds(one, 600) - walkUs;
        state.counters["one_trigger_us"] = oneUs;
        state.counters["per_trigger_vs_one"] = oneUs > 0.0 ? (frameUs - walkUs) / double(triggers) / oneUs : 0.0;
    }
    state.SetLabel("area triggers watching 200 walking soldiers, one thread");
}
// A level's floor of 200 x 200, and a crowded yard of 60 x 60 where an actor is near every trigger all the time.
BENCHMARK(AreaTriggersFrame)
    ->ArgNames({"triggers", "half_floor"})
    ->Args({300, 100})
    ->Args({1, 100})
    ->Args({300, 30})
    ->Args({1, 30})
    ->Unit(benchmark::kMicrosecond);

} // namespace
