/*
 * Checks what moves from a running state machine to one built from another definition, and what
 * stays behind. The old machine is driven to a known time with a side track and set variables, a
 * command is left waiting in the player, and then the transfer is called. Two separate owners log
 * their callbacks, which shows the side on which aborts and animation starts happen. The remaining
 * tests cover the cases in which the transfer must leave both machines and the player untouched.
 */
#include "anim/player/TransferAnimationState.h"

#include "anim/player/AnimationPlayer.h"
#include "tests/anim/statemachine/StateMachineFixture.h"

namespace
{
using Log = std::vector<std::string>;

// An entity changing model set: its old machine runs root state R with a concurrent track in X (begun by a start
// switch) and a queued command in its player; the new definition has its own R, X and variables in another order.
class TransferAnimationStateTest : public StateMachineTest
{
protected:
    TransferAnimationStateTest()
    {
        mManager->SetVariableNames(Names({"speed", "old-only", "aim"}));
        mManager->Initialise();
        AnimationState* root = State("R", Animation("r", 1.0f, kLoopModeOn));
        AnimationState* x = State("X", Animation("x", 1.0f, kLoopModeOn));
        mManager->SetDefaultState(root);
        // R's time passes 0.05 while the old machine is run, which starts X as a track beside R.
        SetSwitches(root, {{.mTarget = x, .mKind = StateSwitch::kKindStart, .mTime = 0.05f}});

        mNewOwner.mNames[mNewManager.Get()] = "new-manager";
        // "new-only" takes the slot that "old-only" has in the old definition, so copying by index
        // instead of by name would show up as a 9 in it.
        mNewManager->SetVariableNames(Names({"speed", "new-only", "aim"}));
        mNewManager->Initialise();
        mNewRoot = NewState("R", "r2");
        NewState("X", "x2");
    }
    ~TransferAnimationStateTest() override
    {
        // Both machines are destroyed here, while the managers and owners they were created with
        // still exist.
        mNewMachine.reset();
        mMachine.reset();
    }

    AnimationState* NewState(const char* name, const char* animationName)
    {
        AnimationState* state = new AnimationState();
        state->SetName(name);
        state->SetAnimation(Animation(animationName));
        // Messages that differ from the old state's would stand out in a log if the transfer sent
        // them.
        state->SetMessages("enter-new", "leave-new", "abort-new");
        mNewManager->AddState(state);
        mNewOwner.mNames[state] = std::string("new ") + name;
        mNewOwner.mNames[state->GetAnimation()] = animationName;
        return state;
    }

    // Runs the old machine into R with its X track, at R's time 0.17.
    void RunOldMachine()
    {
        // A failing ASSERT leaves just this helper, and the calling test goes on. The two updates
        // add up to 0.1 + 0.07 = 0.17.
        ASSERT_TRUE(mManager->Update(Machine(), 0.1f));
        ASSERT_TRUE(mManager->Update(Machine(), 0.07f));
        ASSERT_EQ(Machine()->GetTrackCount(), 1);
        Machine()->SetVariable(Machine()->FindVariable(String("speed")), 3.0f);
        Machine()->SetVariable(Machine()->FindVariable(String("aim")), -2.0f);
        Machine()->SetVariable(Machine()->FindVariable(String("old-only")), 9.0f);
        // Discards what the run-up logged, so tests see the transfer's entries alone.
        TakeLog();
    }

    AnimationStateMachine* NewMachine()
    {
        // Created on first use and then kept, so the cases of a loop within one test share the
        // same machine.
        if (!mNewMachine)
        {
            mNewMachine.reset(mNewManager->CreateInstance(&mNewOwner));
        }
        return mNewMachine.get();
    }

    float NewVariable(const char* name) { return NewMachine()->GetVariable(NewMachine()->FindVariable(String(name))); }

