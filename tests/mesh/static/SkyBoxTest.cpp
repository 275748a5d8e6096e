/*
 * Exercises the sky box without rendering a frame: the geometry and texture coordinates of its
 * faces, the scale that makes the cube meet the far plane, the matrix it draws with, and when its
 * face records are built. Changing a material or the height marks the box as not built, and the
 * next draw builds it again. The fixture clears the static camera query before each test and puts
 * the former one back afterwards, so a test that installs a query does not affect the next.
 */
#include "mesh/static/SkyBox.h"

#include "base/math/ConvexVolume.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "mesh/MeshLibrary.h"
#include "mesh/drawable/RenderView.h"
#include "render/material/Material.h"
#include "render/vertex/IndexArray.h"
#include "render/vertex/VertexArray.h"
#include "tests/mesh/MeshTestSupport.h"
#include "tests/support/Held.h"
#include "tests/support/RenderHooksGuard.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Compares with gtest's float tolerance of a few units in the last place, which also treats -0 and
// 0 as equal, so rotated axes need no exact sign of zero.
void ExpectVector(const Vector3& actual, const Vector3& expected)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
}

class SkyBoxTest : public ::testing::Test
{
protected:
    RenderHooksGuard mHooks;
    CreateFunctionGuard mCreate;

    SkyBoxTest()
    {
        // Registration comes first because Create looks classes up by name in the registry.
        RegisterMesh();
        mSavedQuery = SkyBox::SetActiveCameraQuery(nullptr);
    }
    // The destructor body runs before the guards are destroyed, so the query is restored while
    // they still hold.
    ~SkyBoxTest() override { SkyBox::SetActiveCameraQuery(mSavedQuery); }

    template <typename T>
    Held<T> Create(const char* className)
    {
        SendCreateCallback create(nullptr);
        return Held<T>(RttiCast<T>(ClassRegistry::CreateObjectByName(className, create)));
    }

    MeshWorldStateGuard mGuard;
    SkyBox::ActiveCameraQuery mSavedQuery = nullptr;
};

TEST_F(SkyBoxTest, TheFrontFaceOfTheDefaultHeightIsAClosedCubeSide)
{
    Vector3 positions[4];
    Vector2 coordinates[4];
    // The front face lies in the plane x = -1. Vertices 0 and 1 form its upper edge, 2 and 3 its
    // lower edge, which the height tests below rely on.
    SkyBox::ComputeFace(SkyBox::Front, SkyBox::kDefaultHeight, 256.0f, positions, coordinates);
    ExpectVector(positions[0], Vector3(-1, -1, 1));
    ExpectVector(positions[1], Vector3(-1, 1, 1));
    ExpectVector(positions[2], Vector3(-1, 1, -1));
    ExpectVector(positions[3], Vector3(-1, -1, -1));
}

TEST_F(SkyBoxTest, TheHeightLowersTheSidesAndTheBottomTogether)
{
    struct Case
    {
        float height;
        float lowerEdge; // the side faces' lower edge and the bottom face's level
    };
    // The lower edge is 1 - 2 * height / 100 with the height held to 0..100: 50 gives 1 - 1 = 0,
    // while -20 acts as 0 and gives 1, and 150 acts as 100 and gives -1.
    const Case cases[] = {{100.0f, -1.0f}, {50.0f, 0.0f}, {0.0f, 1.0f}, {-20.0f, 1.0f}, {150.0f, -1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.height);
        Vector3 positions[4];
        Vector2 coordinates[4];
        for (int face : {SkyBox::Front, SkyBox::Right, SkyBox::Back, SkyBox::Left})
        {
            SkyBox::ComputeFace(face, c.height, 256.0f, positions, coordinates);
            EXPECT_FLOAT_EQ(positions[0].z, 1.0f);
            EXPECT_FLOAT_EQ(positions[2].z, c.lowerEdge);
            EXPECT_FLOAT_EQ(positions[3].z, c.lowerEdge);
        }
        SkyBox::ComputeFace(SkyBox::Bottom, c.height, 256.0f, positions, coordinates);
        for (const Vector3& p : positions)
        {
            EXPECT_FLOAT_EQ(p.z, c.lowerEdge);
        }
        // The top keeps its level at every height.
        SkyBox::ComputeFace(SkyBox::Top, c.height, 256.0f, positions, coordinates);
        EXPECT_FLOAT_EQ(positions[0].z, 1.0f);
    }
}

