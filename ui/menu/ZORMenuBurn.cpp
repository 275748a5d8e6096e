/*
 * Draws two blur effects over frame buffer 0, with frame buffer 2 as scratch space whose former
 * contents are lost. Both begin with a half-size copy of the frame and bounce it between two areas
 * of the scratch buffer. The burn effect then multiplies the result by one row of a moving strip
 * texture and adds it to the frame, while the backdrop blur shrinks the copy once more and mixes
 * it over the frame by opacity.
 */
#include "ui/menu/ZORMenu.h"

#include "ui/menu/MenuTargetScale.h"

#include "render/ScreenPass.h"
#include "render/core/HwRenderer.h"
#include "render/core/HwTexture.h"
#include "render/core/RenderTarget.h"
#include "render/texture/Texture.h"

#include <cmath>
#include <utility>

namespace
{

constexpr int kBlurPasses = 8;
// Applied on every pass, so it compounds: eight passes brighten an even area about 2.1 times,
// unless it clamps first.
constexpr float kBlurGain = 1.1f;

// A 2 x 2 box filter of the source rectangle onto the destination's, brightened by the gain: four taps a texel
// apart, each a quarter. (The screen passes' own overlay takes its destination's size from the source rectangle,
// which the scaling above would shrink.)
void BlurCopy(const BlitSource& source, const IntRect& from, RenderTarget* destination, const IntRect& to,
              const TargetScale& scale)
{
    // Each tap weighs 255 * 1.1 / 4, or 70 as a byte. The four together give 280 out of 255, which
    // is the gain.
    const Colour quarter(Colour::SaturateByte(255.0f * kBlurGain * 0.25f),
                         Colour::SaturateByte(255.0f * kBlurGain * 0.25f),
                         Colour::SaturateByte(255.0f * kBlurGain * 0.25f), 255);
    const TexelRect target{float(to.mX0), float(to.mY0), float(to.mX1), float(to.mY1)};
    constexpr float kTaps[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    for (int tap = 0; tap < 4; ++tap)
    {
        const TexelRect texels{float(from.mX0) + kTaps[tap][0], float(from.mY0) + kTaps[tap][1],
                               float(from.mX1) + kTaps[tap][0], float(from.mY1) + kTaps[tap][1]};
        // The first tap replaces what the destination held from two passes before, and the other
        // three add to it. Adding all four would pile the passes on top of each other.
        ScreenPass::Blit(source, Scaled(texels, scale), destination, target,
                         tap == 0 ? BlitBlend::Copy : BlitBlend::Add, quarter);
    }
}

} // namespace

// Turns the menu's time into a row that wraps at the texture's height, one full trip taking 10 /
// speed seconds. At 25 seconds, speed 1 and height 64, t is 2.5, its fraction 0.5 and the row 32.
float ZORMenu::GetBurnRow(double menuSeconds, float speed, float textureHeight)
{
    const float t = float(menuSeconds) * speed * 0.1f;
    return std::fmod(t, 1.0f) * textureHeight;
}

// An equal grey in all three channels scales the added light without tinting it.
Colour ZORMenu::GetBurnColour(float intensity)
{
    return Colour::FromFloats(intensity, intensity, intensity, 1.0f);
}

// Runs only with the strip texture, both buffers and the renderer present; otherwise the frame is
// left alone and the pass is not counted.
void ZORMenu::DrawBurnEffect()
{
    HwTexture* strip = mBurnTexture != nullptr ? mBurnTexture->GetHwTexture() : nullptr;
    RenderTarget* scratch = ScreenPass::GetFrameBuffer(2);
    RenderTarget* frame = ScreenPass::GetFrameBuffer(0);
    HwRenderer* renderer = HwRenderer::Get();
    if (strip == nullptr || scratch == nullptr || frame == nullptr || renderer == nullptr)
    {
        return;
    }
    ++mBurnPasses;
    const IntRect target = renderer->GetRenderTargetRect();
    const int32_t width = target.mX1 - target.mX0;
    const int32_t height = target.mY1 - target.mY0;
    const float w2 = float(width) * 0.5f;
    const float h2 = float(height) * 0.5f;
    const int32_t iw2 = int32_t(w2);
    const int32_t ih2 = int32_t(h2);
    const Colour white(0xFFFFFFFFu);
    BlitSource scratchSource;
    scratchSource.mTarget = scratch;
    const TargetScale scratchScale = ScaleOf(*scratch);
    CopyAtHalfSize(frame, scratch, width, height);
    // The halves lie side by side in the scratch buffer. With a 512 x 448 target, b is 0 to 256
    // and holds the fresh copy, a is 256 to 512, and both are 224 high.
    IntRect a{iw2, 0, width, ih2};
    IntRect b{0, 0, iw2, ih2};
    for (int pass = 0; pass < kBlurPasses; ++pass)
    {
        BlurCopy(scratchSource, b, scratch, a, scratchScale);
        // After the swap b names the half just written, whatever the number of passes, so the code
        // below reads b and not a fixed side.
        std::swap(a, b);
    }
    BlitSource stripSource;
    stripSource.mTexture = strip;
    const float row = GetBurnRow(GetMenuSeconds(), mBurnSpeed, float(strip->GetHeight()));
    // The source rectangle has no height, so a single row of the strip is spread down the whole
    // picture and the colour varies only from left to right.
    ScreenPass::Blit(stripSource, TexelRect{0.0f, row, float(strip->GetWidth()), row}, scratch,
                     TexelRect{float(b.mX0), 0.0f, float(b.mX1), h2}, BlitBlend::Modulate, white);
    // Adding keeps the sharp frame underneath; at intensity 0 the blit adds black and changes
    // nothing.
    ScreenPass::Blit(scratchSource,
                     Scaled(TexelRect{float(b.mX0) + 0.5f, 0.5f, float(b.mX1) + 0.5f, h2 + 0.5f}, scratchScale), frame,
                     TexelRect{0.0f, 0.0f, float(width), float(height)}, BlitBlend::Add, GetBurnColour(mBurnIntensity));
}

// Shared by all menus, and raised only by calls that get past the early return.
int ZORMenu::sBackdropPasses = 0;

// An opacity of 0 or less draws nothing, and 1 or more replaces the frame completely with its
// blurred copy.
void ZORMenu::BlurBackdrop(float opacity)
{
    RenderTarget* scratch = ScreenPass::GetFrameBuffer(2);
    RenderTarget* frame = ScreenPass::GetFrameBuffer(0);
    HwRenderer* renderer = HwRenderer::Get();
    if (scratch == nullptr || frame == nullptr || renderer == nullptr || !renderer->IsInitialised() || opacity <= 0.0f)
    {
        return;
    }
    ++sBackdropPasses;
    const IntRect target = renderer->GetRenderTargetRect();
    const int32_t width = target.mX1 - target.mX0;
    const int32_t height = target.mY1 - target.mY0;
    const float w2 = float(width) * 0.5f;
    const float h2 = float(height) * 0.5f;
    // A 512 x 448 target gives a 128 x 112 picture. The half-size copy ends at 256, where the
    // smaller one begins, so the shrinking blit does not write over its own source.
    const int32_t w4 = width / 4;
    const int32_t h4 = height / 4;
    constexpr int32_t kBeside = 256;
    const Colour white(0xFFFFFFFFu);
    BlitSource scratchSource;
    scratchSource.mTarget = scratch;
    const TargetScale scratchScale = ScaleOf(*scratch);
    CopyAtHalfSize(frame, scratch, width, height);
    ScreenPass::Blit(scratchSource, Scaled(TexelRect{0.0f, 0.0f, w2, h2}, scratchScale), scratch,
                     TexelRect{float(kBeside), 0.0f, float(kBeside + w4), float(h4)}, BlitBlend::Copy, white);
    // The renderer's softening copy, there and back and there again.
    const IntRect beside{kBeside, 0, kBeside + w4, h4};
    const IntRect corner{0, 0, w4, h4};
    // This overwrites the half-size copy, which is no longer needed. The number of copies has to
    // be odd, so that the last one ends in the corner the final blit reads.
    ScreenPass::DrawOverlay(scratch, 0, 0, scratch, beside, 1.0f);
    ScreenPass::DrawOverlay(scratch, kBeside, 0, scratch, corner, 1.0f);
    ScreenPass::DrawOverlay(scratch, 0, 0, scratch, beside, 1.0f);
    // An opacity of 0.4 gives 102. Only a full 255 takes the plain copy below; anything less is
    // mixed with the frame by this alpha.
    const uint8_t alpha = Colour::SaturateByte(opacity * 255.0f);
    ScreenPass::Blit(scratchSource, Scaled(TexelRect{0.5f, 0.5f, float(w4) + 0.5f, float(h4) + 0.5f}, scratchScale),
                     frame, TexelRect{0.0f, 0.0f, float(width), float(height)},
                     alpha == 255 ? BlitBlend::Copy : BlitBlend::FixedMix, Colour(255, 255, 255, alpha));
    renderer->ResetRenderState();
}
