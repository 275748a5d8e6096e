// 100 of the sample disc's soldiers walking about the sample room: humanoids on the soldier's model set, state
// machine and face, in the room's collision (its AABB tree from the disc), 98 of their movers snapping to the ground
// (mode 2) and two sliding an ellipsoid (mode 1), all pushing one another apart; every face blinks (the camera stands
// in the middle of the room, within the distance at which faces move) and two soldiers speak the disc's line again and
// again with its lip sync. One iteration is one frame of the game's entity steps on one thread: the entity manager's
// update pass, phase 0, the late pass, the movers, the post pass, the view pass and the final phases. The target is
// the whole update under 1.5 ms per frame; "collision_share" is the part of the frame spent in the collision world's
// queries (push-out, ground snaps, slides and the headroom tests), timed in the same frames.

#include "base/files/ArchiveDevice.h"
#include "base/files/File.h"
#include "base/files/FileSystem.h"
#include "base/math/Quaternion.h"
#include "bench/entity/EntityBenchGameSystem.h"
#include "collision/resources/CollisionResourceAABBTree.h"
#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/ClassRegistry.h"
#include "core/object/CountedLists.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/object/ResourceLocator.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "core/world/GameSoundPlayerService.h"
#include "core/world/WorldNode.h"
#include "entity/ActorMover.h"
#include "entity/CameraManagerService.h"
#include "entity/EntityLibrary.h"
#include "entity/EntityManager.h"
#include "entity/GameSystemService.h"
#include "entity/HumanoidActor.h"
#include "entity/HumanoidActorResource.h"
#include "entity/ObjectMoverManager.h"
#include "entity/face/ExpressionSet.h"
#include "entity/face/FaceController.h"
#include "host/adapters/HostFolderDevice.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <type_traits>
#include <vector>

namespace
{

constexpr int kSoldiers = 100;
constexpr int kSliders = 2;
constexpr int kSpeakers = 2;
constexpr float kDt = 1.0f / 30.0f;
constexpr float kPi = 3.14159265f;
// The disc's face's expressions are "angry", "sad", "frown", "fear" and "blink".
constexpr int kBlinkExpression = 4;

using Clock = std::chrono::steady_clock;

// The collision world of the level, its queries timed: what the frame spends in them.
class TimedCollisionWorld : public CollisionWorld
{
public:
    int QueryLine(const Segment& segment, HitResultLine* hits, int maxHits, const CollisionFilter& filter) override
    {
        return Timed([&] { return CollisionWorld::QueryLine(segment, hits, maxHits, filter); });
    }
    bool TestLine(CollisionBlockerCache& cache, const Segment& segment, const CollisionFilter& filter) override
    {
        return Timed([&] { return CollisionWorld::TestLine(cache, segment, filter); });
    }
    int QuerySphere(const Sphere& sphere, HitResultObject* hits, int maxHits, const CollisionFilter& filter) override
    {
        return Timed([&] { return CollisionWorld::QuerySphere(sphere, hits, maxHits, filter); });
    }
    bool SweepSphere(const Vector3& start, const Vector3& end, HitResultSweptObject* hit, const CollisionFilter& filter,
                     float radius) override
    {
        return Timed([&] { return CollisionWorld::SweepSphere(start, end, hit, filter, radius); });
    }
    int QueryEllipsoid(const Matrix4x3& ellipsoid, HitResultObject* hits, int maxHits,
                       const CollisionFilter& filter) override
    {
        return Timed([&] { return CollisionWorld::QueryEllipsoid(ellipsoid, hits, maxHits, filter); });
    }
    bool SweepEllipsoid(const Vector3& start, const Vector3& end, const Matrix3x3& axes, HitResultSweptObject* hit,
                        const CollisionFilter& filter) override
    {
        return Timed([&] { return CollisionWorld::SweepEllipsoid(start, end, axes, hit, filter); });
    }
    int QueryOrientedBox(const OrientedBox& box, HitResultObject* hits, int maxHits,
                         const CollisionFilter& filter) override
    {
        return Timed([&] { return CollisionWorld::QueryOrientedBox(box, hits, maxHits, filter); });
    }
    int QueryPolygons(const Box& box, PolygonHitResult* polygons, int maxPolygons,
                      const CollisionFilter& filter) override
    {
        return Timed([&] { return CollisionWorld::QueryPolygons(box, polygons, maxPolygons, filter); });
    }

