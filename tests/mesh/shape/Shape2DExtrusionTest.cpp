/*
 * Checks an extruded 2D outline as a scene node: point containment, distance to the nearest face,
 * bounds, and creation through the class registry. The fixture writes points and height through
 * attribute records, so the tests also cover what such a write sets off. Containment and distance
 * take world points and depend on matrices that are refreshed by the change notice, so a new local
 * transform has no effect until that notice is sent.
 */
#include "mesh/shape/Shape2DExtrusion.h"

#include "core/object/AttributeRecord.h"
#include "core/object/ClassRegistry.h"
#include "mesh/MeshLibrary.h"
#include "tests/mesh/MeshTestSupport.h"
#include "tests/support/Held.h"
#include "tests/support/RenderHooksGuard.h"

#include <gtest/gtest.h>

namespace
{
class Shape2DExtrusionTest : public ::testing::Test
{
protected:
    // The unit square, counter-clockwise, written through the class system with the height.
    Held<Shape2DExtrusion> MakeUnitSquare(float height = 2.0f)
    {
        Held<Shape2DExtrusion> shape(new Shape2DExtrusion());
        Array<Vector2> points;
        points.Add(Vector2(0.0f, 0.0f));
        points.Add(Vector2(1.0f, 0.0f));
        points.Add(Vector2(1.0f, 1.0f));
        points.Add(Vector2(0.0f, 1.0f));
        // The points attribute takes the address of a pointer to the array, so that pointer needs
        // a variable of its own; the height is passed as the address of the float itself.
        const Array<Vector2>* list = &points;
        Write(*shape.Get(), "General.Points", &list);
        Write(*shape.Get(), "General.Height", &height);
        return shape;
    }
    void Write(Shape2DExtrusion& shape, const char* name, const void* value)
    {
        AttributeRecord* record = shape.FindAttribute(name);
        // A fatal assertion leaves only this helper: the test is marked failed, but its caller
        // goes on with the attribute unwritten.
        ASSERT_NE(record, nullptr) << name;
        record->SetValue(&shape, value, kAttributeReasonChange);
    }

    MeshWorldStateGuard mGuard;
};

TEST_F(Shape2DExtrusionTest, UnitSquareNodeContainsAndMeasuresItsInside)
{
    Held<Shape2DExtrusion> shape = MakeUnitSquare();
    struct Case
    {
        Vector3 mPoint;
        bool mInside;
        float mDistance;
    };
    // The nearest face decides: at z = 1.8 the cap is 0.2 away and the sides 0.5, so 0.2 is
    // expected. Points on a face count as inside with distance 0, and a point outside gives -1
    // however far out it is.
    const Case cases[] = {
        {{0.5f, 0.5f, 1.0f}, true, 0.5f},    {{0.5f, 0.5f, 1.8f}, true, 0.2f},   {{0.5f, 0.5f, 0.1f}, true, 0.1f},
        {{1.0f, 0.5f, 1.0f}, true, 0.0f},    {{1.2f, 0.5f, 1.0f}, false, -1.0f}, {{0.5f, 0.5f, 2.0f}, true, 0.0f},
        {{0.5f, 0.5f, 2.01f}, false, -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mPoint.x << ", " << c.mPoint.y << ", " << c.mPoint.z);
        EXPECT_EQ(shape->Contains(c.mPoint), c.mInside);
        EXPECT_NEAR(shape->GetInsideDistance(c.mPoint), c.mDistance, 1e-5f);
    }
}

TEST_F(Shape2DExtrusionTest, MovingAndScalingTheNodeCarriesThePrismInWorldUnits)
{
    Held<Shape2DExtrusion> shape = MakeUnitSquare();
    Matrix4x4 place;
    place.SetScale(Vector3(2.0f, 2.0f, 2.0f));
    place.SetRow3(3, Vector3(10.0f, 0.0f, 0.0f));
    shape->SetLocalTransform(place);
    // Before the node is told it changed, the prism stays where it was.
    EXPECT_TRUE(shape->Contains(Vector3(0.5f, 0.5f, 1.0f)));

    shape->SetChanged();
    EXPECT_FALSE(shape->IsChanged()) << "the refreshed matrices were all that depended on the change";
    EXPECT_FALSE(shape->Contains(Vector3(0.5f, 0.5f, 1.0f)));
    // Undoing the placement gives ((11 - 10) / 2, 1 / 2, 2 / 2) = (0.5, 0.5, 1), the middle of the
    // prism.
    EXPECT_TRUE(shape->Contains(Vector3(11.0f, 1.0f, 2.0f)));
    EXPECT_NEAR(shape->GetInsideDistance(Vector3(11.0f, 1.0f, 2.0f)), 1.0f, 1e-5f) << "twice the local 0.5";
    const Matrix4x4 inverse = shape->GetInverseWorldTransform();
    const Vector3 local = inverse.TransformPoint(Vector3(12.0f, 2.0f, 4.0f));
    EXPECT_NEAR((local - Vector3(1.0f, 1.0f, 2.0f)).Length(), 0.0f, 1e-5f);
}

TEST_F(Shape2DExtrusionTest, BoundsSpanTheHeightAndFollowItsChanges)
{
    Held<Shape2DExtrusion> shape = MakeUnitSquare(3.0f);
    EXPECT_EQ(shape->GetLocalBounds()->mMin, Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(shape->GetLocalBounds()->mMax, Vector3(1.0f, 1.0f, 3.0f));
    (void)shape->GetWorldBounds();
    // The world bounds were read just before to bring them up to date; otherwise the stale flag
    // checked after the height write could be left over from the setup.
    ASSERT_FALSE(shape->AreWorldBoundsOutOfDate());

    const float lower = 0.5f;
    Write(*shape.Get(), "General.Height", &lower);
    EXPECT_TRUE(shape->AreWorldBoundsOutOfDate());
    EXPECT_EQ(shape->GetLocalBounds()->mMax, Vector3(1.0f, 1.0f, 0.5f));
    EXPECT_FALSE(shape->Contains(Vector3(0.5f, 0.5f, 1.0f)));
}

TEST_F(Shape2DExtrusionTest, WithoutPointsEveryHeightInsideTheSlabCounts)
{
    Held<Shape2DExtrusion> shape(new Shape2DExtrusion());
    // With no outline the sides limit nothing, so only z between 0 and the default height of 2
    // decides.
    EXPECT_TRUE(shape->Contains(Vector3(100.0f, -50.0f, 1.0f)));
    EXPECT_FALSE(shape->Contains(Vector3(0.0f, 0.0f, 2.5f)));
    EXPECT_NEAR(shape->GetInsideDistance(Vector3(100.0f, -50.0f, 1.5f)), 0.5f, 1e-5f) << "the cap alone";
    EXPECT_FALSE(shape->GetLocalBounds()->IsValid());
}

TEST_F(Shape2DExtrusionTest, RegistersAsAShapeNodeByItsName)
{
    // The shape is declared after the guards and is therefore destroyed before them.
    RenderHooksGuard hooks;
    CreateFunctionGuard createFunction;
    RegisterMesh();
    SendCreateCallback create(nullptr);
    Held<Shape2DExtrusion> shape(
        RttiCast<Shape2DExtrusion>(ClassRegistry::CreateObjectByName(String("Shape2DExtrusion"), create)));
    ASSERT_NE(shape.Get(), nullptr);
    EXPECT_NE(RttiCast<Shape2D>(shape.Get()), nullptr);
    EXPECT_EQ(shape->GetHeight(), Shape2DExtrusion::kDefaultHeight);
    EXPECT_EQ(shape->GetName(), String("Shape2DExtrusion"));
}
} // namespace
