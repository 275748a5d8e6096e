// The player on the sample disc's test level, driven through the game system's frames by a scripted pad: his view and
// soldier body through stance changes, a sprint and a weapon cycle; a walk across the sample room and up its ramp with
// the camera following at the eye; the rifle lying in the room walked onto, taken up, cycled to, fired and reloaded,
// and a grenade thrown. A few frames of each are written as PNG files to the test's temporary folder, each showing the
// view drawn: the hands with their weapon over the cleared background.

#include "tests/game/PlayerOnTestLevel.h"

#include "entity/control/ControlState.h"
#include "entity/control/PadKeys.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "entity/services/WeaponFunctionService.h"
#include "entity/services/WeaponInstanceService.h"
#include "entity/view/FirstPerson.h"
#include "game/system/GameFrameTrace.h"

#include <string>
#include <vector>

namespace
{

using PlayerScriptedPad = PlayerOnTestLevel;

} // namespace

TEST_F(PlayerScriptedPad, AWalkAcrossTheRoomAndUpTheRampIsFollowedByTheCamera)
{
    MakePlayer({"Rifle"}, false);
    ASSERT_FALSE(HasFatalFailure());
    Run(Idle(), 10);
    const Vector3 start = mPlayer->GetPosition();
    EXPECT_NEAR(start.x, -3.0f, 0.05f);
    EXPECT_NEAR(start.y, -2.0f, 0.05f);
    EXPECT_NEAR(start.z, 0.0f, 0.05f);
    const GsPicture first = WriteFrame("start");
    ExpectViewDrawn(first);
    // Along the south wall to the east: across the floor, then up the ramp (from x = 1 at the floor to x = 4 one
    // metre up), to the east wall at its top. The camera stays at the eye above the feet.
    float lastX = start.x;
    bool climbed = false;
    for (int second = 0; second < 6; ++second)
    {
        Run(Forward(), 25);
        const Vector3 at = mPlayer->GetPosition();
        SCOPED_TRACE(second);
        EXPECT_GE(at.x, lastX - 1e-3f);
        lastX = at.x;
        const Vector3 eye = mView->GetCameraWorldMatrix().GetTranslation();
        EXPECT_NEAR(eye.x, at.x, 0.3f);
        EXPECT_NEAR(eye.y, at.y, 0.3f);
        EXPECT_GT(eye.z, at.z + 1.2f);
        climbed = climbed || at.z > 0.3f;
    }
    const Vector3 end = mPlayer->GetPosition();
    EXPECT_GT(end.x, 3.0f) << "at the ramp's top, by the east wall";
    EXPECT_NEAR(end.y, -2.0f, 0.1f);
    EXPECT_GT(end.z, 0.75f) << "up the ramp";
    EXPECT_LT(end.z, 1.05f);
    EXPECT_TRUE(climbed);
    EXPECT_EQ(mView->GetStance(), FirstPerson::kStanceStanding);
    const GsPicture last = WriteFrame("ramp");
    EXPECT_EQ(last.mWidth, first.mWidth);
    ExpectViewDrawn(last);
}

