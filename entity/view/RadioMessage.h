#pragma once

#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/math/Matrix.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"

class CoreObject;

// A spoken line the level's script plays to the player over the radio: the name of its speech sound, the subtitle
// shown when it starts and the message that follows it ("Next State"; none ends the chain). Names are identifiers
// by default. "ShowSubtitles" is carried for the designers; every started message shows its subtitle.
class RadioMessage : public Resource
{
    DROVMARK_DECLARE_CLASS(RadioMessage)

public:
    ~RadioMessage() override;
    uint32_t GetMemorySize() override { return static_cast<uint32_t>(sizeof(*this)); }

    bool mShowSubtitles = false;
    String mSubtitle;
    String mSoundName;
    Counted<RadioMessage> mNext;
};

// The radio of one first-person view: plays a chain of radio messages one after the other through the game sound
// player (group "Speech"), hands each subtitle to the game system and posts a script message named after each
// message when its speech ends (the view as its sender). A message whose sound is missing shows its subtitle and
// ends in the same frame; the next one starts on the following frame. Main thread only.
class RadioMessagePlayer
{
public:
    static constexpr int kSpeechGroup = 2;

    explicit RadioMessagePlayer(const String& label);
    ~RadioMessagePlayer();
    RadioMessagePlayer(const RadioMessagePlayer&) = delete;
    RadioMessagePlayer& operator=(const RadioMessagePlayer&) = delete;

    // Cuts the current speech and starts the chain at the message of that name (none found: idle).
    void Play(const String& name);
    // Starts, watches and ends the current message; the sender is named in the script messages.
    void Update(CoreObject* sender);
    void Stop();

    RadioMessage* GetCurrent() const { return mCurrent.Get(); }
    int GetHandle() const { return mHandle; }

private:
    void Advance(CoreObject* sender);

    String mLabel;
    bool mNonPositional = true;
    Matrix4x4 mPlacement = Matrix4x4::Identity;
    Counted<RadioMessage> mCurrent;
    int mHandle = -1;
};
