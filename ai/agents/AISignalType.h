#pragma once

#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"

#include <cstdint>

// One kind of radio line in one voice, placed in the level files: its name is the line name ("General.Name is
// identifier"), and it says what to play (sound, subtitle, gesture), how important the line is, how long it may wait
// to be said and how soon it may be repeated. The level's AISignalManager holds them. Main thread only.
class AISignalType : public Resource
{
    DROVMARK_DECLARE_CLASS(AISignalType)

public:
    static constexpr uint32_t kClassFlags = 4;
    // "Gesture Direction".
    static constexpr int32_t kGestureNone = 0;
    static constexpr int32_t kGestureCompass = 1;
    static constexpr int32_t kGesturePoint = 2;

    uint32_t GetMemorySize() override { return sizeof(*this); }

    float mPriority = 0.5f;
    float mLifetime = 2.0f;
    String mSubtitle;
    bool mShowSubtitles = true;
    String mSoundName;
    int32_t mGestureId = -1;
    int32_t mGestureDirection = kGestureNone;
    int32_t mVoiceId = 0;
    float mDelay = 6.0f;
};
