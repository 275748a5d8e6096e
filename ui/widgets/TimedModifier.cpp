/*
 * Moves a widget's rectangle, visibility or colour from a start to an end value over time. The
 * constructors take the start value from the target, which must therefore not be null, and the
 * start time from the menu clock. A later Apply derives the eased fraction from that clock and
 * writes the mixed value back. No progress is stored, so skipped or repeated calls do not change
 * the path.
 */
#include "ui/widgets/TimedModifier.h"

#include "ui/widgets/MenuDrawObject.h"
#include "ui/widgets/MenuWidgetContext.h"

#include <algorithm>

TimedModifier::TimedModifier(MenuDrawObject* target, float duration)
    : mTarget(target), mStartTime(GetMenuSeconds()), mDuration(duration), mEndTime(mStartTime + double(duration))
{
}

// The time since the start in seconds, measured from the start so that it keeps its milliseconds however late in the
// program, and compared with the duration as the caller gave it.
float TimedModifier::GetElapsed() const
{
    return float(GetMenuSeconds() - mStartTime);
}

bool TimedModifier::IsFinished() const
{
    return mDuration <= GetElapsed();
}

float TimedModifier::GetFraction() const
{
    const float elapsed = GetElapsed();
    if (elapsed < 0.0f)
    {
        return 0.0f;
    }
    // Tested before the division, so a duration of zero gives 1 and never divides by zero.
    if (mDuration <= elapsed)
    {
        return 1.0f;
    }
    return elapsed / mDuration;
}

float TimedModifier::GetSmoothFraction() const
{
    const float f = std::clamp(GetFraction(), 0.0f, 1.0f);
    // Slow at both ends: a fraction of 0.25 gives 0.15625, 0.5 gives 0.5.
    return f * f * (3.0f - 2.0f * f);
}

WidgetRectModifier::WidgetRectModifier(MenuDrawObject* target, const MenuRectF& end, float duration)
    : TimedModifier(target, duration), mStartRect(target->mDisplayRect), mEndRect(end)
{
}

void WidgetRectModifier::Apply()
{
    const float s = GetSmoothFraction();
    const auto mix = [s](float start, float end) { return start * (1.0f - s) + end * s; };
    mTarget->mDisplayRect =
        MenuRectF{mix(mStartRect.mLeft, mEndRect.mLeft), mix(mStartRect.mTop, mEndRect.mTop),
                  mix(mStartRect.mRight, mEndRect.mRight), mix(mStartRect.mBottom, mEndRect.mBottom)};
}

WidgetVisibilityModifier::WidgetVisibilityModifier(MenuDrawObject* target, float end, float duration)
    : TimedModifier(target, duration), mStartValue(target->mVisibility), mEndValue(end)
{
}

void WidgetVisibilityModifier::Apply()
{
    const float s = GetSmoothFraction();
    mTarget->SetVisibility(s * mEndValue + (1.0f - s) * mStartValue);
}

WidgetColourModifier::WidgetColourModifier(MenuDrawObject* target, const Colour& end, float duration)
    : TimedModifier(target, duration), mStartColour(target->mColour), mEndColour(end)
{
}

void WidgetColourModifier::Apply()
{
    // The factor is at most 255, but the shift divides by 256: 100 towards 200 ends at 199, while
    // 200 towards 100 reaches 100 because the shift rounds down.
    const int f = int(GetSmoothFraction() * 255.0f);
    // An arithmetic shift: a channel that falls steps down by the floor of its share.
    const auto mix = [f](uint8_t start, uint8_t end) { return uint8_t(start + (((int(end) - int(start)) * f) >> 8)); };
    mTarget->mColour =
        Colour(mix(mStartColour.GetRed(), mEndColour.GetRed()), mix(mStartColour.GetGreen(), mEndColour.GetGreen()),
               mix(mStartColour.GetBlue(), mEndColour.GetBlue()), mix(mStartColour.GetAlpha(), mEndColour.GetAlpha()));
}
