/*
 * Pins the stepping of FloatInterpolator and the default answers of ActorAction. The interpolator
 * tests run a fixed number of updates through Steps and compare the recorded values and running
 * flags with a written-out sequence. The action tests use a class that implements just the
 * required methods, so the remaining answers come from the base class.
 */
#include "entity/actor/ActorAction.h"

#include "base/math/Vector.h"
#include "entity/actor/FloatInterpolator.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

struct Step
{
    float mValue;
    bool mRunning;
};

// Each value is read after its Update. The returned flag is also compared with IsRunning, so the
// two ways of asking cannot drift apart.
std::vector<Step> Steps(FloatInterpolator& interpolator, int steps, float dt)
{
    std::vector<Step> seen;
    for (int i = 0; i < steps; ++i)
    {
        bool running = interpolator.Update(dt);
        EXPECT_EQ(running, interpolator.IsRunning());
        seen.push_back({interpolator.GetValue(), running});
    }
    return seen;
}

void ExpectSteps(const std::vector<Step>& seen, const std::vector<Step>& expected)
{
    // Fatal, because the loop indexes both lists by the length of the first.
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(seen[i].mValue, expected[i].mValue);
        EXPECT_EQ(seen[i].mRunning, expected[i].mRunning);
    }
}

// An action that supplies only what every action must.
class PlainAction : public ActorAction
{
public:
    bool Update(float) override { return mActive; }
    bool AllowsFiring(int) override { return false; }
    int GetWantedWeaponIndex() override { return 2; }
    void End() override { mActive = false; }
};

// Opens the buttons gate alone, to show which other default follows it.
class ButtonsAction : public PlainAction
{
public:
    bool AllowsButtons() override { return true; }
};

} // namespace

TEST(FloatInterpolator, ReportsTheValueBeforeEachStepAndStopsAtTheEnd)
{
    // The arguments are duration, elapsed time, start and end. With steps of 0.5 the updates
    // report the values at 0, 0.5 and 1 s: 0, 5 and 10. The end is reported by the update that
    // also stops.
    FloatInterpolator interpolator(1.0f, 0.0f, 0.0f, 10.0f);
    ExpectSteps(Steps(interpolator, 3, 0.5f), {{0.0f, true}, {5.0f, true}, {10.0f, false}});
    // Finished, it stays at the end.
    ExpectSteps(Steps(interpolator, 1, 0.5f), {{10.0f, false}});
}

TEST(FloatInterpolator, ReverseRunsBackOverTheSameDuration)
{
    FloatInterpolator interpolator(1.0f, 0.0f, 0.0f, 10.0f);
    Steps(interpolator, 3, 0.5f);
    // Reversing swaps the direction without a jump: the value stays 10, and the next three updates
    // give 10, 5 and 0.
    interpolator.Reverse();
    EXPECT_FLOAT_EQ(interpolator.GetValue(), 10.0f);
    ExpectSteps(Steps(interpolator, 3, 0.5f), {{10.0f, true}, {5.0f, true}, {0.0f, false}});
}

TEST(FloatInterpolator, OneMadeWithItsDurationElapsedStartsFinished)
{
    // Elapsed equals duration, so the first update already gives the end value and reports that it
    // is not running.
    FloatInterpolator interpolator(1.0f, 1.0f, 3.0f, 7.0f);
    ExpectSteps(Steps(interpolator, 1, 0.25f), {{7.0f, false}});
}

TEST(FloatInterpolator, AZeroDurationGivesTheEndWithoutDividingByZero)
{
    FloatInterpolator interpolator(0.0f, 0.0f, 3.0f, 7.0f);
    ExpectSteps(Steps(interpolator, 1, 0.5f), {{7.0f, false}});
}

TEST(ActorAction, AnActionThatOverridesNoGateBlocksInputsButAllowsControlDamageAndHits)
{
    PlainAction action;
    Vector3 delta(1.0f, 2.0f, 3.0f);
    // Called before the checks so that the last comparison of delta can show that the default
    // filter leaves a movement unchanged.
    action.FilterMovement(delta, 0.0f, 0.0f, true, true);
    struct Gate
    {
        const char* mName;
        bool mAnswer;
        bool mExpected;
    };
    // The gates are asked while the table is built, so the loop only compares stored answers, and
    // the name tells which one failed.
    const Gate gates[] = {
        {"AllowsControl", action.AllowsControl(), true},
        {"AllowsMoveStick", action.AllowsMoveStick(), false},
        {"AllowsButtons", action.AllowsButtons(), false},
        {"AllowsFirstPersonButtons", action.AllowsFirstPersonButtons(), false},
        {"AllowsWeaponSelect", action.AllowsWeaponSelect(), false},
        {"AllowsStanceChange", action.AllowsStanceChange(), false},
        {"AllowsTurning", action.AllowsTurning(), false},
        {"AllowsDamage", action.AllowsDamage(false), true},
        {"AllowsDamage forced", action.AllowsDamage(true), true},
        {"AllowsHitReaction", action.AllowsHitReaction(), true},
        {"AllowsHitAnimation", action.AllowsHitAnimation(), true},
        {"IsInterruptible", action.IsInterruptible(nullptr), false},
        {"UsesAnimationSet", action.UsesAnimationSet(), true},
        {"HandleAnimationEvent", action.HandleAnimationEvent(String("Melee Damage"), true), false},
    };
    for (const Gate& gate : gates)
    {
        SCOPED_TRACE(gate.mName);
        EXPECT_EQ(gate.mAnswer, gate.mExpected);
    }
    EXPECT_EQ(action.GetSpeedFactor(), 1.0f);
    EXPECT_EQ(action.GetAnimationSetName().GetLength(), 0);
    EXPECT_EQ(delta, Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(action.IsActive());
}

TEST(ActorAction, FirstPersonButtonsFollowTheButtonsGate)
{
    ButtonsAction action;
    // AllowsFirstPersonButtons is not overridden here, so its default must ask AllowsButtons; the
    // same default was false for PlainAction.
    EXPECT_TRUE(action.AllowsFirstPersonButtons());
}
