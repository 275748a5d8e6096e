#pragma once

#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/object/MsgBase.h"

#include <cstdint>

class AnimationInstance;
class AnimationResource;
class AnimationState;
class AnimationStateMachine;
class Resource;

// The eight messages through which an animation state machine tells its owner what to play and asks it what it needs
// to know. They are built on the sender's stack and handed straight to the owner's AnimationStateInterface (not
// through the engine's message dispatch); they are registered classes all the same, so each can be made by name. The
// state machine's messages carry its state manager as sender, except the leave and enter messages of a state change
// and the sound start of an advancing animation, which carry none.

// Asks the owner a named question (an expression name of the state manager, or a switch's question).
class MsgDoExpression : public MsgBase
{
    DROVMARK_DECLARE_CLASS(MsgDoExpression)

public:
    MsgDoExpression() = default;
    using MsgBase::MsgBase;

    int32_t mSwitchIndex = -1; // the asking switch's index in its state; -1 when the expression language asks
    String mQuestionName;
    int32_t mNameIndex = -1; // the name's index in the manager's `Expression Names`
    bool mAnswer = false;    // the receiver's answer
};

// The track description a start switch hands on with the animation it starts: copied as one record.
struct AnimationTrackDescription
{
    uint32_t mValue = 0;
    String mName;
};

// What the owner needs to start an animation. The state machine fills it; the animation player consumes it.
struct AnimationStartRecord
{
    AnimationResource* mAnimation = nullptr; // not counted; the receiver does nothing without one
    AnimationStateMachine* mTrack = nullptr; // the owner's machine, also for a concurrent track
    AnimationState* mTargetState = nullptr;  // the state entered
    float mDelay = 0.0f;                     // seconds before the start
    float mStartTime = 0.0f;                 // the position in the new animation to start from
    float mBlendTime = 0.0f;
    AnimationState* mPreviousState = nullptr; // the state left, or null
    bool mAtBlendStart = false;               // from the switch's BlendInfo
    uint32_t mStartFlags = 0;
    int32_t mBlendMode = 0;
    bool mConcurrent = false; // the animation starts on a concurrent track
    AnimationTrackDescription mTrackDescription;
    AnimationResource* mParentAnimation = nullptr; // the animation of the state that owns the started one, or null
};

class MsgStartAnimation : public MsgBase
{
    DROVMARK_DECLARE_CLASS(MsgStartAnimation)

public:
    MsgStartAnimation() = default;
    using MsgBase::MsgBase;

    AnimationStartRecord mStart;
};

class MsgStopAnimation : public MsgBase
{
    DROVMARK_DECLARE_CLASS(MsgStopAnimation)

public:
    MsgStopAnimation() = default;
    using MsgBase::MsgBase;

    AnimationState* mState = nullptr; // the state whose animation stops
    float mDelay = 0.0f;              // seconds after which it stops
    float mBlendTime = 0.0f;          // seconds over which it fades out
};

// The message holds one reference on its sound, given back when it goes.
class MsgStartSound : public MsgBase
{
    DROVMARK_DECLARE_CLASS(MsgStartSound)

public:
    MsgStartSound() = default;
    using MsgBase::MsgBase;
    MsgStartSound(const MsgStartSound&) = delete;
    MsgStartSound& operator=(const MsgStartSound&) = delete;
    ~MsgStartSound() override;

    // Takes a reference on the new sound (null allowed) and gives back the one held.
    void SetSound(Resource* sound);
    Resource* GetSound() const { return mSound.Get(); }

    float mDelay = 0.0f; // seconds after the start of the current step at which the sound belongs

private:
    Counted<Resource> mSound;
};

// The texts of a state change: the entered state's `EnterStateMessage`, the left state's `LeaveStateMessage`, the
// aborted state's `AbortStateMessage`.
class MsgEnterAnimState : public MsgBase
{
    DROVMARK_DECLARE_CLASS(MsgEnterAnimState)

public:
    MsgEnterAnimState() = default;
    using MsgBase::MsgBase;

    String mText;
};

class MsgLeaveAnimState : public MsgBase
{
    DROVMARK_DECLARE_CLASS(MsgLeaveAnimState)

public:
    MsgLeaveAnimState() = default;
    using MsgBase::MsgBase;

    String mText;
};

class MsgAbortAnimState : public MsgBase
{
    DROVMARK_DECLARE_CLASS(MsgAbortAnimState)

public:
    MsgAbortAnimState() = default;
    using MsgBase::MsgBase;

    String mText;
};

// Asks the owner which of its instances plays the state's animation.
class MsgGetAnimationInstance : public MsgBase
{
    DROVMARK_DECLARE_CLASS(MsgGetAnimationInstance)

public:
    MsgGetAnimationInstance() = default;
    using MsgBase::MsgBase;

    AnimationResource* mAnimation = nullptr;
    AnimationState* mState = nullptr;
    AnimationInstance* mResult = nullptr; // the receiver's answer, not counted; null when it plays nothing for it
};
