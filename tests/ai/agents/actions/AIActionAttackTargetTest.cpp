#include "ai/agents/actions/AIActionAttackTarget.h"

#include "ai/bodies/AIFrameTime.h"
#include "tests/ai/agents/actions/ActionTestWorld.h"

#include <gtest/gtest.h>

#include <vector>

using action_test::AddPreference;
using action_test::Rig;
using action_test::Thing;
using action_test::Things;
using action_test::Weapon;

namespace
{

// An attack step with the individual's fire test scripted, so that the state machine is seen on its own; the range
// check of every call is kept.
template <class Step>
class Scripted : public Step
{
public:
    explicit Scripted(bool mayAttack) : mMayAttack(mayAttack) {}
    bool CanAttack(AIAgent&, const AIThreat&, bool checkRange) override
    {
        mRangeChecks.push_back(checkRange);
        return mMayAttack;
    }
    bool mMayAttack;
    std::vector<bool> mRangeChecks;
};

// A rifle in hand at the origin and a confirmed, seen target 10 m ahead with two aim points either side of where
// the body aims; the tolerance takes both.
struct AttackRig : Rig
{
    explicit AttackRig(const char* aimCondition = nullptr, float aimTime = 0.0f)
    {
        body->mWeapons = {rifle.Get()};
        body->mCurrent = 0;
        if (aimCondition != nullptr)
        {
            AddPreference(*resource, "rifle", aimCondition, aimTime);
        }
        Ready();
        target.mPosition = Vector3(0.0f, 10.0f, 0.0f);
        target.mAimPoints = {Vector3(0.0f, 10.0f, 0.2f), Vector3(0.0f, 10.0f, -0.2f)};
        target.mTolerance = 1.0f;
        threat = &AddThreat(target, 1.0f);
        individual->SetCurrentTarget(Things::Ref(target));
        body->AimAt(target.mPosition);
    }

    int32_t Step(float period)
    {
        time += period;
        return step.Update(*individual, AITimeSlice{time, period});
    }

    Counted<Weapon> rifle{new Weapon("rifle")};
    Thing target;
    AIThreat* threat = nullptr;
    Scripted<AIActionAttackTarget> step{true};
    float time = 0.0f;
};

} // namespace

// With no matching preference (aim time -1) the burst starts in the update that comes on target; the burst's end
// finishes the step and counts the shot with the body's aim.
TEST(AIActionAttackTarget, FiresOnTheUpdateThatComesOnTarget)
{
    AttackRig rig;
    rig.body->AimAway();
    ASSERT_EQ(rig.step.Init(*rig.individual, 0.0f), AIAction::kRunning);
    EXPECT_EQ(rig.step.mAimTime, -1.0f);
    EXPECT_EQ(rig.Step(0.25f), AIAction::kRunning);
    EXPECT_EQ(rig.step.mState, AIActionAttackTarget::kAiming);
    EXPECT_EQ(rig.Slot(3), rig.individual->GetBody().FindGoal<AIBodyGoalAimAt>());
    rig.body->AimAt(rig.target.mPosition);
    EXPECT_EQ(rig.Step(0.25f), AIAction::kRunning);
    EXPECT_EQ(rig.step.mState, AIActionAttackTarget::kFiring);
    EXPECT_EQ(rig.Slot(3), rig.individual->GetBody().FindGoal<AIBodyGoalAttack>());
    EXPECT_EQ(rig.Step(0.25f), AIAction::kRunning);
    ++rig.rifle->mBursts;
    EXPECT_EQ(rig.Step(0.25f), AIAction::kDone);
    EXPECT_EQ(rig.step.mState, AIActionAttackTarget::kEnded);
    EXPECT_EQ(rig.body->mNotedShots, 1);
    EXPECT_EQ(rig.step.mRangeChecks, (std::vector<bool>{true, true, true, true}));
}

// The preference's aim time is waited out on target before the burst.
TEST(AIActionAttackTarget, WaitsOutTheAimTimeOnTarget)
{
    AttackRig rig("result 1", 0.5f);
    ASSERT_EQ(rig.step.Init(*rig.individual, 0.0f), AIAction::kRunning);
    EXPECT_EQ(rig.step.mAimTime, 0.5f);
    EXPECT_EQ(rig.Step(0.25f), AIAction::kRunning);
    EXPECT_EQ(rig.step.mState, AIActionAttackTarget::kOnTarget);
    EXPECT_EQ(rig.Step(0.25f), AIAction::kRunning);
    EXPECT_EQ(rig.step.mState, AIActionAttackTarget::kFiring);
}

