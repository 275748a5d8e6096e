#pragma once

#include "anim/statemachine/AnimationStateContext.h"

#include <cstdint>

class AnimationState;
class AnimationStateManager;

// One running track of an animation state machine for one owner: the state it is in, the state it was in before, a
// transition waiting to happen, and the seconds it has spent in its state. The owner's machine
// (AnimationStateMachine) is the root track; its concurrent tracks are plain instances. The track is what events and
// expressions see of the machine (the owner's interface, the manager, the variables). Reference counted from 0: each
// holder adds one and releases one, and the release that reaches 0 destroys it. States are not counted: the manager
// holds them. Main thread only.
class AnimationStateInstance : public AnimationStateContext
{
public:
    static constexpr int32_t kNoSwitch = -1;

    AnimationStateInstance(AnimationStateInterface* owner, AnimationStateManager* manager);
    AnimationStateInstance(const AnimationStateInstance&) = delete;
    AnimationStateInstance& operator=(const AnimationStateInstance&) = delete;
    ~AnimationStateInstance() override;

    void AddRef() { ++mReferenceCount; }
    void Release();
    int32_t GetReferenceCount() const { return mReferenceCount; }

    void SetTime(float t) { mTime = t; }
    float GetTime() const { return mTime; }
    // Enters the state at the time, clearing the switch index; with notify, the owner hears the left state's leave
    // text and the entered state's enter text (each only when not empty). The current state again only resets the
    // time and the switch index. False for a null state, which changes nothing.
    bool SetState(AnimationState* state, bool notify, float time);
    // The name's index among the manager's variable names, -1 when absent or without a manager.
    int FindVariable(const String& name) const;

    // A transition waits for its delay: a pending state, a delay left and the switch that set it.
    bool IsTransitionPending() const
    {
        return mPendingState != nullptr && mPendingDelay > 0.0f && mSwitchIndex != kNoSwitch;
    }
    // Runs the pending delay through a step: the pending state when the delay ends within it (span = the delay that
    // was left), else null (the delay shrinks by the step, span = the step).
    AnimationState* RunPendingDelay(float step, float& span);

    AnimationState* GetCurrentState() const { return mCurrentState; }
    AnimationState* GetPreviousState() const { return mPreviousState; }
    AnimationState* GetPendingState() const { return mPendingState; }
    float GetPendingDelay() const { return mPendingDelay; }
    int32_t GetSwitchIndex() const { return mSwitchIndex; }
    AnimationStateManager* GetManager() const { return mManager; }

    // What the events and expressions see of the track.
    AnimationStateInterface* GetStateInterface() const override { return mInterface; }
    CoreObject* GetStateManager() const override;
    const Array<String>& GetVariableNames() const override;
    const Array<String>& GetExpressionNames() const override;
    float GetVariable(int index) const override;

protected:
    friend class AnimationStateManager;

    int32_t mReferenceCount = 0;
    AnimationStateInterface* mInterface = nullptr;
    AnimationStateManager* mManager = nullptr;
    AnimationState* mCurrentState = nullptr;
    AnimationState* mPreviousState = nullptr;
    AnimationState* mPendingState = nullptr;
    float mTime = 0.0f;
    float mPendingDelay = 0.0f;
    int32_t mSwitchIndex = kNoSwitch;
};
