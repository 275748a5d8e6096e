// One local player's first-person view among 100 third-person soldiers in the sample room. The soldiers are the
// game's third-person humanoids on the disc's soldier, each holding the disc's rifle, whose third-person model set
// gives the speed mapping: every frame their control state asks them to walk (a fifth of them strafe, every seventh
// turns on the spot now and then), so that their movement control, posture, animation conditions and events run,
// with the bone groups of their animation detail set for distances from 8 to 40 m. The player is the disc's
// "Soldier_3rd" with its view and pad controller; the pad walks, turns and holds the fire button. One iteration is
// one frame in the game's order on one thread: the pad controller, the entity manager's update pass, the view's
// update, phase 0 of both, the late pass, the movers, the post pass, the view's phase 3, the view pass and the final
// phases. Targets: the view (its controller, update and two phases) under 50 us, and the soldiers (the rest of the
// frame) under 1.5 ms; "view_us" and "soldiers_us" are both timed in the same frames, and SoldierRoomFrame of the
// same program is the peer: the same crowd as plain humanoids.

#include "bench/entity/SoldierRoom.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "entity/control/ControlState.h"
#include "entity/control/PadKeys.h"
#include "entity/core/EntityFlags.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/humanoid/HumanoidActorResource.h"
#include "entity/humanoid/SpeedMapping.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "entity/services/WeaponLookupService.h"
#include "entity/view/FirstPerson.h"
#include "tests/support/RecordingServices.h"
#include "weapons/WeaponLookup.h"
#include "weapons/WeaponModelSetResource.h"
#include "weapons/WeaponsLibrary.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

using Clock = SoldierRoom::Clock;
constexpr float kDt = SoldierRoom::kDt;

class ThirdPersonRoom
{
public:
    ThirdPersonRoom()
    {
        RegisterWeapons();
        mPreviousLookup = WeaponLookupService::Install(&WeaponLookup::Instance());
        mPreviousMapping = SpeedMappingService::Install(&WeaponLookup::Instance());
        mReady = mRoom.mReady && mRoom.LoadDiscFile("weapons/weapons") && MakeSoldiers() && MakePlayer();
    }
    ~ThirdPersonRoom()
    {
        SpeedMappingService::Install(mPreviousMapping);
        WeaponLookupService::Install(mPreviousLookup);
    }
    ThirdPersonRoom(const ThirdPersonRoom&) = delete;
    ThirdPersonRoom& operator=(const ThirdPersonRoom&) = delete;

    // One frame; the view's parts timed into mViewTime.
    void Frame()
    {
        ++mFrames;
        SoldierRoom::FrameHooks hooks;
        hooks.mControllers = [this]
        {
            Steer();
            Timed(
                [this]
                {
                    mUpdate.mTime += kDt;
                    mUpdate.mDelta = kDt;
                    mServices.mPadManager.mPads[0].mNext = 0;
                    mPad->SendMessage(mUpdate);
                });
        };
        hooks.mAfterUpdate = [this] { Timed([this] { mView->Update(kDt); }); };
        hooks.mAfterPhaseZero = [this] { Timed([this] { mView->UpdatePhase(0, kDt); }); };
        hooks.mAfterPost = [this] { Timed([this] { mView->UpdatePhase(3, kDt); }); };
        mRoom.Frame(hooks);
        mServices.mTranscript.Clear();
    }

    bool mReady = false;
    RecordingServices mServices;
    SoldierRoom mRoom;
    Clock::duration mViewTime{};
    HumanoidActor* mPlayer = nullptr;

private:
    template <typename Part>
    void Timed(Part&& part)
    {
        const Clock::time_point start = Clock::now();
        part();
        mViewTime += Clock::now() - start;
    }

    // The rifle in every soldier's hands, an AI controller whose control state the frame writes, and the bone groups
    // of 8, 20 and 40 m in turn.
    bool MakeSoldiers()
    {
        LinkWeaponModelSets();
        bool armed = true;
        mRoom.PlaceSoldiers(&ThirdPersonHumanoidActor::StaticClassDescriptor,
                            [&](HumanoidActor& soldier, int index)
                            {
                                // An AI soldier's controller, whose control state stands in for the AI's.
                                soldier.SetFlags(soldier.GetFlags() | kEntityAI);
                                if (soldier.GetControllers().IsEmpty())
                                {
                                    soldier.GetControllers().PushDefault(String("ThirdPersonHumanoidActor"));
                                }
                                armed = soldier.AddWeapon(String("Rifle"), 30, 90) && armed;
                                soldier.SelectWeapon(0);
                                const float distances[] = {8.0f, 20.0f, 40.0f};
                                soldier.SetAnimationLodDistance(distances[index % 3]);
                            });
        if (!armed)
        {
            std::fprintf(stderr, "bench_entity: the disc's rifle cannot be given to the soldiers\n");
        }
        return armed;
    }

