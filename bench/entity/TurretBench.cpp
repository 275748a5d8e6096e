// Ten turrets in the sample room, on the disc's soldier and each holding the disc's rifle: every frame their control
// state swings the aim heading round (so the heading wraps) and the pitch up and down, and holds the primary fire
// (an empty clip filled at once), so that the aim, the weapon nodes that turn the rifle's fire modes along the aim, the
// shots, the hit timer, the stimuli and the animation run. One iteration is one frame of the room's entity steps on one
// thread (the update pass, phase 0, the late pass, the movers, the post pass with the fire modes' step, the view pass
// and the final phases). "frame_us" is the frame; the peer, timed in the same run, is the same ten turrets standing
// idle (no aim input, no fire): "firing_over_idle" is their ratio. The target is well under a millisecond per frame.

#include "bench/entity/SoldierRoom.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "entity/control/ActorControllerImp.h"
#include "entity/control/ControlState.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/EntityManager.h"
#include "entity/core/ObjectMoverManager.h"
#include "entity/humanoid/HumanoidActorResource.h"
#include "entity/services/WeaponFunctionService.h"
#include "entity/services/WeaponInstanceService.h"
#include "entity/services/WeaponLookupService.h"
#include "entity/vehicles/TurretActor.h"
#include "weapons/WeaponLookup.h"
#include "weapons/WeaponModelSetResource.h"
#include "weapons/WeaponsLibrary.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

using Clock = SoldierRoom::Clock;
constexpr int kTurrets = 10;
constexpr float kDt = SoldierRoom::kDt;

class TurretRoom
{
public:
    TurretRoom()
    {
        RegisterWeapons();
        mPreviousLookup = WeaponLookupService::Install(&WeaponLookup::Instance());
        mReady = mRoom.mReady && mRoom.LoadDiscFile("weapons/weapons") && MakeTurrets();
        if (mReady)
        {
            mMovers = static_cast<ObjectMoverManager*>(
                mRoom.mDatabase->FindManagerOfClass(&ObjectMoverManager::StaticClassDescriptor));
        }
    }
    ~TurretRoom() { WeaponLookupService::Install(mPreviousLookup); }
    TurretRoom(const TurretRoom&) = delete;
    TurretRoom& operator=(const TurretRoom&) = delete;

    // One frame: the turrets' input, then the entity steps.
    void Frame(bool firing)
    {
        ++mFrames;
        for (size_t i = 0; i < mTurrets.size(); ++i)
        {
            ActorControllerImp* controller = mTurrets[i]->GetControllers().GetTop();
            if (controller == nullptr)
            {
                continue;
            }
            ControlState& control = controller->GetControlState();
            control.mAbsoluteAim = 0;
            control.mYawInput = firing ? 1.0f : 0.0f;
            control.mPitchInput = firing ? std::sin(0.05f * float(mFrames + int(i))) : 0.0f;
            control.mPrimaryFire.mWasDown = control.mPrimaryFire.mDown;
            control.mPrimaryFire.mDown = firing ? 1 : 0;
            // An empty clip is filled at once: the turrets have no spare pool of their own to reload from, and the
            // benchmark measures firing, not reloading.
            WeaponInstanceService* weapon = mTurrets[i]->GetCurrentWeapon();
            WeaponFunctionService* mode = weapon != nullptr ? weapon->FindFireMode(0) : nullptr;
            if (mode != nullptr && mode->GetClipCount() == 0)
            {
                mode->SetClipCount(mode->GetClipSize());
            }
        }
        mRoom.mSounds.mNow += kDt;
        mRoom.mGame.mTime += kDt;
        EntityManager* manager = mRoom.mManager;
        manager->UpdatePass(kDt);
        manager->PhaseZeroPass(kDt);
        manager->LatePass(kDt);
        if (mMovers != nullptr)
        {
            mMovers->Update(kDt);
        }
        manager->PostPass(kDt);
        // The game's post pass steps every fire mode once: that is where the shots leave.
        mUpdate.mTime = mRoom.mGame.mTime;
        mUpdate.mDelta = kDt;
        for (TurretActor* turret : mTurrets)
        {
            WeaponInstanceService* weapon = turret->GetCurrentWeapon();
            for (int i = 0; weapon != nullptr && i < weapon->GetFireModeCount(); ++i)
            {
                (void)weapon->GetFireMode(i)->SendMessage(mUpdate);
            }
        }
        manager->ViewPass(kDt);
        manager->FinalPhasePass(kDt);
    }

