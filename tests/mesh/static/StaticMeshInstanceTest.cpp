/*
 * Checks how placed instances and their shared mesh resource work together, using a resource that
 * records draw calls instead of rendering them. Instances take bounds, render state and draw
 * distance from the resource and use fallbacks when they have none. The resource can also queue a
 * record or draw a plain array of instances by itself. The distance scale belongs to the shared
 * renderer, so the fixture saves it and restores it after each test.
 */
#include "mesh/static/StaticMeshInstance.h"

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectDatabase.h"
#include "mesh/MeshLibrary.h"
#include "mesh/drawable/RenderView.h"
#include "mesh/static/StaticMeshResource.h"
#include "render/core/HwRenderer.h"
#include "tests/mesh/MeshTestSupport.h"
#include "tests/support/Held.h"
#include "tests/support/RenderHooksGuard.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// A static mesh that keeps every record it is asked to draw (its matrix, bounds and the ambient colour it carries).
class RecordingStaticMesh : public StaticMeshResource
{
    DROVMARK_DECLARE_CLASS(RecordingStaticMesh)

public:
    // Holds copies of the values, because the record arrives by reference and may be reused by the
    // caller once DrawRecord returns.
    struct Drawn
    {
        Matrix4x4 mWorld;
        Box mBounds;
        uint32_t mAmbient;
        uint8_t mFirstProjector;
    };
    uint32_t GetMemorySize() override { return 0; }
    const Box* GetLocalBounds() override { return &mBounds; }
    void DrawRecord(RenderView*, ::DrawRecord& record) override
    {
        // One ambient entry and the first projector slot stand for the whole lighting record; the
        // tests look at no other part of it.
        mDrawn.push_back({record.mWorldMatrix, record.mBounds, record.mLightInfo->mAmbient[5],
                          record.mLightInfo->mProjectorSlots[0]});
    }

    // The three extents differ, so a mix-up of axes would show in the expected corners. Tests may
    // replace the box to give a mesh another shape.
    Box mBounds = Box(Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 2.0f, 3.0f));
    std::vector<Drawn> mDrawn;
};

DROVMARK_DEFINE_CLASS(RecordingStaticMesh, StaticMeshResource) {}

Matrix4x4 Translation(float x, float y, float z)
{
    Matrix4x4 m = Matrix4x4::Identity;
    m.SetTranslation(Vector3(x, y, z));
    return m;
}

class StaticMeshInstanceTest : public ::testing::Test
{
protected:
    RenderHooksGuard mHooks;
    CreateFunctionGuard mCreate;

    StaticMeshInstanceTest()
    {
        RegisterMesh();
        // The recording class is known to this test alone, so it has to be registered here before
        // Create can find it by name.
        ClassRegistry::RegisterClass(&RecordingStaticMesh::StaticClassDescriptor);
        mSavedScale = HwRenderer::Get()->GetDistanceScale();
    }
    ~StaticMeshInstanceTest() override { HwRenderer::Get()->SetDistanceScale(mSavedScale); }

    template <typename T>
    Held<T> Create(const char* className)
    {
        SendCreateCallback create(nullptr);
        return Held<T>(RttiCast<T>(ClassRegistry::CreateObjectByName(className, create)));
    }

    MeshWorldStateGuard mGuard;
    RenderView mView;
    float mSavedScale = 1.0f;
};

TEST_F(StaticMeshInstanceTest, WithoutAResourceItDrawsNothingAndReportsTheFallbacks)
{
    Held<StaticMeshInstance> instance = Create<StaticMeshInstance>("StaticMeshInstance");
    ASSERT_NE(instance.Get(), nullptr);
    const Box* local = instance->GetLocalBounds();
    EXPECT_EQ(local->mMin, Vector3(-1.0f, -1.0f, -1.0f));
    EXPECT_EQ(local->mMax, Vector3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(instance->GetDrawDistance(), -1.0f);
    // Compares addresses: the fallback is the shared default object itself, not an equal copy.
    // That is also why SetRenderState has to refuse below, as there is no resource whose state
    // could take the change.
    EXPECT_EQ(instance->GetRenderState(), &DrawableRenderState::GetDefault());
    EXPECT_FALSE(instance->SetRenderState(DrawableRenderState()));
    Array<DrawRecord> records;
    // All three drawing paths must cope with a missing resource; the list staying empty shows that
    // nothing was queued.
    instance->AddToDrawList(&mView, records);
    instance->Draw(&mView);
    instance->DrawForShadow(&mView);
    EXPECT_TRUE(records.IsEmpty());
}

// The world bounds follow the mesh: bounds read before the resource is set (the unit box) or before it changes are not
// kept.
TEST_F(StaticMeshInstanceTest, WorldBoundsFollowTheResource)
{
    Held<StaticMeshInstance> instance = Create<StaticMeshInstance>("StaticMeshInstance");
    Held<RecordingStaticMesh> first = Create<RecordingStaticMesh>("RecordingStaticMesh");
    Held<RecordingStaticMesh> second = Create<RecordingStaticMesh>("RecordingStaticMesh");
    second->mBounds = Box(Vector3(-2.0f, -2.0f, 0.0f), Vector3(2.0f, 2.0f, 5.0f));
    instance->SetOrientation(Translation(10.0f, 0.0f, 0.0f), 0);
    // Reading the bounds here, before any resource is set, gives the instance a result it must
    // later discard. The fallback box from -1 to 1 moved by 10 starts at x = 9.
    EXPECT_EQ(instance->GetWorldBounds()->mMin, Vector3(9.0f, -1.0f, -1.0f));
    struct Case
    {
        const char* mName;
        StaticMeshResource* mResource;
        Vector3 mMin;
        Vector3 mMax;
    };
    const Case cases[] = {
        {"a mesh", first.Get(), Vector3(10.0f, 0.0f, 0.0f), Vector3(11.0f, 2.0f, 3.0f)},
        {"another mesh", second.Get(), Vector3(8.0f, -2.0f, 0.0f), Vector3(12.0f, 2.0f, 5.0f)},
        {"none", nullptr, Vector3(9.0f, -1.0f, -1.0f), Vector3(11.0f, 1.0f, 1.0f)},
    };
    // One instance goes through the cases in order, so each starts with the bounds of the case
    // before. For the second mesh, x runs from -2 + 10 = 8 to 2 + 10 = 12.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        instance->SetResource(c.mResource, 0);
        Box bounds = Box::Empty;
        instance->GetBounds(bounds);
        EXPECT_EQ(bounds.mMin, c.mMin);
        EXPECT_EQ(bounds.mMax, c.mMax);
    }
}

