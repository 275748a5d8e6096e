#pragma once

#include "anim/statemachine/AnimationInstance.h"
#include "anim/statemachine/AnimationMessages.h"
#include "anim/statemachine/AnimationResource.h"
#include "anim/statemachine/AnimationStateContext.h"
#include "anim/statemachine/AnimationStateInterface.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "core/object/MsgBase.h"
#include "core/streaming/Resource.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// Stand-ins for what the animation state machine gives the events and expressions: an owner that writes down every
// message it is sent and answers named questions from a table, a state manager object to be the sender, and a track
// with its own name lists and variables.

// The sender of the machine's messages.
class FakeStateManager : public CoreObject
{
    DROVMARK_DECLARE_CLASS(FakeStateManager)
};

// A sound to hand to sound events.
class FakeSound : public Resource
{
    DROVMARK_DECLARE_CLASS(FakeSound)

public:
    uint32_t GetMemorySize() override { return sizeof(*this); }
};

// An animation kind of a set length whose instances are the base instance.
class FakeAnimation : public AnimationResource
{
    DROVMARK_DECLARE_CLASS(FakeAnimation)

public:
    float GetLength() const override { return mLength; }
    AnimationInstance* CreateInstance(const AnimationStateContext* owner) override;

    void AddEvent(float time, const char* text, const char* condition = "");
    void AddSound(float time, Resource* sound, const char* condition = "", int32_t slot = -1);

    float mLength = 1.0f;
};

// Each message as one line: "Event <text> from <sender>", "Sound <sound> at <delay>", "Ask <name> #<index> switch
// <switch> from <sender>", and so on; senders and sounds by the names the test gave them.
class RecordingOwner : public AnimationStateInterface
{
public:
    void DoExpression(MsgDoExpression& message) override;
    void StartAnimation(MsgStartAnimation& message) override;
    void StopAnimation(MsgStopAnimation& message) override;
    void StartSound(MsgStartSound& message) override;
    void EnterAnimState(MsgEnterAnimState& message) override;
    void LeaveAnimState(MsgLeaveAnimState& message) override;
    void AbortAnimState(MsgAbortAnimState& message) override;
    void GetAnimationInstance(MsgGetAnimationInstance& message) override;
    void HandleEvent(MsgEvent& message) override;

    // Names the tests give objects in the log; others show as "?", null as "none".
    std::string NameOf(const void* object) const;

    // Runs after each text event is written down.
    std::function<void()> mOnEvent;
    std::map<std::string, bool> mAnswers;
    std::map<const void*, std::string> mNames;
    std::vector<std::string> mLog;
    // The delays of the sounds, unrounded.
    std::vector<float> mSoundDelays;
};

// One track of a state machine as the expression language sees it.
class FakeStateContext : public AnimationStateContext
{
public:
    AnimationStateInterface* GetStateInterface() const override { return mInterface; }
    CoreObject* GetStateManager() const override { return mManager; }
    const Array<String>& GetVariableNames() const override { return mVariableNames; }
    const Array<String>& GetExpressionNames() const override { return mExpressionNames; }
    float GetVariable(int index) const override
    {
        return index >= 0 && index < static_cast<int>(mVariables.size()) ? mVariables[static_cast<size_t>(index)]
                                                                         : 0.0f;
    }

    void SetVariableNames(std::initializer_list<const char*> names);
    void SetExpressionNames(std::initializer_list<const char*> names);

    AnimationStateInterface* mInterface = nullptr;
    CoreObject* mManager = nullptr;
    Array<String> mVariableNames;
    Array<String> mExpressionNames;
    std::vector<float> mVariables;
};
