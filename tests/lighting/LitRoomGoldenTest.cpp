/*
 * Draws a small box room with the real renderer and compares the finished frame with a stored
 * picture. The fixture rebuilds the renderer and the state below it around each test. The test
 * then adds three lights to a lighting manager and draws every face as 64 separately lit tiles:
 * the manager writes light info into a drawable, which is passed to the renderer just before that
 * tile's quad is drawn. The frame is read back only after it has ended and the host has been
 * polled, and errors or system reports also fail the test.
 */
#include "base/system/ScratchpadStack.h"
#include "core/world/RendererFrameCounter.h"
#include "host/gs/GraphicsPath.h"
#include "host/gs/GsOutput.h"
#include "lighting/Light.h"
#include "lighting/LightingManager.h"
#include "mesh/drawable/RenderView.h"
#include "render/core/HwLayer.h"
#include "render/core/HwRenderer.h"
#include "render/core/MicroprogramCache.h"
#include "render/vertex/PrimitiveBatch.h"
#include "render/vertex/VertexArray.h"
#include "tests/lighting/LightingTestSupport.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/GoldenPicture.h"
#include "tests/support/SystemReportCapture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{

// Vertex format: position, normal, colour.
constexpr uint32_t kPositionNormalColour = 0xe0;
constexpr int32_t kLightingCubic = 2;
constexpr int kFrameWidth = 128;
constexpr int kFrameHeight = 64;
// Tiles across each face of the room: each is a drawable of its own, lit by its own ambient cube.
constexpr int kTiles = 8;
// A tile is flat, so its bounds are given this much depth along the inward normal; otherwise the
// box would have no extent on one axis.
constexpr float kTileThickness = 0.05f;

// One face of the room: a corner, two edge vectors and the inward normal.
struct Face
{
    // A point of the face is mCorner + mAlong * a + mUp * b with a and b from 0 to 1, so the edge
    // vectors carry the face's size. The normal must have unit length, since it is written to the
    // vertices and also scaled by the tile thickness.
    Vector3 mCorner;
    Vector3 mAlong;
    Vector3 mUp;
    Vector3 mNormal;
};

// A quad as a strip of four vertices, white.
std::unique_ptr<VertexArray> MakeQuad(const Vector3 corners[4], const Vector3& normal)
{
    std::unique_ptr<VertexArray> array(VertexArray::Create(4, kPositionNormalColour, 2));
    array->Lock(kVertexLockWrite);
    float* positions = reinterpret_cast<float*>(array->GetMappedStream(kVertexStreamPosition));
    float* normals = reinterpret_cast<float*>(array->GetMappedStream(kVertexStreamNormal));
    uint8_t* colours = array->GetMappedStream(kVertexStreamDiffuse);
    for (int v = 0; v < 4; ++v)
    {
        // Positions and normals are tightly packed, three floats or 12 bytes a vertex, so vertex 2
        // starts at float 6. Copying from the address of x relies on x, y and z being adjacent in
        // Vector3.
        std::memcpy(positions + 3 * v, &corners[v].x, 12);
        std::memcpy(normals + 3 * v, &normal.x, 12);
        std::memset(colours + 4 * v, 255, 4);
    }
    array->Unlock(kVertexLockWrite);
    return array;
}

// The renderer on a small frame, in virtual time, put back afterwards.
class LitRoomGoldenTest : public LightingTest
{
protected:
    LitRoomGoldenTest()
    {
        // The counter is process-wide, so it is saved before the renderer is rebuilt and restored
        // as the destructor's last step.
        mSavedFrameCounter = gRendererFrameCounter;
        ScratchpadStack::Reset();
        MicroprogramCache::Reset();
        GraphicsPath::Get().Reset();
        HwRenderer::Create();
    }
    ~LitRoomGoldenTest() override
    {
        // Init may have failed or never been reached, so only an initialised renderer is shut
        // down. A new one is then created over the reset graphics path for whatever test runs
        // next.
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

    // Polls a fixed number of times instead of waiting for a condition, so every run does the same
    // amount of host work. It is used after Init and again between EndFrame and the read-back.
    static void Settle()
    {
        for (int i = 0; i < 4000; ++i)
        {
            HostPoll();
        }
    }

    // As members, these guards are constructed before the constructor's body and destroyed after
    // the destructor's, so they also cover the rebuilding of the renderer at both ends.
    TimeGuard mTime;
    HostSettingsGuard mSettings;
    SystemReportCapture mReports;
    uint32_t mSavedFrameCounter;
};

} // namespace

