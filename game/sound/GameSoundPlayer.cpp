/*
 * Keeps sound instances behind integer handles and decides at each Update which of them hold a
 * voice. An instance waits, plays, stops and finishes; one that goes out of earshot or finds no
 * free voice returns to waiting while its position runs on, so it can resume where it would have
 * been. Groups are stepped from 0 upwards, which gives low group numbers the first claim on
 * voices. Destroyed instances stay in the list as empty slots until the next Update erases them.
 * Separately, owners register the resources they may play, and RequestStreaming weighs those by
 * listener distance.
 */
#include "game/sound/GameSoundPlayer.h"

#include "base/math/Random.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/script/CoreScript.h"
#include "core/streaming/StreamingRequest.h"
#include "core/world/WorldNode.h"
#include "entity/services/GameSystemService.h"
#include "game/sound/ScriptAmbientStream.h"
#include "game/sound/ScriptSound.h"
#include "sound/HwSoundDevice.h"
#include "sound/SoundInstance.h"
#include "sound/SoundManager.h"
#include "sound/SoundResource.h"

#include <algorithm>
#include <cfloat>

namespace
{

constexpr uint32_t kNonPositional = 1;
constexpr uint32_t kPositional = 2;
constexpr uint32_t kHeld = 4;
// The state shares mFlags with the other bits. SetState replaces these four together, so a state
// value must lie within them or it would disturb the other flags.
constexpr uint32_t kStateMask = 8 | 16 | 32 | 64;
constexpr uint32_t kLengthKnown = 128;
constexpr uint32_t kFarImportance = 0x8000;
constexpr uint32_t kScriptImportance = 0x8007;

// Indexed by group number. Group 5 has no name, so GetGroupFromName cannot return it, though it is
// valid wherever a number is passed.
const char* const kGroupNames[GameSoundPlayer::kGroupCount] = {"Music",  "Scripted", "Speech", "Combat Player",
                                                               "Combat", nullptr,    "Effect"};
// Falls with rising group number, with groups 0 and 1 level, and stays above kFarImportance
// throughout, so a near sound of any group outranks a far one.
const uint32_t kGroupImportance[GameSoundPlayer::kGroupCount] = {0x8007, 0x8007, 0x8006, 0x8005,
                                                                 0x8004, 0x8003, 0x8002};

bool IsValidGroup(int group)
{
    return group >= 0 && group < GameSoundPlayer::kGroupCount;
}

// Whether the instance's voice still sounds: started and not yet ended on the device.
bool Sounds(const SoundInstance& sound)
{
    const HwSoundInstance& voice = sound.mVoice;
    // A start that is only requested counts as sounding even with no device voice yet; otherwise
    // UpdateInstance could take a sound it has just started for one that has ended.
    return voice.mState == HwSoundInstance::StartRequested ||
           (voice.mVoice != 0 && GetSoundDevice().IsPlaying(voice.mVoice));
}

} // namespace

// One slot of the player. A null mResource marks the slot as empty: Find passes over it and the
// next Update erases it. mOwner is a plain pointer that keeps nothing alive, so the owner must
// outlast the instance's use of it; ReleaseInstance cuts that tie.
struct GameSoundPlayer::Instance
{
    Counted<SoundResource> mResource;
    Counted<SoundInstance> mSound;
    uint32_t mFlags = 0;
    int mGroup = 0;
    WorldNode* mOwner = nullptr;
    Matrix4x4 mLocalTransform = Matrix4x4::Identity;
    // Counted in samples, with mRate in samples per second. The rate stays 0 when the length is
    // not known, and the position then does not advance while waiting.
    float mPosition = 0.0f;
    float mRate = 0.0f;
    int mHandle = kNoHandle;

    uint32_t GetState() const { return mFlags & kStateMask; }
    void SetState(uint32_t state) { mFlags = (mFlags & ~kStateMask) | state; }
    bool IsLengthKnown() const { return (mFlags & kLengthKnown) != 0; }
    float GetLength() const { return float(mResource->GetHwSound()->mLengthSamples); }
};

// Holds counted references to the owner and its resources, which stay alive until the entry is
// removed or Shutdown clears the list.
struct GameSoundPlayer::OwnerEntry
{
    Counted<WorldNode> mOwner;
    // The largest range registered so far. It does not shrink when a sound is unregistered.
    float mRange = 0.0f;
    Array<Counted<SoundResource>> mResources[kGroupCount];
};

GameSoundPlayer::GameSoundPlayer() = default;