    Clock::duration mQueryTime{};
    long mQueries = 0;

private:
    // Nested queries (none today) would count twice; the depth keeps the outermost one.
    template <typename Query>
    std::invoke_result_t<Query> Timed(Query&& query)
    {
        if (mDepth++ > 0)
        {
            auto result = query();
            --mDepth;
            return result;
        }
        const Clock::time_point start = Clock::now();
        auto result = query();
        mQueryTime += Clock::now() - start;
        ++mQueries;
        --mDepth;
        return result;
    }

    int mDepth = 0;
};

// The humanoid as the game makes it, short of the third-person parts the benchmark has no use for.
class BenchSoldier : public HumanoidActor
{
    DROVMARK_DECLARE_CLASS(BenchSoldier)
};

// The game's sound player as far as the soldiers' speech needs it, without a sound device: each sound "plays" for the
// length of the disc's line, counted in the benchmark's frames, so that the speakers' lip sync starts and ends as in
// the game.
class SilentSoundPlayer : public GameSoundPlayerService
{
public:
    static constexpr float kLineSeconds = 1.5f;

    int CreateInstance(WorldNode*, const Matrix4x4&, SoundResource* resource, int group, bool) override
    {
        mInstances.push_back({resource, group, mNow + kLineSeconds});
        return int(mInstances.size()) - 1;
    }
    void DestroyInstance(int handle) override
    {
        if (Valid(handle))
        {
            mInstances[size_t(handle)].mEnd = 0.0f;
        }
    }
    int GetInstanceGroup(int handle) override { return Valid(handle) ? mInstances[size_t(handle)].mGroup : -1; }
    SoundResource* GetInstanceResource(int handle) override
    {
        return Valid(handle) ? mInstances[size_t(handle)].mResource : nullptr;
    }
    bool IsInstanceActive(int handle) override { return Valid(handle) && mNow < mInstances[size_t(handle)].mEnd; }
    void ReleaseInstance(int* handle) override { *handle = kNoHandle; }
    void RemoveOwner(CoreObject*) override {}
    void ReplaceOwner(CoreObject*, CoreObject*) override {}

    float mNow = 0.0f;

private:
    struct Instance
    {
        SoundResource* mResource;
        int mGroup;
        float mEnd;
    };
    bool Valid(int handle) const { return handle >= 0 && size_t(handle) < mInstances.size(); }

    std::vector<Instance> mInstances;
};

// The camera in the middle of the room at eye height, looking along +Y (its second row is the viewing axis).
class RoomCamera : public CameraManagerService
{
public:
    RoomCamera()
    {
        Matrix4x4 place = Matrix4x4::Identity;
        place.SetTranslation(Vector3(0.0f, 0.0f, 1.7f));
        mCamera.SetLocalTransform(place);
    }
    void GetActiveCameras(Array<WorldNode*>& out) override { out.Add(&mCamera); }

    WorldNode mCamera;
};

DROVMARK_DEFINE_CLASS(BenchSoldier, HumanoidActor) {}

class SoldierRoom
{
public:
    SoldierRoom() : mSaved(gGlobalContext)
    {
        // External links between the soldier's files are resolved through the reference tracker.
        ObjectReferenceTracker::Reset();
        RegisterEntity();
        (void)ClassRegistry::RegisterClass(&BenchSoldier::StaticClassDescriptor);
        bool mounted = FileSystem::Mount("cdrom0:", new HostFolderDevice(DROVMARK_DISC_DIR, "cdrom0:"), false);
        mounted = FileSystem::Mount("appdir:", new ArchiveDevice("cdrom0:FILES.DAT", "appdir:"), false) && mounted;
        mSavedRoot = ResourceLocator::GetGlobal().GetCacheRoot();
        ResourceLocator::GetGlobal().SetCacheRoot("appdir:");
        mDatabase = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
        gGlobalContext.mCollisionInterface = &mWorld;
        mManager = static_cast<EntityManager*>(mDatabase->FindManagerOfClass(&EntityManager::StaticClassDescriptor));
        mMovers =
            static_cast<ObjectMoverManager*>(mDatabase->FindManagerOfClass(&ObjectMoverManager::StaticClassDescriptor));
        mPreviousCameras = CameraManagerService::Install(&mCamera);
        mGame.mEntityManager = mManager;
        mGame.mSoundPlayer = &mSounds;
        mPreviousGame = GameSystemService::Install(&mGame);
        mReady = mounted && LoadRoom() && LoadSoldier();
        if (mReady)
        {
            PlaceSoldiers();
        }
    }

