/*
 * Runs the aim, look and load skills against a fake body in fixed time steps and reads what they
 * write to the control state. A typical test adds skills by class name, posts a goal with a target
 * and calls Frame; the container picks a skill, which turns the remaining angle into input or a
 * turn request. The container's context caps the input, and the body's ranges limit where the aim
 * may go. Other tests call ComputeAimRates, ComputeAim or a skill's own Start and Update directly,
 * so that the numbers do not depend on the container's choice.
 */
#include "ai/AILibrary.h"
#include "ai/bodies/AIAngles.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "ai/bodies/goals/AIBodyGoalTarget.h"
#include "ai/bodies/skills/AISkillAimAtZor.h"
#include "ai/bodies/skills/AISkillAimRates.h"
#include "ai/bodies/skills/AISkillLoadWeapon.h"
#include "ai/bodies/skills/AISkillLookAt.h"
#include "core/object/ClassRegistry.h"
#include "tests/ai/bodies/skills/GameSkillTestBody.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using AIAngles::kPi;

// Frame length in seconds. The limit against overshoot and the target lead depend on it, so their
// expected values change with it.
constexpr float kStep = 1.0f / 30.0f;
constexpr int32_t kRelaxed = 1;
constexpr int32_t kCautious = 2;
constexpr int32_t kAggressive = 3;

// A container driving the test body with the aim, look and load goals and the skills made by name.
class AimAndLook : public testing::Test
{
protected:
    AimAndLook()
    {
        RegisterAI();
        mBody.Reset(new GameSkillTestBody);
        for (AIBodyGoal* goal :
             std::initializer_list<AIBodyGoal*>{new AIBodyGoalAimAt, new AIBodyGoalLookAt, new AIBodyGoalListen,
                                                new AIBodyGoalWeaponLoad, new AIBodyGoalMove})
        {
            mContainer.AddGoal(goal);
        }
        mContainer.SetBody(mBody.Get());
    }
    AISkillBase* AddSkill(const char* className)
    {
        // Holds the new skill until AddSkills passes it to the container. Without that step the
        // skill would go with this local array and the returned pointer would dangle.
        Array<Counted<AISkillBase>> made;
        AISkillBase* skill = AIBodyGoalContainer::CreateSkill(made, String(className), mBody.Get());
        EXPECT_NE(skill, nullptr) << className;
        mContainer.AddSkills(made);
        return skill;
    }
    // Posts the target goal of the class in the slot, aimed at the absolute heading and pitch.
    template <class Goal>
    Goal* Post(int32_t slot, float heading, float pitch)
    {
        Goal* goal = mContainer.FindGoal<Goal>();
        // Posting the same class again retargets the same goal object, so a pointer from an
        // earlier Post sees the new target. The target goes in before the post, ready for the next
        // Frame.
        goal->SetTarget(mBody->PointAt(heading, pitch), Vector3(), 0.1f);
        mContainer.SetGoal<Goal>(slot);
        return goal;
    }
    const ControlState& Frame()
    {
        // Time moves before the update, so the first frame runs at kStep, not at 0. The result
        // refers to the body's live control state: a caller that keeps it sees the values of later
        // frames.
        mTime += kStep;
        mContainer.Update(AIFrameTime{mTime, kStep});
        return mBody->GetControlState();
    }

    Counted<GameSkillTestBody> mBody;
    AIBodyGoalContainer mContainer;
    float mTime = 0.0f;
};

TEST_F(AimAndLook, LookInputIsCappedByContextAndFullAtAQuarterTurn)
{
    AddSkill("AISkillLookAtZor");
    // The minimum input m is 0.1 / 2 = 0.05; a look of 0.02 rad would give 0.025, and is pushed up to m.
    struct Case
    {
        const char* title;
        int32_t context;
        float error;
        float yawInput;
        int32_t mode;
    };
    const Case cases[] = {
        {"relaxed", kRelaxed, kPi / 2.0f, 0.3f, ControlState::kPostureCombat},
        {"cautious", kCautious, kPi / 2.0f, 0.5f, ControlState::kPostureTactical},
        {"aggressive", kAggressive, kPi / 2.0f, 1.0f, ControlState::kPostureTactical},
        {"pi/8 is half input", kAggressive, kPi / 8.0f, 0.5f, ControlState::kPostureTactical},
        {"to the right", kAggressive, -kPi / 8.0f, -0.5f, ControlState::kPostureTactical},
        {"a small error gets the minimum", kAggressive, 0.02f, 0.05f, ControlState::kPostureTactical},
        {"no error, no input", kAggressive, 0.0f, 0.0f, ControlState::kPostureTactical},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        // Starting from combat shows what the context does to the posture: the relaxed case still
        // has to read combat, the others tactical.
        mBody->GetControlState().mPosture = ControlState::kPostureCombat;
        mContainer.SetContext(c.context);
        Post<AIBodyGoalLookAt>(0, c.error, 0.0f);
        const ControlState& control = Frame();
        // Input is the error divided by pi/4, then capped: pi/2 gives 2, cut to 1.0, 0.5 or 0.3 by
        // context, and -pi/8 gives -0.5. The minimum applies to a non-zero error; at zero it would
        // push the look off its target again.
        EXPECT_NEAR(control.mYawInput, c.yawInput, 1e-5f);
        EXPECT_NEAR(control.mPitchInput, 0.0f, 1e-5f);
        EXPECT_EQ(control.mAbsoluteAim, 0);
        EXPECT_EQ(control.mPosture, c.mode);
        // Gives the next case an empty slot to start from.
        mContainer.ClearGoal(0);
        (void)Frame();
    }
}

