#pragma once

#include "anim/statemachine/Expression.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/object/CoreStruct.h"

#include <cstdint>

class Resource;

// The timed events of an animation (and of a state, and of a state manager's external events): a text handed to the
// owner, or a sound started for it, when the play position passes the event's time, or, for an event with a
// condition, when the condition holds for the step. Records held by value in arrays of their resource. A copy shares
// the condition (it is never compiled twice) and holds its own reference on the sound.
//
// Object files store each record at 4-byte aligned positions: a text event as its text (string index), time (float
// bits) and condition text (string index); a sound event as its sound (object reference), time and condition text.
// A non-empty condition text becomes a new expression, compiled on first use.

class AnimationEvent : public CoreStruct
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(AnimationEvent)

public:
    static constexpr uint32_t kFileWidth = 12;

    AnimationEvent() = default;

    void ReadBinary(CoreStreamReader& reader) override;
    bool operator==(const AnimationEvent& other) const;

    float mTime = 0.0f; // seconds from the animation's start
    SharedExpression mCondition;
    String mText;
};

class AnimationSoundEvent : public CoreStruct
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(AnimationSoundEvent)

public:
    static constexpr uint32_t kFileWidth = 12;
    static constexpr int32_t kNoSlot = -1;

    AnimationSoundEvent() = default;
    AnimationSoundEvent(const AnimationSoundEvent& other);
    AnimationSoundEvent& operator=(const AnimationSoundEvent& other);
    ~AnimationSoundEvent() override;

    void ReadBinary(CoreStreamReader& reader) override;
    bool operator==(const AnimationSoundEvent& other) const;
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;
    void CollectReferences(Array<CoreObject*>& list) override;

    Resource* GetSound() const { return mSound.Get(); }
    // Holds the new sound (counted) and gives back the old one.
    void SetSound(Resource* sound);
    // The sound to start: the event's own, else the shared table's sound of its slot (null when the slot is not valid).
    Resource* ResolveSound() const;

    // One of sound and slot is in use: the sound while no state manager has the event loaded, the slot (in the
    // AnimationSoundTable) while one has.
    int32_t mSlot = kNoSlot;
    float mTime = 0.0f;
    SharedExpression mCondition;

private:
    Counted<Resource> mSound;
};
