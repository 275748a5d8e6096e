/*
 * Lets animation messages through only while a binding is held. Starting, stopping and instance
 * requests are forwarded to that binding; conditions, sounds and texts become calls to the hooks
 * the derived class implements. Results travel back inside the message, so with no binding it
 * stays exactly as the sender filled it.
 */
#include "entity/animated/AnimationMsgHandler.h"

#include "anim/statemachine/AnimationMessages.h"
#include "core/object/MsgBase.h"
#include "entity/animated/ModelSetBinding.h"

DROVMARK_DEFINE_TYPE_RECORD(AnimationMsgHandler, true)
{
    DROVMARK_TYPE_RECORD_BASE(AnimationStateInterface);
}

AnimationMsgHandler::AnimationMsgHandler() = default;

AnimationMsgHandler::AnimationMsgHandler(const AnimationMsgHandler&) : AnimationStateInterface() {}

// Assignment copies nothing: the target keeps the binding it already holds.
AnimationMsgHandler& AnimationMsgHandler::operator=(const AnimationMsgHandler&)
{
    return *this;
}

// Defined here because deleting the binding needs the full ModelSetBinding type, which the header
// only declares.
AnimationMsgHandler::~AnimationMsgHandler() = default;

void AnimationMsgHandler::SetBinding(std::unique_ptr<ModelSetBinding> binding)
{
    // The old binding's state machine may still call back while it goes: it goes before the new one is seen.
    mBinding.reset();
    mBinding = std::move(binding);
}

void AnimationMsgHandler::DoExpression(MsgDoExpression& message)
{
    if (mBinding == nullptr)
    {
        return;
    }
    // A question without a name counts as true, and the owner is not asked.
    if (message.mQuestionName.GetLength() == 0)
    {
        message.mAnswer = true;
        return;
    }
    // The message carries a name index; the binding turns it into the id that the hook receives
    // beside the name.
    message.mAnswer =
        TestCondition(message.mSender, message.mQuestionName, mBinding->GetExpressionId(message.mNameIndex));
}

void AnimationMsgHandler::StartAnimation(MsgStartAnimation& message)
{
    if (mBinding != nullptr)
    {
        mBinding->StartAnimation(message);
    }
}

void AnimationMsgHandler::StopAnimation(MsgStopAnimation& message)
{
    if (mBinding != nullptr)
    {
        mBinding->StopAnimation(message);
    }
}

void AnimationMsgHandler::StartSound(MsgStartSound& message)
{
    // The null check keeps OnSound's promise that its sound is never null.
    if (mBinding != nullptr && message.GetSound() != nullptr)
    {
        OnSound(message.GetSound());
    }
}

void AnimationMsgHandler::EnterAnimState(MsgEnterAnimState& message)
{
    if (mBinding != nullptr)
    {
        (void)OnAnimationEvent(nullptr, message.mText);
    }
}

void AnimationMsgHandler::LeaveAnimState(MsgLeaveAnimState& message)
{
    if (mBinding != nullptr)
    {
        (void)OnAnimationEvent(nullptr, message.mText);
    }
}

void AnimationMsgHandler::AbortAnimState(MsgAbortAnimState& message)
{
    if (mBinding != nullptr)
    {
        (void)OnAnimationEvent(nullptr, message.mText);
    }
}

void AnimationMsgHandler::GetAnimationInstance(MsgGetAnimationInstance& message)
{
    if (mBinding != nullptr)
    {
        mBinding->GetAnimationInstance(message);
    }
}

void AnimationMsgHandler::HandleEvent(MsgEvent& message)
{
    if (mBinding != nullptr)
    {
        (void)OnAnimationEvent(message.mSender, message.mText);
    }
}
