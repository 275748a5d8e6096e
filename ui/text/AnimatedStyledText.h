#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "base/image/Colour.h"
#include "render/text/StyledText.h"

#include <cstdint>

// Styled text that changes its text with a short slide and fade: once it was drawn, a new text over a non-empty one
// pushes the old layout out (fading over 0.2 s while it moves 100 units a second in the transition's direction) and
// slides the new one in from 10 units back while it fades in, faster while several old texts are still leaving. Its
// owner calls Update once a frame and draws it every frame. It lays out through the program's one markup parser.
// Main thread only.
class AnimatedStyledText : public StyledText
{
public:
    AnimatedStyledText();
    ~AnimatedStyledText() override;
    AnimatedStyledText(const AnimatedStyledText& other);
    AnimatedStyledText& operator=(const AnimatedStyledText& other);

    void Draw(Colour colour, float x, float y, float scale, float xScale) override;
    void DrawInRect(const TextRect& rect, Colour colour, float scale, float xScale) override;
    bool SetText(const String& text) override;

    // Advances the transition by dt seconds; answers max(outgoing layouts, 1).
    int32_t Update(float dt);
    // Lays the current text out and ends the transition at once.
    void FinishTransition();

    // 0: transitions towards +x; 1: towards -x.
    void SetTransitionMode(int32_t mode) { mTransitionMode = mode; }
    const String& GetText() const { return mText; }
    int GetOutgoingCount() const { return mOutgoing.GetCount(); }
    float GetTransitionAlpha() const { return mTransitionAlpha; }
    float GetSlideOffset() const { return mSlideOffset; }

    struct OutgoingLayout
    {
        TextLayout mLayout;
        float mX = 0.0f;
        float mAlpha = 0.0f;
        float mDirection = 0.0f;
    };
    const OutgoingLayout& GetOutgoing(int index) const { return mOutgoing[index]; }

private:
    void CopyFrom(const AnimatedStyledText& other);

    Array<OutgoingLayout> mOutgoing;
    float mSlideOffset = 0.0f;
    float mTransitionAlpha = 1.0f;
    float mTransitionDirection = 0.0f;
    // Never drawn while it is the largest float.
    float mLastDrawX = kNoWrapWidth;
    int32_t mTransitionMode = 0;
    // The base keeps its text to itself; the transition compares against it.
    String mText;
};

// c with its alpha times f, clamped to 0..255 and truncated.
Colour ScaleColourAlpha(Colour c, float f);
