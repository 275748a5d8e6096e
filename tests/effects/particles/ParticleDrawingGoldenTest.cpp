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
};

} // namespace

// Four billboards in a row, each with a checker texture, drawn once through the immediate path and once through the
// general path (per-particle sorting on): the two pictures are the same.
TEST_F(ParticleDrawingGoldenTest, FourBillboardsDrawAlikeOnBothPaths)
{
    DisplaySettings settings;
    settings.mWidth = kFrameWidth;
    settings.mHeight = kFrameHeight;
    settings.mColourBits = 32;
    settings.mDepthBits = 24;
    settings.mVideoMode = 1;
    settings.mDisplayListSize = 1024 * 1024;
    settings.mMicroprogramBudget = 262144;
    HwRenderer* renderer = HwRenderer::Get();
    ASSERT_EQ(renderer->Init(settings), 1);
    Settle();
    MakeMaterial();

    Counted<ParticleSystemResource> resource(new ParticleSystemResource());
    resource->SetMaterial(mMaterial.Get());
    resource->GetSettings().mSize.mValue = 0.4f;
    resource->GetSettings().mMaxParticles = 4;
    ParticleSystemState state(&resource->GetSettings());
    state.Reset();
    const Vector3 places[4] = {Vector3(-1.5f, 5.0f, 0.6f), Vector3(-0.5f, 6.0f, -0.6f), Vector3(0.5f, 7.0f, 0.6f),
                               Vector3(1.5f, 4.0f, -0.6f)};
    for (const Vector3& place : places)
    {
        const int i = state.AddParticle();
        ASSERT_GE(i, 0);
        state.GetLife()[i] = {1.0f, 0.0f, 0.5f};
        state.GetPositions()[i] = place;
        state.GetVelocities()[i] = Vector3(0.0f, 0.0f, 0.0f);
    }
    bool valid = false;
    Box bounds = Box::Empty;
    ParticleSystemResource::UpdateBounds(resource.Get(), &state, valid, bounds);
    ASSERT_TRUE(valid);

    ASSERT_EQ(ParticleDrawing::ChoosePath(*resource), ParticleDrawing::kImmediatePath);
    const GsPicture immediate = DrawFrame(*resource, state);
    resource->mPerParticleSortMode = ParticleSystemResource::kParticleSortBackToFront;
    ASSERT_EQ(ParticleDrawing::ChoosePath(*resource), ParticleDrawing::kGeneralPath);
    const GsPicture general = DrawFrame(*resource, state);
    EXPECT_NE(state.mVertexArray, nullptr);

    ExpectGolden("effects/particle_billboards", immediate);
    ASSERT_EQ(immediate.mRgba.size(), general.mRgba.size());
    size_t differing = 0;
    size_t lit = 0;
    for (size_t i = 0; i < immediate.mRgba.size(); i += 4)
    {
        differing += std::memcmp(&immediate.mRgba[i], &general.mRgba[i], 3) != 0 ? 1 : 0;
        lit += immediate.mRgba[i] + immediate.mRgba[i + 1] + immediate.mRgba[i + 2] != 0 ? 1 : 0;
    }
    EXPECT_EQ(differing, 0u);
    // Four quads of about a tenth of the frame's height each.
    EXPECT_GT(lit, 4u * 100u);
    EXPECT_EQ(GraphicsPath::Get().GetVif1().GetErrorCount(), 0u);
    EXPECT_EQ(GraphicsPath::Get().GetGs().GetErrorCount(), 0u);
    for (const std::string& report : SystemReportCapture::Reports())
    {
        ADD_FAILURE() << report;
    }
    state.mVertexArray.reset();
}
