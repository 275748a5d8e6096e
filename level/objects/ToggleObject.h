#pragma once

#include "anim/skeletal/SkeletonAnimationResource.h"
#include "base/containers/Counted.h"
#include "core/object/StateObject.h"
#include "mesh/skinned/SimpleAnimatingSkinnedMeshInstance.h"
#include "sound/SoundResource.h"

#include <cstdint>

class CheckpointStream;
class MsgInit;
class MsgTriggerEvent;
class MsgUpdate;

// An animated level object with two positions, up and down (a lever, a switch): each toggle moves it to the other
// one, playing that position's animation and, once, its sound at the object's place. It starts at rest, playing its
// "Default Animation", and never returns there by toggling. A level script toggles it ("Toggle"), and so does a
// trigger event named "toggle" (any case) once it has its skinned mesh. The animation follows the state at the next
// update, so two toggles in one update play only the final position. The sound of a state starts once per change of
// state, even when the position has no animation to play (the animation alone is tried again every update). Its
// checkpoint record is the state (4 bytes); a loaded state plays its animation and sound at the next update.
// Registered as "ToggleObject". Main thread only.
class ToggleObject : public SimpleAnimatingSkinnedMeshInstance, public StateObject
{
    DROVMARK_DECLARE_CLASS(ToggleObject)

public:
    // mToggleState.
    static constexpr int32_t kRest = 0;
    static constexpr int32_t kUp = 1;
    static constexpr int32_t kDown = 2;
    // The sound group and range factor of the toggle sounds.
    static constexpr int kSoundGroup = 6;
    static constexpr float kSoundRange = 1.25f;

    ToggleObject();
    ~ToggleObject() override;

    void Toggle();
    // Whether the animation being played is the one of that state (0 rest, 1 up, 2 down).
    bool IsPlaying(int32_t which) const;

    void OnTriggerEvent(MsgTriggerEvent& message);
    void OnInit(MsgInit& message);
    void OnUpdate(MsgUpdate& message);

    void SaveState(CheckpointStream& stream) override;
    // A state outside 0 to 2 fails the stream as corrupt and changes nothing.
    void LoadState(CheckpointStream& stream) override;
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;

    // The toggle objects of the world's object database: their count (4 bytes), then each one's record.
    static void SaveAll(CheckpointStream& stream);

    int32_t GetToggleState() const { return mToggleState; }

    Counted<SkeletonBaseAnimationResource> mAnimationUp;
    Counted<SkeletonBaseAnimationResource> mAnimationDown;
    Counted<SoundResource> mSoundUp;
    Counted<SoundResource> mSoundDown;

private:
    void StartSound(SoundResource* sound);

    SkeletonBaseAnimationResource* GetAnimationUp() const { return mAnimationUp.Get(); }
    void SetAnimationUp(SkeletonBaseAnimationResource* animation) { mAnimationUp.Reset(animation); }
    SkeletonBaseAnimationResource* GetAnimationDown() const { return mAnimationDown.Get(); }
    void SetAnimationDown(SkeletonBaseAnimationResource* animation) { mAnimationDown.Reset(animation); }
    SoundResource* GetSoundUp() const { return mSoundUp.Get(); }
    void SetSoundUp(SoundResource* sound) { mSoundUp.Reset(sound); }
    SoundResource* GetSoundDown() const { return mSoundDown.Get(); }
    void SetSoundDown(SoundResource* sound) { mSoundDown.Reset(sound); }

    int32_t mToggleState = kRest;
    // Set by every change of state, cleared by the next update: not part of the record.
    bool mSoundDue = false;
};
