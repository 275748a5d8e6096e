/*
 * Tests how pad readings become a control state, first through the key functions of PadKeys and
 * then through whole controllers. PadControllerTest sets up a player with a view, whose controller
 * stack supplies the pad controller; Step hands it one scripted reading and one update message and
 * returns the resulting state. Bindings come from the profile, while menus and rumble go to
 * recording services whose transcript the tests read. In most tests only the controller runs, so a
 * weapon or stance it asks for is set on the actor by hand; the pad script test also updates the
 * body and the view.
 */
#include "entity/control/JoystickControllerPlayerImp.h"

#include "base/system/ApplicationVersion.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "entity/control/PadKeys.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/HitInfo.h"
#include "tests/entity/view/ViewTestSupport.h"

#include <gtest/gtest.h>

namespace
{

using actor_test::FireModeSpec;
using namespace PadKeys;

// A player (port 0) whose view's pad controller is driven by scripted pad readings, one per update, at an explicit
// game time and step.
class PadControllerTest : public ViewWorld
{
protected:
    // The profile is put in place before the view is made, as making the view also makes and sets
    // up its pad controller. The transcript is cleared last, so a test sees only lines it caused
    // itself.
    PadControllerTest()
    {
        mServices.mGameSystem.mProfiles[0] = &mProfile;
        mActor = MakePlayerActor("velnir_player", kEntityVelnir);
        mView = MakeView(mActor);
        mPad = RttiCast<JoystickControllerPlayerImp>(mView->GetControllers().GetTop());
        mServices.mTranscript.Clear();
    }

    // One update with the reading, dt seconds after the previous one.
    const ControlState& Step(const PadReading& reading, float dt = 0.05f)
    {
        // Time adds up over the steps, since holds and ramps are measured across updates.
        mNow += dt;
        ScriptedPad& pad = mServices.mPadManager.mPads[0];
        // The list is cut down to this one reading and the position rewound, so the update reads
        // exactly what the test passed.
        pad.mReadings = {reading};
        pad.mNext = 0;
        MsgUpdate update;
        update.mTime = mNow;
        update.mDelta = dt;
        mPad->SendMessage(update);
        // This is a reference to the live state, not a copy: after another Step an earlier result
        // shows the new values. Check it first, or copy the field needed.
        return mPad->GetConstControlState();
    }
    static PadReading Idle() { return ScriptedPad::Make(0.0f, 0.0f, 0.0f, 0.0f); }
    static PadReading Keys(std::vector<int> keys) { return ScriptedPad::Make(0.0f, 0.0f, 0.0f, 0.0f, keys); }
    void GiveWeapons(std::vector<const char*> names)
    {
        for (const char* name : names)
        {
            // A failed ASSERT ends this helper but not the calling test.
            ASSERT_TRUE(mActor->AddWeapon(String(name), 10, 10)) << name;
        }
    }

