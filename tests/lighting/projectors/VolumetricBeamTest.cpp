#include "lighting/projectors/VolumetricBeam.h"

#include "base/math/ConvexVolume.h"
#include "core/object/AttributeRecord.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "lighting/projectors/Projector.h"
#include "render/material/Material.h"
#include "render/material/MaterialPrimitiveInfo.h"
#include "render/vertex/IndexArray.h"
#include "render/vertex/VertexArray.h"
#include "tests/lighting/LightingTestSupport.h"
#include "tests/lighting/projectors/ProjectorTestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace
{

// The box [0, size]^3 as a volume: z planes as near and far, the x and y planes as sides.
ConvexVolume BoxVolume(float size)
{
    ConvexVolume volume;
    volume.mUseNearPlane = 1;
    volume.mUseFarPlane = 1;
    for (const Vector4& plane : {Vector4(0, 0, 1, 0), Vector4(0, 0, -1, size), Vector4(1, 0, 0, 0),
                                 Vector4(-1, 0, 0, size), Vector4(0, 1, 0, 0), Vector4(0, -1, 0, size)})
    {
        volume.mPlanes.Add(plane);
    }
    return volume;
}

// The class registry, the reference tracker and the current world as the test found them; a level database and a
// visibility system that lists what it is given.
class VolumetricBeamTest : public LightingTest
{
protected:
    VolumetricBeamTest() : mSaved(gGlobalContext)
    {
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
        mDatabase = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
        gGlobalContext.mVisibilitySystem = &mVisibility;
    }
    ~VolumetricBeamTest() override
    {
        mDatabase->RemoveAllObjects();
        delete mDatabase;
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
        gGlobalContext.Assign(mSaved);
    }

    int CountBeams()
    {
        Array<CoreObject*> beams;
        mDatabase->FindAllObjectsOfClass(&VolumetricBeam::StaticClassDescriptor, beams);
        return beams.GetCount();
    }

    // A visible projector looking along +y from the origin, held by the test.
    static TextureProjector* MakeProjector()
    {
        TextureProjector* projector = MakeHeld<TextureProjector>();
        projector->SetVisible(true);
        EXPECT_TRUE(projector->UpdateProjection());
        // As its initialisation does: the layer prepared once, outside any table.
        (void)projector->PrepareLayer(-1);
        return projector;
    }

    GlobalContext mSaved;
    ObjectDatabase* mDatabase = nullptr;
    ListVisibility mVisibility;
};

} // namespace

TEST(VolumetricBeamSlices, SlicesSitAtTheCentresOfEqualCellsAlongXThenY)
{
    Array<Vector3> vertices;
    Array<uint16_t> indices;
    BuildBeamSlices(BoxVolume(10.0f), 40, 40 * VolumetricBeam::kVerticesPerSlice, vertices, indices);
    // Every slice covers the box's whole section: a square of four corners, two triangles.
    ASSERT_EQ(vertices.GetCount(), 2 * 40 * 4);
    ASSERT_EQ(indices.GetCount(), 2 * 40 * 6);
    struct Case
    {
        const char* name;
        int firstVertex;
        int axis;
        float at;
    } cases[] = {
        {"first x slice", 0, 0, 0.125f},       {"second x slice", 4, 0, 0.375f},
        {"last x slice", 39 * 4, 0, 9.875f},   {"first y slice", 40 * 4, 1, 0.125f},
        {"second y slice", 41 * 4, 1, 0.375f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Box corners = Box::Empty;
        for (int k = 0; k < 4; ++k)
        {
            const Vector3& corner = vertices[c.firstVertex + k];
            EXPECT_NEAR(corner[c.axis], c.at, 1e-4f);
            corners.Extend(Box(corner, corner));
        }
        // Clipped to the box on the two other axes.
        for (int other = 0; other < 3; ++other)
        {
            if (other != c.axis)
            {
                EXPECT_NEAR(corners.mMin[other], 0.0f, 1e-3f);
                EXPECT_NEAR(corners.mMax[other], 10.0f, 1e-3f);
            }
        }
    }
    // Fans from each slice's first corner.
    EXPECT_EQ(indices[6], 4);
    EXPECT_EQ(indices[7], 5);
    EXPECT_EQ(indices[8], 6);
}

TEST(VolumetricBeamSlices, PiecesBeyondTheVertexLimitAreDropped)
{
    Array<Vector3> vertices;
    Array<uint16_t> indices;
    BuildBeamSlices(BoxVolume(10.0f), 40, 10, vertices, indices);
    EXPECT_EQ(vertices.GetCount(), 8);
    EXPECT_EQ(indices.GetCount(), 12);
    BuildBeamSlices(BoxVolume(10.0f), 0, 100, vertices, indices);
    EXPECT_EQ(vertices.GetCount(), 0);
}

TEST_F(VolumetricBeamTest, ActiveMakesOneBeamPerProjectorAndInactiveRemovesIt)
{
    TextureProjector* projector = MakeProjector();
    // Not notified: only the projector changes.
    projector->SetVolumetricActive(true, kAttributeReasonDefault);
    EXPECT_EQ(CountBeams(), 0);
    projector->SetVolumetricSlices(12, kAttributeReasonChange);
    EXPECT_EQ(CountBeams(), 0);
    EXPECT_EQ(projector->mNumSlices, 12u);

    // Outside a level there is nothing to keep a beam in.
    gGlobalContext.mDatabase = nullptr;
    projector->SetVolumetricActive(true, kAttributeReasonChange);
    gGlobalContext.mDatabase = mDatabase;
    EXPECT_EQ(CountBeams(), 0);

    projector->SetVolumetricAlpha(9, kAttributeReasonChange);
    projector->SetVolumetricActive(true, kAttributeReasonChange);
    projector->SetVolumetricActive(true, kAttributeReasonChange);
    ASSERT_EQ(CountBeams(), 1);
    VolumetricBeam* beam = projector->FindVolumetricBeam(mDatabase);
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(beam->GetProjector(), projector);
    EXPECT_EQ(beam->mNumSlices, 12u);
    EXPECT_EQ(beam->mAlpha, 9);
    ASSERT_EQ(mVisibility.mDrawables.size(), 1u);
    EXPECT_EQ(mVisibility.mDrawables[0], static_cast<DrawableObject*>(beam));
    // Later changes reach the beam.
    projector->SetVolumetricSlices(40, kAttributeReasonChange);
    EXPECT_EQ(beam->mNumSlices, 40u);
    Box bounds = Box::Empty;
    beam->GetBounds(bounds);
    const Box& world = projector->GetWorldBox();
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_EQ(bounds.mMin[axis], world.mMin[axis]);
        EXPECT_EQ(bounds.mMax[axis], world.mMax[axis]);
    }

    projector->SetVolumetricActive(false, kAttributeReasonChange);
    EXPECT_EQ(CountBeams(), 0);
    EXPECT_EQ(projector->GetReferenceCount(), 1);
    projector->Release();
}

