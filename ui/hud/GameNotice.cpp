/*
 * Shows a line of text that fades in, holds and fades out. One timer counts down the current
 * phase; Update moves the phases on, GetAlpha turns phase and timer into opacity, and Draw uses
 * that opacity without changing the notice.
 */
#include "ui/hud/GameNotice.h"

#include "base/image/Colour.h"
#include "render/text/Font.h"
#include "ui/screen/MenuScreen.h"

#include <algorithm>

GameNotice::GameNotice(const String& text, float holdTime, float fadeInTime, float fadeOutTime, int style)
    : mText(text), mTimer(fadeInTime), mHoldTime(holdTime), mFadeInTime(fadeInTime), mFadeOutTime(fadeOutTime),
      mStyle(style)
{
}

// Returns false once the notice is done. The tests run in phase order, so phases of zero length
// pass within one call; time left over from a phase is dropped. A negative dt counts as 0.
bool GameNotice::Update(float dt)
{
    mTimer -= std::max(dt, 0.0f);
    if (mPhase == kFadeIn && mTimer <= 0.0f)
    {
        mPhase = kHold;
        mTimer = mHoldTime;
    }
    if (mPhase == kHold && mTimer <= 0.0f)
    {
        mPhase = kFadeOut;
        mTimer = mFadeOutTime;
    }
    if (mPhase == kFadeOut && mTimer <= 0.0f)
    {
        mPhase = kDone;
    }
    return mPhase != kDone;
}

float GameNotice::GetAlpha() const
{
    // A zero fade time has no fade: the notice is fully shown (and no division by zero is made).
    if (mPhase == kFadeIn && mFadeInTime > 0.0f)
    {
        // With 0.1 s left of a 0.5 s fade this gives 0.8.
        return std::clamp(1.0f - mTimer / mFadeInTime, 0.0f, 1.0f);
    }
    if (mPhase == kFadeOut && mFadeOutTime > 0.0f)
    {
        return std::clamp(mTimer / mFadeOutTime, 0.0f, 1.0f);
    }
    return 1.0f;
}

void GameNotice::Draw(const Font& font, float x, float y, int lineIndex, int alignment) const
{
    const FontGlyphs& glyphs = font.GetGlyphs();
    const float size = MenuTextScale * glyphs.mLineHeight;
    y += float(lineIndex) * size;
    const float width = Font::GetTextWidth(glyphs, mText, true) * MenuTextScale;
    // x is the right edge for 1, the centre for 2 and otherwise the left edge.
    x -= alignment == 1 ? width : alignment == 2 ? width * 0.5f : 0.0f;
    const uint8_t alpha = uint8_t(GetAlpha() * 255.0f);
    // Four black copies, one pixel off diagonally, form an outline and must come before the white
    // text.
    for (const float dy : {-1.0f, 1.0f})
    {
        for (const float dx : {-1.0f, 1.0f})
        {
            Font::DrawText(mText.GetText(), glyphs, Colour(0, 0, 0, alpha), true, x + dx, y + dy, 0.5f, size);
        }
    }
    Font::DrawText(mText.GetText(), glyphs, Colour(255, 255, 255, alpha), true, x, y, 0.5f, size);
}