    // The game system keeps a pointer to it, and its bindings are looked up at each update, so a
    // test may rebind keys between steps.
    RecordingPlayerProfile mProfile;
    view_test::CharacterActor* mActor = nullptr;
    FirstPerson* mView = nullptr;
    // Belongs to the view's controller stack; this is just a way to reach it.
    JoystickControllerPlayerImp* mPad = nullptr;
    float mNow = 0.0f;
};

TEST(PadKeys, BindingsReadOnlyKnownKeys)
{
    PadReading reading = ScriptedPad::Make(0.5f, -1.0f, 0.1f, 1.0f, {kCross, kStart});
    // Right is pressed and left is not, so the combined key kRightMinusLeft reads 1.
    reading.mPressure[kRight] = 255;
    struct Case
    {
        int32_t mKey;
        float mValue;
    };
    // Stick values are cubed: 0.5 gives 0.125, and 0.1 gives 0.001, which falls into the dead zone
    // and reads 0. A negative code inverts an axis, so -1 on kLeftY reads 1 through -kLeftY, but a
    // button reads the same with either sign. Codes without a key read 0, down to the most
    // negative integer, which cannot be negated.
    const Case cases[] = {
        {kCross, 1.0f},
        {kStart, 1.0f},
        {kCircle, 0.0f},
        {kLeftX, 0.125f},
        {-kLeftY, 1.0f},
        {kRightY, 1.0f},
        {kRightX, 0.0f},
        {kRightMinusLeft, 1.0f},
        {-kUpMinusDown, 0.0f},
        {kUnbound, 0.0f},
        {16, 0.0f},
        {99, 0.0f},
        {106, 0.0f},
        {-5, 0.0f},
        {-kCross, 1.0f},
        {-kStart, 1.0f},
        {kInvalid, 0.0f},
        {1 << 30, 0.0f},
        {-2147483647 - 1, 0.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(GetKeyValue(reading, c.mKey), c.mValue) << c.mKey;
        // Axes count as keys too: kLeftX at 0.125 is down.
        EXPECT_EQ(IsKeyDown(reading, c.mKey), c.mValue > 0.1f) << c.mKey;
    }
}

// A button is down above a tenth of its pressure; the sticks are cubed with a dead zone of 0.02.
TEST(PadKeys, ValuesAreShapedAndDownAboveATenth)
{
    struct Case
    {
        uint8_t mPressure;
        float mStick;
        int32_t mKey;
        float mValue;
        bool mDown;
    };
    // The limit lies between 25/255, about 0.098, and 26/255, about 0.102. The dead zone applies
    // after cubing: 0.25 gives 0.0156 and reads 0, while 0.3 gives 0.027 and is kept, though still
    // not down. A full push the wrong way reads -1 and is not down, as the limit is not applied to
    // the magnitude.
    const Case cases[] = {
        {25, 0.0f, kL1, 25.0f / 255.0f, false}, {26, 0.0f, kL1, 26.0f / 255.0f, true}, {0, 0.25f, kLeftX, 0.0f, false},
        {0, 0.3f, kLeftX, 0.027f, false},       {0, -1.0f, -kLeftY, 1.0f, true},       {0, -1.0f, kLeftY, -1.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mKey);
        PadReading reading = {};
        reading.mPressure[kL1] = c.mPressure;
        // Both axes of the stick get the value; the key of the case picks the one that is read.
        reading.mStick[0] = c.mStick;
        reading.mStick[1] = c.mStick;
        EXPECT_NEAR(GetKeyValue(reading, c.mKey), c.mValue, 1e-6f);
        EXPECT_EQ(IsKeyDown(reading, c.mKey), c.mDown);
    }
}

// Confirm reads cross and cancel triangle in Europe and America; elsewhere the other way round.
TEST(PadKeys, TheMenuKeysFollowTheRegion)
{
    // The region is a global, so it is saved here and put back at the end for the tests that
    // follow.
    const int32_t region = gApplicationVersion.mRegion;
    PadReading reading = {};
    reading.mPressure[kCross] = 255;
    for (int32_t test : {0, 1, 2, 3})
    {
        SCOPED_TRACE(test);
        gApplicationVersion.mRegion = test;
        // Regions 1 and 2 let cross confirm, 0 and 3 let it cancel. With cross alone pressed,
        // exactly one of the two menu keys is down.
        const bool crossConfirms = test == 1 || test == 2;
        EXPECT_EQ(IsKeyDown(reading, kConfirm), crossConfirms);
        EXPECT_EQ(IsKeyDown(reading, kCancel), !crossConfirms);
        EXPECT_EQ(IsKeyDown(reading, -kConfirm), crossConfirms);
    }
    gApplicationVersion.mRegion = region;
}

TEST_F(PadControllerTest, AllowLookDecidesWhetherTheSticksMoveOrPitch)
{
    struct Case
    {
        int32_t mBinding;
        bool mHeld;
        bool mMoves;
        bool mPitches;
    };
    // Without a key for it, looking is allowed beside moving. With one, the key chooses: held, the
    // sticks only pitch; released, they only move.
    const Case cases[] = {{kUnbound, false, true, true}, {kL1, true, false, true}, {kL1, false, true, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mBinding << (c.mHeld ? " held" : " released"));
        mProfile.mBindings[kAllowLook] = c.mBinding;
        // Grenade throwing is left without a key, so that kL1 cannot trigger it in these cases.
        mProfile.mBindings[kGrenadeThrow] = kUnbound;
        std::vector<int> keys;
        if (c.mHeld)
        {
            keys.push_back(kL1);
        }
        const ControlState& state = Step(ScriptedPad::Make(0.0f, -1.0f, 0.0f, -1.0f, keys));
        EXPECT_EQ(state.mMoving.IsHeld(), c.mMoves);
        EXPECT_EQ(state.mPitchInput != 0.0f, c.mPitches);
        // Releases everything before the next case. It has to follow the checks, because it
        // overwrites the state they refer to.
        Step(Idle());
    }
}

TEST_F(PadControllerTest, TheStickReachesFullWalkAfterAQuarterSecond)
{
    const PadReading forward = ScriptedPad::Make(0.0f, -1.0f, 0.0f, 0.0f);
    // At full stick the value gains 0.25 per step of 0.0625 s, that is 4 per second, and stops at
    // 1. These numbers are exact in binary, so comparing floats for equality works here.
    const float expected[] = {0.25f, 0.5f, 0.75f, 1.0f, 1.0f};
    for (float walk : expected)
    {
        const ControlState& state = Step(forward, 0.0625f);
        EXPECT_EQ(mPad->GetSmoothedWalk(), walk);
        EXPECT_EQ(state.mForward, walk);
        EXPECT_TRUE(state.mMoving.IsHeld());
    }
    // Back at rest the state moves no more, though the stick value is still slewing down.
    const ControlState& state = Step(Idle(), 0.0625f);
    // The value falls at the rate it rose: one idle step takes it from 1 to 0.75, not straight to
    // 0.
    EXPECT_EQ(mPad->GetSmoothedWalk(), 0.75f);
    EXPECT_EQ(state.mForward, 0.75f);
}

TEST_F(PadControllerTest, TurningDoublesOverASecondOnceFifteenDegreesArePassed)
{
    mActor->SetMaxTurnSpeedDegrees(5.0f);
    const PadReading turn = ScriptedPad::Make(0.0f, 0.0f, -1.0f, 0.0f);
    // One step at rest, so that the angle turned so far starts from nothing.
    Step(Idle(), 0.25f);
    // 5 degrees per update: normal speed until the fourth passes 15 degrees; then smoothly up to double.
    const float expected[] = {1.0f, 1.0f, 1.0f, 1.15625f, 1.5f, 1.84375f, 2.0f, 2.0f};
    // The angles add up to 5, 10, 15 and 20, so the fourth update is the first past 15 and already
    // counts as 0.25 s of the ramp. The speed is 1 + 3t² - 2t³: t = 0.25 gives 1.15625, 0.5 gives
    // 1.5, 0.75 gives 1.84375, and from 1 on it stays at 2.
    for (float speed : expected)
    {
        EXPECT_NEAR(Step(turn, 0.25f).mTurn, speed, 1e-5f);
    }
    // Not while moving, nor without the weapon HUD: the turn stays at its normal speed.
    EXPECT_NEAR(Step(ScriptedPad::Make(0.0f, -1.0f, -1.0f, 0.0f), 0.25f).mTurn, 1.0f, 1e-5f);
    mView->SetShowWeaponHud(false);
    Step(Idle(), 0.25f);
    // Eight updates would be enough to reach double speed if the HUD were shown, as the loop above
    // did.
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_NEAR(Step(turn, 0.25f).mTurn, 1.0f, 1e-5f);
    }
}

TEST_F(PadControllerTest, ATapOfSelectWeaponCyclesOnReleaseAndAHoldDoesNot)
{
    MakeWeaponResource("Rifle", {FireModeSpec{1, 30, 120, false}});
    MakeWeaponResource("Pistol", {FireModeSpec{2, 12, 48, false}});
    GiveWeapons({"Rifle", "Pistol"});
    mActor->SelectWeapon(0);
    const PadReading select = Keys({kCircle});
    // The last step with the button comes 0.35 s after the first one that saw it, which still
    // counts as a tap.
    Step(select, 0.1f);
    Step(select, 0.3f);
    EXPECT_FALSE(Step(select, 0.05f).mSelectHeld.IsHeld());
    // The tap takes effect when the button is let go, and moves from weapon 0 to 1.
    EXPECT_EQ(Step(Idle(), 0.05f).mWeaponIndex, 1);
    // The controller only asks for a weapon. No body update runs here, so the actor is given it by
    // hand before the next cycle.
    mActor->SelectWeapon(1);

    Step(select, 0.1f);
    // Exactly 0.5 s after the press it is not yet a hold; 0.01 s more makes it one.
    EXPECT_FALSE(Step(select, 0.5f).mSelectHeld.IsHeld());
    EXPECT_TRUE(Step(select, 0.01f).mSelectHeld.IsHeld());
    EXPECT_EQ(mView->GetHudState()->mSelectButtonDown, 1);
    const ControlState& released = Step(Idle(), 0.05f);
    // A release that cycled would have gone back to 0. The step after it checks that no late cycle
    // follows.
    EXPECT_EQ(released.mWeaponIndex, 1);
    EXPECT_FALSE(released.mSelectHeld.IsHeld());
    EXPECT_EQ(Step(Idle(), 0.05f).mWeaponIndex, 1);
}

TEST_F(PadControllerTest, TheCycleSkipsTheHandGrenadeAndNeedsTwoWeapons)
{
    MakeWeaponResource("Grenade", {FireModeSpec{13, 1, 5, false}});
    MakeWeaponResource("Rifle", {FireModeSpec{1, 30, 120, false}});
    MakeWeaponResource("Pistol", {FireModeSpec{2, 12, 48, false}});
    const PadReading select = Keys({kCircle});
    // With the grenade as the single weapon there is nothing to cycle to, so the wanted index
    // stays as it was.
    GiveWeapons({"Grenade"});
    mActor->SelectWeapon(0);
    const int32_t before = mPad->GetConstControlState().mWeaponIndex;
    Step(select);
    EXPECT_EQ(Step(Idle()).mWeaponIndex, before);

    GiveWeapons({"Rifle", "Pistol"});
    // The indices below rely on the grenade sitting at 0, with the other two weapons at 1 and 2.
    ASSERT_TRUE(mActor->FirstWeaponIsType13());
    mActor->SelectWeapon(1);
    // Starting at 1, the cycle goes to 2, then wraps past the grenade at 0 to 1, and on to 2
    // again.
    for (int expected : {2, 1, 2})
    {
        Step(select);
        const int32_t wanted = Step(Idle()).mWeaponIndex;
        EXPECT_EQ(wanted, expected);
        // The next cycle counts from the weapon the actor holds, so it must take the one asked
        // for.
        mActor->SelectWeapon(wanted);
    }
}

TEST_F(PadControllerTest, WithoutCrouchToggleTheStanceFollowsTheButton)
{
    EXPECT_EQ(Step(Keys({kL2})).mWantedStance, ControlState::kStanceCrouched);
    // Holding the button keeps the crouch; in this mode a second update with it down is no toggle.
    EXPECT_EQ(Step(Keys({kL2})).mWantedStance, ControlState::kStanceCrouched);
    EXPECT_EQ(Step(Idle()).mWantedStance, ControlState::kStanceStanding);
}

TEST_F(PadControllerTest, WithCrouchToggleEachPressSwapsCrouchingAndStanding)
{
    mProfile.mCrouchToggle = true;
    EXPECT_EQ(Step(Keys({kL2})).mWantedStance, ControlState::kStanceCrouched);
    EXPECT_EQ(Step(Idle()).mWantedStance, ControlState::kStanceCrouched);
    // Stands in for the body, which would have crouched by now, so that the next press starts from
    // a crouched actor.
    mActor->SetStance(ControlState::kStanceCrouched);
    EXPECT_EQ(Step(Keys({kL2})).mWantedStance, ControlState::kStanceStanding);
    // The button is still down from the step before, so this is no new press and nothing swaps
    // back.
    EXPECT_EQ(Step(Keys({kL2})).mWantedStance, ControlState::kStanceStanding);
}

TEST_F(PadControllerTest, ScopedWithAllowLookBoundTheSticksOnlyLook)
{
    mProfile.mBindings[kAllowLook] = kL1;
    mProfile.mBindings[kGrenadeThrow] = kUnbound;
    // The look key is bound but not held, which would normally mean moving without pitch. This
    // view mode of the actor turns that round.
    mActor->SetViewMode(2);
    const ControlState& state = Step(ScriptedPad::Make(0.0f, -1.0f, 0.0f, -1.0f));
    EXPECT_FALSE(state.mMoving.IsHeld());
    EXPECT_NE(state.mPitchInput, 0.0f);
}

TEST_F(PadControllerTest, TheRunningActionFiltersTheInputAndChoosesTheWeapon)
{
    auto action = std::make_unique<view_test::GateAction>();
    // The pointer is taken before the action is moved into the actor, as the test still has to
    // change its gates afterwards. It stays valid while the actor keeps the action.
    view_test::GateAction* gates = action.get();
    mActor->SetAction(std::move(action));
    // Asks for several things at once, moving, turning, firing, reloading and crouching, so one
    // reading shows which of them the action lets through.
    const PadReading busy = ScriptedPad::Make(0.0f, -1.0f, -1.0f, 0.0f, {kR1, kTriangle, kL2});
    const ControlState& state = Step(busy);
    EXPECT_FALSE(state.mPrimaryFire.IsHeld());
    EXPECT_FALSE(state.mReload.IsHeld());
    EXPECT_TRUE(state.mMoving.IsHeld());
    EXPECT_NE(state.mTurn, 0.0f);
    // No weapon was selected in this test: the index comes from the action.
    EXPECT_EQ(state.mWeaponIndex, 2);
    // Stance changes are refused by default: the stance button leaves the wanted stance.
    EXPECT_EQ(state.mWantedStance, ControlState::kStanceStanding);

    // No looking: no turn, though the aim input stays.
    gates->mTurning = false;
    EXPECT_EQ(Step(busy).mTurn, 0.0f);
    EXPECT_NE(mPad->GetConstControlState().mYawInput, 0.0f);

    // No control: a reset state that keeps the wanted stance and the action's weapon.
    gates->mControl = false;
    // Prone differs from the stance of a reset state, so it shows that the wanted stance is
    // carried over and not just reset.
    mPad->GetControlState().mWantedStance = ControlState::kStanceProne;
    const ControlState& frozen = Step(busy);
    EXPECT_FALSE(frozen.mMoving.IsHeld());
    EXPECT_EQ(frozen.mForward, 0.0f);
    EXPECT_EQ(frozen.mYawInput, 0.0f);
    EXPECT_EQ(frozen.mWantedStance, ControlState::kStanceProne);
    EXPECT_EQ(frozen.mWeaponIndex, 2);
}

// The frame's order for a player: the controllers read the pad, the body updates (taking the weapon asked for in the
// previous frame), then the view turns the input into stance changes, sprint and weapon choice.
TEST_F(PadControllerTest, APadScriptDrivesTheViewAndItsBodyThroughStanceSprintAndAWeaponCycle)
{
    MakeWeaponResource("Rifle", {FireModeSpec{1, 30, 120, false}});
    MakeWeaponResource("Pistol", {FireModeSpec{2, 12, 48, false}});
    GiveWeapons({"Rifle", "Pistol"});
    mActor->SelectWeapon(0);
    constexpr float kFrame = 0.05f;
    // Steps the three parts in the order described above. Changing it would shift by a frame when
    // a request takes effect.
    auto frames = [&](const PadReading& reading, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            Step(reading, kFrame);
            mActor->Update(kFrame);
            mView->Update(kFrame);
        }
    };
    // Crouch: held for a second, the change takes 0.75 s.
    frames(Keys({kL2}), 5);
    // After 5 frames, 0.25 s, the change has begun but is not complete: the target is crouched,
    // the stance still standing.
    EXPECT_EQ(mView->GetTargetStance(), FirstPerson::kStanceCrouched);
    EXPECT_EQ(mView->GetStance(), FirstPerson::kStanceStanding);
    // Together with the first 5 frames this makes 1 s, longer than the change takes.
    frames(Keys({kL2}), 15);
    EXPECT_EQ(mView->GetStance(), FirstPerson::kStanceCrouched);
    // Released: back up.
    frames(Idle(), 16);
    EXPECT_EQ(mView->GetStance(), FirstPerson::kStanceStanding);
    // Sprint forward for two seconds: the stamina goes at the character's rate.
    frames(ScriptedPad::Make(0.0f, -1.0f, 0.0f, 0.0f, {kL3}), 40);
    EXPECT_NE(mView->GetFlags() & FirstPerson::kFlagSprinting, 0u);
    EXPECT_LT(mView->GetStamina(), 85.0f);
    // A tap of "SelectWeapon": the body holds the pistol a frame later, and another tap brings the rifle back.
    frames(Keys({kCircle}), 2);
    // The release in the first idle frame asks for the weapon, and the body takes it in the
    // second, so one frame would not be enough.
    frames(Idle(), 2);
    EXPECT_EQ(mActor->GetCurrentWeaponIndex(), 1);
    frames(Keys({kCircle}), 2);
    frames(Idle(), 2);
    EXPECT_EQ(mActor->GetCurrentWeaponIndex(), 0);
}

