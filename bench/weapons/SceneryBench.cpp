// The sample room's loose scenery: 20 dead bodies settling on its floor at the ragdoll's 15 steps a second, each set
// up again where it fell as soon as it has frozen, and 50 props (0.3 m crates of 10 kg) resting on the floor in five
// rows, two of them hit each frame by a bullet's push. The room's collision is its AABB tree as the data build packed
// it. One iteration is one frame of 1/30 s on one thread: every body's update, the physics world's sub-steps, and
// every prop's bounds as the visibility asks for them. "worst_frame_us" is the slowest frame of the run;
// "vs_one_each" is the frame against a frame of one body and one prop, timed in the same run and set-up.

#include "anim/ragdoll/RagdollResource.h"
#include "anim/skeletal/Skeleton.h"
#include "base/files/ArchiveDevice.h"
#include "base/files/FileSystem.h"
#include "bench/support/SampleRoomCollision.h"
#include "bench/weapons/WeaponsBenchFrames.h"
#include "collision/physics/PhysicsWorld.h"
#include "collision/resources/CollisionResourceBox.h"
#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/AttributeRecord.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "host/adapters/HostFolderDevice.h"
#include "mesh/skinned/SkinnedMeshResource.h"
#include "mesh/static/StaticMeshResources.h"
#include "weapons/WeaponsLibrary.h"
#include "weapons/objects/DeadHumanoidRagdoll.h"
#include "weapons/objects/PhysicsObject.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

constexpr float kDt = 1.0f / 30.0f;
// One prop is hit every few frames, in turn: each is pushed about every five seconds.
constexpr int kFramesPerHit = 3;
constexpr float kCrateHalf = 0.15f;
// A rifle bullet's push on a 10 kg crate: a third of a metre per second.
constexpr float kPushImpulse = 3.0f;

using Clock = std::chrono::steady_clock;

struct Bone
{
    const char* name;
    const char* parent;
    Vector3 at;
};

// A humanoid in a T-pose, feet at z = 0: the fifteen bones its ragdoll follows under a root.
const Bone kBones[] = {
    {"Root", "", Vector3(0.0f, 0.0f, 1.0f)},
    {"UpperBody", "Root", Vector3(0.0f, 0.0f, 1.2f)},
    {"Head", "UpperBody", Vector3(0.0f, 0.0f, 1.55f)},
    {"LeftUpperArm", "UpperBody", Vector3(-0.2f, 0.0f, 1.45f)},
    {"LeftLowerArm", "LeftUpperArm", Vector3(-0.5f, 0.0f, 1.45f)},
    {"LeftHand", "LeftLowerArm", Vector3(-0.75f, 0.0f, 1.45f)},
    {"RightUpperArm", "UpperBody", Vector3(0.2f, 0.0f, 1.45f)},
    {"RightLowerArm", "RightUpperArm", Vector3(0.5f, 0.0f, 1.45f)},
    {"RightHand", "RightLowerArm", Vector3(0.75f, 0.0f, 1.45f)},
    {"LowerBody", "UpperBody", Vector3(0.0f, 0.0f, 0.95f)},
    {"LeftUpperLeg", "LowerBody", Vector3(-0.1f, 0.0f, 0.9f)},
    {"LeftLowerLeg", "LeftUpperLeg", Vector3(-0.1f, 0.0f, 0.5f)},
    {"LeftFoot", "LeftLowerLeg", Vector3(-0.1f, 0.0f, 0.1f)},
    {"RightUpperLeg", "LowerBody", Vector3(0.1f, 0.0f, 0.9f)},
    {"RightLowerLeg", "RightUpperLeg", Vector3(0.1f, 0.0f, 0.5f)},
    {"RightFoot", "RightLowerLeg", Vector3(0.1f, 0.0f, 0.1f)},
};
const char* const kPartBones[kRagdollPartCount] = {
    "UpperBody",    "LowerBody",     "Head",          "LeftUpperLeg",  "LeftLowerLeg",
    "LeftFoot",     "RightUpperLeg", "RightLowerLeg", "RightFoot",     "LeftUpperArm",
    "LeftLowerArm", "LeftHand",      "RightUpperArm", "RightLowerArm", "RightHand",
};

Matrix4x4 At(const Vector3& position)
{
    Matrix4x4 m = Matrix4x4::Identity;
    m.SetRow3(3, position);
    return m;
}