    ~SoldierRoom()
    {
        mDatabase->RemoveAllObjects();
        delete mDatabase;
        ReleaseAll(mLoaded);
        if (mRoom.Get() != nullptr)
        {
            mWorld.Remove(mRoom.Get());
        }
        mRoom.Reset();
        CameraManagerService::Install(mPreviousCameras);
        GameSystemService::Install(mPreviousGame);
        ResourceLocator::GetGlobal().SetCacheRoot(mSavedRoot);
        FileSystem::Unmount("appdir:");
        FileSystem::Unmount("cdrom0:");
        gGlobalContext.Assign(mSaved);
        ObjectReferenceTracker::Destroy();
    }

    // One frame of the game's entity steps.
    void Frame()
    {
        mSounds.mNow += kDt;
        mGame.mTime += kDt;
        for (int i = 0; i < kSpeakers; ++i)
        {
            // The line again as soon as the last one is over.
            mSpeechLeft[i] -= kDt;
            if (mSpeechLeft[i] <= 0.0f)
            {
                mSoldiers[size_t(i)]->PlaySoundByName(String("speech_hello"), 2);
                mSpeechLeft[i] = 2.0f;
            }
        }
        mManager->UpdatePass(kDt);
        mManager->PhaseZeroPass(kDt);
        mManager->LatePass(kDt);
        mMovers->Update(kDt);
        mManager->PostPass(kDt);
        mManager->ViewPass(kDt);
        mManager->FinalPhasePass(kDt);
    }

    // Soldiers that walked into a corner turn about, so that the crowd keeps moving through the room.
    void Steer()
    {
        for (HumanoidActor* soldier : mSoldiers)
        {
            const Vector3 at = soldier->GetPosition();
            if (std::fabs(at.x) > 3.3f || std::fabs(at.y) > 2.3f)
            {
                const float yaw = std::atan2(-at.x, at.y);
                soldier->SetPlacement(at, Quaternion(0.0f, 0.0f, std::sin(yaw * 0.5f), std::cos(yaw * 0.5f)));
            }
        }
    }

    bool mReady = false;
    TimedCollisionWorld mWorld;
    std::vector<HumanoidActor*> mSoldiers;
    EntityManager* mManager = nullptr;

private:
    // The room's AABB tree as the data build packed it, placed at the origin.
    bool LoadRoom()
    {
        File file;
        if (!file.Open(PathString("appdir:collision/room.aabb"), FileModeRead))
        {
            std::fprintf(stderr, "bench_entity: no collision/room.aabb on the disc\n");
            return false;
        }
        Counted<CollisionResourceAABBTree> tree(new CollisionResourceAABBTree());
        if (!tree->GetTree().Read(file))
        {
            std::fprintf(stderr, "bench_entity: collision/room.aabb does not read\n");
            return false;
        }
        mRoom.Reset(new CollisionInstance());
        mRoom->SetResource(tree.Get(), kAttributeReasonDefault);
        mRoom->SetLocalTransform(Matrix4x4::Identity);
        mRoom->SetChanged();
        mWorld.Add(mRoom.Get());
        return true;
    }

    // The disc's humanoid resource "Soldier", with its face from the file beside it.
    bool LoadSoldier()
    {
        if (!LoadBinaryFile(PathString("chars/soldier/soldier_entity"), mDatabase, nullptr, &mLoaded, nullptr, nullptr))
        {
            std::fprintf(stderr, "bench_entity: chars/soldier/soldier_entity does not load\n");
            return false;
        }
        for (CoreObject* object : mLoaded)
        {
            MsgInit init(nullptr, mDatabase);
            object->SendMessage(init);
        }
        mResource = RttiCast<HumanoidActorResource>(
            mDatabase->FindObject(&HumanoidActorResource::StaticClassDescriptor, String("Soldier"), String(), true));
        if (mResource == nullptr || mResource->GetExpressionSet() == nullptr)
        {
            std::fprintf(stderr, "bench_entity: no humanoid resource \"Soldier\" with a face on the disc\n");
            return false;
        }
        return true;
    }

