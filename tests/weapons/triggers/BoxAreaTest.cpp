/*
 * Checks which entities an oriented box area finds and how the box follows its node's transform. A
 * query first brings the box up to date, takes candidates from the entity manager's tree through
 * the enclosing axis-aligned box, then drops those outside the turned box. The tests therefore
 * rebuild the tree after adding entities and mark the node as changed after moving it. The last
 * test covers the sphere area's radius and the names both kinds report.
 */
#include "weapons/triggers/BoxArea.h"

#include "entity/core/EntityFlags.h"
#include "entity/core/EntityManager.h"
#include "weapons/triggers/SphereArea.h"

#include "tests/weapons/triggers/TriggerFixture.h"

namespace
{

class BoxAreaTest : public TriggerFixture
{
protected:
    BoxAreaTest()
    {
        // The areas find entities through the game system, so it has to be given the manager that
        // lives in this test's database. The cast is unchecked and relies on the lookup by class.
        mEntities = static_cast<EntityManager*>(mDatabase->FindManagerOfClass(&EntityManager::StaticClassDescriptor));
        mServices.mGameSystem.mEntityManager = mEntities;
    }

    // Rows 0 to 2 are the node's axes, their lengths being the scale, and row 3 is its position.
    static Matrix4x4 Scaled(const Vector3& scale, const Vector3& position)
    {
        Matrix4x4 m = Matrix4x4::Identity;
        m.SetRow3(0, Vector3(scale.x, 0.0f, 0.0f));
        m.SetRow3(1, Vector3(0.0f, scale.y, 0.0f));
        m.SetRow3(2, Vector3(0.0f, 0.0f, scale.z));
        m.SetRow3(3, position);
        return m;
    }

