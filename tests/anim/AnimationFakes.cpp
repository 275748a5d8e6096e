/*
 * Implements the fakes that let animation tests run without real assets or a real owner. Events
 * and sounds are put on a fake animation, and the messages that follow reach the recording owner,
 * which turns each into one line of text in a single log. A test can therefore compare the order
 * of different message kinds as plain strings. Expression questions are answered from a table on
 * the same owner.
 */
#include "tests/anim/AnimationFakes.h"

#include "core/streaming/Resource.h"

#include <cstdio>

DROVMARK_DEFINE_CLASS(FakeStateManager, CoreObject) {}

DROVMARK_DEFINE_CLASS(FakeSound, Resource) {}

DROVMARK_DEFINE_CLASS(FakeAnimation, AnimationResource) {}

AnimationInstance* FakeAnimation::CreateInstance(const AnimationStateContext*)
{
    AnimationInstance* instance = new AnimationInstance(this);
    // The loop mode is copied once, so changing it on the animation later does not reach instances
    // already made.
    instance->SetLoopMode(mLoopMode);
    return instance;
}

// Events are kept in the order they are added and are not sorted by time.
void FakeAnimation::AddEvent(float time, const char* text, const char* condition)
{
    AnimationEvent event;
    event.mTime = time;
    event.mText = text;
    event.mCondition.SetSource(condition);
    mEvents.Add(event);
}

void FakeAnimation::AddSound(float time, Resource* sound, const char* condition, int32_t slot)
{
    AnimationSoundEvent event;
    event.mTime = time;
    event.SetSound(sound);
    event.mSlot = slot;
    event.mCondition.SetSource(condition);
    mSounds.Add(event);
}

// Objects are looked up by address alone, so the pointer is never dereferenced and may be of any
// type.
std::string RecordingOwner::NameOf(const void* object) const
{
    if (object == nullptr)
    {
        return "none";
    }
    auto found = mNames.find(object);
    return found != mNames.end() ? found->second : "?";
}

// The question is logged whether or not the table knows it. Without an entry the answer is left as
// the sender set it, which differs from an entry of false.
void RecordingOwner::DoExpression(MsgDoExpression& message)
{
    mLog.push_back("Ask " + std::string(message.mQuestionName.GetText()) + " #" + std::to_string(message.mNameIndex) +
                   " switch " + std::to_string(message.mSwitchIndex) + " from " + NameOf(message.mSender));
    auto found = mAnswers.find(message.mQuestionName.GetText());
    if (found != mAnswers.end())
    {
        message.mAnswer = found->second;
    }
}

void RecordingOwner::StartAnimation(MsgStartAnimation& message)
{
    mLog.push_back("Start " + NameOf(message.mStart.mAnimation) + " from " + NameOf(message.mSender));
}

void RecordingOwner::StopAnimation(MsgStopAnimation& message)
{
    mLog.push_back("Stop " + NameOf(message.mState) + " from " + NameOf(message.mSender));
}

void RecordingOwner::StartSound(MsgStartSound& message)
{
    char delay[32];
    // Four fixed decimals give the log a stable text: a delay of 0.25 reads "0.2500". The exact
    // float goes to mSoundDelays for closer checks.
    std::snprintf(delay, sizeof(delay), "%.4f", static_cast<double>(message.mDelay));
    mLog.push_back("Sound " + NameOf(message.GetSound()) + " at " + delay + " from " + NameOf(message.mSender));
    mSoundDelays.push_back(message.mDelay);
}

void RecordingOwner::EnterAnimState(MsgEnterAnimState& message)
{
    mLog.push_back("Enter " + std::string(message.mText.GetText()) + " from " + NameOf(message.mSender));
}

void RecordingOwner::LeaveAnimState(MsgLeaveAnimState& message)
{
    mLog.push_back("Leave " + std::string(message.mText.GetText()) + " from " + NameOf(message.mSender));
}

void RecordingOwner::AbortAnimState(MsgAbortAnimState& message)
{
    mLog.push_back("Abort " + std::string(message.mText.GetText()) + " from " + NameOf(message.mSender));
}

void RecordingOwner::GetAnimationInstance(MsgGetAnimationInstance& message)
{
    mLog.push_back("Instance of " + NameOf(message.mAnimation) + " from " + NameOf(message.mSender));
}

void RecordingOwner::HandleEvent(MsgEvent& message)
{
    mLog.push_back("Event " + std::string(message.mText.GetText()) + " from " + NameOf(message.mSender));
    // The line is logged before the callback runs, so anything the callback causes to be logged
    // comes after it. The test for a set callback is needed because calling an empty std::function
    // throws.
    if (mOnEvent)
    {
        mOnEvent();
    }
}

void FakeStateContext::SetVariableNames(std::initializer_list<const char*> names)
{
    mVariableNames.Clear(false);
    for (const char* name : names)
    {
        mVariableNames.Add(String(name));
    }
    // One value per name, all reset to zero, so index i means the same variable in both lists.
    // Values set before this call are lost; set the names first.
    mVariables.assign(names.size(), 0.0f);
}

// Replaces the earlier list. Expressions have no values here, only names.
void FakeStateContext::SetExpressionNames(std::initializer_list<const char*> names)
{
    mExpressionNames.Clear(false);
    for (const char* name : names)
    {
        mExpressionNames.Add(String(name));
    }
}
