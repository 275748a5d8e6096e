/*
 * Draws a chosen part of a texture over the widget's display rectangle, tinted by the widget's
 * draw colour, with ShowTexels choosing the part and SetRepeat the wrapping.
 */
#include "ui/widgets/MenuImage.h"

#include "render/core/HwRenderer.h"
#include "render/core/HwTexture.h"
#include "render/screen/Draw2D.h"

DROVMARK_DEFINE_CLASS(MenuImage, MenuDrawObject)
{
    DROVMARK_SCRIPT_METHOD(SetRepeat, "bb", "");
}

MenuImage::MenuImage() : mLayer(HwLayer::GetDefault())
{
    mLayer.mBlendMode = kBlendAlphaBlend;
}

void MenuImage::ShowTexels(Texture* texture, int sx, int sy, int w, int h)
{
    HwTexture* hardware = texture != nullptr ? texture->GetHwTexture() : nullptr;
    // Guards the divisions below; without a usable size the previous coordinates stay, though the
    // image is still replaced. In a 256 by 128 texture, texels 64, 32 sized 64 by 32 become 0.25,
    // 0.25, 0.5, 0.5.
    if (hardware != nullptr && hardware->GetWidth() > 0 && hardware->GetHeight() > 0)
    {
        const float width = float(hardware->GetWidth());
        const float height = float(hardware->GetHeight());
        mTexCoords = MenuRectF{float(sx) / width, float(sy) / height, float(sx + w) / width, float(sy + h) / height};
    }
    SetImageTexture(texture);
}

void MenuImage::SetRepeat(bool across, bool down)
{
    // Clamping is the inverse of repeating, which matters once coordinates pass 1.
    mLayer.mClampU = across ? 0 : 1;
    mLayer.mClampV = down ? 0 : 1;
}

void MenuImage::Draw()
{
    HwTexture* hardware = mImage != nullptr ? mImage->GetHwTexture() : nullptr;
    if (hardware == nullptr)
    {
        return;
    }
    const Colour colour = GetDrawColour();
    // The layer has to hold the current texture before ApplyBlendMode receives it.
    mLayer.mTexture = hardware;
    mLayer.mTextured = 1;
    HwRenderer::Get()->ApplyBlendMode(mLayer);
    const MenuRectF rect = ToScreenRectF(mDisplayRect, mAdjust);
    Draw2D::DrawQuadGradient(colour, colour, colour, colour, rect.mLeft, rect.mTop, rect.mRight - rect.mLeft,
                             rect.mBottom - rect.mTop, mTexCoords.mLeft, mTexCoords.mTop, mTexCoords.mRight,
                             mTexCoords.mBottom);
}
