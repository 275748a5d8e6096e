/*
 * Takes post-process values from preset to drawn output without a renderer, by calling Update with
 * hand-made time steps. SetPreset gives the current values a target, reached over the blend time
 * or at once. Each Update then lets the slots shape a frame from the current values and smooths it
 * into the output, so the expected numbers depend on what earlier updates left there. The
 * remaining tests cover a preset created through the class registry, the slot reset, and the copy,
 * blend and step helpers underneath.
 */
#include "effects/post/PostProcessState.h"

#include "base/containers/Counted.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "effects/EffectsLibrary.h"
#include "effects/post/PostProcessPreset.h"

#include <gtest/gtest.h>

namespace
{

MsgUpdate Step(float dt)
{
    MsgUpdate message;
    message.mDelta = dt;
    return message;
}

// Fields not set here keep what the constructor gave them. The pure green highlight differs from
// the white the output starts with, so a colour check can tell that this preset reached the frame.
Counted<PostProcessPreset> MakePreset(float contrast, float mix, float blur)
{
    Counted<PostProcessPreset> preset(new PostProcessPreset());
    preset->mContrast = contrast;
    preset->mMixFactor = mix;
    preset->mMotionBlur = blur;
    preset->mBrightness = 1.0f;
    preset->mHighlightColour = Colour(0, 255, 0, 255);
    return preset;
}

void ExpectColour(const PostProcessColour& colour, float r, float g, float b, float a)
{
    EXPECT_FLOAT_EQ(colour.mRed, r);
    EXPECT_FLOAT_EQ(colour.mGreen, g);
    EXPECT_FLOAT_EQ(colour.mBlue, b);
    EXPECT_FLOAT_EQ(colour.mAlpha, a);
}

} // namespace

TEST(PostProcessPreset, LoadedDefaults)
{
    // Creation by name looks the class up in the registry, so the effects classes have to be
    // registered first.
    RegisterEffects();
    SendCreateCallback create(nullptr);
    Counted<PostProcessPreset> preset(
        RttiCast<PostProcessPreset>(ClassRegistry::CreateObjectByName(String("PostProcessPreset"), create)));
    ASSERT_TRUE(preset);
    EXPECT_EQ(preset->GetClassDescriptor()->GetClassFlags(), 2u);
    EXPECT_FLOAT_EQ(preset->mContrast, 2.55f);
    EXPECT_FLOAT_EQ(preset->mBrightness, 1.44f);
    EXPECT_EQ(preset->mMidtoneColour, Colour(128, 128, 128, 255));
    EXPECT_FLOAT_EQ(preset->mGrainSize, 1.0f);
    EXPECT_FALSE(preset->mTexture);
}

// A 3 s blend stepped by 0.4 s: seven whole steps, the eighth only 0.2, and then the target exactly reached.
TEST(PostProcessState, ABlendEndsAfterEightUpdatesTheLastAdvancingTheRest)
{
    PostProcessState state;
    Counted<PostProcessPreset> preset = MakePreset(4.55f, 1.0f, 0.0f);
    state.SetPreset(preset.Get(), 3.0f);
    // Read after SetPreset and before any Update: a timed preset must not have moved the current
    // values yet. The rate below assumes this start is the default 2.55, which gives 2.0 / 3, or
    // about 0.267 for each 0.4 s step.
    const float startContrast = state.GetCurrent().mContrast;
    const float rate = (4.55f - 2.55f) / 3.0f;
    for (int i = 1; i <= 7; ++i)
    {
        state.Update(Step(0.4f));
        EXPECT_NEAR(state.GetCurrent().mContrast, startContrast + rate * 0.4f * float(i), 1e-4f) << i;
    }
    EXPECT_NEAR(state.GetBlendTimeLeft(), 0.2f, 1e-5f);
    state.Update(Step(0.4f));
    // Compared exactly, unlike the check before it: the last step has to land on 0 and leave no
    // rounding remainder for another update to blend.
    EXPECT_EQ(state.GetBlendTimeLeft(), 0.0f);
    EXPECT_NEAR(state.GetCurrent().mContrast, 4.55f, 1e-4f);
    EXPECT_NEAR(state.GetCurrent().mMixFactor, 1.0f, 1e-5f);
    // One more update after the end must not carry the contrast past its target.
    state.Update(Step(0.4f));
    EXPECT_NEAR(state.GetCurrent().mContrast, 4.55f, 1e-4f);
}

