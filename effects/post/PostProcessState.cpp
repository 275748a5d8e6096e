/*
 * Computes a view's post-processing values in Update and renders them in Draw, with mOutput as the
 * link between the two. Update advances the base blend in mCurrent, lays the slots' forced effects
 * over a copy, and smooths mOutput towards the result. Draw reads mOutput for the grading, frame
 * blend and grain, but takes the palette and the overlay blur straight from their slots. SetPreset
 * and the slot writers therefore take effect on screen without drawing anything themselves.
 */
#include "effects/post/PostProcessState.h"

#include "base/containers/String.h"
#include "base/math/Random.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "render/DrawList.h"
#include "render/RenderPass.h"
#include "render/ScreenPass.h"
#include "render/core/HwLayer.h"
#include "render/core/HwTexture.h"
#include "render/screen/Draw2D.h"

#include <algorithm>

namespace
{

// A hit replaces the middle and top of the gradient; the shadow colour stays that of the current
// look.
constexpr PostProcessColour kHitMidtone = {0.0f, 0.0f, 0.5f, 1.0f};
constexpr PostProcessColour kHitHighlight = {0.0f, 0.0f, 1.0f, 1.0f};
constexpr PostProcessColour kWhite = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kHitMixFactor = 0.8f;
constexpr int kOverlayBlurLayers = 4;

ScreenEffectColour ToScreen(const PostProcessColour& colour)
{
    return {colour.mRed, colour.mGreen, colour.mBlue, colour.mAlpha};
}

} // namespace

PostProcessState::PostProcessState()
{
    mCurrent = PostProcessValues::Defaults();
    mBlendRate = PostProcessValues::Defaults();
    // Smoothing starts from the default look, so the first updates ease from there towards the
    // preset in use.
    mOutput = mCurrent;
}

PostProcessState::~PostProcessState()
{
    for (int i = kSlotCount - 1; i >= 0; --i)
    {
        mSlots[i] = PostProcessSlot();
    }
    mBasePreset = nullptr;
}

PostProcessPreset* PostProcessState::FindPreset(const String& name)
{
    ObjectDatabase* database = gGlobalContext.mDatabase;
    if (database == nullptr || name.GetLength() == 0)
    {
        return nullptr;
    }
    // The cast is unchecked and relies on the class descriptor passed to the search.
    return static_cast<PostProcessPreset*>(
        database->FindObject(&PostProcessPreset::StaticClassDescriptor, name, String(), false));
}

void PostProcessState::SetPreset(PostProcessPreset* preset, float blendTime)
{
    if (preset == nullptr)
    {
        return;
    }
    if (mBasePreset.Get() != preset)
    {
        mBasePreset.Reset(preset);
    }
    mBlendTimeLeft = blendTime;
    const PostProcessValues target = PostProcessValues::FromPreset(*preset);
    if (blendTime > 0.0f)
    {
        // The rate is change per second, measured from the present values, so a preset set in
        // mid-blend continues without a jump. Contrast going from 2 to 3 in 0.5 seconds gets a
        // rate of 2, and an update of 0.1 seconds adds 0.2.
        mBlendRate = target.Subtract(mCurrent).Scale(1.0f / blendTime);
    }
    else
    {
        mCurrent = target;
    }
}

void PostProcessState::ResetSlots()
{
    // The fade's slot keeps running: its writer owns it.
    static constexpr int kOrder[] = {0, 1, 2, 3, 7, 6, 5};
    // Kinds pair with kOrder by position: slots 0 to 3 get 2 to 5, and slots 7, 6 and 5 get 8, 7
    // and 6. These kinds are not 0, so after a reset the slots are on but idle, held back by a
    // zero timer or value or a missing preset.
    static constexpr uint32_t kKinds[] = {2, 3, 4, 5, 8, 7, 6};
    for (size_t i = 0; i < std::size(kOrder); ++i)
    {
        PostProcessSlot slot;
        slot.mKind = kKinds[i];
        mSlots[kOrder[i]] = slot;
    }
}

