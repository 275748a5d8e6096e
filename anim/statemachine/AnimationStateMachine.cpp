#include "anim/statemachine/AnimationStateMachine.h"

AnimationStateMachine::AnimationStateMachine(AnimationStateInterface* owner, AnimationStateManager* manager,
                                             int variableCount)
    : AnimationStateInstance(owner, manager), mVariables(variableCount, 0.0f)
{
}

AnimationStateMachine::~AnimationStateMachine()
{
    ReleaseTracks();
}

void AnimationStateMachine::ReleaseTracks()
{
    // Emptied first: a track's destructor must not find itself still listed. The local list gives the references
    // back first to last.
    Array<Counted<AnimationStateInstance>> tracks = std::move(mTracks);
}

void AnimationStateMachine::SetVariable(int index, float value)
{
    if (index >= 0 && index < mVariables.GetCount())
    {
        mVariables[index] = value;
    }
}

float AnimationStateMachine::GetVariable(int index) const
{
    return index >= 0 && index < mVariables.GetCount() ? mVariables[index] : 0.0f;
}