// A pad on an ordinary actor: the left stick walks it forward only and turns it; the primary fire button wins over
// the secondary.
TEST_F(PadControllerTest, APadOnAnActorWalksItForwardOnly)
{
    Actor* guard = MakeActor("guard");
    AddToDatabaseInitCallback callback(mDatabase);
    Counted<ActorControllerImp> made(static_cast<ActorControllerImp*>(
        ClassRegistry::CreateObject(&JoystickControllerAIActorImp::StaticClassDescriptor, callback)));
    auto* pad = static_cast<JoystickControllerAIActorImp*>(made.Get());
    // The actor is attached before Configure looks up the pad and profile of port 1.
    pad->SetControlled(guard);
    mServices.mPadManager.mPads[1].mReadings.clear();
    mServices.mGameSystem.mProfiles[1] = &mProfile;
    // Null means that the controller accepted the setup itself and offers no other controller to
    // push.
    ASSERT_EQ(pad->Configure(ActorControllerImp::kKindPad, 1, String()), nullptr);
    ASSERT_EQ(pad->GetPadDevice(), &mServices.mPadManager.mPads[1]);
    struct Case
    {
        float mLeftX;
        float mLeftY;
        std::vector<int> mKeys;
        bool mMoving;
        float mForward;
        float mTurn;
        bool mPrimary;
        bool mSecondary;
    };
    // Pulling the stick back still counts as moving, but forward stays 0 instead of going
    // negative. Sideways turns without moving, and the strafe is 0 in all the cases. With both
    // triggers pressed only the primary fire is held.
    const Case cases[] = {
        {0.0f, -1.0f, {}, true, 8.0f, 0.0f, false, false},
        {0.0f, 1.0f, {}, true, 0.0f, 0.0f, false, false},
        {-1.0f, 0.0f, {kR2}, false, 0.0f, 1.0f, false, true},
        {0.0f, 0.0f, {kR1, kR2}, false, 0.0f, 0.0f, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mLeftX << ", " << c.mLeftY);
        mServices.mPadManager.mPads[1].mReadings = {ScriptedPad::Make(c.mLeftX, c.mLeftY, 0.0f, 0.0f, c.mKeys)};
        mServices.mPadManager.mPads[1].mNext = 0;
        MsgUpdate update;
        update.mDelta = 0.05f;
        pad->SendMessage(update);
        const ControlState& state = pad->GetConstControlState();
        EXPECT_EQ(state.mMoving.IsHeld(), c.mMoving);
        EXPECT_EQ(state.mForward, c.mForward);
        EXPECT_EQ(state.mStrafe, 0.0f);
        EXPECT_EQ(state.mTurn, c.mTurn);
        EXPECT_EQ(state.mPrimaryFire.IsHeld(), c.mPrimary);
        EXPECT_EQ(state.mSecondaryFire.IsHeld(), c.mSecondary);
    }
    // An unreadable pad leaves the actor a reset state.
    mServices.mPadManager.mPads[1].mConnected = false;
    MsgUpdate update;
    pad->SendMessage(update);
    EXPECT_FALSE(pad->GetConstControlState().mSecondaryFire.IsHeld());
    pad->Deactivate();
}