void PostProcessState::Update(const MsgUpdate& message)
{
    const float dt = message.mDelta;
    if (mBlendTimeLeft > 0.0f)
    {
        // Capping the step at the time left keeps the blend from overshooting: with 0.05 seconds
        // left, a dt of 0.1 adds half as much as usual.
        const float step = std::min(dt, mBlendTimeLeft);
        mBlendTimeLeft -= step;
        mCurrent = mCurrent.Add(mBlendRate.Scale(step));
    }

    // Forced effects change this copy and not mCurrent, so the base look is still there when they
    // end.
    PostProcessValues frame = mCurrent;
    PostProcessSlot& hit = mSlots[kSlotHitTint];
    if (hit.mKind != 0 && hit.mTimer > 0.0f)
    {
        hit.mTimer -= dt;
        frame.mMidtoneColour = kHitMidtone;
        frame.mHighlightColour = kHitHighlight;
        frame.mMixFactor = kHitMixFactor;
    }
    const PostProcessSlot& floor = mSlots[kSlotBlurFloor];
    if (floor.mKind != 0)
    {
        // The floor can raise the blur but not lower it.
        frame.mMotionBlur = std::max(frame.mMotionBlur, floor.mValue);
    }

    // The last override slot that is on and has a preset wins: with presets in 5 and 7, slot 7 is
    // used.
    PostProcessPreset* override = mSlots[kSlotOverride5].mKind != 0 ? mSlots[kSlotOverride5].mPreset.Get() : nullptr;
    for (int index : {int(kSlotOverride6), int(kSlotOverride7)})
    {
        if (mSlots[index].mKind != 0 && mSlots[index].mPreset.Get() != nullptr)
        {
            override = mSlots[index].mPreset.Get();
        }
    }
    Texture* grain = mBasePreset.Get() != nullptr ? mBasePreset->mTexture.Get() : nullptr;
    if (override != nullptr)
    {
        // An override replaces the whole frame, including the hit tint and blur floor applied
        // above, and brings its own grain texture even if that is null.
        frame = PostProcessValues::FromPreset(*override);
        grain = override->mTexture.Get();
    }

    const PostProcessSlot& fade = mSlots[kSlotFade];
    if (fade.mKind != 0 && fade.mPreset.Get() != nullptr)
    {
        // The fade comes after the override, so it blends from whichever look won. A value of 0
        // keeps that look and 1 gives the fade's preset; the grain texture is unaffected.
        frame = PostProcessValues::Lerp(frame, PostProcessValues::FromPreset(*fade.mPreset), fade.mValue);
    }

    // SmoothTowards leaves the texture alone, so it is switched here at once.
    mOutput.mTexture = grain;
    mOutput.SmoothTowards(frame, dt);

    PostProcessSlot& flash = mSlots[kSlotFlash];
    if (flash.mKind != 0 && flash.mTimer > 0.0f)
    {
        flash.mTimer -= dt;
        // A timer that ran out within this update gives a negative t: the flash ends below the frame's values once.
        const float t = flash.mTimer;
        // The flash is written after the smoothing so that it shows at full strength immediately;
        // once it is over, later updates ease mOutput back.
        mOutput.mShadowColour = kWhite;
        mOutput.mMidtoneColour = kWhite;
        mOutput.mHighlightColour = kWhite;
        mOutput.mContrast = std::min(4.0f, frame.mContrast + 4.0f * t);
        mOutput.mBrightness = std::min(2.0f, frame.mBrightness + t);
        // With a frame mix factor of 0.25, the result stays at 1 until the timer falls below 0.075
        // seconds.
        mOutput.mMixFactor = std::min(1.0f, frame.mMixFactor + 10.0f * t);
    }
}

void PostProcessState::Draw()
{
    ScreenEffectSettings settings;
    settings.mContrast = mOutput.mContrast;
    settings.mBrightness = mOutput.mBrightness;
    settings.mIntensity = mOutput.mMixFactor;
    settings.mDark = ToScreen(mOutput.mShadowColour);
    settings.mMiddle = ToScreen(mOutput.mMidtoneColour);
    settings.mBright = ToScreen(mOutput.mHighlightColour);
    const PostProcessSlot& table = mSlots[kSlotOverride6];
    // The colour table is used only while the same slot also holds a preset.
    if (table.mPreset.Get() != nullptr && table.mColourTable != nullptr)
    {
        settings.mPalette = table.mColourTable;
    }

    RenderTarget* scratch = ScreenPass::GetFrameBuffer(2);
    RenderTarget* frame = ScreenPass::GetFrameBuffer(0);
    ScreenPass::DrawGlow(scratch);
    ScreenPass::DrawScreenEffect(settings);
    if (settings.mPalette != nullptr)
    {
        ScreenPass::DrawGlowThrough(scratch, scratch, frame, settings.mPalette);
    }
    ScreenPass::BlendFrameBuffers(mOutput.mMotionBlur);

    PostProcessSlot& overlay = mSlots[kSlotOverlayBlur];
    if (overlay.mKind != 0 && overlay.mValue > 0.0f && overlay.mOverlay.Get() != nullptr)
    {
        // This overwrites frame buffer 2, so it has to follow the glow passes that share that
        // buffer.
        DrawOverlayBlur(*overlay.mOverlay, overlay.mValue);
    }
    // A grain size of 0 or less would stretch the texture coordinates without end.
    if (mOutput.mNoise > kGrainThreshold && mOutput.mTexture != nullptr && mOutput.mGrainSize > 0.0f)
    {
        // Grain goes on last, so the zoom blur above does not smear it.
        DrawGrain();
    }
}

