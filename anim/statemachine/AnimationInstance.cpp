#include "anim/statemachine/AnimationInstance.h"

#include "anim/statemachine/AnimationMessages.h"
#include "anim/statemachine/AnimationResource.h"
#include "anim/statemachine/AnimationStateContext.h"
#include "anim/statemachine/AnimationStateInterface.h"
#include "anim/statemachine/Expression.h"
#include "core/object/MsgBase.h"

#include <algorithm>
#include <cmath>

DROVMARK_DEFINE_TYPE_RECORD(AnimationInstance, false) {}

namespace
{
// Into [0, duration]; a position that is not a number goes to the start.
float ClampIntoAnimation(float t, float duration)
{
    if (!(t > 0.0f))
    {
        return 0.0f;
    }
    return std::max(0.0f, std::min(t, duration));
}

// Whether an event's occurrence lies in the window.
bool InWindow(float time, float low, float high, bool inclusiveEnd)
{
    return low <= time && (time < high || (inclusiveEnd && time == high));
}

// In a looping animation an event at time t occurs at t + m x duration for every whole m: the first occurrence at or
// after the window's start (the window is at most one duration long, so no other can lie in it).
float FirstOccurrence(float time, float windowStart, float duration)
{
    float m = std::max(0.0f, std::ceil((windowStart - time) / duration));
    // Rounding may put the guess one duration off either way.
    if (time + m * duration < windowStart)
    {
        m += 1.0f;
    }
    else if (m > 0.0f && time + (m - 1.0f) * duration >= windowStart)
    {
        m -= 1.0f;
    }
    return time + m * duration;
}
} // namespace

AnimationInstance::AnimationInstance(AnimationResource* resource) : mResource(resource) {}

AnimationInstance::~AnimationInstance() = default;

void AnimationInstance::Release()
{
    DROVMARK_ASSERT(mReferenceCount > 0);
    if (--mReferenceCount <= 0)
    {
        delete this;
    }
}

float AnimationInstance::GetDuration() const
{
    return mResource != nullptr ? mResource->GetLength() / std::fabs(mSpeed) : 0.0f;
}

float AnimationInstance::GetTime() const
{
    return mTime;
}

void AnimationInstance::ReplaceReference(AnimationResource* oldResource, AnimationResource* replacement)
{
    if (mResource == oldResource)
    {
        mResource.Reset(replacement);
    }
}

void AnimationInstance::SetTime(float t)
{
    float duration = GetDuration();
    if (mLoopMode == kLoopModeOn)
    {
        // Without a length there is nothing to wrap into.
        t = duration > 0.0f ? t - std::floor(t / duration) * duration : 0.0f;
    }
    else if (std::fabs(t) >= duration)
    {
        mPlayState = kFinished;
    }
    else if (mSpeed <= 0.0f)
    {
        t = duration - t;
    }
    mTime = ClampIntoAnimation(t, duration);
}

void AnimationInstance::Rewind()
{
    mTime = mSpeed <= 0.0f ? GetDuration() : 0.0f;
}

