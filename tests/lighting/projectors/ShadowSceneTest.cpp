#include "base/math/ViewFrustum.h"
#include "base/system/ScratchpadStack.h"
#include "core/object/GlobalContext.h"
#include "core/world/RendererFrameCounter.h"
#include "host/gs/GraphicsPath.h"
#include "lighting/Light.h"
#include "lighting/LightingManager.h"
#include "lighting/projectors/ShadowProjector.h"
#include "lighting/visibility/VisibilitySystem.h"
#include "mesh/drawable/RenderView.h"
#include "render/RenderLibrary.h"
#include "render/core/HwRenderer.h"
#include "render/core/MicroprogramCache.h"
#include "render/material/Material.h"
#include "render/material/MaterialPasses.h"
#include "render/material/MaterialPrimitiveInfo.h"
#include "render/vertex/PrimitiveBatch.h"
#include "render/vertex/VertexArray.h"
#include "tests/lighting/LightingTestSupport.h"
#include "tests/lighting/MeshDrawables.h"
#include "tests/lighting/projectors/ProjectorTestSupport.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/GoldenPicture.h"
#include "tests/support/RenderHooksGuard.h"
#include "tests/support/SystemReportCapture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

// A cube standing on a floor under a spot light that casts dynamic shadows, drawn the whole way: the lighting manager
// takes a shadow projector for the cube, which draws the cube from the light into its target inside the frame; floor
// and cube then draw with their material and the projector passes their lighting records name.
namespace
{

constexpr uint32_t kPositionColour = 0xa0;
constexpr int kFrameWidth = 128;
constexpr int kFrameHeight = 64;
constexpr uint8_t kOpaque = 255;
constexpr uint8_t kFloorGrey = 200;

struct ColouredVertex
{
    Vector3 mPosition;
    uint8_t mBgra[4];
};

VertexArray* MakeTriangles(const std::vector<ColouredVertex>& vertices)
{
    VertexArray* array = VertexArray::Create(int32_t(vertices.size()), kPositionColour, 2);
    array->Lock(kVertexLockWrite);
    uint8_t* positions = array->GetMappedStream(kVertexStreamPosition);
    uint8_t* colours = array->GetMappedStream(kVertexStreamDiffuse);
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        std::memcpy(positions + 12 * i, &vertices[i].mPosition.x, 12);
        std::memcpy(colours + 4 * i, vertices[i].mBgra, 4);
    }
    array->Unlock(kVertexLockWrite);
    return array;
}

// Two triangles of the quad a, b, c, d (in order around it), in one grey.
void AddQuad(std::vector<ColouredVertex>& out, const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d,
             uint8_t grey)
{
    for (const Vector3& p : {a, b, c, a, c, d})
    {
        out.push_back({p, {grey, grey, grey, kOpaque}});
    }
}

// A drawable of one material and one triangle list, drawn with the frame's projectors and its own lighting record.
class MeshDrawable : public LitDrawable
{
public:
    MeshDrawable(const Box& bounds, VertexArray* triangles, Material& material, LightingManager& manager)
        : LitDrawable(bounds), mMaterial(material), mManager(manager)
    {
        // The caller owns the array.
        mPrimitive.mVertexArray = triangles;
        mPrimitive.mVertexArrayBorrowed = 1;
        mPrimitive.mPrimitiveType = kPrimitiveTriangleList;
        mPrimitive.SetRange(-1, 0);
        (void)mState.SetReceivesDynamicShadows(true);
        (void)mState.SetCastDynamicShadows(true);
    }

    void Draw(RenderView*) override
    {
        HwRenderer* renderer = HwRenderer::Get();
        renderer->SetWorldMatrixScaled(Matrix4x4::Identity);
        renderer->SetObjectBounds(mBounds);
        const ProjectorTable table = mManager.GetProjectorTable();
        mMaterial.Draw(mPrimitive, mBounds, &table, &GetLightInfo());
    }

    Material& mMaterial;
    LightingManager& mManager;
    MaterialPrimitiveInfo mPrimitive;
};

