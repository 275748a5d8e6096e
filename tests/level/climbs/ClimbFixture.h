#pragma once

#include "base/math/Quaternion.h"
#include "entity/actor/ActorAction.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/control/ControlState.h"
#include "entity/control/DummyControllerImp.h"
#include "entity/core/EntityFlags.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "entity/movers/ActorMover.h"
#include "entity/view/FirstPerson.h"
#include "level/climbs/ClimbAction.h"
#include "level/use/Heading.h"
#include "tests/level/LevelObjectFixture.h"
#include "tests/level/use/ScriptedHands.h"
#include "tests/level/use/UseTestWeapon.h"

#include <memory>
#include <utility>

// A climber for the ladder and rope climbs: a local player's humanoid with its mover, a first-person view whose
// controller the test writes, one weapon with aim limits, and the scripted hands, which hold both climbs' sets.
class ClimbFixture : public LevelObjectFixture
{
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    ClimbFixture()
    {
        mHands.mModelSets["Ladder.Hands"] = true;
        mHands.mModelSets["Rope.Hands"] = true;
    }

    HumanoidActor* MakeClimber(uint32_t character, const Vector3& position, float heading, bool withView = true)
    {
        auto* user = Make<ThirdPersonHumanoidActor>("Climber");
        user->SetFlags(kEntityPlayer | kEntityLocalPlayer | character);
        user->SetBinding(std::make_unique<ModelSetBinding>(user));
        if (withView)
        {
            mView = Make<FirstPerson>("View");
            mView->SetOwner(user);
            mView->GetControllers().Push(&DummyControllerImp::StaticClassDescriptor);
            mServices.mGameSystem.mPlayers.push_back(GamePlayerEntry{user, mView, -1});
        }
        user->EnsureMover();
        (void)user->Teleport(position, RotationAboutVertical(heading), true);
        mWeapon = new UseTestWeapon();
        mWeapon->mResource.Reset(Make<LevelBoxEntity>("Rifle"));
        mWeapon->mLimits.mHeadingRange[0] = -0.5f;
        mWeapon->mLimits.mHeadingRange[1] = 0.5f;
        mWeapon->mLimits.mPitchRange[0] = -0.25f;
        mWeapon->mLimits.mPitchRange[1] = 0.75f;
        (void)user->InsertWeapon(mWeapon, -1);
        user->SelectWeapon(0);
        return user;
    }
    ActorMover* MoverOf(HumanoidActor* user) const { return RttiCast<ActorMover>(user->GetMover()); }
    // The walk input of the view's controller: forward above 0.5 is up, below -0.5 down, 0 none.
    void Walk(float forward)
    {
        ControlState& control = mView->GetControlState();
        control.mMoving.mDown = forward != 0.0f ? 1 : 0;
        control.mForward = forward;
    }
    void Turn(float turn) { mView->GetControlState().mTurn = turn; }
    // Updates until the action leaves the state (at most the count); the updates taken.

    // The climb a fresh Action press at the climbable starts.
    template <typename Climb, typename Climbable>
    std::unique_ptr<Climb> StartClimb(Climbable* climbable, HumanoidActor* user, uint32_t usableAs)
    {
        ControlState pressed;
        pressed.mUseButton.mDown = 1;
        auto* climb = dynamic_cast<Climb*>(climbable->InteractionHook5(user, int(usableAs), pressed));
        EXPECT_NE(climb, nullptr);
        return std::unique_ptr<Climb>(climb);
    }
    // Start, the stow and the mount (both of length 0) and the switch to the climb's set: climbing.
    void ToClimb(ClimbAction& climb, int32_t climbing)
    {
        ASSERT_TRUE(climb.Update(kFrame));
        mHands.mCurrentLength = 0.0f;
        mHands.mOwnLength = 0.0f;
        (void)climb.HandleAnimationEvent(String("Begin Stow"), true);
        ASSERT_TRUE(climb.Update(kFrame));
        ASSERT_TRUE(climb.Update(kFrame));
        mHands.mUseAnimationCurrent = true;
        ASSERT_TRUE(climb.Update(kFrame));
        ASSERT_TRUE(climb.Update(kFrame));
        ASSERT_TRUE(climb.Update(kFrame));
        ASSERT_EQ(climb.GetState(), climbing);
    }

    ScriptedHands mHands;
    FirstPerson* mView = nullptr;
    UseTestWeapon* mWeapon = nullptr;
};