TEST_F(PadControllerTest, LowStaminaRefusesAFreshSprintAndNoneStopsOne)
{
    const PadReading sprint = ScriptedPad::Make(0.0f, -1.0f, 0.0f, 0.0f, {kL3});
    // The limit for starting is 30 itself: 29 refuses and 30 allows.
    mView->SetStamina(29.0f);
    EXPECT_FALSE(Step(sprint).mSprint.IsHeld());
    // Lets the button go, so that the next step is a fresh press; the limit of 30 applies to that
    // and not to a sprint already running.
    Step(Idle());
    mView->SetStamina(30.0f);
    EXPECT_TRUE(Step(sprint).mSprint.IsHeld());
    // Held on, it runs below 30; at none it stops.
    mView->SetStamina(10.0f);
    EXPECT_TRUE(Step(sprint).mSprint.IsHeld());
    mView->SetStamina(0.0f);
    EXPECT_FALSE(Step(sprint).mSprint.IsHeld());
}

TEST_F(PadControllerTest, APadGoneForSixteenUpdatesQueuesThePauseMenu)
{
    ScriptedPad& pad = mServices.mPadManager.mPads[0];
    pad.mConnected = false;
    // Starts at 1 to stop one update short of the limit, where nothing may be queued yet.
    for (int i = 1; i < JoystickControllerPlayerImp::kDisconnectedUpdatesForMenu; ++i)
    {
        Step(Idle());
    }
    EXPECT_TRUE(mServices.mTranscript.LinesStartingWith("GameSystem.QueueMenu").empty());
    Step(Idle());
    // The menu is queued again on each further update without the pad, hence two identical lines.
    Step(Idle());
    EXPECT_EQ(mServices.mTranscript.LinesStartingWith("GameSystem.QueueMenu"),
              (std::vector<std::string>{"GameSystem.QueueMenu 0 3 0", "GameSystem.QueueMenu 0 3 0"}));
    pad.mConnected = true;
    Step(Idle());
    // A single update with the pad back clears the count, so short dropouts do not add up to a
    // menu.
    EXPECT_EQ(mPad->GetDisconnectedUpdates(), 0);
}