// The cube of the shadow scenes: 1.5 wide, standing at the floor's middle, each side in its own grey.
constexpr uint8_t kCubeGreys[4] = {240, 150, 110, 190};
std::vector<ColouredVertex> CubeVertices(const Vector3& lo, const Vector3& hi)
{
    std::vector<ColouredVertex> cube;
    AddQuad(cube, Vector3(lo.x, lo.y, hi.z), Vector3(hi.x, lo.y, hi.z), Vector3(hi.x, hi.y, hi.z),
            Vector3(lo.x, hi.y, hi.z), kCubeGreys[0]);
    AddQuad(cube, Vector3(lo.x, lo.y, lo.z), Vector3(hi.x, lo.y, lo.z), Vector3(hi.x, lo.y, hi.z),
            Vector3(lo.x, lo.y, hi.z), kCubeGreys[1]);
    AddQuad(cube, Vector3(lo.x, lo.y, lo.z), Vector3(lo.x, hi.y, lo.z), Vector3(lo.x, hi.y, hi.z),
            Vector3(lo.x, lo.y, hi.z), kCubeGreys[2]);
    AddQuad(cube, Vector3(hi.x, lo.y, lo.z), Vector3(hi.x, hi.y, lo.z), Vector3(hi.x, hi.y, hi.z),
            Vector3(hi.x, lo.y, hi.z), kCubeGreys[3]);
    return cube;
}

// The scenes' spot: above and behind the cube, looking down past it onto the floor, casting dynamic shadows.
void AddShadowSpot(LightingManager& manager)
{
    SpotLight* spot = MakeHeld<SpotLight>();
    spot->SetIntensity(64.0f, 1);
    spot->SetConeAngle(70.0f, 1);
    spot->mCastDynamicShadows = true;
    Vector3 down(0.45f, 0.2f, -1.0f);
    down.Normalise();
    spot->SetLookAt(down, Vector3(-2.0f, 3.0f, 5.0f), Vector3(0, 1, 0));
    spot->SetVisible(true);
    manager.AddObject(spot);
    spot->Release();
}

// The scenes' eye above the near edge of the floor, looking down along +y, set on the renderer and the view.
ViewFrustum SceneEye(RenderView& view, LightingManager& manager)
{
    ViewFrustum eye;
    Vector3 forward(0, 1, -0.6f);
    forward.Normalise();
    Vector3 up = Vector3::Cross(Vector3::Cross(forward, Vector3(0, 0, 1)), forward);
    up.Normalise();
    eye.Set(Vector3(0, -2.0f, 4.0f), forward, up, ViewPerspective, 0.5f, 100.0f, 50.0f, 2.0f);
    view.mEyePosition = eye.mPosition;
    view.mDepthAxis = forward;
    view.mLightingManager = &manager;
    return eye;
}

void SetEyeOnRenderer(const ViewFrustum& eye)
{
    HwRenderer* renderer = HwRenderer::Get();
    renderer->SetCamera(kCamera3D);
    Matrix4x4 projection;
    Matrix4x4 viewMatrix;
    eye.GetMatrix(projection, ViewProjection);
    eye.GetMatrix(viewMatrix, ViewOrientation | ViewPosition);
    renderer->SetProjectionMatrix(projection);
    renderer->SetViewMatrix(viewMatrix);
}

class ShadowSceneTest : public LightingTest
{
protected:
    ShadowSceneTest() : mSavedVisibility(gGlobalContext.mVisibilitySystem)
    {
        RegisterRender();
        gGlobalContext.mVisibilitySystem = &mVisibility;
    }
    ~ShadowSceneTest() override { gGlobalContext.mVisibilitySystem = mSavedVisibility; }

    // Opens the frame, cleared to black, and assigns the lights: the shadow is drawn before anything else. The frame's
    // target.
    static RenderTarget* BeginShadowFrame(LightingManager& manager, RenderView& view)
    {
        HwRenderer* renderer = HwRenderer::Get();
        RenderTarget* frameTarget = renderer->GetFrameBuffer(0);
        renderer->BeginFrame();
        renderer->Clear(1, 0xFF000000, 1, 1.0f);
        renderer->ResetRenderState();
        renderer->SetViewport({0, 0, kFrameWidth, kFrameHeight});
        manager.AssignLights(&view);
        return frameTarget;
    }

    // No fault in the graphics path and no report.
    static void ExpectCleanRun()
    {
        GraphicsPath& path = GraphicsPath::Get();
        EXPECT_EQ(path.GetVif1().GetErrorCount(), 0u);
        EXPECT_EQ(path.GetGs().GetErrorCount(), 0u);
        for (const std::string& report : SystemReportCapture::Reports())
        {
            ADD_FAILURE() << report;
        }
    }

    RunningRenderer mRenderer{kFrameWidth, kFrameHeight, 1024 * 1024};
    VisibilitySystem* mSavedVisibility;
    RenderHooksGuard mHooks;
    ListVisibility mVisibility;
};

} // namespace

