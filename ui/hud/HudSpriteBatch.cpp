#include "ui/hud/HudSpriteBatch.h"

#include "base/system/Report.h"
#include "render/core/HwTexture.h"
#include "render/texture/Texture.h"

namespace
{
HudSpriteBatch::Sink gSink = nullptr;
} // namespace

HudSpriteBatch::Sink HudSpriteBatch::SetSink(Sink sink)
{
    const Sink previous = gSink;
    gSink = sink;
    return previous;
}

void HudSpriteBatch::SetTexture(Texture* texture, int capacity)
{
    SetTexture(texture);
    mCapacity = capacity > 0 ? capacity - capacity % 4 : 0;
    mVertices.Clear(false);
    mVertices.Reserve(mCapacity);
}

void HudSpriteBatch::SetTexture(Texture* texture)
{
    mTexture = texture;
    HwTexture* pixels = texture != nullptr ? texture->GetHwTexture() : nullptr;
    mTextureWidth = pixels != nullptr && pixels->GetWidth() > 0 ? float(pixels->GetWidth()) : 1.0f;
    mTextureHeight = pixels != nullptr && pixels->GetHeight() > 0 ? float(pixels->GetHeight()) : 1.0f;
}

void HudSpriteBatch::Begin()
{
    mVertices.Clear(true);
}

bool HudSpriteBatch::Room()
{
    if (mVertices.GetCount() + 4 <= mCapacity)
    {
        return true;
    }
    if (mOverflowSaid == nullptr || !*mOverflowSaid)
    {
        ReportUnder("HUD", "The HUD's \"%s\" quads are more than its %d vertices hold: the rest are not drawn", mName,
                    mCapacity);
        if (mOverflowSaid != nullptr)
        {
            *mOverflowSaid = true;
        }
    }
    return false;
}

void HudSpriteBatch::AddQuad(const HudRect& texels, const HudRect& screen, const HudAnchor& anchor,
                             const Colour& colour)
{
    if (!Room())
    {
        return;
    }
    const float y0 = screen.mY0 * anchor.mScale + anchor.mOffset;
    const float y1 = screen.mY1 * anchor.mScale + anchor.mOffset;
    mVertices.Add({screen.mX0, y0, 0.5f, texels.mX0, texels.mY0, colour});
    mVertices.Add({screen.mX0, y1, 0.5f, texels.mX0, texels.mY1, colour});
    mVertices.Add({screen.mX1, y0, 0.5f, texels.mX1, texels.mY0, colour});
    mVertices.Add({screen.mX1, y1, 0.5f, texels.mX1, texels.mY1, colour});
}

void HudSpriteBatch::AddFreeQuad(const HudQuad& quad, int x, int y, const HudAnchor& anchor, float tx0, float ty0)
{
    if (!Room())
    {
        return;
    }
    for (int i = 0; i < 4; ++i)
    {
        const Vector2& corner = quad.mCorners[i];
        const Vector2 texel = TexelPoint(int(tx0 + corner.x), int(ty0 + corner.y));
        mVertices.Add({float(x) + corner.x, (float(y) + corner.y) * anchor.mScale + anchor.mOffset, 0.5f, texel.x,
                       texel.y, quad.mColours[i]});
    }
}

void HudSpriteBatch::AddTexturedQuad(const HudRect& screen, const Vector2 (&uv)[4], const Colour& colour)
{
    if (!Room())
    {
        return;
    }
    mVertices.Add({screen.mX0, screen.mY0, 0.5f, uv[0].x, uv[0].y, colour});
    mVertices.Add({screen.mX0, screen.mY1, 0.5f, uv[1].x, uv[1].y, colour});
    mVertices.Add({screen.mX1, screen.mY0, 0.5f, uv[2].x, uv[2].y, colour});
    mVertices.Add({screen.mX1, screen.mY1, 0.5f, uv[3].x, uv[3].y, colour});
}

void HudSpriteBatch::End()
{
    if (!mVertices.IsEmpty() && gSink != nullptr)
    {
        gSink(*this);
    }
}

HudRect HudSpriteBatch::TexelRect(int x, int y, int w, int h) const
{
    return {(float(x) + 0.5f) / mTextureWidth, (float(y) + 0.5f) / mTextureHeight,
            (float(x) + 0.5f + float(w)) / mTextureWidth, (float(y) + 0.5f + float(h)) / mTextureHeight};
}

HudRect HudSpriteBatch::TexelRectF(const HudRect& rect) const
{
    return TexelRect(int(rect.mX0), int(rect.mY0), int(rect.mX1 - rect.mX0), int(rect.mY1 - rect.mY0));
}

Vector2 HudSpriteBatch::TexelPoint(int x, int y) const
{
    return {(float(x) + 0.5f) / mTextureWidth, (float(y) + 0.5f) / mTextureHeight};
}