TEST_F(PadControllerTest, StartAndSelectOpenTheirMenusOnTheirPress)
{
    Step(Keys({kStart}));
    // Start is still held here, and as the menu opens on the press alone, this step adds no line.
    Step(Keys({kStart}));
    Step(Idle());
    Step(Keys({kSelect}));
    EXPECT_EQ(mServices.mTranscript.LinesStartingWith("GameSystem.QueueMenu"),
              (std::vector<std::string>{"GameSystem.QueueMenu 0 3 0", "GameSystem.QueueMenu 0 7 0"}));
}

TEST_F(PadControllerTest, WithoutAProfileOrAPadTheStateStaysAsItWas)
{
    Step(Keys({kR1}));
    ASSERT_TRUE(mPad->GetConstControlState().mPrimaryFire.IsHeld());
    // Without a profile the update leaves the state alone, so the fire button stays held although
    // the reading is idle.
    mServices.mGameSystem.mProfiles.clear();
    EXPECT_TRUE(Step(Idle()).mPrimaryFire.IsHeld());
    // The profile is put back, so that what follows depends on the missing reading alone.
    mServices.mGameSystem.mProfiles[0] = &mProfile;
    mServices.mPadManager.mPads[0].mReadings.clear();
    // Sent directly, because Step would give the pad a reading again.
    MsgUpdate update;
    mPad->SendMessage(update);
    EXPECT_TRUE(mPad->GetConstControlState().mPrimaryFire.IsHeld());
}