TEST_F(ShadowSceneTest, ACubesShadowIsDrawnFromTheLightAndGivenToTheFloorOnly)
{
    HwRenderer* renderer = HwRenderer::Get();
    ASSERT_TRUE(mRenderer.IsStarted());
    RunningRenderer::Settle();

    Material material;
    Material::Layer layer;
    layer.mState.mBlendMode = kBlendWrite;
    layer.mState.mCullMode = 0;
    layer.mState.mDepthCompare = kCompareLessEqual;
    layer.mState.mLightingMode = 1;
    ASSERT_TRUE(material.InsertLayer(0, layer));

    // The floor: z = 0, x from -4 to 4, y from 0 to 8. The cube: 1.5 wide, standing at the floor's middle.
    std::vector<ColouredVertex> floorVertices;
    AddQuad(floorVertices, Vector3(-4, 0, 0), Vector3(4, 0, 0), Vector3(4, 8, 0), Vector3(-4, 8, 0), kFloorGrey);
    const Vector3 lo(-0.75f, 3.25f, 0.0f);
    const Vector3 hi(0.75f, 4.75f, 1.5f);
    const std::vector<ColouredVertex> cubeVertices = CubeVertices(lo, hi);
    std::unique_ptr<VertexArray> floorArray(MakeTriangles(floorVertices));
    std::unique_ptr<VertexArray> cubeArray(MakeTriangles(cubeVertices));

    LightingManager manager;
    MeshDrawable floorDrawable(Box(Vector3(-4, 0, -0.01f), Vector3(4, 8, 0.01f)), floorArray.get(), material, manager);
    (void)floorDrawable.mState.SetCastDynamicShadows(false);
    MeshDrawable cube(Box(lo, hi), cubeArray.get(), material, manager);
    mVisibility.Add(&floorDrawable);
    mVisibility.Add(&cube);

    AddShadowSpot(manager);
    RenderView view;
    const ViewFrustum eye = SceneEye(view, manager);

    RenderTarget* frameTarget = BeginShadowFrame(manager, view);
    ASSERT_EQ(manager.GetShadowProjectorsInUse(), 1);
    ASSERT_EQ(manager.GetProjectors().GetCount(), 1);
    ShadowProjector* shadow = manager.GetShadowPool()[0].Get();
    EXPECT_EQ(shadow->GetCaster(), &cube);

    SetEyeOnRenderer(eye);
    for (MeshDrawable* drawable : {&floorDrawable, &cube})
    {
        manager.LightDrawable(drawable);
        drawable->Draw(&view);
    }
    // The floor receives the cube's shadow; the cube never its own.
    EXPECT_EQ(floorDrawable.GetLightInfo().mProjectorSlots[0], 0);
    EXPECT_EQ(cube.GetLightInfo().mProjectorSlots[0], LightingRecord::kEmptySlot);
    renderer->EndFrame();
    RunningRenderer::Settle();
    // The frame: the floor darkened where the cube stands between it and the light, the cube in its own greys.
    const GsPicture picture = ReadTargetPicture(*frameTarget);
    auto greyAt = [&picture](int x, int y) { return picture.mRgba[size_t(y * picture.mWidth + x) * 4]; };
    int shaded = 0;
    for (int y = 0; y < picture.mHeight; ++y)
    {
        for (int x = 0; x < picture.mWidth; ++x)
        {
            // Shaded floor only: the cube's faces are 240, 150, 110 and 190 and stay so.
            const int grey = greyAt(x, y);
            shaded += grey > 0 && grey < kFloorGrey && grey != 150 && grey != 110 && grey != 190 ? 1 : 0;
        }
    }
    EXPECT_GT(shaded, 40);
    EXPECT_EQ(greyAt(64, 22), 240) << "the cube's top";
    EXPECT_EQ(greyAt(64, 32), 150) << "the cube's front";
    EXPECT_EQ(greyAt(52, 32), kFloorGrey) << "the floor outside the shadow";
    EXPECT_LT(greyAt(76, 34), kFloorGrey * 2 / 3) << "the floor in the shadow";
    ExpectGolden("lighting/cube_shadow", picture, 2, 0.01);

    // The shadow texture holds the cube's silhouette as alpha, centred, with a clear border.
    RenderTarget* shadowTarget = shadow->GetRenderTarget();
    ASSERT_NE(shadowTarget, nullptr);
    std::vector<uint8_t> texels(size_t(ShadowProjector::kTargetSize * ShadowProjector::kTargetSize) * 4);
    ASSERT_TRUE(GraphicsPath::Get().GetGs().ReadImageAtBlock(
        shadowTarget->mGsBlock, shadowTarget->mBufferWidth, shadowTarget->mPixelFormat, 0, 0,
        ShadowProjector::kTargetSize, ShadowProjector::kTargetSize, texels.data()));
    auto alphaAt = [&texels](int x, int y) { return texels[size_t(y * ShadowProjector::kTargetSize + x) * 4 + 3]; };
    int covered = 0;
    for (int y = 0; y < ShadowProjector::kTargetSize; ++y)
    {
        for (int x = 0; x < ShadowProjector::kTargetSize; ++x)
        {
            covered += alphaAt(x, y) != 0 ? 1 : 0;
        }
    }
    EXPECT_GT(covered, 100);
    EXPECT_LT(covered, ShadowProjector::kTargetSize * ShadowProjector::kTargetSize / 4);
    EXPECT_EQ(alphaAt(0, 0), 0);
    EXPECT_EQ(alphaAt(63, 63), 0);
    ExpectCleanRun();
    manager.RemoveAllObjects();
}