    MachineOwner mNewOwner;
    Held<AnimationStateManager> mNewManager{new AnimationStateManager()};
    AnimationState* mNewRoot = nullptr;
    std::unique_ptr<AnimationStateMachine> mNewMachine;
    AnimationPlayer mPlayer;
};

TEST_F(TransferAnimationStateTest, NewMachineTakesTheStateByNameItsTimeAndSharedVariables)
{
    RunOldMachine();
    // A command one second away cannot fall due by itself here, so its disappearance must come
    // from the transfer.
    mPlayer.QueueStop(mStates[0], 1.0f, 0.0f);

    EXPECT_TRUE(TransferAnimationState(Machine(), NewMachine(), mPlayer));

    EXPECT_EQ(NewMachine()->GetCurrentState(), mNewRoot);
    EXPECT_FLOAT_EQ(NewMachine()->GetTime(), 0.17f);
    // Concurrent tracks are not carried over, although the new definition has an X as well.
    EXPECT_EQ(NewMachine()->GetTrackCount(), 0);
    EXPECT_FLOAT_EQ(NewVariable("speed"), 3.0f);
    EXPECT_FLOAT_EQ(NewVariable("aim"), -2.0f);
    EXPECT_FLOAT_EQ(NewVariable("new-only"), 0.0f);
    // The old tracks are aborted and given back; the state is entered silently and its animation started plainly.
    EXPECT_EQ(TakeLog(), Log{"Abort abort-X from manager"});
    EXPECT_EQ(Machine()->GetTrackCount(), 0);
    EXPECT_EQ(mNewOwner.mLog,
              Log{"Start r2 in new R delay 0.000 at 0.000 blend 0.000 prev none desc 0/ parent none from new-manager"});
    EXPECT_EQ(mPlayer.GetCommandCount(), 0);
}

TEST_F(TransferAnimationStateTest, NothingMovesWithoutAStateToCarryOver)
{
    struct Case
    {
        const char* mName;
        bool mRunOld;
        const char* mRename; // the new definition's R renamed, or null
    } cases[] = {{"old machine never entered a state", false, nullptr},
                 {"new definition lacks the state", true, "Other"}};
    // The order matters: the first case needs an old machine that was never updated, and the
    // second one runs it. The rename also stays in force afterwards.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        mPlayer.Clear();
        if (c.mRunOld)
        {
            RunOldMachine();
        }
        if (c.mRename != nullptr)
        {
            mNewRoot->SetName(c.mRename);
        }
        // 0 in the first case and 1 in the second: a refused transfer must not abort the running
        // track.
        const int tracks = Machine()->GetTrackCount();
        mPlayer.QueueStop(mStates[0], 1.0f, 0.0f);

        EXPECT_FALSE(TransferAnimationState(Machine(), NewMachine(), mPlayer));

        EXPECT_EQ(NewMachine()->GetCurrentState(), nullptr);
        EXPECT_EQ(Machine()->GetTrackCount(), tracks);
        EXPECT_EQ(mPlayer.GetCommandCount(), 1);
        EXPECT_TRUE(TakeLog().empty());
        EXPECT_TRUE(mNewOwner.mLog.empty());
    }
}

// When both machines share definition and owner the call returns true without doing anything. The
// result therefore does not promise that the target machine has a current state.
TEST_F(TransferAnimationStateTest, SameDefinitionAndOwnerKeepEverything)
{
    RunOldMachine();
    std::unique_ptr<AnimationStateMachine> twin(mManager->CreateInstance(&mOwner));
    mPlayer.QueueStop(mStates[0], 1.0f, 0.0f);

    EXPECT_TRUE(TransferAnimationState(Machine(), twin.get(), mPlayer));

    EXPECT_EQ(twin->GetCurrentState(), nullptr);
    EXPECT_EQ(Machine()->GetTrackCount(), 1);
    EXPECT_EQ(mPlayer.GetCommandCount(), 1);
    EXPECT_TRUE(TakeLog().empty());
}
} // namespace
