#pragma once

#include "anim/statemachine/AnimationState.h"
#include "anim/statemachine/AnimationStateMachine.h"
#include "anim/statemachine/AnimationStateManager.h"
#include "tests/anim/AnimTestSupport.h"
#include "tests/anim/AnimationFakes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A state machine built in memory for the tests: named states over named fake animations, switches made from a few
// fields, one manager, and an owner whose log reads as one line per message with every field the machine chose (the
// golden logs of the tests). The owner answers the machine's duration questions silently, from instances the test
// gives it.

// The owner's log with the start and stop records written out in full.
class MachineOwner : public RecordingOwner
{
public:
    void StartAnimation(MsgStartAnimation& message) override
    {
        const AnimationStartRecord& start = message.mStart;
        char line[256];
        std::snprintf(line, sizeof(line), "Start %s in %s delay %.3f at %.3f blend %.3f prev %s%s%s desc %u/%s",
                      NameOf(start.mAnimation).c_str(), NameOf(start.mTargetState).c_str(),
                      static_cast<double>(start.mDelay), static_cast<double>(start.mStartTime),
                      static_cast<double>(start.mBlendTime), NameOf(start.mPreviousState).c_str(),
                      start.mAtBlendStart ? " sync" : "", start.mConcurrent ? " concurrent" : "",
                      start.mTrackDescription.mValue, start.mTrackDescription.mName.GetText());
        mLog.push_back(std::string(line) + " parent " + NameOf(start.mParentAnimation) + " from " +
                       NameOf(message.mSender));
    }
    void StopAnimation(MsgStopAnimation& message) override
    {
        char line[128];
        std::snprintf(line, sizeof(line), "Stop %s delay %.3f blend %.3f", NameOf(message.mState).c_str(),
                      static_cast<double>(message.mDelay), static_cast<double>(message.mBlendTime));
        mLog.push_back(std::string(line) + " from " + NameOf(message.mSender));
    }
    void GetAnimationInstance(MsgGetAnimationInstance& message) override
    {
        auto found = mInstances.find(message.mAnimation);
        message.mResult = found != mInstances.end() ? found->second : nullptr;
    }

    std::map<const void*, AnimationInstance*> mInstances;
};

// One switch of the tests: a transition at a time unless changed.
struct SwitchSpec
{
    AnimationState* mTarget = nullptr;
    int32_t mKind = StateSwitch::kKindTransition;
    float mTime = 0.0f;
    int32_t mPriority = 0;
    float mBlendTime = 0.0f;
    float mDelayFraction = 0.0f;
    float mStartOffset = 0.0f;
    bool mAtBlendStart = false;
    bool mAtEnd = false;
    bool mReplaceEqual = true;
    const char* mQuestion = "";
    const char* mCondition = "";
};

inline Array<String> Names(std::initializer_list<const char*> names)
{
    Array<String> list;
    for (const char* name : names)
    {
        list.Add(String(name));
    }
    return list;
}

inline StateSwitch MakeSwitch(const SwitchSpec& spec)
{
    StateSwitch made;
    made.SetTarget(spec.mTarget);
    made.mKind = spec.mKind;
    made.mTime = spec.mTime;
    made.mPriority = spec.mPriority;
    made.mBlend.mBlendTime = spec.mBlendTime;
    made.mBlend.mStartOffset = spec.mStartOffset;
    made.mBlend.mAtBlendStart = spec.mAtBlendStart;
    made.mDelayFraction = spec.mDelayFraction;
    made.mAtEnd = spec.mAtEnd;
    made.mReplaceEqual = spec.mReplaceEqual;
    made.mQuestionName = spec.mQuestion;
    made.mCondition.SetSource(spec.mCondition);
    return made;
}

class StateMachineTest : public ::testing::Test
{
protected:
    StateMachineTest() { Name(mManager.Get(), "manager"); }
    ~StateMachineTest() override
    {
        mMachine.reset();
        // Switches between states hold each other: dropped as when the states leave their database.
        for (AnimationState* state : mStates)
        {
            state->SetSwitches(Array<StateSwitch>());
        }
    }

    void Name(const void* object, const std::string& name) { mOwner.mNames[object] = name; }

    // A fake animation of the length, known to the log by its name.
    FakeAnimation* Animation(const char* name, float length = 1.0f, int32_t loopMode = kLoopModeHold)
    {
        auto& held = mAnimations.emplace_back(std::make_unique<Held<FakeAnimation>>(new FakeAnimation()));
        FakeAnimation* animation = held->Get();
        animation->mLength = length;
        animation->SetLoopMode(loopMode);
        Name(animation, name);
        return animation;
    }

    // A state of the manager playing the animation; its enter, leave and abort texts are "enter-<name>" and so on.
    AnimationState* State(const char* name, AnimationResource* animation)
    {
        AnimationState* state = new AnimationState();
        state->SetName(name);
        state->SetAnimation(animation);
        std::string text(name);
        state->SetMessages(("enter-" + text).c_str(), ("leave-" + text).c_str(), ("abort-" + text).c_str());
        mManager->AddState(state);
        mStates.push_back(state);
        Name(state, name);
        return state;
    }

    static void SetSwitches(AnimationState* state, std::initializer_list<SwitchSpec> specs)
    {
        Array<StateSwitch> switches;
        for (const SwitchSpec& spec : specs)
        {
            switches.Add(MakeSwitch(spec));
        }
        state->SetSwitches(switches);
    }

    static void AddEvent(AnimationState* state, float time, const char* text)
    {
        AnimationEvent event;
        event.mTime = time;
        event.mText = text;
        state->GetEvents().Add(event);
    }

    AnimationStateMachine* Machine()
    {
        if (!mMachine)
        {
            mMachine.reset(mManager->CreateInstance(&mOwner));
        }
        return mMachine.get();
    }

    std::vector<std::string> TakeLog()
    {
        std::vector<std::string> log;
        log.swap(mOwner.mLog);
        return log;
    }

    AnimationSoundTableGuard mTable;
    MachineOwner mOwner;
    std::vector<std::unique_ptr<Held<FakeAnimation>>> mAnimations;
    Held<AnimationStateManager> mManager{new AnimationStateManager()};
    std::vector<AnimationState*> mStates;
    std::unique_ptr<AnimationStateMachine> mMachine;
};