    // Ten rows of ten in the room, facing every way; the first two slide, the first two of the others speak.
    void PlaceSoldiers()
    {
        for (int i = 0; i < kSoldiers; ++i)
        {
            // As the humanoid resource makes its instances, and the level's start initialises them.
            SendCreateCallback callback(mDatabase);
            auto* soldier =
                RttiCast<HumanoidActor>(ClassRegistry::CreateObject(&BenchSoldier::StaticClassDescriptor, callback));
            mDatabase->AddObject(soldier);
            soldier->SetResource(mResource);
            const Vector3 at(-3.2f + 0.7f * float(i % 10), -2.2f + 0.48f * float(i / 10), 0.0f);
            const float yaw = 2.0f * kPi * float((i * 37) % 100) / 100.0f;
            soldier->SetPlacement(at, Quaternion(0.0f, 0.0f, std::sin(yaw * 0.5f), std::cos(yaw * 0.5f)));
            MsgInit init(nullptr, mDatabase);
            soldier->SendMessage(init);
            soldier->EnsureMover();
            if (auto* mover = RttiCast<ActorMover>(soldier->GetMover()))
            {
                mover->mMoveMode = i >= kSoldiers - kSliders ? ActorMover::kSlide : ActorMover::kSnapToGround;
            }
            soldier->AddAnimationAction("Move");
            mManager->RefreshKdRecord(soldier->GetKdRecord());
            mSoldiers.push_back(soldier);
        }
        mManager->RebuildTree();
    }

    GlobalContext mSaved;
    PathString mSavedRoot;
    RoomCamera mCamera;
    CameraManagerService* mPreviousCameras = nullptr;
    SilentSoundPlayer mSounds;
    EntityBenchGameSystem mGame;
    GameSystemService* mPreviousGame = nullptr;
    ObjectDatabase* mDatabase = nullptr;
    ObjectMoverManager* mMovers = nullptr;
    Counted<CollisionInstance> mRoom;
    Array<CoreObject*> mLoaded;
    HumanoidActorResource* mResource = nullptr;
    float mSpeechLeft[kSpeakers] = {0.0f, 0.7f};
};

void SoldierRoomFrame(benchmark::State& state)
{
    SoldierRoom room;
    if (!room.mReady)
    {
        state.SkipWithError("the sample disc's room or soldier is missing");
        return;
    }
    // A second of walking first, so that the crowd has spread and every face and mover is in its steady state.
    for (int frame = 0; frame < 30; ++frame)
    {
        room.Frame();
    }
    room.mWorld.mQueryTime = {};
    room.mWorld.mQueries = 0;
    Clock::duration whole{};
    long frames = 0;
    double walked = 0.0;
    long speaking = 0;
    long blinking = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        room.Steer();
        std::vector<Vector3> before;
        for (HumanoidActor* soldier : room.mSoldiers)
        {
            before.push_back(soldier->GetPosition());
        }
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        room.Frame();
        whole += Clock::now() - start;
        ++frames;
        state.PauseTiming();
        for (size_t i = 0; i < before.size(); ++i)
        {
            HumanoidActor* soldier = room.mSoldiers[i];
            walked += double((soldier->GetPosition() - before[i]).Length());
            const FaceController& face = soldier->GetFace();
            speaking += face.IsLipSyncActive() ? 1 : 0;
            const ExpressionSetInstance* expressions = face.GetExpressions();
            blinking += expressions != nullptr && expressions->GetWeights().GetCount() > kBlinkExpression &&
                        expressions->GetWeights()[kBlinkExpression] > 0.0f;
        }
        state.ResumeTiming();
    }
    state.counters["soldiers"] = double(room.mManager->GetUpdateList().GetCount());
    // The frame alone, measured around it (the per-frame bookkeeping of the counters below left out).
    state.counters["frame_us"] =
        frames > 0 ? std::chrono::duration<double, std::micro>(whole).count() / double(frames) : 0.0;
    state.counters["collision_share"] =
        whole.count() > 0 ? double(room.mWorld.mQueryTime.count()) / double(whole.count()) : 0.0;
    state.counters["queries_per_frame"] = frames > 0 ? double(room.mWorld.mQueries) / double(frames) : 0.0;
    // The soldiers' mean speed (m/s): that the crowd does walk.
    state.counters["walk_speed"] = frames > 0 ? walked / double(kSoldiers) / (double(frames) * double(kDt)) : 0.0;
    // Faces at work: soldiers per frame in the middle of a blink and with a lip sync running.
    state.counters["blinking"] = frames > 0 ? double(blinking) / double(frames) : 0.0;
    state.counters["speaking"] = frames > 0 ? double(speaking) / double(frames) : 0.0;
    state.SetLabel("one frame of 100 soldiers walking in the sample room, faces and movers, one thread");
}
BENCHMARK(SoldierRoomFrame)->Unit(benchmark::kMicrosecond);

} // namespace
