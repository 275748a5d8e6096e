/*
 * Collects textured quads for one HUD texture and turns them into a single draw. A texture and a
 * capacity are bound first, then a frame runs Begin, the Add calls and End; quads past the
 * capacity are turned away by Room. End hands the vertices to the sink and then copies them into a
 * vertex array for the renderer. The sink and the draw offset are shared by all batches.
 */
#include "ui/hud/HudSpriteBatch.h"

#include "base/system/Report.h"
#include "render/core/HwLayer.h"
#include "render/core/HwRenderer.h"
#include "render/core/HwTexture.h"
#include "render/core/RenderTarget.h"
#include "render/texture/Texture.h"
#include "render/vertex/PrimitiveBatch.h"
#include "render/vertex/VertexArray.h"

#include <cfloat>
#include <cstring>

namespace
{
HudSpriteBatch::Sink gSink = nullptr;
float gDrawOffsetX = 0.0f;
float gDrawOffsetY = 0.0f;

// Position, colour and one 2-float texture set, rewritten every frame.
constexpr uint32_t kHudVertexFormat = 0xA1;
constexpr uint32_t kDynamicUsage = 19;
} // namespace

// Defined here because the header only forward-declares VertexArray, and the unique_ptr needs the
// full type to delete it.
HudSpriteBatch::HudSpriteBatch() = default;
HudSpriteBatch::~HudSpriteBatch() = default;

void HudSpriteBatch::SetDrawOffset(float dx, float dy)
{
    gDrawOffsetX = dx;
    gDrawOffsetY = dy;
}

HudSpriteBatch::Sink HudSpriteBatch::SetSink(Sink sink)
{
    const Sink previous = gSink;
    gSink = sink;
    return previous;
}

void HudSpriteBatch::SetTexture(Texture* texture, int capacity)
{
    SetTexture(texture);
    // Whole quads only: a capacity of 10 becomes 8 vertices, and zero or less leaves no room at
    // all.
    const int rounded = capacity > 0 ? capacity - capacity % 4 : 0;
    if (rounded != mCapacity)
    {
        // The array was made for the old capacity; the next draw makes a new one.
        mArray.reset();
    }
    mCapacity = rounded;
    mVertices.Clear(false);
    mVertices.Reserve(mCapacity);
}

void HudSpriteBatch::SetTexture(Texture* texture)
{
    mTexture = texture;
    HwTexture* pixels = texture != nullptr ? texture->GetHwTexture() : nullptr;
    // The sizes are cached here and divide the texel coordinates later; the fallback of 1 keeps a
    // missing or zero-sized texture from dividing by zero.
    mTextureWidth = pixels != nullptr && pixels->GetWidth() > 0 ? float(pixels->GetWidth()) : 1.0f;
    mTextureHeight = pixels != nullptr && pixels->GetHeight() > 0 ? float(pixels->GetHeight()) : 1.0f;
}

void HudSpriteBatch::Begin()
{
    mVertices.Clear(true);
}

bool HudSpriteBatch::Room()
{
    // Space for all four vertices or none, so a quad is never cut: with capacity 8, counts 0 and 4
    // pass and 8 fails.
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
        // Texture coordinates snap to whole texels while the position keeps its fraction: tx0 8
        // with corner.x 3.6 truncates to texel 11, sampled at 11.5.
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
    if (mVertices.IsEmpty())
    {
        return;
    }
    // The sink comes before the renderer check, so it gets the vertices even when nothing can be
    // drawn, and without the draw offset.
    if (gSink != nullptr)
    {
        gSink(*this);
    }
    DrawThroughRenderer();
}

void HudSpriteBatch::DrawThroughRenderer()
{
    HwRenderer* renderer = HwRenderer::Get();
    if (renderer == nullptr || !renderer->IsInitialised() || mCapacity <= 0)
    {
        return;
    }
    if (!mArray)
    {
        mArray.reset(VertexArray::Create(mCapacity, kHudVertexFormat, kDynamicUsage));
        if (!mArray)
        {
            return;
        }
    }
    VertexArray& array = *mArray;
    array.Lock(kVertexLockWrite);
    uint8_t* positions = array.GetMappedStream(kVertexStreamPosition);
    uint8_t* colours = array.GetMappedStream(kVertexStreamDiffuse);
    uint8_t* uvs = array.GetMappedStream(kVertexStreamTexCoord0);
    const int count = mVertices.GetCount();
    for (int i = 0; i < count; ++i)
    {
        const HudVertex& vertex = mVertices[i];
        const float position[3] = {vertex.mX + gDrawOffsetX, vertex.mY + gDrawOffsetY, vertex.mZ};
        const float uv[2] = {vertex.mU, vertex.mV};
        const uint8_t colour[4] = {vertex.mColour.GetBlue(), vertex.mColour.GetGreen(), vertex.mColour.GetRed(),
                                   vertex.mColour.GetAlpha()};
        // Tightly packed streams: 12 bytes of position, 8 of texture coordinates and 4 of colour
        // per vertex, so vertex 2 starts at bytes 24, 16 and 8.
        std::memcpy(positions + 12 * i, position, sizeof(position));
        std::memcpy(uvs + 8 * i, uv, sizeof(uv));
        std::memcpy(colours + 4 * i, colour, sizeof(colour));
    }
    array.Unlock(kVertexLockWrite);
    HwTexture* pixels = mTexture != nullptr ? mTexture->GetHwTexture() : nullptr;
    renderer->ApplyBlendMode(HwLayer(kBlendAlphaBlend, 0, 0, kCompareAlways, pixels, 0, 1, 0));
    // Screen space: nothing to clip against, whatever box the last drawable left.
    static const Box kInfiniteBox(Vector3(-FLT_MAX, -FLT_MAX, -FLT_MAX), Vector3(FLT_MAX, FLT_MAX, FLT_MAX));
    // Kept as a copy, since the bounds are replaced just below and have to be put back after the
    // draw.
    const Box saved = renderer->GetObjectBounds();
    renderer->SetClipFlags(0);
    renderer->SetObjectBounds(kInfiniteBox);
    renderer->DrawArray(kPrimitiveQuadStrip, &array, 0, count);
    renderer->SetObjectBounds(saved);
}

HudRect HudSpriteBatch::TexelRect(int x, int y, int w, int h) const
{
    // Both edges carry the half texel, so the span stays exactly w: x 16 and w 33 in a 64-wide
    // texture give 16.5/64 to 49.5/64.
    return {(float(x) + 0.5f) / mTextureWidth, (float(y) + 0.5f) / mTextureHeight,
            (float(x) + 0.5f + float(w)) / mTextureWidth, (float(y) + 0.5f + float(h)) / mTextureHeight};
}

HudRect HudSpriteBatch::TexelRectF(const HudRect& rect) const
{
    // The size is truncated from the difference, not from x1: 10.7 to 20.2 gives x 10 and width 9,
    // ending at 19 rather than 20.
    return TexelRect(int(rect.mX0), int(rect.mY0), int(rect.mX1 - rect.mX0), int(rect.mY1 - rect.mY0));
}

Vector2 HudSpriteBatch::TexelPoint(int x, int y) const
{
    return {(float(x) + 0.5f) / mTextureWidth, (float(y) + 0.5f) / mTextureHeight};
}
