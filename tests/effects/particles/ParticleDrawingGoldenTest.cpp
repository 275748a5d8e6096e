#include "base/system/ScratchpadStack.h"
#include "core/world/RendererFrameCounter.h"
#include "effects/EffectsLibrary.h"
#include "effects/particles/ParticleDrawing.h"
#include "effects/particles/ParticleSystemResource.h"
#include "effects/particles/ParticleSystemState.h"
#include "host/gs/GraphicsPath.h"
#include "host/gs/GsOutput.h"
#include "mesh/drawable/RenderView.h"
#include "render/core/HwRenderer.h"
#include "render/core/HwTexture.h"
#include "render/core/MicroprogramCache.h"
#include "render/material/Material.h"
#include "render/texture/Texture.h"
#include "render/vertex/VertexArray.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/GoldenPicture.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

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

// The renderer on a small frame, in virtual time, put back afterwards.
class ParticleDrawingGoldenTest : public testing::Test
{
protected:
    ParticleDrawingGoldenTest()
    {
        mSavedFrameCounter = gRendererFrameCounter;
        ScratchpadStack::Reset();
        MicroprogramCache::Reset();
        GraphicsPath::Get().Reset();
        HwRenderer::Create();
        // The materials' projected passes, which the immediate path sets up.
        RegisterEffects();
    }
    ~ParticleDrawingGoldenTest() override
    {
        mState.reset();
        mResource = Counted<ParticleSystemResource>();
        mMaterial = Counted<Material>();
        mTexture = Counted<Texture>();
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
        MakeMaterial();
    }

    // A system of the test's material with particles of the size at the places, their bounds made.
    void MakeSystem(float size, const Vector3* places, int count)
    {
        mResource = Counted<ParticleSystemResource>(new ParticleSystemResource());
        mResource->SetMaterial(mMaterial.Get());
        mResource->GetSettings().mSize.mValue = size;
        mResource->GetSettings().mMaxParticles = count;
        mState = std::make_unique<ParticleSystemState>(&mResource->GetSettings());
        mState->Reset();
        for (int k = 0; k < count; ++k)
        {
            const int i = mState->AddParticle();
            ASSERT_GE(i, 0);
            mState->GetLife()[i] = {1.0f, 0.0f, 0.5f};
            mState->GetPositions()[i] = places[k];
            mState->GetVelocities()[i] = Vector3(0.0f, 0.0f, 0.0f);
        }
        bool valid = false;
        Box bounds = Box::Empty;
        ParticleSystemResource::UpdateBounds(mResource.Get(), mState.get(), valid, bounds);
        ASSERT_TRUE(valid);
    }

    // The system drawn through the immediate path, then through the general path (per-particle sort on): the two
    // pictures agree in every pixel; answers the first and the count of pixels it lit.
    GsPicture DrawBothPaths(size_t& lit)
    {
        EXPECT_EQ(ParticleDrawing::ChoosePath(*mResource), ParticleDrawing::kImmediatePath);
        const GsPicture immediate = DrawFrame(*mResource, *mState);
        mResource->mPerParticleSortMode = ParticleSystemResource::kParticleSortBackToFront;
        EXPECT_EQ(ParticleDrawing::ChoosePath(*mResource), ParticleDrawing::kGeneralPath);
        const GsPicture general = DrawFrame(*mResource, *mState);
        EXPECT_NE(mState->mVertexArray, nullptr);
        EXPECT_EQ(immediate.mRgba.size(), general.mRgba.size());
        size_t differing = 0;
        lit = 0;
        for (size_t i = 0; i < immediate.mRgba.size() && i < general.mRgba.size(); i += 4)
        {
            differing += std::memcmp(&immediate.mRgba[i], &general.mRgba[i], 3) != 0 ? 1 : 0;
            lit += immediate.mRgba[i] + immediate.mRgba[i + 1] + immediate.mRgba[i + 2] != 0 ? 1 : 0;
        }
        EXPECT_EQ(differing, 0u);
        EXPECT_EQ(GraphicsPath::Get().GetVif1().GetErrorCount(), 0u);
        EXPECT_EQ(GraphicsPath::Get().GetGs().GetErrorCount(), 0u);
        for (const std::string& report : SystemReportCapture::Reports())
        {
            ADD_FAILURE() << report;
        }
        mState->mVertexArray.reset();
        return immediate;
    }

