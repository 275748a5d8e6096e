/*
 * Checks the objects that put a mesh resource into the scene: one draws its resource at the
 * identity matrix, the other draws a list of placements through one instanced call. Logging meshes
 * serve as the resources; they write calls to mLog and keep the last draw record, which lets a
 * test inspect what the object filled in. The renderer and the global context are shared by all
 * tests, so the fixture saves the distance scale and writes it back, and the derived fixture sets
 * up its own camera.
 */
#include "mesh/static/StaticMesh.h"

#include "core/object/AttributeRecord.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectDatabase.h"
#include "mesh/MeshLibrary.h"
#include "mesh/drawable/RenderView.h"
#include "render/core/HwRenderer.h"
#include "tests/mesh/MeshTestSupport.h"
#include "tests/mesh/static/LoggingStaticMesh.h"
#include "tests/support/Held.h"
#include "tests/support/RenderHooksGuard.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace
{
using Log = std::vector<std::string>;

Matrix4x4 Translation(float x, float y, float z)
{
    Matrix4x4 m = Matrix4x4::Identity;
    m.SetTranslation(Vector3(x, y, z));
    return m;
}

// The registry hooks capture nothing, so they need a list outside the fixture. It outlives each
// test, which is why the fixture empties it at both ends.
std::vector<DrawableObject*> gRegistered;

class StaticMeshTest : public ::testing::Test
{
protected:
    // Both guards come first among the members, so they exist before the constructor body
    // registers classes and are destroyed after all the other members of this fixture.
    RenderHooksGuard mHooks;
    CreateFunctionGuard mCreate;

    StaticMeshTest()
    {
        RegisterMesh();
        ClassRegistry::RegisterClass(&LoggingStaticMesh::StaticClassDescriptor);
        gRegistered.clear();
        mSavedScale = HwRenderer::Get()->GetDistanceScale();
    }
    ~StaticMeshTest() override
    {
        // The renderer lives on after the test; a scale left at 2 would double the visible range
        // seen by later tests.
        HwRenderer::Get()->SetDistanceScale(mSavedScale);
        gRegistered.clear();
    }

    template <typename T>
    Held<T> Create(const char* className)
    {
        SendCreateCallback create(nullptr);
        return Held<T>(RttiCast<T>(ClassRegistry::CreateObjectByName(className, create)));
    }

    Held<LoggingStaticMesh> Mesh(const char* tag)
    {
        Held<LoggingStaticMesh> mesh = Create<LoggingStaticMesh>("LoggingStaticMesh");
        mesh->mTag = tag;
        // The mesh writes through this pointer. mLog belongs to the fixture and so outlasts the
        // meshes a test holds in its local variables.
        mesh->mLog = &mLog;
        return mesh;
    }

    MeshWorldStateGuard mGuard;
    Log mLog;
    RenderView mView;
    float mSavedScale = 1.0f;
};

TEST_F(StaticMeshTest, WithoutAResourceItDrawsNothingAndReportsTheFallbacks)
{
    Held<StaticMesh> object = Create<StaticMesh>("StaticMesh");
    ASSERT_NE(object.Get(), nullptr);
    Array<DrawRecord> records;
    object->AddToDrawList(&mView, records);
    object->Draw(&mView);
    object->DrawForShadow(&mView);
    EXPECT_EQ(records.GetCount(), 0);
    Box bounds;
    object->GetBounds(bounds);
    // Without a resource there is no mesh to measure, so a box from -1 to 1 stands in and callers
    // still receive valid bounds.
    EXPECT_EQ(bounds.mMin, Vector3(-1.0f, -1.0f, -1.0f));
    EXPECT_EQ(bounds.mMax, Vector3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(object->GetRenderState(), &DrawableRenderState::GetDefault());
    // The render state belongs to the resource. With none set there is only the shared default,
    // and the call reports failure.
    EXPECT_FALSE(object->SetSortOrder(3));
    // No resource means no distance limit, so even a point whose squared distance overflows a
    // float counts as in range.
    EXPECT_TRUE(object->IsInVisibleRange(Vector3(1e30f, 0.0f, 0.0f)));
    // The class name stands in until the object has a name of its own.
    EXPECT_STREQ(object->GetName().GetText(), "StaticMesh");
    EXPECT_TRUE(object->SetName(String("Rock")));
    EXPECT_STREQ(object->GetName().GetText(), "Rock");
}

TEST_F(StaticMeshTest, TheResourceDrawsAtTheIdentityWithItsOwnBounds)
{
    Held<LoggingStaticMesh> mesh = Mesh("m");
    mesh->mBounds = Box(Vector3(5.0f, 5.0f, 5.0f), Vector3(6.0f, 6.0f, 6.0f));
    Held<StaticMesh> object = Create<StaticMesh>("StaticMesh");
    StaticMeshResource* resource = mesh.Get();
    object->SetResource(resource, 0);
    object->Draw(&mView);
    ASSERT_EQ(mLog, Log{"m: draw"});
    const DrawRecord& record = mesh->mLastRecord;
    EXPECT_EQ(record.mWorldMatrix, Matrix4x4::Identity);
    EXPECT_EQ(record.mBounds.mMin, Vector3(5.0f, 5.0f, 5.0f));
    // The record points at the object's light info and holds no copy, so the object must stay
    // alive for as long as the record is in use.
    EXPECT_EQ(record.mLightInfo, &object->GetLightInfo());
    EXPECT_EQ(record.mClipFlags, DrawRecord::kAllClipPlanes);
    EXPECT_EQ(record.mDrawable, nullptr);

    Array<DrawRecord> records;
    object->AddToDrawList(&mView, records);
    ASSERT_EQ(records.GetCount(), 1);
    EXPECT_EQ(records[0].mResource, static_cast<DrawableObjectResource*>(resource));
    EXPECT_EQ(records[0].mLightInfo, &object->GetLightInfo());
}

TEST_F(StaticMeshTest, OnlyAShadowMeshDrawsForShadowsAndWithoutLights)
{
    Held<LoggingStaticMesh> mesh = Mesh("m");
    Held<LoggingStaticMesh> shadow = Mesh("s");
    Held<StaticMesh> object = Create<StaticMesh>("StaticMesh");
    StaticMeshResource* resource = mesh.Get();
    object->SetResource(resource, 0);
    object->DrawForShadow(&mView);
    // A mesh without a shadow mesh casts nothing; it does not fall back to drawing itself.
    EXPECT_TRUE(mLog.empty());
    StaticMeshResource* shadowMesh = shadow.Get();
    // The shadow mesh is set on the resource, not on the object, and the object picks it up at its
    // next shadow draw without being told. The log then holds only "s", so the visible mesh stays
    // out of the shadow pass.
    mesh->SetShadowMesh(shadowMesh, 0);
    object->DrawForShadow(&mView);
    EXPECT_EQ(mLog, Log{"s: draw"});
    EXPECT_NE(shadow->mLastRecord.mLightInfo, &object->GetLightInfo());
}

TEST_F(StaticMeshTest, TheVisibleRangeScalesWithTheRendererUnlessUnlimited)
{
    Held<LoggingStaticMesh> mesh = Mesh("m");
    Held<StaticMesh> object = Create<StaticMesh>("StaticMesh");
    StaticMeshResource* resource = mesh.Get();
    object->SetResource(resource, 0);
    HwRenderer::Get()->SetDistanceScale(2.0f);
    struct Case
    {
        float maximum;
        float x; // the point's distance past the bounds' x = 1 face
        bool inRange;
    };
    // The limit is the maximum times the renderer's scale: 50 * 2 = 100, so 99 is in range and
    // exactly 100 is already out. A maximum of -1 or FLT_MAX means no limit; scaling the -1 like
    // an ordinary value would give -2 and reject every point.
    const Case cases[] = {
        {50.0f, 99.0f, true},
        {50.0f, 100.0f, false},
        {-1.0f, 1e6f, true},
        {FLT_MAX, 1e6f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.maximum << " at " << c.x);
        String text;
        // Nine significant digits are enough for a float to survive the trip through text
        // unchanged, so FLT_MAX arrives as exactly FLT_MAX.
        text.Format("%.9g", double(c.maximum));
        ASSERT_TRUE(mesh->SetAttributeText("Visibility.Maximum visible distance", text));
        // 0.5 lies inside the box in y and z, so the distance to the bounds is c.x alone.
        EXPECT_EQ(object->IsInVisibleRange(Vector3(1.0f + c.x, 0.5f, 0.5f)), c.inRange);
    }
}

TEST_F(StaticMeshTest, AllObjectsOfOneResourceShareItsRenderState)
{
    Held<LoggingStaticMesh> mesh = Mesh("m");
    Held<StaticMesh> first = Create<StaticMesh>("StaticMesh");
    Held<StaticMesh> second = Create<StaticMesh>("StaticMesh");
    StaticMeshResource* resource = mesh.Get();
    first->SetResource(resource, 0);
    second->SetResource(resource, 0);
    // A sort order set through one object changes the resource's state and with it every object
    // using that resource, so it cannot serve as a setting for a single object.
    EXPECT_TRUE(first->SetSortOrder(3));
    EXPECT_EQ(second->GetRenderState()->GetSortOrder(), 3u);
}

TEST_F(StaticMeshTest, TheRegistryHoldsTheObjectWhileItIsInADatabase)
{
    DrawableRegistryHooks hooks;
    hooks.mAdd = [](VisibilitySystem*, DrawableObject* d) { gRegistered.push_back(d); };
    hooks.mRemove = [](VisibilitySystem*, DrawableObject* d) { std::erase(gRegistered, d); };
    // The hooks and the system pointer have to be in place before AddObject, because that call is
    // what triggers the add hook.
    SetDrawableRegistryHooks(hooks);
    // The registry is only named here; the hooks never look inside it.
    alignas(16) static char systemStandIn[16];
    // The buffer is static, so its address stays valid even if the global context still holds it
    // after the test body has returned.
    gGlobalContext.mVisibilitySystem = reinterpret_cast<VisibilitySystem*>(systemStandIn);
    ObjectDatabase database;
    Held<StaticMesh> object = Create<StaticMesh>("StaticMesh");
    database.AddObject(object.Get());
    ASSERT_EQ(gRegistered.size(), 1u);
    EXPECT_EQ(gRegistered[0], static_cast<DrawableObject*>(object.Get()));
    // The list stores bare pointers, so leaving the database must take the object out again before
    // its last holder lets go.
    database.RemoveObject(object.Get());
    EXPECT_TRUE(gRegistered.empty());
}

// The renderer looks from the origin along +y through a 90-degree frustum from 1 to 100.
class MultiStaticMeshInstanceTest : public StaticMeshTest
{
protected:
    MultiStaticMeshInstanceTest()
    {
        HwRenderer* renderer = HwRenderer::Create();
        Matrix4x4 projection;
        // The window reaches 1 to each side at a near distance of 1, which is 45 degrees each way
        // and gives the 90-degree view.
        projection.SetPerspective(-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 100.0f);
        renderer->SetCamera(kCamera3D);
        renderer->SetProjectionMatrix(projection);
        renderer->SetViewMatrix(Matrix4x4::Identity);
    }
    // Runs before the base destructor, so the saved distance scale is written to whichever
    // renderer is current after this call.
    ~MultiStaticMeshInstanceTest() override { HwRenderer::Create(); }

    // A placement `y` units ahead of the camera, or behind it for negative `y`.
    static StaticMeshResource::Instance Placement(float y)
    {
        StaticMeshResource::Instance instance;
        instance.mWorldMatrix = Translation(0.0f, y, 0.0f);
        // Any start value other than -1 will do here, since -1 is the mark that Draw writes on
        // placements outside the view.
        instance.mClipFlags = 63;
        return instance;
    }
};

TEST_F(MultiStaticMeshInstanceTest, OutsidePlacementsAreMarkedAndLeftOutOfTheOneInstancedDraw)
{
    Held<LoggingStaticMesh> mesh = Mesh("m");
    // Half a unit each way keeps the box at 10 between 9.5 and 10.5, wholly inside the frustum, so
    // only the placement behind the camera is dropped.
    mesh->mBounds = Box(Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f));
    Held<MultiStaticMeshInstance> object = Create<MultiStaticMeshInstance>("MultiStaticMeshInstance");
    StaticMeshResource* resource = mesh.Get();
    object->SetResource(resource, 0);
    object->GetInstances().Add(Placement(10.0f));
    object->GetInstances().Add(Placement(-10.0f));
    object->GetInstances().Add(Placement(20.0f));
    object->Draw(&mView);
    // The indices refer to the full placement array: entry 1 is skipped and the others are not
    // renumbered.
    EXPECT_EQ(mLog, Log{"m: list 0 2"});
    EXPECT_EQ(int32_t(object->GetInstances()[1].mClipFlags), -1);
    EXPECT_NE(int32_t(object->GetInstances()[0].mClipFlags), -1);

    mLog.clear();
    for (StaticMeshResource::Instance& instance : object->GetInstances())
    {
        instance.mWorldMatrix = Translation(0.0f, -10.0f, 0.0f);
    }
    object->Draw(&mView);
    // With every placement behind the camera the call is still made, with an empty list, so a
    // resource has to accept a count of zero.
    EXPECT_EQ(mLog, Log{"m: list"});
}

TEST_F(MultiStaticMeshInstanceTest, TheBoundsAreTheDesignersBoxAndTheDrawListEntryIsTheMeshOnce)
{
    Held<LoggingStaticMesh> mesh = Mesh("m");
    Held<MultiStaticMeshInstance> object = Create<MultiStaticMeshInstance>("MultiStaticMeshInstance");
    StaticMeshResource* resource = mesh.Get();
    object->SetResource(resource, 0);
    object->GetInstances().Add(Placement(10.0f));
    object->GetInstances().Add(Placement(20.0f));
    Box bounds;
    object->GetBounds(bounds);
    // The placements at 10 and 20 do not enter into the bounds, which stay infinite until someone
    // sets the box.
    EXPECT_EQ(bounds.mMax, Box::Infinite.mMax);
    Array<DrawRecord> records;
    object->AddToDrawList(&mView, records);
    EXPECT_EQ(records.GetCount(), 1);
}
TEST_F(MultiStaticMeshInstanceTest, PlacementListsAreEqualOnlyWhenEveryPlacementMatches)
{
    Held<MultiStaticMeshInstance> a = Create<MultiStaticMeshInstance>("MultiStaticMeshInstance");
    Held<MultiStaticMeshInstance> b = Create<MultiStaticMeshInstance>("MultiStaticMeshInstance");
    // The record describes the attribute for the class, so the one found through a can compare a
    // with b.
    AttributeRecord* instances = a->FindAttribute("General.Instances");
    ASSERT_NE(instances, nullptr);
    for (MultiStaticMeshInstance* object : {a.Get(), b.Get()})
    {
        object->GetInstances().Add(Placement(10.0f));
        object->GetInstances().Add(Placement(20.0f));
    }
    EXPECT_TRUE(instances->ValuesEqual(a.Get(), b.Get()));
    struct Change
    {
        const char* name;
        void (*apply)(StaticMeshResource::Instance& instance);
    };
    // Each entry alters one field, and it is applied to the last placement, so a comparison that
    // looked only at the first placement or skipped a field would be caught.
    const Change changes[] = {
        {"matrix", [](StaticMeshResource::Instance& i) { i.mWorldMatrix(3, 0) = 1.0f; }},
        {"colour", [](StaticMeshResource::Instance& i) { i.mColor = 0xFF00FF00u; }},
        {"clip flags", [](StaticMeshResource::Instance& i) { i.mClipFlags = 1; }},
    };
    for (const Change& change : changes)
    {
        SCOPED_TRACE(change.name);
        StaticMeshResource::Instance saved = b->GetInstances()[1];
        change.apply(b->GetInstances()[1]);
        EXPECT_FALSE(instances->ValuesEqual(a.Get(), b.Get()));
        // Without restoring the copy, the first difference would remain and the later cases would
        // pass whatever they changed.
        b->GetInstances()[1] = saved;
    }
    // The one placement left in b still equals the first of a, so only the count can tell the
    // lists apart.
    b->GetInstances().SetCount(1);
    EXPECT_FALSE(instances->ValuesEqual(a.Get(), b.Get()));
}
} // namespace
