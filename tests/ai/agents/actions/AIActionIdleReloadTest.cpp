#include "ai/agents/AICommand.h"
#include "ai/agents/actions/AIActionIdle.h"
#include "ai/agents/actions/AIActionPlayAnimation.h"
#include "ai/agents/actions/AIActionReload.h"
#include "ai/agents/actions/AIActionScan.h"
#include "tests/ai/agents/actions/StepTestRig.h"

#include <gtest/gtest.h>

#include <memory>

using action_test::Thing;
using step_test::CurrentManager;
using step_test::RunUntilEnd;
using step_test::StepRig;

// The idle time is read from the alert level when the step starts: the long time only with no threats at all, and a
// level that falls to "no threats" afterwards does not lengthen it. The step ends at the first update whose time
// reaches 0 or less: 15 updates of 0.2 s for 3.0 s, and 31 for 6.0 s, as 30 steps of 0.2 in floats leave a hair
// above 0.
TEST(AIActionIdle, LastsTheLongOrShortTimeByTheLevelAtTheStart)
{
    struct Case
    {
        int32_t levelAtStart;
        int32_t levelAfter;
        int32_t updates;
    };
    const Case cases[] = {{1, 1, 31}, {3, 3, 15}, {4, 1, 15}, {2, 2, 15}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "level " << c.levelAtStart << " then " << c.levelAfter);
        CurrentManager current;
        StepRig rig;
        rig.Ready();
        rig.SetAlertLevel(c.levelAtStart);
        AIActionIdle step;
        ASSERT_EQ(step.Init(*rig.individual, 0.0f), AIAction::kRunning);
        EXPECT_EQ(rig.Slot(3), rig.Goal<AIBodyGoalIdle>());
        rig.SetAlertLevel(c.levelAfter);
        float time = 0.0f;
        const step_test::Run run = RunUntilEnd(step, *rig.individual, time, 0.2f, 100);
        EXPECT_EQ(run.status, AIAction::kDone);
        EXPECT_EQ(run.updates, c.updates);
    }
}

// The time is drawn as base + r x range: one draw of the AI generator, taken also when the range is 0.
TEST(AIActionIdle, DrawsOnceAlsoWithoutARange)
{
    CurrentManager current(0x40000000u);
    StepRig rig;
    rig.Ready();
    rig.SetAlertLevel(3);
    AIRandom expected;
    expected.SetState(0x40000000u);
    (void)expected.Float("expected");
    AIActionIdle step;
    ASSERT_EQ(step.Init(*rig.individual, 0.0f), AIAction::kRunning);
    EXPECT_EQ(step.mRemainingTime, 3.0f);
    EXPECT_EQ(current.manager->GetRandom().GetState(), expected.GetState());
}

