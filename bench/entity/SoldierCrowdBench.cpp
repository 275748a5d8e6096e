// 200 soldiers in front of one camera, at distances spread evenly from 3 to 100 m: actors on the crowd figure of the
// animation benchmarks (40 bones; a state machine that cross-fades idle and walk with an aiming layer beside them, so
// two layers play), each with a LOD bone set, in an entity manager with no other entity. One iteration is one frame
// of the six passes on one thread: the actors' Update, the state machines and players (phase 0), the distance-based
// rate per camera (the view pass), and the poses at full or reduced rate, interpolated between evaluations (phase
// 3). The target is under 2 ms per frame; "poses_share" is the part of the frame the pose pass takes, timed in the
// same frames.

#include "bench/support/CrowdFigure.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/world/WorldNode.h"
#include "entity/EntityLibrary.h"
#include "entity/actor/Actor.h"
#include "entity/animated/EntityResource.h"
#include "entity/animated/ModelSet.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/core/EntityManager.h"
#include "entity/services/CameraManagerService.h"
#include "mesh/skinned/SkinnedMeshResource.h"
#include "mesh/skinned/SkinnedMeshResources.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{

constexpr int kSoldiers = 200;
constexpr float kNearest = 3.0f;
constexpr float kFarthest = 100.0f;
constexpr float kDt = 1.0f / 30.0f;

// The camera at the origin looking along +Y (its second row is the viewing axis).
class FrontCamera : public CameraManagerService
{
public:
    void GetActiveCameras(Array<WorldNode*>& out) override { out.Add(&mCamera); }

    WorldNode mCamera;
};

class SoldierLevel
{
public:
    SoldierLevel() : mSaved(gGlobalContext), mMachine(mFigure)
    {
        RegisterEntity();
        mDatabase = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
        mManager = static_cast<EntityManager*>(mDatabase->FindManagerOfClass(&EntityManager::StaticClassDescriptor));
        mPreviousCameras = CameraManagerService::Install(&mCameras);

        AddToDatabaseInitCallback callback(mDatabase);
        mModel = MakeCounted<SkinnedMeshResource>(new MultiSkinnedMeshResource());
        mModel->SetSkeleton(mFigure.mSkeleton.Get());
        mResource.Reset(
            RttiCast<EntityResource>(ClassRegistry::CreateObject(&EntityResource::StaticClassDescriptor, callback)));
        ModelSet set;
        set.mName = "Soldier";
        set.mModel = mModel;
        set.mSkeleton.Reset(mFigure.mSkeleton.Get());
        set.mAnimationManager.Reset(mMachine.mManager.Get());
        set.mFlags[2] = true;
        set.mFlags[3] = true;
        mResource->GetModelSets().Add(set);

        for (int i = 0; i < kSoldiers; ++i)
        {
            auto* soldier = RttiCast<Actor>(ClassRegistry::CreateObject(&Actor::StaticClassDescriptor, callback));
            soldier->SetResource(mResource.Get());
            // As a humanoid sets its binding up: a LOD bone set, and a rate that the distance may reduce.
            (void)soldier->GetBinding()->AddLodBoneSet(String("Upper"), 0.5f); // the figure has this set
            soldier->GetBinding()->SetUpdateRate(30.0f);
            float distance = kNearest + (kFarthest - kNearest) * float(i) / float(kSoldiers - 1);
            // A fan in front of the camera, so that every soldier faces it at its own distance.
            float across = (float(i % 9) - 4.0f) * 0.1f * distance;
            mPlaces.push_back(Vector3(across, distance, 0.0f));
            mSoldiers.push_back(soldier);
            soldier->SetPlacement(mPlaces.back(), Quaternion::Identity);
            mManager->RefreshKdRecord(soldier->GetKdRecord());
        }
        mManager->RebuildTree();
    }

    // The root motion walks the soldiers about: each frame starts with them back at their distances.
    void PutBack()
    {
        for (size_t i = 0; i < mSoldiers.size(); ++i)
        {
            mSoldiers[i]->SetPlacement(mPlaces[i], Quaternion::Identity);
        }
    }

    ~SoldierLevel()
    {
        mDatabase->RemoveAllObjects();
        delete mDatabase;
        mResource.Reset();
        CameraManagerService::Install(mPreviousCameras);
        gGlobalContext.Assign(mSaved);
    }

    GlobalContext mSaved;
    CrowdFigure mFigure;
    CrowdStateMachine mMachine;
    FrontCamera mCameras;
    CameraManagerService* mPreviousCameras = nullptr;
    ObjectDatabase* mDatabase = nullptr;
    EntityManager* mManager = nullptr;
    Counted<SkinnedMeshResource> mModel;
    Counted<EntityResource> mResource;
    // Plain pointers: the manager holds the soldiers.
    std::vector<Actor*> mSoldiers;
    std::vector<Vector3> mPlaces;
};

void SoldierCrowdFrame(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    SoldierLevel level;
    EntityManager& manager = *level.mManager;
    Clock::duration poses{};
    Clock::duration whole{};
    for (auto _ : state)
    {
        state.PauseTiming();
        level.PutBack();
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        manager.UpdatePass(kDt);
        manager.PhaseZeroPass(kDt);
        manager.LatePass(kDt);
        manager.PostPass(kDt);
        manager.ViewPass(kDt);
        const Clock::time_point posing = Clock::now();
        manager.FinalPhasePass(kDt);
        const Clock::time_point end = Clock::now();
        poses += end - posing;
        whole += end - start;
    }
    state.counters["soldiers"] = double(manager.GetUpdateList().GetCount());
    state.counters["poses_share"] = whole.count() > 0 ? double(poses.count()) / double(whole.count()) : 0.0;
    state.SetLabel("one frame of 200 soldiers at 3 to 100 m, six passes, one thread");
}
BENCHMARK(SoldierCrowdFrame)->Unit(benchmark::kMicrosecond);

} // namespace