// Blend time 0 sets the current values at once; what is drawn halves its distance each update for the grading values
// and moves blur by at most dt. A null preset leaves the base preset as it was.
TEST(PostProcessState, AnInstantPresetIsStillSmoothedIntoTheOutput)
{
    PostProcessState state;
    Counted<PostProcessPreset> preset = MakePreset(0.55f, 0.25f, 1.0f);
    state.SetPreset(preset.Get(), 0.0f);
    state.SetPreset(nullptr, 0.0f);
    EXPECT_EQ(state.GetBasePreset(), preset.Get());
    EXPECT_FLOAT_EQ(state.GetCurrent().mContrast, 0.55f);
    state.Update(Step(0.1f));
    // The output starts at the default 2.55, so the first update gives (2.55 + 0.55) / 2 = 1.55
    // and the second (1.55 + 0.55) / 2 = 1.05.
    EXPECT_FLOAT_EQ(state.GetOutput().mContrast, 1.55f);
    // Blur starts at 0.2 and heads for 1.0, but dt is 0.1, so it reaches 0.3 and then 0.4 where
    // halving would give 0.6.
    EXPECT_FLOAT_EQ(state.GetOutput().mMotionBlur, 0.3f);
    state.Update(Step(0.1f));
    EXPECT_FLOAT_EQ(state.GetOutput().mContrast, 1.05f);
    EXPECT_FLOAT_EQ(state.GetOutput().mMotionBlur, 0.4f);
}

