/*
 * Moves one track between states, runs down its transition delay and answers for its manager.
 * SetState sends the leave text before it shifts current to previous and the enter text after it.
 * Without a manager, name lookups give -1 and the name lists are empty.
 */
#include "anim/statemachine/AnimationStateInstance.h"

#include "anim/statemachine/AnimationMessages.h"
#include "anim/statemachine/AnimationState.h"
#include "anim/statemachine/AnimationStateInterface.h"
#include "anim/statemachine/AnimationStateManager.h"

#include <algorithm>
#include <cstring>

namespace
{
const Array<String> kNoNames;
} // namespace

AnimationStateInstance::AnimationStateInstance(AnimationStateInterface* owner, AnimationStateManager* manager)
    : mInterface(owner), mManager(manager)
{
}

AnimationStateInstance::~AnimationStateInstance() = default;

void AnimationStateInstance::Release()
{
    DROVMARK_ASSERT(mReferenceCount > 0);
    if (--mReferenceCount == 0)
    {
        delete this;
    }
}

bool AnimationStateInstance::SetState(AnimationState* state, bool notify, float time)
{
    if (state == nullptr)
    {
        return false;
    }
    mTime = time;
    // Cleared ahead of the early return below, so IsTransitionPending answers false afterwards
    // even when the state entered is the current one.
    mSwitchIndex = kNoSwitch;
    if (state == mCurrentState)
    {
        return true;
    }
    if (notify && mInterface != nullptr && mCurrentState != nullptr && mCurrentState->GetLeaveMessage().GetLength() > 0)
    {
        MsgLeaveAnimState message;
        message.mText = mCurrentState->GetLeaveMessage();
        mInterface->LeaveAnimState(message);
    }
    mPreviousState = mCurrentState;
    mCurrentState = state;
    mPendingState = nullptr;
    if (notify && mInterface != nullptr && state->GetEnterMessage().GetLength() > 0)
    {
        MsgEnterAnimState message;
        message.mText = state->GetEnterMessage();
        mInterface->EnterAnimState(message);
    }
    return true;
}

AnimationState* AnimationStateInstance::RunPendingDelay(float step, float& span)
{
    // With 0.05 left, a step of 0.02 leaves 0.03 and gives null; with 0.01 left, the same step
    // gives the state and a span of 0.01.
    if (mPendingDelay <= step)
    {
        span = mPendingDelay;
        return mPendingState;
    }
    mPendingDelay -= step;
    span = step;
    return nullptr;
}

int AnimationStateInstance::FindVariable(const String& name) const
{
    if (mManager == nullptr)
    {
        return -1;
    }
    const Array<String>& names = mManager->GetVariableNames();
    // The binary search relies on the strcmp order that the manager's Initialise gives the names.
    const String* found =
        std::lower_bound(names.begin(), names.end(), name,
                         [](const String& a, const String& b) { return std::strcmp(a.GetText(), b.GetText()) < 0; });
    return found != names.end() && *found == name ? static_cast<int>(found - names.begin()) : -1;
}

CoreObject* AnimationStateInstance::GetStateManager() const
{
    return mManager;
}

const Array<String>& AnimationStateInstance::GetVariableNames() const
{
    return mManager != nullptr ? mManager->GetVariableNames() : kNoNames;
}

const Array<String>& AnimationStateInstance::GetExpressionNames() const
{
    return mManager != nullptr ? mManager->GetExpressionNames() : kNoNames;
}

// A plain track stores no values, so the manager passes the machine as context when it tests a
// concurrent track's switches.
float AnimationStateInstance::GetVariable(int) const
{
    return 0.0f;
}
