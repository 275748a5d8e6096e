/*
 * Checks how a mesh instance caches its bounds, places and draws its mesh and reports changes,
 * with a mesh that records its bounds reads and placements. The fixture owns a database, a mesh
 * and an instance that already holds the mesh. A new orientation does not refresh the cached box
 * by itself: SetChanged marks the box, and the next GetBounds recomputes it. The last test drives
 * the same path from a physics simulation instead of by hand.
 */
#include "mesh/collision/PhysicsMeshInstance.h"

#include "collision/physics/PhysicsWorld.h"
#include "collision/resources/CollisionResourceBox.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/ObjectDatabase.h"
#include "tests/mesh/collision/MeshInstanceTestSupport.h"
#include "tests/support/Held.h"

#include <gtest/gtest.h>

namespace
{
class PhysicsMeshInstanceTest : public MeshInstanceFixture
{
protected:
    PhysicsMeshInstanceTest()
    {
        // The members are built before this body runs, so the database and the mesh exist here.
        // The default reason sets the mesh without marking the bounds, so a test starts with
        // nothing to recompute.
        gGlobalContext.mDatabase = mDatabase;
        mInstance->SetMesh(mMesh.Get(), kAttributeReasonDefault);
    }
    // The body runs before the members are destroyed, so the database goes first, while the mesh
    // and the instance are still held.
    ~PhysicsMeshInstanceTest() override { delete mDatabase; }

    ObjectDatabase* mDatabase = new ObjectDatabase();
    Held<RecordingMesh> mMesh{new RecordingMesh()};
    Held<PhysicsMeshInstance> mInstance{new PhysicsMeshInstance()};
};

// A quarter turn about z: the model box's x and y extents swap, and a translation placed before it would turn too.
Matrix4x4 QuarterTurn()
{
    Matrix4x4 m = Matrix4x4::Identity;
    m.SetRotationZ(1.5707964f);
    return m;
}
} // namespace

TEST_F(PhysicsMeshInstanceTest, ItsNameIsItsOwnWhenSetElseTheClassName)
{
    // True before any name is set, so it does not tell whether GetName returns a set name or the
    // class name.
    EXPECT_TRUE(mInstance->HasOwnName());
    EXPECT_EQ(mInstance->GetName(), String("PhysicsMeshInstance"));
    EXPECT_TRUE(mInstance->SetName(String("Crate01")));
    EXPECT_EQ(mInstance->GetName(), String("Crate01"));
    EXPECT_TRUE(mInstance->SetName(String()));
    EXPECT_EQ(mInstance->GetName(), String("PhysicsMeshInstance"));
}

TEST_F(PhysicsMeshInstanceTest, TheAttributesHaveTheirDefaultsAndTypes)
{
    Held<PhysicsMeshInstance> made(CreateByName<PhysicsMeshInstance>("PhysicsMeshInstance"));
    ASSERT_NE(made.Get(), nullptr);
    EXPECT_EQ(made->GetMeshOrientation(), Matrix4x4::Identity);
    EXPECT_EQ(made->GetMesh(), nullptr);
    EXPECT_FALSE(made->AreVisualBoundsOutOfDate());
    struct Case
    {
        const char* attribute;
        uint32_t code;
    };
    const Case cases[] = {
        {"General.VisualBounds", MakeTypeCode("BBOX")},
        {"General.MeshOrientation", MakeTypeCode("MPRJ")},
        {"General.MeshResource", kTypeCodeResourceReference},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        AttributeRecord* record = made->FindAttribute(c.attribute);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->GetTypeCode(), c.code);
    }
}

TEST_F(PhysicsMeshInstanceTest, TheBoundsAreRecomputedOnceAfterEachChangeAndNeverWithoutOne)
{
    Box bounds;
    mInstance->GetBounds(bounds);
    EXPECT_FALSE(bounds.IsValid()) << "no change yet: the empty box";
    EXPECT_EQ(mMesh->mBoundsReads, 0);

    mInstance->SetLocalTransform(TranslationMatrix(0.0f, 0.0f, 5.0f));
    mInstance->SetChanged();
    EXPECT_TRUE(mInstance->AreVisualBoundsOutOfDate());
    mInstance->GetBounds(bounds);
    // The second read has to come from the cache, so the mesh's count stays at 1. The mesh's own
    // box reaches 1, 2 and 3 from its origin along x, y and z, and the move by 5 gives z from 2 to
    // 8.
    mInstance->GetBounds(bounds);
    EXPECT_EQ(mMesh->mBoundsReads, 1);
    EXPECT_FALSE(mInstance->AreVisualBoundsOutOfDate());
    ExpectBoxNear(bounds, Vector3(-1.0f, -2.0f, 2.0f), Vector3(1.0f, 2.0f, 8.0f));

    // The orientation alone waits for the next change.
    mInstance->SetMeshOrientation(QuarterTurn());
    mInstance->GetBounds(bounds);
    EXPECT_EQ(mMesh->mBoundsReads, 1);
    ExpectBoxNear(bounds, Vector3(-1.0f, -2.0f, 2.0f), Vector3(1.0f, 2.0f, 8.0f));
    mInstance->SetChanged();
    mInstance->GetBounds(bounds);
    EXPECT_EQ(mMesh->mBoundsReads, 2);
    ExpectBoxNear(bounds, Vector3(-2.0f, -1.0f, 2.0f), Vector3(2.0f, 1.0f, 8.0f));
}

