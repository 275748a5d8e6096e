#include "anim/statemachine/AnimationStateManager.h"

#include "anim/statemachine/AnimationSoundTable.h"
#include "tests/anim/statemachine/StateMachineFixture.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Log = std::vector<std::string>;

const std::string kStartA = "Start a in A delay 0.000 at 0.000 blend 0.000 prev none desc 0/ parent none from manager";

std::vector<std::string> Texts(const Array<String>& names)
{
    std::vector<std::string> texts;
    for (const String& name : names)
    {
        texts.emplace_back(name.GetText());
    }
    return texts;
}
} // namespace

TEST_F(StateMachineTest, ANullDefaultStateEntersTheFirstStateAndKeepsIt)
{
    AnimationState* first = State("A", Animation("a"));
    State("B", Animation("b"));
    ASSERT_EQ(mManager->GetDefaultState(), nullptr);
    // A zero step only enters the default state: nothing fires and no switch is tried.
    EXPECT_TRUE(mManager->Update(Machine(), 0.0f));
    EXPECT_EQ(TakeLog(), Log{kStartA});
    EXPECT_EQ(mManager->GetDefaultState(), first);
    EXPECT_EQ(Machine()->GetCurrentState(), first);
    EXPECT_TRUE(mManager->Update(Machine(), -1.0f));
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(StateMachineTest, AManagerWithoutStatesCannotUpdate)
{
    EXPECT_FALSE(mManager->Update(Machine(), 0.5f));
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(Machine()->GetCurrentState(), nullptr);
}

// A transition at 0.3 s inside a 0.5 s frame: the old state's events over [0, 0.3), the new state's over the
// remaining 0.2 s from where the blend says the new state starts.
TEST_F(StateMachineTest, ATransitionInsideAFrameCutsTheFrameAtTheSwitch)
{
    struct Case
    {
        const char* name;
        float startOffset;
        bool atBlendStart;
        Log tail;
        float rootTime;
    };
    const Case cases[] = {
        {"from the start",
         0.0f,
         false,
         {"Start b in B delay 0.300 at 0.000 blend 0.200 prev A desc 0/ parent none from manager",
          "Event b-0.00 from manager", "Event b-0.15 from manager"},
         0.2f},
        {"into the animation",
         -0.1f,
         false,
         {"Start b in B delay 0.300 at 0.100 blend 0.200 prev A desc 0/ parent none from manager",
          "Event b-0.15 from manager", "Event b-0.25 from manager"},
         0.3f},
        {"delayed",
         0.1f,
         false,
         {"Start b in B delay 0.400 at 0.000 blend 0.200 prev A desc 0/ parent none from manager",
          "Event b-0.00 from manager"},
         0.1f},
        {"synchronised",
         0.0f,
         true,
         {"Start b in B delay 0.300 at 0.000 blend 0.200 prev A sync desc 0/ parent none from manager",
          "Event b-0.35 from manager"},
         0.5f},
    };
    AnimationState* a = State("A", Animation("a"));
    AnimationState* b = State("B", Animation("b"));
    for (float time : {0.1f, 0.35f})
    {
        AddEvent(a, time, time < 0.2f ? "a-early" : "a-late");
    }
    for (const char* text : {"b-0.00", "b-0.15", "b-0.25", "b-0.35"})
    {
        AddEvent(b, std::stof(text + 2), text);
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetSwitches(a, {{.mTarget = b,
                         .mTime = 0.3f,
                         .mBlendTime = 0.2f,
                         .mStartOffset = c.startOffset,
                         .mAtBlendStart = c.atBlendStart}});
        mMachine.reset();
        EXPECT_TRUE(mManager->Update(Machine(), 0.5f));
        Log expected = {kStartA, "Event a-early from manager", "Leave leave-A from none", "Enter enter-B from none"};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(TakeLog(), expected);
        EXPECT_EQ(Machine()->GetCurrentState(), b);
        EXPECT_EQ(Machine()->GetPreviousState(), a);
        EXPECT_NEAR(Machine()->GetTime(), c.rootTime, 1e-5f);
    }
}

// Delay fraction 0.5 of a 0.4 s blend: the new animation starts at once, the old state stays current for 0.2 s (its
// events keep firing, its transitions are not tried), then the state changes with its messages.
TEST_F(StateMachineTest, ADelayedTransitionStartsAtOnceAndChangesStateAfterItsDelay)
{
    AnimationState* a = State("A", Animation("a"));
    AnimationState* b = State("B", Animation("b"));
    AnimationState* c = State("C", Animation("c"));
    SetSwitches(a, {{.mTarget = b, .mTime = 0.1f, .mBlendTime = 0.4f, .mDelayFraction = 0.5f},
                    {.mTarget = c, .mTime = 0.2f, .mPriority = -1}});
    AddEvent(a, 0.15f, "a-0.15");
    AddEvent(a, 0.25f, "a-0.25");
    AddEvent(a, 0.32f, "a-0.32");
    AddEvent(b, 0.0f, "b-0.00");
    AddEvent(b, 0.25f, "b-0.25");

    EXPECT_TRUE(mManager->Update(Machine(), 0.2f));
    EXPECT_EQ(TakeLog(),
              (Log{kStartA, "Start b in B delay 0.100 at 0.000 blend 0.400 prev A desc 0/ parent none from manager",
                   "Event a-0.15 from manager"}));
    EXPECT_EQ(Machine()->GetCurrentState(), a);
    EXPECT_EQ(Machine()->GetPendingState(), b);
    EXPECT_NEAR(Machine()->GetPendingDelay(), 0.1f, 1e-6f);

    EXPECT_TRUE(mManager->Update(Machine(), 0.3f));
    EXPECT_EQ(TakeLog(), (Log{"Event a-0.25 from manager", "Leave leave-A from none", "Enter enter-B from none",
                              "Event b-0.00 from manager"}));
    EXPECT_EQ(Machine()->GetCurrentState(), b);
    EXPECT_EQ(Machine()->GetPendingState(), nullptr);
    EXPECT_NEAR(Machine()->GetTime(), 0.2f, 1e-5f);
}

// Start switches of the root state at 0.1 (priority 3), 0.2 (priority 2) and 0.3 (priority 3), one per frame: the
// lower priority never starts beside a newer higher one; an equal one replaces the newest track when it may.
TEST_F(StateMachineTest, StartSwitchPrioritiesDecideWhetherTheNewestTrackIsReplaced)
{
    struct Case
    {
        bool replaceEqual;
        Log third;
        const char* newestState;
    };
    const Case cases[] = {
        {true,
         {"Stop X delay 0.050 blend 0.100 from manager", "Abort abort-X from manager", "Leave leave-X from none",
          "Enter enter-Z from none",
          "Start z in Z delay 0.050 at 0.000 blend 0.100 prev none concurrent desc 7/upper parent r from manager"},
         "Z"},
        {false, {}, "X"},
    };
    AnimationState* root = State("R", Animation("r", 1.0f, kLoopModeOn));
    AnimationState* x = State("X", Animation("x"));
    AnimationState* y = State("Y", Animation("y"));
    AnimationState* z = State("Z", Animation("z"));
    mManager->SetDefaultState(root);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.replaceEqual ? "replace equal" : "keep equal");
        SwitchSpec third{
            .mTarget = z, .mKind = StateSwitch::kKindStart, .mTime = 0.3f, .mPriority = 3, .mBlendTime = 0.1f};
        third.mReplaceEqual = c.replaceEqual;
        Array<StateSwitch> switches;
        switches.Add(MakeSwitch(
            {.mTarget = x, .mKind = StateSwitch::kKindStart, .mTime = 0.1f, .mPriority = 3, .mBlendTime = 0.1f}));
        switches.Add(MakeSwitch({.mTarget = y, .mKind = StateSwitch::kKindStart, .mTime = 0.2f, .mPriority = 2}));
        switches.Add(MakeSwitch(third));
        switches[2].mTrackDescription = {7, "upper"};
        root->SetSwitches(switches);
        mMachine.reset();

        EXPECT_TRUE(mManager->Update(Machine(), 0.15f));
        EXPECT_EQ(TakeLog(),
                  (Log{"Start r in R delay 0.000 at 0.000 blend 0.000 prev none desc 0/ parent none from manager",
                       "Enter enter-X from none",
                       "Start x in X delay 0.100 at 0.000 blend 0.100 prev none concurrent desc 0/ parent r from "
                       "manager"}));
        EXPECT_TRUE(mManager->Update(Machine(), 0.1f));
        EXPECT_TRUE(TakeLog().empty());
        EXPECT_TRUE(mManager->Update(Machine(), 0.1f));
        EXPECT_EQ(TakeLog(), c.third);
        ASSERT_EQ(Machine()->GetTrackCount(), 1);
        EXPECT_EQ(mOwner.NameOf(Machine()->GetTrack(0)->GetCurrentState()), c.newestState);
    }
}