TEST_F(SkyBoxTest, TextureCoordinatesStayHalfATexelInsideTheEdges)
{
    Vector3 positions[4];
    Vector2 coordinates[4];
    SkyBox::ComputeFace(SkyBox::Top, 100.0f, 128.0f, positions, coordinates);
    // Half a texel of a 128-texel face is 0.5 / 128 = 0.00390625, and the far edge is 1 -
    // 0.00390625 = 0.99609375. Both are exact in binary, so plain equality holds.
    EXPECT_EQ(coordinates[0].x, 0.00390625f);
    EXPECT_EQ(coordinates[0].y, 0.00390625f);
    EXPECT_EQ(coordinates[2].x, 0.99609375f);
    EXPECT_EQ(coordinates[2].y, 0.99609375f);
    EXPECT_EQ(coordinates[1].x, 0.99609375f);
    EXPECT_EQ(coordinates[3].y, 0.99609375f);
}

TEST_F(SkyBoxTest, TheCubeEndsAtTheFarPlaneAroundTheCamera)
{
    ConvexVolume volume;
    volume.mOrigin = Vector3(10.0f, 20.0f, 30.0f);
    // The plane y = 21, one unit ahead of the origin. It is there to show that the scale comes
    // from the other plane.
    volume.mPlanes.Add(Vector4(0.0f, 1.0f, 0.0f, -21.0f));
    // Facing back towards the camera, 1000 ahead of it along y.
    volume.mPlanes.Add(Vector4(0.0f, -1.0f, 0.0f, 1020.0f));
    // Until the volume says it uses a far plane, its planes are ignored and the scale stays 1, the
    // same answer as for no volume at all.
    EXPECT_FLOAT_EQ(SkyBox::FarPlaneScale(&volume), 1.0f);
    volume.mUseFarPlane = 1;
    // The cube's corners are sqrt(3) times as far from the centre as its faces. With the far plane
    // 1020 - 20 = 1000 away, the scale is 1000 / 1.73205 = 577.35, which puts the corners 1000
    // from the camera.
    EXPECT_NEAR(SkyBox::FarPlaneScale(&volume), 577.35f, 0.01f);
    EXPECT_FLOAT_EQ(SkyBox::FarPlaneScale(nullptr), 1.0f);

    Held<SkyBox> sky = Create<SkyBox>("SkyBox");
    ASSERT_NE(sky.Get(), nullptr);
    // A node scaled by 3 and moved elsewhere: the draw keeps only its axes' directions.
    Matrix4x4 node = Matrix4x4::Identity;
    node.SetRow3(0, Vector3(0.0f, 3.0f, 0.0f));
    node.SetRow3(1, Vector3(-3.0f, 0.0f, 0.0f));
    node.SetRow3(2, Vector3(0.0f, 0.0f, 3.0f));
    node.SetRow3(3, Vector3(-50.0f, 0.0f, 0.0f));
    sky->SetLocalTransform(node);
    RenderView view;
    view.mViewVolume = &volume;
    const Matrix4x4 m = sky->ComputeDrawMatrix(&view);
    const float s = SkyBox::FarPlaneScale(&volume);
    // Row 0 was (0, 3, 0): it is brought to unit length and multiplied by the far-plane scale, so
    // the node's own scale of 3 is gone. The translation is the volume's origin instead of the
    // node's -50.
    ExpectVector(m.GetRow3(0), Vector3(0.0f, s, 0.0f));
    ExpectVector(m.GetRow3(1), Vector3(-s, 0.0f, 0.0f));
    ExpectVector(m.GetRow3(2), Vector3(0.0f, 0.0f, s));
    ExpectVector(m.GetRow3(3), volume.mOrigin);
    EXPECT_EQ(m(3, 3), 1.0f);

    // Without a far plane the unit cube sits around the camera.
    volume.mUseFarPlane = 0;
    ExpectVector(sky->ComputeDrawMatrix(&view).GetRow3(1), Vector3(-1.0f, 0.0f, 0.0f));
}

