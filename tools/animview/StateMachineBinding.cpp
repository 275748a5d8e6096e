/*
 * Connects a state machine to an animation player by being the interface the machine reports to.
 * Frame lets the manager update the machine first; the start and stop messages handled here only
 * queue work in the player, which is updated next and then evaluates the pose. The pose belongs to
 * the caller, while the machine and the player belong to this object.
 */
#include "tools/animview/StateMachineBinding.h"

#include "anim/skeletal/Pose.h"
#include "anim/skeletal/SkeletonAnimationInstance.h"
#include "anim/statemachine/AnimationMessages.h"
#include "anim/statemachine/AnimationStateMachine.h"
#include "anim/statemachine/AnimationStateManager.h"
#include "core/object/MsgBase.h"

StateMachineBinding::StateMachineBinding(AnimationStateManager* manager, Pose* pose)
    : mManager(manager), mMachine(manager->CreateInstance(this)), mPose(pose)
{
}

StateMachineBinding::~StateMachineBinding()
{
    // The player lets go of the machine's animations before the machine goes.
    mPlayer.Clear();
}

bool StateMachineBinding::Frame(float dt)
{
    if (!mManager->Update(mMachine.get(), dt))
    {
        // On this path the player is not updated, so the pose and the root motion keep what the
        // last successful frame left.
        return false;
    }
    mPlayer.Update(*mPose, mMachine.get(), mRootMotion, dt);
    mPlayer.EvaluatePose(*mPose, 0);
    return true;
}

void StateMachineBinding::DoExpression(MsgDoExpression& message)
{
    // The answer goes back inside the message; a question missing from the table gets false.
    auto found = mAnswers.find(message.mQuestionName.GetText());
    message.mAnswer = found != mAnswers.end() && found->second;
}

void StateMachineBinding::StartAnimation(MsgStartAnimation& message)
{
    mPlayer.QueueStart(message.mStart, message.mStart.mTrack);
}

void StateMachineBinding::StopAnimation(MsgStopAnimation& message)
{
    mPlayer.QueueStop(message.mState, message.mDelay, message.mBlendTime);
}

void StateMachineBinding::StartSound(MsgStartSound&) {}

void StateMachineBinding::EnterAnimState(MsgEnterAnimState&)
{
    ++mStateChanges;
}

void StateMachineBinding::LeaveAnimState(MsgLeaveAnimState&) {}

void StateMachineBinding::AbortAnimState(MsgAbortAnimState&) {}

void StateMachineBinding::GetAnimationInstance(MsgGetAnimationInstance& message)
{
    // The lookup is by state, the same key StopAnimation passes to the player.
    message.mResult = mPlayer.FindInstance(message.mState);
}

void StateMachineBinding::HandleEvent(MsgEvent&) {}
