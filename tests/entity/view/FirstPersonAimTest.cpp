#include "entity/view/FirstPerson.h"

#include "base/math/Matrix.h"
#include "base/math/Quaternion.h"
#include "core/streaming/StreamingRequest.h"
#include "entity/control/ControlState.h"
#include "tests/entity/view/ViewHandsSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

namespace
{

constexpr float kTwoPi = 6.2831855f;
// The frame times the tests run at: 50 Hz, 60 Hz, the console's 30 Hz field pair and 25 Hz.
constexpr float kFrameTimes[] = {0.02f, 1.0f / 60.0f, 0.0333668f, 0.04f};

class FirstPersonAim : public ViewHandsWorld
{
public:
    FirstPersonAim() { MakePlayer(false, false); }

    ControlState& State() { return mView->GetControlState(); }
};

TEST_F(FirstPersonAim, AHeadingWithoutLimitWrapsIntoAHalfTurnEitherWayAndALimitedOneIsClamped)
{
    struct Case
    {
        float mRangeDegrees; // the heading range is (-r, r); 0 is no limit
        float mAngle;
        float mStored;
    };
    const float limit = 90.0f * 0.017453294f;
    const Case cases[] = {{0.0f, 7.0f, 7.0f - kTwoPi}, {0.0f, -4.0f, -4.0f + kTwoPi}, {0.0f, 1.0f, 1.0f},
                          {0.0f, -3.0f, -3.0f},        {90.0f, 2.0f, limit},          {90.0f, -7.0f, -limit},
                          {90.0f, 0.5f, 0.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "range " << c.mRangeDegrees << " angle " << c.mAngle);
        mActor->SetAimHeadingRangeDegrees(FloatRange(-c.mRangeDegrees, c.mRangeDegrees));
        State().mAbsoluteAim = 0;
        mView->SetAimYaw(c.mAngle);
        EXPECT_NEAR(mView->GetAimYaw(), c.mStored, 1e-6f);
        EXPECT_EQ(State().mAbsoluteAim, 1);
        EXPECT_EQ(State().mYawInput, mView->GetAimYaw());
        EXPECT_EQ(State().mPitchInput, mView->GetAimPitch());
    }
}

TEST_F(FirstPersonAim, APitchOutsideTheRangeIsStoredClampedAndHandedToTheControlState)
{
    mActor->SetAimPitchRangeDegrees(FloatRange(-30.0f, 45.0f));
    float minimum = 0.0f;
    float maximum = 0.0f;
    mActor->GetAimPitchRange(minimum, maximum);
    const float cases[][2] = {{2.0f, maximum}, {-2.0f, minimum}, {0.25f, 0.25f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c[0]);
        mView->SetAimPitch(c[0]);
        EXPECT_EQ(mView->GetAimPitch(), c[1]);
        EXPECT_EQ(State().mPitchInput, c[1]);
        EXPECT_EQ(State().mAbsoluteAim, 1);
    }
}

// The turn the view gathered for the actor in its update goes to the actor in phase 3 of the same frame, whatever
// phase 0 in between adds, and is gone afterwards; a teleport between the two phases discards it.
TEST_F(FirstPersonAim, GatheredRootMotionMovesTheActorInPhaseThreeUnlessATeleportCameBetween)
{
    MakePlayer(false, true);
    mActor->SetMaxTurnSpeedDegrees(90.0f);
    for (float dt : kFrameTimes)
    {
        for (bool teleport : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "dt " << dt << " teleport " << teleport);
            mView->Teleport(Vector3(1.0f, 2.0f, 0.0f), Quaternion::Identity, false);
            State().mTurn = 1.0f;
            mView->Update(dt);
            mView->UpdatePhase(0, dt);
            const float turn = 2.0f * std::atan2(mView->GetRootRotation().z, mView->GetRootRotation().w);
            EXPECT_NEAR(turn, 1.5707964f * dt, 1e-6f);
            const Quaternion placed(0.0f, 0.0f, std::sin(0.1f), std::cos(0.1f));
            if (teleport)
            {
                mView->Teleport(Vector3(3.0f, 0.0f, 0.0f), placed, false);
            }
            mView->UpdatePhase(3, dt);
            const Quaternion& rotation = mActor->GetRotation();
            const float expected = teleport ? 0.2f : 1.5707964f * dt;
            EXPECT_NEAR(2.0f * std::atan2(rotation.z, rotation.w), expected, 1e-5f);
            EXPECT_EQ(mActor->GetPosition(), teleport ? Vector3(3.0f, 0.0f, 0.0f) : Vector3(1.0f, 2.0f, 0.0f));
            EXPECT_EQ(mView->GetRootRotation(), Quaternion::Identity);
            EXPECT_EQ(mView->GetRootOffset(), Vector3());
        }
    }
}

