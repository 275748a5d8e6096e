#include "mesh/static/SkyBox.h"

#include "base/math/ConvexVolume.h"
#include "base/math/ViewFrustum.h"
#include "core/object/ClassRegistry.h"
#include "mesh/MeshLibrary.h"
#include "mesh/drawable/RenderView.h"
#include "render/material/Material.h"
#include "render/material/MaterialPasses.h"
#include "render/material/MaterialPrimitiveInfo.h"
#include "render/vertex/IndexArray.h"
#include "render/vertex/UtilIndexArray.h"
#include "render/vertex/VertexArray.h"
#include "tests/mesh/ConsoleDrawTestSupport.h"
#include "tests/mesh/MeshTestSupport.h"
#include "tests/support/Held.h"
#include "tests/support/RenderHooksGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace
{
// The sample scene's lens: a 70-degree view from 0.1 to 100 units.
constexpr float kNearPlane = 0.1f;
constexpr float kFarPlane = 100.0f;
constexpr float kFieldOfView = 70.0f;
// Lighting modes of the passes: none (a flat grey) and the vertex colours.
constexpr int32_t kLightingNone = 0;
constexpr int32_t kLightingVertexColour = 1;
constexpr uint32_t kQuadColour = 0xFF00FF00;
// Positions and a colour per vertex.
constexpr uint32_t kPositionAndColour = 1u << kVertexFormatPositionKindShift | kVertexFormatDiffuse;

// A sky box drawn on the console renderer around an eye at the origin looking along y (z up), with the quads the
// tests draw nearer than it.
class SkyBoxDrawTest : public ConsoleDrawTest
{
protected:
    RenderHooksGuard mHooks;
    CreateFunctionGuard mCreate;

    SkyBoxDrawTest()
    {
        RegisterMesh();
        mSavedQuery = SkyBox::SetActiveCameraQuery(nullptr);
        mSavedDraw = Material::SetLayeredDraw(nullptr);
    }
    ~SkyBoxDrawTest() override
    {
        Material::SetLayeredDraw(mSavedDraw);
        SkyBox::SetActiveCameraQuery(mSavedQuery);
    }

    template <typename T>
    Held<T> Create(const char* className)
    {
        SendCreateCallback create(nullptr);
        return Held<T>(RttiCast<T>(ClassRegistry::CreateObjectByName(className, create)));
    }

    // One untextured pass with the layer's own depth settings left as they come, both sides drawn.
    static void AddLayer(Material& material, int32_t lighting)
    {
        Material::Layer layer;
        layer.mState.mLightingMode = lighting;
        layer.mState.mCullMode = 0;
        ASSERT_TRUE(material.InsertLayer(0, layer));
    }

    // The frame, the camera and the view volume of the scene's lens for a frame of the fixture's size, the eye at
    // `eye` turned by `yaw` about the up axis and raised by `pitch` (radians) from looking along y.
    RenderTarget* BeginSkyScene(const Vector3& eye, float yaw, float pitch)
    {
        RenderTarget* target = BeginScene();
        const float aspect = float(target->mWidth) / float(target->mHeight);
        mForward = Vector3(std::sin(yaw) * std::cos(pitch), std::cos(yaw) * std::cos(pitch), std::sin(pitch));
        mSide = Vector3(std::cos(yaw), -std::sin(yaw), 0.0f);
        mUp = Vector3::Cross(mSide, mForward);
        mEye = eye;
        ViewFrustum frustum;
        frustum.Set(eye, mForward, mUp, ViewPerspective, kNearPlane, kFarPlane, kFieldOfView, aspect);
        EXPECT_TRUE(ConvexVolume::Build(mVolume, frustum));
        mView.mEyePosition = eye;
        mView.mDepthAxis = mForward;
        mView.mViewVolume = &mVolume;
        Matrix4x4 projection;
        projection.SetPerspectiveFov(kFieldOfView, aspect, kNearPlane, kFarPlane);
        HwRenderer::Get()->SetProjectionMatrix(projection);
        Matrix4x4 camera = Matrix4x4::Identity;
        camera.SetRow3(0, mSide);
        camera.SetRow3(1, mForward);
        camera.SetRow3(2, mUp);
        camera.SetRow3(3, eye);
        Matrix4x4 view;
        view.InverseAffine(camera);
        HwRenderer::Get()->SetViewMatrix(view);
        return target;
    }

    // A square facing the eye, `distance` ahead, `halfSize` each way from the view's axis, in vertex colour `colour`.
    void DrawQuad(Material& material, float distance, float halfSize, uint32_t colour)
    {
        MaterialPrimitiveInfo quad;
        quad.mVertexArray = VertexArray::Create(4, kPositionAndColour, 0);
        quad.mVertexArray->Lock(kVertexLockWrite);
        const Vector3 centre = mEye + mForward * distance;
        const Vector3 across = mSide * halfSize;
        const Vector3 above = mUp * halfSize;
        const Vector3 corners[4] = {centre - across + above, centre + across + above, centre + across - above,
                                    centre - across - above};
        uint8_t* positions = quad.mVertexArray->GetMappedStream(kVertexStreamPosition);
        const uint32_t stride = quad.mVertexArray->GetElementSize(kVertexStreamPosition);
        uint8_t* colours = quad.mVertexArray->GetMappedStream(kVertexStreamDiffuse);
        const uint32_t colourStride = quad.mVertexArray->GetElementSize(kVertexStreamDiffuse);
        const Vector3 reach(halfSize, halfSize, halfSize);
        const Box bounds(centre - reach, centre + reach);
        for (int i = 0; i < 4; ++i)
        {
            const float xyz[3] = {corners[i].x, corners[i].y, corners[i].z};
            std::memcpy(positions + size_t(i) * stride, xyz, sizeof(xyz));
            std::memcpy(colours + size_t(i) * colourStride, &colour, sizeof(colour));
        }
        quad.mVertexArray->Unlock(kVertexLockWrite);
        UtilIndexArray indices;
        indices.AppendFan(4, 0, true);
        quad.mIndexArray = IndexArray::Create(6, 17);
        quad.mIndexArray->CopyFrom(indices);
        quad.mPrimitiveType = 3;
        HwRenderer::Get()->ResetWorldMatrix();
        (void)material.Draw(quad, bounds, nullptr, nullptr);
    }

    // The pixels of one colour (0xFFRRGGBB).
    static int CountPixels(const GsPicture& picture, uint32_t colour)
    {
        int count = 0;
        for (size_t i = 0; i + 3 < picture.mRgba.size(); i += 4)
        {
            const uint32_t rgb =
                uint32_t(picture.mRgba[i]) << 16 | uint32_t(picture.mRgba[i + 1]) << 8 | picture.mRgba[i + 2];
            count += (0xFF000000u | rgb) == colour ? 1 : 0;
        }
        return count;
    }

    MeshWorldStateGuard mGuard;
    SkyBox::ActiveCameraQuery mSavedQuery = nullptr;
    Material::LayeredDraw mSavedDraw = nullptr;
    ConvexVolume mVolume;
    RenderView mView;
    Vector3 mEye;
    Vector3 mForward;
    Vector3 mSide;
    Vector3 mUp;
};

// Drawn first, the sky fills the frame at the far plane and everything drawn after it, nearer, covers it: whichever
// way the eye looks (the cube's faces reach behind the eye), wherever the eye stands, with the plain layer passes and
// with the composed ones.
TEST_F(SkyBoxDrawTest, EverythingDrawnAfterTheSkyShowsInFrontOfIt)
{
    Held<SkyBox> sky = Create<SkyBox>("SkyBox");
    Held<Material> skyMaterial = Create<Material>("Material");
    AddLayer(*skyMaterial.Get(), kLightingNone);
    for (int face = 0; face < SkyBox::FaceCount; ++face)
    {
        sky->SetMaterial(face, skyMaterial.Get());
    }
    Material quadMaterial;
    AddLayer(quadMaterial, kLightingVertexColour);

    const struct
    {
        const char* mName;
        Vector3 mEye;
        float mYaw;
        float mPitch;
    } views[] = {
        {"along y", Vector3(0.0f, 0.0f, 0.0f), 0.0f, 0.0f},
        {"into a corner", Vector3(0.0f, 0.0f, 0.0f), 0.785398f, 0.0f},
        {"turned and raised", Vector3(3.0f, -7.0f, 1.7f), 0.6f, 0.3f},
        {"down", Vector3(0.0f, 0.0f, 0.0f), 0.2f, -1.2f},
        {"up", Vector3(0.0f, 0.0f, 0.0f), -2.5f, 1.2f},
        {"back", Vector3(0.0f, 12.0f, 1.6f), 3.14159f, 0.0f},
    };
    const struct
    {
        const char* mName;
        Material::LayeredDraw mDraw;
    } draws[] = {{"layer passes", nullptr}, {"composed passes", &DrawMaterialPasses}};
    for (const auto& draw : draws)
    {
        (void)Material::SetLayeredDraw(draw.mDraw);
        for (const auto& view : views)
        {
            SCOPED_TRACE(std::string(draw.mName) + ", " + view.mName);
            RenderTarget* skyOnly = BeginSkyScene(view.mEye, view.mYaw, view.mPitch);
            sky->Draw(&mView);
            // A stray pixel may fall through where faces meet far out; a face left out would leave hundreds.
            constexpr int kSeamPixels = 4;
            EXPECT_LE(CountPixels(EndScene(*skyOnly), kBackground), kSeamPixels) << "pixels the sky left uncovered";

            RenderTarget* target = BeginSkyScene(view.mEye, view.mYaw, view.mPitch);
            sky->Draw(&mView);
            // Far enough behind the near plane, wide enough to cover the whole view.
            constexpr float kQuadDistance = 2.0f;
            constexpr float kQuadHalfSize = 4.0f;
            DrawQuad(quadMaterial, kQuadDistance, kQuadHalfSize, kQuadColour);
            const GsPicture picture = EndScene(*target);
            EXPECT_EQ(CountPixels(picture, kQuadColour), picture.mWidth * picture.mHeight)
                << "pixels of the quad hidden behind the sky";
        }
    }
    ExpectCleanRun();
}
} // namespace