GameSoundPlayer::~GameSoundPlayer()
{
    Shutdown();
}

// Case is ignored, so "combat" gives 4. An unknown name gives -1, which IsValidGroup rejects.
int GameSoundPlayer::GetGroupFromName(const String& name)
{
    for (int group = 0; group < kGroupCount; ++group)
    {
        if (kGroupNames[group] != nullptr && name.EqualsNoCase(kGroupNames[group]))
        {
            return group;
        }
    }
    return -1;
}

uint32_t GameSoundPlayer::GetGroupImportance(int group)
{
    return IsValidGroup(group) ? kGroupImportance[group] : kFarImportance;
}

// Returns true even when no sound manager is found; Shutdown then leaves out its StopAll.
bool GameSoundPlayer::Initialize(ObjectDatabase* database)
{
    mSoundManager = database != nullptr
                        ? static_cast<SoundManager*>(database->FindManagerOfClass(&SoundManager::StaticClassDescriptor))
                        : nullptr;
    return true;
}

GameSoundPlayer::Instance* GameSoundPlayer::Find(int handle)
{
    if (handle == kNoHandle)
    {
        return nullptr;
    }
    for (const std::unique_ptr<Instance>& instance : mInstances)
    {
        // Destroy leaves mHandle in the slot, so the resource has to be tested as well, or a
        // destroyed instance would still be found and its null members used.
        if (instance->mHandle == handle && instance->mResource)
        {
            return instance.get();
        }
    }
    return nullptr;
}

Matrix4x4 GameSoundPlayer::GetWorldTransform(const Instance& instance) const
{
    // Without an owner the local transform already is the world transform. ReleaseInstance uses
    // this when it detaches a sound.
    if (instance.mOwner == nullptr)
    {
        return instance.mLocalTransform;
    }
    return Matrix4x4::Multiply(instance.mLocalTransform, instance.mOwner->GetWorldTransform());
}

// Makes a held instance that waits to start; no voice is asked for until UpdateInstance finds it
// audible. The handle must later go to ReleaseInstance or DestroyInstance, since a held instance
// stays in the list even after it has finished.
int GameSoundPlayer::CreateInstance(WorldNode* owner, const Matrix4x4& offset, SoundResource* resource, int group,
                                    bool positional)
{
    if (!mEnabled || resource == nullptr)
    {
        return kNoHandle;
    }
    Counted<SoundInstance> sound(RttiCast<SoundInstance>(resource->CreateInstance(gGlobalContext.mDatabase, false)));
    if (!sound)
    {
        return kNoHandle;
    }
    auto instance = std::make_unique<Instance>();
    instance->mResource.Reset(resource);
    instance->mSound = sound;
    instance->mFlags = kHeld | (positional ? kPositional : kNonPositional);
    // A group out of range becomes 0, the one stepped first.
    instance->mGroup = IsValidGroup(group) ? group : 0;
    instance->mOwner = owner;
    instance->mLocalTransform = offset;
    sound->SetLocalTransform(GetWorldTransform(*instance));
    sound->UpdatePosition(1.0f);
    instance->SetState(kStartPending);
    const HwSoundResource* data = resource->GetHwSound();
    // Both numbers are needed to follow the position without a voice. If either is 0 the length
    // stays unknown, and a one-shot that cannot be heard is ended instead of waiting.
    if (data->mSampleRate != 0 && data->mLengthSamples != 0)
    {
        instance->mRate = float(data->mSampleRate);
        instance->mFlags |= kLengthKnown;
        // A loop heard from the middle of its run, as if it had been playing all along.
        if (sound->IsLooping())
        {
            // With 48000 samples and a draw of 0.25 the loop starts at sample 12000.
            instance->mPosition = SoundRandomFloat() * float(data->mLengthSamples);
        }
    }
    instance->mHandle = mNextHandle;
    // Goes back to 0 after the largest value, as adding one there would overflow a signed int.
    mNextHandle = mNextHandle == INT32_MAX ? 0 : mNextHandle + 1;
    // The list holds pointers, so an Instance keeps its address when the vector grows or the list
    // is compacted.
    mInstances.push_back(std::move(instance));
    return mInstances.back()->mHandle;
}

// Ends the voice but leaves the instance's state to the caller. The position reached is kept, so a
// later Play can go on from there.
void GameSoundPlayer::StopVoice(Instance& instance)
{
    HwSoundInstance& voice = instance.mSound->mVoice;
    if (voice.mState == HwSoundInstance::StartRequested)
    {
        // A start still on request is taken back by changing its state. Sounds then goes by the
        // device voice alone, and mPosition is left as it was.
        voice.mState = HwSoundInstance::Running;
        return;
    }
    const int32_t position = voice.Stop();
    // A negative result carries no position, so the last known one stands.
    if (position >= 0)
    {
        instance.mPosition = float(position);
    }
}