    EntityManager* mEntities = nullptr;
};

TEST_F(BoxAreaTest, AUnitBoxFindsWhatReachesIntoItsCube)
{
    auto* area = Make<BoxArea>("Box");
    struct Case
    {
        const char* mName;
        float mX;
        bool mFound;
    };
    // Entities of half size 0.25: one at 0.74 reaches 0.49, one at 0.75 touches, one at 0.85 stays 0.1 away.
    const Case cases[] = {{"reaching in", 0.74f, true}, {"touching", 0.75f, true}, {"0.1 away", 0.85f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        BoxEntity* entity = MakeEntity(c.mName, kEntityPlayer, Vector3(c.mX, 0.0f, 0.0f), 0.25f);
        // The query reads the tree, which does not hold the new entity until it is rebuilt.
        mEntities->RebuildTree();
        EXPECT_EQ(area->FindFirstEntity(int32_t(kEntityPlayer)) == entity, c.mFound);
        mDatabase->RemoveObject(entity);
    }
    // The cube reaches 0.5: 0.6 away is outside.
    MakeEntity("Point", kEntityPlayer, Vector3(0.0f, 1.1f, 0.0f), 0.0f);
    mEntities->RebuildTree();
    EXPECT_EQ(area->FindFirstEntity(int32_t(kEntityPlayer)), nullptr);
}

TEST_F(BoxAreaTest, ScalingTheNodeReshapesTheBoxAtTheNextQuery)
{
    auto* area = Make<BoxArea>("Box");
    // The entity reaches in to 1.7, beyond the unit box's 0.5 but within the 2 that a scale of 4
    // gives.
    BoxEntity* entity = MakeEntity("Far", kEntityPlayer, Vector3(1.8f, 0.0f, 0.0f), 0.1f);
    mEntities->RebuildTree();
    EXPECT_EQ(area->FindFirstEntity(int32_t(kEntityPlayer)), nullptr);
    area->SetLocalTransform(Scaled(Vector3(4.0f, 1.0f, 1.0f), Vector3(0.0f, 0.0f, 0.0f)));
    area->SetChanged();
    EXPECT_EQ(area->FindFirstEntity(int32_t(kEntityPlayer)), entity);
    EXPECT_FLOAT_EQ(area->GetOrientedBox().mHalfExtents.x, 2.0f);
    // The scale goes into the half extents and the axis keeps unit length.
    EXPECT_EQ(area->GetOrientedBox().mAxes[0], Vector3(1.0f, 0.0f, 0.0f));
    Sphere sphere;
    area->GetBoundingSphere(sphere);
    // The radius is half the diagonal of a box with half extents 2, 0.5 and 0.5, about 2.12.
    EXPECT_FLOAT_EQ(sphere.mRadius, std::sqrt(4.0f + 0.25f + 0.25f));
    // A zero axis keeps its row and holds nothing.
    area->SetLocalTransform(Scaled(Vector3(4.0f, 0.0f, 1.0f), Vector3(0.0f, 0.0f, 0.0f)));
    area->SetChanged();
    EXPECT_EQ(area->GetOrientedBox().mHalfExtents.y, 0.0f);
    // A row of length zero cannot be normalised; dividing by its length would put NaN into the
    // axis.
    EXPECT_EQ(area->GetOrientedBox().mAxes[1], Vector3(0.0f, 0.0f, 0.0f));
}

TEST_F(BoxAreaTest, FindEntitiesMovesTheLastIntoAFailedPlaceAndSkipsTheDead)
{
    // A box of 10 m turned 45 degrees about z: (5, 5) lies in the box around it but outside the box itself.
    auto* area = Make<BoxArea>("Box");
    // Each turned row has length 10, so the half extents are 5. The corner at (5, 5) lies 7.07
    // along the first axis, outside, while the enclosing box reaches 7.07 along x and y and takes
    // it in.
    const float h = 0.70710678f * 10.0f;
    Matrix4x4 turned = Matrix4x4::Identity;
    turned.SetRow3(0, Vector3(h, h, 0.0f));
    turned.SetRow3(1, Vector3(-h, h, 0.0f));
    turned.SetRow3(2, Vector3(0.0f, 0.0f, 10.0f));
    area->SetLocalTransform(turned);
    area->SetChanged();
    MakeEntity("Corner", kEntityPlayer, Vector3(5.0f, 5.0f, 0.0f), 0.05f);
    MakeEntity("Middle", kEntityPlayer, Vector3(0.0f, 0.0f, 0.0f), 0.5f);
    MakeEntity("Side", kEntityPlayer, Vector3(0.0f, 2.0f, 0.0f), 0.5f);
    BoxEntity* dead = MakeEntity("Dead", kEntityPlayer, Vector3(1.0f, 0.0f, 0.0f), 0.5f);
    dead->Kill();
    mEntities->RebuildTree();
    Array<Entity*> expected;
    mEntities->QueryBox(area->GetEnclosingBox(), expected, kEntityPlayer, true);
    // Corner, Middle and Side; the dead entity is already gone at this stage.
    ASSERT_EQ(expected.GetCount(), 3);
    for (int i = 0; i < expected.GetCount(); ++i)
    {
        if (std::string(expected[i]->GetName().GetText()) == "Corner")
        {
            // Repeats the removal that FindEntities is expected to do. If the tree gave Corner,
            // Middle, Side, the result is Side, Middle, so the order checked below depends on
            // filling the gap from the end.
            expected[i] = expected.GetLast();
            expected.RemoveAt(expected.GetCount() - 1);
            break;
        }
    }
    Array<Entity*> found;
    area->FindEntities(found, int32_t(kEntityPlayer));
    ASSERT_EQ(found.GetCount(), 2);
    EXPECT_EQ(found[0], expected[0]);
    EXPECT_EQ(found[1], expected[1]);
    EXPECT_EQ(area->FindFirstEntity(int32_t(kEntityPlayer)) == dead, false);
}

TEST_F(BoxAreaTest, ASphereAreaFollowsTheZScaleAndBothReportTheirClassWithoutAName)
{
    auto* sphereArea = Make<SphereArea>("");
    sphereArea->SetLocalTransform(Scaled(Vector3(1.0f, 1.0f, 6.0f), Vector3(1.0f, 2.0f, 3.0f)));
    Sphere sphere;
    sphereArea->GetBoundingSphere(sphere);
    // Half of the z scale of 6; the x and y scales of 1 have no part in it.
    EXPECT_FLOAT_EQ(sphere.mRadius, 3.0f);
    EXPECT_EQ(sphere.mCentre, Vector3(1.0f, 2.0f, 3.0f));
    // An empty name makes GetName answer with the class name, and a name that has been set takes
    // precedence.
    EXPECT_STREQ(sphereArea->GetName().GetText(), "SphereArea");
    auto* boxArea = Make<BoxArea>("");
    EXPECT_STREQ(boxArea->GetName().GetText(), "BoxArea");
    boxArea->SetName(String("Gate"));
    EXPECT_STREQ(boxArea->GetName().GetText(), "Gate");
}

} // namespace
