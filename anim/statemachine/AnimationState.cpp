/*
 * Decides, for a stretch of state time from t0 to t1, which switch of a state fires and which of
 * its events and sounds go to the track's owner. The three searches first get the animation's
 * duration through GetDurationFor, which asks the owner, then test each entry by its condition if
 * it has one, else by its time. Switches are walked from the end of the sorted array, so their
 * order is their priority and every path that replaces them sorts again.
 */
#include "anim/statemachine/AnimationState.h"

#include "anim/statemachine/AnimationInstance.h"
#include "anim/statemachine/AnimationResource.h"
#include "anim/statemachine/AnimationStateInstance.h"
#include "anim/statemachine/AnimationStateInterface.h"
#include "anim/statemachine/AnimationStateManager.h"
#include "core/object/CountedLists.h"
#include "core/object/ListAttributes.h"
#include "core/object/MsgBase.h"

#include <algorithm>
#include <cmath>

DROVMARK_DEFINE_CLASS(AnimationState, Resource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_MESSAGE_HANDLER(MsgPostLoad, OnPostLoad);
    DROVMARK_ATTRIBUTE_CATEGORY("Animation");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Resource", AnimationResource, DROVMARK_MEMBER(mAnimation));
    DROVMARK_ATTRIBUTE(StringAttribute, "EnterStateMessage", DROVMARK_MEMBER(mEnterMessage), String());
    DROVMARK_ATTRIBUTE(StringAttribute, "LeaveStateMessage", DROVMARK_MEMBER(mLeaveMessage), String());
    DROVMARK_ATTRIBUTE(StringAttribute, "AbortStateMessage", DROVMARK_MEMBER(mAbortMessage), String());
    DROVMARK_RESOURCE_REFERENCE_LIST_ATTRIBUTE("Substates", AnimationState, DROVMARK_MEMBER(mSubstates));
    DROVMARK_ATTRIBUTE_CATEGORY("Actions");
    // Written through the setter, so the list is copied and sorted; the events and sounds below go
    // straight into their members.
    DROVMARK_RECORD_ARRAY_ATTRIBUTE("Switches", StateSwitch, StateSwitch::kFileWidth,
                                    DROVMARK_MEMBER_SETTER(mSwitches, SetSwitchesAttribute));
    DROVMARK_RECORD_ARRAY_ATTRIBUTE("Events", AnimationEvent, AnimationEvent::kFileWidth, DROVMARK_MEMBER(mEvents));
    DROVMARK_RECORD_ARRAY_ATTRIBUTE("Sounds", AnimationSoundEvent, AnimationSoundEvent::kFileWidth,
                                    DROVMARK_MEMBER(mSounds));
}

namespace
{
// Only kLoopModeOn counts as looping; a state with no animation, or with any other mode, is
// treated as one that ends.
bool IsLooping(const AnimationResource* animation)
{
    return animation != nullptr && animation->GetLoopMode() == kLoopModeOn;
}
} // namespace

AnimationState::~AnimationState()
{
    mSwitches.Clear(false);
    // The array holds bare pointers, so its own destructor would not give these references back.
    ReleaseCounted(mSubstates);
    SetAnimation(nullptr);
}

uint32_t AnimationState::GetMemorySize()
{
    size_t size = sizeof(*this);
    for (const StateSwitch& entry : mSwitches)
    {
        size += sizeof(StateSwitch);
        if (entry.mCondition)
        {
            size += sizeof(Expression) + entry.mCondition->GetMemoryShare();
        }
    }
    size += static_cast<size_t>(mEvents.GetCapacity()) * sizeof(AnimationEvent);
    size += static_cast<size_t>(mSounds.GetCapacity()) * sizeof(AnimationSoundEvent);
    size += static_cast<size_t>(mSubstates.GetCapacity()) * sizeof(AnimationState*);
    return static_cast<uint32_t>(size);
}

