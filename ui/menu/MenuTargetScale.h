#pragma once

#include "render/ScreenPass.h"
#include "render/core/RenderTarget.h"

// The blits read a render target through texture coordinates divided by its own size, while the graphics synthesizer
// spans its power-of-two size: texel rectangles of a target are scaled by the ratio, so that they read what they name
// (a 448-line frame would otherwise be read squeezed by 7/8 at each copy). For the menu manager's screen passes.
struct TargetScale
{
    float mX = 1.0f;
    float mY = 1.0f;
};

inline TargetScale ScaleOf(const RenderTarget& target)
{
    TargetScale scale;
    const float across = float(1u << target.mLog2Width);
    const float down = float(1u << target.mLog2Height);
    scale.mX = across > 0.0f && target.mWidth > 0 ? float(target.mWidth) / across : 1.0f;
    scale.mY = down > 0.0f && target.mHeight > 0 ? float(target.mHeight) / down : 1.0f;
    return scale;
}

inline TexelRect Scaled(const TexelRect& rect, const TargetScale& scale)
{
    return TexelRect{rect.mU0 * scale.mX, rect.mV0 * scale.mY, rect.mU1 * scale.mX, rect.mV1 * scale.mY};
}

// The frame's width x height picture copied at half size into the top-left corner of the scratch target, opaque.
inline void CopyAtHalfSize(RenderTarget* frame, RenderTarget* scratch, int32_t width, int32_t height)
{
    BlitSource source;
    source.mTarget = frame;
    ScreenPass::Blit(source, Scaled(TexelRect{0.0f, 0.0f, float(width), float(height)}, ScaleOf(*frame)), scratch,
                     TexelRect{0.0f, 0.0f, float(width) * 0.5f, float(height) * 0.5f}, BlitBlend::Copy,
                     Colour(0xFFFFFFFFu));
}
