#include "level/climbs/RopeClimbAction.h"
#include "level/climbs/ClimbAction.h"
#include "level/climbs/Rope.h"
#include "level/climbs/RopeResource.h"
#include "tests/level/climbs/ClimbFixture.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{

constexpr float kDegree = 0.017453292f;
// 180 degrees a second.
constexpr float kTurnRate = 180.0f;

// A rope of length 6 at the origin, yaw 0: its axis is the world z axis from 0 to 6.
class RopeClimbActionTest : public ClimbFixture
{
protected:
    Rope* MakeRope()
    {
        auto* resource = Make<RopeResource>("RopeRes");
        resource->mLength = 6;
        auto* rope = RttiCast<Rope>(resource->CreateInstance(mDatabase, true));
        Init(rope);
        return rope;
    }
    HumanoidActor* MakeKovra(const Vector3& position, float heading)
    {
        HumanoidActor* user = MakeClimber(kEntityKovra, position, heading);
        user->SetMaxTurnSpeedDegrees(kTurnRate);
        return user;
    }
    std::unique_ptr<RopeClimbAction> Start(Rope* rope, HumanoidActor* user)
    {
        return StartClimb<RopeClimbAction>(rope, user, Rope::kUsableAsRope);
    }
    void ToClimb(RopeClimbAction& climb) { ClimbFixture::ToClimb(climb, RopeClimbAction::kClimb); }
    void Forget(HumanoidActor* user)
    {
        mHands.mUseAnimationCurrent = false;
        mServices.mGameSystem.mPlayers.clear();
        user->Remove();
    }
    static void ExpectNear(const Vector3& actual, const Vector3& expected)
    {
        EXPECT_NEAR((actual - expected).Length(), 0.0f, 1e-4f) << actual.x << " " << actual.y << " " << actual.z;
    }
};

