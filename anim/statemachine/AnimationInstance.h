#pragma once

#include "anim/statemachine/LoopMode.h"
#include "base/containers/Counted.h"
#include "base/containers/RttiNode.h"

#include <cstdint>

class AnimationResource;
class AnimationStateContext;

// The base of every playing animation: it owns the play position, moves it by a time step as its loop mode says,
// and fires the resource's text and sound events whose times the step passes, as messages to the owner's
// AnimationStateInterface. Each kind of animation resource builds its own kind of instance, which samples the
// position. Instances carry an intrusive reference count that starts at 0: every holder adds one and releases one,
// and the release that reaches 0 destroys the instance. The instance holds a counted reference to its resource.
// Main thread only.
//
// The event window of a step is the stretch of the animation the position passed, unrolled across the wraps of a
// looping animation, walked in passes of one duration each. It is half open, [start, end), except that an end
// reached by running forward into the end of a non-looping animation is included: an event placed at the duration
// fires once, in the step that ends the animation, even when the step before stopped exactly on it. A step that runs
// backward covers the positions it passed (the landing point included, its starting point not), and one that stops
// an Off animation covers what it passed before the rewind. In a looping animation an event fires wherever a wrap
// puts it, so that a step across the loop point fires the events just after it too. A step that wraps more than
// kMaxEventPasses times fires only the first passes' events: no step can loop for ever.
class AnimationInstance
{
    DROVMARK_DECLARE_TYPE_RECORD(AnimationInstance)

public:
    enum PlayState : int32_t
    {
        kStopped = 0,
        kPlaying = 1,
        kFinished = 2, // held at an end
    };
    static constexpr int kMaxEventPasses = 16;

    // Playing from 0 at speed 1, loop mode Hold; the kinds set the loop mode from the resource.
    explicit AnimationInstance(AnimationResource* resource);
    AnimationInstance(const AnimationInstance&) = delete;
    AnimationInstance& operator=(const AnimationInstance&) = delete;
    // Gives back the resource.
    virtual ~AnimationInstance();

    void AddRef() { ++mReferenceCount; }
    void Release();
    int32_t GetReferenceCount() const { return mReferenceCount; }

    // Moves the position by dt seconds (backward when the speed is 0 or negative) and, with a context whose track has
    // an interface, fires the events the step passed. Only a playing instance moves.
    virtual void Advance(const AnimationStateContext* context, float dt);
    // The resource's length divided by the magnitude of the speed.
    virtual float GetDuration() const;
    virtual float GetTime() const;
    // Plays the replacement when the resource is the old one.
    virtual void ReplaceReference(AnimationResource* oldResource, AnimationResource* replacement);

    // Puts the position at t: wrapped into the animation when looping, else clamped into it (finishing the instance
    // when t lies beyond its duration); a backward instance counts t from the end.
    void SetTime(float t);
    // To the start, or to the end when playing backward.
    void Rewind();

    AnimationResource* GetResource() const { return mResource.Get(); }
    int32_t GetPlayState() const { return mPlayState; }
    void SetPlayState(int32_t state) { mPlayState = state; }
    int32_t GetLoopMode() const { return mLoopMode; }
    void SetLoopMode(int32_t mode) { mLoopMode = mode; }
    float GetSpeed() const { return mSpeed; }
    void SetSpeed(float speed) { mSpeed = speed; }
    // The part of the last step that was played.
    float GetLastStep() const { return mLastStep; }

protected:
    int32_t mReferenceCount = 0;
    Counted<AnimationResource> mResource;
    int32_t mPlayState = kPlaying;
    int32_t mLoopMode = kLoopModeHold;
    float mSpeed = 1.0f;
    float mLastStep = 0.0f;
    float mTime = 0.0f;

private:
    // The events and sounds that occur in the window [low, high) (high included with inclusiveEnd): in passes of one
    // duration each, an event at time t occurring at t + pass x duration, or, in a looping animation, wherever a
    // wrap of the animation puts it.
    void FireWindow(const AnimationStateContext* context, float low, float high, float duration, bool inclusiveEnd,
                    bool looping);
};