void PostProcessState::DrawOverlayBlur(Texture& overlay, float strength)
{
    HwTexture* hardware = overlay.GetHwTexture();
    if (strength == 0.0f || hardware == nullptr)
    {
        return;
    }
    RenderTarget* frame = ScreenPass::GetFrameBuffer(0);
    RenderTarget* scratch = ScreenPass::GetFrameBuffer(2);
    const IntRect& view = RenderPass::GetViewport();
    const TexelRect whole = {float(view.mX0), float(view.mY0), float(view.mX1), float(view.mY1)};
    const TexelRect wholeSource = {whole.mU0 + 0.5f, whole.mV0 + 0.5f, whole.mU1 + 0.5f, whole.mV1 + 0.5f};
    const TexelRect texture = {0.5f, 0.5f, float(hardware->GetWidth()) + 0.5f, float(hardware->GetHeight()) + 0.5f};
    // Full strength is 128, not 255; a strength of 0.5 gives 64.
    const uint8_t alpha = uint8_t(std::clamp(strength, 0.0f, 1.0f) * 128.0f);
    BlitSource frameSource;
    frameSource.mTarget = frame;
    BlitSource scratchSource;
    scratchSource.mTarget = scratch;
    BlitSource overlaySource;
    overlaySource.mTexture = hardware;
    // Each pass copies a slightly enlarged frame to the scratch buffer, puts the overlay in its
    // alpha, and blends it back over the frame. The next pass reads that result, so the zoom
    // builds up. At a width of 640, the first pass stretches 638 texels over the view and the
    // fourth 632.
    for (int i = 0; i < kOverlayBlurLayers; ++i)
    {
        const float inset = float(i + 1);
        const TexelRect zoomed = {wholeSource.mU0 + inset, wholeSource.mV0 + inset, wholeSource.mU1 - inset,
                                  wholeSource.mV1 - inset};
        ScreenPass::Blit(frameSource, zoomed, scratch, whole, BlitBlend::Copy, Colour(255, 255, 255, 128));
        ScreenPass::Blit(overlaySource, texture, scratch, whole, BlitBlend::AlphaOnly, Colour(255, 255, 255, alpha));
        ScreenPass::Blit(scratchSource, wholeSource, frame, whole, BlitBlend::SourceAlpha, Colour(255, 255, 255, 255));
    }
}

void PostProcessState::DrawGrain()
{
    HwTexture* hardware = mOutput.mTexture->GetHwTexture();
    // Both dimensions are divisors below, so an empty texture has to stop here.
    if (hardware == nullptr || hardware->GetWidth() <= 0 || hardware->GetHeight() <= 0)
    {
        return;
    }
    SaveCamera();
    RenderPass::ResetRenderState();
    HwLayer layer;
    layer.mBlendMode = kBlendAlphaBlend;
    layer.mFilterMode = 3;
    layer.mAlphaWrite = 0;
    layer.mTexture = hardware;
    layer.mTextured = 1;
    DrawList::ApplyBlendMode(layer);

    // Noise becomes the opacity of the black quads: 0.15 gives 38.
    const Colour colour(0, 0, 0, uint8_t(int(mOutput.mNoise * 255.0f) & 255));
    const IntRect& view = RenderPass::GetViewport();
    const float width = float(view.mX1 - view.mX0);
    const float height = float(view.mY1 - view.mY0);
    // Texture coordinates per strip: on a texture 64 wide, a grain size of 1 covers 0.5 of it, and
    // a size of 2 covers 0.25, which doubles the grain on screen.
    const float du = float(kGrainStrip) / (mOutput.mGrainSize * float(hardware->GetWidth()));
    const float dv = height / (mOutput.mGrainSize * float(hardware->GetHeight()));
    // Every strip gets a fresh random offset, so the pattern changes from draw to draw and does
    // not line up across strips. The last strip may reach past the right edge: a width of 650
    // takes 21 strips, ending at 672.
    for (int x = 0; float(x) < width; x += kGrainStrip)
    {
        const float u = RandomFloat();
        const float v = RandomFloat();
        Draw2D::DrawQuad(colour, float(x), 0.0f, float(kGrainStrip), height, u, v, u + du, v + dv);
    }
    RestoreCamera();
}

void PostProcessState::SaveCamera()
{
    // With any other camera active nothing is stored, and the matching RestoreCamera does nothing.
    mSavedCamera.mValid = RenderPass::GetCamera() == kCamera3D;
    if (mSavedCamera.mValid)
    {
        mSavedCamera.mProjection = RenderPass::GetProjectionMatrix();
        mSavedCamera.mView = RenderPass::GetViewMatrix();
        mSavedCamera.mDistanceScale = RenderPass::GetDistanceScale();
    }
}

void PostProcessState::RestoreCamera()
{
    if (!mSavedCamera.mValid)
    {
        return;
    }
    mSavedCamera.mValid = false;
    // The camera kind is set before the saved matrices and scale, so they replace whatever that
    // call sets up.
    RenderPass::SetCamera(kCamera3D);
    RenderPass::SetProjectionMatrix(mSavedCamera.mProjection);
    RenderPass::SetViewMatrix(mSavedCamera.mView);
    RenderPass::SetDistanceScale(mSavedCamera.mDistanceScale);
}
