/*
 * Covers the geometry node as a whole: its cached world bounds, its visible range, the answers of
 * its drawable part and its notices to the visibility system. TestGeometry counts the reads of its
 * local box, which tells a recomputation from an answer out of the cache. Moves and MsgInit mark
 * the cache out of date, and the next bounds query refreshes it. The recording hooks write to the
 * shared gEvents, which the fixture empties before and after each test. InitProbe serves the last
 * test, on the order in which materials and geometry receive MsgInit.
 */
#include "mesh/drawable/GeometryObject.h"

#include "core/object/ObjectDatabase.h"
#include "mesh/drawable/DrawableRegistry.h"
#include "mesh/drawable/RenderView.h"
#include "render/RenderLibrary.h"
#include "render/material/Material.h"
#include "tests/mesh/MeshTestSupport.h"
#include "tests/support/Held.h"
#include "tests/support/RenderHooksGuard.h"

#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// A geometry node with fixed local bounds that counts how often they are read, so that recomputations show.
class TestGeometry : public GeometryObject
{
    DROVMARK_DECLARE_CLASS(TestGeometry)

public:
    const Box* GetLocalBounds() override
    {
        ++mLocalReads;
        return &mLocal;
    }
    float GetDrawDistance() override { return mDrawDistance; }
    // Hands out the shared default state. A change would have no state of the node's own to go to,
    // so SetRenderState refuses it.
    const DrawableRenderState* GetRenderState() const override { return &DrawableRenderState::GetDefault(); }
    bool SetRenderState(const DrawableRenderState&) override { return false; }

    // The extents differ on each axis, so bounds with swapped or mixed-up axes cannot pass for the
    // right ones.
    Box mLocal = Box(Vector3(-1, -2, -3), Vector3(1, 2, 3));
    float mDrawDistance = kUnlimitedDrawDistance;
    int mLocalReads = 0;
};

DROVMARK_DEFINE_CLASS(TestGeometry, GeometryObject) {}

// Notes, when MsgInit reaches it, what the material's layer summary says: a material set up first has recomputed it.
class InitProbe : public TestGeometry
{
    DROVMARK_DECLARE_CLASS(InitProbe)

public:
    // Takes the reading before Refresh runs, so nothing done there can affect it. The material
    // pointer is used without a check and must be set before the message is sent.
    void OnInitProbe(MsgInit& message)
    {
        mSeenFirstLitLayer = mMaterial->mFirstLitLayer;
        Refresh(message);
    }

    Material* mMaterial = nullptr;
    // Stays -1 until the handler runs, so a message that never arrived cannot pass for the
    // expected layer 0.
    int mSeenFirstLitLayer = -1;
};

DROVMARK_DEFINE_CLASS(InitProbe, TestGeometry)
{
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInitProbe);
}

// What reached the registry hooks, in order.
struct RegistryEvent
{
    // 'a' for an added drawable, 'r' for a removed one, 'b' for changed bounds.
    char kind;
    DrawableObject* drawable;
};
// The hook lambdas capture nothing, so they can reach the list only as a global.
std::vector<RegistryEvent> gEvents;

DrawableRegistryHooks RecordingHooks()
{
    DrawableRegistryHooks hooks;
    hooks.mAdd = [](VisibilitySystem*, DrawableObject* d) { gEvents.push_back({'a', d}); };
    hooks.mRemove = [](VisibilitySystem*, DrawableObject* d) { gEvents.push_back({'r', d}); };
    hooks.mBoundsChanged = [](VisibilitySystem*, DrawableObject* d) { gEvents.push_back({'b', d}); };
    return hooks;
}

class GeometryObjectTest : public ::testing::Test
{
protected:
    GeometryObjectTest()
    {
        gEvents.clear();
        ClassRegistry::RegisterClass(&TestGeometry::StaticClassDescriptor);
        gGlobalContext.mDatabase = mDatabase;
    }
    ~GeometryObjectTest() override
    {
        delete mDatabase;
        gEvents.clear();
    }

    MeshWorldStateGuard mGuard;
    // Deleted in the destructor body, while the guard above still stands. Nodes held by a test
    // body are let go earlier, when that body ends.
    ObjectDatabase* mDatabase = new ObjectDatabase();
};

// A tolerance of 0 demands exact equality, which the tests with plain translations ask for.
void ExpectBox(const Box& box, const Vector3& min, const Vector3& max, float tolerance)
{
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(box.mMin[i], min[i], tolerance) << "min " << i;
        EXPECT_NEAR(box.mMax[i], max[i], tolerance) << "max " << i;
    }
}
} // namespace