// Without hands the phases only count the weapon-ready delay: two phase updates a frame.
TEST_F(FirstPersonAim, TheWeaponReadyDelayCountsPhaseUpdatesWithOrWithoutHands)
{
    for (bool hands : {false, true})
    {
        SCOPED_TRACE(hands);
        if (!hands)
        {
            mView->SetBinding(nullptr);
        }
        else
        {
            MakePlayer(false, false);
        }
        mView->SetFiringAllowed(false, 3);
        mView->UpdatePhase(0, 0.02f);
        mView->UpdatePhase(3, 0.02f);
        EXPECT_TRUE(mView->IsFiringAllowed());
        mView->UpdatePhase(0, 0.02f);
        EXPECT_FALSE(mView->IsFiringAllowed());
        mView->SetFiringAllowed(true, 5);
        EXPECT_TRUE(mView->IsFiringAllowed());
    }
}

class FirstPersonZoom : public FirstPersonAim
{
public:
    // A first fire mode of the type with a zoom from 1.5 to 3.0 over one second.
    void Arm(int32_t type, bool reflex)
    {
        mFireMode = GiveWeapon("Scope", type);
        ASSERT_NE(mFireMode, nullptr);
        mFireMode->mZoom.mReflexScope = reflex;
        mFireMode->mZoom.mDuration = 1.0f;
    }
    void Press(bool down) { State().mZoomMode.Write(down); }

    actor_test::TestFireMode* mFireMode = nullptr;
};

// A reflex sight zooms in state 1 and grows to its maximum by itself; a sniper scope (state 2) grows only while the
// button is held or by the analog zoom.
TEST_F(FirstPersonZoom, AReflexSightGrowsByItselfAndAScopeOnlyByInput)
{
    struct Case
    {
        int32_t mType;
        bool mReflex;
        bool mHeld;
        float mAnalog;
        int32_t mState;
        float mGrowth; // of the full range per second
    };
    const Case cases[] = {{1, true, false, 0.0f, 1, 1.0f},  {1, true, true, 0.0f, 1, 1.0f},
                          {6, false, false, 0.0f, 2, 0.0f}, {6, false, true, 0.0f, 2, 1.0f},
                          {21, true, false, 0.5f, 2, 0.5f}, {6, false, false, -1.0f, 2, 0.0f}};
    for (float dt : kFrameTimes)
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message()
                         << "dt " << dt << " type " << c.mType << " held " << c.mHeld << " analog " << c.mAnalog);
            MakePlayer(false, false);
            Arm(c.mType, c.mReflex);
            Press(true);
            mView->UpdateZoom(dt);
            EXPECT_EQ(mActor->GetViewMode(), c.mState);
            EXPECT_EQ(mActor->GetAimSpeedDivisor(), 1.5f);
            Press(c.mHeld);
            State().mZoom = c.mAnalog;
            mView->UpdateZoom(dt);
            EXPECT_EQ(mActor->GetViewMode(), c.mState);
            EXPECT_NEAR(mActor->GetAimSpeedDivisor(), 1.5f + 1.5f * dt * c.mGrowth, 1e-6f);
            for (int frame = 0; frame < 200; ++frame)
            {
                mView->UpdateZoom(dt);
            }
            EXPECT_EQ(mActor->GetAimSpeedDivisor(), c.mGrowth > 0.0f ? 3.0f : 1.5f);
        }
    }
}