// Aiming that never comes on target gives up once it has lasted 3 s.
TEST(AIActionAttackTarget, AimingLongerThanThreeSecondsFails)
{
    AttackRig rig;
    rig.body->AimAway();
    ASSERT_EQ(rig.step.Init(*rig.individual, 0.0f), AIAction::kRunning);
    int updates = 1;
    while (rig.Step(0.25f) == AIAction::kRunning && updates < 100)
    {
        ++updates;
    }
    EXPECT_EQ(updates, 12);
    EXPECT_EQ(rig.step.mState, AIActionAttackTarget::kEnded);
}

// On target without a usable shot: a blocked or out-of-range point moves to the next aim point each update, a target
// out of view keeps the point; either way the step gives up after 0.3 s.
TEST(AIActionAttackTarget, NoUsableShotCyclesAimPointsAndGivesUp)
{
    enum Fault
    {
        kBlocked,
        kOutOfRange,
        kUnseen,
    };
    for (const Fault fault : {kBlocked, kOutOfRange, kUnseen})
    {
        SCOPED_TRACE(fault);
        AttackRig rig;
        rig.rifle->mBlocked = fault == kBlocked;
        rig.rifle->mMaxRange = fault == kOutOfRange ? 5.0f : 100.0f;
        rig.threat->mSightLevel = fault == kUnseen ? 0.0f : 1.0f;
        ASSERT_EQ(rig.step.Init(*rig.individual, 0.0f), AIAction::kRunning);
        std::vector<int32_t> points;
        std::vector<int32_t> results;
        for (int i = 0; i < 3; ++i)
        {
            results.push_back(rig.Step(0.125f));
            points.push_back(rig.step.mAimPointIndex);
        }
        EXPECT_EQ(results, (std::vector<int32_t>{AIAction::kRunning, AIAction::kRunning, AIAction::kFailed}));
        if (fault == kUnseen)
        {
            EXPECT_EQ(points, (std::vector<int32_t>{0, 0, 0}));
            EXPECT_TRUE(rig.rifle->mShotTests.empty());
        }
        else
        {
            EXPECT_EQ(points, (std::vector<int32_t>{1, 0, 1}));
        }
        if (fault == kBlocked)
        {
            ASSERT_EQ(rig.rifle->mShotTests.size(), 3u);
            EXPECT_EQ(rig.rifle->mShotTests[0].z, 0.2f);
            EXPECT_EQ(rig.rifle->mShotTests[1].z, -0.2f);
        }
    }
}

// A usable shot that comes back in time resets the count: the limit is on one stretch without a shot.
TEST(AIActionAttackTarget, AClearShotResetsTheNoShotTime)
{
    AttackRig rig("result 1", 10.0f);
    ASSERT_EQ(rig.step.Init(*rig.individual, 0.0f), AIAction::kRunning);
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(i);
        rig.rifle->mBlocked = i % 2 == 0;
        EXPECT_EQ(rig.Step(0.25f), AIAction::kRunning);
    }
    EXPECT_EQ(rig.step.mState, AIActionAttackTarget::kOnTarget);
}

// The ends of the step: nothing to fire at or with finishes it, a line blocked mid-burst and missing body goals fail.
TEST(AIActionAttackTarget, EndsWithoutTargetWeaponOrGoals)
{
    {
        AttackRig rig;
        rig.body->mHasWeapons = false;
        EXPECT_EQ(rig.step.Init(*rig.individual, 0.0f), AIAction::kFailed);
    }
    {
        AttackRig rig;
        rig.body->mCurrent = -1;
        EXPECT_EQ(rig.step.Init(*rig.individual, 0.0f), AIAction::kDone);
    }
    {
        AttackRig rig;
        ASSERT_EQ(rig.step.Init(*rig.individual, 0.0f), AIAction::kRunning);
        rig.individual->SetCurrentTarget(AIObjectRef());
        EXPECT_EQ(rig.Step(0.25f), AIAction::kDone);
    }
    {
        AttackRig rig;
        ASSERT_EQ(rig.step.Init(*rig.individual, 0.0f), AIAction::kRunning);
        rig.step.mMayAttack = false;
        EXPECT_EQ(rig.Step(0.25f), AIAction::kDone);
        EXPECT_EQ(rig.step.mState, AIActionAttackTarget::kEnded);
    }
    {
        AttackRig rig;
        ASSERT_EQ(rig.step.Init(*rig.individual, 0.0f), AIAction::kRunning);
        ASSERT_EQ(rig.Step(0.25f), AIAction::kRunning);
        ASSERT_EQ(rig.step.mState, AIActionAttackTarget::kFiring);
        rig.rifle->mBlocked = true;
        EXPECT_EQ(rig.Step(0.25f), AIAction::kFailed);
    }
    {
        AttackRig rig;
        rig.individual->GetBody().ClearGoalPool();
        ASSERT_EQ(rig.step.Init(*rig.individual, 0.0f), AIAction::kRunning);
        EXPECT_EQ(rig.Step(0.25f), AIAction::kFailed);
    }
}

