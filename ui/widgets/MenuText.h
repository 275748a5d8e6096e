#pragma once

#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "render/text/StyledText.h"
#include "ui/widgets/MenuDrawObject.h"

// One localizable, marked-up text inside the widget's rectangle, with margins, alignment, the state styles of its
// typeface ("normal", "selected", "disabled"), the selection indent and frame, and, when scrollable, clipped to its
// area and scrolled with the pad. The text is expanded (its "$topic.key$" references) at every draw, so a changed
// language shows at once. The base of every text-carrying widget. Main thread only.
class MenuText : public MenuDrawObject
{
    DROVMARK_DECLARE_CLASS(MenuText)

public:
    void Draw() override;
    void InvalidateLayout(float seconds) override;
    // The laid-out text's height.
    float GetContentHeight() const override;
    // Stops the scrolling too.
    void SetActive(bool active) override;

    // Script methods.
    void SetText(const String& text) { mText = text; }
    void SetMargins(float left, float top, float right, float bottom);
    String GetText() const { return mText; }
    float GetTextLeft() const { return GetTextRect().mLeft; }
    float GetTextTop() const { return GetTextRect().mTop; }
    float GetTextRight() const { return GetTextRect().mRight; }
    float GetTextBottom() const { return GetTextRect().mBottom; }

    // Where the laid-out text sits in menu coordinates, aligned in the text area, without indent or scrolling.
    MenuRectF GetTextRect() const;
    // The display rectangle inset by the margins.
    MenuRectF GetTextArea() const;

    // The widget's state and its expanded text on the styled text.
    void PrepareText() const;

    // Laid out on demand, also from the const queries.
    mutable StyledText mStyledText;
    String mText;
    float mMargins[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};
