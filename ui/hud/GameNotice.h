#pragma once

#include "base/containers/String.h"

// A notice shown in the middle of a view for a while: it fades in, holds, fades out and is done. Scripts post them to
// a player's HUD; the online notices will draw theirs with the same class. Main thread only.
class GameNotice
{
public:
    static constexpr int kFadeIn = 0;
    static constexpr int kHold = 1;
    static constexpr int kFadeOut = 2;
    static constexpr int kDone = 3;

    GameNotice() = default;
    GameNotice(const String& text, float holdTime, float fadeInTime, float fadeOutTime, int style);

    // Moves the notice on by dt seconds (a negative dt counts as 0): false once it is done.
    bool Update(float dt);
    // The text's opacity now: rising over the fade-in, falling over the fade-out, 1 otherwise.
    float GetAlpha() const;

    String mText;
    int mPhase = kFadeIn;
    float mTimer = 0.0f;
    float mHoldTime = 0.0f;
    float mFadeInTime = 0.0f;
    float mFadeOutTime = 0.0f;
    int mStyle = 0;
};
