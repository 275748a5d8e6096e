#pragma once

#include "base/containers/RttiNode.h"

class MsgAbortAnimState;
class MsgDoExpression;
class MsgEnterAnimState;
class MsgEvent;
class MsgGetAnimationInstance;
class MsgLeaveAnimState;
class MsgStartAnimation;
class MsgStartSound;
class MsgStopAnimation;

// What every animated owner (an animated entity, the first-person view) offers its animation state machine: one
// operation per animation message, called directly with the message (never through the engine's dispatch), on the
// main thread, during the machine's update or an animation's advance. A registered class mixes it in as a further
// base (DROVMARK_BASE(AnimationStateInterface)); the interface has no data and no class descriptor.
class AnimationStateInterface
{
    DROVMARK_DECLARE_TYPE_RECORD(AnimationStateInterface)

public:
    AnimationStateInterface() = default;
    AnimationStateInterface(const AnimationStateInterface&) = default;
    AnimationStateInterface& operator=(const AnimationStateInterface&) = default;
    virtual ~AnimationStateInterface();

    // Answers the named question in the message's answer field.
    virtual void DoExpression(MsgDoExpression& message) = 0;
    // Starts, or schedules, the animation of the start record; a record without an animation is ignored.
    virtual void StartAnimation(MsgStartAnimation& message) = 0;
    // Stops, or schedules the stop of, the state's animation.
    virtual void StopAnimation(MsgStopAnimation& message) = 0;
    // Plays the sound (which may be null: the receiver decides); the delay says where in the step it belongs.
    virtual void StartSound(MsgStartSound& message) = 0;
    virtual void EnterAnimState(MsgEnterAnimState& message) = 0;
    virtual void LeaveAnimState(MsgLeaveAnimState& message) = 0;
    virtual void AbortAnimState(MsgAbortAnimState& message) = 0;
    // Fills in the instance that plays the animation for the state, or leaves the result null.
    virtual void GetAnimationInstance(MsgGetAnimationInstance& message) = 0;
    // Reacts to the text of an animation's text event.
    virtual void HandleEvent(MsgEvent& message) = 0;
};
