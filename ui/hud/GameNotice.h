#pragma once

#include "base/containers/String.h"

class Font;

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
    // Draws the text in white over a black outline at (x, y), moved down by line index font lines: alignment 1 ends
    // it at x, 2 centres it on x, 0 starts it at x. Drawn in the font's own render state, in the screen camera.
    void Draw(const Font& font, float x, float y, int lineIndex, int alignment) const;

    String mText;
    int mPhase = kFadeIn;
    float mTimer = 0.0f;
    float mHoldTime = 0.0f;
    float mFadeInTime = 0.0f;
    float mFadeOutTime = 0.0f;
    int mStyle = 0;
};
