#pragma once

#include "base/math/IntRect.h"

#include <cstdint>

class HwRenderer;
class HwTexture;
struct RenderTarget;

// Full-screen passes built on BlitToScreen (TextureBlit.h): softened copies of a texture or render target and the
// blend of the previous frame over the one being drawn. They go into the frame being built. Main thread only.

// What an overlay reads: a texture or a render target (exactly one set).
struct OverlaySource
{
    HwTexture* mTexture = nullptr;
    const RenderTarget* mTarget = nullptr;
};

// A two-tap softened copy of `source` (texels) to `x`, `y` of the destination at about `intensity` (1.0 keeps the
// brightness): half a texel right, then one texel down added.
void DrawOverlay2Tap(HwRenderer& renderer, RenderTarget* destination, int32_t x, int32_t y,
                     const OverlaySource& texture, const IntRect& source, float intensity);

// A 2 x 2 box filter of `source` at about `intensity`, in four copies.
void DrawOverlay(HwRenderer& renderer, RenderTarget* destination, int32_t x, int32_t y, const OverlaySource& texture,
                 const IntRect& source, float intensity);

// Blends the displayed frame over the one being drawn, inside the viewport: weight 0 leaves the frame as it is, 1 is
// the previous frame alone (within the GS's 1/128 steps).
void BlendFrameBuffers(HwRenderer& renderer, float weight);
