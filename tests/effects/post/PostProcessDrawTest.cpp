#include "base/math/Random.h"
#include "base/system/ScratchpadStack.h"
#include "core/object/MsgBase.h"
#include "core/world/RendererFrameCounter.h"
#include "effects/EffectsLibrary.h"
#include "effects/post/PostProcessPreset.h"
#include "effects/post/PostProcessState.h"
#include "host/gs/GraphicsPath.h"
#include "host/gs/GsOutput.h"
#include "render/core/HwRenderer.h"
#include "render/core/MicroprogramCache.h"
#include "render/screen/Draw2D.h"
#include "render/texture/Texture.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/GoldenPicture.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

constexpr int kFrameWidth = 128;
constexpr int kFrameHeight = 112;

GsPicture ReadFrame(const RenderTarget& target)
{
    GsPicture picture;
    picture.mWidth = target.mWidth;
    picture.mHeight = target.mHeight;
    picture.mRgba.resize(size_t(picture.mWidth) * size_t(picture.mHeight) * 4);
    EXPECT_TRUE(GraphicsPath::Get().GetGs().ReadImageAtBlock(target.mGsBlock, target.mBufferWidth, target.mPixelFormat,
                                                             0, 0, picture.mWidth, picture.mHeight,
                                                             picture.mRgba.data()));
    return picture;
}

// The renderer on a small frame, in virtual time, put back afterwards; each frame is a grey ramp from black on the
// left to white on the right whose lower half carries a glow mask in its alpha.
class PostProcessDrawTest : public testing::Test
{
protected:
    PostProcessDrawTest()
    {
        mSavedFrameCounter = gRendererFrameCounter;
        ScratchpadStack::Reset();
        MicroprogramCache::Reset();
        GraphicsPath::Get().Reset();
        HwRenderer::Create();
        RegisterEffects();
        SetRandomSeed(0x5EED);
    }
    ~PostProcessDrawTest() override
    {
        mPreset = Counted<PostProcessPreset>();
        mGrain = Counted<Texture>();
        if (HwRenderer::Get()->IsInitialised())
        {
            HwRenderer::Get()->Shutdown();
        }
        MicroprogramCache::Reset();
        GraphicsPath::Get().Reset();
        HwRenderer::Create();
        ScratchpadStack::Reset();
        gRendererFrameCounter = mSavedFrameCounter;
    }

    static void Settle()
    {
        for (int i = 0; i < 4000; ++i)
        {
            HostPoll();
        }
    }

    void StartRenderer()
    {
        DisplaySettings settings;
        settings.mWidth = kFrameWidth;
        settings.mHeight = kFrameHeight;
        settings.mColourBits = 32;
        settings.mDepthBits = 24;
        settings.mVideoMode = 1;
        settings.mDisplayListSize = 1024 * 1024;
        settings.mMicroprogramBudget = 262144;
        ASSERT_EQ(HwRenderer::Get()->Init(settings), 1);
        Settle();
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
        Settle();
        EXPECT_EQ(GraphicsPath::Get().GetVif1().GetErrorCount(), 0u);
        EXPECT_EQ(GraphicsPath::Get().GetGs().GetErrorCount(), 0u);
        return ReadFrame(*target);
    }

    TimeGuard mTime;
    HostSettingsGuard mSettings;
    SystemReportCapture mReports;
    uint32_t mSavedFrameCounter;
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
    StartRenderer();
    mPreset->mNoise = 0.0f;
    PostProcessState state;
    Settle(state);
    ExpectGolden("effects/post_default_ramp", DrawFrame(state), 2, 0.01);
}

// The grain at a fixed seed: 32-pixel strips, each at its own offset into the grain texture.
TEST_F(PostProcessDrawTest, GrainAtAFixedSeed)
{
    StartRenderer();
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
    StartRenderer();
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
