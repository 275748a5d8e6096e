#pragma once

#include "anim/statemachine/AnimationMessages.h"
#include "anim/statemachine/BlendInfo.h"
#include "anim/statemachine/Expression.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/object/CoreStruct.h"

#include <cstdint>

class AnimationState;
class AnimationStateManager;

// One way out of (or beside) an animation state: when it fires, what state it leads to and how the animations blend.
// A transition moves the track that runs the state into the target; a start begins a concurrent track in the target
// beside the state. A switch fires at a state time, at the end of the state's animation, or when its condition holds;
// a question name makes it also ask the owner first. Switches are held by value in their state's array, sorted by
// operator< so that the search from the last one tries the highest priority first. A copy shares the condition and
// holds its own counted reference on the target.
//
// Object files store a switch as 64 bytes: the 17-byte BlendInfo, then at 4-byte aligned positions the target (object
// reference), question name, time, delay fraction, priority and kind words, three flag bytes (expected answer, at
// end, replace equal), the condition text, the track value and the track name.
class StateSwitch : public CoreStruct
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(StateSwitch)

public:
    static constexpr int32_t kKindStart = 10;
    static constexpr int32_t kKindTransition = 20;
    static constexpr uint32_t kFileWidth = 64;
    static constexpr int32_t kNoNameIndex = -1;

    StateSwitch() = default;
    StateSwitch(const StateSwitch& other);
    StateSwitch& operator=(const StateSwitch& other);
    ~StateSwitch() override;

    void ReadBinary(CoreStreamReader& reader) override;
    // The fields the state machine tells switches apart by (not the cached name index); conditions by their texts.
    bool operator==(const StateSwitch& other) const;
    // The order of a state's switches: kind, priority, time, delay fraction, question name, at end, expected answer,
    // replace equal, track name, track value, the target's name, then a condition before none, conditions by text.
    bool operator<(const StateSwitch& other) const;
    // Switches that lead a concurrent track the same way: equal question names, expected answers, kinds, times and
    // blends.
    bool IsEquivalent(const StateSwitch& other) const;
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;
    void CollectReferences(Array<CoreObject*>& list) override;

    AnimationState* GetTarget() const { return mTarget.Get(); }
    // Holds the new target (counted) and gives back the old one.
    void SetTarget(AnimationState* target);
    // The question name's index in the manager's `Expression Names`, looked up once and cached; -1 when absent.
    // Without a manager the cached value.
    int32_t GetExpressionNameIndex(const AnimationStateManager* manager);
    int32_t GetCachedNameIndex() const { return mQuestionIndex; }

    float mDelayFraction = 0.0f; // part of the blend time after which a transition really changes the state
    String mQuestionName;
    float mTime = 0.0f; // state time at which the switch may fire; 0 = any time
    SharedExpression mCondition;
    int32_t mPriority = 0;
    bool mExpectedAnswer = true;
    bool mAtEnd = false;
    bool mReplaceEqual = true;
    int32_t mKind = kKindTransition;
    BlendInfo mBlend;
    AnimationTrackDescription mTrackDescription;

private:
    Counted<AnimationState> mTarget;
    int32_t mQuestionIndex = kNoNameIndex;
};