    // The player's soldier in the middle of the room with its view; the pad walks forward and to the right, turns
    // and holds the primary fire button.
    bool MakePlayer()
    {
        HumanoidActorResource* resource = mRoom.FindResource("Soldier_3rd");
        if (resource == nullptr && !mRoom.LoadDiscFile("chars/hands/hands_entity"))
        {
            return false;
        }
        resource = resource != nullptr ? resource : mRoom.FindResource("Soldier_3rd");
        if (resource == nullptr)
        {
            std::fprintf(stderr, "bench_entity: no player's soldier \"Soldier_3rd\" on the disc\n");
            return false;
        }
        ObjectDatabase* database = mRoom.mDatabase;
        mServices.mPadManager.mPads[0].mReadings = {ScriptedPad::Make(0.5f, -0.8f, -0.6f, 0.2f, {PadKeys::kR1})};
        AddToDatabaseCallback callback(database);
        mPlayer = RttiCast<HumanoidActor>(
            ClassRegistry::CreateObject(&ThirdPersonHumanoidActor::StaticClassDescriptor, callback));
        mPlayer->SetFlags(kEntityPlayer | kEntityLocalPlayer);
        mPlayer->SetResource(resource);
        mPlayer->SetPlacement(Vector3(0.0f, 0.0f, 0.0f), Quaternion::Identity);
        MsgInit actorInit(nullptr, database);
        mPlayer->SendMessage(actorInit);
        mView = RttiCast<FirstPerson>(ClassRegistry::CreateObject(&FirstPerson::StaticClassDescriptor, callback));
        mRoom.mGame.mPlayers.push_back({mPlayer, mView});
        mRoom.mGame.mProfile = &mProfile;
        mView->SetOwner(mPlayer);
        MsgInit viewInit(nullptr, database);
        mView->SendMessage(viewInit);
        mPad = mView->GetControllers().GetTop();
        return mPad != nullptr;
    }

    // Every soldier walks; a fifth strafe, and every seventh turns to a new heading every two seconds.
    void Steer()
    {
        mRoom.Steer();
        for (size_t i = 0; i < mRoom.mSoldiers.size(); ++i)
        {
            ActorControllerImp* controller = mRoom.mSoldiers[i]->GetControllers().GetTop();
            if (controller == nullptr)
            {
                continue;
            }
            ControlState& control = controller->GetControlState();
            const bool strafe = i % 5 == 4;
            control.mForward = 0.4f + 0.1f * float(i % 6);
            control.mMoving.mDown = strafe ? 0 : 1;
            control.mAuxPairA.mDown = strafe ? 1 : 0;
            control.mStrafe = strafe ? float(1 + i % 3) : 0.0f;
            control.mTurnToHeading = i % 7 == 0 && mFrames % 60 == int(i % 60) ? 1 : 0;
            control.mTargetSlot = -1;
        }
    }

    WeaponLookupService* mPreviousLookup = nullptr;
    SpeedMappingService* mPreviousMapping = nullptr;
    RecordingPlayerProfile mProfile;
    FirstPerson* mView = nullptr;
    ActorControllerImp* mPad = nullptr;
    MsgUpdate mUpdate;
    int mFrames = 0;
};

void ThirdPersonRoomFrame(benchmark::State& state)
{
    auto level = std::make_unique<ThirdPersonRoom>();
    if (!level->mReady)
    {
        state.SkipWithError("the sample disc's room, soldier, rifle or player's soldier is missing");
        return;
    }
    // A second first, so that the crowd has spread and every mover, posture and animation is in its steady state.
    for (int frame = 0; frame < 30; ++frame)
    {
        level->Frame();
    }
    level->mViewTime = {};
    Clock::duration whole{};
    long frames = 0;
    double walked = 0.0;
    std::vector<Vector3> before;
    for (auto _ : state)
    {
        state.PauseTiming();
        before.clear();
        for (HumanoidActor* soldier : level->mRoom.mSoldiers)
        {
            before.push_back(soldier->GetPosition());
        }
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        level->Frame();
        whole += Clock::now() - start;
        ++frames;
        state.PauseTiming();
        for (size_t i = 0; i < before.size(); ++i)
        {
            walked += double((level->mRoom.mSoldiers[i]->GetPosition() - before[i]).Length());
        }
        state.ResumeTiming();
    }
    // Soldiers whose rifle's model set gave them a speed mapping and who walk by it at the end.
    int mapped = 0;
    for (HumanoidActor* soldier : level->mRoom.mSoldiers)
    {
        auto* body = static_cast<ThirdPersonHumanoidActor*>(soldier);
        mapped += body->GetSpeedMapping() != nullptr && body->GetMappedSpeed() > 0.0f ? 1 : 0;
    }
    state.counters["mapped_walkers"] = double(mapped);
    const double wholeUs = std::chrono::duration<double, std::micro>(whole).count();
    const double viewUs = std::chrono::duration<double, std::micro>(level->mViewTime).count();
    state.counters["view_us"] = frames > 0 ? viewUs / double(frames) : 0.0;
    state.counters["soldiers_us"] = frames > 0 ? (wholeUs - viewUs) / double(frames) : 0.0;
    state.counters["view_share"] = wholeUs > 0.0 ? viewUs / wholeUs : 0.0;
    state.counters["soldiers"] = double(level->mRoom.mSoldiers.size());
    // The soldiers' mean speed (m/s): that the crowd does walk under its speed mapping.
    state.counters["walk_speed"] =
        frames > 0 ? walked / double(level->mRoom.mSoldiers.size()) / (double(frames) * double(kDt)) : 0.0;
    state.SetLabel("one player's view among 100 third-person soldiers walking in the sample room, one thread");
}
BENCHMARK(ThirdPersonRoomFrame)->Unit(benchmark::kMicrosecond);

} // namespace