class Room
{
public:
    Room(int bodies, int props) : mSaved(gGlobalContext)
    {
        ObjectReferenceTracker::Reset();
        RegisterWeapons();
        bool mounted = FileSystem::Mount("cdrom0:", new HostFolderDevice(DROVMARK_DISC_DIR, "cdrom0:"), false);
        mounted = FileSystem::Mount("appdir:", new ArchiveDevice("cdrom0:FILES.DAT", "appdir:"), false) && mounted;
        mDatabase = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
        gGlobalContext.mCollisionInterface = &mWorld;
        mRoom = mounted ? LoadSampleRoomCollision(mWorld, "bench_weapons") : Counted<CollisionInstance>();
        mWorld.Rebuild();
        mDatabase->AddObject(mPhysics.Get());
        MakeRagdoll();
        MakeProps(props);
        for (int i = 0; i < bodies; ++i)
        {
            Counted<DeadHumanoidRagdoll> body(new DeadHumanoidRagdoll());
            mBodies.push_back(body);
            mDrops.push_back(Vector3(-3.0f + 1.5f * float(i % 5), -1.8f + 1.2f * float(i / 5), 0.4f));
        }
        // The bodies fall one after another, a tenth of a second apart, so that they settle at different times.
        for (int frame = 0; frame < 3 * bodies; ++frame)
        {
            if (frame % 3 == 0)
            {
                Drop(frame / 3);
            }
            Frame();
        }
    }
    ~Room()
    {
        mBodies.clear();
        for (PhysicsObjectInstance* prop : mProps)
        {
            mDatabase->RemoveObject(prop);
        }
        mProps.clear();
        mDatabase->RemoveAllObjects();
        delete mDatabase;
        if (mRoom != nullptr)
        {
            mWorld.Remove(mRoom.Get());
        }
        FileSystem::Unmount("appdir:");
        FileSystem::Unmount("cdrom0:");
        gGlobalContext.Assign(mSaved);
        ObjectReferenceTracker::Destroy();
    }
    Room(const Room&) = delete;
    Room& operator=(const Room&) = delete;

    bool HasRoom() const { return mRoom != nullptr; }

    void Frame()
    {
        const Clock::time_point start = Clock::now();
        MsgUpdate update;
        update.mDelta = kDt;
        for (size_t i = 0; i < mBodies.size(); ++i)
        {
            DeadHumanoidRagdoll& body = *mBodies[i];
            if (body.GetState() == RagdollFrozen)
            {
                Drop(int(i));
                ++mRedrops;
            }
            (void)body.SendMessage(update);
        }
        const Clock::time_point bodiesDone = Clock::now();
        if (!mProps.empty() && ++mFrame % kFramesPerHit == 0)
        {
            PhysicsObjectInstance& prop = *mProps[mNextHit];
            mNextHit = (mNextHit + 1) % mProps.size();
            const Vector3 centre = prop.GetWorldTransform().GetTranslation();
            prop.ApplyImpulseAtPoint(centre + Vector3(-kCrateHalf, 0.05f, 0.05f), Vector3(kPushImpulse, 0.0f, 0.0f));
        }
        for (float left = kDt; left >= PhysicsWorld::kSubStep; left -= PhysicsWorld::kSubStep)
        {
            mPhysics->Step(PhysicsWorld::kSubStep);
        }
        Box bounds;
        for (PhysicsObjectInstance* prop : mProps)
        {
            prop->GetBounds(bounds);
        }
        mBodiesTime += bodiesDone - start;
        mPropsTime += Clock::now() - bodiesDone;
    }

    // The parts of the frames so far spent on the bodies and on the props.
    double BodiesShare() const
    {
        const double whole = std::chrono::duration<double>(mBodiesTime + mPropsTime).count();
        return whole > 0.0 ? std::chrono::duration<double>(mBodiesTime).count() / whole : 0.0;
    }

    long Redrops() const { return mRedrops; }
    int AwakeProps() const
    {
        return int(std::count_if(mProps.begin(), mProps.end(), [](PhysicsObjectInstance* p) { return p->IsActive(); }));
    }

private:
    void MakeRagdoll()
    {
        Counted<Skeleton> skeleton(new Skeleton());
        for (const Bone& spec : kBones)
        {
            StaticBone bone;
            bone.mName = spec.name;
            bone.mParentName = spec.parent;
            bone.mFlags = kBoneRotTrans;
            skeleton->GetBones().Add(bone);
            mRagdoll->GetPoseMatrices().Add(At(spec.at));
            mBindPose.Add(At(spec.at));
        }
        skeleton->BuildBoneTables();
        mRagdoll->SetSkeleton(skeleton.Get(), kAttributeReasonDefault);
        for (int part = 0; part < kRagdollPartCount; ++part)
        {
            mRagdoll->SetBoneName(part, kPartBones[part]);
        }
        if (!mRagdoll->Build())
        {
            std::fprintf(stderr, "bench_weapons: the humanoid ragdoll does not build\n");
        }
        mMesh->SetSkeleton(skeleton.Get());
    }