    // Shots fired by every turret's rifle since it was given.
    long Shots() const
    {
        long shots = 0;
        for (TurretActor* turret : mTurrets)
        {
            WeaponInstanceService* weapon = turret->GetCurrentWeapon();
            WeaponFunctionService* mode = weapon != nullptr ? weapon->FindFireMode(0) : nullptr;
            shots += mode != nullptr ? mode->GetShotCount() : 0;
        }
        return shots;
    }

    bool mReady = false;
    SoldierRoom mRoom;
    std::vector<TurretActor*> mTurrets;

private:
    // Ten turrets along the room's back wall, facing into it, each with the rifle and ammunition for the run.
    bool MakeTurrets()
    {
        LinkWeaponModelSets();
        HumanoidActorResource* resource = mRoom.FindResource("Soldier");
        if (resource == nullptr)
        {
            std::fprintf(stderr, "bench_entity: no soldier \"Soldier\" on the disc for the turrets\n");
            return false;
        }
        bool armed = true;
        for (int i = 0; i < kTurrets; ++i)
        {
            SendCreateCallback callback(mRoom.mDatabase);
            auto* turret =
                RttiCast<TurretActor>(ClassRegistry::CreateObject(&TurretActor::StaticClassDescriptor, callback));
            mRoom.mDatabase->AddObject(turret);
            turret->SetResource(resource);
            turret->SetPlacement(Vector3(-3.0f + 0.65f * float(i), 2.0f, 0.0f), Quaternion::Identity);
            MsgInit init(nullptr, mRoom.mDatabase);
            turret->SendMessage(init);
            turret->EnsureMover();
            // An AI controller without an agent keeps the control state the frame writes, standing in for the AI.
            turret->SetFlags(turret->GetFlags() | kEntityAI);
            if (turret->GetControllers().IsEmpty())
            {
                turret->GetControllers().PushDefault(String("TurretActor"));
            }
            turret->SetAimHeadingRangeDegrees(FloatRange(-180.0f, 180.0f));
            armed = turret->AddWeapon(String("Rifle"), 30, 100000) && armed;
            turret->SelectWeapon(0);
            turret->SetAnimationLodDistance(20.0f);
            mRoom.mManager->RefreshKdRecord(turret->GetKdRecord());
            mTurrets.push_back(turret);
        }
        mRoom.mManager->RebuildTree();
        if (!armed)
        {
            std::fprintf(stderr, "bench_entity: the disc's rifle cannot be given to the turrets\n");
        }
        return armed;
    }

    WeaponLookupService* mPreviousLookup = nullptr;
    ObjectMoverManager* mMovers = nullptr;
    MsgUpdate mUpdate;
    int mFrames = 0;
};

void TurretRoomFrame(benchmark::State& state)
{
    auto level = std::make_unique<TurretRoom>();
    if (!level->mReady)
    {
        state.SkipWithError("the sample disc's room, soldier or rifle is missing");
        return;
    }
    for (int frame = 0; frame < 30; ++frame)
    {
        level->Frame(true);
    }
    const long shotsBefore = level->Shots();
    Clock::duration firing{};
    Clock::duration idle{};
    long frames = 0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        level->Frame(true);
        firing += Clock::now() - start;
        ++frames;
        state.PauseTiming();
        // The peer frame: the same turrets, idle.
        const Clock::time_point idleStart = Clock::now();
        level->Frame(false);
        idle += Clock::now() - idleStart;
        state.ResumeTiming();
    }
    const double frameUs =
        frames > 0 ? std::chrono::duration<double, std::micro>(firing).count() / double(frames) : 0.0;
    const double idleUs = frames > 0 ? std::chrono::duration<double, std::micro>(idle).count() / double(frames) : 0.0;
    state.counters["turrets"] = double(level->mTurrets.size());
    state.counters["frame_us"] = frameUs;
    state.counters["idle_us"] = idleUs;
    state.counters["firing_over_idle"] = idleUs > 0.0 ? frameUs / idleUs : 0.0;
    // That they do fire: shots per firing frame, all turrets together.
    state.counters["shots_per_frame"] = frames > 0 ? double(level->Shots() - shotsBefore) / double(frames) : 0.0;
    state.SetLabel("one frame of 10 turrets aiming and firing in the sample room, one thread");
}
BENCHMARK(TurretRoomFrame)->Unit(benchmark::kMicrosecond);

} // namespace
