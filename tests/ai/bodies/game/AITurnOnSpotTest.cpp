/*
 * Checks when a heading counts as reachable by aiming alone, and how a turn on the spot goes from
 * idle to requested to turning and back. The fixture binds a humanoid body to a soldier in a test
 * level; the tests change the soldier's aim range or movement bits and step the turn by hand. The
 * turn reads those bits and answers through the body's control state.
 */
#include "ai/bodies/game/AITurnOnSpot.h"

#include "ai/AILibrary.h"
#include "ai/bodies/AIAngles.h"
#include "ai/bodies/game/AIBodyHumanoidZor.h"
#include "core/object/ClassRegistry.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "tests/ai/AITestAgents.h"

#include <gtest/gtest.h>

namespace
{

using AIAngles::kPi;

class TurnOnSpot : public testing::Test
{
protected:
    TurnOnSpot()
    {
        RegisterAI();
        mBody.Reset(new AIBodyHumanoidZor);
        mSoldier = mLevel.Make<ThirdPersonHumanoidActor>("Soldier");
        mBody->SetActor(mSoldier);
    }
    void SetRange(float minimumDegrees, float maximumDegrees)
    {
        mSoldier->SetAimHeadingRangeDegrees(FloatRange(minimumDegrees, maximumDegrees));
    }

    AILevelDatabase mLevel;
    Counted<AIBodyHumanoidZor> mBody;
    ThirdPersonHumanoidActor* mSoldier = nullptr;
};

TEST_F(TurnOnSpot, AimableHeadingsLieWithinTheRangeBoundsIncluded)
{
    struct Case
    {
        float minimum;
        float maximum;
        float yaw;
        bool aimable;
    };
    const Case cases[] = {
        {0.0f, 0.0f, kPi, true},           // zero width: every heading
        {-180.0f, 180.0f, 3.0f, true},     // the whole circle
        {-90.0f, 90.0f, kPi / 2.0f, true}, // a bound is inclusive
        {-90.0f, 90.0f, kPi / 2.0f + 0.01f, false},
        {-90.0f, 90.0f, 1.5f * kPi + 0.01f, true}, // 3pi/2 is -pi/2
        {-45.0f, 45.0f, kPi, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.minimum << " " << c.maximum << " " << c.yaw);
        SetRange(c.minimum, c.maximum);
        // The range is in degrees, the yaw in radians and wrapped first: 1.5 pi + 0.01 becomes
        // -pi/2 + 0.01, just inside -90.
        EXPECT_EQ(AITurnOnSpot::IsHeadingAimable(*mBody, c.yaw), c.aimable);
    }
}

TEST_F(TurnOnSpot, ARequestIsWrittenEachFrameUntilTheActorTurnsAndThenFollowed)
{
    AITurnOnSpot turn;
    ControlState& control = mBody->GetControlState();
    turn.RequestTurn(*mBody, 2.0f);
    EXPECT_EQ(turn.mState, AITurnOnSpot::kRequested);
    // A second request while one runs is dropped.
    turn.RequestTurn(*mBody, 1.0f);
    EXPECT_EQ(turn.mTargetYaw, 2.0f);
    for (int frame = 0; frame < 3; ++frame)
    {
        // BeginUpdate clears the turn request, so one written a single time would last one frame.
        // Update has to write it again until the movement bits show the turn.
        mBody->BeginUpdate(AIFrameTime{});
        EXPECT_EQ(control.mTurnToHeading, 0);
        turn.Update(*mBody);
        EXPECT_EQ(control.mTurnToHeading, 1) << frame;
        EXPECT_EQ(control.mTargetHeading, 2.0f);
    }
    mSoldier->SetMovementBits(ThirdPersonHumanoidActor::kMoveTurning);
    mBody->BeginUpdate(AIFrameTime{});
    turn.Update(*mBody);
    EXPECT_EQ(turn.mState, AITurnOnSpot::kTurning);
    // Once the actor turns, the request is no longer written; the state just follows the turning
    // bit.
    EXPECT_EQ(control.mTurnToHeading, 0);
    turn.Update(*mBody);
    EXPECT_EQ(turn.mState, AITurnOnSpot::kTurning);
    mSoldier->SetMovementBits(0);
    turn.Update(*mBody);
    EXPECT_EQ(turn.mState, AITurnOnSpot::kIdle);
}

TEST_F(TurnOnSpot, NoTurnStartsDuringAnOnTheSpotMovement)
{
    for (uint32_t bits : {ThirdPersonHumanoidActor::kMoveTurning, ThirdPersonHumanoidActor::kMoveTurnWanted,
                          ThirdPersonHumanoidActor::kMoveGesture, ThirdPersonHumanoidActor::kMoveReloading})
    {
        SCOPED_TRACE(bits);
        AITurnOnSpot turn;
        mSoldier->SetMovementBits(bits);
        turn.RequestTurn(*mBody, 1.0f);
        EXPECT_FALSE(turn.IsTurning());
        // The same object accepts the yaw as soon as the bits are clear, so a refused request
        // leaves nothing behind.
        mSoldier->SetMovementBits(0);
        turn.RequestTurn(*mBody, 1.0f);
        EXPECT_TRUE(turn.IsTurning());
        turn.Reset();
        EXPECT_FALSE(turn.IsTurning());
        // Reset returns to idle but keeps the last yaw, so mTargetYaw has a meaning only while
        // IsTurning is true.
        EXPECT_EQ(turn.mTargetYaw, 1.0f);
    }
}

} // namespace
