/*
 * Draws the widget as one quad spanning its display rectangle, its colour's alpha scaled by the
 * visibility.
 */
#include "ui/widgets/MenuRectangle.h"

#include "render/core/HwLayer.h"
#include "render/core/HwRenderer.h"
#include "render/screen/Draw2D.h"

DROVMARK_DEFINE_CLASS(MenuRectangle, MenuDrawObject) {}

void MenuRectangle::Draw()
{
    Colour colour = mColour;
    colour.SetAlpha(Colour::SaturateByte(float(mColour.GetAlpha()) * mVisibility));
    // The blend mode is set before the quad because the lowered alpha shows only when blended.
    HwRenderer::Get()->ApplyBlendMode(HwLayer(kBlendAlphaBlend, 0, 0, kCompareAlways, nullptr, 0, 1, 0));
    Draw2D::DrawQuadTexels(colour, mDisplayRect.mLeft, mDisplayRect.mTop, mDisplayRect.mRight - mDisplayRect.mLeft,
                           mDisplayRect.mBottom - mDisplayRect.mTop, 0.0f, 0.0f, 1.0f, 1.0f);
}