// Empties the slot but does not erase it, because this also runs while Update and Shutdown are
// walking the list.
void GameSoundPlayer::Destroy(Instance& instance)
{
    if (instance.mSound)
    {
        StopVoice(instance);
    }
    instance.SetState(kStopping);
    instance.mResource = nullptr;
    instance.mSound = nullptr;
    instance.mOwner = nullptr;
    instance.mFlags = 0;
}

// Cuts the sound at once, where StopInstance lets it fade out.
void GameSoundPlayer::DestroyInstance(int handle)
{
    if (Instance* instance = Find(handle))
    {
        Destroy(*instance);
    }
}

int GameSoundPlayer::GetInstanceGroup(int handle)
{
    Instance* instance = Find(handle);
    return instance != nullptr ? instance->mGroup : -1;
}

SoundResource* GameSoundPlayer::GetInstanceResource(int handle)
{
    Instance* instance = Find(handle);
    return instance != nullptr ? instance->mResource.Get() : nullptr;
}

// An instance still waiting for its turn or for a listener counts as active. A handle that finds
// nothing does not.
bool GameSoundPlayer::IsInstanceActive(int handle)
{
    Instance* instance = Find(handle);
    return instance != nullptr && instance->GetState() != kFinished;
}

// Gives up the handle but lets the sound play to its end. The caller's handle is cleared in every
// case, even when it no longer finds an instance.
void GameSoundPlayer::ReleaseInstance(int* handle)
{
    if (handle == nullptr)
    {
        return;
    }
    if (Instance* instance = Find(*handle))
    {
        if (instance->GetState() == kFinished)
        {
            Destroy(*instance);
        }
        else
        {
            if (instance->mOwner != nullptr)
            {
                // Fixes the sound where it is now, so that the owner may go away while it plays
                // out.
                instance->mLocalTransform = GetWorldTransform(*instance);
                instance->mOwner = nullptr;
            }
            // A loop would not end by itself, and without its handle the caller could no longer
            // stop it.
            instance->mSound->SetLooping(SoundInstance::kLoopOff);
            // With this flag gone UpdateInstance destroys the instance as soon as it has finished.
            instance->mFlags &= ~kHeld;
        }
    }
    *handle = kNoHandle;
}

void GameSoundPlayer::StartInstance(int handle)
{
    Instance* instance = Find(handle);
    // A waiting or playing instance carries on undisturbed. A stopping or finished one goes back
    // to sample 0 and waits for the next Update.
    if (instance != nullptr && instance->GetState() != kStartPending && instance->GetState() != kPlaying)
    {
        instance->mPosition = 0.0f;
        instance->SetState(kStartPending);
    }
}

// Only asks for the stop; UpdateInstance does the fading and sets kFinished once the voice is
// silent.
void GameSoundPlayer::StopInstance(int handle)
{
    if (Instance* instance = Find(handle))
    {
        instance->SetState(kStopping);
    }
}

void GameSoundPlayer::SetInstanceVolume(int handle, float volume)
{
    if (Instance* instance = Find(handle))
    {
        instance->mSound->SetVolumeFactor(volume);
    }
}

float GameSoundPlayer::GetInstanceVolume(int handle)
{
    Instance* instance = Find(handle);
    return instance != nullptr ? instance->mSound->GetVolumeFactor() : 1.0f;
}

String GameSoundPlayer::GetInstanceResourceName(int handle)
{
    Instance* instance = Find(handle);
    return instance != nullptr ? instance->mResource->GetName() : String();
}

void GameSoundPlayer::SetInstanceGroup(int handle, int group)
{
    Instance* instance = Find(handle);
    if (instance != nullptr && IsValidGroup(group))
    {
        instance->mGroup = group;
    }
}

bool GameSoundPlayer::IsInstancePositional(int handle)
{
    Instance* instance = Find(handle);
    return instance != nullptr && (instance->mFlags & kPositional) != 0;
}

uint32_t GameSoundPlayer::GetInstanceState(int handle)
{
    Instance* instance = Find(handle);
    return instance != nullptr ? instance->GetState() : 0;
}

