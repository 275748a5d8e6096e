#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "core/object/StateObject.h"

class InterleavedSoundStream;

// A script's handle on a multi-channel ambient stream: it fades the stream's channels one by one, by name, linearly
// towards their targets, and each fade step writes every channel's level scaled by the effects volume. Without a
// stream every method does nothing. Its checkpoint record is the stream and each channel's fade. Main thread only.
class ScriptAmbientStream : public CoreObject, public StateObject
{
    DROVMARK_DECLARE_CLASS(ScriptAmbientStream)

public:
    struct ChannelFade
    {
        float mTarget = 0.0f;
        // Seconds; 0 when no fade runs.
        float mRemaining = 0.0f;
    };

    ScriptAmbientStream();
    ~ScriptAmbientStream() override;

    // The channel named (exactly) fades to the target over the time; a time of 0 or less sets it at once. A name the
    // stream does not have is ignored.
    void FadeTo(const String& channel, float target, float time);
    // Every channel fades to 0; a time of exactly 0 silences them at once.
    void FadeOutAll(float time);
    // The fade step.
    void Update(float dt);

    void SetStream(InterleavedSoundStream* stream);
    InterleavedSoundStream* GetStream() const { return mStream.Get(); }
    const Array<ChannelFade>& GetFades() const { return mFades; }

    void SaveState(CheckpointStream& stream) override;
    // A record naming an object that is not a stream, cut short, or with a fade that is not a number fails the stream
    // and changes nothing.
    void LoadState(CheckpointStream& stream) override;

private:
    int GetChannelCount() const;

    Array<ChannelFade> mFades;
    Counted<InterleavedSoundStream> mStream;
};
