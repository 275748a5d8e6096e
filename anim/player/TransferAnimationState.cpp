/*
 * Carries the running animation state from one state machine to another in a fixed order. The
 * checks that can refuse come first, then variables are copied by name, the old tracks are aborted
 * and released, the player is emptied and the new machine enters the state. The new machine's
 * owner, not the player, is then asked to start the animation.
 */
#include "anim/player/TransferAnimationState.h"

#include "anim/player/AnimationPlayer.h"
#include "anim/statemachine/AnimationMessages.h"
#include "anim/statemachine/AnimationState.h"
#include "anim/statemachine/AnimationStateInterface.h"
#include "anim/statemachine/AnimationStateMachine.h"
#include "anim/statemachine/AnimationStateManager.h"

bool TransferAnimationState(AnimationStateMachine* oldMachine, AnimationStateMachine* newMachine,
                            AnimationPlayer& player)
{
    if (oldMachine == nullptr || newMachine == nullptr)
    {
        return false;
    }
    AnimationStateManager* oldManager = oldMachine->GetManager();
    AnimationStateManager* newManager = newMachine->GetManager();
    // Tested before the state lookup, so a pair sharing both gets true even when the old machine
    // has no current state.
    if (oldManager == newManager && oldMachine->GetStateInterface() == newMachine->GetStateInterface())
    {
        return true;
    }
    AnimationState* oldState = oldMachine->GetCurrentState();
    if (oldState == nullptr || newManager == nullptr)
    {
        return false;
    }
    AnimationState* state = newManager->FindByName(oldState->GetName());
    if (state == nullptr)
    {
        return false;
    }

    if (oldManager != nullptr)
    {
        const Array<String>& names = oldManager->GetVariableNames();
        // Matched by name because indices can differ: with old names {speed, aim} and new names
        // {aim}, aim is read at 1 and written at 0, and speed is skipped.
        for (int i = 0; i < names.GetCount(); ++i)
        {
            // The machine's variables follow its manager's names; a manager renamed after the machine was made
            // leaves indices the machine does not have, which SetVariable and GetVariable both refuse.
            const int index = newMachine->FindVariable(names[i]);
            if (index >= 0 && i < oldMachine->GetVariableCount())
            {
                newMachine->SetVariable(index, oldMachine->GetVariable(i));
            }
        }
    }

    AnimationStateInterface* oldOwner = oldMachine->GetStateInterface();
    if (oldOwner != nullptr)
    {
        // The abort texts come from the tracks' current states, so this loop has to run before the
        // tracks are released. A track without a state or with an empty text sends nothing.
        for (int i = 0; i < oldMachine->GetTrackCount(); ++i)
        {
            const AnimationState* trackState = oldMachine->GetTrack(i)->GetCurrentState();
            if (trackState != nullptr && trackState->GetAbortMessage().GetLength() > 0)
            {
                MsgAbortAnimState abort(oldManager, nullptr);
                abort.mText = trackState->GetAbortMessage();
                oldOwner->AbortAnimState(abort);
            }
        }
    }
    AnimationStateManager::ReleaseTracks(oldMachine);

    // Comes after the aborts, so a command an owner queues on this player in answer to one is
    // dropped too.
    player.Clear();

    newMachine->SetState(state, false, oldMachine->GetTime());
    AnimationStateManager::ReleaseTracks(newMachine);

    // Without an owner the transfer still succeeds, but no start is sent.
    if (AnimationStateInterface* newOwner = newMachine->GetStateInterface())
    {
        MsgStartAnimation start(newManager, nullptr);
        start.mStart.mAnimation = state->GetAnimation();
        start.mStart.mTrack = newMachine;
        // The player tags the instance with this state, which is how QueueStop and FindInstance
        // reach it later.
        start.mStart.mTargetState = state;
        newOwner->StartAnimation(start);
    }
    return true;
}