TEST_F(PlayerScriptedPad, StanceChangesTheSprintButtonAndAWeaponCycleReachTheViewAndTheSoldier)
{
    MakePlayer({"Rifle", "Pistol"}, true);
    ASSERT_FALSE(HasFatalFailure());
    Run(Idle(), 5);
    ASSERT_EQ(mPlayer->GetWeaponCount(), 3);
    ASSERT_EQ(mPlayer->GetCurrentWeaponIndex(), 1);

    // Holding the stance button crouches the view and its soldier; the change takes 0.75 s; letting go stands up.
    Run(Press({PadKeys::kL2}), 2);
    EXPECT_EQ(mView->GetTargetStance(), FirstPerson::kStanceCrouched);
    EXPECT_EQ(mView->GetStance(), FirstPerson::kStanceStanding);
    Run(Press({PadKeys::kL2}), 20);
    EXPECT_EQ(mView->GetStance(), FirstPerson::kStanceCrouched);
    EXPECT_EQ(mPlayer->GetStance(), FirstPerson::kStanceCrouched);
    ExpectViewDrawn(WriteFrame("crouched"));
    Run(Idle(), 22);
    EXPECT_EQ(mView->GetStance(), FirstPerson::kStanceStanding);
    EXPECT_EQ(mPlayer->GetStance(), FirstPerson::kStanceStanding);

    // Sprinting forward: the pad hands the view the sprint button with the walk, the soldier's walk maps to a speed
    // (he walks aimed), and both the view and the soldier sprint; letting go of the button ends it.
    Run(Forward(), 10);
    EXPECT_GT(mPlayer->GetMappedSpeed(), 0.0f);
    EXPECT_TRUE(mPlayer->CanSprint());
    EXPECT_EQ(mView->GetFlags() & 4u, 0u);
    Run(Forward({PadKeys::kL3}), 5);
    EXPECT_TRUE(mView->GetControlState().mSprint.IsHeld());
    EXPECT_TRUE(mView->GetControlState().mMoving.IsHeld());
    EXPECT_EQ(mView->GetControlState().mForward, 1.0f);
    EXPECT_NE(mView->GetFlags() & 4u, 0u) << "the view sprints";
    EXPECT_NE(mPlayer->GetAnimationState() & HumanoidActor::kStateSprinting, 0u) << "the soldier sprints";
    EXPECT_GT(mView->GetSprintBlend(), 0.0f);
    EXPECT_LT(mView->GetStamina(), 100.0f);
    ExpectViewDrawn(WriteFrame("sprint"));
    // Well into the sprint, its pose wholly blended in, the weapon is carried low but still in view (its pitch once
    // took the hands and the weapon below the view's lower edge for as long as a sprint lasted).
    Run(Forward({PadKeys::kL3}), 25);
    EXPECT_NE(mView->GetFlags() & 4u, 0u) << "still sprinting";
    ExpectMuzzleInView();
    Run(Forward(), 2);
    EXPECT_EQ(mView->GetFlags() & 4u, 0u);
    EXPECT_EQ(mPlayer->GetAnimationState() & HumanoidActor::kStateSprinting, 0u);
    Run(Idle(), 10);

    // A tap of the weapon button cycles on its release: with the grenade first and three weapons, 1, 2, 1.
    std::vector<int> held;
    for (int tap = 0; tap < 2; ++tap)
    {
        Run(Press({PadKeys::kCircle}), 2);
        Run(Idle(), 30);
        held.push_back(mPlayer->GetCurrentWeaponIndex());
        EXPECT_EQ(mView->GetControlState().mWeaponIndex, held.back());
    }
    EXPECT_EQ(held, (std::vector<int>{2, 1}));
    EXPECT_EQ(mPlayer->GetCurrentWeapon()->GetResourceName(), String("Rifle"));
}