TEST_F(StaticMeshInstanceTest, CreatedInstancesShareTheResourcesRenderStateAndScaledDistance)
{
    Held<RecordingStaticMesh> mesh = Create<RecordingStaticMesh>("RecordingStaticMesh");
    // Declared after the mesh handle, so the database is destroyed first and the mesh is still
    // held at that point.
    ObjectDatabase database;
    auto* first = RttiCast<StaticMeshInstance>(mesh->CreateInstance(&database, true));
    auto* second = RttiCast<StaticMeshInstance>(mesh->CreateInstance(&database, true));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetResource(), mesh.Get());

    ASSERT_TRUE(first->SetSortOrder(7));
    // The order was set through the first instance and is read through the second, which works
    // because the state lives in the resource.
    EXPECT_EQ(second->GetRenderState()->GetSortOrder(), 7u);

    HwRenderer::Get()->SetDistanceScale(2.0f);
    struct Case
    {
        const char* mDistance;
        float mExpected;
    };
    // A distance of 50 at scale 2 gives 100. The value -1 must come through unscaled; multiplying
    // it would give -2.
    const Case cases[] = {{"50", 100.0f}, {"-1", -1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mDistance);
        ASSERT_TRUE(mesh->SetAttributeText("Visibility.Maximum visible distance", String(c.mDistance)));
        EXPECT_EQ(first->GetDrawDistance(), c.mExpected);
    }
}

TEST_F(StaticMeshInstanceTest, AnAddedRecordCarriesTheLocalBoundsByTheMatrixNotTheGivenBounds)
{
    Held<RecordingStaticMesh> mesh = Create<RecordingStaticMesh>("RecordingStaticMesh");
    Array<DrawRecord> records;
    // Passed as the bounds argument but far from the mesh, so any use of it would show at once.
    // The expected box is the local one moved by 10 along x, from 10 to 11.
    const Box unrelated(Vector3(100.0f, 100.0f, 100.0f), Vector3(200.0f, 200.0f, 200.0f));
    mesh->AddToDrawList(&mView, Translation(10.0f, 0.0f, 0.0f), unrelated, records, nullptr, nullptr);
    ASSERT_EQ(records.GetCount(), 1);
    EXPECT_EQ(records[0].mResource, static_cast<DrawableObjectResource*>(mesh.Get()));
    // The resource queued the record without an instance, so there is no drawable to name.
    EXPECT_EQ(records[0].mDrawable, nullptr);
    EXPECT_EQ(records[0].mBounds.mMin, Vector3(10.0f, 0.0f, 0.0f));
    EXPECT_EQ(records[0].mBounds.mMax, Vector3(11.0f, 2.0f, 3.0f));
}

TEST_F(StaticMeshInstanceTest, InstanceListsDrawInListOrderWithTheirColourAndNoProjectors)
{
    Held<RecordingStaticMesh> mesh = Create<RecordingStaticMesh>("RecordingStaticMesh");
    StaticMeshResource::Instance instances[3];
    for (int i = 0; i < 3; ++i)
    {
        instances[i].mWorldMatrix = Translation(float(i), 0.0f, 0.0f);
        // Red, green, blue, alpha bytes.
        instances[i].mColor = 0x80000000u | uint32_t(i + 1);
    }
    // A count of zero must return without reading the list, which is null here.
    mesh->DrawInstanceList(&mView, instances, nullptr, 0);
    EXPECT_TRUE(mesh->mDrawn.empty());

    // Out of order and with a gap, so the draws must follow the list rather than the array, and
    // instance 1 must be skipped.
    const uint32_t list[] = {2, 0};
    mesh->DrawInstanceList(&mView, instances, list, 2);
    ASSERT_EQ(mesh->mDrawn.size(), 2u);
    EXPECT_EQ(mesh->mDrawn[0].mBounds.mMin, Vector3(2.0f, 0.0f, 0.0f));
    // Red moves from the lowest byte to bits 16 to 23 while alpha stays on top: instance 2 has
    // colour 0x80000003, which becomes 0x80030000.
    EXPECT_EQ(mesh->mDrawn[0].mAmbient, 0x80030000u);
    EXPECT_EQ(mesh->mDrawn[1].mBounds.mMin, Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(mesh->mDrawn[1].mAmbient, 0x80010000u);
    EXPECT_EQ(mesh->mDrawn[1].mFirstProjector, LightingRecord::kEmptySlot);

    // The recorder keeps adding to its list, so the earlier two draws are removed before counting
    // again.
    mesh->mDrawn.clear();
    mesh->DrawInstances(&mView, instances, 3);
    ASSERT_EQ(mesh->mDrawn.size(), 3u);
    // Instance 2 is moved by 2 along x, so its upper corner is (1 + 2, 2, 3).
    EXPECT_EQ(mesh->mDrawn[2].mBounds.mMax, Vector3(3.0f, 2.0f, 3.0f));
}

} // namespace
