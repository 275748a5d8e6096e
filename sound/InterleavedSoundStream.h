#pragma once

#include "base/containers/Array.h"
#include "base/containers/PathString.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "sound/HwSoundInstance.h"
#include "sound/HwSoundResource.h"

#include <cstdint>

class CoreStreamReader;

// One stream file whose channels carry different sounds that play together in step, each at its own volume (up to
// eight): the level's ambient zones fade its channels by name. It owns the stream's hardware record (an interleaved
// stream, never sent to the reverb) and one unpositioned voice bound to it. Channels 8 and above are refused.
class InterleavedSoundStream : public CoreObject
{
    DROVMARK_DECLARE_CLASS(InterleavedSoundStream)

public:
    static constexpr uint32_t kClassFlags = 0x1003;
    static constexpr uint32_t kChannelLimit = 8;
    // Bit of the object-file reader's flag word that says the object carries its block.
    static constexpr uint8_t kReaderHasBlock = 0x1;

    InterleavedSoundStream();
    ~InterleavedSoundStream() override;

    // The stream's header block as the device expects it, then its markers, length and rate; reported and left
    // silent when malformed.
    void ReadBinary(CoreStreamReader& reader) override;
    String GetName() const override;
    bool SetName(const String& name) override;
    bool HasOwnName() const override { return true; }
    uint32_t GetMemoryUsage() const;

    // Queues the stream's header for the device.
    void Preload();
    // False while the stream has no data, or when the position is not below its length.
    bool Play(uint32_t startPosition);
    // -1 for a channel of 8 or more.
    float GetChannelVolume(uint32_t channel) const;
    // False for a channel of 8 or more.
    bool SetChannelVolume(uint32_t channel, float volume);
    // The number of names in "Resources".
    int GetChannelCount() const { return mResourceNames.GetCount(); }

    bool GetLooping() const { return mHwSound.mDefaultLooping; }
    void SetLooping(const bool& looping) { mHwSound.mDefaultLooping = looping; }

    String mName;
    HwSoundResource mHwSound;
    HwSoundInstance mVoice;
    PathString mFilename;
    Array<String> mChannelNames;
    Array<String> mResourceNames;
};
