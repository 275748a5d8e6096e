/*
 * Adapts the public screen pass calls to the free functions that do the drawing, adding the
 * renderer context that most of them take as their first argument. The overlay calls wrap the
 * source target in an OverlaySource, and Blit gathers its arguments into one BlitRequest. No state
 * is kept between calls.
 */
#include "render/ScreenPass.h"

#include "render/core/HwRenderer.h"
#include "render/screen/Glow.h"
#include "render/screen/ScreenPasses.h"
#include "render/screen/TextureBlit.h"

#include <cmath>

void ScreenPass::BlendFrameBuffers(float weight)
{
    ::BlendFrameBuffers(*HwRenderer::Get(), weight);
}

void ScreenPass::DrawOverlay(RenderTarget* destination, int32_t x, int32_t y, const RenderTarget* source,
                             const IntRect& rect, float intensity)
{
    OverlaySource from;
    from.mTarget = source;
    ::DrawOverlay(*HwRenderer::Get(), destination, x, y, from, rect, intensity);
}

void ScreenPass::DrawOverlay2Tap(RenderTarget* destination, int32_t x, int32_t y, const RenderTarget* source,
                                 const IntRect& rect, float intensity)
{
    OverlaySource from;
    from.mTarget = source;
    ::DrawOverlay2Tap(*HwRenderer::Get(), destination, x, y, from, rect, intensity);
}

// The leading :: is needed: without it the name finds this member first, and the function would
// call itself without end.
void ScreenPass::SetGlowColours(const Array<Colour>& colours)
{
    ::SetGlowColours(colours);
}

void ScreenPass::DrawGlow(RenderTarget* work)
{
    ::DrawGlow(*HwRenderer::Get(), work);
}

void ScreenPass::DrawScreenEffect(const ScreenEffectSettings& settings)
{
    ::DrawScreenEffect(*HwRenderer::Get(), settings);
}

RenderTarget* ScreenPass::GetFrameBuffer(int which)
{
    return which >= 0 && which <= 2 ? HwRenderer::Get()->GetFrameBuffer(which) : nullptr;
}

void ScreenPass::DrawGlowThrough(RenderTarget* work, const RenderTarget* source, RenderTarget* destination,
                                 HwPalette* palette)
{
    ::DrawGlowPass(*HwRenderer::Get(), work, source, destination, palette);
}

void ScreenPass::Blit(const BlitSource& source, const TexelRect& sourceRect, RenderTarget* destination,
                      const TexelRect& destRect, BlitBlend blend, const Colour& colour)
{
    // Value-initialised, so a field that is not assigned below still has a defined value.
    BlitRequest request{};
    request.mRenderer = HwRenderer::Get();
    request.mSource = source;
    request.mDestination = destination;
    request.mSourceRect = sourceRect;
    // Rounded outwards to whole texels, so edge texels that the source rectangle covers only in
    // part stay inside the region: U from 10.25 to 20.5 gives 10 to 21.
    request.mClampRegion = {std::floor(sourceRect.mU0), std::floor(sourceRect.mV0), std::ceil(sourceRect.mU1),
                            std::ceil(sourceRect.mV1)};
    // The destination is a TexelRect too, so its U and V members carry the X and Y of the target's
    // pixels.
    request.mX0 = destRect.mU0;
    request.mY0 = destRect.mV0;
    request.mX1 = destRect.mU1;
    request.mY1 = destRect.mV1;
    request.mBlend = int32_t(blend);
    request.mBilinear = 1;
    request.mColour = colour;
    ::BlitToScreen(request);
}
