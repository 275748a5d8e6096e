#pragma once

#include "anim/statemachine/AnimationEvent.h"
#include "base/containers/Counted.h"

class AnimationResource;

// Events a state manager defines for animations it does not own: the event record followed by the animation it
// belongs to (counted). The manager copies each event part into its animation once, at its initialisation. Object
// files store the animation reference (8 bytes) before the event's own 12 bytes.

class ExternalAnimationEvent : public AnimationEvent
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(ExternalAnimationEvent)

public:
    static constexpr uint32_t kFileWidth = 20;

    ExternalAnimationEvent() = default;
    ExternalAnimationEvent(const ExternalAnimationEvent& other);
    ExternalAnimationEvent& operator=(const ExternalAnimationEvent& other);
    ~ExternalAnimationEvent() override;

    void ReadBinary(CoreStreamReader& reader) override;
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;

    AnimationResource* GetAnimation() const { return mAnimation.Get(); }
    void SetAnimation(AnimationResource* animation);

private:
    Counted<AnimationResource> mAnimation;
};

class ExternalAnimationSoundEvent : public AnimationSoundEvent
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(ExternalAnimationSoundEvent)

public:
    static constexpr uint32_t kFileWidth = 20;

    ExternalAnimationSoundEvent() = default;
    ExternalAnimationSoundEvent(const ExternalAnimationSoundEvent& other);
    ExternalAnimationSoundEvent& operator=(const ExternalAnimationSoundEvent& other);
    ~ExternalAnimationSoundEvent() override;

    void ReadBinary(CoreStreamReader& reader) override;
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;

    AnimationResource* GetAnimation() const { return mAnimation.Get(); }
    void SetAnimation(AnimationResource* animation);

private:
    Counted<AnimationResource> mAnimation;
};