// Whatever ends a zoom ends it in the frame it happens: the zoom is 1 and the state 0 at once.
TEST_F(FirstPersonZoom, SprintingReloadingStanceChangesActionsAndMovingScopedEndTheZoomInTheSameFrame)
{
    struct Case
    {
        const char* mWhat;
        int32_t mType;
        bool mReflex;
        bool mEnds;
        void (*mDo)(FirstPersonZoom& test);
    };
    const Case cases[] = {
        {"sprinting", 6, false, true,
         [](FirstPersonZoom& t)
         {
             t.State().mMoving.Write(true);
             t.State().mSprint.Write(true);
         }},
        {"sprint without moving", 6, false, false, [](FirstPersonZoom& t) { t.State().mSprint.Write(true); }},
        {"reloading", 1, true, true, [](FirstPersonZoom& t) { t.mFireMode->mReloading = true; }},
        {"stance change", 1, true, true,
         [](FirstPersonZoom& t) { ASSERT_TRUE(t.mView->RequestStance(FirstPerson::kStanceCrouched)); }},
        {"action", 1, true, true,
         [](FirstPersonZoom& t) { t.mActor->SetAction(std::make_unique<view_test::GateAction>()); }},
        {"scoped moving forward", 6, false, true,
         [](FirstPersonZoom& t)
         {
             t.State().mMoving.Write(true);
             t.State().mForward = -0.1f;
         }},
        {"scoped moving a little", 6, false, false,
         [](FirstPersonZoom& t)
         {
             t.State().mMoving.Write(true);
             t.State().mForward = 0.05f;
         }},
        {"reflex moving forward", 1, true, false,
         [](FirstPersonZoom& t)
         {
             t.State().mMoving.Write(true);
             t.State().mForward = 1.0f;
         }},
        {"button again", 6, false, true, [](FirstPersonZoom& t) { t.Press(true); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        MakePlayer(false, false);
        Arm(c.mType, c.mReflex);
        Press(true);
        mView->UpdateZoom(0.02f);
        Press(false);
        mView->UpdateZoom(0.02f);
        ASSERT_NE(mActor->GetViewMode(), 0);
        const float zoomed = mActor->GetAimSpeedDivisor();
        c.mDo(*this);
        mView->UpdateZoom(0.02f);
        if (c.mEnds)
        {
            EXPECT_EQ(mActor->GetAimSpeedDivisor(), 1.0f);
            EXPECT_EQ(mActor->GetViewMode(), 0);
            // The previous divisor keeps the zoom until the next update.
            EXPECT_EQ(mActor->GetPreviousAimSpeedDivisor(), zoomed);
        }
        else
        {
            EXPECT_NE(mActor->GetViewMode(), 0);
            EXPECT_GE(mActor->GetAimSpeedDivisor(), zoomed);
        }
    }
}

TEST_F(FirstPersonZoom, AFireModeWithoutAScopeNeverZoomsAndNoFireModeLeavesTheZoomAlone)
{
    Arm(1, false);
    mActor->SetAimSpeedDivisor(2.0f);
    mActor->SetViewMode(2);
    Press(true);
    mView->UpdateZoom(0.02f);
    EXPECT_EQ(mActor->GetAimSpeedDivisor(), 1.0f);
    EXPECT_EQ(mActor->GetViewMode(), 0);
    // Without a weapon nothing changes.
    MakePlayer(false, false);
    mActor->SetAimSpeedDivisor(2.0f);
    mActor->SetViewMode(1);
    mView->UpdateZoom(0.02f);
    EXPECT_EQ(mActor->GetAimSpeedDivisor(), 2.0f);
    EXPECT_EQ(mActor->GetViewMode(), 1);
}

// A resource whose maximum lies below its start holds the zoom at the start instead of clamping into an empty range.
TEST_F(FirstPersonZoom, AMaximumBelowTheStartHoldsTheZoomAtTheStart)
{
    Arm(1, true);
    mFireMode->mZoom.mStart = 2.0f;
    mFireMode->mZoom.mMax = 1.2f;
    Press(true);
    mView->UpdateZoom(0.04f);
    Press(false);
    mView->UpdateZoom(0.04f);
    EXPECT_EQ(mActor->GetAimSpeedDivisor(), 2.0f);
}

// The weapon is aimed from the actor's body with the view's angles; the fire modes that shoot from the camera, or all
// of them through a scope, are turned by the view: through the scope by the aim heading, else by the hands' heading.
TEST_F(FirstPersonAim, TheWeaponIsAimedFromTheBodyAndCameraFireModesFromTheView)
{
    actor_test::TestFireMode* fireMode = GiveWeapon("Rifle", 1);
    ASSERT_NE(fireMode, nullptr);
    actor_test::ActorWeaponInstance* weapon = Weapon(*mActor, 0);
    mView->SetAimYaw(0.5f);
    mView->SetAimPitch(-0.25f);
    const int before = weapon->mFrameUpdates;
    mView->AimWeapon();
    EXPECT_EQ(weapon->mFrameUpdates, before + 1);
    EXPECT_EQ(weapon->mFrameAngles, Vector3(mActor->GetYaw(), mView->GetAimYaw(), mView->GetAimPitch()));
    EXPECT_EQ(fireMode->mTransformsSet, 0);

    fireMode->mFromCamera = true;
    mView->AimWeapon();
    EXPECT_EQ(fireMode->mTransformsSet, 1);
    // The hands' heading is 0 and the view matrix the identity: no turn.
    EXPECT_NEAR(fireMode->mTransform(0, 0), 1.0f, 1e-6f);

    fireMode->mFromCamera = false;
    mActor->SetViewMode(2);
    mView->AimWeapon();
    EXPECT_EQ(fireMode->mTransformsSet, 2);
    Matrix4x4 expected;
    expected.SetRotationZ(mView->GetAimYaw());
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            EXPECT_NEAR(fireMode->mTransform(row, column), expected(row, column), 1e-6f) << row << column;
        }
    }
}

