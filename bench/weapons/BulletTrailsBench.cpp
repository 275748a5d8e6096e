// Bullets in flight in the sample room: the room's collision (its AABB tree from the disc) and 200 actors standing in
// it, each answering shots with a box-shaped body; bullets fired from about the room at random, one in three with a
// tracer, topped up every frame to the count in flight. One iteration is one frame of the trails on one thread:
// BulletTrails::UpdateAll (each new leg traced, every head advanced, arrivals hit and queued) and the tracer strips
// written for one view (the material's layered draw is a no-op here: the renderer's own work is not the trails').
// The target is the 1,000-bullet frame under 1 ms; the one-bullet frame in the same run gives the cost of one bullet
// beside it ("per_bullet_vs_one" in the 1,000-bullet run is measured against a one-bullet frame timed in the same
// set-up), and "trace_share" is the part of the frame spent in the collision world's segment queries.

#include "base/files/ArchiveDevice.h"
#include "base/files/FileSystem.h"
#include "base/math/Random.h"
#include "bench/support/SampleRoomCollision.h"
#include "bench/weapons/WeaponsBenchGameSystem.h"
#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/object/ResourceLocator.h"
#include "entity/actor/Actor.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/EntityHitQuery.h"
#include "entity/core/EntityManager.h"
#include "entity/services/GameSystemService.h"
#include "host/adapters/HostFolderDevice.h"
#include "mesh/drawable/RenderView.h"
#include "render/material/Material.h"
#include "weapons/WeaponsLibrary.h"
#include "weapons/damage/BulletTrails.h"
#include "weapons/damage/HitQueue.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{

constexpr int kActors = 200;
constexpr float kDt = 1.0f / 30.0f;
constexpr float kSpeed = 40.0f;
constexpr float kRange = 60.0f;
constexpr int kTracerEvery = 3;

using Clock = std::chrono::steady_clock;

// The collision world whose segment queries (the traces' world phase) are timed.
class TimedCollisionWorld : public CollisionWorld
{
public:
    int QueryLine(const Segment& segment, HitResultLine* hits, int maxHits, const CollisionFilter& filter) override
    {
        const Clock::time_point start = Clock::now();
        const int found = CollisionWorld::QueryLine(segment, hits, maxHits, filter);
        mQueryTime += Clock::now() - start;
        ++mQueries;
        return found;
    }

    Clock::duration mQueryTime{};
    long mQueries = 0;
};

// An actor whose body is its box: the ray test of the hit parts stood in for by the box, zone 2.
class BenchTarget : public Actor
{
    DROVMARK_DECLARE_CLASS(BenchTarget)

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
    void SetBox(const Box& box) { mLocalBounds = box; }
};

DROVMARK_DEFINE_CLASS(BenchTarget, Actor) {}

int SkipDraw(Material&, const MaterialPrimitiveInfo&, const Box&, const void*, const LightingRecord*)
{
    return 0;
}

class BulletRoom
{
public:
    BulletRoom() : mSaved(gGlobalContext)
    {
        ObjectReferenceTracker::Reset();
        RegisterWeapons();
        (void)ClassRegistry::RegisterClass(&BenchTarget::StaticClassDescriptor);
        bool mounted = FileSystem::Mount("cdrom0:", new HostFolderDevice(DROVMARK_DISC_DIR, "cdrom0:"), false);
        mounted = FileSystem::Mount("appdir:", new ArchiveDevice("cdrom0:FILES.DAT", "appdir:"), false) && mounted;
        mDatabase = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
        gGlobalContext.mCollisionInterface = &mWorld;
        mManager = static_cast<EntityManager*>(mDatabase->FindManagerOfClass(&EntityManager::StaticClassDescriptor));
        mGame.mEntityManager = mManager;
        mPreviousGame = GameSystemService::Install(&mGame);
        mSavedDraw = Material::SetLayeredDraw(&SkipDraw);
        mReady = mounted && LoadRoom();
        if (mReady)
        {
            PlaceActors();
            BulletTrails::CreateForLevel();
            SendCreateCallback callback(mDatabase);
            mMaterial.Reset(
                RttiCast<Material>(ClassRegistry::CreateObject(&Material::StaticClassDescriptor, callback)));
            BulletTrails* drawable = BulletTrails::GetList()->mDrawable.Get();
            drawable->SetTracerMaterial(mMaterial.Get());
            MsgInit init;
            (void)drawable->SendMessage(init);
        }
        mView.mDepthAxis = Vector3::UnitY;
        mView.mEyePosition = Vector3(0.0f, -2.0f, 1.7f);
        SetRandomSeed(12345);
    }

    ~BulletRoom()
    {
        BulletTrails::Destroy();
        HitQueue::Instance().ClearHitQueue();
        ShotTrace::ReleaseCandidates();
        mMaterial.Reset();
        mDatabase->RemoveAllObjects();
        delete mDatabase;
        if (mRoom.Get() != nullptr)
        {
            mWorld.Remove(mRoom.Get());
        }
        mRoom.Reset();
        Material::SetLayeredDraw(mSavedDraw);
        GameSystemService::Install(mPreviousGame);
        FileSystem::Unmount("appdir:");
        FileSystem::Unmount("cdrom0:");
        gGlobalContext.Assign(mSaved);
        ObjectReferenceTracker::Destroy();
    }