// The same scene with the floor a console static mesh: its record takes the shadow projector in its first slot and
// draws the projector pass after its layer pass, so the floor shows the cube's dark silhouette where the cube stands
// between it and the light, and its plain grey elsewhere.
TEST_F(ShadowSceneTest, AStaticMeshFloorShowsTheCastersShadowThroughItsProjectorPass)
{
    HwRenderer* renderer = HwRenderer::Get();
    ASSERT_TRUE(mRenderer.IsStarted());
    RunningRenderer::Settle();

    Material material;
    material.AddRef();
    Material::Layer layer;
    layer.mState.mBlendMode = kBlendWrite;
    layer.mState.mCullMode = 0;
    layer.mState.mDepthCompare = kCompareLessEqual;
    layer.mState.mAlphaValue = kOpaque;
    ASSERT_TRUE(material.InsertLayer(0, layer));
    material.UpdateLayerSummary();
    Material cubeMaterial;
    layer.mState.mLightingMode = 1;
    ASSERT_TRUE(cubeMaterial.InsertLayer(0, layer));

    const Vector3 floorCorners[4] = {Vector3(-4, 0, 0), Vector3(4, 0, 0), Vector3(4, 8, 0), Vector3(-4, 8, 0)};
    StaticMeshDrawable floorMesh(Box(Vector3(-4, 0, -0.01f), Vector3(4, 8, 0.01f)), floorCorners, material);
    ASSERT_TRUE(floorMesh.mMesh->GetData().IsCached());
    const Vector3 lo(-0.75f, 3.25f, 0.0f);
    const Vector3 hi(0.75f, 4.75f, 1.5f);
    std::unique_ptr<VertexArray> cubeArray(MakeTriangles(CubeVertices(lo, hi)));
    LightingManager manager;
    MeshDrawable cube(Box(lo, hi), cubeArray.get(), cubeMaterial, manager);
    mVisibility.Add(&floorMesh);
    mVisibility.Add(&cube);
    AddShadowSpot(manager);
    RenderView view;
    const ViewFrustum eye = SceneEye(view, manager);

    RenderTarget* frameTarget = BeginShadowFrame(manager, view);
    ASSERT_EQ(manager.GetShadowProjectorsInUse(), 1);
    SetEyeOnRenderer(eye);
    manager.LightDrawable(&floorMesh);
    manager.LightDrawable(&cube);
    EXPECT_EQ(floorMesh.GetLightInfo().mProjectorSlots[0], 0);
    floorMesh.Draw(&view);
    cube.Draw(&view);
    renderer->EndFrame();
    RunningRenderer::Settle();

    const GsPicture picture = ReadTargetPicture(*frameTarget);
    auto greyAt = [&picture](int x, int y) { return picture.mRgba[size_t(y * picture.mWidth + x) * 4]; };
    const int floorGrey = greyAt(52, 32);
    EXPECT_GT(floorGrey, 0) << "the floor outside the shadow";
    EXPECT_EQ(greyAt(64, 22), kCubeGreys[0]) << "the cube's top";
    EXPECT_LT(greyAt(76, 34), floorGrey * 2 / 3) << "the floor in the shadow";
    int shaded = 0;
    for (int y = 0; y < picture.mHeight; ++y)
    {
        for (int x = 0; x < picture.mWidth; ++x)
        {
            const int grey = greyAt(x, y);
            bool cubeGrey = false;
            for (uint8_t g : kCubeGreys)
            {
                cubeGrey = cubeGrey || grey == g;
            }
            shaded += grey > 0 && grey < floorGrey && !cubeGrey ? 1 : 0;
        }
    }
    EXPECT_GT(shaded, 40);
    ExpectGolden("lighting/static_floor_shadow", picture, 2, 0.01);
    ExpectCleanRun();
    manager.RemoveAllObjects();
}