// A root transition to a state with an equivalent start switch carries the concurrent track over: no stop, a restart
// synchronised at the old track's time under the new state. Without one the track is stopped and aborted.
TEST_F(StateMachineTest, ARootTransitionCarriesEquivalentConcurrentTracksOver)
{
    struct Case
    {
        const char* name;
        bool equivalent;
        Log middle;
    };
    const Case cases[] = {
        {"equivalent",
         true,
         {"Leave leave-A from none", "Enter enter-B from none",
          "Start b in B delay 0.300 at 0.000 blend 0.250 prev A desc 0/ parent none from manager",
          "Start x in X delay 0.300 at 0.300 blend 0.100 prev X sync concurrent desc 0/ parent b from manager"}},
        {"different time",
         false,
         {"Stop X delay 0.300 blend 0.100 from manager", "Abort abort-X from manager", "Leave leave-A from none",
          "Enter enter-B from none",
          "Start b in B delay 0.300 at 0.000 blend 0.250 prev A desc 0/ parent none from manager"}},
    };
    AnimationState* a = State("A", Animation("a"));
    AnimationState* b = State("B", Animation("b"));
    AnimationState* x = State("X", Animation("x"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SwitchSpec start{.mTarget = x, .mKind = StateSwitch::kKindStart, .mTime = 0.1f, .mBlendTime = 0.1f};
        SetSwitches(a, {start, {.mTarget = b, .mTime = 0.3f, .mBlendTime = 0.25f}});
        // Equivalence ignores the priority and the target; a different time breaks it.
        start.mPriority = 5;
        start.mTime = c.equivalent ? 0.1f : 0.15f;
        SetSwitches(b, {start});
        mMachine.reset();

        EXPECT_TRUE(mManager->Update(Machine(), 0.5f));
        Log expected = {
            kStartA, "Enter enter-X from none",
            "Start x in X delay 0.100 at 0.000 blend 0.100 prev none concurrent desc 0/ parent a from manager"};
        expected.insert(expected.end(), c.middle.begin(), c.middle.end());
        if (!c.equivalent)
        {
            // The new state's own start switch begins a fresh track in the rest of the frame.
            expected.push_back("Enter enter-X from none");
            expected.push_back(
                "Start x in X delay 0.450 at 0.000 blend 0.100 prev none concurrent desc 0/ parent b from manager");
        }
        EXPECT_EQ(TakeLog(), expected);
        ASSERT_EQ(Machine()->GetTrackCount(), 1);
        AnimationStateInstance* track = Machine()->GetTrack(0);
        EXPECT_EQ(track->GetCurrentState(), x);
        EXPECT_EQ(track->GetSwitchIndex(), 0);
        // A track's time counts from the start of the sub-step that began it; the carried one went on from 0.3
        // through the last 0.2 s of the frame.
        EXPECT_NEAR(track->GetTime(), c.equivalent ? 0.5f : 0.2f, 1e-5f);
    }
}

// Two states that switch to each other at once: eleven state changes in one frame, then the rest of it is dropped,
// reported once per manager.
TEST_F(StateMachineTest, ImmediateTransitionCyclesStopAfterElevenSubSteps)
{
    SystemReportCapture reports;
    AnimationState* a = State("A", Animation("a"));
    AnimationState* b = State("B", Animation("b"));
    SetSwitches(a, {{.mTarget = b}});
    SetSwitches(b, {{.mTarget = a}});
    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(frame);
        EXPECT_TRUE(mManager->Update(Machine(), 0.5f));
        Log log = TakeLog();
        int starts = 0;
        for (const std::string& line : log)
        {
            starts += line.rfind("Start ", 0) == 0 ? 1 : 0;
        }
        EXPECT_EQ(starts, AnimationStateManager::kMaxSubSteps + (frame == 0 ? 1 : 0));
        EXPECT_EQ(Machine()->GetTime(), 0.0f);
    }
    // Eleven changes from A end in B.
    EXPECT_EQ(Machine()->GetCurrentState(), a);
    EXPECT_EQ(SystemReportCapture::Reports().size(), 1u);
    EXPECT_TRUE(SystemReportCapture::Contains("changed state 11 times in one frame"));
}