    // Fires until the count is in flight, then one frame of the trails: the update and one view's tracers.
    void Frame(int inFlight)
    {
        while (BulletTrails::GetList()->mBullets.GetCount() < inFlight)
        {
            Fire();
        }
        BulletTrails::UpdateAll(kDt);
        BulletTrails::GetList()->mDrawable->Draw(&mView);
        // The hits are the damage rules' work, not the trails': they go unread.
        HitQueue::Instance().ClearHitQueue();
    }

    bool mReady = false;
    TimedCollisionWorld mWorld;

private:
    // A shot from a random point of the room at head height in a random level direction, slightly up or down.
    void Fire()
    {
        const Vector3 origin(-3.0f + 6.0f * RandomFloat(), -2.0f + 4.0f * RandomFloat(), 1.0f + RandomFloat());
        const float yaw = 6.2831855f * RandomFloat();
        const float pitch = 0.3f * (RandomFloat() - 0.5f);
        BulletLaunch launch;
        launch.mOrigin = origin;
        launch.mDirection = Vector3(std::cos(yaw) * std::cos(pitch), std::sin(yaw) * std::cos(pitch), std::sin(pitch));
        launch.mRange = kRange;
        launch.mSpeed = kSpeed;
        launch.mDamage = 10.0f;
        launch.mAmmoType = 1;
        launch.mWeaponType = 4;
        launch.mIsTracer = (mFired++ % kTracerEvery) == 0;
        launch.mTracerStart = origin;
        launch.mTracerScale = 0.05f;
        BulletTrails::AddBullet(launch);
    }

    bool LoadRoom()
    {
        mRoom = LoadSampleRoomCollision(mWorld, "bench_weapons");
        return mRoom.Get() != nullptr;
    }

    // Twenty rows of ten, standing, 0.5 wide and 1.8 tall.
    void PlaceActors()
    {
        for (int i = 0; i < kActors; ++i)
        {
            AddToDatabaseInitCallback callback(mDatabase);
            auto* actor =
                RttiCast<BenchTarget>(ClassRegistry::CreateObject(&BenchTarget::StaticClassDescriptor, callback));
            actor->SetFlags(actor->GetFlags() | kEntityActor);
            actor->SetBox(Box(Vector3(-0.25f, -0.25f, 0.0f), Vector3(0.25f, 0.25f, 1.8f)));
            actor->SetPlacement(Vector3(-3.2f + 0.7f * float(i % 10), -2.2f + 0.23f * float(i / 10), 0.0f),
                                Quaternion::Identity);
            mManager->RefreshKdRecord(actor->GetKdRecord());
        }
        mManager->RebuildTree();
    }

    GlobalContext mSaved;
    WeaponsBenchGameSystem mGame;
    GameSystemService* mPreviousGame = nullptr;
    Material::LayeredDraw mSavedDraw = nullptr;
    ObjectDatabase* mDatabase = nullptr;
    EntityManager* mManager = nullptr;
    Counted<CollisionInstance> mRoom;
    Counted<Material> mMaterial;
    RenderView mView;
    long mFired = 0;
};

double TimeFrames(BulletRoom& room, int inFlight, int frames)
{
    BulletTrails::GetList()->mBullets.Clear(false);
    for (int i = 0; i < 30; ++i)
    {
        room.Frame(inFlight);
    }
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < frames; ++i)
    {
        room.Frame(inFlight);
    }
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / double(frames);
}

void BulletTrailsFrame(benchmark::State& state)
{
    const int inFlight = int(state.range(0));
    BulletRoom room;
    if (!room.mReady)
    {
        state.SkipWithError("the sample disc's room is missing");
        return;
    }
    // A second of firing first, so that the bullets in flight are of every age.
    for (int frame = 0; frame < 30; ++frame)
    {
        room.Frame(inFlight);
    }
    room.mWorld.mQueryTime = {};
    room.mWorld.mQueries = 0;
    Clock::duration whole{};
    long frames = 0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        room.Frame(inFlight);
        whole += Clock::now() - start;
        ++frames;
    }
    const double frameUs = frames > 0 ? std::chrono::duration<double, std::micro>(whole).count() / double(frames) : 0;
    state.counters["frame_us"] = frameUs;
    state.counters["trace_share"] =
        whole.count() > 0 ? double(room.mWorld.mQueryTime.count()) / double(whole.count()) : 0.0;
    state.counters["world_queries_per_frame"] = frames > 0 ? double(room.mWorld.mQueries) / double(frames) : 0.0;
    if (inFlight > 1)
    {
        // One bullet's frame in the same room, timed now: the frame's cost per bullet against it.
        const double oneUs = TimeFrames(room, 1, 2000);
        state.counters["one_bullet_frame_us"] = oneUs;
        state.counters["per_bullet_vs_one"] = oneUs > 0.0 ? frameUs / double(inFlight) / oneUs : 0.0;
    }
    state.SetLabel("bullet trails in the sample room among 200 actors, traced, hit and drawn, one thread");
}
BENCHMARK(BulletTrailsFrame)->Arg(1000)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