// While the voice plays this is the sample it was last started from. It moves on while the
// instance waits, and StopVoice brings it up to date.
float GameSoundPlayer::GetInstancePosition(int handle)
{
    Instance* instance = Find(handle);
    return instance != nullptr ? instance->mPosition : 0.0f;
}

SoundInstance* GameSoundPlayer::GetInstanceSound(int handle)
{
    Instance* instance = Find(handle);
    return instance != nullptr ? instance->mSound.Get() : nullptr;
}

void GameSoundPlayer::StopGroups(uint32_t mask)
{
    for (const std::unique_ptr<Instance>& instance : mInstances)
    {
        if (instance->mResource && instance->GetState() != kFinished && (uint32_t(instance->mGroup) & mask) != 0)
        {
            instance->SetState(kFinished);
            StopVoice(*instance);
        }
    }
}

GameSoundPlayer::OwnerEntry* GameSoundPlayer::FindOwner(const CoreObject* owner)
{
    for (const std::unique_ptr<OwnerEntry>& entry : mOwners)
    {
        if (entry->mOwner.Get() == owner)
        {
            return entry.get();
        }
    }
    return nullptr;
}

// An owner without an entry gives -1, which no distance lies below.
float GameSoundPlayer::GetOwnerRange(const CoreObject* owner)
{
    OwnerEntry* entry = FindOwner(owner);
    return entry != nullptr ? entry->mRange : -1.0f;
}

int GameSoundPlayer::CountOwnerSounds(const CoreObject* owner)
{
    OwnerEntry* entry = FindOwner(owner);
    int count = 0;
    for (int group = 0; entry != nullptr && group < kGroupCount; ++group)
    {
        count += entry->mResources[group].GetCount();
    }
    return count;
}

// Notes that the owner may play the resource, without playing it. The entry keeps the widest
// range: a maximum distance of 40 at scale 1.5 gives 60, and a later sound with 30 leaves it at
// 60.
void GameSoundPlayer::RegisterOwnerSound(WorldNode* owner, SoundResource* resource, int group, float rangeScale)
{
    if (!mEnabled || !IsValidGroup(group) || resource == nullptr || owner == nullptr)
    {
        return;
    }
    const float range = rangeScale * resource->GetMaxDist();
    OwnerEntry* entry = FindOwner(owner);
    if (entry == nullptr)
    {
        mOwners.push_back(std::make_unique<OwnerEntry>());
        entry = mOwners.back().get();
        entry->mOwner.Reset(owner);
        entry->mRange = range;
    }
    else
    {
        entry->mRange = std::max(entry->mRange, range);
    }
    Array<Counted<SoundResource>>& list = entry->mResources[group];
    for (const Counted<SoundResource>& known : list)
    {
        // Listed once per group; the same resource may still stand in another group's list.
        if (known.Get() == resource)
        {
            return;
        }
    }
    list.Add(Counted<SoundResource>(resource));
}

// Takes the resource out of every group. The entry itself stays, even with empty lists, until
// RemoveOwner.
void GameSoundPlayer::UnregisterOwnerSound(WorldNode* owner, SoundResource* resource)
{
    if (OwnerEntry* entry = FindOwner(owner))
    {
        for (Array<Counted<SoundResource>>& list : entry->mResources)
        {
            // Backwards, so that removing an element does not shift one that has yet to be looked
            // at.
            for (int i = list.GetCount() - 1; i >= 0; --i)
            {
                if (list[i].Get() == resource)
                {
                    list.RemoveAt(i);
                }
            }
        }
    }
}

void GameSoundPlayer::RemoveOwner(CoreObject* owner)
{
    for (size_t i = 0; i < mOwners.size(); ++i)
    {
        if (mOwners[i]->mOwner.Get() == owner)
        {
            mOwners.erase(mOwners.begin() + long(i));
            return;
        }
    }
}

// The entry moves to the new object with its range and resources. If the new object is no
// WorldNode it has no place in the world, and the entry is dropped.
void GameSoundPlayer::ReplaceOwner(CoreObject* oldObject, CoreObject* newObject)
{
    if (RttiCast<WorldNode>(oldObject) == nullptr || FindOwner(oldObject) == nullptr)
    {
        return;
    }
    WorldNode* replacement = RttiCast<WorldNode>(newObject);
    if (replacement == nullptr)
    {
        RemoveOwner(oldObject);
        return;
    }
    FindOwner(oldObject)->mOwner.Reset(replacement);
}