void AnimationInstance::Advance(const AnimationStateContext* context, float dt)
{
    mLastStep = 0.0f;
    if (mPlayState != kPlaying)
    {
        return;
    }
    float duration = GetDuration();
    if (mSpeed <= 0.0f)
    {
        dt = -dt;
    }
    float old = mTime;
    float reached = old + dt;
    mLastStep = dt;
    mTime = reached;
    float wraps = 0.0f;
    // Where the step ended before an Off animation rewinds, and whether it ran forward into the end.
    float end = reached;
    bool ranIntoEnd = false;
    switch (mLoopMode)
    {
        case kLoopModeOff:
        case kLoopModeHold:
            if (reached < 0.0f)
            {
                mLastStep = old;
                end = 0.0f;
            }
            else if (reached > duration)
            {
                mLastStep = duration - old;
                end = duration;
                ranIntoEnd = true;
            }
            else
            {
                break;
            }
            mTime = end;
            if (mLoopMode == kLoopModeHold)
            {
                mPlayState = kFinished;
            }
            else
            {
                Rewind();
                mPlayState = kStopped;
            }
            break;
        case kLoopModeOn:
            if (duration > 0.0f)
            {
                wraps = std::floor(reached / duration);
                mTime = reached - wraps * duration;
            }
            else
            {
                mTime = 0.0f;
            }
            end = mTime;
            break;
        default:
            // PingPong: the kinds that play it map the position when they sample.
            break;
    }

    if (context == nullptr || context->GetStateInterface() == nullptr || mResource == nullptr ||
        (mResource->GetEvents().IsEmpty() && mResource->GetSounds().IsEmpty()))
    {
        return;
    }
    // The stretch passed, unrolled across the wraps: forward from where the step began, backward from where it
    // landed, so that the window starts inside the animation and the passes line up with the event times.
    float unrolled = duration * std::fabs(wraps);
    float low = dt >= 0.0f ? old : end;
    float high = dt >= 0.0f ? end + unrolled : old + unrolled;
    if (high < low)
    {
        std::swap(low, high);
    }
    FireWindow(context, low, high, duration, ranIntoEnd, mLoopMode == kLoopModeOn);
}

void AnimationInstance::FireWindow(const AnimationStateContext* context, float low, float high, float duration,
                                   bool inclusiveEnd, bool looping)
{
    // An end reached exactly in the step before still has its events at the end to fire.
    if (!(duration > 0.0f) || !(low < high || (inclusiveEnd && low == high)))
    {
        return;
    }
    AnimationStateInterface* owner = context->GetStateInterface();
    CoreObject* manager = context->GetStateManager();
    // The owner's handlers run in the middle: the events' resource stays alive until the walk is over, whatever they
    // do to the instance's reference.
    Counted<AnimationResource> resource = mResource;
    float passStart = low;
    for (int pass = 0; pass < kMaxEventPasses; ++pass)
    {
        float passEnd = std::min(high, passStart + duration);
        float shift = static_cast<float>(pass) * duration;
        bool lastPass = !(passEnd < high);
        bool inclusive = inclusiveEnd && lastPass;
        // The arrays are read afresh for each event: an owner's handler may add to them.
        const Array<AnimationEvent>& events = resource->GetEvents();
        for (int i = 0; i < events.GetCount(); ++i)
        {
            const AnimationEvent& event = events[i];
            bool fires = false;
            if (event.mCondition)
            {
                float offset = 0.0f;
                fires = event.mCondition->Evaluate(context, offset, passStart, passEnd, duration,
                                                   Expression::kFramesPerSecond) != 0.0f;
            }
            else
            {
                float time = looping ? FirstOccurrence(event.mTime, passStart, duration) : event.mTime + shift;
                fires = InWindow(time, passStart, passEnd, inclusive);
            }
            if (fires)
            {
                MsgEvent message(manager, nullptr);
                message.mText = event.mText;
                owner->HandleEvent(message);
            }
        }
        const Array<AnimationSoundEvent>& sounds = resource->GetSounds();
        for (int i = 0; i < sounds.GetCount(); ++i)
        {
            const AnimationSoundEvent& sound = sounds[i];
            bool fires = false;
            float start = looping ? FirstOccurrence(sound.mTime, passStart, duration) : sound.mTime + shift;
            if (sound.mCondition)
            {
                float offset = 0.0f;
                fires = sound.mCondition->Evaluate(context, offset, passStart, passEnd, duration,
                                                   Expression::kFramesPerSecond) != 0.0f;
                start = passStart + offset;
            }
            else
            {
                fires = InWindow(start, passStart, passEnd, inclusive);
            }
            if (fires)
            {
                // The sound message carries no sender.
                MsgStartSound message;
                message.SetSound(sound.ResolveSound());
                message.mDelay = start - low;
                owner->StartSound(message);
            }
        }
        if (lastPass || !(passEnd > passStart))
        {
            break;
        }
        passStart = passEnd;
    }
}
