/*
 * Binds one interleaved stream resource to one unpositioned voice and exposes both as an object
 * with attributes. ReadBinary fills the resource, Preload queues its load, and Play and the
 * channel volumes go to the voice.
 */
#include "sound/InterleavedSoundStream.h"

#include "core/object/AttributeTypes.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ListAttributes.h"
#include "core/object/ResourceLocator.h"
#include "core/objectfile/CoreStreamReader.h"

namespace
{
// What the object adds to its strings and its data.
constexpr uint32_t kFixedMemoryUsage = 272;
} // namespace

DROVMARK_DEFINE_CLASS(InterleavedSoundStream, CoreObject)
{
    DROVMARK_CLASS_FLAGS(InterleavedSoundStream::kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Sound");
    DROVMARK_ATTRIBUTE(PathAttribute, "Filename", DROVMARK_MEMBER(mFilename), PathString());
    DROVMARK_LIST_ATTRIBUTE(StringListAttribute, "Names", DROVMARK_MEMBER(mChannelNames));
    DROVMARK_LIST_ATTRIBUTE(StringListAttribute, "Resources", DROVMARK_MEMBER(mResourceNames));
    // The value lives in the hardware record, hence the accessors; the default matches what the
    // constructor sets.
    DROVMARK_ATTRIBUTE(BoolAttribute, "Looping", DROVMARK_ACCESSORS(GetLooping, SetLooping), true);
}

InterleavedSoundStream::InterleavedSoundStream()
{
    mHwSound.mType = HwSoundResource::kInterleaved;
    mHwSound.mDefaultVolume = 1.0f;
    mHwSound.mDefaultAngle = 0.0f;
    mHwSound.mRandomFrequencyDeviation = 0.0f;
    mHwSound.mDefaultFrequencyFactor = 1.0f;
    mHwSound.mMaxDspDryWetRatio = 0.0f;
    mHwSound.mDefaultLooping = true;
    mVoice.mVolume = 1.0f;
    mVoice.mPitch = 1.0f;
    mVoice.mMode = 0;
    mVoice.mLoopMode = HwSoundInstance::LoopAsResource;
    mVoice.SetResource(&mHwSound);
}

InterleavedSoundStream::~InterleavedSoundStream()
{
    // The queue points at mHwSound, a member of this object, so it has to be forgotten before the
    // members are destroyed. This also cancels a load still waiting there.
    RemoveFromQueue(&mHwSound);
    mVoice.Release();
}

void InterleavedSoundStream::ReadBinary(CoreStreamReader& reader)
{
    CoreObject::ReadBinary(reader);
    if ((reader.GetFlags() & kReaderHasBlock) == 0)
    {
        return;
    }
    // Set before ReadData, whose reports name this path; LoadStep later creates the stream from
    // it.
    mHwSound.mPath = ResourceLocator::GetGlobal().MakeFullPath(mFilename);
    // A refused block is reported by ReadData and leaves the stream without data: it plays nothing.
    (void)mHwSound.ReadData(reader.GetBlockStream());
}

String InterleavedSoundStream::GetName() const
{
    return mName.GetLength() == 0 ? String(GetClassDescriptor()->GetName()) : mName;
}

bool InterleavedSoundStream::SetName(const String& name)
{
    mName = name;
    return true;
}

// The data counts only while it is held: a 40-character path, 2048 bytes and a 20-character
// filename give 2380, and 332 once the load has freed the data.
uint32_t InterleavedSoundStream::GetMemoryUsage() const
{
    return kFixedMemoryUsage + uint32_t(mHwSound.mPath.GetLength()) + mHwSound.mDataSize +
           uint32_t(mFilename.GetLength());
}

void InterleavedSoundStream::Preload()
{
    QueueLoad(&mHwSound);
}

bool InterleavedSoundStream::Play(uint32_t startPosition)
{
    return mVoice.Start(startPosition);
}

float InterleavedSoundStream::GetChannelVolume(uint32_t channel) const
{
    return channel >= kChannelLimit ? -1.0f : mVoice.GetChannelVolume(channel);
}

bool InterleavedSoundStream::SetChannelVolume(uint32_t channel, float volume)
{
    // The limit is the fixed eight, not GetChannelCount: with three resource names, channel 5 is
    // still accepted.
    if (channel >= kChannelLimit)
    {
        return false;
    }
    mVoice.SetChannelVolume(channel, volume);
    return true;
}