TEST_F(PadControllerTest, HitsRumbleByTheirKindAndOnlyWithAnAmount)
{
    struct Case
    {
        int32_t mKind;
        float mAmount;
        const char* mLine; // null: no rumble
    };
    // The amount goes into the line as it is, so 2 is not cut to 1. The two numbers after it
    // depend on the kind: 8 gives 0.4 and 0.2, 4 gives 0.51 and 0.3, and the other two kinds share
    // 0.51 and 0.2.
    const Case cases[] = {
        {8, 0.0f, nullptr},
        {8, 0.5f, "RumbleManager.AddRumble 3 velnir_player 0.5 0.4 0.2 2"},
        {4, 1.0f, "RumbleManager.AddRumble 3 velnir_player 1 0.51 0.3 2"},
        {6, 1.0f, "RumbleManager.AddRumble 3 velnir_player 1 0.51 0.2 2"},
        {1, 2.0f, "RumbleManager.AddRumble 3 velnir_player 2 0.51 0.2 2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mKind);
        // Without this the rumble of an earlier case would be counted again.
        mServices.mTranscript.Clear();
        HitInfo hit;
        hit.mAmmoType = c.mKind;
        hit.mAmount = c.mAmount;
        mPad->OnHit(hit);
        const std::vector<std::string> lines = mServices.mTranscript.LinesStartingWith("RumbleManager.AddRumble");
        if (c.mLine == nullptr)
        {
            EXPECT_TRUE(lines.empty());
        }
        else
        {
            EXPECT_EQ(lines, (std::vector<std::string>{c.mLine}));
        }
    }
}

TEST_F(PadControllerTest, EachShotOfTheHeldWeaponRumbles)
{
    MakeWeaponResource("Rifle", {FireModeSpec{1, 30, 120, false}});
    GiveWeapons({"Rifle"});
    mActor->SelectWeapon(0);
    // Lets the controller see the weapon before any shot, so that later counts are compared with
    // this one.
    Step(Idle());
    auto* fireMode = static_cast<actor_test::TestFireMode*>(mActor->GetCurrentWeapon()->FindFireMode(0));
    fireMode->mShots = 1;
    Step(Idle());
    Step(Idle());
    // The count jumps from 1 to 3 within one update, yet this adds a single rumble: it follows a
    // change of the count, not its size. The idle step before, with the count unchanged, added
    // none.
    fireMode->mShots = 3;
    Step(Idle());
    EXPECT_EQ(mServices.mTranscript.LinesStartingWith("RumbleManager.AddRumble"),
              (std::vector<std::string>{"RumbleManager.AddRumble 3 velnir_player 1 0 0.1 2",
                                        "RumbleManager.AddRumble 3 velnir_player 1 0 0.1 2"}));
}

TEST_F(PadControllerTest, APadIsTakenWhenSetUpAndGivenBackWhenDeactivated)
{
    // The fixture has already set the controller up, so port 0 is in use when the test begins.
    EXPECT_TRUE(mServices.mPadManager.mInUse[0]);
    EXPECT_TRUE(mServices.mRumbleManager.mVibration[0]);
    mPad->Deactivate();
    EXPECT_FALSE(mServices.mPadManager.mInUse[0]);
    EXPECT_FALSE(mServices.mRumbleManager.mVibration[0]);
    // After Deactivate the controller still exists but has neither device nor port, with -1
    // standing for no port.
    EXPECT_EQ(mPad->GetPadDevice(), nullptr);
    EXPECT_EQ(mPad->GetPort(), -1);
}

} // namespace
