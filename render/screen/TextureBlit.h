#pragma once

#include "base/image/Colour.h"
#include "render/screen/SpriteStrips.h"

#include <cstdint>

class HwRenderer;
class HwTexture;
struct RenderTarget;

// Screen-space copies that bypass the vertex pipeline: a texture, or a render target read as one, drawn onto a render
// target as GS sprites (SpriteStrips.h) whose packet is built here and run by VU1's direct-kick program. The packet
// sets every GS register the copy depends on and puts XYOFFSET_1 and SCISSOR_1 back to the renderer's values at its
// end; the other registers stay as the copy left them, so the next draw of the renderer sets what it needs. The
// copy is appended to the frame being built. Main thread only.

// How the copy meets the destination.
enum class BlitBlend : int32_t
{
    Copy = 0,
    Add = 1,
    // The destination's colour is kept; only alpha is written, from the source.
    AlphaOnly = 2,
    // (source - destination) x source alpha + destination.
    SourceAlpha = 3,
    // destination x source alpha.
    Modulate = 4,
    // (source - destination) x FIX + destination, FIX half the colour's alpha.
    FixedMix = 5,
};

// What is read: a texture (made resident before the copy) or a render target's GS memory.
struct BlitSource
{
    HwTexture* mTexture = nullptr;
    const RenderTarget* mTarget = nullptr;
};

struct BlitRequest
{
    HwRenderer* mRenderer;
    BlitSource mSource;
    RenderTarget* mDestination;
    // In texels.
    TexelRect mSourceRect;
    // In texels; the GS clamps to u0 .. u1 - 1, v0 .. v1 - 1 (truncated).
    TexelRect mClampRegion;
    // In GS pixels of the destination, no drawing offset.
    float mX0;
    float mY0;
    float mX1;
    float mY1;
    // 0..5 (BlitBlend); any other value copies.
    int32_t mBlend;
    // The texture's alpha is ignored and 255 used.
    uint8_t mColourOnly;
    uint8_t mBilinear;
    // Multiplies the texture (128 of the GS is 255 here).
    Colour mColour;
};

// The ALPHA_1 value of a blend kind; colourAlpha is the request colour's alpha (kind 5 blends by half of it).
uint64_t GetBlitAlphaRegister(int32_t blend, uint8_t colourAlpha);

void BlitToScreen(const BlitRequest& request);

// The XYOFFSET_1 and SCISSOR_1 values the renderer draws with now: its current target centred in the GS's primitive
// space, its current scissor.
uint64_t GetRendererXyoffset(const HwRenderer& renderer);
uint64_t GetRendererScissor(const HwRenderer& renderer);
