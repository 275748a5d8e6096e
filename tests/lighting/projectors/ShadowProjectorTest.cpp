/*
 * Checks how a shadow projector fits its projection to a caster for each kind of light, and what
 * it leaves behind when it prepares its layer. The fitting tests assign a light and a caster, ask
 * for an update, then read the resulting frame, field of view, distances and shadow plane without
 * a renderer. The last test runs inside a real frame, where the caster itself records the
 * renderer's state as it is drawn into the shadow target.
 */
#include "lighting/projectors/ShadowProjector.h"

#include "lighting/Light.h"
#include "render/core/HwRenderer.h"
#include "tests/lighting/LightingTestSupport.h"
#include "tests/lighting/projectors/ProjectorTestSupport.h"

#include <gtest/gtest.h>

namespace
{

constexpr float kTolerance = 1.0e-4f;

// Compares by component with an absolute tolerance. A failure is reported at these lines and not
// at the caller's, so the printed values have to identify the vector.
void ExpectVector(const Vector3& actual, const Vector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
    EXPECT_NEAR(actual.z, expected.z, kTolerance);
}

// A caster that remembers the record it was drawn with and the renderer's state at that moment.
class RecordingCaster : public LitDrawable
{
public:
    using LitDrawable::LitDrawable;

    void Draw(RenderView*) override
    {
        ++mDraws;
        // Copied by value, because the record differs during the draw: the render test finds slot
        // 0 empty here and holding 3 again afterwards.
        mRecordAtDraw = GetLightInfo();
        HwRenderer* renderer = HwRenderer::Get();
        mNestedAtDraw = renderer->IsInNestedPass();
        mDepthMaskedAtDraw = renderer->IsDepthMasked();
        mViewportAtDraw = renderer->GetViewport();
    }

    int mDraws = 0;
    LightingRecord mRecordAtDraw;
    bool mNestedAtDraw = false;
    bool mDepthMaskedAtDraw = false;
    IntRect mViewportAtDraw{};
};

class ShadowProjectorTest : public LightingTest
{
protected:
    // The fixture owns one reference on the projector from the start, given back in the
    // destructor.
    ShadowProjectorTest() : mCaster(BoxAround(Vector3(0, 0, 0), 1.0f)) { mProjector = MakeHeld<ShadowProjector>(); }
    ~ShadowProjectorTest() override
    {
        // Null when ShadowRenderTest has already released the projector in its own destructor,
        // which runs first.
        if (mProjector != nullptr)
        {
            mProjector->Release();
        }
    }

    template <typename T>
    T* MakeLight()
    {
        T* light = MakeHeld<T>();
        mLights.push_back(light);
        return light;
    }
    void TearDown() override
    {
        // TearDown runs before the fixture's destructor, so the test's references on the lights go
        // while the projector still exists.
        for (Light* light : mLights)
        {
            light->Release();
        }
        LightingTest::TearDown();
    }

    RecordingCaster mCaster;
    ShadowProjector* mProjector = nullptr;
    std::vector<Light*> mLights;
};

// The renderer running on a small frame; the projector (and its target) goes before the renderer does.
class ShadowRenderTest : public ShadowProjectorTest
{
protected:
    ~ShadowRenderTest() override
    {
        // This body runs before mRenderer is destroyed, while the base destructor runs after it.
        // Left to the base, the projector would be released with the renderer already shut down;
        // the null then keeps the base from releasing it twice.
        mProjector->Release();
        mProjector = nullptr;
    }

    RunningRenderer mRenderer{128, 64, 256 * 1024};
};

} // namespace

