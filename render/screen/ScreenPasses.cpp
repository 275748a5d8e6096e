/*
 * Builds BlitRequests and hands them to BlitToScreen. The overlays add up two or four copies of
 * one rectangle, shifted by up to a texel, so the softening comes from the GS's bilinear filter
 * and its blending. In each overlay the first tap is a Copy, which replaces what the destination
 * held, and the later ones are Adds, so the Copy has to stay first. The frame blend is a single
 * FixedMix copy of frame buffer 1 over frame buffer 0.
 */
#include "render/screen/ScreenPasses.h"

#include "render/core/HwRenderer.h"
#include "render/screen/TextureBlit.h"

#include <algorithm>

namespace
{
// Overlay colours: the GS's 1.0 is 128 per tap; the second tap of each pair is a step brighter, so that the sum of
// the taps at intensity 1 reaches the source's brightness despite the halving of every colour byte.
constexpr float kTwoTapScale = 128.0f;
// At intensity 1 the levels are 64 and 66, which BlitToScreen halves to 32 and 33; 32 + 33 + 32 +
// 33 is 130, just over the GS's 128.
constexpr float kFourTapScale = 64.0f;
constexpr int32_t kTwoTapStep = 1;
constexpr int32_t kFourTapStep = 2;

uint8_t OverlayLevel(float intensity, float scale)
{
    return uint8_t(std::clamp(intensity * scale, 0.0f, 255.0f));
}

uint8_t Brighter(uint8_t level, int32_t step)
{
    return uint8_t(std::min(int32_t(level) + step, 255));
}

BlitRequest OverlayRequest(HwRenderer& renderer, RenderTarget* destination, int32_t x, int32_t y,
                           const OverlaySource& texture, const IntRect& source)
{
    BlitRequest request{};
    request.mRenderer = &renderer;
    request.mSource.mTexture = texture.mTexture;
    request.mSource.mTarget = texture.mTarget;
    request.mDestination = destination;
    request.mSourceRect = {float(source.mX0), float(source.mY0), float(source.mX1), float(source.mY1)};
    // The clamp stays on the unshifted rectangle, so a tap moved past its right or lower edge
    // repeats the edge texels instead of reading their neighbours.
    request.mClampRegion = request.mSourceRect;
    request.mX0 = float(x);
    request.mY0 = float(y);
    request.mX1 = float(x + source.mX1 - source.mX0);
    request.mY1 = float(y + source.mY1 - source.mY0);
    request.mColourOnly = 1;
    request.mBilinear = 1;
    return request;
}

// The request comes by value, so the shift of one tap does not carry over to the next.
void BlitTap(BlitRequest request, BlitBlend blend, uint8_t level, float du, float dv)
{
    request.mBlend = int32_t(blend);
    request.mColour = Colour(level, level, level, 255);
    request.mSourceRect.mU0 += du;
    request.mSourceRect.mU1 += du;
    request.mSourceRect.mV0 += dv;
    request.mSourceRect.mV1 += dv;
    BlitToScreen(request);
}
} // namespace

void DrawOverlay2Tap(HwRenderer& renderer, RenderTarget* destination, int32_t x, int32_t y,
                     const OverlaySource& texture, const IntRect& source, float intensity)
{
    const uint8_t a = OverlayLevel(intensity, kTwoTapScale);
    const uint8_t b = Brighter(a, kTwoTapStep);
    BlitRequest request = OverlayRequest(renderer, destination, x, y, texture, source);
    BlitTap(request, BlitBlend::Copy, a, 0.5f, 0.0f);
    BlitTap(request, BlitBlend::Add, b, 0.5f, 1.0f);
}

void DrawOverlay(HwRenderer& renderer, RenderTarget* destination, int32_t x, int32_t y, const OverlaySource& texture,
                 const IntRect& source, float intensity)
{
    const uint8_t a = OverlayLevel(intensity, kFourTapScale);
    const uint8_t b = Brighter(a, kFourTapStep);
    BlitRequest request = OverlayRequest(renderer, destination, x, y, texture, source);
    BlitTap(request, BlitBlend::Copy, a, 0.0f, 0.0f);
    BlitTap(request, BlitBlend::Add, b, 1.0f, 0.0f);
    BlitTap(request, BlitBlend::Add, a, 1.0f, 1.0f);
    BlitTap(request, BlitBlend::Add, b, 0.0f, 1.0f);
}

void BlendFrameBuffers(HwRenderer& renderer, float weight)
{
    if (weight == 0.0f)
    {
        return;
    }
    const IntRect& view = renderer.GetViewport();
    BlitRequest request{};
    request.mRenderer = &renderer;
    request.mSource.mTarget = renderer.GetFrameBuffer(1);
    request.mDestination = renderer.GetFrameBuffer(0);
    request.mClampRegion = {float(view.mX0), float(view.mY0), float(view.mX1), float(view.mY1)};
    // Half a texel in, each pixel samples the centre of its own texel and the copy lands
    // unshifted.
    request.mSourceRect = {float(view.mX0) + 0.5f, float(view.mY0) + 0.5f, float(view.mX1) + 0.5f,
                           float(view.mY1) + 0.5f};
    request.mX0 = float(view.mX0);
    request.mY0 = float(view.mY0);
    request.mX1 = float(view.mX1);
    request.mY1 = float(view.mY1);
    request.mBlend = int32_t(BlitBlend::FixedMix);
    // White leaves the texture's colours unscaled, and the alpha carries the weight: 0.5 becomes
    // 127, which FixedMix halves to 63 of 128.
    request.mColour = Colour(255, 255, 255, uint8_t(std::clamp(weight, 0.0f, 1.0f) * 255.0f));
    BlitToScreen(request);
}
