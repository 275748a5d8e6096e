/*
 * Checks how the stay-in-cover step picks a posture, waits for it and then decides when to stop.
 * One table calls the static posture choice directly; the other tests drive the step through Init
 * and repeated updates of 0.2 s on a rig whose body fields they set by hand. Time in cover counts
 * only once the body holds the chosen posture, so the expected update counts depend on that order.
 */
#include "ai/agents/actions/AIActionStayInCover.h"

#include "ai/agents/AICommand.h"
#include "tests/ai/agents/actions/StepTestRig.h"

#include <gtest/gtest.h>

using action_test::Thing;
using step_test::CurrentManager;
using step_test::RunUntilEnd;
using step_test::StepRig;

// A take-cover order's text decides without regard to case ("stand" and any other text stand); without an order the
// move target's wish, then the body's posture, then crouching.
TEST(AIActionStayInCover, TheCoverPosture)
{
    struct Case
    {
        const char* name;
        bool order;
        const char* text;
        int32_t moveTarget;
        bool postures;
        int32_t expected;
    };
    // The Crouch row pits an order against a prone move target, and the row for the move target's
    // wish pits that wish against a standing body, so these rows fix the precedence and not just
    // the results. kAny means the move target expresses no wish.
    const Case cases[] = {
        {"stand", true, "stand", AIPosture::kAny, true, AIPosture::kStanding},
        {"PRONE", true, "PRONE", AIPosture::kAny, true, AIPosture::kProne},
        {"Crouch", true, "Crouch", AIPosture::kProne, true, AIPosture::kCrouched},
        {"other text", true, "kneel", AIPosture::kAny, true, AIPosture::kStanding},
        {"the move target's wish", false, "", AIPosture::kProne, true, AIPosture::kProne},
        {"the body's posture", false, "", AIPosture::kAny, true, AIPosture::kStanding},
        {"nothing to go by", false, "", AIPosture::kAny, false, AIPosture::kCrouched},
    };
    // A new rig for each row keeps a queued order or move target from leaking into the next one.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StepRig rig;
        rig.body->mHasPostures = c.postures;
        rig.Ready();
        if (c.order)
        {
            AICommand order;
            order.mType = AICommand::kTakeCover;
            order.mText = String(c.text);
            rig.individual->QueueCommand(order);
        }
        rig.individual->SetMovePosition(Vector3(), AIIndividual::kNoWaypoint, AIPosture::Get(c.moveTarget));
        EXPECT_EQ(AIActionStayInCover::ChooseCoverPosture(*rig.individual).mId, c.expected);
    }
}

// The posture is taken first (the step waits in the posture goal), then the stay runs its time.
TEST(AIActionStayInCover, TakesThePostureThenStaysItsTime)
{
    CurrentManager current;
    StepRig rig;
    rig.Ready();
    AICommand order;
    order.mType = AICommand::kTakeCover;
    order.mText = String("crouch");
    rig.individual->QueueCommand(order);
    AIActionStayInCover step;
    ASSERT_EQ(step.Init(*rig.individual, 0.0f), AIAction::kRunning);
    EXPECT_EQ(step.mStayTime, -1.0f) << "the general cover time";
    // Set after Init, which leaves the negative, unlimited time checked above. 2.1 lies between
    // two ticks, 2.0 and 2.2, so rounding in the summed time cannot shift the update count.
    step.mStayTime = 2.1f;
    float time = 0.0f;
    EXPECT_EQ(step.Update(*rig.individual, AITimeSlice{time += 0.2f, 0.2f}), AIAction::kRunning);
    auto* posture = rig.Goal<AIBodyGoalPosture>();
    EXPECT_EQ(rig.Slot(3), posture);
    EXPECT_EQ(posture->GetPosture().mId, AIPosture::kCrouched);
    EXPECT_EQ(step.mElapsed, 0.0f) << "waits for the posture";
    // The test plays the body's part here: until the held posture matches the goal, the elapsed
    // time stays at 0.
    rig.body->mPosture = &AIPosture::Get(AIPosture::kCrouched);
    const step_test::Run run = RunUntilEnd(step, *rig.individual, time, 0.2f, 100);
    EXPECT_EQ(run.status, AIAction::kDone);
    EXPECT_EQ(run.updates, 11) << "until more than 2.1 s have passed";
}

// A negative stay time never ends by time; a threat in sight fails the stay, but only after its first second.
TEST(AIActionStayInCover, GivesUpOnSeeingAThreatAfterTheFirstSecond)
{
    CurrentManager current;
    StepRig rig;
    rig.Ready();
    AIActionStayInCover step;
    ASSERT_EQ(step.Init(*rig.individual, 0.0f), AIAction::kRunning);
    float time = 0.0f;
    // 200 updates of 0.2 s make the 40 s; the run stops at that cap with the step still running.
    const step_test::Run calm = RunUntilEnd(step, *rig.individual, time, 0.2f, 200);
    EXPECT_EQ(calm.status, AIAction::kRunning) << "40 s and still in cover";
    // Starting again resets the time in cover; with the 40 s carried over, the threat would fail
    // the step at the first update.
    ASSERT_EQ(step.Init(*rig.individual, time), AIAction::kRunning);
    Thing enemy;
    enemy.mPosition = Vector3(0.0f, 30.0f, 0.0f);
    rig.AddThreat(enemy, 1.0f);
    const step_test::Run seen = RunUntilEnd(step, *rig.individual, time, 0.2f, 20);
    EXPECT_EQ(seen.status, AIAction::kFailed);
    // Five updates reach about 1.0 s, which is not yet past the first second; the sixth, at 1.2 s,
    // is.
    EXPECT_EQ(seen.updates, 6);
}
