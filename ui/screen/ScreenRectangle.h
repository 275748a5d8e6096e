#pragma once

#include "base/image/Colour.h"
#include "ui/screen/MenuScreen.h"

class HwTexture;
class Texture;

// A texture binding with its size, and textured screen quads whose texture coordinates are given in texels, sampled
// at texel centres. The widget base and the dialog box derive from it. The texture is not owned. Main thread only.
class ScreenRectangle
{
public:
    ScreenRectangle() = default;
    virtual ~ScreenRectangle() = default;

    // Stores the texture with its size in texels (none: sizes 0, reciprocals 1) and applies an alpha-blended layer
    // with it (texturing off without one) to the renderer.
    void SetTexture(HwTexture* texture);
    void SetTextureOf(Texture* object);
    void DrawQuad(const Colour& colour, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                  float v1) const;
    void DrawQuadRect(const Colour& colour, const MenuRectF& rect, float u0, float v0, float u1, float v1) const;

    HwTexture* mTexture = nullptr;
    float mWidth = -1.0f;
    float mHeight = -1.0f;
    float mInverseWidth = -1.0f;
    float mInverseHeight = -1.0f;
};