TEST_F(ShadowProjectorTest, OmniLightStraightAboveLooksDownWithRightAlongX)
{
    OmniLight* light = MakeLight<OmniLight>();
    light->SetTranslation(0, 0, 10);
    mProjector->Assign(light, &mCaster, RenderView());
    ASSERT_TRUE(mProjector->UpdateShadowProjection());
    const Matrix4x4& transform = mProjector->GetLocalTransform();
    ExpectVector(transform.GetRow3(0), Vector3(1, 0, 0));
    ExpectVector(transform.GetRow3(1), Vector3(0, 0, -1));
    ExpectVector(transform.GetRow3(2), Vector3(0, -1, 0));
    ExpectVector(transform.GetRow3(3), Vector3(0, 0, 10));
    // The plane through the caster's top, facing away from the light.
    const Vector4& plane = mProjector->GetShadowPlane();
    // The plane's value at height z is 1 - z: 0 on the top face at z = 1 and -9 at the light at z
    // = 10, which puts the light on its negative side.
    EXPECT_NEAR(plane.z, -1.0f, kTolerance);
    EXPECT_NEAR(plane.w, 1.0f, kTolerance);
    // The top face (half size 1, 9 below the light) seen whole: the corners spread to a box of half diagonal sqrt 2.
    EXPECT_NEAR(mProjector->mFov, 2.0f * std::atan2(std::sqrt(2.0f), 9.0f) * 57.295776f, 1.0e-3f);
    EXPECT_FLOAT_EQ(mProjector->mNearDistance, 0.1f);
    EXPECT_NEAR(mProjector->mFarDistance, 29.0f, kTolerance);
    EXPECT_TRUE(mProjector->mPerspective);
}