// The whole climb from the bottom: the glide by the hands' measured offsets, the mount, climbing held on the axis,
// the bottom dismount by the dismount's measured offset, and Stop, which restores the pitch and the weapon's limits
// but not the heading.
TEST_F(RopeClimbActionTest, AClimbFromTheBottomFollowsTheHandsOffsets)
{
    Rope* rope = MakeRope();
    HumanoidActor* user = MakeKovra(Vector3(0.0f, 0.8f, 0.0f), kHalfTurn);
    mView->SetAimPitch(0.3f);
    mHands.mBoneOffsets[ScriptedHands::BoneKey("", "stand_stow_use", true)] = Vector3(0.0f, 0.2f, 0.0f);
    mHands.mBoneOffsets[ScriptedHands::BoneKey("Rope.Hands", "", false)] = Vector3(0.0f, 0.5f, 0.0f);
    mHands.mBoneOffsets[ScriptedHands::BoneKey("", "Dismount from Bottom", true)] = Vector3(0.0f, 0.4f, 0.0f);
    std::unique_ptr<RopeClimbAction> climb = Start(rope, user);
    ASSERT_NE(climb, nullptr);
    ASSERT_TRUE(climb->Update(kFrame));
    EXPECT_EQ(climb->GetState(), RopeClimbAction::kApproach);
    EXPECT_FALSE(climb->IsFromAbove());
    EXPECT_NEAR(climb->GetFacing(), kHalfTurn, 1e-5f);
    // The hands' offset (0.3 along the facing) is taken off the axis point.
    ExpectNear(climb->GetTarget(), Vector3(0.0f, 0.3f, 0.0f));
    EXPECT_EQ(MoverOf(user)->mMoveMode, ClimbAction::kClimbingMoveMode);
    // The glide lasts the length of the climber's own animation, not the hands'.
    mHands.mOwnLength = 0.25f;
    mHands.mCurrentLength = 5.0f;
    (void)climb->HandleAnimationEvent(String("Begin Stow"), true);
    ASSERT_TRUE(climb->Update(kFrame));
    int glide = 0;
    while (climb->GetState() == RopeClimbAction::kApproach && glide < 100)
    {
        ASSERT_TRUE(climb->Update(kFrame));
        ++glide;
    }
    EXPECT_NEAR(glide, 16, 1);
    ExpectNear(user->GetPosition(), Vector3(0.0f, 0.3f, 0.0f));
    EXPECT_NEAR(mView->GetAimPitch(), 0.0f, 1e-6f);
    mHands.mUseAnimationCurrent = true;
    mHands.mVariables.clear();
    ASSERT_TRUE(climb->Update(kFrame));
    EXPECT_EQ(climb->GetState(), RopeClimbAction::kMount);
    EXPECT_NE(mView->GetEventFlags() & ClimbAction::kMountBottom, 0u);
    ASSERT_EQ(mHands.mVariables.size(), 1u);
    EXPECT_EQ(mHands.mVariables[0], std::make_pair(RopeClimbAction::kMountStanceVariable, 1.0f));
    ExpectNear(user->GetPosition(), Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_NEAR(mWeapon->mLimits.mHeadingRange[1], RopeClimbAction::kHeadingLimit, 1e-6f);
    EXPECT_NEAR(mWeapon->mLimits.mPitchRange[0], -kHalfTurn, 1e-6f);
    mHands.mOwnLength = 0.0f;
    ASSERT_TRUE(climb->Update(kFrame));
    ASSERT_TRUE(climb->Update(kFrame));
    ASSERT_EQ(climb->GetState(), RopeClimbAction::kClimb);
    EXPECT_FALSE(climb->AllowsFiring(0));
    // Off the axis is put back on it; the turn input turns the climber about it at its turn rate.
    (void)user->Teleport(Vector3(0.4f, -0.2f, 2.0f), user->GetRotation(), true);
    Turn(1.0f);
    const float before = user->GetYaw();
    ASSERT_TRUE(climb->Update(kFrame));
    ExpectNear(user->GetPosition(), Vector3(0.0f, 0.0f, 2.0f));
    EXPECT_NEAR(HeadingGap(user->GetYaw(), before), kTurnRate * kDegree * kFrame, 1e-4f);
    EXPECT_TRUE(climb->AllowsTurning());
    Turn(0.0f);
    const float heading = user->GetYaw();
    // Down within 0.9 of the bottom: the bottom dismount towards the rope's origin, placed by the dismount's offset.
    (void)user->Teleport(Vector3(0.0f, 0.0f, 0.5f), user->GetRotation(), true);
    Walk(-1.0f);
    ASSERT_TRUE(climb->Update(kFrame));
    EXPECT_EQ(climb->GetState(), RopeClimbAction::kDismount);
    EXPECT_NE(mView->GetEventFlags() & ClimbAction::kDismountBottom, 0u);
    ExpectNear(climb->GetTarget(), Vector3(0.0f, 0.0f, 0.0f));
    Walk(0.0f);
    EXPECT_TRUE(climb->HandleAnimationEvent(String("SYSTEM SWITCH"), true));
    ASSERT_TRUE(climb->Update(kFrame));
    EXPECT_EQ(climb->GetState(), RopeClimbAction::kSwitchBack);
    Vector3 offset;
    Quaternion::Rotate(offset, user->GetRotation(), Vector3(0.0f, 0.4f, 0.0f));
    ExpectNear(user->GetPosition(), Vector3(0.0f, 0.0f, 0.001f) - offset);
    // Still on the rope's set: the climb waits; back on their own set the hands end it.
    mHands.mUseAnimationCurrent = false;
    ASSERT_TRUE(climb->Update(kFrame));
    mHands.mUseAnimationCurrent = true;
    EXPECT_FALSE(climb->Update(kFrame));
    mView->SetAimYaw(0.2f);
    EXPECT_TRUE(user->IsBodyDrawn()) << "drawn from construction";
    user->SetBodyDrawn(false);
    climb.reset();
    EXPECT_TRUE(user->IsBodyDrawn()) << "the climb's end draws the body again";
    EXPECT_NEAR(mView->GetAimPitch(), 0.0f, 1e-6f);
    EXPECT_NEAR(mView->GetAimYaw(), 0.2f, 1e-6f);
    EXPECT_NEAR(user->GetYaw(), heading, 1e-5f);
    EXPECT_NEAR(mWeapon->mLimits.mHeadingRange[1], 0.5f, 1e-6f);
    EXPECT_NEAR(mWeapon->mLimits.mPitchRange[1], 0.75f, 1e-6f);
    EXPECT_EQ(MoverOf(user)->mMoveMode, ClimbAction::kWalkingMoveMode);
    EXPECT_EQ(MoverOf(user)->mGravity, 1);
    Forget(user);
}

TEST_F(RopeClimbActionTest, GrabbingOneUnitOrMoreAboveTheBottomMountsFromTheTop)
{
    for (const float z : {0.99f, 1.0f, 2.7f})
    {
        SCOPED_TRACE(z);
        Rope* rope = MakeRope();
        HumanoidActor* user = MakeKovra(Vector3(0.0f, 0.8f, z), kHalfTurn);
        std::unique_ptr<RopeClimbAction> climb = Start(rope, user);
        ASSERT_TRUE(climb->Update(kFrame));
        EXPECT_EQ(climb->IsFromAbove(), z >= 1.0f);
        EXPECT_EQ(climb->GetTarget().z, ClimbAction::Snap(z, 0.0f, 6.0f));
        mHands.mOwnLength = 0.0f;
        (void)climb->HandleAnimationEvent(String("Begin Stow"), true);
        ASSERT_TRUE(climb->Update(kFrame));
        ASSERT_TRUE(climb->Update(kFrame));
        mHands.mUseAnimationCurrent = true;
        ASSERT_TRUE(climb->Update(kFrame));
        EXPECT_EQ(mView->GetEventFlags() & (ClimbAction::kMountTop | ClimbAction::kMountBottom),
                  z >= 1.0f ? ClimbAction::kMountTop : ClimbAction::kMountBottom);
        climb.reset();
        Forget(user);
        rope->Remove();
    }
}

// Up within 2.9 of the top while facing the rope's front: the climber turns the shorter way at its turn rate, without
// turn input of its own, until it faces the rope's back within 5 degrees, and only then leaves at the top, 2.0 below
// it on the axis.
TEST_F(RopeClimbActionTest, UpNearTheTopTurnsToTheRopesBackBeforeTheTopDismount)
{
    Rope* rope = MakeRope();
    HumanoidActor* user = MakeKovra(Vector3(0.0f, 0.8f, 0.0f), kHalfTurn);
    std::unique_ptr<RopeClimbAction> climb = Start(rope, user);
    ToClimb(*climb);
    (void)user->Teleport(Vector3(0.0f, 0.0f, 4.0f), RotationAboutVertical(0.3f), true);
    Walk(1.0f);
    int turning = 0;
    while (climb->GetState() == RopeClimbAction::kClimb && turning < 200)
    {
        ASSERT_TRUE(climb->Update(kFrame));
        if (climb->GetState() == RopeClimbAction::kClimb)
        {
            EXPECT_FALSE(climb->AllowsTurning());
            ++turning;
        }
    }
    // pi - 0.3 at 3 degrees an update, within 5 degrees of the back.
    const int expected = int(std::ceil((kHalfTurn - 0.3f - 5.0f * kDegree) / (kTurnRate * kDegree * kFrame)));
    EXPECT_NEAR(turning, expected, 1);
    EXPECT_EQ(climb->GetState(), RopeClimbAction::kDismount);
    EXPECT_TRUE(climb->IsFromAbove());
    EXPECT_NE(mView->GetEventFlags() & ClimbAction::kDismountTop, 0u);
    ExpectNear(climb->GetTarget(), Vector3(0.0f, 0.0f, 4.0f));
    EXPECT_LT(HeadingGap(user->GetYaw(), kHalfTurn), 5.0f * kDegree);
    Walk(0.0f);
    climb.reset();
    Forget(user);
}

// "Arm" is raised once after 1 s without vertical input; a vertical input clears it and starts the count again.
TEST_F(RopeClimbActionTest, ArmIsRaisedOnceAfterASecondIdle)
{
    Rope* rope = MakeRope();
    HumanoidActor* user = MakeKovra(Vector3(0.0f, 0.8f, 0.0f), kHalfTurn);
    std::unique_ptr<RopeClimbAction> climb = Start(rope, user);
    ToClimb(*climb);
    (void)user->Teleport(Vector3(0.0f, 0.0f, 2.0f), user->GetRotation(), true);
    // An eighth of a second: the sums of the idle time are exact, and the ninth update is the first beyond 1 s.
    const float dt = 0.125f;
    int raised = 0;
    for (int update = 0; update < 40; ++update)
    {
        ASSERT_TRUE(climb->Update(dt));
        if ((mView->GetFlags() & ClimbAction::kArm) != 0)
        {
            ++raised;
            EXPECT_EQ(update, 8);
            mView->SetFlags(mView->GetFlags() & ~ClimbAction::kArm);
        }
    }
    EXPECT_EQ(raised, 1);
    Walk(1.0f);
    mView->SetFlags(mView->GetFlags() | ClimbAction::kArm);
    ASSERT_TRUE(climb->Update(dt));
    EXPECT_EQ(mView->GetFlags() & ClimbAction::kArm, 0u);
    Walk(0.0f);
    for (int update = 0; update < 11; ++update)
    {
        ASSERT_TRUE(climb->Update(dt));
    }
    EXPECT_NE(mView->GetFlags() & ClimbAction::kArm, 0u);
    climb.reset();
    Forget(user);
}

// A rope dismount whose "System Switch" never comes gives up after the safety time-out and restores the climber.
TEST_F(RopeClimbActionTest, ADismountWithoutSystemSwitchGivesUp)
{
    Rope* rope = MakeRope();
    HumanoidActor* user = MakeKovra(Vector3(0.0f, 0.8f, 0.0f), kHalfTurn);
    std::unique_ptr<RopeClimbAction> climb = Start(rope, user);
    ToClimb(*climb);
    Walk(-1.0f);
    ASSERT_TRUE(climb->Update(kFrame));
    ASSERT_EQ(climb->GetState(), RopeClimbAction::kDismount);
    Walk(0.0f);
    SystemReportCapture capture;
    int updates = 0;
    while (climb->Update(0.5f) && updates < 100)
    {
        ++updates;
    }
    EXPECT_EQ(updates, 20);
    EXPECT_TRUE(SystemReportCapture::Contains("\"System Switch\""));
    climb.reset();
    EXPECT_EQ(MoverOf(user)->mMoveMode, ClimbAction::kWalkingMoveMode);
    EXPECT_NEAR(mWeapon->mLimits.mPitchRange[1], 0.75f, 1e-6f);
    Forget(user);
}

} // namespace