TEST_F(AimAndLook, ALookBeyondTheLimitsStopsAtTheirEdgeAndAListenIsALook)
{
    AddSkill("AISkillLookAtZor");
    mContainer.SetContext(kAggressive);
    mBody->mHeading = 1.0f;
    // The limits are offsets from the body's heading, while the target is absolute: 1 + pi/2 is an
    // offset of pi/2, cut to pi/8, and pi/8 over pi/4 is 0.5. The pitch of 0.5 is cut to 0.1,
    // which gives about 0.127.
    mBody->mLookHeadingRange = FloatRange(-kPi / 8.0f, kPi / 8.0f);
    mBody->mLookPitchRange = FloatRange(-0.1f, 0.1f);
    // A target a quarter turn to the left and well up: only pi/8 and 0.1 of it are reachable.
    Post<AIBodyGoalListen>(0, 1.0f + kPi / 2.0f, 0.5f);
    const ControlState& control = Frame();
    EXPECT_NEAR(control.mYawInput, 0.5f, 1e-5f);
    EXPECT_NEAR(control.mPitchInput, 0.1f / (kPi / 4.0f), 1e-5f);
}

TEST_F(AimAndLook, LookingOnTheSpotTurnsTheActorOnlyForATargetOutOfReach)
{
    AISkillBase* plain = AddSkill("AISkillLookAtZor");
    auto* onSpot = static_cast<AISkillLookOnSpotZor*>(AddSkill("AISkillLookOnSpotZor"));
    mBody->mAimHeadingRange = FloatRange(-kPi / 2.0f, kPi / 2.0f);
    AIBodyGoalLookAt* goal = Post<AIBodyGoalLookAt>(0, 0.5f, 0.0f);
    // Both skills serve the same goal. The fixed bonus makes the on-the-spot one win, and the
    // plain one then has to stay idle.
    EXPECT_EQ(onSpot->Score(goal, mContainer), plain->Score(goal, mContainer) + kOnSpotBonus);
    mContainer.SetContext(kRelaxed);
    const ControlState& control = Frame();
    EXPECT_TRUE(onSpot->IsBusy());
    EXPECT_FALSE(plain->IsBusy());
    // 0.5 rad lies inside the aim range of plus or minus pi/2, so the feet stay where they are.
    EXPECT_EQ(control.mTurnToHeading, 0);
    EXPECT_EQ(control.mPosture, ControlState::kPostureIdle);
    // Behind the body: the weapon cannot reach it, so the feet turn, and the request is sent again every frame.
    Post<AIBodyGoalLookAt>(0, kPi, 0.0f);
    mContainer.SetContext(kCautious);
    for (int frame = 0; frame < 3; ++frame)
    {
        SCOPED_TRACE(frame);
        (void)Frame();
        EXPECT_EQ(control.mTurnToHeading, 1);
        EXPECT_NEAR(control.mTargetHeading, kPi, 1e-4f);
        EXPECT_EQ(control.mPosture, ControlState::kPostureTactical);
    }
}