// A step whose body lacks the body goal it drives fails at its start instead of waiting on a slot that stays empty.
TEST(AIIndividualSteps, AMissingBodyGoalFailsTheStep)
{
    struct Case
    {
        const char* name;
        const ClassDescriptor* missing;
        std::function<AIAction*()> make;
    };
    const Case cases[] = {
        {"idle", &AIBodyGoalIdle::StaticClassDescriptor, [] { return new AIActionIdle(); }},
        {"animation", &AIBodyGoalPlayAnimation::StaticClassDescriptor, [] { return new AIActionPlayAnimation(); }},
        {"reload without load", &AIBodyGoalWeaponLoad::StaticClassDescriptor, [] { return new AIActionReload(); }},
        {"reload without look", &AIBodyGoalLookAt::StaticClassDescriptor, [] { return new AIActionReload(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CurrentManager current;
        StepRig rig;
        rig.rifle->mClip = 0.5f;
        rig.Ready(c.missing);
        AICommand order;
        order.mType = AICommand::kPlayAnimation;
        rig.individual->QueueCommand(order);
        Counted<AIAction> step(c.make());
        EXPECT_EQ(step->Init(*rig.individual, 0.0f), AIAction::kFailed);
        for (int32_t slot = 3; slot <= 6; ++slot)
        {
            EXPECT_EQ(rig.Slot(slot), nullptr) << slot;
        }
    }
}

// The order's text and second value go to the animation goal as a named animation; the step ends when the goal
// reports the end.
TEST(AIActionPlayAnimation, PlaysTheOrderedAnimationUntilItEnds)
{
    StepRig rig;
    rig.Ready();
    AIActionPlayAnimation step;
    EXPECT_EQ(step.Init(*rig.individual, 0.0f), AIAction::kFailed) << "no order";
    AICommand order;
    order.mType = AICommand::kPlayAnimation;
    order.mText = String("salute");
    order.mValue2 = 2.5f;
    rig.individual->QueueCommand(order);
    ASSERT_EQ(step.Init(*rig.individual, 0.0f), AIAction::kRunning);
    auto* goal = rig.Goal<AIBodyGoalPlayAnimation>();
    EXPECT_EQ(rig.Slot(3), goal);
    EXPECT_EQ(goal->mMode, 2);
    EXPECT_STREQ(goal->mAnimationName.GetText(), "salute");
    EXPECT_EQ(goal->mAnimationValue, 2.5f);
    EXPECT_EQ(step.Update(*rig.individual, AITimeSlice{0.2f, 0.2f}), AIAction::kRunning);
    goal->SetDone(true);
    EXPECT_EQ(step.Update(*rig.individual, AITimeSlice{0.4f, 0.2f}), AIAction::kDone);
}

// Nothing to reload finishes the step at its start without a body goal; no weapon fails it.
TEST(AIActionReload, StartsOnlyWithSomethingToReload)
{
    struct Case
    {
        const char* name;
        bool hasWeapons;
        bool inHand;
        float clip;
        bool spare;
        int32_t status;
    };
    const Case cases[] = {
        {"no weapons", false, true, 0.5f, true, AIAction::kFailed},
        {"nothing in hand", true, false, 0.5f, true, AIAction::kFailed},
        {"full clip", true, true, 1.0f, true, AIAction::kDone},
        {"no spare rounds", true, true, 0.2f, false, AIAction::kDone},
        {"half a clip", true, true, 0.5f, true, AIAction::kRunning},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StepRig rig;
        rig.body->mHasWeapons = c.hasWeapons;
        rig.body->mCurrent = c.inHand ? 0 : -1;
        rig.rifle->mClip = c.clip;
        rig.rifle->mSpare = c.spare;
        rig.Ready();
        AIActionReload step;
        EXPECT_EQ(step.Init(*rig.individual, 0.0f), c.status);
        EXPECT_EQ(rig.Slot(3), c.status == AIAction::kRunning ? rig.Goal<AIBodyGoalWeaponLoad>() : nullptr);
        EXPECT_EQ(rig.Slot(4), nullptr) << "no threat to watch";
    }
}

// The load ends the step when its goal goes inactive and fails it after 6 s; a threat seen after the start only moves
// the look target, and one seen at the start is watched from slot 4.
TEST(AIActionReload, LoadsWhileWatchingTheThreat)
{
    StepRig rig;
    rig.rifle->mClip = 0.3f;
    rig.Ready();
    AIActionReload step;
    ASSERT_EQ(step.Init(*rig.individual, 1.0f), AIAction::kRunning);
    EXPECT_EQ(step.mDeadline, 7.0f);
    auto* look = rig.Goal<AIBodyGoalLookAt>();
    Thing enemy;
    enemy.mPosition = Vector3(0.0f, 20.0f, 0.0f);
    rig.AddThreat(enemy, 1.0f);
    EXPECT_EQ(step.Update(*rig.individual, AITimeSlice{1.2f, 0.2f}), AIAction::kRunning);
    EXPECT_EQ(rig.Slot(4), nullptr) << "a threat that turns up later is not posted";
    EXPECT_EQ(look->mTargetRadius, 0.5f);

    AIActionReload watching;
    ASSERT_EQ(watching.Init(*rig.individual, 2.0f), AIAction::kRunning);
    EXPECT_EQ(rig.Slot(4), look);
    EXPECT_EQ(watching.Update(*rig.individual, AITimeSlice{8.0f, 0.2f}), AIAction::kRunning);
    EXPECT_EQ(watching.Update(*rig.individual, AITimeSlice{8.2f, 0.2f}), AIAction::kFailed) << "6 s passed";
    ASSERT_EQ(watching.Init(*rig.individual, 10.0f), AIAction::kRunning);
    rig.Goal<AIBodyGoalWeaponLoad>()->SetActive(false);
    EXPECT_EQ(watching.Update(*rig.individual, AITimeSlice{10.2f, 0.2f}), AIAction::kDone);
}

// Of the threats, one seen now outranks one only in the weapon's reach; none scores without either.
TEST(AIActionReload, WatchesTheThreatSeenOrInReach)
{
    StepRig rig;
    rig.rifle->mMaxRange = 30.0f;
    rig.Ready();
    EXPECT_EQ(AIActionReload::ChooseWatchedThreat(*rig.individual), nullptr);
    Thing far;
    far.mPosition = Vector3(0.0f, 50.0f, 0.0f);
    Thing near;
    near.mPosition = Vector3(0.0f, 10.0f, 0.0f);
    Thing seen;
    seen.mPosition = Vector3(0.0f, 60.0f, 0.0f);
    rig.AddThreat(far, 0.0f);
    EXPECT_EQ(AIActionReload::ChooseWatchedThreat(*rig.individual), nullptr) << "out of reach and unseen";
    AIThreat& inReach = rig.AddThreat(near, 0.0f);
    EXPECT_EQ(AIActionReload::ChooseWatchedThreat(*rig.individual), &inReach);
    AIThreat& inSight = rig.AddThreat(seen, 0.5f);
    EXPECT_EQ(AIActionReload::ChooseWatchedThreat(*rig.individual), &inSight);
}
