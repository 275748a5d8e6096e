#pragma once

#include "base/image/Colour.h"
#include "ui/screen/MenuScreen.h"

class MenuDrawObject;

// A timed interpolator of one property of a widget, from its value when the modifier is made to a target over a
// duration, on the menu clock (seconds of menu time) with a smoothstep ease. The widget owns its modifiers and
// destroys them when they finish, when its modifiers are removed, or with itself. Main thread only.
class TimedModifier
{
public:
    TimedModifier(MenuDrawObject* target, float duration);
    virtual ~TimedModifier() = default;
    TimedModifier(const TimedModifier&) = delete;
    TimedModifier& operator=(const TimedModifier&) = delete;

    // Writes the interpolated value into the widget.
    virtual void Apply() = 0;

    bool IsFinished() const;
    // 0 before the start, 1 from the end on, else the share of the duration gone.
    float GetFraction() const;
    // The fraction eased with smoothstep.
    float GetSmoothFraction() const;

    float GetElapsed() const;

    MenuDrawObject* mTarget;
    double mStartTime;
    float mDuration;
    double mEndTime;
};

// The widget's display rectangle.
class WidgetRectModifier : public TimedModifier
{
public:
    WidgetRectModifier(MenuDrawObject* target, const MenuRectF& end, float duration);
    void Apply() override;

    MenuRectF mStartRect;
    MenuRectF mEndRect;
};

// The widget's visibility, written through SetVisibility.
class WidgetVisibilityModifier : public TimedModifier
{
public:
    WidgetVisibilityModifier(MenuDrawObject* target, float end, float duration);
    void Apply() override;

    float mStartValue;
    float mEndValue;
};

// The widget's colour, channel by channel in 256ths: a larger end value is stopped one step short (0 towards 255 ends
// at 254).
class WidgetColourModifier : public TimedModifier
{
public:
    WidgetColourModifier(MenuDrawObject* target, const Colour& end, float duration);
    void Apply() override;

    Colour mStartColour;
    Colour mEndColour;
};
