/*
 * Keeps fired sounds alive while they play and drives the sound device. AddVoice stores a counted
 * instance; Update works the load queue, flushes the device, takes over the game time and lets
 * finished instances go, while StopAll ends them together. SuspendSounds and ResumeSounds work as
 * a pair around one record: the first notes positions and volumes and stops the sounds if asked,
 * the second restarts or rescales them from what was noted.
 */
#include "sound/SoundManager.h"

#include "core/object/AttributeTypes.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "sound/HwSoundDevice.h"
#include "sound/HwSoundResource.h"
#include "sound/InterleavedSoundStream.h"
#include "sound/SoundInstance.h"
#include "sound/SoundResource.h"

DROVMARK_DEFINE_CLASS(SoundManager, ResourceManager)
{
    DROVMARK_MESSAGE_HANDLER(MsgUpdate, Update);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_BOOL_ATTRIBUTE("No Sound", mNoSound, false);
}

SoundManager::SoundManager()
{
    mManagedClass = &SoundResource::StaticClassDescriptor;
}

SoundManager::~SoundManager()
{
    StopAll();
    ClearLoadQueue();
    for (ObjectManagerIterator it = Begin(&SoundResource::StaticClassDescriptor); it.IsValid(); it.Next())
    {
        SoundResource* resource = RttiCast<SoundResource>(it.GetObject());
        // Resources can outlive the manager, so their pointer back to it is cleared. One that now
        // belongs to another manager is left alone.
        if (resource && resource->mManager == this)
        {
            resource->mManager = nullptr;
        }
    }
}

void SoundManager::AddObject(CoreObject* object)
{
    if (SoundResource* resource = RttiCast<SoundResource>(object))
    {
        // Gives the resource its way back to the manager; random sounds read mTime through it to
        // time their rotations.
        resource->mManager = this;
    }
    ResourceManager::AddObject(object);
}

void SoundManager::Initialize(int argument)
{
    (void)argument;
    // A failed attempt leaves mInitialised false, so a later call tries again; after a success
    // further calls do nothing.
    if (!mNoSound && !mInitialised)
    {
        mInitialised = GetSoundDevice().Initialize();
    }
}

void SoundManager::AddVoice(SoundInstance* instance)
{
    // The counted reference keeps a fired instance alive with no other owner, until Update finds
    // it finished or StopAll drops the list.
    mVoices.Add(Counted<SoundInstance>(instance));
}

void SoundManager::RequestLoadAll()
{
    for (ObjectManagerIterator it = Begin(&SoundResource::StaticClassDescriptor); it.IsValid(); it.Next())
    {
        if (SoundResource* resource = RttiCast<SoundResource>(it.GetObject()))
        {
            resource->RequestLoad();
        }
    }
}

void SoundManager::StopVoices()
{
    for (const Counted<SoundInstance>& voice : mVoices)
    {
        if (voice)
        {
            voice->mVoice.Stop();
        }
    }
}

void SoundManager::StopAll()
{
    StopVoices();
    // Follows the stops, so that commands they left waiting go out now and not at the next Update.
    GetSoundDevice().Flush();
    // The voices go with the list taken out first.
    Array<Counted<SoundInstance>> voices(std::move(mVoices));
    // The local list is destroyed after this line, so instance destructors that run then find
    // mVoices already empty.
    mVoices.Clear(false);
}

void SoundManager::Update(MsgUpdate& message)
{
    // While game time stands still nothing here runs: no loading, no flush and no release of
    // finished voices.
    if (message.mDelta <= 0.0f)
    {
        return;
    }
    ProcessLoadQueue();
    // Several updates may carry the same frame counter; the device is flushed once for them.
    if (uint32_t(message.mCounter) != mLastFrame)
    {
        mLastFrame = uint32_t(message.mCounter);
        GetSoundDevice().Flush();
    }
    mTime = message.mTime;
    HwSoundDevice& device = GetSoundDevice();
    // Runs backwards because a removal moves the last entry into the gap, and that entry has
    // already been checked. With four voices and number 1 finished, voice 3 moves to place 1 and
    // the loop goes on with 0.
    for (int i = mVoices.GetCount() - 1; i >= 0; --i)
    {
        SoundInstance* instance = mVoices[i].Get();
        HwSoundInstance* voice = instance ? &instance->mVoice : nullptr;
        // A requested start is kept although the device does not report it as playing yet; without
        // this test a new sound could be dropped before it is heard.
        if (voice && (voice->mState == HwSoundInstance::StartRequested || device.IsPlaying(voice->mVoice)))
        {
            continue;
        }
        if (voice && voice->mVoice)
        {
            // The number is cleared along with the stop, so the instance's destructor does not
            // stop the same voice again.
            device.StopVoice(voice->mVoice);
            voice->mVoice = 0;
        }
        // Given back once it has left the list.
        Counted<SoundInstance> reaped = std::move(mVoices[i]);
        int last = mVoices.GetCount() - 1;
        mVoices[i] = std::move(mVoices[last]);
        mVoices.SetCount(last);
    }
    if (mVoices.GetCount() == 0)
    {
        mVoices.Clear(false);
    }
}