    void MakeProps(int count)
    {
        const Box crate(Vector3(-kCrateHalf, -kCrateHalf, -kCrateHalf), Vector3(kCrateHalf, kCrateHalf, kCrateHalf));
        mCrateMesh->mBounds = crate;
        mCrateShape->SetLocalBounds(crate);
        mResource->mMesh.Reset(mCrateMesh.Get());
        mResource->mCollision.Reset(mCrateShape.Get());
        mResource->mMass = 10.0f;
        mResource->mBounce = 0.2f;
        // Five rows of ten clear of the ramp (south-east) and the pillar.
        const float rows[] = {-0.8f, -0.35f, 0.1f, 1.9f, 2.5f};
        for (int i = 0; i < count; ++i)
        {
            auto* prop = RttiCast<PhysicsObjectInstance>(mResource->CreateInstance(mDatabase, false));
            prop->SetLocalTransform(At(Vector3(-3.6f + 0.8f * float(i % 10), rows[(i / 10) % 5], kCrateHalf + 0.01f)));
            prop->SetChanged();
            MsgInit init(prop, mDatabase);
            (void)prop->SendMessage(init);
            mDatabase->AddObject(prop);
            mProps.push_back(prop);
        }
    }

    void Drop(int index)
    {
        (void)mBodies[size_t(index)]->SetUp(mMesh.Get(), mRagdoll.Get(), At(mDrops[size_t(index)]), mBindPose);
    }

    GlobalContext mSaved;
    ObjectDatabase* mDatabase = nullptr;
    CollisionWorld mWorld;
    Counted<CollisionInstance> mRoom;
    Counted<PhysicsWorld> mPhysics{new PhysicsWorld()};
    Counted<RagdollResource> mRagdoll{new RagdollResource()};
    Counted<RegularSkinnedMeshResource> mMesh{new RegularSkinnedMeshResource()};
    Array<Matrix4x4> mBindPose;
    Counted<PhysicsObjectResource> mResource{new PhysicsObjectResource()};
    Counted<RegularStaticMeshResource> mCrateMesh{new RegularStaticMeshResource()};
    Counted<CollisionResourceBox> mCrateShape{new CollisionResourceBox()};
    std::vector<Counted<DeadHumanoidRagdoll>> mBodies;
    std::vector<Vector3> mDrops;
    std::vector<PhysicsObjectInstance*> mProps;
    size_t mNextHit = 0;
    long mFrame = 0;
    long mRedrops = 0;
    Clock::duration mBodiesTime{};
    Clock::duration mPropsTime{};
};

void SceneryFrame(benchmark::State& state)
{
    const int bodies = int(state.range(0));
    const int props = int(state.range(1));
    // Gone before the one-body room is made: both mount the disc and install their collision world.
    auto held = std::make_unique<Room>(bodies, props);
    Room& room = *held;
    if (!room.HasRoom())
    {
        state.SkipWithError("the sample room's collision is not on the disc");
        return;
    }
    Clock::duration whole{};
    Clock::duration worst{};
    long frames = 0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        room.Frame();
        const Clock::duration took = Clock::now() - start;
        whole += took;
        worst = std::max(worst, took);
        ++frames;
    }
    const double frameUs = frames > 0 ? std::chrono::duration<double, std::micro>(whole).count() / double(frames) : 0;
    state.counters["frame_us"] = frameUs;
    state.counters["worst_frame_us"] = std::chrono::duration<double, std::micro>(worst).count();
    state.counters["redrops"] = double(room.Redrops());
    state.counters["awake_props"] = double(room.AwakeProps());
    state.counters["bodies_share"] = room.BodiesShare();
    held.reset();
    if (bodies > 1 || props > 1)
    {
        Room one(1, 1);
        if (!one.HasRoom())
        {
            state.SkipWithError("the sample room's collision is not on the disc");
            return;
        }
        const double oneUs = MeanFrameMicroseconds(one, 2000);
        state.counters["one_each_frame_us"] = oneUs;
        state.counters["vs_one_each"] = oneUs > 0.0 ? frameUs / oneUs : 0.0;
    }
    state.SetLabel("dead bodies settling at 15 Hz and props resting and hit in the sample room, one thread");
}
BENCHMARK(SceneryFrame)->Args({20, 50})->Args({1, 1})->Unit(benchmark::kMicrosecond);

} // namespace