TEST_F(AimAndLook, AimRatesCloseTheErrorWithoutOvershootWithinTheContextCap)
{
    struct Case
    {
        const char* title;
        int32_t context;
        float minimumSpeed;
        float headingError;
        float pitchError;
        float headingRate;
        float pitchRate;
    };
    const Case cases[] = {
        {"45 degrees is full speed", kAggressive, 0.1f, kPi / 4.0f, -kPi / 4.0f, 1.0f, -1.0f},
        {"relaxed", kRelaxed, 0.1f, 3.0f, kPi / 4.0f, 0.3f, 0.3f},
        {"cautious", kCautious, 0.1f, -kPi / 2.0f, 0.0f, -0.5f, 0.0f},
        // A minimum of half the speed would move 0.033 rad in a step; only 0.01 is left.
        {"no overshoot", kAggressive, 1.0f, 0.01f, 0.0f, 0.15f, 0.0f},
        {"no error", kAggressive, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        mContainer.SetContext(c.context);
        mBody->mMinimumSpeed = c.minimumSpeed;
        // The function takes absolute angles, so the errors are added to the current aim.
        const AIAimRates rates =
            ComputeAimRates(AIFrameTime{0.0f, kStep}, mContainer, mBody->GetAimHeading() + c.headingError,
                            mBody->mAimPitch + c.pitchError);
        // A rate is a share of the top speed. In the overshoot case 0.01 rad in 1/30 s is 0.3
        // rad/s, or 0.15 of a top speed of 2 rad/s. That is below the minimum of 0.5, so the limit
        // against overshoot has to win over the minimum.
        EXPECT_NEAR(rates.mHeading, c.headingRate, 1e-4f);
        EXPECT_NEAR(rates.mPitch, c.pitchRate, 1e-4f);
    }
    // A body that cannot aim gets no rates rather than a division by zero.
    mBody->mHeadingSpeed = 0.0f;
    const AIAimRates none = ComputeAimRates(AIFrameTime{0.0f, kStep}, mContainer, 1.0f, 0.2f);
    // A heading speed of 0 gives 0 for both rates, the pitch included.
    EXPECT_EQ(none.mHeading, 0.0f);
    EXPECT_EQ(none.mPitch, 0.0f);
}

TEST_F(AimAndLook, AForbiddenSectorIsNeverCrossedAndATargetInItIsAimedAtTheBound)
{
    mContainer.SetContext(kAggressive);
    mBody->mHeading = 0.5f;
    // Bounds of about plus or minus 2.356 leave a blocked sector of pi/2 behind the body. The
    // shortest wrapped difference may run through it, so the path has to be worked out in offsets
    // from the body's heading.
    mBody->mAimHeadingRange = FloatRange(-3.0f * kPi / 4.0f, 3.0f * kPi / 4.0f);
    struct Case
    {
        const char* title;
        float aimOffset;
        float targetOffset;
        float headingRate;
    };
    const Case cases[] = {
        // From +2 to -2 the short way (+2.28) goes through the back: the long way is -4.0.
        {"the long way to a reachable target", 2.0f, -2.0f, -1.0f},
        // Directly behind is out of reach: the nearest bound, +3pi/4, the long way round from -2.
        {"a target behind goes to the bound", -2.0f, 3.0f, 1.0f},
        {"the short way when it stays in range", 0.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        mBody->mAimOffset = c.aimOffset;
        const AIAimRates rates =
            ComputeAimRates(AIFrameTime{0.0f, kStep}, mContainer, mBody->mHeading + c.targetOffset, 0.0f);
        // The way left to go is 4.0, 4.36 and 1.0 rad, in each case more than pi/4, so the rate
        // saturates at 1 and its sign shows the direction chosen.
        EXPECT_NEAR(rates.mHeading, c.headingRate, 1e-5f);
    }
    // A zero-width range does not limit: the short way through the back.
    mBody->mAimHeadingRange = FloatRange(0.3f, 0.3f);
    mBody->mAimOffset = 2.0f;
    // From 2.0 to -2.0 the wrapped difference is 2 pi - 4 = 2.28, so the sign is positive; the
    // limited range above gave -1 for the same two offsets.
    EXPECT_GT(ComputeAimRates(AIFrameTime{0.0f, kStep}, mContainer, mBody->mHeading - 2.0f, 0.0f).mHeading, 0.0f);
}

TEST_F(AimAndLook, AimingWritesRatesInAimedModeAndScoresReachableTargets)
{
    AISkillBase* aim = AddSkill("AISkillAimAtZor");
    mContainer.SetContext(kAggressive);
    mBody->mAimHeadingRange = FloatRange(-kPi / 2.0f, kPi / 2.0f);
    AIBodyGoalAimAt* goal = Post<AIBodyGoalAimAt>(0, kPi / 8.0f, 0.0f);
    const ControlState& control = Frame();
    const int32_t reachable = aim->Score(goal, mContainer);
    EXPECT_TRUE(aim->IsBusy());
    EXPECT_EQ(control.mPosture, ControlState::kPostureCombat);
    EXPECT_NEAR(control.mYawInput, 0.5f, 1e-4f);
    EXPECT_EQ(control.mTurnToHeading, 0);
    goal->SetTarget(mBody->PointAt(kPi, 0.0f), Vector3(), 0.1f);
    // Goal and context are the same as for the first score, and a heading of pi is outside plus or
    // minus pi/2, so the two scores differ by the reach bonus alone.
    EXPECT_EQ(aim->Score(goal, mContainer), reachable - AISkillAimAt::kReachBonus);
    // A target moving at 3 m/s along x is led by one frame step: 0.1 m at 10 m.
    goal->SetTarget(mBody->PointAt(0.0f, 0.0f), Vector3(-3.0f, 0.0f, 0.0f), 0.1f);
    Vector3 origin;
    float heading = 0.0f;
    float pitch = 0.0f;
    ASSERT_TRUE(AISkillAimAt::ComputeAim(AIFrameTime{0.0f, kStep}, mContainer, *mBody, origin, heading, pitch));
    // Moving at -3 m/s for 1/30 s shifts the target 0.1 m towards -x, which is to the left and so
    // a positive heading of about 0.01 rad.
    EXPECT_NEAR(heading, std::atan2(0.1f, 10.0f), 1e-4f);
    // Without a weapon the skill cannot run, and it scores only the base.
    mBody->mHasWeapon = false;
    EXPECT_FALSE(aim->CanRun(mContainer));
    // The goal is still posted and in context, so the score does not drop to zero; CanRun is what
    // reports that the skill cannot work.
    EXPECT_EQ(aim->Score(goal, mContainer), AISkillBase::kScoreInContext + AISkillBase::kScoreCurrentGoal);
}

TEST_F(AimAndLook, AimingOnTheSpotTurnsTheActorForATargetBehindIt)
{
    auto* onSpot = static_cast<AISkillAimOnSpotZor*>(AddSkill("AISkillAimOnSpotZor"));
    // The skill claims the whole body because a turn moves the feet as well as the aim.
    EXPECT_EQ(onSpot->GetBodyParts(), AIBodyParts::kWholeBody);
    mContainer.SetContext(kAggressive);
    mBody->mAimHeadingRange = FloatRange(-kPi / 2.0f, kPi / 2.0f);
    Post<AIBodyGoalAimAt>(0, 0.3f, 0.0f);
    EXPECT_EQ(Frame().mTurnToHeading, 0);
    Post<AIBodyGoalAimAt>(0, kPi, 0.0f);
    const ControlState& control = Frame();
    EXPECT_EQ(control.mTurnToHeading, 1);
    // The request carries the absolute heading of the target, not the angle left to turn.
    EXPECT_NEAR(control.mTargetHeading, kPi, 1e-4f);
    EXPECT_TRUE(onSpot->GetTurn().IsTurning());
}

TEST_F(AimAndLook, AReloadWithAFullClipStopsAtOnceAndOneThatNeverStartsEndsAfterSixSeconds)
{
    auto* load = static_cast<AISkillLoadWeaponZor*>(AddSkill("AISkillLoadWeaponZor"));
    AIBodyGoal* goal = mContainer.FindGoal<AIBodyGoalWeaponLoad>();
    EXPECT_FALSE(load->CanStop(mContainer));
    mBody->mWeapon.mClip = 1.0f;
    // Start sees the full clip and finishes within the same call, so no Update is needed to
    // release the skill. It is called directly, without posting the goal.
    load->Start(AIFrameTime{0.0f, kStep}, mContainer, goal);
    EXPECT_FALSE(load->IsBusy());
    EXPECT_EQ(load->GetPhase(), AISkillLoadWeaponZor::kFinished);

    // Half a clip and a weapon that never reloads: the skill waits 6.0 s, then gives up.
    mBody->mWeapon.mClip = 0.5f;
    // A start other than 0 shows that the wait is measured from Start and not from time zero.
    const float start = 10.0f;
    load->Start(AIFrameTime{start, kStep}, mContainer, goal);
    // At exactly 6.0 s the skill is still waiting. The limit has to be exceeded, so the step after
    // it, at about 6.033 s, is the one that ends the skill.
    for (float time : {start, start + 1.0f, start + 5.9f, start + 6.0f})
    {
        SCOPED_TRACE(time - start);
        load->Update(AIFrameTime{time, kStep}, mContainer);
        EXPECT_TRUE(load->IsBusy());
        EXPECT_EQ(load->GetPhase(), AISkillLoadWeaponZor::kRequest);
    }
    load->Update(AIFrameTime{start + 6.0f + kStep, kStep}, mContainer);
    EXPECT_FALSE(load->IsBusy());
    EXPECT_EQ(load->GetPhase(), AISkillLoadWeaponZor::kFinished);
    // Giving up ends the skill but does not mark the goal done, since the weapon is still half
    // empty.
    EXPECT_FALSE(goal->GetDone());
}

} // namespace
