// Pickups lying in a field with their area triggers: 100 health pickups on a 10 by 10 grid, 4 m apart, each inside its
// own trigger sphere, all sending through the one shared "Pickup" function, and eight players walking circles through
// the field, hurt again each frame so that they always want health. The pickups' mesh is a metre cube without geometry.
// A pickup that is collected comes back 2 s later. One iteration is one frame on one thread: the trigger manager's
// update (each area trigger that is due looks for a player in its sphere; a player inside collects) and every pickup's
// own update (the respawn). "per_pickup_vs_one" in the 100-pickup run is the frame's cost per pickup against a
// one-pickup frame timed in the same set-up.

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
#include "mesh/static/StaticMeshResources.h"
#include "weapons/WeaponsLibrary.h"
#include "weapons/pickups/Pickup.h"
#include "weapons/pickups/PickupResource.h"
#include "weapons/triggers/TriggerManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace
{

constexpr float kDt = 1.0f / 30.0f;
constexpr int kWalkers = 8;
constexpr float kSpacing = 4.0f;

using Clock = std::chrono::steady_clock;

// A player 1.8 m tall that always wants health.
class Walker : public Actor
{
    DROVMARK_DECLARE_CLASS(Walker)

public:
    Walker() { mLocalBounds = Box(Vector3(-0.3f, -0.3f, 0.0f), Vector3(0.3f, 0.3f, 1.8f)); }
    bool WantsHealth() override { return true; }
};

DROVMARK_DEFINE_CLASS(Walker, Actor) {}

// The benchmarks' game system with a running clock.
class FieldGameSystem : public WeaponsBenchGameSystem
{
public:
    float GetTime() override { return mTime; }

    float mTime = 0.0f;
};

class Field
{
public:
    explicit Field(int pickups) : mSaved(gGlobalContext)
    {
        ObjectReferenceTracker::Reset();
        RegisterWeapons();
        ClassRegistry::RegisterClass(&Walker::StaticClassDescriptor);
        mDatabase = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
        mManager = static_cast<EntityManager*>(mDatabase->FindManagerOfClass(&EntityManager::StaticClassDescriptor));
        mGame.mEntityManager = mManager;
        mPreviousGame = GameSystemService::Install(&mGame);
        mTriggers = std::make_unique<TriggerManager>();
        AddToDatabaseCallback add(mDatabase);
        auto* resource = RttiCast<HealthPickupResource>(
            ClassRegistry::CreateObject(&HealthPickupResource::StaticClassDescriptor, add));
        (void)resource->SetName(String("Medkit"));
        resource->mHealth = 25.0f;
        resource->mRespawnTime = 2.0f;
        // A metre cube standing on the ground: the trigger sphere reaches 0.56 m around the pickup's origin.
        auto* mesh = RttiCast<RegularStaticMeshResource>(
            ClassRegistry::CreateObject(&RegularStaticMeshResource::StaticClassDescriptor, add));
        mesh->mBounds = Box(Vector3(-0.5f, -0.5f, 0.0f), Vector3(0.5f, 0.5f, 1.0f));
        resource->mMesh.Reset(mesh);
        for (int i = 0; i < pickups; ++i)
        {
            auto* pickup = RttiCast<Pickup>(resource->CreateInstance(mDatabase, true));
            (void)pickup->Teleport(GridPoint(i), Quaternion::Identity, true);
            MsgInit init(nullptr, mDatabase);
            (void)pickup->SendMessage(init);
            mPickups.push_back(pickup);
        }
        for (int i = 0; i < kWalkers; ++i)
        {
            auto* walker = RttiCast<Walker>(ClassRegistry::CreateObject(&Walker::StaticClassDescriptor, add));
            walker->SetFlags(kEntityActor | kEntityPlayer | kEntityUCF);
            walker->SetStaticHealthAttribute(100.0f);
            mWalkers.push_back(walker);
        }
        Walk();
        mManager->RebuildTree();
    }

    ~Field()
    {
        mPickups.clear();
        mWalkers.clear();
        mDatabase->RemoveAllObjects();
        mTriggers.reset();
        delete mDatabase;
        GameSystemService::Install(mPreviousGame);
        gGlobalContext.Assign(mSaved);
        ObjectReferenceTracker::Destroy();
    }

    void Frame()
    {
        mGame.mTime += kDt;
        Walk();
        mTriggers->Update(kDt);
        for (Pickup* pickup : mPickups)
        {
            pickup->Update(kDt);
        }
    }

    long Collected() const { return mCollected; }

private:
    static Vector3 GridPoint(int i)
    {
        return Vector3(float(i % 10) * kSpacing - 18.0f, float(i / 10) * kSpacing - 18.0f, 0.0f);
    }

    // Each walker on a circle of its own through the field; a full walker is hurt again.
    void Walk()
    {
        for (int i = 0; i < int(mWalkers.size()); ++i)
        {
            const float radius = 4.0f + 2.0f * float(i);
            const float angle = mGame.mTime * 0.5f + float(i);
            (void)mWalkers[size_t(i)]->Teleport(Vector3(std::cos(angle) * radius, std::sin(angle) * radius, 0.0f),
                                                Quaternion::Identity, true);
            if (mWalkers[size_t(i)]->GetHealth() > 50.0f)
            {
                ++mCollected;
                mWalkers[size_t(i)]->SetHealth(50.0f);
            }
        }
    }

    GlobalContext mSaved;
    ObjectDatabase* mDatabase = nullptr;
    EntityManager* mManager = nullptr;
    FieldGameSystem mGame;
    GameSystemService* mPreviousGame = nullptr;
    std::unique_ptr<TriggerManager> mTriggers;
    std::vector<Pickup*> mPickups;
    std::vector<Walker*> mWalkers;
    long mCollected = 0;
};

double TimeFrames(int pickups, int frames)
{
    Field field(pickups);
    return MeanFrameMicroseconds(field, frames);
}

void PickupsFrame(benchmark::State& state)
{
    const int pickups = int(state.range(0));
    Field field(pickups);
    // A second of walking first, so that pickups are both waiting and on offer.
    for (int frame = 0; frame < 30; ++frame)
    {
        field.Frame();
    }
    Clock::duration whole{};
    long frames = 0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        field.Frame();
        whole += Clock::now() - start;
        ++frames;
    }
    const double frameUs = frames > 0 ? std::chrono::duration<double, std::micro>(whole).count() / double(frames) : 0;
    state.counters["frame_us"] = frameUs;
    state.counters["collected"] = double(field.Collected());
    if (pickups > 1)
    {
        const double oneUs = TimeFrames(1, 2000);
        state.counters["one_pickup_frame_us"] = oneUs;
        state.counters["per_pickup_vs_one"] = oneUs > 0.0 ? frameUs / double(pickups) / oneUs : 0.0;
    }
    state.SetLabel("health pickups in their trigger spheres, eight players walking through, one thread");
}
BENCHMARK(PickupsFrame)->Arg(100)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
