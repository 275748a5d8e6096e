#include "render/ScreenPass.h"

#include "render/core/HwRenderer.h"
#include "render/screen/Glow.h"
#include "render/screen/ScreenPasses.h"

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