TEST_F(PhysicsMeshInstanceTest, WithoutAMeshTheBoundsStayEmptyAndNothingIsDrawn)
{
    Held<PhysicsMeshInstance> bare(new PhysicsMeshInstance());
    bare->SetChanged();
    Box bounds;
    bare->GetBounds(bounds);
    EXPECT_FALSE(bounds.IsValid());
    Array<DrawRecord> records;
    bare->AddToDrawList(nullptr, records);
    EXPECT_EQ(records.GetCount(), 0);
    // There is no mesh to write the state into, so the call fails and the getter falls back to the
    // shared default instead of null.
    EXPECT_FALSE(bare->SetRenderState(DrawableRenderState()));
    EXPECT_EQ(bare->GetRenderState(), &DrawableRenderState::GetDefault());
}

TEST_F(PhysicsMeshInstanceTest, TheMeshIsPlacedAndDrawnByTheOrientationFollowedByTheWorldTransform)
{
    mInstance->SetMeshOrientation(QuarterTurn());
    mInstance->SetLocalTransform(TranslationMatrix(10.0f, 0.0f, 0.0f));
    mInstance->SetChanged();
    Array<DrawRecord> records;
    mInstance->AddToDrawList(nullptr, records);
    ASSERT_EQ(mMesh->mPlacements.size(), 1u);
    const RecordingMesh::Placement& drawn = mMesh->mPlacements[0];
    // The turn comes first, so the move stays at x = 10; in the opposite order it would be swung
    // onto y, at (0, 10, 0).
    EXPECT_NEAR(drawn.world.GetTranslation().x, 10.0f, 1e-6f);
    EXPECT_NEAR(drawn.world.GetTranslation().y, 0.0f, 1e-6f);
    EXPECT_NEAR(drawn.world.GetRow3(0).y, 1.0f, 1e-6f) << "the mesh's x axis turned onto y";
    ExpectBoxNear(drawn.bounds, Vector3(8.0f, -1.0f, -3.0f), Vector3(12.0f, 1.0f, 3.0f));
    ASSERT_EQ(records.GetCount(), 1);
    EXPECT_EQ(records[0].mLightInfo, &mInstance->GetLightInfo());
}

TEST_F(PhysicsMeshInstanceTest, ALiveMeshChangeMarksTheBoundsAndTellsTheVisibilitySystem)
{
    SetVisibilitySystem();
    Held<RecordingMesh> other(new RecordingMesh());
    other->mLocalBounds = Box(Vector3::Zero, Vector3(1.0f, 1.0f, 1.0f));
    mInstance->SetMesh(other.Get(), kAttributeReasonDefault);
    EXPECT_FALSE(mInstance->AreVisualBoundsOutOfDate());
    EXPECT_TRUE(gVisibilityEvents.empty());
    // A change made in use marks the bounds and sends one event, where the default reason above
    // did neither.
    mInstance->SetMesh(mMesh.Get(), kAttributeReasonChange);
    EXPECT_TRUE(mInstance->AreVisualBoundsOutOfDate());
    EXPECT_EQ(EventKinds(), std::vector<char>{'b'});

    gVisibilityEvents.clear();
    // The bounds are still marked from the swap, yet joining and leaving send one event each and
    // no further bounds event.
    mDatabase->AddObject(mInstance.Get());
    mDatabase->RemoveObject(mInstance.Get());
    EXPECT_EQ(EventKinds(), (std::vector<char>{'a', 'r'}));
}

TEST_F(PhysicsMeshInstanceTest, TheRenderStateIsWrittenIntoTheMesh)
{
    DrawableRenderState state;
    state.SetSortMode(DrawableRenderState::kSortBackToFront);
    ASSERT_TRUE(mInstance->SetRenderState(state));
    EXPECT_EQ(mMesh->GetSortModeAttribute(), DrawableRenderState::kSortBackToFront);
    // The instance hands out the mesh's own state by address, so a state set through one instance
    // shows for whatever else reads it from the mesh.
    EXPECT_EQ(mInstance->GetRenderState(), &mMesh->GetResourceRenderState());
}

TEST_F(PhysicsMeshInstanceTest, AFallingBodysBoundsFollowItThroughTheSimulation)
{
    Held<CollisionWorld> collision(new CollisionWorld());
    Held<PhysicsWorld> physics(new PhysicsWorld());
    Held<CollisionResourceBox> shape(new CollisionResourceBox());
    shape->SetLocalBounds(Box(Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f)));
    gGlobalContext.mCollisionInterface = collision.Get();
    mDatabase->AddObject(collision.Get());
    mDatabase->AddObject(physics.Get());
    mInstance->SetResource(shape.Get(), kAttributeReasonDefault);
    mInstance->SetLocalTransform(TranslationMatrix(0.0f, 0.0f, 20.0f));
    mInstance->SetChanged();
    mDatabase->AddObject(mInstance.Get());
    ASSERT_NE(mInstance->GetBody(), nullptr);
    Box before;
    // This read also clears the mark, so the second read can differ only if the simulation marks
    // the bounds again. The box starts at z = 20 - 3 = 17.
    mInstance->GetBounds(before);

    constexpr int kSteps = 30;
    for (int i = 0; i < kSteps; ++i)
    {
        physics->Step(PhysicsWorld::kSubStep);
    }
    Box after;
    mInstance->GetBounds(after);
    const float fallen = before.mMin.z - after.mMin.z;
    EXPECT_GT(fallen, 0.0f);
    // The 3 is the mesh's half height; the collision box's half height of 0.5 plays no part in the
    // visual bounds.
    EXPECT_NEAR(after.mMin.z, mInstance->GetWorldTransform().GetTranslation().z - 3.0f, 1e-4f);
    // Empties the database while the worlds and the shape are still held: these locals go at the
    // end of the test, before the fixture deletes the database.
    mDatabase->RemoveAllObjects();
}