TEST_F(ShadowProjectorTest, OmniFieldOfViewIsClampedAndACentredLightFitsNothing)
{
    struct Case
    {
        const char* name;
        Box caster;
        Vector3 light;
        float fov;
    } cases[] = {
        {"wide caster close by", BoxAround(Vector3(0, 0, 0), 50.0f), Vector3(0, 0, 50.5f), 176.0f},
        {"point caster", Box(Vector3(0, 0, 0), Vector3(0, 0, 0)), Vector3(3, 4, 5), 0.1f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OmniLight* light = MakeLight<OmniLight>();
        light->SetTranslation(c.light.x, c.light.y, c.light.z);
        mCaster.mBounds = c.caster;
        mProjector->Assign(light, &mCaster, RenderView());
        ASSERT_TRUE(mProjector->UpdateShadowProjection());
        EXPECT_FLOAT_EQ(mProjector->mFov, c.fov);
    }
    OmniLight* inside = MakeLight<OmniLight>();
    inside->SetTranslation(0, 0, 0.005f);
    // Back to a box of real size, so that the refusal below comes from the light lying 0.005 from
    // the centre and not from the point caster of the last case.
    mCaster.mBounds = BoxAround(Vector3(0, 0, 0), 1.0f);
    mProjector->Assign(inside, &mCaster, RenderView());
    EXPECT_FALSE(mProjector->UpdateShadowProjection());
}

TEST_F(ShadowProjectorTest, SpotLightLendsItsConeAndFrame)
{
    SpotLight* light = MakeLight<SpotLight>();
    light->SetLookAt(Vector3(0, 0, -1), Vector3(1, 2, 8), Vector3(0, 1, 0));
    mProjector->Assign(light, &mCaster, RenderView());
    ASSERT_TRUE(mProjector->UpdateShadowProjection());
    EXPECT_FLOAT_EQ(mProjector->mFov, 45.0f);
    EXPECT_FLOAT_EQ(mProjector->mNearDistance, 0.01f);
    EXPECT_FLOAT_EQ(mProjector->mFarDistance, 100.0f);
    EXPECT_EQ(mProjector->GetLocalTransform(), light->GetLocalTransform());
    // With the light's direction (0, 0, -1) as normal, w = 8 puts the plane through the light
    // itself at z = 8, not through the caster's top as for the omni light.
    EXPECT_NEAR(mProjector->GetShadowPlane().w, 8.0f, kTolerance);
}

TEST_F(ShadowProjectorTest, DirectionalLightFitsAParallelBoxAroundTheCaster)
{
    DirectionalLight* light = MakeLight<DirectionalLight>();
    light->SetLookAt(Vector3(0, 0, -1), Vector3(0, 0, 0), Vector3(0, 1, 0));
    mProjector->Assign(light, &mCaster, RenderView());
    ASSERT_TRUE(mProjector->UpdateShadowProjection());
    // The box's corners on the plane through its lowest face: a square of half diagonal sqrt 2.
    const float r = std::sqrt(2.0f);
    EXPECT_FALSE(mProjector->mPerspective);
    EXPECT_NEAR(mProjector->mWidth, 2.0f * r, kTolerance);
    EXPECT_NEAR(mProjector->mFarDistance, r + 2.0f, kTolerance);
    EXPECT_NEAR(mProjector->GetCameraZoom(), 1.01f / r, kTolerance);
    // Backed off from the centre against the light's direction by 1.1 times the half diagonal.
    ExpectVector(mProjector->GetLocalTransform().GetRow3(3), Vector3(0, 0, std::sqrt(3.0f) * 1.1f));

    // A caster without extent has a half diagonal of 0, so 1.01 / r has no value; the zoom must
    // come out as 1.
    mCaster.mBounds = Box(Vector3(1, 1, 1), Vector3(1, 1, 1));
    mProjector->SetChanged();
    ASSERT_TRUE(mProjector->UpdateShadowProjection());
    EXPECT_FLOAT_EQ(mProjector->GetCameraZoom(), 1.0f);
}

TEST_F(ShadowProjectorTest, NoLightNoCasterOrAnotherLightKindFitsNothing)
{
    // Nothing has been assigned yet, so this first call covers the missing light and the missing
    // caster together.
    EXPECT_FALSE(mProjector->UpdateShadowProjection());
    BoxLight* box = MakeLight<BoxLight>();
    mProjector->Assign(box, &mCaster, RenderView());
    EXPECT_FALSE(mProjector->UpdateShadowProjection());
}

TEST_F(ShadowRenderTest, PreparingDrawsTheCasterIntoItsTargetAndSetsTheShadowLayer)
{
    ASSERT_TRUE(mRenderer.IsStarted());
    HwRenderer* renderer = HwRenderer::Get();
    SpotLight* light = MakeLight<SpotLight>();
    light->SetLookAt(Vector3(0, 0, -1), Vector3(0, 0, 6), Vector3(0, 1, 0));
    // A marker in the caster's record: it must be hidden while the shadow is drawn and be back in
    // place afterwards.
    mCaster.GetLightInfo().mLightSlots[0] = 3;
    // Settings that differ from what the shadow layer must end up with: the checks below expect
    // the shadow blend mode and an alpha of 255, not these values.
    mProjector->mBlendMode = kBlendAdd;
    mProjector->mAlphaModulate = 12;
    mProjector->SetTestBackFaces(true, 0);
    mProjector->Assign(light, &mCaster, RenderView());
    mProjector->SetChanged();

    renderer->BeginFrame();
    // Kept to show that drawing the caster inside the frame leaves the frame's draw index where it
    // was.
    const uint32_t drawIndex = HwRenderer::GetFrameState().mDrawIndex;
    ASSERT_TRUE(mProjector->PrepareLayer(2));
    renderer->SetRenderTarget(nullptr);
    EXPECT_EQ(HwRenderer::GetFrameState().mDrawIndex, drawIndex);
    renderer->EndFrame();

    const HwLayer& layer = mProjector->GetLayer();
    EXPECT_EQ(layer.mBlendMode, ShadowProjector::kShadowBlendMode);
    EXPECT_EQ(layer.mTexCoordSource, Projector::kSourceProjection);
    EXPECT_EQ(layer.mAlphaValue, 255);
    EXPECT_EQ(layer.mTextured, 1);
    EXPECT_NE(layer.mTexture, nullptr);
    ASSERT_NE(layer.GetClipVolume(), nullptr);
    // The projector's own volume has the shadow plane beyond the layer's copy.
    EXPECT_EQ(mProjector->GetVolume().mPlanes.GetCount(), layer.GetClipVolume()->mPlanes.GetCount() + 1);
    EXPECT_TRUE(mProjector->mClipFrustum);
    EXPECT_EQ(mProjector->GetTableIndex(), 2);
    EXPECT_FALSE(mProjector->IsShadowValid());

    ASSERT_NE(mProjector->GetRenderTarget(), nullptr);
    EXPECT_EQ(mProjector->GetRenderTarget()->mWidth, 64);
    EXPECT_EQ(mCaster.mDraws, 1);
    EXPECT_TRUE(mCaster.mNestedAtDraw);
    EXPECT_TRUE(mCaster.mDepthMaskedAtDraw);
    // The viewport ends at the target's width of 64, not at the frame's 128.
    EXPECT_EQ(mCaster.mViewportAtDraw.mX1, 64);
    EXPECT_EQ(mCaster.mRecordAtDraw.mLightSlots[0], LightingRecord::kEmptySlot);
    EXPECT_EQ(mCaster.GetLightInfo().mLightSlots[0], 3);
}