TEST_F(VolumetricBeamTest, ABeamThatHoldsTheLastReferenceOnItsProjectorRemovesItself)
{
    TextureProjector* projector = MakeProjector();
    projector->SetVolumetricActive(true, kAttributeReasonChange);
    VolumetricBeam* beam = projector->FindVolumetricBeam(mDatabase);
    ASSERT_NE(beam, nullptr);
    // The level lets go of the projector; the beam notices at its next draw.
    projector->Release();
    beam->Draw(nullptr);
    EXPECT_EQ(CountBeams(), 0);
}

TEST_F(VolumetricBeamTest, FortySlicesTakeArraysOf1920VerticesAnd640Indices)
{
    RunningRenderer renderer(64, 64, 1024 * 1024);
    ASSERT_TRUE(renderer.IsStarted());
    RunningRenderer::Settle();
    TextureProjector* projector = MakeProjector();
    projector->SetVolumetricActive(true, kAttributeReasonChange);
    VolumetricBeam* beam = projector->FindVolumetricBeam(mDatabase);
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(beam->mNumSlices, 40u);

    HwRenderer::Get()->BeginFrame();
    beam->Draw(nullptr);
    HwRenderer::Get()->EndFrame();
    RunningRenderer::Settle();

    const MaterialPrimitiveInfo* primitive = beam->GetPrimitive();
    ASSERT_NE(primitive, nullptr);
    ASSERT_NE(primitive->mVertexArray, nullptr);
    ASSERT_NE(primitive->mIndexArray, nullptr);
    EXPECT_EQ(primitive->mVertexArray->GetVertexCount(), 1920);
    EXPECT_EQ(primitive->mIndexArray->GetIndexCount(), 640);
    // The frustum's slices: some pieces, drawn as triangles from the start of the list.
    EXPECT_EQ(primitive->mPrimitiveType, 3);
    EXPECT_EQ(primitive->mFirst, 0);
    EXPECT_GT(primitive->mCount, 0);
    EXPECT_EQ(primitive->mCount % 3, 0);
    // The one layer is the projector's, set for the slices.
    ASSERT_NE(primitive->mMaterial, nullptr);
    ASSERT_EQ(primitive->mMaterial->GetLayerCount(), 1);
    const HwLayer& layer = primitive->mMaterial->GetLayer(0).mState;
    EXPECT_EQ(layer.mAlphaValue, VolumetricBeam::kDefaultAlpha);
    EXPECT_EQ(layer.mCullMode, 0);
    EXPECT_EQ(layer.mTexCoordSource, Projector::kSourceProjection);
    ASSERT_NE(layer.GetTextureMatrix(), nullptr);
    ASSERT_NE(projector->GetLayer().GetTextureMatrix(), nullptr);
    EXPECT_EQ(layer.GetTextureMatrix()->mMatrix, projector->GetLayer().GetTextureMatrix()->mMatrix);

    GraphicsPath& path = GraphicsPath::Get();
    EXPECT_EQ(path.GetVif1().GetErrorCount(), 0u);
    EXPECT_EQ(path.GetGs().GetErrorCount(), 0u);
    for (const std::string& report : SystemReportCapture::Reports())
    {
        ADD_FAILURE() << report;
    }
    projector->SetVolumetricActive(false, kAttributeReasonChange);
    projector->Release();
}
