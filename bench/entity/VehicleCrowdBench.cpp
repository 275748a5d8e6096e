// 20 vehicles, each carrying 8 soldiers on its mount points, in front of one camera: vehicles and soldiers on the
// crowd figure of the animation benchmarks (its skeleton given eight attachment points "Seat0" to "Seat7" for the
// bench), in an entity manager with no other entity. One iteration is one frame of the six passes on one thread: the
// vehicles' presence and the soldiers' updates, the state machines, the poses, and in the final pass every soldier
// placed at its mount point. "follow_share" is the part of the frame that following the mount points takes, timed in
// the same frames by running it once more after the passes.

#include "anim/skeletal/Skeleton.h"
#include "base/math/Matrix.h"
#include "bench/support/CrowdFigure.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/world/WorldNode.h"
#include "entity/EntityLibrary.h"
#include "entity/actor/Actor.h"
#include "entity/animated/ModelSet.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/core/EntityManager.h"
#include "entity/services/CameraManagerService.h"
#include "entity/vehicles/VehicleBase.h"
#include "entity/vehicles/VehicleBaseResource.h"
#include "mesh/skinned/SkinnedMeshResource.h"
#include "mesh/skinned/SkinnedMeshResources.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace
{

constexpr int kVehicles = 20;
constexpr int kSeats = 8;
constexpr float kDt = 1.0f / 30.0f;

// Stands in as the camera service with one node, which no code here moves from its default
// placement; the vehicles stand in front of it at y from 10 to 34.
class FrontCamera : public CameraManagerService
{
public:
    // Appends without clearing, and the pointer stays valid only as long as this object lives.
    void GetActiveCameras(Array<WorldNode*>& out) override { out.Add(&mCamera); }

    WorldNode mCamera;
};

// Owns the whole scene and, for its lifetime, replaces two pieces of global state: the database in
// the global context and the installed camera service. The constructor builds everything once, so
// that Frame only runs passes.
class VehicleLevel
{
public:
    // The global context is copied before the body overwrites its database pointer, so the
    // destructor can put the old one back.
    VehicleLevel() : mSaved(gGlobalContext), mMachine(mFigure)
    {
        RegisterEntity();
        mDatabase = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
        mManager = static_cast<EntityManager*>(mDatabase->FindManagerOfClass(&EntityManager::StaticClassDescriptor));
        mPreviousCameras = CameraManagerService::Install(&mCameras);
        // A reference, so the seats are added to the figure's own skeleton, the one that the model
        // and both resources use below.
        Array<OrientationHelper>& helpers = mFigure.mSkeleton->GetHelpers();
        for (int seat = 0; seat < kSeats; ++seat)
        {
            OrientationHelper helper;
            char name[8];
            std::snprintf(name, sizeof(name), "Seat%d", seat);
            helper.mName = name;
            helper.mBone = 0;
            // Two columns at x -1 and 1, four rows at y -1.5 to 1.5; seat / 2 is integer division.
            // Seat 5 gives x = 1, y = 2 - 1.5 = 0.5, z = 1.
            helper.mOffset.SetTranslation(Vector3(float(seat % 2) * 2.0f - 1.0f, float(seat / 2) - 1.5f, 1.0f));
            helpers.Add(helper);
        }

        AddToDatabaseInitCallback callback(mDatabase);
        mModel = MakeCounted<SkinnedMeshResource>(new MultiSkinnedMeshResource());
        mModel->SetSkeleton(mFigure.mSkeleton.Get());
        // One set serves both resources, so vehicles and soldiers share the same mesh, skeleton
        // and animation manager.
        ModelSet set;
        set.mName = "Body";
        set.mModel = mModel;
        set.mSkeleton.Reset(mFigure.mSkeleton.Get());
        set.mAnimationManager.Reset(mMachine.mManager.Get());
        mSoldierResource.Reset(
            RttiCast<EntityResource>(ClassRegistry::CreateObject(&EntityResource::StaticClassDescriptor, callback)));
        mSoldierResource->GetModelSets().Add(set);
        mVehicleResource.Reset(RttiCast<VehicleBaseResource>(
            ClassRegistry::CreateObject(&VehicleBaseResource::StaticClassDescriptor, callback)));
        mVehicleResource->GetModelSets().Add(set);

        for (int i = 0; i < kVehicles; ++i)
        {
            // A grid of five columns 6 apart and four rows 8 apart: vehicle 7 is in column 2, row
            // 1, so it stands at x = 0, y = 18.
            const Vector3 place((float(i % 5) - 2.0f) * 6.0f, 10.0f + float(i / 5) * 8.0f, 0.0f);
            auto* vehicle =
                RttiCast<VehicleBase>(ClassRegistry::CreateObject(&VehicleBase::StaticClassDescriptor, callback));
            vehicle->SetResource(mVehicleResource.Get());
            vehicle->SetPlacement(place, Quaternion::Identity);
            mManager->RefreshKdRecord(vehicle->GetKdRecord());
            mVehicles.push_back(vehicle);
            for (int seat = 0; seat < kSeats; ++seat)
            {
                auto* soldier = RttiCast<Actor>(ClassRegistry::CreateObject(&Actor::StaticClassDescriptor, callback));
                soldier->SetResource(mSoldierResource.Get());
                soldier->GetBinding()->SetUpdateRate(30.0f);
                // The soldier starts at the vehicle's origin, not at its seat; following the mount
                // point moves it there.
                soldier->SetPlacement(place, Quaternion::Identity);
                mManager->RefreshKdRecord(soldier->GetKdRecord());
                char name[8];
                // This must spell the same name as the helper added to the skeleton above, since
                // the mount point is declared and looked up by name.
                std::snprintf(name, sizeof(name), "Seat%d", seat);
                (void)vehicle->DeclareMountPointByName(String(name), String(name));
                (void)vehicle->AttachToMountPointByName(soldier, String(name), seat % 2 == 0);
                mSoldiers.push_back(soldier);
            }
        }
        // Once is enough, after all 180 entities have been placed and their records refreshed.
        mManager->RebuildTree();
    }

    ~VehicleLevel()
    {
        // The entities go first, then the database, and only then this level's references to their
        // resources.
        mDatabase->RemoveAllObjects();
        delete mDatabase;
        mSoldierResource.Reset();
        mVehicleResource.Reset();
        // The installed service is a member of this object, so it has to be replaced before the
        // members are destroyed.
        CameraManagerService::Install(mPreviousCameras);
        gGlobalContext.Assign(mSaved);
    }

    // One frame of the six passes.
    void Frame()
    {
        // The room benchmarks step the movers between the late and post passes; this frame has no
        // such step.
        mManager->UpdatePass(kDt);
        mManager->PhaseZeroPass(kDt);
        mManager->LatePass(kDt);
        mManager->PostPass(kDt);
        mManager->ViewPass(kDt);
        mManager->FinalPhasePass(kDt);
    }

    GlobalContext mSaved;
    // Declared before the state machine because that is constructed from it; members are destroyed
    // in reverse, so the figure also outlives the machine.
    CrowdFigure mFigure;
    CrowdStateMachine mMachine;
    FrontCamera mCameras;
    CameraManagerService* mPreviousCameras = nullptr;
    ObjectDatabase* mDatabase = nullptr;
    EntityManager* mManager = nullptr;
    Counted<SkinnedMeshResource> mModel;
    Counted<EntityResource> mSoldierResource;
    Counted<VehicleBaseResource> mVehicleResource;
    // Plain pointers: the manager holds them.
    std::vector<VehicleBase*> mVehicles;
    std::vector<Actor*> mSoldiers;
};

void VehicleCrowdFrame(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration follow{};
    Clock::duration whole{};
    // Built outside the loop, so set-up is not timed. No warm-up frames are run, so the first
    // iteration is also the level's first frame.
    VehicleLevel level;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        level.Frame();
        const Clock::time_point passes = Clock::now();
        state.PauseTiming();
        // A fresh time stamp, so that the cost of PauseTiming falls into neither sum.
        const Clock::time_point following = Clock::now();
        for (VehicleBase* vehicle : level.mVehicles)
        {
            // Repeats the following on poses the passes have just finished, outside the
            // benchmark's own timing.
            vehicle->UpdateAttachedObjects();
        }
        follow += Clock::now() - following;
        whole += passes - start;
        state.ResumeTiming();
    }
    state.counters["vehicles"] = double(level.mVehicles.size());
    // 180 when every vehicle and soldier is on the update list: 20 + 20 * 8.
    state.counters["entities"] = double(level.mManager->GetUpdateList().GetCount());
    // The repeated run is not part of the whole, so this is an estimate: 30 us of following
    // against a 600 us frame gives 0.05. The casts keep the division from being done in integers.
    state.counters["follow_share"] = whole.count() > 0 ? double(follow.count()) / double(whole.count()) : 0.0;
    state.SetLabel("one frame of 20 vehicles with 8 mounted soldiers each, six passes, one thread");
}
BENCHMARK(VehicleCrowdFrame)->Unit(benchmark::kMicrosecond);

} // namespace
