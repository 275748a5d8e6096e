#pragma once

#include "base/containers/Counted.h"
#include "base/containers/PathString.h"
#include "base/containers/String.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"
#include "sound/HwSoundResource.h"

#include <cstdint>

class CoreStreamReader;
class MuteGroup;
class SoundInstance;
class SoundManager;
class WorldNode;

// The designer's description of one sound: the sound file it plays (Filename), how that file reaches the driver
// (Type: Normal samples sit in sound memory, Prebuffer and Interleaved streams come from the disc), the distance range
// and the defaults every instance starts from, a mute group and a companion low-frequency resource (held, not played).
// It embeds the hardware-facing record (mHwSound) that the device loads and the hardware voices read.
//
// The attribute setters keep the values in range: distances are stored as their magnitude, the volume and the dry/wet
// ratio are clamped to 0..1, the frequency factor to 0.01..10, the random deviation to 0..0.5, the angle is taken
// modulo 2 pi. A sound block that cannot be read leaves the resource silent; the rest of the object file loads.
class SoundResource : public Resource
{
    DROVMARK_DECLARE_CLASS(SoundResource)

public:
    static constexpr uint32_t kClassFlags = 0x1007;
    // Bits of the object-file reader's flag word that the binary block looks at.
    static constexpr uint8_t kReaderHasBlock = 0x1;
    static constexpr uint8_t kReaderStreamData = 0x4;

    SoundResource();
    ~SoundResource() override;

    void ReadBinary(CoreStreamReader& reader) override;
    // A SoundInstance bound to this resource and sent MsgInit; added to the database when asked and given.
    CoreObject* CreateInstance(ObjectDatabase* database, bool addToDatabase) override;
    // Fire-and-forget plays: a new instance (in no database), started at once and handed to the resource's manager,
    // which holds it until it ends. Without a manager nothing would ever reap the instance, so none is made: the call
    // is reported and answers null.
    SoundInstance* PlayNonPositional();
    SoundInstance* PlayAt(const Vector3& position);
    // The instance follows node (it becomes the node's child in the world-node hierarchy).
    SoundInstance* PlayAttached(WorldNode* node);
    uint32_t GetMemorySize() override;
    bool IsStreamable() override { return mHwSound.mType == HwSoundResource::kNormal; }
    bool IsDataLoaded() override { return IsLoaded(); }
    // The resource streaming's phases: allocate a chunk, cancel, complete (the data goes to the device), evict.
    bool StreamStep(int phase, Array<ReadChunk>* chunks, uint32_t size) override;

    bool IsLoaded() const { return mHwSound.IsReady(); }
    virtual bool HasSoundData() const { return mHwSound.mHasData; }
    virtual void RequestLoad();
    bool Prebuffer(bool enable, bool synchronous) { return mHwSound.Prebuffer(enable, synchronous); }
    bool IsPrebufferComplete() const { return mHwSound.IsPrebufferComplete(); }
    // Strictly closer than MaxDist.
    bool IsInRange(const Vector4& listenerPosition, const Vector4& position) const;
    bool IsAudibleFrom(const Vector4& position) const;
    // Mode 1: length and folder; mode 2: handle and whether it plays; otherwise sizes, play count and load state.
    String GetDebugText(int mode);
    float GetStreamFillLevel() const;
    uint32_t GetSoundMemorySize() const;
    // The sound a start of an instance plays; a random sound chooses one here.
    virtual HwSoundResource* GetHwSound() { return &mHwSound; }
    virtual uint32_t GetType() const { return mHwSound.mType; }
    virtual void SetType(uint32_t type) { mHwSound.mType = type; }

    // Attribute accessors.
    int32_t GetTypeAttribute() const;
    void SetTypeAttribute(const int32_t& type);
    // Accepted and ignored.
    int32_t GetPrebufferTime() const { return 0; }
    void SetPrebufferTime(const int32_t&) {}
    float GetMinDist() const { return mHwSound.mMinDist; }
    void SetMinDist(const float& value);
    float GetMaxDist() const { return mHwSound.mMaxDist; }
    void SetMaxDist(const float& value);
    float GetDefaultVolume() const { return mHwSound.mDefaultVolume; }
    void SetDefaultVolume(const float& value);
    float GetDefaultAngle() const { return mHwSound.mDefaultAngle; }
    void SetDefaultAngle(const float& value);
    float GetDefaultFrequencyFactor() const { return mHwSound.mDefaultFrequencyFactor; }
    void SetDefaultFrequencyFactor(const float& value);
    bool GetDefaultLooping() const { return mHwSound.mDefaultLooping; }
    void SetDefaultLooping(const bool& value) { mHwSound.mDefaultLooping = value; }
    float GetMaxDspDryWetRatio() const { return mHwSound.mMaxDspDryWetRatio; }
    void SetMaxDspDryWetRatio(const float& value);
    float GetRandomFrequencyDeviation() const { return mHwSound.mRandomFrequencyDeviation; }
    void SetRandomFrequencyDeviation(const float& value);

    HwSoundResource mHwSound;
    PathString mFilename;
    // Set while a sound manager owns the resource; not counted.
    SoundManager* mManager = nullptr;
    Counted<MuteGroup> mMuteGroup;
    Counted<SoundResource> mLfeResource;
    float mLfeMinDist = 1.0f;
    float mLfeMaxDist = 2.0f;
    uint32_t mPlayCount = 0;
    bool mStreamed = false;
    bool mStreamedIn = false;

private:
    // The three fire-and-forget plays: position (PlayAt) or parent (PlayAttached), or neither.
    SoundInstance* StartFireAndForget(int32_t mode, const Vector3* position, WorldNode* parent);
};
