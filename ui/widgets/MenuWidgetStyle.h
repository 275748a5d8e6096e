#pragma once

#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/image/Colour.h"
#include "render/text/Typeface.h"

struct MenuPage;

// The menu manager's current widget style, handed to every widget it adds; the style script methods change it, and a
// page switch puts back these defaults but for the target page.
struct MenuWidgetStyle
{
    int mSelectSize = 5;
    int mSelectIndent = 0;
    int mAdjust = 1;
    // The page new widgets are appended to (the manager's).
    MenuPage* mTargetPage = nullptr;
    Colour mColour = Colour(0xFFFFFFFFu);
    Counted<Typeface> mTypeface;
    int mVerticalAlign = 0;
    int mHorizontalAlign = -1;
    bool mBurn = true;
};

// Six or eight hexadecimal digits, two each for red, green, blue and optionally alpha (255 when absent). Any other text
// is refused with a report: false, and the colour is left as it was.
[[nodiscard]] bool ParseColourText(const String& text, Colour& colour);
