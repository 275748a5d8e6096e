// Projectiles in flight in a walled yard: a floor and four walls of collision boxes with their material infos kept,
// grenades thrown from the middle at random on a long fuse, bouncing off floor and walls under gravity, coming to rest
// and lying on the floor; any that has gone off or come to rest is thrown again, so the count in flight stays. One
// iteration is one frame of the projectiles on one thread: each one's flight step (gravity, its trace, bounces).
// "per_projectile_vs_one" in the 100-projectile run is the frame's cost per projectile against a one-projectile frame
// timed in the same set-up.

#include "base/math/Random.h"
#include "bench/weapons/WeaponsBenchGameSystem.h"
#include "collision/resources/CollisionResourceBox.h"
#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "entity/core/EntityManager.h"
#include "entity/services/ExplosionBlastService.h"
#include "entity/services/GameSystemService.h"
#include "weapons/WeaponsLibrary.h"
#include "weapons/damage/ImpactEffects.h"
#include "weapons/damage/MaterialInfo.h"
#include "weapons/damage/ShotTrace.h"
#include "weapons/projectiles/ProjectileInstance.h"
#include "weapons/projectiles/ProjectileResource.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace
{

constexpr float kDt = 1.0f / 30.0f;
constexpr uint16_t kGround = 3;

using Clock = std::chrono::steady_clock;

// The blasts are another module's work: they are counted, not run.
class CountedBlasts : public ExplosionBlastService
{
public:
    void ReplaceExplosionBlastReference(CoreObject*, CoreObject*) override {}
    void StartExplosion(const ExplosionBlastParams&) override { ++mCount; }

    long mCount = 0;
};

class Yard
{
public:
    Yard() : mSaved(gGlobalContext)
    {
        ObjectReferenceTracker::Reset();
        RegisterWeapons();
        mDatabase = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
        gGlobalContext.mCollisionInterface = &mWorld;
        mManager = static_cast<EntityManager*>(mDatabase->FindManagerOfClass(&EntityManager::StaticClassDescriptor));
        mGame.mEntityManager = mManager;
        mPreviousGame = GameSystemService::Install(&mGame);
        mPreviousBlasts = ExplosionBlastService::Install(&mBlasts);
        ImpactEffects::Instance().Reset();
        AddBox(Box(Vector3(-20.0f, -20.0f, -1.0f), Vector3(20.0f, 20.0f, 0.0f)));
        AddBox(Box(Vector3(20.0f, -20.0f, 0.0f), Vector3(21.0f, 20.0f, 5.0f)));
        AddBox(Box(Vector3(-21.0f, -20.0f, 0.0f), Vector3(-20.0f, 20.0f, 5.0f)));
        AddBox(Box(Vector3(-20.0f, 20.0f, 0.0f), Vector3(20.0f, 21.0f, 5.0f)));
        AddBox(Box(Vector3(-20.0f, -21.0f, 0.0f), Vector3(20.0f, -20.0f, 5.0f)));
        SendCreateCallback callback(mDatabase);
        auto* info = RttiCast<ZorMaterialInfoResource>(
            ClassRegistry::CreateObject(&ZorMaterialInfoResource::StaticClassDescriptor, callback));
        info->mMaterialType = kGround;
        mDatabase->AddObject(info);
        ImpactEffects::Instance().PrepareLevel(mDatabase);
        mResource.Reset(new ProjectileResource());
        mResource->mExplodeOnImpact = false;
        mResource->mFuseTimer = 30.0f;
        SetRandomSeed(4321);
    }

    ~Yard()
    {
        mProjectiles.clear();
        mResource.Reset();
        ShotTrace::ReleaseCandidates();
        ImpactEffects::Instance().Reset();
        mDatabase->RemoveAllObjects();
        delete mDatabase;
        for (CollisionInstance* instance : mAdded)
        {
            mWorld.Remove(instance);
        }
        mInstances.clear();
        mShapes.clear();
        ExplosionBlastService::Install(mPreviousBlasts);
        GameSystemService::Install(mPreviousGame);
        gGlobalContext.Assign(mSaved);
        ObjectReferenceTracker::Destroy();
    }

    // Throws again whatever has gone off or come to rest, then one flight step of every projectile.
    void Frame(int inFlight)
    {
        while (int(mProjectiles.size()) < inFlight)
        {
            mProjectiles.emplace_back(RttiCast<ProjectileInstance>(mResource->CreateInstance(mDatabase, true)));
            Throw(mProjectiles.back().Get());
        }
        for (Counted<ProjectileInstance>& projectile : mProjectiles)
        {
            if (projectile->GetHealth() <= 0.0f || !projectile->IsMoving())
            {
                if (projectile->GetHealth() <= 0.0f)
                {
                    mDatabase->RemoveObject(projectile.Get());
                    projectile.Reset(RttiCast<ProjectileInstance>(mResource->CreateInstance(mDatabase, true)));
                }
                Throw(projectile.Get());
            }
            projectile->FlightStep(kDt);
        }
    }

    CountedBlasts mBlasts;

private:
    void AddBox(const Box& box)
    {
        mShapes.emplace_back(new CollisionResourceBox());
        mShapes.back()->SetLocalBounds(box);
        mShapes.back()->SetMaterialType(kGround);
        mInstances.emplace_back(new CollisionInstance());
        CollisionInstance* instance = mInstances.back().Get();
        instance->SetResource(mShapes.back().Get(), kAttributeReasonDefault);
        instance->SetLocalTransform(Matrix4x4::Identity);
        instance->SetChanged();
        mWorld.Add(instance);
        mAdded.push_back(instance);
        // The level's collision uses the material, so that its info is kept.
        SendCreateCallback callback(mDatabase);
        auto* shape = RttiCast<CollisionResourceBox>(
            ClassRegistry::CreateObject(&CollisionResourceBox::StaticClassDescriptor, callback));
        shape->SetMaterialType(kGround);
        mDatabase->AddObject(shape);
    }

    void Throw(ProjectileInstance* projectile)
    {
        const float angle = RandomFloat() * 6.2831853f;
        const float speed = 8.0f + RandomFloat() * 12.0f;
        const Vector3 velocity(std::cos(angle) * speed, std::sin(angle) * speed, 3.0f + RandomFloat() * 6.0f);
        projectile->Launch(Vector3(0.0f, 0.0f, 1.5f), velocity, Vector3());
        MsgInit init(nullptr, mDatabase);
        projectile->SendMessage(init);
    }

    GlobalContext mSaved;
    ObjectDatabase* mDatabase = nullptr;
    EntityManager* mManager = nullptr;
    WeaponsBenchGameSystem mGame;
    GameSystemService* mPreviousGame = nullptr;
    ExplosionBlastService* mPreviousBlasts = nullptr;
    CollisionWorld mWorld;
    std::vector<Counted<CollisionResourceBox>> mShapes;
    std::vector<Counted<CollisionInstance>> mInstances;
    std::vector<CollisionInstance*> mAdded;
    Counted<ProjectileResource> mResource;
    std::vector<Counted<ProjectileInstance>> mProjectiles;
};

double TimeFrames(int inFlight, int frames)
{
    Yard yard;
    for (int frame = 0; frame < 30; ++frame)
    {
        yard.Frame(inFlight);
    }
    const Clock::time_point start = Clock::now();
    for (int frame = 0; frame < frames; ++frame)
    {
        yard.Frame(inFlight);
    }
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / double(frames);
}

void ProjectilesFrame(benchmark::State& state)
{
    const int inFlight = int(state.range(0));
    Yard yard;
    // A second of throwing first, so that the projectiles in flight are of every age.
    for (int frame = 0; frame < 30; ++frame)
    {
        yard.Frame(inFlight);
    }
    Clock::duration whole{};
    long frames = 0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        yard.Frame(inFlight);
        whole += Clock::now() - start;
        ++frames;
    }
    const double frameUs = frames > 0 ? std::chrono::duration<double, std::micro>(whole).count() / double(frames) : 0;
    state.counters["frame_us"] = frameUs;
    if (inFlight > 1)
    {
        const double oneUs = TimeFrames(1, 2000);
        state.counters["one_projectile_frame_us"] = oneUs;
        state.counters["per_projectile_vs_one"] = oneUs > 0.0 ? frameUs / double(inFlight) / oneUs : 0.0;
    }
    state.SetLabel("grenades bouncing in a walled yard of collision boxes, one thread");
}
BENCHMARK(ProjectilesFrame)->Arg(100)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
