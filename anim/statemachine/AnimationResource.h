#pragma once

#include "anim/statemachine/AnimationEvent.h"
#include "anim/statemachine/LoopMode.h"
#include "base/containers/Array.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"

#include <cstdint>

class AnimationInstance;
class AnimationStateContext;

// The base of every animation the engine plays (the skeletal kinds, the keyed object, float and path kinds): what
// all of them share is the loop mode and the timed text and sound events. Each kind says how long one pass of it is
// and builds its own instances, which hold the play position. Loaded with its level's objects; the state managers of
// the level exchange the sounds of its sound events for slots of the AnimationSoundTable while they are loaded, and
// add their external events to its arrays once, at their initialisation. Main thread only.
class AnimationResource : public Resource
{
    DROVMARK_DECLARE_CLASS(AnimationResource)

public:
    static constexpr uint32_t kClassFlags = 0x100c;

    AnimationResource() = default;
    ~AnimationResource() override;

    // The object with the capacity of both event arrays.
    uint32_t GetMemorySize() override;
    // Seconds of one pass of the animation.
    virtual float GetLength() const = 0;
    // The length as one owner sees it; the length itself unless a kind depends on its owner.
    virtual float GetLengthFor(const AnimationStateContext* owner) const;
    using BaseResource::CreateInstance;
    // A new instance for the owner, playing from the start in the resource's loop mode, with no reference yet.
    virtual AnimationInstance* CreateInstance(const AnimationStateContext* owner) = 0;

    int32_t GetLoopMode() const { return mLoopMode; }
    void SetLoopMode(int32_t mode) { mLoopMode = mode; }
    Array<AnimationEvent>& GetEvents() { return mEvents; }
    const Array<AnimationEvent>& GetEvents() const { return mEvents; }
    Array<AnimationSoundEvent>& GetSounds() { return mSounds; }
    const Array<AnimationSoundEvent>& GetSounds() const { return mSounds; }

protected:
    int32_t mLoopMode = kLoopModeHold;
    // Destroyed in reverse: the sound events first.
    Array<AnimationEvent> mEvents;
    Array<AnimationSoundEvent> mSounds;
};
