#pragma once

#include "base/containers/Counted.h"
#include "base/math/Vector.h"
#include "core/object/AttributeRecord.h"
#include "core/object/ClassRegistration.h"
#include "core/world/WorldNode.h"
#include "sound/HwSoundInstance.h"

#include <cstdint>

class MsgInit;
class MsgUpdate;
class SoundManager;
class SoundResource;

// One placed or fired use of a sound resource: a world node that owns one hardware voice and keeps the voice's
// position and velocity in step with the node (on MsgUpdate, and at every start). Volume, pitch, loop mode and
// positioning live in the voice; the designer's "Mode", "VolumeFactor", "FrequencyFactor" and "Looping" attributes
// write them there, and callers may write the voice's fields directly before Play. Main thread only.
class SoundInstance : public WorldNode
{
    DROVMARK_DECLARE_CLASS(SoundInstance)

public:
    static constexpr uint32_t kClassFlags = 0x1001;
    // Voice modes.
    static constexpr int32_t kNonPositional = 0;
    static constexpr int32_t k3DPositional = HwSoundInstance::kPositioned;
    // Voice loop modes as the "Looping" attribute stores them.
    static constexpr int32_t kLoopDefault = 0;
    static constexpr int32_t kLoopOff = 1;
    static constexpr int32_t kLoopOn = 2;
    // Setting AutoStart to true through an attribute change (not defaults or a reapply) starts the instance at once.
    static constexpr int kStartNowContext = kAttributeReasonChange;

    SoundInstance();
    // Stops the voice, leaves the resource's mute group, releases the resource.
    ~SoundInstance() override;

    // False without a resource, or when the start position is not below the chosen sound's length. Counts a start on
    // a bound resource either way.
    bool Play(uint32_t startPosition);
    // Null unbinds (the manager is kept).
    void SetResource(SoundResource* resource);
    bool IsLooping() const;
    // The velocity is the displacement since the last start or update divided by step.
    void UpdatePosition(float step);

    void OnInit(MsgInit& message);
    void OnUpdate(MsgUpdate& message);

    // Attribute accessors.
    SoundResource* GetResourceAttribute() const { return mResource.Get(); }
    void SetResourceAttribute(SoundResource* const& resource) { SetResource(resource); }
    int32_t GetMode() const { return mVoice.mMode; }
    void SetMode(const int32_t& mode) { mVoice.mMode = mode; }
    float GetVolumeFactor() const { return mVoice.mVolume; }
    void SetVolumeFactor(const float& volume) { mVoice.mVolume = volume; }
    float GetFrequencyFactor() const { return mVoice.mPitch; }
    void SetFrequencyFactor(const float& pitch) { mVoice.mPitch = pitch; }
    int32_t GetLooping() const { return mVoice.mLoopMode; }
    void SetLooping(const int32_t& mode) { mVoice.mLoopMode = mode; }
    bool GetAutoStart() const { return mAutoStart; }
    void SetAutoStart(const bool& value, int context);

    HwSoundInstance mVoice;
    Counted<SoundResource> mResource;
    // The bound resource's manager at binding; not counted.
    SoundManager* mManager = nullptr;
    bool mAutoStart = false;
    Vector3 mLastPosition;
};
