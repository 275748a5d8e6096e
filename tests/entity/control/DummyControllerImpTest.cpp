/*
 * Checks that a dummy controller freezes the input: the state it takes over and the state after
 * each update equal a reset one, except for the weapon index. The test makes the dummy through the
 * class registry and drives it with TakeOver and update messages, without a stack.
 */
#include "entity/control/DummyControllerImp.h"

#include "base/containers/Counted.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "entity/control/ControlState.h"
#include "tests/entity/ControllerTestClasses.h"

#include <gtest/gtest.h>

namespace
{

using DummyControllerTest = ControllerFixture;

// The state equals a reset one in the fields a reset decides, the weapon aside.
bool IsResetButForTheWeapon(const ControlState& state)
{
    // A default-constructed state is the reference, so the check follows the reset values if they
    // change. Buttons are compared with zero, and the primary fire's previous state too, so that
    // no release is left to be seen.
    ControlState reset;
    reset.mWeaponIndex = state.mWeaponIndex;
    return state.mWantedStance == reset.mWantedStance && state.mPosture == reset.mPosture &&
           state.mForward == reset.mForward && state.mStrafe == reset.mStrafe && state.mTurn == reset.mTurn &&
           state.mMoving.mDown == 0 && state.mPrimaryFire.mDown == 0 && state.mPrimaryFire.mWasDown == 0 &&
           state.mSprint.mDown == 0 && state.mYawInput == reset.mYawInput && state.mAbsoluteAim == 0 &&
           state.mTargetSlot == reset.mTargetSlot && state.mZoom == reset.mZoom;
}

} // namespace

TEST_F(DummyControllerTest, ItKeepsTheWeaponItWasGivenWithEverythingElseResetEveryUpdate)
{
    SendCreateInitCallback callback(mDatabase);
    Counted<DummyControllerImp> dummy(RttiCast<DummyControllerImp>(
        ClassRegistry::CreateObject(&DummyControllerImp::StaticClassDescriptor, callback)));
    ASSERT_NE(dummy, nullptr);
    ControlState previous;
    // The index must survive, while the fields set below it differ from their reset values and so
    // show whether they were cleared.
    previous.mWeaponIndex = 2;
    previous.mForward = 1.0f;
    previous.mWantedStance = ControlState::kStanceProne;
    previous.mPrimaryFire.Write(true);
    previous.mZoom = 0.5f;
    dummy->TakeOver(previous);
    EXPECT_EQ(dummy->GetConstControlState().mWeaponIndex, 2);
    EXPECT_TRUE(IsResetButForTheWeapon(dummy->GetConstControlState()));

    // One pass shows that an update clears the state; the second shows that the weapon also
    // outlasts repeated resets.
    for (int update = 0; update < 2; ++update)
    {
        SCOPED_TRACE(update);
        // Whatever wrote into it between updates is gone after the next.
        dummy->GetControlState().mForward = 0.75f;
        dummy->GetControlState().mSprint.Write(true);
        MsgUpdate message;
        dummy->SendMessage(message);
        EXPECT_EQ(dummy->GetConstControlState().mWeaponIndex, 2);
        EXPECT_TRUE(IsResetButForTheWeapon(dummy->GetConstControlState()));
    }
}
