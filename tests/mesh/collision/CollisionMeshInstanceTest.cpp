/*
 * Checks how the drawn collision and physics instances behave as drawables: creation by name, the
 * world box, the mesh reference, visibility events, the shared render state and the draw records.
 * The tests place a RecordingMesh through an instance and compare what the mesh and the visibility
 * hooks recorded. A transform is followed by SetChanged before the box is read, and the hooks
 * record only once SetVisibilitySystem has named a system.
 */
#include "mesh/collision/CollisionMeshInstance.h"

#include "core/object/ObjectDatabase.h"
#include "mesh/collision/PhysicsMeshInstance.h"
#include "tests/mesh/collision/MeshInstanceTestSupport.h"
#include "tests/support/Held.h"

#include <gtest/gtest.h>

namespace
{
// The database is created by its member initialiser, before the constructor body publishes it in
// the global context. It is deleted in the destructor body, while mMesh and the base fixture's
// guards still exist; the base guard then puts the old context back.
class CollisionMeshInstanceTest : public MeshInstanceFixture
{
protected:
    CollisionMeshInstanceTest() { gGlobalContext.mDatabase = mDatabase; }
    ~CollisionMeshInstanceTest() override { delete mDatabase; }

    ObjectDatabase* mDatabase = new ObjectDatabase();
    Held<RecordingMesh> mMesh{new RecordingMesh()};
};

constexpr float kQuarterTurn = 1.5707964f;

// Row 3 holds the position and is written after the rotation, so the rotation cannot disturb it.
// The turn swaps the x and y extents of a box: half sizes 1, 2, 3 become 2, 1, 3.
Matrix4x4 QuarterTurnAt(float x, float y, float z)
{
    Matrix4x4 m = Matrix4x4::Identity;
    m.SetRotationZ(kQuarterTurn);
    m.SetRow3(3, Vector3(x, y, z));
    return m;
}
} // namespace

TEST_F(CollisionMeshInstanceTest, BothDrawnInstancesAreMadeByNameAsDrawablesWithoutAMesh)
{
    struct Case
    {
        const char* name;
        ClassDescriptor* parent;
    };
    const Case cases[] = {
        {"CollisionMeshInstance", &CollisionInstance::StaticClassDescriptor},
        {"PhysicsMeshInstance", &PhysicsInstance::StaticClassDescriptor},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Held<CollisionInstance> instance(CreateByName<CollisionInstance>(c.name));
        ASSERT_NE(instance.Get(), nullptr);
        // Each drawn class must sit directly beneath its undrawn counterpart in the class tree,
        // not merely somewhere below it.
        EXPECT_EQ(instance->GetClassDescriptor()->GetParent(), c.parent);
        DrawableObject* drawable = RttiCast<DrawableObject>(instance.Get());
        ASSERT_NE(drawable, nullptr);
        instance->SetChanged();
        // Starts as a zero box, which differs from Box::Empty, so the checks below show that
        // GetBounds wrote the empty box itself.
        Box bounds(Vector3::Zero, Vector3::Zero);
        drawable->GetBounds(bounds);
        EXPECT_EQ(bounds.mMin, Box::Empty.mMin);
        EXPECT_EQ(bounds.mMax, Box::Empty.mMax);
        // Without a mesh the state is the shared default, compared by address, and setting a state
        // is refused.
        EXPECT_EQ(drawable->GetRenderState(), &DrawableRenderState::GetDefault());
        EXPECT_FALSE(drawable->SetRenderState(DrawableRenderState()));
        Array<DrawRecord> records;
        drawable->AddToDrawList(nullptr, records);
        EXPECT_EQ(records.GetCount(), 0);
        String text;
        ASSERT_TRUE(instance->GetAttributeText("General.MeshResource", text));
    }
}

TEST_F(CollisionMeshInstanceTest, TheDrawableBoxIsTheMeshBoxCarriedByTheWorldTransformAtEachChange)
{
    Held<CollisionMeshInstance> instance(new CollisionMeshInstance());
    instance->SetMesh(mMesh.Get(), kAttributeReasonDefault);
    instance->SetLocalTransform(QuarterTurnAt(10.0f, 0.0f, 0.0f));
    instance->SetChanged();
    // The mesh box spans -1 to 1, -2 to 2 and -3 to 3. Turned, its x half size is 2, and about x =
    // 10 that gives 8 to 12; y becomes -1 to 1 and z stays.
    ExpectBoxNear(instance->GetDrawableBounds(), Vector3(8.0f, -1.0f, -3.0f), Vector3(12.0f, 1.0f, 3.0f));
    Box bounds;
    instance->GetBounds(bounds);
    ExpectBoxNear(bounds, Vector3(8.0f, -1.0f, -3.0f), Vector3(12.0f, 1.0f, 3.0f));

    instance->SetLocalTransform(TranslationMatrix(0.0f, 0.0f, 5.0f));
    instance->SetChanged();
    // The new box replaces the old one instead of growing it: the turn is gone and z runs from 5 -
    // 3 = 2 to 5 + 3 = 8.
    ExpectBoxNear(instance->GetDrawableBounds(), Vector3(-1.0f, -2.0f, 2.0f), Vector3(1.0f, 2.0f, 8.0f));
}

