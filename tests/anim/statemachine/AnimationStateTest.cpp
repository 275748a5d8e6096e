/*
 * Checks how animation states keep, order and search their switches, how they send texts, events
 * and sounds, and how switches load from an object file. The runtime tests build a state, give it
 * switches through a helper, place the machine in it and ask over a time window. An answer is an
 * index into the state's sorted switches, or -1, plus an offset into the step. Questions, events
 * and sounds go out to a recording owner, whose log the tests compare as text. The file tests
 * instead write records byte by byte, load them and look at the resulting states or at the
 * reported error.
 */
#include "anim/statemachine/AnimationState.h"

#include "anim/AnimLibrary.h"
#include "anim/statemachine/AnimationSoundTable.h"
#include "tests/anim/AnimTestSupport.h"
#include "tests/anim/statemachine/StateMachineFixture.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
using Log = std::vector<std::string>;
using namespace CoreFileType;

class AnimationStateTest : public StateMachineTest
{
protected:
    // A machine in the state, asked about switches and events over a window.
    AnimationStateMachine* In(AnimationState* state)
    {
        // The false keeps enter and leave texts from being sent, so a log taken afterwards holds
        // just what the call under test produced.
        Machine()->SetState(state, false, 0.0f);
        return Machine();
    }
};
} // namespace

