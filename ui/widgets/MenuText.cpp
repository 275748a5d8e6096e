/*
 * Lays out and draws one text, and answers where it sits. The queries and the draw share a mutable
 * styled text: PrepareText puts the widget state and the expanded text on it, then its layout is
 * measured and aligned in the text area. Draw works in screen coordinates, so it converts the area
 * and the text rectangle before it adds indent and scrolling. The width limit that Draw sets stays
 * on the styled text for later queries.
 */
#include "ui/widgets/MenuText.h"

#include "game/text/QJLocalizer.h"
#include "render/core/HwRenderer.h"
#include "ui/screen/MenuScreen.h"

#include <cmath>

namespace
{

// The position of a span of the size in the range by an alignment: -1 the start, 0 centred, 1 the end.
float Aligned(int alignment, float start, float end, float size)
{
    // For a range of 10 to 110 and a size of 40, the centred position is 40, the end position 70
    // and the start position 10.
    return alignment == 0 ? start + (end - start - size) * 0.5f : alignment == 1 ? end - size : start;
}

} // namespace

DROVMARK_DEFINE_CLASS(MenuText, MenuDrawObject)
{
    DROVMARK_SCRIPT_METHOD(SetText, "s", "");
    DROVMARK_SCRIPT_METHOD(SetMargins, "ffff", "");
    DROVMARK_SCRIPT_METHOD(GetText, "", "s");
    DROVMARK_SCRIPT_METHOD(GetTextLeft, "", "f");
    DROVMARK_SCRIPT_METHOD(GetTextTop, "", "f");
    DROVMARK_SCRIPT_METHOD(GetTextRight, "", "f");
    DROVMARK_SCRIPT_METHOD(GetTextBottom, "", "f");
}

void MenuText::SetMargins(float left, float top, float right, float bottom)
{
    mMargins[0] = left;
    mMargins[1] = top;
    mMargins[2] = right;
    mMargins[3] = bottom;
}

void MenuText::InvalidateLayout(float /*seconds*/)
{
    mStyledText.Invalidate();
}

void MenuText::SetActive(bool active)
{
    mActive = active;
    mScrollVelocity = 0.0f;
}

MenuRectF MenuText::GetTextArea() const
{
    return MenuRectF{mDisplayRect.mLeft + mMargins[0], mDisplayRect.mTop + mMargins[1],
                     mDisplayRect.mRight - mMargins[2], mDisplayRect.mBottom - mMargins[3]};
}

void MenuText::PrepareText() const
{
    (void)ApplyTextState(mStyledText, Colour(0xFFFFFFFFu), String());
    // The queries answer for the text as it is now, also before its first draw.
    (void)mStyledText.SetText(ExpandLocalizedText(mText));
}

float MenuText::GetContentHeight() const
{
    PrepareText();
    return mStyledText.GetLayout().mHeight;
}

MenuRectF MenuText::GetTextRect() const
{
    PrepareText();
    const TextLayout& layout = mStyledText.GetLayout();
    const MenuRectF area = GetTextArea();
    const float x = Aligned(mHorizontalAlign, area.mLeft, area.mRight, layout.mWidth);
    const float y = Aligned(mVerticalAlign, area.mTop, area.mBottom, layout.mHeight);
    return MenuRectF{x, y, x + layout.mWidth, y + layout.mHeight};
}

void MenuText::Draw()
{
    DrawBackgrounds();
    const MenuRectF area = ToScreenRectF(GetTextArea(), mAdjust);
    HwRenderer* renderer = HwRenderer::Get();
    if (mScrollMode != 0)
    {
        // Set after DrawBackgrounds, so the backgrounds are not clipped to the text area.
        renderer->SetScissor(
            IntRect{int32_t(area.mLeft), int32_t(area.mTop), int32_t(area.mRight), int32_t(area.mBottom)});
    }
    (void)mStyledText.SetMaxWidth(area.mRight - area.mLeft);
    // GetTextRect measures the layout, so the width limit must be set before it.
    MenuRectF rect = ToScreenRectF(GetTextRect(), mAdjust);
    if (mSelected)
    {
        DrawSelectionFrame(rect);
    }
    // The selection frame is already drawn from the unshifted rectangle; indent and scrolling move
    // only the text.
    const float down = mScrollOffset * MenuScreenScale;
    rect = MenuRectF{rect.mLeft + mIndent, rect.mTop - down, rect.mRight + mIndent, rect.mBottom - down};
    DrawStyledTextInRect(mStyledText, GetDrawColour(), String(), rect);
    if (mScrollMode != 0)
    {
        // The scissor would otherwise stay on for whatever is drawn next.
        const IntRect screen = renderer->GetRenderTargetRect();
        renderer->SetScissor(IntRect{0, 0, screen.mX1 - screen.mX0, screen.mY1 - screen.mY0});
    }
}
