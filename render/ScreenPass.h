#pragma once

#include "base/containers/Array.h"
#include "base/image/Colour.h"
#include "base/math/IntRect.h"
#include "render/screen/ScreenEffect.h"
#include "render/screen/TextureBlit.h"

#include <cstdint>

class HwPalette;
class HwTexture;
struct RenderTarget;

// What an effect or a menu calls to pass over the whole frame being drawn: the blend of the previous frame, softened
// copies of a render target, the glow of the frame's alpha, and the screen effect's colour grading. Each call goes to
// the one renderer context and adds its packets to the frame being built; nothing here opens or closes frames, reaches
// GS memory or the frame cycle (RenderPass.h makes targets and opens passes; render/core/HwRenderer.h is the
// renderer's inside). Main thread only, between a pass's BeginFrame and EndFrame, except SetGlowColours.
class ScreenPass
{
public:
    ScreenPass() = delete;

    // Blends the displayed frame over the one being drawn, inside the viewport: weight 0 leaves the frame as it is, 1
    // is the previous frame alone.
    static void BlendFrameBuffers(float weight);
    // A 2 x 2 box filter of `rect` of the source target to `x`, `y` of the destination target at about `intensity`
    // (1.0 keeps the brightness).
    static void DrawOverlay(RenderTarget* destination, int32_t x, int32_t y, const RenderTarget* source,
                            const IntRect& rect, float intensity);
    // The cheaper two-tap form of DrawOverlay.
    static void DrawOverlay2Tap(RenderTarget* destination, int32_t x, int32_t y, const RenderTarget* source,
                                const IntRect& rect, float intensity);
    // The 128 glow colours (fewer are taken as given, the rest black); may be set outside a frame.
    static void SetGlowColours(const Array<Colour>& colours);
    // The glow of the frame being drawn through the glow colours, added onto itself; `work` is a scratch target.
    static void DrawGlow(RenderTarget* work);
    // Grades the frame being drawn by its luminance; runs after the frame's 3D drawing (it uses the depth memory).
    static void DrawScreenEffect(const ScreenEffectSettings& settings);

    // The renderer's frame buffers: 0 the one being drawn, 1 the one shown (the previous frame), 2 the depth buffer's
    // memory, which the screen passes use as scratch. Null for any other number.
    static RenderTarget* GetFrameBuffer(int which);
    // The glow of `source` through `palette`, added over `destination` within the viewport; `work` is scratch.
    static void DrawGlowThrough(RenderTarget* work, const RenderTarget* source, RenderTarget* destination,
                                HwPalette* palette);
    // A copy of `sourceRect` of a texture or a target onto `destRect` (GS pixels) of `destination` (BlitBlend kinds).
    static void Blit(const BlitSource& source, const TexelRect& sourceRect, RenderTarget* destination,
                     const TexelRect& destRect, BlitBlend blend, const Colour& colour);
};