TEST_F(CollisionMeshInstanceTest, OnlyALiveMeshChangeRefreshesTheBoxAndTheVisibilitySystem)
{
    SetVisibilitySystem();
    Held<CollisionMeshInstance> instance(new CollisionMeshInstance());
    instance->SetLocalTransform(TranslationMatrix(0.0f, 0.0f, 5.0f));

    // With the default reason the mesh is stored, but the box stays invalid and nothing is heard,
    // even though a visibility system is current.
    instance->SetMesh(mMesh.Get(), kAttributeReasonDefault);
    EXPECT_EQ(instance->GetMesh(), mMesh.Get());
    EXPECT_FALSE(instance->GetDrawableBounds().IsValid());
    EXPECT_TRUE(gVisibilityEvents.empty());

    Held<RecordingMesh> other(new RecordingMesh());
    other->mLocalBounds = Box(Vector3::Zero, Vector3(1.0f, 1.0f, 1.0f));
    // With the change reason the box follows at once, without SetChanged: the unit box moved by z
    // = 5 spans 5 to 6, and a single 'b' event is sent.
    instance->SetMesh(other.Get(), kAttributeReasonChange);
    ExpectBoxNear(instance->GetDrawableBounds(), Vector3(0.0f, 0.0f, 5.0f), Vector3(1.0f, 1.0f, 6.0f));
    EXPECT_EQ(EventKinds(), std::vector<char>{'b'});

    // The same mesh again is no change at all.
    instance->SetMesh(other.Get(), kAttributeReasonChange);
    EXPECT_EQ(gVisibilityEvents.size(), 1u);
}

TEST_F(CollisionMeshInstanceTest, TheInstanceHoldsOneReferenceOnItsMeshAndDropsItWhenReplacedOrDestroyed)
{
    Held<RecordingMesh> other(new RecordingMesh());
    // Serves as the base count for both meshes, as each has just been made and is held once by its
    // Held.
    const int32_t before = mMesh->GetReferenceCount();
    {
        Held<CollisionMeshInstance> instance(new CollisionMeshInstance());
        instance->SetMesh(mMesh.Get(), kAttributeReasonDefault);
        // Setting the mesh it already has must not take a second reference.
        instance->SetMesh(mMesh.Get(), kAttributeReasonDefault);
        EXPECT_EQ(mMesh->GetReferenceCount(), before + 1);
        instance->SetMesh(other.Get(), kAttributeReasonDefault);
        EXPECT_EQ(mMesh->GetReferenceCount(), before);
        EXPECT_EQ(other->GetReferenceCount(), before + 1);
    }
    // The instance went with the inner scope, and its reference on the second mesh with it.
    EXPECT_EQ(other->GetReferenceCount(), before);
}

TEST_F(CollisionMeshInstanceTest, TheVisibilitySystemHearsOfArrivalChangesAndDepartureOnlyWhileOneIsCurrent)
{
    Held<CollisionMeshInstance> instance(new CollisionMeshInstance());
    instance->SetMesh(mMesh.Get(), kAttributeReasonDefault);
    mDatabase->AddObject(instance.Get());
    instance->SetChanged();
    mDatabase->RemoveObject(instance.Get());
    // The add, change and removal above ran with no system current, so none of them was recorded;
    // the same three calls below give 'a', 'b', 'r'.
    EXPECT_TRUE(gVisibilityEvents.empty());

    SetVisibilitySystem();
    mDatabase->AddObject(instance.Get());
    instance->SetChanged();
    mDatabase->RemoveObject(instance.Get());
    EXPECT_EQ(EventKinds(), (std::vector<char>{'a', 'b', 'r'}));
    for (const VisibilityEvent& e : gVisibilityEvents)
    {
        // The hooks receive the DrawableObject base, so the instance is cast to that base before
        // the pointers are compared.
        EXPECT_EQ(e.drawable, static_cast<DrawableObject*>(instance.Get()));
    }
}

TEST_F(CollisionMeshInstanceTest, TheRenderStateIsTheMeshsSoItIsSharedByEveryInstanceOfTheMesh)
{
    Held<CollisionMeshInstance> first(new CollisionMeshInstance());
    Held<CollisionMeshInstance> second(new CollisionMeshInstance());
    first->SetMesh(mMesh.Get(), kAttributeReasonDefault);
    second->SetMesh(mMesh.Get(), kAttributeReasonDefault);
    // Set through one instance, the flag lands in the mesh and is seen through the other, while
    // the shared default state stays as it was.
    ASSERT_TRUE(first->SetPrelit(true));
    EXPECT_TRUE(second->GetRenderState()->IsSet(DrawableRenderState::kPrelit));
    EXPECT_TRUE(mMesh->GetPrelitAttribute());
    EXPECT_FALSE(DrawableRenderState::GetDefault().IsSet(DrawableRenderState::kPrelit));
}

TEST_F(CollisionMeshInstanceTest, TheMeshIsDrawnWithTheWorldTransformTheDrawableBoxAndTheInstancesLighting)
{
    Held<CollisionMeshInstance> instance(new CollisionMeshInstance());
    instance->SetMesh(mMesh.Get(), kAttributeReasonDefault);
    instance->SetLocalTransform(QuarterTurnAt(10.0f, 0.0f, 0.0f));
    instance->SetChanged();
    Array<DrawRecord> records;
    instance->AddToDrawList(nullptr, records);
    ASSERT_EQ(records.GetCount(), 1);
    ASSERT_EQ(mMesh->mPlacements.size(), 1u);
    EXPECT_EQ(mMesh->mPlacements[0].world, instance->GetWorldTransform());
    ExpectBoxNear(mMesh->mPlacements[0].bounds, Vector3(8.0f, -1.0f, -3.0f), Vector3(12.0f, 1.0f, 3.0f));
    // Compared by address: the record points at the instance's own lighting, not at a copy.
    EXPECT_EQ(records[0].mLightInfo, &instance->GetLightInfo());
}
