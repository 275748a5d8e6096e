/*
 * Checks the flat outline node through its attributes, its bounds and its name. Points and the
 * closed flag are written through attribute records, and such a write marks the world bounds out
 * of date; reading them afterwards gives the new extent. Render states are refused and the default
 * one stays in place.
 */
#include "mesh/shape/Shape2D.h"

#include "core/object/AttributeRecord.h"
#include "core/object/MsgBase.h"
#include "tests/mesh/MeshTestSupport.h"
#include "tests/support/Held.h"

#include <gtest/gtest.h>

namespace
{
class Shape2DTest : public ::testing::Test
{
protected:
    // Writes the attribute's value through the class system, as an editor or a loader would.
    void Write(Shape2D& shape, const char* name, const void* value)
    {
        AttributeRecord* record = shape.FindAttribute(name);
        ASSERT_NE(record, nullptr);
        record->SetValue(&shape, value, kAttributeReasonChange);
    }
    void WritePoints(Shape2D& shape, const Array<Vector2>& points)
    {
        // SetValue is given the address of a pointer to the array, not of the array, hence the
        // extra variable.
        const Array<Vector2>* list = &points;
        Write(shape, "General.Points", &list);
    }

    MeshWorldStateGuard mGuard;
};

TEST_F(Shape2DTest, LocalBoundsCoverThePointsAtZeroHeight)
{
    Held<Shape2D> shape(new Shape2D());
    EXPECT_FALSE(shape->GetLocalBounds()->IsValid()) << "no points";
    Array<Vector2> points;
    points.Add(Vector2(1.0f, -2.0f));
    points.Add(Vector2(3.0f, 4.0f));
    points.Add(Vector2(-1.0f, 0.5f));
    WritePoints(*shape.Get(), points);
    const Box* bounds = shape->GetLocalBounds();
    // The corners mix points: the minimum takes x from the third point and y from the first.
    EXPECT_EQ(bounds->mMin, Vector3(-1.0f, -2.0f, 0.0f));
    EXPECT_EQ(bounds->mMax, Vector3(3.0f, 4.0f, 0.0f));
}

TEST_F(Shape2DTest, ChangesThroughTheClassSystemRecomputeTheBounds)
{
    Held<Shape2D> shape(new Shape2D());
    Array<Vector2> points;
    points.Add(Vector2(0.0f, 0.0f));
    points.Add(Vector2(1.0f, 1.0f));
    WritePoints(*shape.Get(), points);
    EXPECT_EQ(shape->GetLocalBounds()->mMax, Vector3(1.0f, 1.0f, 0.0f));
    (void)shape->GetWorldBounds();
    // The bounds must be current here, or the stale flag expected after the next write would prove
    // nothing.
    ASSERT_FALSE(shape->AreWorldBoundsOutOfDate());

    points.Add(Vector2(5.0f, 2.0f));
    WritePoints(*shape.Get(), points);
    EXPECT_TRUE(shape->AreWorldBoundsOutOfDate());
    EXPECT_EQ(shape->GetLocalBounds()->mMax, Vector3(5.0f, 2.0f, 0.0f));
    EXPECT_EQ(shape->GetWorldBounds()->mMax, Vector3(5.0f, 2.0f, 0.0f));

    (void)shape->GetWorldBounds();
    // The points stay as they are, yet this write too must mark the world bounds out of date.
    const bool open = false;
    Write(*shape.Get(), "General.Closed", &open);
    EXPECT_FALSE(shape->GetClosed());
    EXPECT_TRUE(shape->AreWorldBoundsOutOfDate());
}

TEST_F(Shape2DTest, KeepsItsOwnNameAndRefusesRenderStates)
{
    Held<Shape2D> shape(new Shape2D());
    EXPECT_EQ(shape->GetName(), String("Shape2D"));
    EXPECT_TRUE(shape->SetName(String("Zone A")));
    EXPECT_EQ(shape->GetName(), String("Zone A"));
    DrawableRenderState state;
    (void)state.SetSortOrder(3);
    EXPECT_FALSE(shape->SetRenderState(state));
    // The comparison is by address: after the refusal the node still hands out the shared default
    // state.
    EXPECT_EQ(shape->GetRenderState(), &DrawableRenderState::GetDefault());
}
} // namespace
