// 100 humanoids walking on humanoid movers over a floor of two materials: players' bodies sliding an ellipsoid (mode 1)
// with gravity, each move scaled by the ground's speed modifiers, the surfaces found under every body (a box query of
// the collision world per move), a contact effect per body and material, and footsteps with their sound and dust.
// One iteration is one frame of the movers (Update of each, then UpdateWaypoint of each) and of the particle manager
// that lets the finished dust go, on one thread. The same humanoids on plain actor movers run in the same iterations,
// so that "ratio" (humanoid over plain) holds however loaded the machine is. The target is the humanoid frame under
// 1.5 ms. (The ground snap of AI soldiers, mode 2, leaves a body 0.01 m above the ground, out of reach of the surface
// box, so it would find no materials: the sliding mode is the one that walks on them.)

#include "base/math/Box.h"
#include "base/math/Quaternion.h"
#include "bench/entity/EntityBenchGameSystem.h"
#include "collision/resources/CollisionResourceBox.h"
#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/world/GameSoundPlayerService.h"
#include "effects/particles/ParticleSystemManager.h"
#include "effects/particles/ParticleSystemResource.h"
#include "entity/EntityLibrary.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/EntityManager.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/movers/ActorMover.h"
#include "entity/movers/HumanoidActorMover.h"
#include "entity/services/GameSystemService.h"
#include "sound/SoundResource.h"
#include "tests/support/RecordingMoverServices.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace
{

constexpr int kWalkers = 100;
constexpr float kDt = 1.0f / 30.0f;
constexpr float kPi = 3.14159265f;
// 1.5 m/s: a footstep about every 1.2 s of walking on the slower ground.
constexpr float kStride = 1.5f * kDt;
constexpr uint16_t kStone = 1;
constexpr uint16_t kMud = 2;

using Clock = std::chrono::steady_clock;

class WalkingHumanoid : public HumanoidActor
{
    DROVMARK_DECLARE_CLASS(WalkingHumanoid)
};

DROVMARK_DEFINE_CLASS(WalkingHumanoid, HumanoidActor) {}

// The walk both kinds of mover take in place of the animation's root motion: straight ahead, turning about at the
// edge of the floor.
template <typename Base>
class WalkingMover : public Base
{
public:
    void TakeMotion(Vector3& translation, Quaternion& rotation) override
    {
        const float yaw = this->mEntity->GetYaw();
        translation = Vector3(-std::sin(yaw) * kStride, std::cos(yaw) * kStride, 0.0f);
        const Vector3 at = this->mEntity->GetPosition();
        rotation = std::fabs(at.x) > 9.0f || std::fabs(at.y) > 9.0f ? Quaternion(0.0f, 0.0f, 1.0f, 0.0f)
                                                                    : Quaternion::Identity;
    }
};

// Footsteps are counted, never played: no handle comes back, so no entity keeps a sound.
class CountingSoundPlayer : public GameSoundPlayerService
{
public:
    int CreateInstance(WorldNode*, const Matrix4x4&, SoundResource*, int, bool) override
    {
        ++mStarted;
        return kNoHandle;
    }
    void DestroyInstance(int) override {}
    int GetInstanceGroup(int) override { return -1; }
    SoundResource* GetInstanceResource(int) override { return nullptr; }
    bool IsInstanceActive(int) override { return false; }
    void ReleaseInstance(int* handle) override { *handle = kNoHandle; }
    void RemoveOwner(CoreObject*) override {}
    void ReplaceOwner(CoreObject*, CoreObject*) override {}

    long mStarted = 0;
};

// A 20 m floor, stone on the left half and mud on the right, and two crowds of humanoids on it: one on humanoid
// movers, one on plain actor movers.
class WalkingFloor
{
public:
    WalkingFloor() : mSaved(gGlobalContext)
    {
        ObjectReferenceTracker::Reset();
        RegisterEntity();
        (void)ClassRegistry::RegisterClass(&WalkingHumanoid::StaticClassDescriptor);
        mDatabase = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
        gGlobalContext.mCollisionInterface = &mWorld;
        mGame.mSoundPlayer = &mSounds;
        mGame.mEntityManager =
            static_cast<EntityManager*>(mDatabase->FindManagerOfClass(&EntityManager::StaticClassDescriptor));
        mParticles = static_cast<ParticleSystemManager*>(
            mDatabase->FindManagerOfClass(&ParticleSystemManager::StaticClassDescriptor));
        mPreviousGame = GameSystemService::Install(&mGame);
        AddFloor(Box(Vector3(-10.0f, -10.0f, -1.0f), Vector3(0.0f, 10.0f, 0.0f)), kStone);
        AddFloor(Box(Vector3(0.0f, -10.0f, -1.0f), Vector3(10.0f, 10.0f, 0.0f)), kMud);
        mDust.Reset(new ParticleSystemResource());
        mSplash.Reset(new ParticleSystemResource());
        mStep.Reset(new SoundResource());
        for (uint16_t type : {kStone, kMud})
        {
            RecordingMaterialInfo::Material& material =
                mMaterials.AddMaterial(type, type == kStone ? 1.0f : 0.6f, 0.8f, 0.5f);
            material.mMovementParticles[1] = mDust;
            material.mMovementSound[1] = mStep;
            if (type == kMud)
            {
                material.mContactParticles[1] = mSplash;
            }
        }
        for (int i = 0; i < kWalkers; ++i)
        {
            mHumanoidMovers.push_back(Walker(new WalkingMover<HumanoidActorMover>(), i));
            mActorMovers.push_back(Walker(new WalkingMover<ActorMover>(), i));
        }
    }

    ~WalkingFloor()
    {
        mHumanoidMovers.clear();
        mActorMovers.clear();
        mDatabase->RemoveAllObjects();
        delete mDatabase;
        for (Counted<CollisionInstance>& floor : mFloors)
        {
            mWorld.Remove(floor.Get());
        }
        GameSystemService::Install(mPreviousGame);
        gGlobalContext.Assign(mSaved);
        ObjectReferenceTracker::Destroy();
    }

    // One frame of the movers, as the mover manager runs them, and of the particles.
    template <typename Mover>
    static void Frame(std::vector<Counted<Mover>>& movers)
    {
        for (Counted<Mover>& mover : movers)
        {
            mover->Update(kDt);
        }
        for (Counted<Mover>& mover : movers)
        {
            mover->UpdateWaypoint();
        }
    }

    void StepParticles() { mParticles->Update(kDt); }

    std::vector<Counted<ActorMover>> mHumanoidMovers;
    std::vector<Counted<ActorMover>> mActorMovers;
    CountingSoundPlayer mSounds;
    EntityBenchGameSystem mGame;

private:
    void AddFloor(const Box& box, uint16_t material)
    {
        Counted<CollisionResourceBox> resource(new CollisionResourceBox());
        resource->SetLocalBounds(box);
        resource->SetMaterialType(material);
        Counted<CollisionInstance> floor(new CollisionInstance());
        floor->SetResource(resource.Get(), kAttributeReasonDefault);
        floor->SetLocalTransform(Matrix4x4::Identity);
        floor->SetChanged();
        mWorld.Add(floor.Get());
        mFloors.push_back(floor);
    }

    // A Draskari player's body in a ten by ten grid, facing every way, on the mover.
    Counted<ActorMover> Walker(ActorMover* mover, int i)
    {
        SendCreateCallback callback(mDatabase);
        auto* humanoid =
            RttiCast<HumanoidActor>(ClassRegistry::CreateObject(&WalkingHumanoid::StaticClassDescriptor, callback));
        mDatabase->AddObject(humanoid);
        const Vector3 at(-9.0f + 2.0f * float(i % 10), -9.0f + 2.0f * float(i / 10), 0.05f);
        const float yaw = 2.0f * kPi * float((i * 37) % 100) / 100.0f;
        humanoid->SetPlacement(at, Quaternion(0.0f, 0.0f, std::sin(yaw * 0.5f), std::cos(yaw * 0.5f)));
        MsgInit init(nullptr, mDatabase);
        humanoid->SendMessage(init);
        // After its initialisation, which gives the entity its own faction.
        humanoid->SetFlags(humanoid->GetFlags() | kEntityPlayer | kEntityDraskari);
        humanoid->OnMoved();
        Counted<ActorMover> held(mover);
        held->AttachTo(humanoid);
        // The plain actor mover slides with gravity, as the humanoid mover sets it for a player.
        held->mMoveMode = ActorMover::kSlide;
        held->mGravity = 1;
        return held;
    }

    GlobalContext mSaved;
    CollisionWorld mWorld;
    std::vector<Counted<CollisionInstance>> mFloors;
    RecordingMaterialInfo mMaterials;
    Counted<ParticleSystemResource> mDust;
    Counted<ParticleSystemResource> mSplash;
    Counted<SoundResource> mStep;
    GameSystemService* mPreviousGame = nullptr;
    ObjectDatabase* mDatabase = nullptr;
    ParticleSystemManager* mParticles = nullptr;
};

void HumanoidMoverFrame(benchmark::State& state)
{
    WalkingFloor floor;
    // Two seconds of walking first: footsteps have come and their dust is finishing.
    for (int frame = 0; frame < 60; ++frame)
    {
        WalkingFloor::Frame(floor.mHumanoidMovers);
        WalkingFloor::Frame(floor.mActorMovers);
        floor.StepParticles();
    }
    const long stepsBefore = floor.mSounds.mStarted;
    Clock::duration humanoid{};
    Clock::duration plain{};
    long frames = 0;
    for (auto _ : state)
    {
        Clock::time_point start = Clock::now();
        WalkingFloor::Frame(floor.mHumanoidMovers);
        floor.StepParticles();
        humanoid += Clock::now() - start;
        start = Clock::now();
        WalkingFloor::Frame(floor.mActorMovers);
        plain += Clock::now() - start;
        ++frames;
    }
    const double humanoidUs = frames > 0 ? std::chrono::duration<double, std::micro>(humanoid).count() / frames : 0.0;
    const double plainUs = frames > 0 ? std::chrono::duration<double, std::micro>(plain).count() / frames : 0.0;
    state.counters["humanoid_frame_us"] = humanoidUs;
    state.counters["plain_frame_us"] = plainUs;
    state.counters["ratio"] = plainUs > 0.0 ? humanoidUs / plainUs : 0.0;
    // That the humanoids do walk with footsteps: per frame, over the crowd.
    state.counters["footsteps_per_frame"] =
        frames > 0 ? double(floor.mSounds.mStarted - stepsBefore) / double(frames) : 0.0;
    state.SetLabel("one frame of 100 humanoids on humanoid movers (and on plain actor movers), one thread");
}
BENCHMARK(HumanoidMoverFrame)->Unit(benchmark::kMicrosecond);

} // namespace
