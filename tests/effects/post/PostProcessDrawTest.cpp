#include "base/math/Random.h"
#include "core/object/MsgBase.h"
#include "effects/post/PostProcessPreset.h"
#include "effects/post/PostProcessState.h"
#include "render/screen/Draw2D.h"
#include "render/texture/Texture.h"
#include "tests/effects/SmallFrameTest.h"
#include "tests/support/GoldenPicture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// Each frame is a grey ramp from black on the left to white on the right whose lower half carries a glow mask in its
// alpha.
class PostProcessDrawTest : public SmallFrameTest
{
protected:
    PostProcessDrawTest() { SetRandomSeed(0x5EED); }
    ~PostProcessDrawTest() override
    {
        mPreset = Counted<PostProcessPreset>();
        mGrain = Counted<Texture>();
    }

    void Start()
    {
        StartRenderer();
        mGrain = Counted<Texture>(new Texture());
        MakeCheckerTexture(mGrain.Get(), Colour(255, 255, 255, 255), Colour(0, 0, 0, 0));
        mPreset = Counted<PostProcessPreset>(new PostProcessPreset());
        mPreset->mTexture = mGrain;
    }

    // The preset applied at once and the output settled onto it (large steps move blur, noise and grain at once and
    // halve the colours' distance each time).
    void Settle(PostProcessState& state)
    {
        state.SetPreset(mPreset.Get(), 0.0f);
        MsgUpdate message;
        message.mDelta = 10.0f;
        for (int i = 0; i < 40; ++i)
        {
            state.Update(message);
        }
    }

    GsPicture DrawFrame(PostProcessState& state)
    {
        HwRenderer* renderer = HwRenderer::Get();
        renderer->BeginFrame();
        RenderTarget* target = renderer->GetFrameBuffer(0);
        renderer->Clear(1, 0x00000000, 1, 1.0f);
        renderer->ResetRenderState();
        const float half = float(kFrameHeight) * 0.5f;
        Draw2D::DrawQuadGradient(Colour(0, 0, 0, 0), Colour(255, 255, 255, 0), Colour(0, 0, 0, 0),
                                 Colour(255, 255, 255, 0), 0.0f, 0.0f, float(kFrameWidth), half, 0, 0, 1, 1);
        Draw2D::DrawQuadGradient(Colour(0, 0, 0, 255), Colour(255, 255, 255, 255), Colour(0, 0, 0, 255),
                                 Colour(255, 255, 255, 255), 0.0f, half, float(kFrameWidth), half, 0, 0, 1, 1);
        state.Draw();
        renderer->EndFrame();
        SmallFrameTest::Settle();
        ExpectNoGsErrors();
        return ReadTarget(*target);
    }

    Counted<Texture> mGrain;
    Counted<PostProcessPreset> mPreset;
};

size_t CountDiffering(const GsPicture& a, const GsPicture& b)
{
    size_t differing = 0;
    for (size_t i = 0; i < a.mRgba.size() && i < b.mRgba.size(); i += 4)
    {
        differing += std::memcmp(&a.mRgba[i], &b.mRgba[i], 4) != 0 ? 1 : 0;
    }
    return differing;
}

} // namespace

// The default look (no grain, no previous frame) on the ramp: the glow of the masked half, the grading and the
// blend of the cleared previous frame.
TEST_F(PostProcessDrawTest, DefaultPresetOnAGreyRamp)
{
    Start();
    mPreset->mNoise = 0.0f;
    PostProcessState state;
    Settle(state);
    ExpectGolden("effects/post_default_ramp", DrawFrame(state), 2, 0.01);
}

// The grain at a fixed seed: 32-pixel strips, each at its own offset into the grain texture.
TEST_F(PostProcessDrawTest, GrainAtAFixedSeed)
{
    Start();
    mPreset->mNoise = 0.5f;
    mPreset->mMotionBlur = 0.0f;
    mPreset->mMixFactor = 0.0f;
    mPreset->mGrainSize = 2.0f;
    PostProcessState state;
    Settle(state);
    SetRandomSeed(0x5EED);
    ExpectGolden("effects/post_grain", DrawFrame(state), 2, 0.01);
}

// Grain needs noise above 2/255 and a grain size above 0: a size of 0 would stretch the texture coordinates to
// infinity. Each case is compared with the same frame drawn without noise.
TEST_F(PostProcessDrawTest, GrainIsSkippedAtTheNoiseFloorAndForASizeOfZero)
{
    Start();
    mPreset->mMotionBlur = 0.0f;
    mPreset->mMixFactor = 0.0f;
    mPreset->mNoise = 0.0f;
    PostProcessState plain;
    Settle(plain);
    const GsPicture reference = DrawFrame(plain);
    const struct
    {
        float mNoise;
        float mGrainSize;
        bool mGrain;
    } cases[] = {{0.5f, 1.0f, true}, {0.5f, 0.0f, false}, {0.5f, -1.0f, false}, {2.0f / 255.0f, 1.0f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "noise " << c.mNoise << " grain size " << c.mGrainSize);
        mPreset->mNoise = c.mNoise;
        mPreset->mGrainSize = c.mGrainSize;
        PostProcessState state;
        Settle(state);
        EXPECT_EQ(CountDiffering(DrawFrame(state), reference) != 0, c.mGrain);
    }
}
