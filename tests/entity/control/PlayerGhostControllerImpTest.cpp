/*
 * Checks what a player's ghost controller takes from the control state of its view. The fixture
 * makes two weapons, a player actor and a view, then picks the ghost from the top of the actor's
 * controllers. Update writes two of the view's buttons, sends the ghost one MsgUpdate and returns
 * the ghost's own state. With the grenade in hand, fire comes from the release of the view's
 * grenade button; with the rifle, buttons and movement pass through; without a view nothing does.
 */
#include "entity/control/PlayerGhostControllerImp.h"

#include "core/object/MsgBase.h"
#include "entity/control/ControlState.h"
#include "tests/entity/view/ViewTestSupport.h"

#include <gtest/gtest.h>

using actor_test::FireModeSpec;

namespace
{

class PlayerGhostTest : public ViewWorld
{
protected:
    PlayerGhostTest()
    {
        MakeWeaponResource("HandGrenade", {FireModeSpec{13, 1, 4, false}});
        MakeWeaponResource("Rifle", {FireModeSpec{1, 30, 90, false}});
        mActor = MakePlayerActor("Player", 0);
        mView = MakeView(mActor);
        // Fetched after MakeView, because making the view is what ties the ghost to it.
        mGhost = RttiCast<PlayerGhostControllerImp>(mActor->GetControllers().GetTop());
    }

    // One update: the view's input written as its pad would, then the ghost's MsgUpdate.
    const ControlState& Update(bool grenade, bool fire)
    {
        ControlState& input = mView->GetControlState();
        // Both buttons are written in every update, even when unchanged, since a press or a
        // release shows only between one write and the next. Whatever a test had put in these two
        // before is overwritten.
        input.mGrenadeThrow.Write(grenade);
        input.mPrimaryFire.Write(fire);
        MsgUpdate update;
        mGhost->SendMessage(update);
        return mGhost->GetConstControlState();
    }

    view_test::CharacterActor* mActor = nullptr;
    FirstPerson* mView = nullptr;
    PlayerGhostControllerImp* mGhost = nullptr;
};

} // namespace

TEST_F(PlayerGhostTest, TheViewConfiguresItsActorsGhostWithItself)
{
    ASSERT_NE(mGhost, nullptr);
    EXPECT_EQ(mGhost->GetKind(), ActorControllerImp::kKindPlayerGhost);
    EXPECT_EQ(mGhost->GetView(), mView);
    EXPECT_EQ(mGhost->GetActor(), mActor);
}

TEST_F(PlayerGhostTest, HoldingTheGrenadeTheBodyThrowsWhenTheViewsButtonIsReleasedNeverOnThePress)
{
    ASSERT_NE(mGhost, nullptr);
    ASSERT_TRUE(mActor->AddWeapon(String("HandGrenade"), 1, 0));
    ASSERT_TRUE(mActor->FirstWeaponIsType13());
    // The throw applies to the weapon in hand, so the grenade must be the current one, at index 0.
    ASSERT_EQ(mActor->GetCurrentWeaponIndex(), 0);
    // The throw lasts one update: the third row fires and the fourth, with the button still up,
    // does not. In the last two rows a press is followed at once by a release, which throws again,
    // and the view's fire button pressed in that same update makes no difference.
    const struct
    {
        bool mGrenade;
        bool mFire;
        bool mThrown;
    } updates[] = {
        {true, true, false},  // pressed (the view's fire button is not the grenade's)
        {true, false, false}, // held
        {false, false, true}, // released: the throw
        {false, false, false}, {true, false, false}, {false, true, true},
    };
    int i = 0;
    for (const auto& u : updates)
    {
        SCOPED_TRACE(i++);
        const ControlState& state = Update(u.mGrenade, u.mFire);
        EXPECT_EQ(state.mPrimaryFire.IsPressed(), u.mThrown);
        EXPECT_EQ(state.mPrimaryFire.IsHeld(), u.mThrown);
        EXPECT_FALSE(state.mSecondaryFire.IsHeld());
        EXPECT_FALSE(state.mReload.IsHeld());
    }
}

TEST_F(PlayerGhostTest, AnyOtherWeaponTakesTheViewsButtonsAndMovementAndNothingElse)
{
    ASSERT_NE(mGhost, nullptr);
    ASSERT_TRUE(mActor->AddWeapon(String("Rifle"), 30, 0));
    ControlState& input = mView->GetControlState();
    // Set straight on the view; Update touches only the grenade and fire buttons, so these values
    // are still there when the ghost reads them.
    input.mWeaponIndex = 1;
    input.mWantedStance = ControlState::kStanceCrouched;
    input.mPosture = ControlState::kPostureTactical;
    input.mForward = 0.5f;
    input.mStrafe = -0.25f;
    input.mMoveAux = 0.125f;
    input.mTurn = 0.75f;
    input.mSprint.Write(true);
    input.mUseButton.Write(true);
    input.mReload.Write(true);
    // Zoom and yaw get values other than zero, so that a copy would show against the zeros
    // expected below.
    input.mZoom = 0.9f;
    input.mYawInput = 2.0f;
    const ControlState& state = Update(false, true);
    EXPECT_TRUE(state.mPrimaryFire.IsPressed());
    EXPECT_TRUE(state.mReload.IsPressed());
    EXPECT_EQ(state.mWeaponIndex, 1);
    EXPECT_EQ(state.mWantedStance, ControlState::kStanceCrouched);
    EXPECT_EQ(state.mPosture, ControlState::kPostureTactical);
    EXPECT_EQ(state.mForward, 0.5f);
    EXPECT_EQ(state.mStrafe, -0.25f);
    EXPECT_EQ(state.mMoveAux, 0.125f);
    EXPECT_EQ(state.mTurn, 0.75f);
    EXPECT_TRUE(state.mSprint.IsHeld());
    EXPECT_TRUE(state.mUseButton.IsHeld());
    // Not the view's to give: zoom and aim stay the ghost's own.
    EXPECT_EQ(state.mZoom, 0.0f);
    EXPECT_EQ(state.mYawInput, 0.0f);
}

TEST_F(PlayerGhostTest, WithoutAViewNothingIsCopied)
{
    ASSERT_NE(mGhost, nullptr);
    // Giving the ghost an actor alone drops its view, as the next line confirms. The view's
    // forward of 1 and its pressed fire button then have no way into the ghost's state.
    mGhost->SetControlled(mActor);
    ASSERT_EQ(mGhost->GetView(), nullptr);
    mView->GetControlState().mForward = 1.0f;
    EXPECT_EQ(Update(false, true).mForward, 0.0f);
    EXPECT_FALSE(mGhost->GetConstControlState().mPrimaryFire.IsHeld());
}