TEST_F(StateMachineTest, InitialisationSortsTheNameListsAndMergesExternalEventsOnce)
{
    FakeAnimation* walk = Animation("walk");
    Held<FakeSound> step(new FakeSound());
    mManager->SetVariableNames(Names({"speed", "aim", "crouch"}));
    mManager->SetExpressionNames(Names({"onGround", "isArmed", "canFire"}));
    ExternalAnimationEvent text;
    text.SetAnimation(walk);
    text.mText = "footstep";
    text.mTime = 0.5f;
    mManager->GetTextEvents().Add(text);
    ExternalAnimationSoundEvent sound;
    sound.SetAnimation(walk);
    sound.SetSound(step.Get());
    mManager->GetSoundEvents().Add(sound);

    for (int pass = 0; pass < 2; ++pass)
    {
        mManager->Initialise();
    }
    EXPECT_EQ(Texts(mManager->GetVariableNames()), (std::vector<std::string>{"aim", "crouch", "speed"}));
    EXPECT_EQ(Texts(mManager->GetExpressionNames()), (std::vector<std::string>{"canFire", "isArmed", "onGround"}));
    ASSERT_EQ(walk->GetEvents().GetCount(), 1);
    EXPECT_EQ(walk->GetEvents()[0].mText, "footstep");
    ASSERT_EQ(walk->GetSounds().GetCount(), 1);
    EXPECT_EQ(walk->GetSounds()[0].GetSound(), step.Get());

    AnimationStateMachine* machine = Machine();
    ASSERT_EQ(machine->GetVariableCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(machine->GetVariable(i), 0.0f);
    }
    EXPECT_EQ(machine->FindVariable("crouch"), 1);
    EXPECT_EQ(machine->FindVariable("run"), -1);
    // Indices from the owner's own map outside the variables are ignored.
    machine->SetVariable(3, 1.0f);
    machine->SetVariable(-1, 1.0f);
    machine->SetVariable(2, 4.0f);
    EXPECT_EQ(machine->GetVariable(2), 4.0f);
    EXPECT_EQ(machine->GetVariable(3), 0.0f);
}