void AnimationState::OnRemovedFromDatabase(ObjectDatabase* database)
{
    // Switches between states form reference cycles; dropping them lets the states go.
    mSwitches.Clear(false);
    Resource::OnRemovedFromDatabase(database);
}

void AnimationState::SortSwitches()
{
    // The test is strict, so two equal neighbours also lead to a sort. std::sort is not stable:
    // switches that compare equal may change places.
    bool ascending = true;
    for (int i = 0; i + 1 < mSwitches.GetCount() && ascending; ++i)
    {
        ascending = mSwitches[i] < mSwitches[i + 1];
    }
    if (!ascending)
    {
        std::sort(mSwitches.begin(), mSwitches.end());
    }
}

void AnimationState::SetSwitches(const Array<StateSwitch>& switches)
{
    // The new switches may be this state's own: copy them before the present ones go.
    Array<StateSwitch> copy;
    copy.SetCapacity(switches.GetCount());
    copy.Append(switches);
    mSwitches.Clear(false);
    mSwitches = std::move(copy);
    SortSwitches();
}

void AnimationState::SetSwitchesAttribute(const Array<StateSwitch>& switches, int)
{
    SetSwitches(switches);
}

void AnimationState::OnPostLoad(MsgPostLoad&)
{
    SortSwitches();
}

void AnimationState::SetAnimation(AnimationResource* animation)
{
    mAnimation.Reset(animation);
}

void AnimationState::SetMessages(const String& enter, const String& leave, const String& abort)
{
    mEnterMessage = enter;
    mLeaveMessage = leave;
    mAbortMessage = abort;
}

float AnimationState::GetDurationFor(AnimationStateManager* manager, AnimationStateInstance* track)
{
    MsgGetAnimationInstance question(manager, nullptr);
    question.mAnimation = mAnimation.Get();
    question.mState = this;
    track->GetStateInterface()->GetAnimationInstance(question);
    if (question.mResult != nullptr)
    {
        // An instance's duration takes its speed into account: a 3 second resource played at speed
        // 2 gives 1.5, where the resource's length would give 3.
        return question.mResult->GetDuration();
    }
    return mAnimation != nullptr ? mAnimation->GetLengthFor(track) : 0.0f;
}

int AnimationState::FindSwitch(AnimationStateManager* manager, AnimationStateInstance* track, int32_t kind,
                               float& offset, float t0, float t1)
{
    DROVMARK_ASSERT(track != nullptr && track->GetStateInterface() != nullptr);
    float duration = GetDurationFor(manager, track);
    // Without a positive duration nothing can wrap, and an at-end switch finds its end reached.
    bool looping = IsLooping(mAnimation.Get()) && duration > 0.0f;
    // State time keeps growing across loops, so a wrap shows as a change of whole passes: with
    // duration 2, a step from 1.75 to 2.25 goes from pass 0 to pass 1.
    bool wrapped = looping && std::floor(t0 / duration) != std::floor(t1 / duration);
    // Without looping this stays true for every later step too, so an at-end switch refused once,
    // by its question for instance, is tried again.
    bool ended = looping ? wrapped : duration <= t1;
    for (int i = mSwitches.GetCount() - 1; i >= 0; --i)
    {
        StateSwitch& entry = mSwitches[i];
        if (entry.mKind != kind)
        {
            continue;
        }
        if (entry.mCondition)
        {
            // A condition replaces the time and question tests below, and the offset is then left
            // to Evaluate.
            if (entry.mCondition->Evaluate(track, offset, t0, t1, duration, Expression::kFramesPerSecond) != 0.0f)
            {
                return i;
            }
            continue;
        }
        // A time of 0 makes the switch a candidate in every step. Any other time must lie in [t0,
        // t1), so one equal to t1 waits for the next step.
        bool candidate = entry.mAtEnd ? ended : (entry.mTime == 0.0f || (t0 <= entry.mTime && entry.mTime < t1));
        if (!candidate)
        {
            continue;
        }
        if (entry.mQuestionName.GetLength() > 0)
        {
            // Asked only once the time test has passed, so the owner gets no questions about
            // switches that are not due.
            MsgDoExpression question(manager, nullptr);
            question.mSwitchIndex = i;
            question.mQuestionName = entry.mQuestionName;
            question.mNameIndex = entry.GetExpressionNameIndex(manager);
            question.mAnswer = false;
            track->GetStateInterface()->DoExpression(question);
            // An owner that leaves the answer alone has said false, which satisfies a switch
            // expecting false.
            if (question.mAnswer != entry.mExpectedAnswer)
            {
                continue;
            }
        }
        if (entry.mAtEnd)
        {
            // With duration 2 and t0 1.75, a wrap gives 2 x 1 - 1.75 = 0.25. An animation already
            // past its end, say t0 3, gives 0 and not -1.
            offset = wrapped ? duration * std::ceil(t0 / duration) - t0 : std::max(0.0f, duration - t0);
        }
        else
        {
            offset = entry.mTime == 0.0f ? 0.0f : entry.mTime - t0;
        }
        return i;
    }
    return -1;
}

