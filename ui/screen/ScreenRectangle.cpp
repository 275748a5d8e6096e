/*
 * Binds a texture and draws it as screen quads. SetTexture stores the size that DrawQuad scales by
 * and also puts the texture on the renderer, so it has to run right before the quads that use it.
 */
#include "ui/screen/ScreenRectangle.h"

#include "render/core/HwLayer.h"
#include "render/core/HwRenderer.h"
#include "render/core/HwTexture.h"
#include "render/screen/Draw2D.h"
#include "render/texture/Texture.h"

void ScreenRectangle::SetTexture(HwTexture* texture)
{
    mTexture = texture;
    mWidth = texture != nullptr ? float(texture->GetWidth()) : 0.0f;
    mHeight = texture != nullptr ? float(texture->GetHeight()) : 0.0f;
    // The size test keeps a texture of width 0 from dividing by 0.
    mInverseWidth = texture != nullptr && mWidth > 0.0f ? 1.0f / mWidth : 1.0f;
    mInverseHeight = texture != nullptr && mHeight > 0.0f ? 1.0f / mHeight : 1.0f;
    HwRenderer* renderer = HwRenderer::Get();
    if (renderer != nullptr)
    {
        renderer->ApplyBlendMode(HwLayer(kBlendAlphaBlend, 0, 0, kCompareAlways, texture, 0, 1, 0));
    }
}

void ScreenRectangle::SetTextureOf(Texture* object)
{
    SetTexture(object != nullptr ? object->GetHwTexture() : nullptr);
}

void ScreenRectangle::DrawQuad(const Colour& colour, float x0, float y0, float x1, float y1, float u0, float v0,
                               float u1, float v1) const
{
    // u1 and v1 name the last texel, not the one past it: on a texture 64 wide, 0 to 63 becomes
    // 0.5/64 to 63.5/64.
    Draw2D::DrawQuadGradient(colour, colour, colour, colour, x0, y0, x1 - x0, y1 - y0, (u0 + 0.5f) * mInverseWidth,
                             (v0 + 0.5f) * mInverseHeight, (u1 + 0.5f) * mInverseWidth, (v1 + 0.5f) * mInverseHeight);
}

void ScreenRectangle::DrawQuadRect(const Colour& colour, const MenuRectF& rect, float u0, float v0, float u1,
                                   float v1) const
{
    DrawQuad(colour, rect.mLeft, rect.mTop, rect.mRight, rect.mBottom, u0, v0, u1, v1);
}