// A box room seen from its open side: a warm omni light in the back left corner, a blue spot shining down on the
// right of the floor and a dim directional light from behind the eye. Each tile takes the ambient cube the lighting
// manager gives it, so the picture shows how the static lights fall off across the room.
TEST_F(LitRoomGoldenTest, ARoomLitByAnOmniASpotAndADirectionalLight)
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

    LightingManager manager;
    OmniLight* omni = MakeHeld<OmniLight>();
    omni->mDiffuse = Colour(255, 150, 60);
    omni->SetIntensity(4.0f, 1);
    omni->SetTranslation(-2.0f, 6.5f, 1.0f);
    SpotLight* spot = MakeHeld<SpotLight>();
    spot->mDiffuse = Colour(80, 140, 255);
    spot->SetConeAngle(80.0f, 1);
    spot->SetHotspotAngle(30.0f, 1);
    spot->SetIntensity(8.0f, 1);
    spot->SetLookAt(Vector3(0, 0, -1), Vector3(1.8f, 5.0f, 2.4f), Vector3(0, 1, 0));
    DirectionalLight* sun = MakeHeld<DirectionalLight>();
    sun->mDiffuse = Colour(110, 110, 120);
    sun->SetIntensity(1.0f, 1);
    Vector3 sunDirection(0.3f, 1.0f, -0.5f);
    // The vector as written is about 1.16 long, so it is brought to unit length before it serves
    // as a viewing direction.
    sunDirection.Normalise();
    sun->SetLookAt(sunDirection, Vector3(0, 0, 0), Vector3(0, 0, 1));
    for (Light* light : {static_cast<Light*>(omni), static_cast<Light*>(spot), static_cast<Light*>(sun)})
    {
        light->SetVisible(true);
        manager.AddObject(light);
        // The test gives up its own reference here, so from now on the manager keeps the light
        // alive, until RemoveAllObjects at the end.
        light->Release();
    }
    RenderView view;
    // Comes after all three lights have been added and made visible, and before the first
    // LightDrawable call.
    manager.AssignLights(&view);

    // x from -3 to 3, depth y from 2 to 8, z from -1.5 to 2.5.
    const Face faces[] = {
        {Vector3(-3, 2, -1.5f), Vector3(6, 0, 0), Vector3(0, 6, 0), Vector3(0, 0, 1)},  // floor
        {Vector3(-3, 8, -1.5f), Vector3(6, 0, 0), Vector3(0, 0, 4), Vector3(0, -1, 0)}, // back wall
        {Vector3(-3, 2, -1.5f), Vector3(0, 6, 0), Vector3(0, 0, 4), Vector3(1, 0, 0)},  // left wall
        {Vector3(3, 2, -1.5f), Vector3(0, 6, 0), Vector3(0, 0, 4), Vector3(-1, 0, 0)},  // right wall
    };

    renderer->BeginFrame();
    RenderTarget* target = renderer->GetFrameBuffer(0);
    renderer->Clear(1, 0xFF000000, 1, 1.0f);
    renderer->ResetRenderState();
    renderer->SetCamera(kCamera3D);
    Matrix4x4 projection;
    // The aspect of 2 matches the 128 by 64 frame, and the planes at 0.5 and 100 enclose the
    // room's depth of 2 to 8.
    projection.SetPerspectiveFov(90.0f, 2.0f, 0.5f, 100.0f);
    renderer->SetProjectionMatrix(projection);
    renderer->SetViewMatrix(Matrix4x4::Identity);
    renderer->SetWorldMatrixScaled(Matrix4x4::Identity);
    HwLayer layer(kBlendWrite, 0, 1, kCompareLessEqual, nullptr, 0, 0, 0);
    layer.mLightingMode = kLightingCubic;
    std::vector<std::unique_ptr<VertexArray>> quads;
    for (const Face& face : faces)
    {
        for (int i = 0; i < kTiles; ++i)
        {
            for (int j = 0; j < kTiles; ++j)
            {
                // Tile 3 runs from 0.375 to 0.5, which on the floor is x from -0.75 to 0. Eighths
                // are exact in a float, so neighbouring tiles share identical edges and leave no
                // cracks.
                const float a0 = float(i) / kTiles;
                const float a1 = float(i + 1) / kTiles;
                const float b0 = float(j) / kTiles;
                const float b1 = float(j + 1) / kTiles;
                // Strip order: the corners zigzag across the tile, so the two triangles share the
                // edge between the second and third corners.
                const Vector3 corners[4] = {
                    face.mCorner + face.mAlong * a0 + face.mUp * b0,
                    face.mCorner + face.mAlong * a0 + face.mUp * b1,
                    face.mCorner + face.mAlong * a1 + face.mUp * b0,
                    face.mCorner + face.mAlong * a1 + face.mUp * b1,
                };
                Box bounds = Box::Empty;
                for (const Vector3& corner : corners)
                {
                    const Vector3 inside = corner + face.mNormal * kTileThickness;
                    bounds.Extend(Box(corner, corner));
                    bounds.Extend(Box(inside, inside));
                }
                LitDrawable tile(bounds);
                manager.LightDrawable(&tile);
                renderer->SetObjectBounds(bounds);
                HwRenderer::SetObjectLights(tile.GetLightInfo().mAmbient, bounds, tile.GetLightInfo().mLightSlots,
                                            false, true);
                renderer->ApplyBlendMode(layer);
                // The arrays are kept until the test ends, so they outlive any drawing still
                // pending when the loop moves on.
                quads.push_back(MakeQuad(corners, face.mNormal));
                renderer->DrawArray(kPrimitiveTriangleStrip, quads.back().get(), 0, 0);
            }
        }
    }
    renderer->EndFrame();
    Settle();

    const GsPicture picture = ReadTargetPicture(*target);
    ExpectGolden("lighting/lit_room", picture, 2, 0.01);
    GraphicsPath& path = GraphicsPath::Get();
    EXPECT_EQ(path.GetVif1().GetErrorCount(), 0u);
    EXPECT_EQ(path.GetGs().GetErrorCount(), 0u);
    for (const std::string& report : SystemReportCapture::Reports())
    {
        ADD_FAILURE() << report;
    }
    manager.RemoveAllObjects();
}