TEST_F(GeometryObjectTest, AtTheIdentityTheWorldBoundsAreTheLocalBoundsExactly)
{
    Held<TestGeometry> node(new TestGeometry());
    EXPECT_TRUE(node->AreWorldBoundsOutOfDate()) << "out of date from construction";
    const Box* world = node->GetWorldBounds();
    // Compared without a tolerance: the identity must not bring in any rounding.
    EXPECT_EQ(world->mMin, node->mLocal.mMin);
    EXPECT_EQ(world->mMax, node->mLocal.mMax);
    EXPECT_FALSE(node->AreWorldBoundsOutOfDate());
}

TEST_F(GeometryObjectTest, ARotatedNodeReportsTheEnclosingBoxOfItsRotatedBounds)
{
    Held<TestGeometry> node(new TestGeometry());
    Matrix4x4 turn = Matrix4x4::Identity;
    // The float nearest to pi/2 is slightly off, so its cosine is about -4e-8 and not 0; the
    // comparison below therefore needs its small tolerance.
    turn.SetRotationZ(static_cast<float>(M_PI / 2));
    // Row 3 holds the translation. The turned box runs from -2 to 2 in x, and the shift by 10
    // makes that 8 to 12.
    turn(3, 0) = 10.0f;
    node->SetLocalTransform(turn);
    // Announces the new transform by hand, where SetTranslation in the other tests marks the
    // bounds without a further call.
    node->SetChanged();
    // x and y swap extents under a quarter turn about z; the translation moves x.
    ExpectBox(*node->GetWorldBounds(), Vector3(8, -1, -3), Vector3(12, 1, 3), 1e-5f);
}

TEST_F(GeometryObjectTest, ReadsWithoutAChangeRecomputeNothingAndAnyChangeRecomputes)
{
    Held<TestGeometry> parent(new TestGeometry());
    Held<TestGeometry> child(new TestGeometry());
    ASSERT_TRUE(child->SetHierarchyParent(parent.Get()));
    child->GetWorldBounds();
    child->GetWorldBounds();
    Box bounds;
    child->GetBounds(bounds);
    // The first query read the local box; the second one and GetBounds were answered from the
    // cache.
    EXPECT_EQ(child->mLocalReads, 1);

    child->SetTranslation(5, 0, 0);
    ExpectBox(*child->GetWorldBounds(), Vector3(4, -2, -3), Vector3(6, 2, 3), 0.0f);
    EXPECT_EQ(child->mLocalReads, 2);

    // A change of the parent reaches the child's cache.
    parent->SetTranslation(0, 100, 0);
    // Asked before the next bounds query, which would clear the mark.
    EXPECT_TRUE(child->AreWorldBoundsOutOfDate());
    // The child keeps its own shift of 5 in x and takes on the parent's 100 in y, so -2 to 2
    // becomes 98 to 102.
    ExpectBox(*child->GetWorldBounds(), Vector3(4, 98, -3), Vector3(6, 102, 3), 0.0f);
    EXPECT_EQ(child->mLocalReads, 3);

    // So does MsgInit.
    MsgInit init;
    child->SendMessage(init);
    EXPECT_TRUE(child->AreWorldBoundsOutOfDate());
    // Parts the two nodes before their holders go out of scope, so neither is destroyed while
    // still linked.
    child->SetHierarchyParent(nullptr);
}

