/*
 * Keeps replaced layouts alive while they fade, next to the current text of the base class.
 * SetText moves the old layout into a list, Update advances that list and the new text's alpha and
 * offset together, and both draw methods paint the old layouts first. The draw methods also record
 * where the text stood, which SetText needs for the next change.
 */
#include "ui/text/AnimatedStyledText.h"

#include "render/text/Typeface.h"
#include "ui/text/GameStyledTextParser.h"

#include <algorithm>

namespace
{

// The fade speed: a full fade takes 0.2 s.
constexpr float kFadeRate = 5.0f;
// Outgoing layouts move 20 units per unit of fade; the incoming one slides in over 10.
constexpr float kOutgoingTravel = 20.0f;
constexpr float kSlideDistance = 10.0f;

} // namespace

Colour ScaleColourAlpha(Colour c, float f)
{
    // Alpha 255 at 0.5 gives 127.5, stored as 127.
    const float alpha = std::clamp(float(c.GetAlpha()) * f, 0.0f, 255.0f);
    c.SetAlpha(uint8_t(alpha));
    return c;
}

AnimatedStyledText::AnimatedStyledText()
{
    StyledText::SetParser(&GetGameStyledTextParser());
}

AnimatedStyledText::~AnimatedStyledText() = default;

AnimatedStyledText::AnimatedStyledText(const AnimatedStyledText& other) : StyledText(other)
{
    CopyFrom(other);
}

AnimatedStyledText& AnimatedStyledText::operator=(const AnimatedStyledText& other)
{
    if (this != &other)
    {
        StyledText::operator=(other);
        CopyFrom(other);
    }
    return *this;
}

void AnimatedStyledText::CopyFrom(const AnimatedStyledText& other)
{
    mOutgoing = other.mOutgoing;
    mSlideOffset = other.mSlideOffset;
    mTransitionAlpha = other.mTransitionAlpha;
    mTransitionDirection = other.mTransitionDirection;
    mLastDrawX = other.mLastDrawX;
    mTransitionMode = other.mTransitionMode;
    mText = other.mText;
}

bool AnimatedStyledText::SetText(const String& text)
{
    if (text == mText)
    {
        return true;
    }
    // Fetched before the text changes, since afterwards the layout would be that of the new text.
    const TextLayout& current = GetLayout();
    if (mText.GetLength() != 0 && mLastDrawX != kNoWrapWidth)
    {
        const float direction = mTransitionMode == 0 ? 1.0f : -1.0f;
        OutgoingLayout outgoing;
        outgoing.mLayout = current;
        outgoing.mX = mLastDrawX;
        // A text replaced halfway through its own fade-in starts leaving at that alpha, so nothing
        // jumps.
        outgoing.mAlpha = mTransitionAlpha;
        outgoing.mDirection = direction;
        mOutgoing.Add(outgoing);
        // From here the offset is -10 * direction * (1 - alpha); Update keeps the two in step, so
        // the offset reaches 0 as alpha reaches 1.
        mSlideOffset = -kSlideDistance * direction;
        mTransitionDirection = direction;
        mTransitionAlpha = 0.0f;
    }
    mText = text;
    return StyledText::SetText(text);
}

int32_t AnimatedStyledText::Update(float dt)
{
    const float k = kFadeRate * dt;
    for (int i = 0; i < mOutgoing.GetCount();)
    {
        OutgoingLayout& outgoing = mOutgoing[i];
        if (outgoing.mAlpha <= k)
        {
            // The next entry moves into slot i, so i stays.
            mOutgoing.RemoveAt(i);
            continue;
        }
        outgoing.mAlpha -= k;
        outgoing.mX += k * outgoing.mDirection * kOutgoingTravel;
        ++i;
    }
    if (mOutgoing.IsEmpty())
    {
        mOutgoing.Clear(true);
    }
    // Counted after the removals. With dt 0.04, k is 0.2: two layouts still leaving give a step of
    // 0.4, none or one gives 0.2.
    const int n = std::max(mOutgoing.GetCount(), 1);
    const float step = std::min(k * float(n), 1.0f - mTransitionAlpha);
    mTransitionAlpha += step;
    mSlideOffset += mTransitionDirection * step * kSlideDistance;
    return n;
}

void AnimatedStyledText::FinishTransition()
{
    (void)GetLayout();
    mOutgoing.Clear(true);
    mTransitionAlpha = 1.0f;
    mSlideOffset = 0.0f;
}

void AnimatedStyledText::Draw(Colour colour, float x, float y, float scale, float xScale)
{
    for (const OutgoingLayout& outgoing : mOutgoing)
    {
        // Old layouts keep their own x but follow the caller's current y and colour.
        Render(outgoing.mLayout, {outgoing.mX, y, outgoing.mX + outgoing.mLayout.mWidth, y + outgoing.mLayout.mHeight},
               ScaleColourAlpha(colour, outgoing.mAlpha), scale, 1.0f);
    }
    // Includes the slide, so that a text replaced in mid-slide leaves from where it was last seen.
    mLastDrawX = x + mSlideOffset;
    StyledText::Draw(ScaleColourAlpha(colour, mTransitionAlpha), x + mSlideOffset, y, scale, xScale);
}

void AnimatedStyledText::DrawInRect(const TextRect& rect, Colour colour, float scale, float xScale)
{
    for (const OutgoingLayout& outgoing : mOutgoing)
    {
        Render(outgoing.mLayout,
               {outgoing.mX, rect.mTop, outgoing.mX + outgoing.mLayout.mWidth, rect.mTop + outgoing.mLayout.mHeight},
               ScaleColourAlpha(colour, outgoing.mAlpha), scale, 1.0f);
    }
    mLastDrawX = rect.mLeft + mSlideOffset;
    const TextRect shifted = {rect.mLeft + mSlideOffset, rect.mTop, rect.mRight + mSlideOffset, rect.mBottom};
    StyledText::DrawInRect(shifted, ScaleColourAlpha(colour, mTransitionAlpha), scale, xScale);
}