// Close combat starts only at a target it may strike, tested without the range; with no target it has nothing to
// do.
TEST(AIActionAttackTarget, CloseCombatChecksItsTargetFirst)
{
    AttackRig rig;
    Scripted<AIActionCloseCombatAttack> strike(false);
    EXPECT_EQ(strike.Init(*rig.individual, 0.0f), AIAction::kFailed);
    strike.mMayAttack = true;
    EXPECT_EQ(strike.Init(*rig.individual, 0.0f), AIAction::kRunning);
    EXPECT_EQ(strike.mState, AIActionAttackTarget::kAiming);
    EXPECT_EQ(strike.mRangeChecks, (std::vector<bool>{false, false}));
    rig.individual->SetCurrentTarget(AIObjectRef());
    EXPECT_EQ(strike.Init(*rig.individual, 0.0f), AIAction::kDone);
    EXPECT_EQ(strike.mRangeChecks.size(), 2u);
}

// The marker attack loads an empty weapon first, aims at the order's marker, fires after the aim time and ends with
// the burst.
TEST(AIActionAttackMarker, LoadsAimsAndFiresOneBurst)
{
    Rig rig;
    Counted<Weapon> rifle(new Weapon("rifle"));
    // Without an order the marker stands at the origin: the weapon fires from behind it.
    rifle->mRay.mOrigin = Vector3(0.0f, -10.0f, 0.0f);
    rifle->mClip = 0.0f;
    rig.body->mWeapons = {rifle.Get()};
    rig.body->mCurrent = 0;
    AddPreference(*rig.resource, "rifle", "result 1", 0.5f);
    rig.Ready();
    AIActionAttackMarker step;
    ASSERT_EQ(step.Init(*rig.individual, 0.0f), AIAction::kRunning);
    EXPECT_EQ(step.mAimTime, 0.5f);
    EXPECT_EQ(step.Update(*rig.individual, AITimeSlice{0.25f, 0.25f}), AIAction::kRunning);
    EXPECT_EQ(step.mState, AIActionAttackMarker::kLoading);
    EXPECT_EQ(rig.Slot(3), rig.individual->GetBody().FindGoal<AIBodyGoalWeaponLoad>());
    rifle->mClip = 1.0f;
    rig.individual->GetBody().Update(AIFrameTime{0.3f, AIFrameTime::kDefaultStep});
    rig.body->AimAt(Vector3());
    EXPECT_EQ(step.Update(*rig.individual, AITimeSlice{0.5f, 0.25f}), AIAction::kRunning);
    EXPECT_EQ(step.mState, AIActionAttackMarker::kOnTarget);
    EXPECT_EQ(step.mAimStart, 0.5f);
    EXPECT_EQ(step.Update(*rig.individual, AITimeSlice{0.75f, 0.25f}), AIAction::kRunning);
    EXPECT_EQ(step.mState, AIActionAttackMarker::kOnTarget);
    EXPECT_EQ(step.Update(*rig.individual, AITimeSlice{1.0f, 0.25f}), AIAction::kRunning);
    EXPECT_EQ(step.mState, AIActionAttackMarker::kFiring);
    EXPECT_EQ(rig.Slot(3), rig.individual->GetBody().FindGoal<AIBodyGoalAttack>());
    ++rifle->mBursts;
    EXPECT_EQ(step.Update(*rig.individual, AITimeSlice{1.25f, 0.25f}), AIAction::kDone);
}

// An empty weapon that cannot be reloaded, and a body without a weapon in hand, fail the marker attack.
TEST(AIActionAttackMarker, FailsWithoutRoundsOrWeapon)
{
    Rig rig;
    Counted<Weapon> rifle(new Weapon("rifle"));
    rifle->mClip = 0.0f;
    rifle->mSpare = false;
    rig.body->mWeapons = {rifle.Get()};
    rig.body->mCurrent = 0;
    rig.Ready();
    AIActionAttackMarker step;
    ASSERT_EQ(step.Init(*rig.individual, 0.0f), AIAction::kRunning);
    EXPECT_EQ(step.mAimTime, -1.0f);
    EXPECT_EQ(step.Update(*rig.individual, AITimeSlice{0.25f, 0.25f}), AIAction::kFailed);
    rig.body->mCurrent = -1;
    EXPECT_EQ(step.Init(*rig.individual, 0.0f), AIAction::kFailed);
}