// SuspendedSounds.

// Out of line, where the held classes are complete.
SuspendedSounds::SuspendedSounds() = default;
SuspendedSounds::~SuspendedSounds() = default;

namespace
{
// Finds the object's entry by a linear search or adds one, so an object met twice still has a
// single entry. The counted member keeps the object alive as long as the record holds it. The
// reference points into the array and must not be used after a later call has added an entry.
template <typename Entry, typename T>
Entry& FindOrAdd(Array<Entry>& entries, T* object, Counted<T> Entry::*member)
{
    for (Entry& entry : entries)
    {
        if (entry.*member == object)
        {
            return entry;
        }
    }
    Entry added;
    (added.*member).Reset(object);
    entries.Add(added);
    return entries[entries.GetCount() - 1];
}
} // namespace

void SuspendSounds(SuspendedSounds& record, uint32_t flags, ObjectDatabase* database)
{
    // Without a database argument the global one is used; with neither, the record stays as it
    // was.
    if (!database)
    {
        database = gGlobalContext.mDatabase;
    }
    if (!database)
    {
        return;
    }
    if (flags & kSuspendStreams)
    {
        Array<CoreObject*> streams;
        database->FindAllObjectsOfClass(&InterleavedSoundStream::StaticClassDescriptor, streams);
        for (CoreObject* object : streams)
        {
            InterleavedSoundStream* stream = RttiCast<InterleavedSoundStream>(object);
            if (!stream)
            {
                continue;
            }
            SuspendedSounds::StreamEntry& entry =
                FindOrAdd(record.mStreams, stream, &SuspendedSounds::StreamEntry::mStream);
            // Positions and volumes are separate requests. Asking for positions also stops the
            // voice, while asking for volumes just notes them and leaves the sound playing.
            if (flags & kSuspendPositions)
            {
                entry.mPosition = stream->mVoice.Stop();
            }
            if (flags & kSuspendVolumes)
            {
                int channels = stream->GetChannelCount();
                entry.mVolumes.SetCount(channels);
                for (int channel = 0; channel < channels; ++channel)
                {
                    entry.mVolumes[channel] = stream->GetChannelVolume(uint32_t(channel));
                }
            }
        }
    }
    if (flags & kSuspendInstances)
    {
        Array<CoreObject*> instances;
        database->FindAllObjectsOfClass(&SoundInstance::StaticClassDescriptor, instances);
        // Adds the voices the manager holds, so fired instances that the database search does not
        // return are reached too.
        if (ObjectManager* manager = database->FindManagerOfClass(&SoundManager::StaticClassDescriptor))
        {
            if (SoundManager* sounds = RttiCast<SoundManager>(manager))
            {
                for (const Counted<SoundInstance>& voice : sounds->GetVoices())
                {
                    instances.Add(voice.Get());
                }
            }
        }
        for (CoreObject* object : instances)
        {
            SoundInstance* instance = RttiCast<SoundInstance>(object);
            if (!instance)
            {
                continue;
            }
            SuspendedSounds::InstanceEntry& entry =
                FindOrAdd(record.mInstances, instance, &SuspendedSounds::InstanceEntry::mInstance);
            if (flags & kSuspendPositions)
            {
                entry.mPosition = instance->mVoice.Stop();
            }
            if (flags & kSuspendVolumes)
            {
                entry.mVolumeFactor = instance->GetVolumeFactor();
            }
        }
    }
}

// Works from the record, so the flags should match those given to SuspendSounds. Entries are not
// removed: a second call with kSuspendPositions starts the sounds again, and the objects stay
// referenced until the record lets them go.
void ResumeSounds(SuspendedSounds& record, uint32_t flags, float volumeScale)
{
    if (flags & kSuspendStreams)
    {
        for (SuspendedSounds::StreamEntry& entry : record.mStreams)
        {
            if (flags & kSuspendPositions)
            {
                entry.mStream->Play(uint32_t(entry.mPosition));
            }
            if (flags & kSuspendVolumes)
            {
                // Does nothing for a stream whose volumes were not noted. The scale applies to the
                // noted value, not the present one, so 0.8 with a scale of 0.5 gives 0.4 however
                // often it is repeated.
                for (int channel = 0; channel < entry.mVolumes.GetCount(); ++channel)
                {
                    entry.mStream->SetChannelVolume(uint32_t(channel), entry.mVolumes[channel] * volumeScale);
                }
            }
        }
    }
    if (flags & kSuspendInstances)
    {
        for (SuspendedSounds::InstanceEntry& entry : record.mInstances)
        {
            if (flags & kSuspendPositions)
            {
                entry.mInstance->Play(uint32_t(entry.mPosition));
            }
            if (flags & kSuspendVolumes)
            {
                // Also scaled from the noted factor, which lets a caller fade sounds back in by
                // calling with a rising scale and kSuspendPositions left out.
                entry.mInstance->SetVolumeFactor(entry.mVolumeFactor * volumeScale);
            }
        }
    }
}