// Every weapon of the actor is submitted for the first-person view, not only the held one, and the hands take the
// grenade's model set beside their own when the first weapon is the grenade.
TEST_F(FirstPersonAim, PrecacheSubmitsEveryWeaponAndTheGrenadesHandsSet)
{
    ModelSet grenadeHands;
    grenadeHands.mName = "Grenade";
    mBody->GetModelSets().Add(grenadeHands);
    actor_test::FireModeSpec grenade;
    grenade.mType = 13;
    MakeWeaponResource("Grenade", {grenade});
    MakeWeaponResource("Rifle", {actor_test::FireModeSpec()});
    ASSERT_TRUE(mActor->AddWeapon(String("Grenade"), 3, 0));
    ASSERT_TRUE(mActor->AddWeapon(String("Rifle"), 10, 0));
    ASSERT_TRUE(mActor->FirstWeaponIsType13());
    StreamingRequest request;
    mView->Precache(&request);
    for (int i = 0; i < mActor->GetWeaponCount(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(Weapon(*mActor, i)->mStreamingSubmissions, 1);
        EXPECT_TRUE(Weapon(*mActor, i)->mStreamedForFirstPerson);
    }
    ASSERT_EQ(mView->GetBinding()->GetExtraSets().GetCount(), 1);
    EXPECT_EQ(mView->GetBinding()->GetExtraSets()[0].mName, String("Grenade"));
}

// The hands follow the actor's set: a set they have is taken, with its climbing bits, firing stopped and the zoom
// reset; a name that lacks the weapon's, or a set the hands lack, raises the event; the weapon takes the hands' nodes
// and their record's aim limits.
TEST_F(FirstPersonAim, TheHandsFollowTheActorsSetAndSayWhenTheyLackIt)
{
    const float degrees[WeaponAnimationRecord::kAngleCount] = {90.0f, 45.0f, 10.0f, -30.0f, 30.0f, -20.0f, 60.0f};
    struct Case
    {
        const char* mWanted; // null: none
        const char* mCurrent;
        const char* mHandsSet; // afterwards
        bool mEvent;
        bool mSwitched;
    };
    const Case cases[] = {{"Hands", "Hands", "Hands", false, false},
                          {"Hands", "Rifle1", "Rifle1", true, true},
                          {"Crawl.Rifle1", "Rifle1", "Rifle1", false, true},
                          {nullptr, "Rifle1", "Rifle1", true, true},
                          {"Rifle1", "Pistol", "Hands", true, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.mWanted != nullptr ? c.mWanted : "none") << " -> " << c.mCurrent);
        MakePlayer(false, false);
        ASSERT_NE(GiveWeapon("Rifle", 1), nullptr);
        actor_test::ActorWeaponInstance* weapon = Weapon(*mActor, 0);
        weapon->mResource->mHandsRecord = std::make_unique<WeaponAnimationRecord>();
        std::copy(std::begin(degrees), std::end(degrees), weapon->mResource->mHandsRecord->mAnglesDegrees);
        for (const char* name : {"Rifle1", "Ladder.Rifle1"})
        {
            ModelSet set;
            set.mName = name;
            mBody->GetModelSets().Add(set);
        }
        mView->SetFlags(128 | 1);
        mView->SetEventFlags(0);
        mActor->SetAimSpeedDivisor(2.0f);
        mActor->SetViewMode(2);
        const int attachments = weapon->mAttachments;
        const String wanted(c.mWanted != nullptr ? c.mWanted : "");
        const String current(c.mCurrent);
        mView->ChooseWeaponAnimations(c.mWanted != nullptr ? &wanted : nullptr, &current);
        EXPECT_EQ(mView->GetBinding()->GetCurrentSet().mName, String(c.mHandsSet));
        EXPECT_EQ((mView->GetEventFlags() & FirstPerson::kEventNoHandsSet) != 0, c.mEvent);
        if (c.mWanted != nullptr && wanted == current)
        {
            EXPECT_EQ(mView->GetFlags(), 128u | 1u);
            EXPECT_EQ(weapon->mAttachments, attachments);
            continue;
        }
        EXPECT_EQ(mView->GetFlags() & 128u, 0u);
        EXPECT_EQ(weapon->mAttachments, attachments + 1);
        EXPECT_FLOAT_EQ(weapon->GetAimLimits().mPitchRange[1], 60.0f * 0.017453294f);
        EXPECT_EQ(mView->IsFiringAllowed(), !c.mSwitched);
        EXPECT_EQ((mActor->GetCanUse() & 16u) != 0, c.mSwitched);
        EXPECT_EQ(mActor->GetViewMode(), c.mSwitched ? 0 : 2);
    }
}

} // namespace