void GameSoundPlayer::RequestStreaming(const Array<Vector3>& listeners, StreamingRequest& request)
{
    if (!mEnabled)
    {
        return;
    }
    // The request belongs to the caller and its importance is overwritten below, so these fields
    // are saved here and put back at the end.
    const uint32_t importance = request.mImportance;
    const uint32_t spare = request.mSpareImportance;
    const uint16_t priority = request.mPriority;
    for (const std::unique_ptr<OwnerEntry>& entry : mOwners)
    {
        const Vector3 position = entry->mOwner->GetWorldTransform().GetTranslation();
        bool near = false;
        for (const Vector3& listener : listeners)
        {
            near = near || (position - listener).Length() < entry->mRange;
        }
        for (int group = 0; group < kGroupCount; ++group)
        {
            // Sounds out of range are still submitted, only at the lowest importance used here.
            // With no listeners every owner counts as far.
            request.mImportance = near ? kGroupImportance[group] : kFarImportance;
            for (const Counted<SoundResource>& resource : entry->mResources[group])
            {
                request.Submit(resource.Get());
            }
        }
    }
    request.mImportance = kScriptImportance;
    for (const Counted<ScriptSound>& sound : mScriptSounds)
    {
        // A script sound whose instance is gone gives null here and asks for nothing.
        if (SoundResource* resource = GetInstanceResource(sound->GetHandle()))
        {
            request.Submit(resource);
        }
    }
    request.mImportance = importance;
    request.mSpareImportance = spare;
    request.mPriority = priority;
}

// Steps one instance. The order is deliberate: audibility first, then starting or losing the
// voice, then the stop, which can follow in the same call. The playing count is shared by the
// whole Update, so what earlier instances took limits this one.
void GameSoundPlayer::UpdateInstance(Instance& instance, const Array<Vector3>& listeners, float dt, float timeScale,
                                     int& playing)
{
    SoundInstance& sound = *instance.mSound;
    SoundResource& resource = *instance.mResource;
    if (instance.GetState() == kFinished)
    {
        if ((instance.mFlags & kHeld) == 0)
        {
            Destroy(instance);
        }
        return;
    }

    bool audible = true;
    // With no listeners the distance test is left out and a positional sound counts as audible.
    if ((instance.mFlags & kPositional) != 0 && listeners.GetCount() != 0)
    {
        const Matrix4x4 world = GetWorldTransform(instance);
        const Vector3 position = world.GetTranslation();
        float nearest = FLT_MAX;
        for (const Vector3& listener : listeners)
        {
            nearest = std::min(nearest, (position - listener).LengthSquared());
        }
        // Squares are compared to spare the root. With a maximum distance of 10, a listener 9 away
        // gives 81 < 100 and hears it; one exactly 10 away does not.
        audible = nearest < resource.GetMaxDist() * resource.GetMaxDist();
        sound.SetLocalTransform(world);
        sound.UpdatePosition(dt);
    }
    // At the limit every later instance counts as inaudible, so one that already plays gives up
    // its voice to those stepped before it.
    if (playing >= kMaxVoices)
    {
        audible = false;
    }
    const bool looping = sound.IsLooping();

    if (instance.GetState() == kStartPending)
    {
        if (audible)
        {
            sound.SetMode((instance.mFlags & kPositional) != 0 ? SoundInstance::k3DPositional
                                                               : SoundInstance::kNonPositional);
            (void)sound.Play(uint32_t(instance.mPosition));
            instance.SetState(kPlaying);
        }
        else if (!looping && (!instance.IsLengthKnown() || instance.mPosition >= instance.GetLength()))
        {
            instance.SetState(kStopping);
        }
    }
    else if (instance.GetState() == kPlaying)
    {
        if (audible)
        {
            // A one-shot whose voice has ended passes through kStopping to kFinished within this
            // same call.
            if (!looping && !Sounds(sound))
            {
                instance.SetState(kStopping);
            }
        }
        else if (looping || instance.IsLengthKnown())
        {
            // The voice is given back but the instance lives on. StopVoice stores the position
            // first, and the waiting branch below moves it on from there.
            StopVoice(instance);
            instance.SetState(kStartPending);
        }
        else
        {
            // Without a length its position cannot be followed, so it cannot wait; being
            // inaudible, it is cut just below without a fade.
            instance.SetState(kStopping);
        }
    }
    if (instance.GetState() == kStopping)
    {
        if (Sounds(sound))
        {
            // The volume falls by one per second: from 1.0 with a dt of 0.25 it reaches 0 in four
            // updates.
            const float volume = std::max(0.0f, sound.GetVolumeFactor() - dt);
            sound.SetVolumeFactor(volume);
            if (volume <= 0.0f || !audible)
            {
                StopVoice(instance);
            }
        }
        // Asked again because the voice may just have been stopped above; the instance then
        // finishes in this update and not the next.
        if (!Sounds(sound))
        {
            instance.SetState(kFinished);
            if ((instance.mFlags & kHeld) == 0)
            {
                Destroy(instance);
                // Destroy has dropped the references behind sound and resource, so nothing below
                // may use them.
                return;
            }
        }
    }
    if (instance.IsLengthKnown() && instance.GetState() == kStartPending)
    {
        // Keeps time for a sound nobody hears. At 44100 samples per second a dt of 0.5 adds 22050;
        // a loop of 30000 samples at 20000 reaches 42050 and wraps to 12050.
        instance.mPosition += instance.mRate * dt;
        if (looping)
        {
            const float length = instance.GetLength();
            while (instance.mPosition >= length)
            {
                instance.mPosition -= length;
            }
        }
    }
    // Pitch follows the game's time scale: a default factor of 1 at half speed gives 0.5.
    sound.SetFrequencyFactor(resource.GetDefaultFrequencyFactor() * timeScale);
    // Only instances still in kPlaying count towards the limit; one that is fading out does not.
    if (instance.GetState() == kPlaying)
    {
        ++playing;
    }
}

