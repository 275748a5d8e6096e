/*
 * Plays a menu's sounds in two ways: one-shot effects, started at the effects volume and then left
 * alone, and streams, kept in mStreams with a volume and a rate of change. mStreams runs from the
 * oldest stream to the newest. StartStream replaces what is playing at once, while FadeStreamTo
 * just sets rates, so a cross-fade moves on only when UpdateStreams is called with the time that
 * has passed.
 */
#include "core/object/ObjectDatabase.h"
#include "game/system/GameSystem.h"
#include "sound/SoundInstance.h"
#include "sound/SoundResource.h"
#include "ui/menu/ZORMenu.h"

#include <algorithm>

namespace
{

// A fade over no time still takes one frame.
constexpr float kShortestFade = 1e-7f;

SoundResource* FindSound(const String& name)
{
    ObjectDatabase* database = gGlobalContext.mDatabase;
    if (database == nullptr)
    {
        return nullptr;
    }
    return RttiCast<SoundResource>(database->FindObject(&SoundResource::StaticClassDescriptor, name, String(), true));
}

void PlayAtEffectsVolume(SoundResource* sound)
{
    if (sound == nullptr)
    {
        return;
    }
    if (SoundInstance* instance = sound->PlayNonPositional())
    {
        GameSystem* application = GetApplication();
        instance->SetVolumeFactor(application != nullptr ? application->GetEffectsVolume() : 1.0f);
    }
}

void StopInstance(const Counted<SoundInstance>& instance)
{
    if (instance.Get() != nullptr)
    {
        (void)instance->mVoice.Stop();
    }
}

} // namespace

void ZORMenu::SetMoveSound(const String& name)
{
    // The search by name is done here, so PlayMoveSound can use the stored result; a name that is
    // not found leaves the move silent.
    mMoveSound = FindSound(name);
}

void ZORMenu::PlayMoveSound()
{
    // Counts requests, not sounds heard: it goes up even when no move sound is set.
    ++mMoveSoundRequests;
    PlayAtEffectsVolume(mMoveSound);
}

void ZORMenu::PlaySound(const String& name)
{
    PlayAtEffectsVolume(FindSound(name));
}

namespace
{

Counted<SoundInstance> StartInstance(SoundResource* sound, bool loop, float volume)
{
    Counted<SoundInstance> instance(RttiCast<SoundInstance>(sound->CreateInstance(gGlobalContext.mDatabase, false)));
    if (instance.Get() == nullptr)
    {
        return instance;
    }
    instance->SetMode(SoundInstance::kNonPositional);
    instance->SetLooping(loop ? SoundInstance::kLoopOn : SoundInstance::kLoopOff);
    instance->SetVolumeFactor(volume);
    (void)instance->Play(0);
    return instance;
}

} // namespace

void ZORMenu::StartStream(const String& name, bool loop)
{
    // Stopping comes before the lookup, so an unknown name leaves the menu without a stream.
    StopStream();
    SoundResource* sound = FindSound(name);
    if (sound == nullptr)
    {
        return;
    }
    StreamFade stream;
    stream.mInstance = StartInstance(sound, loop, 1.0f);
    stream.mVolume = 1.0f;
    if (stream.mInstance.Get() != nullptr)
    {
        mStreams.push_back(std::move(stream));
    }
}

void ZORMenu::StopStream()
{
    for (const StreamFade& stream : mStreams)
    {
        StopInstance(stream.mInstance);
    }
    mStreams.clear();
}

void ZORMenu::FadeStreamTo(const String& name, bool loop, float seconds)
{
    // Both early returns come before mStreams is touched, so a sound that cannot be found or
    // started leaves the present stream playing.
    SoundResource* sound = FindSound(name);
    if (sound == nullptr)
    {
        return;
    }
    StreamFade stream;
    stream.mInstance = StartInstance(sound, loop, 0.0f);
    if (stream.mInstance.Get() == nullptr)
    {
        return;
    }
    // A negative or unset time is a switch in the next frame.
    const float time = std::max(seconds, kShortestFade);
    stream.mRate = 1.0f / time;
    mStreams.push_back(std::move(stream));
    if (mStreams.size() >= 2)
    {
        // Taken after push_back, which may move the elements. The rate brings the previous stream
        // to zero just as the new one reaches full volume: from 0.6 over 2 seconds it falls by 0.3
        // a second while the new one rises by 0.5.
        StreamFade& previous = mStreams[mStreams.size() - 2];
        previous.mRate = -previous.mVolume / time;
    }
}

void ZORMenu::UpdateStreams(float dt)
{
    // Runs from the back so that erasing an element does not shift those still to be visited.
    for (size_t index = mStreams.size(); index-- > 0;)
    {
        StreamFade& stream = mStreams[index];
        // The clamp lands on exactly 0.0f, which the equality test below relies on.
        stream.mVolume = std::clamp(stream.mVolume + dt * stream.mRate, 0.0f, 1.0f);
        // A stream still to rise is kept through a frame of no time.
        if (stream.mVolume == 0.0f && stream.mRate <= 0.0f)
        {
            StopInstance(stream.mInstance);
            mStreams.erase(mStreams.begin() + std::ptrdiff_t(index));
        }
        else
        {
            // The instance is not null here: both methods that add a stream drop one whose
            // instance failed to start.
            stream.mInstance->SetVolumeFactor(stream.mVolume);
        }
    }
}