TEST_F(PlayerScriptedPad, ThePlayerTakesUpTheRifleFiresReloadsAndThrowsAGrenade)
{
    MakePlayer({"Pistol"}, true);
    ASSERT_FALSE(HasFatalFailure());
    // The hands draw the pistol first.
    Run(Idle(), 30);
    ASSERT_EQ(mPlayer->GetWeaponCount(), 2);
    WeaponFunctionService* pistol = mPlayer->GetWeapon(1)->GetFireMode(0);
    pistol->SetClipCount(2);
    const int32_t pistolRounds = pistol->GetClipCount() + pistol->GetSpareAmmo();

    // The rifle lies a metre ahead: walk onto it and use it.
    Run(Forward(), 12);
    Run(Press({PadKeys::kCross}), 2);
    Run(Idle(), 10);
    ASSERT_EQ(mPlayer->GetWeaponCount(), 3) << "the rifle taken";
    EXPECT_EQ(mPlayer->GetWeapon(2)->GetResourceName(), String("Rifle"));
    // To the rifle: the weapon button once. Taking it in hand stops firing until the hands have drawn it.
    Run(Press({PadKeys::kCircle}), 2);
    Run(Idle(), 30);
    ASSERT_EQ(mPlayer->GetCurrentWeaponIndex(), 2);
    WeaponFunctionService* rifle = mPlayer->GetWeapon(2)->GetFireMode(0);
    ASSERT_NE(rifle, nullptr);
    EXPECT_EQ(mView->GetControlState().mWeaponIndex, 2);
    EXPECT_TRUE(mView->IsFiringAllowed()) << "the rifle drawn";
    ExpectViewDrawn(WriteFrame("rifle"));

    // Fire: the trigger held for half a second empties part of the clip.
    rifle->SetClipCount(rifle->GetClipSize());
    (void)rifle->AddSpareAmmo(rifle->GetClipSize());
    const int32_t clip = rifle->GetClipCount();
    const int32_t spare = rifle->GetSpareAmmo();
    ASSERT_GT(spare, 0);
    Run(Press({PadKeys::kR1}), 30);
    (void)WriteFrame("fire");
    Run(Idle(), 10);
    const int32_t left = rifle->GetClipCount();
    EXPECT_LT(left, clip) << "rounds left the rifle";
    EXPECT_GT(left, 0);
    EXPECT_EQ(rifle->GetSpareAmmo(), spare);

    // Reload: the hands play it through, and the clip is full again from the spare rounds.
    Run(Press({PadKeys::kTriangle}), 2);
    bool reloading = false;
    mDrawLast = false;
    for (int frame = 0; frame < 90 && (!reloading || rifle->IsReloading()); ++frame)
    {
        Run(Idle(), 1);
        reloading = reloading || rifle->IsReloading();
    }
    EXPECT_TRUE(reloading);
    EXPECT_FALSE(rifle->IsReloading());
    EXPECT_EQ(rifle->GetClipCount(), rifle->GetClipSize());
    EXPECT_LE(rifle->GetSpareAmmo(), spare);
    mDrawLast = true;
    Run(Idle(), 20);

    // The pistol's clips are carried still: the box of pistol clips lies 1.5 m further on (PickupsWalkedOver walks
    // over it).
    EXPECT_EQ(pistol->GetClipCount() + pistol->GetSpareAmmo(), pistolRounds);

    // A grenade: raised on its button, thrown as it comes up, and the hands go back to the rifle, ready to fire.
    const int grenades = mView->GetGrenadeCount();
    ASSERT_GT(grenades, 0);
    Run(Press({PadKeys::kL1}), 3);
    EXPECT_TRUE(mView->IsGrenadeInHand());
    mDrawLast = false;
    bool cooked = false;
    for (int frame = 0; frame < 60 && !cooked; ++frame)
    {
        Run(Press({PadKeys::kL1}), 1);
        cooked = mView->GetGrenadeState() == 2;
    }
    EXPECT_TRUE(cooked) << "the pull's \"Start\" began the fuse";
    Run(Idle(), 1);
    bool back = false;
    for (int frame = 0; frame < 240 && !back; ++frame)
    {
        Run(Idle(), 1);
        back = mView->GetGrenadeState() == 6 && mPlayer->GetCurrentWeaponIndex() == 2;
    }
    EXPECT_TRUE(back) << "in grenade state " << mView->GetGrenadeState();
    EXPECT_EQ(mView->GetGrenadesThrown(), 1);
    EXPECT_EQ(mView->GetGrenadeCount(), grenades - 1);
    mDrawLast = true;
    Run(Idle(), 40);
    EXPECT_TRUE(mView->IsFiringAllowed()) << "the rifle drawn again";
    const int32_t full = rifle->GetClipCount();
    Run(Press({PadKeys::kR1}), 10);
    Run(Idle(), 5);
    EXPECT_LT(rifle->GetClipCount(), full) << "the rifle fires after the grenade";
}