// Two managers whose states play the same animation: its sound lives in one slot with a use per loaded manager.
TEST_F(StateMachineTest, TwoManagersShareAnAnimationsSoundSlotUntilTheLastUnloads)
{
    FakeAnimation* walk = Animation("walk");
    Held<FakeSound> step(new FakeSound());
    walk->AddSound(0.25f, step.Get());
    State("A", walk);
    Held<AnimationStateManager> other(new AnimationStateManager());
    AnimationState* b = new AnimationState();
    b->SetAnimation(walk);
    other->AddState(b);
    const AnimationSoundEvent& event = walk->GetSounds()[0];

    mManager->Load();
    other->Load();
    mManager->Load();
    EXPECT_EQ(event.GetSound(), nullptr);
    ASSERT_EQ(event.mSlot, 0);
    EXPECT_EQ(AnimationSoundTable::Get(0), step.Get());
    EXPECT_EQ(mManager->GetHeldSlots().GetCount(), 1);
    EXPECT_EQ(other->GetHeldSlots().GetCount(), 1);

    mManager->Unload();
    EXPECT_EQ(event.GetSound(), step.Get());
    EXPECT_EQ(event.mSlot, 0);
    EXPECT_TRUE(AnimationSoundTable::IsSlotUsed(0));

    other->Unload();
    other->Unload();
    EXPECT_EQ(event.GetSound(), step.Get());
    EXPECT_EQ(event.mSlot, AnimationSoundEvent::kNoSlot);
    EXPECT_FALSE(AnimationSoundTable::IsSlotUsed(0));
    EXPECT_EQ(AnimationSoundTable::GetSlotCount(), 0);
}

TEST_F(StateMachineTest, FindByNameGivesTheFirstStateOfThatName)
{
    State("Idle", Animation("idle"));
    AnimationState* walk = State("Walk", Animation("walk"));
    State("Walk", Animation("walk2"));
    EXPECT_EQ(mManager->FindByName("Walk"), walk);
    EXPECT_EQ(mManager->FindByName("Run"), nullptr);
}