// Each pair differs in one key of the order, the first being the smaller; earlier keys win over later ones.
TEST_F(AnimationStateTest, SwitchesOrderByTheirKeysInTurn)
{
    AnimationState* alpha = State("alpha", nullptr);
    AnimationState* beta = State("beta", nullptr);
    // Both functions edit a default switch, so a pair differs in just what its two functions set.
    // An empty function stands for the default value, as with the kind, where the default is the
    // transition that sorts after the start.
    struct Case
    {
        const char* key;
        std::function<void(StateSwitch&)> smaller;
        std::function<void(StateSwitch&)> larger;
    };
    // Some rows pin down how a key compares. "Zed" before "a" needs a case-sensitive comparison,
    // since upper-case letters have the lower codes. The track value 0xffffffff must be read as
    // signed -1 to come before the default. False sorts before true, and a switch with a condition
    // sorts before one without.
    const Case cases[] = {
        {"kind", [](StateSwitch& s) { s.mKind = StateSwitch::kKindStart; }, [](StateSwitch&) {}},
        {"priority", [](StateSwitch& s) { s.mPriority = -1; }, [](StateSwitch& s) { s.mPriority = 0; }},
        {"time", [](StateSwitch& s) { s.mTime = 0.5f; }, [](StateSwitch& s) { s.mTime = 1.0f; }},
        {"delay fraction", [](StateSwitch&) {}, [](StateSwitch& s) { s.mDelayFraction = 0.5f; }},
        {"question name", [](StateSwitch& s) { s.mQuestionName = "Zed"; },
         [](StateSwitch& s) { s.mQuestionName = "a"; }},
        {"at end", [](StateSwitch&) {}, [](StateSwitch& s) { s.mAtEnd = true; }},
        {"expected answer", [](StateSwitch& s) { s.mExpectedAnswer = false; }, [](StateSwitch&) {}},
        {"replace equal", [](StateSwitch& s) { s.mReplaceEqual = false; }, [](StateSwitch&) {}},
        {"track name", [](StateSwitch& s) { s.mTrackDescription.mName = "arm"; },
         [](StateSwitch& s) { s.mTrackDescription.mName = "leg"; }},
        {"track value (signed)", [](StateSwitch& s) { s.mTrackDescription.mValue = 0xffffffffu; }, [](StateSwitch&) {}},
        {"target name", [alpha](StateSwitch& s) { s.SetTarget(alpha); }, [beta](StateSwitch& s) { s.SetTarget(beta); }},
        {"a condition before none", [](StateSwitch& s) { s.mCondition.SetSource("speed"); }, [](StateSwitch&) {}},
        {"conditions by text", [](StateSwitch& s) { s.mCondition.SetSource("aim"); },
         [](StateSwitch& s) { s.mCondition.SetSource("speed"); }},
        {"priority before time",
         [](StateSwitch& s)
         {
             // The keys disagree here: priority 1 against 2 says smaller, while time 2.0 against
             // the default says larger. The earlier key, priority, has to decide.
             s.mPriority = 1;
             s.mTime = 2.0f;
         },
         [](StateSwitch& s) { s.mPriority = 2; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        StateSwitch smaller;
        StateSwitch larger;
        c.smaller(smaller);
        c.larger(larger);
        // Both directions are asked: an order that ignored the key would fail the first check, and
        // one that answered true either way would fail the second.
        EXPECT_TRUE(smaller < larger);
        EXPECT_FALSE(larger < smaller);
        // The track name alone does not tell switches apart.
        EXPECT_EQ(smaller == larger, std::string(c.key) == "track name");
        // A copy has to compare equal in the condition rows too, where the switch carries an
        // expression besides its plain values.
        EXPECT_TRUE(smaller == StateSwitch(smaller));
    }
}

TEST_F(AnimationStateTest, SetSwitchesKeepsThemAscending)
{
    AnimationState* state = State("S", nullptr);
    // Given out of order on purpose. The start has the highest priority, 9, yet must come first
    // because kind is compared before priority. The two entries with priority 1 must both survive,
    // so sorting may not drop duplicates.
    SetSwitches(
        state,
        {{.mPriority = 3}, {.mKind = StateSwitch::kKindStart, .mPriority = 9}, {.mPriority = 1}, {.mPriority = 1}});
    std::vector<std::pair<int32_t, int32_t>> order;
    for (const StateSwitch& entry : state->GetSwitches())
    {
        order.emplace_back(entry.mKind, entry.mPriority);
    }
    EXPECT_EQ(order, (std::vector<std::pair<int32_t, int32_t>>{{10, 9}, {20, 1}, {20, 1}, {20, 3}}));
    // Written again in order, through the attribute's own path of a state read from data.
    state->SortSwitches();
    // Sorting a list that is already in order must leave the largest switch, priority 3, in last
    // place.
    EXPECT_EQ(state->GetSwitches()[3].mPriority, 3);
}

// When a switch without a condition fires, and the offset into the step it reports.
TEST_F(AnimationStateTest, FindSwitchFiresAtTimesAndAtTheAnimationsEnd)
{
    struct Case
    {
        const char* name;
        SwitchSpec spec;
        int32_t loopMode;
        float t0;
        float t1;
        float offset; // < 0: the switch does not fire
    };
    // The animation lasts two seconds. A timed switch fires in a window that includes t0 and
    // excludes t1, and reports its time less t0: 0.45 - 0.4 = 0.05. Time 0 is special and fires in
    // a window that starts later. The end counts even when it falls exactly on t1, as in 1.5 to
    // 2.0. With hold it keeps firing once passed, with offset 0; with looping a pass boundary must
    // be crossed, here 4.0 between 3.5 and 4.5.
    const Case cases[] = {
        {"time 0 fires at once", {}, kLoopModeHold, 0.4f, 0.5f, 0.0f},
        {"time inside the window", {.mTime = 0.45f}, kLoopModeHold, 0.4f, 0.5f, 0.05f},
        {"time at the window's start", {.mTime = 0.4f}, kLoopModeHold, 0.4f, 0.5f, 0.0f},
        {"time at the window's end", {.mTime = 0.5f}, kLoopModeHold, 0.4f, 0.5f, -1.0f},
        {"end reached", {.mAtEnd = true}, kLoopModeHold, 1.5f, 2.0f, 0.5f},
        {"end passed before", {.mAtEnd = true}, kLoopModeHold, 2.5f, 3.0f, 0.0f},
        {"end not reached", {.mAtEnd = true}, kLoopModeHold, 1.0f, 1.9f, -1.0f},
        {"loop boundary crossed", {.mAtEnd = true}, kLoopModeOn, 3.5f, 4.5f, 0.5f},
        {"within one loop pass", {.mAtEnd = true}, kLoopModeOn, 2.5f, 3.5f, -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnimationState* state = State("S", Animation("two seconds", 2.0f, c.loopMode));
        SetSwitches(state, {c.spec});
        // Starts as the value that marks no firing in the table, and is compared only when a
        // switch was found.
        float offset = -1.0f;
        int found = state->FindSwitch(mManager.Get(), In(state), StateSwitch::kKindTransition, offset, c.t0, c.t1);
        EXPECT_EQ(found, c.offset < 0.0f ? -1 : 0);
        if (found == 0)
        {
            EXPECT_NEAR(offset, c.offset, 1e-6f);
        }
        // The same window asked for the other kind finds nothing, since the one switch is a
        // transition. The search must filter by kind even where time would let the switch fire.
        EXPECT_EQ(state->FindSwitch(mManager.Get(), In(state), StateSwitch::kKindStart, offset, c.t0, c.t1), -1);
    }
}

// The owner's instance decides the duration when it plays one: a half-speed instance doubles it.
TEST_F(AnimationStateTest, FindSwitchTakesTheDurationFromTheOwnersInstance)
{
    FakeAnimation* animation = Animation("one second");
    AnimationState* state = State("S", animation);
    SetSwitches(state, {{.mAtEnd = true}});
    Held<AnimationInstance> instance(animation->CreateInstance(nullptr));
    instance->SetSpeed(0.5f);
    float offset = 0.0f;
    // The owner has no instance yet, so the animation's own length of one second counts and the
    // end at 1.0 lies inside the window.
    EXPECT_EQ(state->FindSwitch(mManager.Get(), In(state), StateSwitch::kKindTransition, offset, 0.5f, 1.5f), 0);
    mOwner.mInstances[animation] = instance.Get();
    // At half speed the second takes 1 / 0.5 = 2 seconds. The window that fired a moment ago now
    // stops short of the end, and the next one reaches it 0.5 after its start.
    EXPECT_EQ(state->FindSwitch(mManager.Get(), In(state), StateSwitch::kKindTransition, offset, 0.5f, 1.5f), -1);
    EXPECT_EQ(state->FindSwitch(mManager.Get(), In(state), StateSwitch::kKindTransition, offset, 1.5f, 2.5f), 0);
    EXPECT_NEAR(offset, 0.5f, 1e-6f);
}

// Conditions and questions: the highest switch that holds wins; a question's answer must match the expected one.
TEST_F(AnimationStateTest, FindSwitchTriesTheHighestFirstAndAsksTheOwner)
{
    AnimationState* state = State("S", Animation("s"));
    AnimationState* low = State("Low", nullptr);
    AnimationState* high = State("High", nullptr);
    AnimationState* asked = State("Asked", nullptr);
    mManager->SetExpressionNames(Names({"isArmed", "onGround"}));
    // The list is ascending by priority, so the search runs from the last index to the first. The
    // question sits at index 2, High at 1 and Low at 0.
    SetSwitches(state, {{.mTarget = low, .mPriority = 1, .mCondition = "1"},
                        {.mTarget = high, .mPriority = 2, .mCondition = "1"},
                        {.mTarget = asked, .mPriority = 3, .mQuestion = "onGround"}});
    float offset = -1.0f;
    int found = state->FindSwitch(mManager.Get(), In(state), StateSwitch::kKindTransition, offset, 0.0f, 0.1f);
    ASSERT_GE(found, 0);
    // The owner has not been told to answer yes, so the question at index 2 fails and the search
    // falls through to High. Low's condition is the same, but its priority is lower.
    EXPECT_EQ(state->GetSwitches()[found].GetTarget(), high);
    EXPECT_EQ(offset, 0.0f);
    // The log names the question with its position in the manager's expression names, 1, and the
    // index of the asking switch, 2. One entry shows that the question was put once.
    EXPECT_EQ(TakeLog(), Log{"Ask onGround #1 switch 2 from manager"});

    mOwner.mAnswers["onGround"] = true;
    found = state->FindSwitch(mManager.Get(), In(state), StateSwitch::kKindTransition, offset, 0.0f, 0.1f);
    ASSERT_GE(found, 0);
    EXPECT_EQ(state->GetSwitches()[found].GetTarget(), asked);
    // Asking leaves the question's position in the expression names stored on the switch;
    // "onGround" is the second name, hence 1.
    EXPECT_EQ(state->GetSwitches()[found].GetCachedNameIndex(), 1);
    // Looks a switch up by its target alone, without time, condition or question, and gives -1
    // when no switch leads to the given state.
    EXPECT_EQ(state->FindSwitchTo(low), 0);
    EXPECT_EQ(state->FindSwitchTo(state), -1);
}

// Walks one machine through a refused null, a change, a change, a repeat and a silent change, then
// compares the whole log at once.
TEST_F(AnimationStateTest, SetStateSendsOnlyNonEmptyTextsAndOnlyOnAChange)
{
    AnimationState* a = State("A", nullptr);
    AnimationState* b = State("B", nullptr);
    b->SetMessages("", "leave-B", "");
    AnimationStateMachine* machine = Machine();
    // A null state is refused, and the time passed along with it, 1.0, must not be taken over
    // either.
    EXPECT_FALSE(machine->SetState(nullptr, true, 1.0f));
    EXPECT_EQ(machine->GetTime(), 0.0f);
    EXPECT_TRUE(machine->SetState(a, true, 0.5f));
    EXPECT_TRUE(machine->SetState(b, true, 0.25f));
    // Setting the current state again still succeeds but sends nothing, so the leave text of B
    // must not show up in the log.
    EXPECT_TRUE(machine->SetState(b, true, 0.75f));
    EXPECT_TRUE(machine->SetState(a, false, 0.0f));
    EXPECT_EQ(TakeLog(), (Log{"Enter enter-A from none", "Leave leave-A from none"}));
    // The silent change still records where the machine came from. The switch index stays -1
    // because the state was set directly and not through a switch.
    EXPECT_EQ(machine->GetPreviousState(), b);
    EXPECT_EQ(machine->GetSwitchIndex(), -1);
}

TEST_F(AnimationStateTest, TheStatesOwnEventsAndSoundsFireOverAHalfOpenWindow)
{
    AnimationState* state = State("S", Animation("s"));
    Held<FakeSound> bell(new FakeSound());
    Name(bell.Get(), "bell");
    AddEvent(state, 0.2f, "at-0.2");
    AddEvent(state, 0.4f, "at-0.4");
    AnimationSoundEvent sound;
    sound.mTime = 0.3f;
    // The event refers to its sound by a table slot, not by pointer. The slot acquired here is
    // given back by the Release at the end of the test.
    sound.mSlot = AnimationSoundTable::Acquire(bell.Get());
    state->GetSounds().Add(sound);
    // The window from 0.2 to 0.4 includes its start and excludes its end, so consecutive steps
    // fire the event at 0.4 once, in the later step.
    state->FireEvents(mManager.Get(), In(state), 0.2f, 0.4f);
    state->FireSounds(mManager.Get(), In(state), 0.2f, 0.4f);
    // An empty window fires nothing, even with the sound lying exactly on it. The single sound in
    // the log comes from the call before, at 0.3 - 0.2 = 0.1 into the step.
    state->FireSounds(mManager.Get(), In(state), 0.3f, 0.3f);
    EXPECT_EQ(TakeLog(), (Log{"Event at-0.2 from manager", "Sound bell at 0.1000 from manager"}));
    AnimationSoundTable::Release(sound.mSlot);
}

namespace
{
// Registers the animation types in its constructor, which the test framework runs anew for each
// test, before the body loads anything.
class StateSwitchFileTest : public AnimObjectFileTest
{
protected:
    StateSwitchFileTest() { RegisterAnim(); }

    // The 64 bytes of a switch to the local object: blend, target, question, time, delay fraction, priority, kind,
    // flags, condition, track value and name.
    static CoreFileData SwitchData(uint32_t target, uint32_t kind, const char* condition, float time = 0.75f,
                                   float delayFraction = 0.5f)
    {
        // The order of calls is the layout, so adding or moving one shifts every field after it.
        // Align pads after the single bytes so that the next field starts on a multiple of four.
        // The three flag bytes are, in turn, expected answer, at end and replace equal. The
        // priority -4 is written as its unsigned bit pattern and must come back signed.
        return CoreFileData()
            .F32(0.25f)
            .F32(-0.5f)
            .U32(2)
            .U32(1)
            .U8(1)
            .Align(4)
            .Reference(CoreFileReference::Local(target))
            .String("onGround")
            .F32(time)
            .F32(delayFraction)
            .U32(static_cast<uint32_t>(-4))
            .U32(kind)
            .U8(0)
            .U8(1)
            .U8(0)
            .Align(4)
            .String(condition)
            .U32(7)
            .String("upper");
    }
};
} // namespace

TEST_F(StateSwitchFileTest, SwitchesComeSortedFromTheObjectFile)
{
    CoreFileWriter writer;
    // The first object's switches point to object 2, whose record is added later, and to object 1
    // itself. Targets must therefore resolve regardless of the order of the records.
    writer.AddRecord("AnimationState")
        .AddEntry("Actions.Switches", kRecordArray, SizeWord(1, StateSwitch::kFileWidth))
        .AddObject(1)
        .Set("Actions.Switches", CoreFileValue::Structs({SwitchData(2, 10, ""), SwitchData(1, 99, "speed")}));
    writer.AddRecord("AnimationState").AddObject(2);
    ASSERT_TRUE(Load(writer));
    ASSERT_EQ(mLoaded.GetCount(), 2);
    AnimationState* state = RttiCast<AnimationState>(mLoaded[0]);
    AnimationState* other = RttiCast<AnimationState>(mLoaded[1]);
    ASSERT_TRUE(state != nullptr && other != nullptr);
    ASSERT_EQ(state->GetSwitches().GetCount(), 2);
    // Sorted: the start (kind 10) before the transition that any other kind word becomes.
    const StateSwitch& start = state->GetSwitches()[0];
    const StateSwitch& transition = state->GetSwitches()[1];
    EXPECT_EQ(start.mKind, StateSwitch::kKindStart);
    EXPECT_EQ(transition.mKind, StateSwitch::kKindTransition);
    EXPECT_EQ(start.GetTarget(), other);
    EXPECT_EQ(transition.GetTarget(), state);
    EXPECT_EQ(start.mBlend.mBlendTime, 0.25f);
    EXPECT_EQ(start.mBlend.mStartOffset, -0.5f);
    EXPECT_TRUE(start.mBlend.mAtBlendStart);
    EXPECT_EQ(start.mQuestionName, "onGround");
    // Loading stores only the question's name; its position among the manager's expression names
    // is still unknown, hence -1.
    EXPECT_EQ(start.GetCachedNameIndex(), -1);
    EXPECT_EQ(start.mTime, 0.75f);
    EXPECT_EQ(start.mDelayFraction, 0.5f);
    EXPECT_EQ(start.mPriority, -4);
    EXPECT_FALSE(start.mExpectedAnswer);
    EXPECT_TRUE(start.mAtEnd);
    EXPECT_FALSE(start.mReplaceEqual);
    EXPECT_FALSE(start.mCondition);
    ASSERT_TRUE(transition.mCondition);
    EXPECT_EQ(transition.mCondition->GetSourceText(), "speed");
    EXPECT_EQ(start.mTrackDescription.mValue, 7u);
    EXPECT_EQ(start.mTrackDescription.mName, "upper");
    // Leaving the database drops the switches, and with them the references the two states hold on each other.
    for (CoreObject* object : mLoaded)
    {
        mDatabase->RemoveObject(object);
    }
    // The state is read after its removal, so leaving the database must empty its switches without
    // destroying the object.
    EXPECT_TRUE(state->GetSwitches().IsEmpty());
}

// Switch records from data that do not fit: a target the file does not hold, a record cut short.
TEST_F(StateSwitchFileTest, BrokenSwitchRecordsAreReportedAndRefused)
{
    struct Case
    {
        const char* name;
        CoreFileData data;
        const char* report;
    };
    // The file holds object 1 alone, so target 9 cannot be resolved. The short record has 12 bytes
    // where the entry declares the full width. A time that is not a number compares false against
    // any value, so it could not take part in the sorted order.
    const Case cases[] = {
        {"unknown target", SwitchData(9, 20, ""), "names object 9, which the file does not hold"},
        {"cut short", CoreFileData().F32(0.25f).F32(0.0f).U32(0), "runs past the end of its block"},
        {"time not a number", SwitchData(1, 20, "", std::numeric_limits<float>::quiet_NaN(), 0.5f),
         "time or delay fraction that is not a finite number"},
        {"infinite delay fraction", SwitchData(1, 20, "", 0.75f, std::numeric_limits<float>::infinity()),
         "time or delay fraction that is not a finite number"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SystemReportCapture reports;
        CoreFileWriter writer;
        writer.AddRecord("AnimationState")
            .AddEntry("Actions.Switches", kRecordArray, SizeWord(1, StateSwitch::kFileWidth))
            .AddObject(1)
            .Set("Actions.Switches", CoreFileValue::Structs({c.data}));
        // One bad switch makes the whole load fail; it is not skipped or replaced by a default.
        EXPECT_FALSE(Load(writer));
        EXPECT_TRUE(SystemReportCapture::Contains(c.report));
    }
}
