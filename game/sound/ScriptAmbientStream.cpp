/*
 * Keeps one fade per channel of an interleaved stream and turns the fades into channel volumes.
 * SetStream sizes the fade list to the stream, FadeTo and FadeOutAll store a target and the time
 * left, or set the volume directly, and Update moves the volumes on and scales them by the effects
 * volume. The list must stay as long as the clamped channel count, because SaveState writes no
 * count and LoadState works it out from the stream.
 */
#include "game/sound/ScriptAmbientStream.h"

#include "core/object/CheckpointStream.h"
#include "game/system/GameSystem.h"
#include "sound/InterleavedSoundStream.h"

#include <algorithm>
#include <cmath>

DROVMARK_DEFINE_CLASS(ScriptAmbientStream, CoreObject)
{
    DROVMARK_BASE(StateObject);
    // The argument letters follow the C++ parameters, here a string and two floats, so the two
    // change together.
    DROVMARK_SCRIPT_METHOD(FadeTo, "sff", "");
    DROVMARK_SCRIPT_METHOD(FadeOutAll, "f", "");
}

ScriptAmbientStream::ScriptAmbientStream() = default;

ScriptAmbientStream::~ScriptAmbientStream() = default;

int ScriptAmbientStream::GetChannelCount() const
{
    return mStream ? std::min(mStream->GetChannelCount(), int(InterleavedSoundStream::kChannelLimit)) : 0;
}

void ScriptAmbientStream::SetStream(InterleavedSoundStream* stream)
{
    // The stream goes first: the channel count that sizes the fades is read from it.
    mStream.Reset(stream);
    mFades.Resize(GetChannelCount());
}

void ScriptAmbientStream::FadeTo(const String& channel, float target, float time)
{
    if (!mStream)
    {
        return;
    }
    int index = -1;
    // The names may outnumber the fades, which stop at the channel limit, so both bound the
    // search.
    for (int i = 0; i < mStream->mChannelNames.GetCount() && i < mFades.GetCount(); ++i)
    {
        if (mStream->mChannelNames[i] == channel)
        {
            index = i;
            break;
        }
    }
    // A channel the stream does not have: nothing to fade.
    if (index < 0)
    {
        return;
    }
    // Written as a negation so that a time that is not a number also sets the level at once.
    if (!(time > 0.0f))
    {
        mFades[index] = ChannelFade{target, 0.0f};
        mStream->SetChannelVolume(uint32_t(index), target);
        return;
    }
    mFades[index] = ChannelFade{target, time};
}

void ScriptAmbientStream::FadeOutAll(float time)
{
    if (!mStream)
    {
        return;
    }
    for (int i = 0; i < mFades.GetCount(); ++i)
    {
        // A negative time is stored as it is; the next Update then writes the target, because no
        // time is left.
        mFades[i] = ChannelFade{0.0f, time};
        if (time == 0.0f)
        {
            mStream->SetChannelVolume(uint32_t(i), 0.0f);
        }
    }
}

void ScriptAmbientStream::Update(float dt)
{
    if (!mStream)
    {
        return;
    }
    GameSystem* application = GetApplication();
    const float effects = application != nullptr ? application->GetEffectsVolume() : 1.0f;
    for (int i = 0; i < mFades.GetCount(); ++i)
    {
        ChannelFade& fade = mFades[i];
        float value = fade.mTarget;
        if (fade.mRemaining > 0.0f)
        {
            fade.mRemaining -= dt;
            // The remaining time is already reduced here. With the effects volume at 1, a fade
            // from 1 to 0 over 1 s in steps of 0.25 s gives 0.667, 0.333 and then the target. The
            // test also keeps the divisor above zero.
            if (dt < fade.mRemaining)
            {
                const float current = mStream->GetChannelVolume(uint32_t(i));
                value = std::max(0.0f, current + (fade.mTarget - current) * dt / fade.mRemaining);
            }
        }
        mStream->SetChannelVolume(uint32_t(i), value * effects);
    }
}

void ScriptAmbientStream::SaveState(CheckpointStream& stream)
{
    stream.WriteObjectId(mStream.Get());
    for (const ChannelFade& fade : mFades)
    {
        stream.WriteBytes(&fade.mTarget, 4);
        stream.WriteBytes(&fade.mRemaining, 4);
    }
}

void ScriptAmbientStream::LoadState(CheckpointStream& stream)
{
    const int start = stream.GetReadPosition();
    CoreObject* object = stream.ReadObjectId();
    if (stream.HasReadFailed())
    {
        return;
    }
    auto* ambient = RttiCast<InterleavedSoundStream>(object);
    if (object != nullptr && ambient == nullptr)
    {
        stream.FailRead("Corrupt save game, the ambient stream at byte %d names no stream", start);
        return;
    }
    // Filled aside first, so that a failure halfway leaves the old stream and fades in place.
    Array<ChannelFade> fades;
    if (ambient != nullptr)
    {
        const int channels = std::min(ambient->GetChannelCount(), int(InterleavedSoundStream::kChannelLimit));
        for (int i = 0; i < channels; ++i)
        {
            ChannelFade fade;
            if (!stream.ReadBytes(&fade.mTarget, 4) || !stream.ReadBytes(&fade.mRemaining, 4))
            {
                return;
            }
            // A level or time that is not a number would reach the channel's volume at the next fade step.
            if (!std::isfinite(fade.mTarget) || !std::isfinite(fade.mRemaining))
            {
                stream.FailRead("Corrupt save game, the ambient stream at byte %d fades channel %d to %g over %g s",
                                start, i, double(fade.mTarget), double(fade.mRemaining));
                return;
            }
            fades.Add(fade);
        }
    }
    mStream.Reset(ambient);
    mFades = std::move(fades);
}
