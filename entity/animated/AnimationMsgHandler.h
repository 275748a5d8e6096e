#pragma once

#include "anim/statemachine/AnimationStateInterface.h"
#include "base/containers/RttiNode.h"
#include "base/containers/String.h"

#include <memory>

class CoreObject;
class ModelSetBinding;
class Resource;

// The part through which the animation system talks to an animated entity (and to the first-person view): the
// animation-state interface, at the very start of the part, so that a handler and its interface share one address.
// An abstract type record without a class descriptor; the animated classes mix it in as a further base
// (DROVMARK_BASE(AnimationMsgHandler)).
//
// The part owns its owner's model-set binding. The nine animation operations go to the binding (nothing happens
// without one), which asks the owner back through three hooks: whether a named condition holds, an animation event
// or state text, and a sound to play.
class AnimationMsgHandler : public AnimationStateInterface
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(AnimationMsgHandler)

public:
    AnimationMsgHandler();
    // The binding is the owner's alone: a copy starts without one.
    AnimationMsgHandler(const AnimationMsgHandler&);
    AnimationMsgHandler& operator=(const AnimationMsgHandler&);
    // Deletes the binding.
    ~AnimationMsgHandler() override;

    void DoExpression(MsgDoExpression& message) override;
    void StartAnimation(MsgStartAnimation& message) override;
    void StopAnimation(MsgStopAnimation& message) override;
    void StartSound(MsgStartSound& message) override;
    void EnterAnimState(MsgEnterAnimState& message) override;
    void LeaveAnimState(MsgLeaveAnimState& message) override;
    void AbortAnimState(MsgAbortAnimState& message) override;
    void GetAnimationInstance(MsgGetAnimationInstance& message) override;
    void HandleEvent(MsgEvent& message) override;

    // The owner's hooks. Whether the condition of that name (the game's action id, -1 when it is none) holds.
    virtual bool TestCondition(CoreObject* sender, const String& name, int id) = 0;
    // An animation's text event (with its sender) or a state's enter, leave or abort text (no sender); the answer
    // tells whether the owner handled it.
    virtual int OnAnimationEvent(CoreObject* sender, const String& text) = 0;
    // A sound the state machine asks for (never null).
    virtual void OnSound(Resource* sound) = 0;

    ModelSetBinding* GetBinding() const { return mBinding.get(); }
    // Takes the binding over, deleting the one held.
    void SetBinding(std::unique_ptr<ModelSetBinding> binding);

protected:
    std::unique_ptr<ModelSetBinding> mBinding;
};