TEST_F(SkyBoxTest, OnlyFacesWithAMaterialAreBuiltAsTwoTrianglesOfFourVertices)
{
    Held<SkyBox> sky = Create<SkyBox>("SkyBox");
    Held<Material> top = Create<Material>("Material");
    sky->SetMaterial(SkyBox::Top, top.Get());
    sky->Rebuild();
    // The array has an entry for every face, with or without a material, so a face number can be
    // used directly as its index.
    ASSERT_EQ(sky->GetFaces().GetCount(), SkyBox::FaceCount);
    for (int face = 0; face < SkyBox::FaceCount; ++face)
    {
        SCOPED_TRACE(face);
        const MaterialPrimitiveInfo& record = sky->GetFaces()[face];
        if (face != SkyBox::Top)
        {
            EXPECT_EQ(record.mMaterial, nullptr);
            EXPECT_EQ(record.mVertexArray, nullptr);
            EXPECT_EQ(record.mIndexArray, nullptr);
            continue;
        }
        EXPECT_EQ(record.mMaterial, top.Get());
        EXPECT_EQ(record.mPrimitiveType, 3);
        ASSERT_NE(record.mVertexArray, nullptr);
        ASSERT_NE(record.mIndexArray, nullptr);
        EXPECT_EQ(record.mVertexArray->GetVertexCount(), 4);
        const float* position = reinterpret_cast<const float*>(record.mVertexArray->GetStream(kVertexStreamPosition));
        ASSERT_NE(position, nullptr);
        // Vertex 0 of the top: A - D + B = (0, 0, 1) - (0, 1, 0) + (1, 0, 0).
        EXPECT_EQ(position[0], 1.0f);
        EXPECT_EQ(position[1], -1.0f);
        EXPECT_EQ(position[2], 1.0f);
        // Both triangles share the diagonal from vertex 0 to vertex 2 and run the same way round,
        // so the two halves of the face point to the same side.
        const uint16_t expected[6] = {0, 2, 1, 0, 3, 2};
        ASSERT_EQ(record.mIndexArray->GetIndexCount(), 6);
        EXPECT_EQ(std::memcmp(record.mIndexArray->GetIndices(), expected, sizeof(expected)), 0);
    }
}

TEST_F(SkyBoxTest, AnyChangeOfHeightOrMaterialRebuildsAtTheNextDraw)
{
    Held<SkyBox> sky = Create<SkyBox>("SkyBox");
    RenderView view;
    // The first draw builds the records even though no face has a material yet.
    sky->Draw(&view);
    EXPECT_TRUE(sky->IsBuilt());
    Held<Material> top = Create<Material>("Material");
    sky->SetMaterial(SkyBox::Top, top.Get());
    EXPECT_FALSE(sky->IsBuilt());
    sky->Draw(&view);
    EXPECT_TRUE(sky->IsBuilt());
    // Setting the height as attribute text must drop the built state just as SetMaterial does, or
    // the old geometry would go on being drawn.
    ASSERT_TRUE(sky->SetAttributeText("General.Height", String("50")));
    EXPECT_FALSE(sky->IsBuilt());
    EXPECT_EQ(sky->GetHeight(), 50.0f);
}

// Kept outside the test because the query lambda captures nothing and has to reach the matrix some
// other way.
Matrix4x4 gCamera;

TEST_F(SkyBoxTest, UpdatesMoveTheNodeToTheActiveCameraWhenThereIsOne)
{
    Held<SkyBox> sky = Create<SkyBox>("SkyBox");
    MsgUpdate update;
    sky->SendMessage(update);
    ExpectVector(sky->GetLocalTransform().GetTranslation(), Vector3(0.0f, 0.0f, 0.0f));

    // Brings the world bounds up to date first, so that finding them out of date below can be put
    // down to the camera update.
    sky->GetWorldBounds();
    gCamera = Matrix4x4::Identity;
    gCamera.SetRow3(3, Vector3(4.0f, 5.0f, 6.0f));
    SkyBox::SetActiveCameraQuery(
        [](ObjectDatabase*, Matrix4x4& world)
        {
            world = gCamera;
            return true;
        });
    sky->SendMessage(update);
    ExpectVector(sky->GetLocalTransform().GetTranslation(), Vector3(4.0f, 5.0f, 6.0f));
    EXPECT_TRUE(sky->AreWorldBoundsOutOfDate());

    // A query that returns false means no active camera: the node stays where the last successful
    // update left it and does not go back to the origin.
    SkyBox::SetActiveCameraQuery([](ObjectDatabase*, Matrix4x4&) { return false; });
    gCamera.SetRow3(3, Vector3(9.0f, 9.0f, 9.0f));
    sky->SendMessage(update);
    ExpectVector(sky->GetLocalTransform().GetTranslation(), Vector3(4.0f, 5.0f, 6.0f));
}
} // namespace