// A concurrent track runs its own state's switches: a transition ends it (at once, or once the switch's share of its
// blend has passed: the track never enters the target), and a start switch moves it on into the start's target.
TEST_F(StateMachineTest, ConcurrentTracksEndAtTheirTransitionsAndMoveOnAtTheirStarts)
{
    struct Case
    {
        const char* name;
        SwitchSpec own;
        Log second;
        Log third;
        int tracksAfterThird;
    };
    AnimationState* root = State("R", Animation("r", 1.0f, kLoopModeOn));
    AnimationState* x = State("X", Animation("x"));
    AnimationState* y = State("Y", Animation("y"));
    mManager->SetDefaultState(root);
    SetSwitches(root, {{.mTarget = x, .mKind = StateSwitch::kKindStart, .mTime = 0.05f}});
    const Case cases[] = {
        {"transition at once",
         {.mTarget = y, .mTime = 0.15f, .mBlendTime = 0.2f},
         {"Stop X delay 0.050 blend 0.200 from manager", "Leave leave-X from manager"},
         {},
         0},
        {"transition after half its blend",
         {.mTarget = y, .mTime = 0.15f, .mBlendTime = 0.2f, .mDelayFraction = 0.5f},
         {"Stop X delay 0.050 blend 0.200 from manager"},
         {"Leave leave-X from manager"},
         0},
        {"transition with a delay but no blend",
         {.mTarget = y, .mTime = 0.15f, .mDelayFraction = 0.5f},
         {"Stop X delay 0.050 blend 0.000 from manager", "Leave leave-X from manager"},
         {},
         0},
        {"start moves the track on",
         {.mTarget = y, .mKind = StateSwitch::kKindStart, .mTime = 0.15f, .mBlendTime = 0.1f},
         {"Leave leave-X from none", "Enter enter-Y from none",
          "Start y in Y delay 0.050 at 0.000 blend 0.100 prev X concurrent desc 0/ parent r from manager"},
         {},
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetSwitches(x, {c.own});
        mMachine.reset();
        // The track starts in the first frame's sub-step at its time 0 and is at 0.1 when the frame ends.
        EXPECT_TRUE(mManager->Update(Machine(), 0.1f));
        ASSERT_EQ(Machine()->GetTrackCount(), 1);
        TakeLog();
        EXPECT_TRUE(mManager->Update(Machine(), 0.1f));
        EXPECT_EQ(TakeLog(), c.second);
        EXPECT_TRUE(mManager->Update(Machine(), 0.1f));
        EXPECT_EQ(TakeLog(), c.third);
        EXPECT_EQ(Machine()->GetTrackCount(), c.tracksAfterThird);
    }
}

// An equal-priority start with nothing running to replace begins a track rather than replacing a track that is not
// there; one that may not replace equals still starts nothing.
TEST_F(StateMachineTest, AnEqualPriorityStartWithNoTracksBeginsOne)
{
    AnimationState* root = State("R", Animation("r"));
    AnimationState* x = State("X", Animation("x"));
    for (bool replaceEqual : {true, false})
    {
        SCOPED_TRACE(replaceEqual);
        SwitchSpec start{.mTarget = x, .mKind = StateSwitch::kKindStart, .mTime = 0.1f, .mPriority = -1};
        start.mReplaceEqual = replaceEqual;
        SetSwitches(root, {start});
        mMachine.reset();
        EXPECT_TRUE(mManager->Update(Machine(), 0.2f));
        EXPECT_EQ(Machine()->GetTrackCount(), replaceEqual ? 1 : 0);
    }
}

// A manager unloading gives back only the uses it holds: an animation it reaches but never loaded stays with the
// manager that did.
TEST_F(StateMachineTest, UnloadGivesBackOnlyTheUsesTheManagerHolds)
{
    FakeAnimation* walk = Animation("walk");
    FakeAnimation* run = Animation("run");
    Held<FakeSound> step(new FakeSound());
    Held<FakeSound> thud(new FakeSound());
    walk->AddSound(0.25f, step.Get());
    run->AddSound(0.5f, thud.Get());
    AnimationState* a = State("A", walk);
    Held<AnimationStateManager> other(new AnimationStateManager());
    AnimationState* b = new AnimationState();
    b->SetAnimation(run);
    other->AddState(b);
    mManager->Load();
    other->Load();
    // The first manager now reaches the second's animation too.
    SetSwitches(a, {{.mTarget = b}});
    mManager->Unload();
    EXPECT_EQ(walk->GetSounds()[0].GetSound(), step.Get());
    EXPECT_EQ(run->GetSounds()[0].GetSound(), nullptr);
    EXPECT_TRUE(AnimationSoundTable::IsSlotUsed(run->GetSounds()[0].mSlot));
    other->Unload();
    EXPECT_EQ(run->GetSounds()[0].GetSound(), thud.Get());
    EXPECT_EQ(AnimationSoundTable::GetSlotCount(), 0);
    SetSwitches(a, {});
}