TEST_F(GeometryObjectTest, TheDrawDistanceDecidesTheVisibleRangeStrictly)
{
    // The distance is measured from the box, not from its centre. From x = 10.5 the face at x = 1
    // is 9.5 away, which is less than 10; from x = 11 it is exactly 10, which is out. A point
    // inside has distance 0, and 0 < 0 fails. In the FLT_MAX row, comparing squares in float would
    // mean infinity < infinity, which is false, so that limit cannot be decided that way.
    struct Case
    {
        const char* name;
        float distance;
        Vector3 point;
        bool inRange;
    };
    // The local box is (-1, -2, -3) - (1, 2, 3) at the identity.
    const Case cases[] = {
        {"unlimited (-1) from far away", -1.0f, Vector3(1e6f, 0, 0), true},
        {"largest float from far away", FLT_MAX, Vector3(1e30f, 0, 0), true},
        {"zero even from inside the box", 0.0f, Vector3(0, 0, 0), false},
        {"just inside the distance", 10.0f, Vector3(10.5f, 0, 0), true},
        {"exactly at the distance", 10.0f, Vector3(11.0f, 0, 0), false},
        {"beyond the distance", 10.0f, Vector3(20.0f, 0, 0), false},
        {"inside with a positive distance", 0.5f, Vector3(0, 1, 0), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Held<TestGeometry> node(new TestGeometry());
        node->mDrawDistance = c.distance;
        DrawableObject* drawable = node.Get();
        EXPECT_EQ(drawable->IsInVisibleRange(c.point), c.inRange);
    }
}

TEST_F(GeometryObjectTest, TheDrawablePartAnswersForTheWholeNode)
{
    Held<TestGeometry> node(new TestGeometry());
    DrawableObject* drawable = node.Get();
    // The drawable part is only one base of the node and may lie at another address, so RttiCast
    // has to adjust the pointer; static_cast supplies the address to expect.
    EXPECT_EQ(RttiCast<GeometryObject>(drawable), static_cast<GeometryObject*>(node.Get()));
    EXPECT_EQ(RttiCast<WorldNode>(drawable), static_cast<WorldNode*>(node.Get()));
    EXPECT_EQ(RttiCast<DrawableObject>(static_cast<CoreObject*>(node.Get())), drawable);

    node->SetVisible(false);
    EXPECT_FALSE(drawable->IsVisible());
    node->SetVisible(true);
    EXPECT_TRUE(drawable->IsVisible());

    EXPECT_EQ(node->GetDrawStamp(), -1);
    RenderView view;
    view.mDrawStamp = 42;
    // Drawing copies the view's stamp to the node, which holds -1 until its first draw.
    drawable->Draw(&view);
    EXPECT_EQ(node->GetDrawStamp(), 42);

    // Geometry without a state of its own refuses changes.
    EXPECT_FALSE(drawable->SetSortOrder(3));
    EXPECT_EQ(drawable->GetRenderState()->GetSortOrder(), 7u);
}

TEST_F(GeometryObjectTest, WithoutAVisibilitySystemOnlyTheNodesOwnBitsChange)
{
    // The hooks are installed although no system exists, so an empty list at the end means that
    // none was called.
    SetDrawableRegistryHooks(RecordingHooks());
    ASSERT_EQ(gGlobalContext.mVisibilitySystem, nullptr);
    Held<TestGeometry> node(new TestGeometry());
    mDatabase->AddObject(node.Get());
    // Clears the mark a new node starts with; without this query the check after the move would
    // pass even if the move did nothing.
    node->GetWorldBounds();
    node->SetTranslation(1, 0, 0);
    EXPECT_TRUE(node->AreWorldBoundsOutOfDate());
    mDatabase->RemoveObject(node.Get());
    EXPECT_TRUE(gEvents.empty());
}

TEST_F(GeometryObjectTest, TheVisibilitySystemHearsOfArrivalMovesAndDeparture)
{
    SetDrawableRegistryHooks(RecordingHooks());
    // The registry is only named here; the hooks never look inside it.
    alignas(16) static char systemStandIn[16];
    gGlobalContext.mVisibilitySystem = reinterpret_cast<VisibilitySystem*>(systemStandIn);
    Held<TestGeometry> node(new TestGeometry());
    DrawableObject* drawable = node.Get();
    mDatabase->AddObject(node.Get());
    node->SetTranslation(1, 0, 0);
    mDatabase->RemoveObject(node.Get());
    const std::vector<char> expected = {'a', 'b', 'r'};
    // Checked first, so that the loop never indexes past the recorded events.
    ASSERT_EQ(gEvents.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(gEvents[i].kind, expected[i]) << i;
        EXPECT_EQ(gEvents[i].drawable, drawable) << i;
    }
}

TEST_F(GeometryObjectTest, MaterialsAreSetUpBeforeTheGeometry)
{
    RenderHooksGuard hooks;
    RegisterRender();
    ClassRegistry::RegisterClass(&InitProbe::StaticClassDescriptor);
    Held<InitProbe> probe(new InitProbe());
    Held<Material> material(new Material());
    Material::Layer layer;
    ASSERT_TRUE(material->InsertLayer(0, layer));
    // Lit only after the summary was made: the summary is stale until the material's MsgInit.
    material->GetLayer(0).mState.mLightingMode = 2;
    // Makes sure the summary really is stale. If it already said 0, the probe would read 0 in
    // either order and the test would prove nothing.
    ASSERT_EQ(material->mFirstLitLayer, Material::kNoLayer);
    probe->mMaterial = material.Get();
    // Left to themselves, the two would be served in the other order (the last added first).
    mDatabase->AddObject(material.Get());
    mDatabase->AddObject(probe.Get());
    MsgInit init;
    mDatabase->BroadcastMessage(init);
    // Layer 0 is the lit one, and the probe can have seen it only if the material handled the
    // message first.
    EXPECT_EQ(probe->mSeenFirstLitLayer, 0);
    mDatabase->RemoveObject(probe.Get());
    mDatabase->RemoveObject(material.Get());
}