    // A two-colour checker material, so that the texture corners show.
    void MakeMaterial()
    {
        mTexture = Counted<Texture>(new Texture());
        MakeCheckerTexture(mTexture.Get(), Colour(250, 200, 40), Colour(40, 90, 220));
        mMaterial = Counted<Material>(new Material());
        Material::Layer layer;
        layer.SetTexture(mTexture.Get());
        ASSERT_TRUE(mMaterial->InsertLayer(0, layer));
        mMaterial->UpdateLayerSummary();
    }

    // One frame with the system drawn, as the picture it leaves.
    GsPicture DrawFrame(ParticleSystemResource& resource, ParticleSystemState& state)
    {
        HwRenderer* renderer = HwRenderer::Get();
        renderer->BeginFrame();
        RenderTarget* target = renderer->GetFrameBuffer(0);
        renderer->Clear(1, 0xFF000000, 1, 1.0f);
        renderer->ResetRenderState();
        renderer->SetCamera(kCamera3D);
        Matrix4x4 projection;
        projection.SetPerspectiveFov(60.0f, float(kFrameWidth) / float(kFrameHeight), 0.5f, 100.0f);
        renderer->SetProjectionMatrix(projection);
        renderer->SetViewMatrix(Matrix4x4::Identity);
        RenderView view;
        view.mEyePosition = Vector3(0.0f, 0.0f, 0.0f);
        view.mDepthAxis = Vector3(0.0f, 1.0f, 0.0f);
        LightingRecord lights;
        ParticleDrawing::Draw(&resource, &view, Matrix4x4::Identity, &state, lights);
        EXPECT_TRUE(Matrix4x4::Equals(renderer->GetView(), Matrix4x4::Identity));
        renderer->EndFrame();
        Settle();
        return ReadFrame(*target);
    }

    TimeGuard mTime;
    HostSettingsGuard mSettings;
    SystemReportCapture mReports;
    uint32_t mSavedFrameCounter;
    Counted<Texture> mTexture;
    Counted<Material> mMaterial;
    Counted<ParticleSystemResource> mResource;
    std::unique_ptr<ParticleSystemState> mState;
};

} // namespace

// Four billboards in a row, each with a checker texture, drawn once through the immediate path and once through the
// general path (per-particle sorting on): the two pictures are the same.
TEST_F(ParticleDrawingGoldenTest, FourBillboardsDrawAlikeOnBothPaths)
{
    StartRenderer();
    const Vector3 places[4] = {Vector3(-1.5f, 5.0f, 0.6f), Vector3(-0.5f, 6.0f, -0.6f), Vector3(0.5f, 7.0f, 0.6f),
                               Vector3(1.5f, 4.0f, -0.6f)};
    MakeSystem(0.4f, places, 4);
    size_t lit = 0;
    const GsPicture immediate = DrawBothPaths(lit);
    ExpectGolden("effects/particle_billboards", immediate);
    // Four quads of about a tenth of the frame's height each.
    EXPECT_GT(lit, 4u * 100u);
}

// A grid of 96 small billboards takes several immediate batches (one holds far fewer than its 384 vertices): each
// batch ends where it should, and the picture is still the general path's.
TEST_F(ParticleDrawingGoldenTest, ManyBillboardsSplitIntoBatchesAndStillDrawAlike)
{
    StartRenderer();
    constexpr int kColumns = 12;
    constexpr int kRows = 8;
    Vector3 places[kColumns * kRows];
    for (int k = 0; k < kColumns * kRows; ++k)
    {
        places[k] = Vector3(-2.2f + 0.4f * float(k % kColumns), 6.0f, -1.4f + 0.4f * float(k / kColumns));
    }
    MakeSystem(0.12f, places, kColumns * kRows);
    size_t lit = 0;
    (void)DrawBothPaths(lit); // the picture itself is only compared
    EXPECT_GT(lit, size_t(kColumns * kRows) * 10u);
}