void GameSoundPlayer::StopScriptSound(ScriptSound* sound)
{
    if (sound == nullptr)
    {
        return;
    }
    // Clearing the script's references and the list entry may drop the last ones, so this one
    // keeps the sound alive until the function returns.
    Counted<ScriptSound> held(sound);
    DestroyInstance(sound->GetHandle());
    sound->SetHandle(kNoHandle);
    if (GameSystemService* game = GameSystemService::Get())
    {
        if (CoreScript* mission = game->GetMissionScript())
        {
            // The mission script may still refer to the sound; its references become null so that
            // none is left to an ended sound.
            mission->ReplaceReferences(sound, nullptr);
        }
    }
    for (int i = mScriptSounds.GetCount() - 1; i >= 0; --i)
    {
        if (mScriptSounds[i].Get() == sound)
        {
            mScriptSounds.RemoveAt(i);
        }
    }
}

void GameSoundPlayer::Update(const Array<Vector3>& listeners, float dt, float timeScale)
{
    if (!mEnabled)
    {
        return;
    }
    // Done before any stepping, since erasing during the loops below would shift the indices they
    // use. Slots emptied in this update wait for the next.
    mInstances.erase(std::remove_if(mInstances.begin(), mInstances.end(),
                                    [](const std::unique_ptr<Instance>& instance) { return !instance->mResource; }),
                     mInstances.end());
    int playing = 0;
    for (int group = 0; group < kGroupCount; ++group)
    {
        // Newest first.
        for (size_t i = mInstances.size(); i-- > 0;)
        {
            Instance& instance = *mInstances[i];
            if (instance.mResource && instance.mGroup == group)
            {
                UpdateInstance(instance, listeners, dt, timeScale, playing);
            }
        }
    }
    // Runs after the instances have been stepped, so a script sound that finished in this update
    // is let go at once. Backwards, because StopScriptSound removes entries from this list.
    for (int i = mScriptSounds.GetCount() - 1; i >= 0; --i)
    {
        if (!IsInstanceActive(mScriptSounds[i]->GetHandle()))
        {
            StopScriptSound(mScriptSounds[i].Get());
        }
    }
    if (mAmbientStream)
    {
        mAmbientStream->Update(dt);
    }
}

void GameSoundPlayer::SetAmbientStream(ScriptAmbientStream* stream)
{
    mAmbientStream.Reset(stream);
}

// Also run by the destructor. A second run finds empty lists and a null manager, so it has nothing
// left to stop.
void GameSoundPlayer::Shutdown()
{
    for (const std::unique_ptr<Instance>& instance : mInstances)
    {
        if (instance->mResource)
        {
            Destroy(*instance);
        }
    }
    mInstances.clear();
    // StopScriptSound removes the sound it is given, so the list shrinks until the loop ends. Its
    // instance is already gone, and the lookup by handle simply finds nothing.
    while (mScriptSounds.GetCount() != 0)
    {
        StopScriptSound(mScriptSounds[mScriptSounds.GetCount() - 1].Get());
    }
    if (mSoundManager != nullptr)
    {
        mSoundManager->StopAll();
    }
    mSoundManager = nullptr;
    mOwners.clear();
}
