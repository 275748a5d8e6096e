/*
 * Keeps sound instances as records in a map and logs the calls that change something, without
 * playing any sound. CreateInstance hands out a handle that the other instance methods look up;
 * setters ignore an unknown handle and getters give a fallback answer. A new record starts active
 * and becomes inactive only through StopInstance or SetActive, since no time passes here. Owner
 * registrations reach the transcript alone, while ReplaceOwner also changes the records.
 */
#include "tests/support/RecordingGameSoundPlayer.h"

#include "core/world/WorldNode.h"
#include "sound/SoundResource.h"

#include <string>

int RecordingGameSoundPlayer::CreateInstance(WorldNode* owner, const Matrix4x4& offset, SoundResource* resource,
                                             int group, bool attached)
{
    mTranscript.Add("GameSoundPlayer.CreateInstance " + ServiceTranscript::Name(owner) + " " +
                    ServiceTranscript::Name(resource) + " group " + std::to_string(group) +
                    (attached ? " attached" : ""));
    // The request is already logged at this point, so a refused one leaves a line too. It uses up
    // no number: a success, a refusal and another success give the handles 0, kNoHandle and 1.
    if (!mHasDevice || resource == nullptr)
    {
        return kNoHandle;
    }
    // Numbers are not reused after an erase, so an old handle cannot come to name a newer
    // instance.
    const int handle = mNextHandle++;
    Instance& instance = mInstances[handle];
    instance.mOwner = owner;
    instance.mOffset = offset;
    instance.mResource = resource;
    instance.mGroup = group;
    instance.mAttached = attached;
    return handle;
}

void RecordingGameSoundPlayer::DestroyInstance(int handle)
{
    mTranscript.Add("GameSoundPlayer.DestroyInstance " + std::to_string(handle));
    mInstances.erase(handle);
}

int RecordingGameSoundPlayer::GetInstanceGroup(int handle)
{
    const Instance* instance = FindInstance(handle);
    return instance != nullptr ? instance->mGroup : -1;
}

SoundResource* RecordingGameSoundPlayer::GetInstanceResource(int handle)
{
    const Instance* instance = FindInstance(handle);
    return instance != nullptr ? instance->mResource : nullptr;
}

bool RecordingGameSoundPlayer::IsInstanceActive(int handle)
{
    const Instance* instance = FindInstance(handle);
    return instance != nullptr && instance->mActive;
}

void RecordingGameSoundPlayer::ReleaseInstance(int* handle)
{
    mTranscript.Add("GameSoundPlayer.ReleaseInstance " + std::to_string(*handle));
    auto found = mInstances.find(*handle);
    if (found != mInstances.end())
    {
        // A playing instance outlives its release: the record stays, without an owner, and still
        // counts in CountInstances. A finished one is erased at once. The caller's handle is reset
        // in both cases, and for an unknown handle too.
        if (found->second.mActive)
        {
            found->second.mReleased = true;
            found->second.mOwner = nullptr;
            found->second.mAttached = false;
        }
        else
        {
            mInstances.erase(found);
        }
    }
    *handle = kNoHandle;
}

void RecordingGameSoundPlayer::RegisterOwnerSound(WorldNode* owner, SoundResource* resource, int group, float scale)
{
    mTranscript.Add("GameSoundPlayer.RegisterOwnerSound " + ServiceTranscript::Name(owner) + " " +
                    ServiceTranscript::Name(resource) + " group " + std::to_string(group) + " scale " +
                    std::to_string(scale));
}

void RecordingGameSoundPlayer::UnregisterOwnerSound(WorldNode* owner, SoundResource* resource)
{
    mTranscript.Add("GameSoundPlayer.UnregisterOwnerSound " + ServiceTranscript::Name(owner) + " " +
                    ServiceTranscript::Name(resource));
}

void RecordingGameSoundPlayer::RemoveOwner(CoreObject* owner)
{
    mTranscript.Add("GameSoundPlayer.RemoveOwner " + ServiceTranscript::Name(owner));
}

void RecordingGameSoundPlayer::ReplaceOwner(CoreObject* oldObject, CoreObject* newObject)
{
    mTranscript.Add("GameSoundPlayer.ReplaceOwner " + ServiceTranscript::Name(oldObject) + " " +
                    ServiceTranscript::Name(newObject));
    for (auto& [handle, instance] : mInstances)
    {
        // Released instances have a null owner; this check keeps a null oldObject from matching
        // them and handing them a new owner.
        if (instance.mOwner != nullptr && static_cast<CoreObject*>(instance.mOwner) == oldObject)
        {
            instance.mOwner = newObject != nullptr ? RttiCast<WorldNode>(newObject) : nullptr;
        }
    }
}

void RecordingGameSoundPlayer::SetActive(int handle, bool active)
{
    auto found = mInstances.find(handle);
    if (found != mInstances.end())
    {
        found->second.mActive = active;
    }
}

const RecordingGameSoundPlayer::Instance* RecordingGameSoundPlayer::FindInstance(int handle) const
{
    // The pointer stays good while other instances come and go, as a std::map does not move its
    // elements; erasing this instance ends it.
    auto found = mInstances.find(handle);
    return found != mInstances.end() ? &found->second : nullptr;
}

void RecordingGameSoundPlayer::StartInstance(int handle)
{
    mTranscript.Add("GameSoundPlayer.StartInstance " + std::to_string(handle));
    SetActive(handle, true);
}

void RecordingGameSoundPlayer::StopInstance(int handle)
{
    mTranscript.Add("GameSoundPlayer.StopInstance " + std::to_string(handle));
    SetActive(handle, false);
}

void RecordingGameSoundPlayer::SetInstanceVolume(int handle, float volume)
{
    auto found = mInstances.find(handle);
    if (found != mInstances.end())
    {
        found->second.mVolume = volume;
    }
}

float RecordingGameSoundPlayer::GetInstanceVolume(int handle)
{
    const Instance* instance = FindInstance(handle);
    // An unknown handle reads as 1, the volume a new record starts with, so the answer alone does
    // not show whether the instance exists.
    return instance != nullptr ? instance->mVolume : 1.0f;
}