int AnimationState::FindSwitchTo(const AnimationState* target) const
{
    // Same direction as FindSwitch, but kind, time and conditions play no part.
    for (int i = mSwitches.GetCount() - 1; i >= 0; --i)
    {
        if (mSwitches[i].GetTarget() == target)
        {
            return i;
        }
    }
    return -1;
}

void AnimationState::FireEvents(AnimationStateManager* manager, AnimationStateInstance* track, float t0, float t1)
{
    AnimationStateInterface* owner = track->GetStateInterface();
    // Has to come before GetDurationFor, which uses the interface without a check.
    if (owner == nullptr || mEvents.IsEmpty())
    {
        return;
    }
    float duration = GetDurationFor(manager, track);
    // Read afresh each time round: the owner's handler may change the array.
    for (int i = 0; i < mEvents.GetCount(); ++i)
    {
        const AnimationEvent& event = mEvents[i];
        bool fires = false;
        if (event.mCondition)
        {
            // Needed only for the call: the text message carries no delay, so the result is
            // dropped.
            float offset = 0.0f;
            fires = event.mCondition->Evaluate(track, offset, t0, t1, duration, Expression::kFramesPerSecond) != 0.0f;
        }
        else
        {
            // Steps that meet share no point: an event at 0.5 fires in [0.5, 1), not in [0, 0.5).
            // The time is not wrapped, so a looping animation does not bring the event round
            // again.
            fires = t0 <= event.mTime && event.mTime < t1;
        }
        if (fires)
        {
            MsgEvent message(manager, nullptr);
            // The text goes into the message before the owner runs, and the event is not touched
            // afterwards, since a handler that changes the array could leave the reference
            // dangling.
            message.mText = event.mText;
            owner->HandleEvent(message);
        }
    }
}

void AnimationState::FireSounds(AnimationStateManager* manager, AnimationStateInstance* track, float t0, float t1)
{
    AnimationStateInterface* owner = track->GetStateInterface();
    if (owner == nullptr || mSounds.IsEmpty())
    {
        return;
    }
    float duration = GetDurationFor(manager, track);
    for (int i = 0; i < mSounds.GetCount(); ++i)
    {
        const AnimationSoundEvent& sound = mSounds[i];
        bool fires = false;
        // Seconds into the step: a sound at 1.25 in a step from 1 gets a delay of 0.25.
        float offset = sound.mTime - t0;
        if (sound.mCondition)
        {
            fires = sound.mCondition->Evaluate(track, offset, t0, t1, duration, Expression::kFramesPerSecond) != 0.0f;
        }
        else
        {
            fires = t0 <= sound.mTime && sound.mTime < t1;
        }
        if (fires)
        {
            MsgStartSound message(manager, nullptr);
            // The message's own reference keeps the sound alive until StartSound has returned,
            // even if the handler changes the array.
            message.SetSound(sound.ResolveSound());
            message.mDelay = offset;
            owner->StartSound(message);
        }
    }
}