// Each slot's effect on one update from the defaults: hit tint, blur floor, an override that cancels both, and the
// flash that shows through an override.
TEST(PostProcessState, SlotsShapeTheFrameAndAnOverrideCancelsTintAndFloorButNotTheFlash)
{
    Counted<PostProcessPreset> override = MakePreset(1.0f, 0.5f, 0.0f);
    struct Case
    {
        const char* mName;
        bool mTint;
        bool mFloor;
        bool mOverride;
        bool mFlash;
        float mMix;
        float mBlur;
    };
    const float dt = 0.05f;
    // The last two columns start from the default mix 0.25 and blur 0.2. The tint pulls the mix
    // towards 0.8, giving 0.525; the override pulls it towards its own 0.5, giving 0.375, and lets
    // blur fall by dt to 0.15. The flash works on what its timer has left, 0.5 - 0.05 = 0.45: 0.5
    // + 4.5 is capped at 1 and reaches the output without being averaged.
    const Case cases[] = {
        {"tint", true, false, false, false, (0.25f + 0.8f) * 0.5f, 0.2f},
        {"floor", false, true, false, false, 0.25f, 0.2f + dt},
        {"override", true, true, true, false, (0.25f + 0.5f) * 0.5f, 0.2f - dt},
        {"override and flash", true, true, true, true, std::min(1.0f, 0.5f + 10.0f * 0.45f), 0.2f - dt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        PostProcessState state;
        if (c.mTint)
        {
            state.GetSlot(0).mKind = 2;
            state.GetSlot(0).mTimer = 1.0f;
        }
        if (c.mFloor)
        {
            state.GetSlot(2).mKind = 4;
            state.GetSlot(2).mValue = 0.9f;
        }
        if (c.mOverride)
        {
            state.GetSlot(5).mKind = 6;
            state.GetSlot(5).mPreset = override;
        }
        if (c.mFlash)
        {
            state.GetSlot(1).mKind = 3;
            state.GetSlot(1).mTimer = 0.5f;
        }
        state.Update(Step(dt));
        EXPECT_NEAR(state.GetOutput().mMixFactor, c.mMix, 1e-5f);
        EXPECT_NEAR(state.GetOutput().mMotionBlur, c.mBlur, 1e-5f);
        if (c.mFlash)
        {
            // The flash comes first in this chain because its case has the tint and the override
            // on as well. Its colours and contrast arrive unsmoothed: 1 + 4 x 0.45 = 2.8, below
            // the cap of 4.
            ExpectColour(state.GetOutput().mShadowColour, 1, 1, 1, 1);
            EXPECT_NEAR(state.GetOutput().mContrast, std::min(4.0f, 1.0f + 4.0f * 0.45f), 1e-5f);
            EXPECT_NEAR(state.GetSlot(1).mTimer, 0.45f, 1e-6f);
        }
        else if (c.mTint && !c.mOverride)
        {
            // Blue averaged with the white the output started from.
            ExpectColour(state.GetOutput().mHighlightColour, 0.5f, 0.5f, 1.0f, 1.0f);
        }
        else if (c.mOverride)
        {
            // The preset's green averaged with the same white; any blue left over from the tint
            // would raise the last colour channel above 0.5.
            ExpectColour(state.GetOutput().mHighlightColour, 0.5f, 1.0f, 0.5f, 1.0f);
        }
    }
}

// Six of the slots go back to their kind alone; the fade's slot keeps its preset and value, and still blends.
TEST(PostProcessState, ResetSlotsKeepsTheFadeSlot)
{
    Counted<PostProcessPreset> fade = MakePreset(0.55f, 0.25f, 0.2f);
    PostProcessState state;
    for (int i = 0; i < PostProcessState::kSlotCount; ++i)
    {
        state.GetSlot(i).mKind = 1;
        state.GetSlot(i).mPreset = fade;
        state.GetSlot(i).mTimer = 2.0f;
        state.GetSlot(i).mValue = 0.5f;
    }
    state.ResetSlots();
    // Indexed by slot, not sorted by kind. Slot 4 expects the same 1 that the loop above wrote, so
    // its preset, value and timer are what show that it was passed over.
    const uint32_t kinds[] = {2, 3, 4, 5, 1, 6, 7, 8};
    for (int i = 0; i < PostProcessState::kSlotCount; ++i)
    {
        SCOPED_TRACE(i);
        const PostProcessSlot& slot = state.GetSlot(i);
        EXPECT_EQ(slot.mKind, kinds[i]);
        EXPECT_EQ(slot.mPreset.Get() != nullptr, i == 4);
        EXPECT_EQ(slot.mValue, i == 4 ? 0.5f : 0.0f);
        EXPECT_EQ(slot.mTimer, i == 4 ? 2.0f : 0.0f);
    }
    // A step of 0 leaves the timers alone, yet the output still goes half-way, since that
    // smoothing does not scale with dt. The value 0.5 puts the frame at 1.55, and the average with
    // 2.55 is 2.05.
    state.Update(Step(0.0f));
    // Half-way from the defaults to the fade's contrast, then averaged with the old output.
    EXPECT_NEAR(state.GetOutput().mContrast, (2.55f + (2.55f + 0.55f) * 0.5f) * 0.5f, 1e-5f);
}

TEST(PostProcessValues, CopyingKeepsTheDestinationsTextureAndLerpTakesTheFirst)
{
    PostProcessValues a = PostProcessValues::Defaults();
    PostProcessValues b = PostProcessValues::Defaults();
    // A made-up address that is only compared, never followed; it just has to differ from null.
    Texture* const marker = reinterpret_cast<Texture*>(uintptr_t(16));
    b.mTexture = marker;
    b.mNoise = 1.0f;
    a = b;
    EXPECT_EQ(a.mTexture, nullptr);
    EXPECT_EQ(a.mNoise, 1.0f);
    EXPECT_EQ(PostProcessValues::Lerp(b, PostProcessValues::Defaults(), 0.5f).mTexture, marker);
    EXPECT_FLOAT_EQ(PostProcessValues::Lerp(b, PostProcessValues::Defaults(), 0.5f).mNoise, 0.575f);
    // Columns are start, target, largest step and expected result. The last row is closer to its
    // target than one step, so it stops at 0.1 and does not overshoot to 0.25.
    const float cases[][4] = {{0, 1, 0.25f, 0.25f}, {0, -1, 0.25f, -0.25f}, {0, 0.1f, 0.25f, 0.1f}};
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ(Approach(c[0], c[1], c[2]), c[3]);
    }
}
