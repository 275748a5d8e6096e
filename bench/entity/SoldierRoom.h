#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/PathString.h"
#include "bench/entity/EntityBenchGameSystem.h"
#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/GlobalContext.h"
#include "core/world/GameSoundPlayerService.h"
#include "core/world/WorldNode.h"
#include "entity/services/CameraManagerService.h"

#include <chrono>
#include <functional>
#include <type_traits>
#include <vector>

class ClassDescriptor;
class CoreObject;
class EntityManager;
class HumanoidActor;
class HumanoidActorResource;
class ObjectDatabase;
class ObjectMoverManager;
class SoundResource;

// The sample room of the entity benchmarks: the room's collision from the disc the build makes, the disc's humanoid
// resource "Soldier" with its face, 100 soldiers of a class the benchmark names placed in ten rows of ten, a camera in
// the middle of the room and a sound player without a device. One frame is the game's entity steps on one thread.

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

    std::chrono::steady_clock::duration mQueryTime{};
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
        const auto start = std::chrono::steady_clock::now();
        auto result = query();
        mQueryTime += std::chrono::steady_clock::now() - start;
        ++mQueries;
        --mDepth;
        return result;
    }

    int mDepth = 0;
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

class SoldierRoom
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kSoldiers = 100;
    static constexpr int kSliders = 2;
    static constexpr int kSpeakers = 2;
    static constexpr float kDt = 1.0f / 30.0f;

    // What a frame runs beside the entity manager's passes, in the game's order: the controllers before the update
    // pass, and the first-person views after the update pass, after phase 0 and after the post pass (phase 3).
    struct FrameHooks
    {
        std::function<void()> mControllers;
        std::function<void()> mAfterUpdate;
        std::function<void()> mAfterPhaseZero;
        std::function<void()> mAfterPost;
    };

    // Mounts the disc and loads the room and the soldier; mReady tells whether both are there.
    SoldierRoom();
    ~SoldierRoom();
    SoldierRoom(const SoldierRoom&) = delete;
    SoldierRoom& operator=(const SoldierRoom&) = delete;

    // Loads a file of the disc into the level's database and initialises what it holds; false with a report to
    // standard error when it does not load.
    bool LoadDiscFile(const char* path);
    // The soldiers, of the class (registered by the caller): each made as the humanoid resource makes its instances,
    // initialised, given its mover, then handed to prepare (when set) with its index; the first two speak, the last
    // two slide.
    void PlaceSoldiers(ClassDescriptor* soldierClass,
                       const std::function<void(HumanoidActor& soldier, int index)>& prepare = {});
    // One frame of the game's entity steps.
    void Frame(const FrameHooks& hooks = {});
    // Soldiers that walked into a corner turn about, so that the crowd keeps moving through the room.
    void Steer();

    HumanoidActorResource* FindResource(const char* name) const;

    bool mReady = false;
    TimedCollisionWorld mWorld;
    std::vector<HumanoidActor*> mSoldiers;
    EntityManager* mManager = nullptr;
    ObjectDatabase* mDatabase = nullptr;
    EntityBenchGameSystem mGame;
    SilentSoundPlayer mSounds;

private:
    bool LoadRoom();
    bool LoadSoldier();

    GlobalContext mSaved;
    PathString mSavedRoot;
    RoomCamera mCamera;
    CameraManagerService* mPreviousCameras = nullptr;
    GameSystemService* mPreviousGame = nullptr;
    ObjectMoverManager* mMovers = nullptr;
    Counted<CollisionInstance> mRoom;
    Array<CoreObject*> mLoaded;
    HumanoidActorResource* mResource = nullptr;
    float mSpeechLeft[kSpeakers] = {0.0f, 0.7f};
};
