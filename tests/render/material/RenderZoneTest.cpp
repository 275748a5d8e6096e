/*
 * Checks what the zone manager of a database answers for a point: which zone's settings apply and
 * how its fog blends with the zone below. RenderZoneTest adds square zones to the database and
 * queries the manager that the same database hands out, so adding, removing and ordering zones are
 * tested together with the lookup. The zones are also changed after they were added, and the next
 * query has to see the new values.
 */
#include "render/material/RenderZone.h"

#include "tests/render/material/MaterialTestSupport.h"

#include <cmath>

namespace
{
// Lists the corners counter-clockwise for x0 < x1 and y0 < y1. The first corner is not repeated at
// the end.
Array<Vector2> Square(float x0, float y0, float x1, float y1)
{
    Array<Vector2> points;
    points.Add(Vector2(x0, y0));
    points.Add(Vector2(x1, y0));
    points.Add(Vector2(x1, y1));
    points.Add(Vector2(x0, y1));
    return points;
}

class RenderZoneTest : public MaterialObjectTest
{
protected:
    // The base constructor has already registered the render classes and set up mDatabase. The
    // tests assert that the manager is not null before they use it.
    RenderZoneTest()
    {
        mManager =
            static_cast<RenderZoneManager*>(mDatabase->GetManagerOfClass(&RenderZoneManager::StaticClassDescriptor));
    }

    // A zone over the square [x0, x1] x [y0, y1], 10 high.
    RenderZone* AddZone(int32_t priority, float x0, float y0, float x1, float y1, bool fog, float fadeDistance)
    {
        RenderZone* zone = new RenderZone();
        zone->SetPoints(Square(x0, y0, x1, y1));
        zone->SetHeight(10.0f);
        // The priority is set before the zone enters the database, so it is known when the zone is
        // added.
        zone->mPriority = priority;
        zone->mFogEnabled = fog;
        zone->mFadeDistance = fadeDistance;
        mDatabase->AddObject(zone);
        return zone;
    }

    RenderZoneManager* mManager = nullptr;
};

TEST_F(RenderZoneTest, NoZonesAnswerNothing)
{
    ASSERT_NE(mManager, nullptr);
    RenderZoneSettings out;
    // A value set beforehand shows that a failed query leaves the caller's settings alone.
    out.mFarPlane = 7.0f;
    EXPECT_FALSE(mManager->GetSettingsAt(Vector3(0, 0, 1), out));
    EXPECT_EQ(out.mFarPlane, 7.0f);
}

TEST_F(RenderZoneTest, TheHighestZoneWinsAndTheListFollowsAddsAndRemovals)
{
    ASSERT_NE(mManager, nullptr);
    RenderZone* low = AddZone(1, 0, 0, 100, 100, true, 0);
    low->mFarPlane = 1000.0f;
    low->mFilterName = "low";
    RenderZone* high = AddZone(5, 0, 0, 50, 50, false, 0);
    high->mFarPlane = 500.0f;
    high->mFilterName = "high";
    // Added last but with a priority between the other two, so the order of adding cannot give the
    // expected list, which rises from low to high.
    RenderZone* middle = AddZone(3, 0, 0, 80, 80, true, 0);
    middle->mFilterName = "middle";

    RenderZoneSettings out;
    ASSERT_TRUE(mManager->GetSettingsAt(Vector3(10, 10, 1), out));
    EXPECT_EQ(out.mFilterName, "high");
    EXPECT_EQ(out.mFarPlane, 500.0f);
    // A zone with fog off sets only the fog byte.
    EXPECT_EQ(out.mFogEnabled, 0);
    ASSERT_EQ(mManager->GetZones().GetCount(), 3);
    EXPECT_EQ(mManager->GetZones()[0], low);
    EXPECT_EQ(mManager->GetZones()[2], high);

    // x = 60 is outside the 50 wide zone but inside the 80 and 100 wide ones, so priority 3 wins
    // over 1. The fog start of 128 is a zone's default, as the test never sets it.
    ASSERT_TRUE(mManager->GetSettingsAt(Vector3(60, 10, 1), out));
    EXPECT_EQ(out.mFilterName, "middle");
    EXPECT_EQ(out.mFogEnabled, 1);
    EXPECT_EQ(out.mFogStart, 128.0f);

    mDatabase->RemoveObject(high);
    ASSERT_TRUE(mManager->GetSettingsAt(Vector3(10, 10, 1), out));
    EXPECT_EQ(out.mFilterName, "middle");
    EXPECT_FALSE(mManager->GetSettingsAt(Vector3(200, 10, 1), out));

    mManager->RemoveAllObjects();
    EXPECT_FALSE(mManager->GetSettingsAt(Vector3(10, 10, 1), out));
}

// A point 4 units inside a zone with a fade distance of 10: 40 % of the way from the lower zone's fog (k = 102).
TEST_F(RenderZoneTest, FogBlendsIntoTheZoneBelowAcrossTheFadeMargin)
{
    ASSERT_NE(mManager, nullptr);
    RenderZone* lower = AddZone(1, -100, -100, 100, 100, true, 0);
    lower->mFogStart = 100.0f;
    lower->mFogEnd = 200.0f;
    lower->mFogColour = Colour(0, 0, 0, 0);
    lower->mFarPlane = 900.0f;
    RenderZone* upper = AddZone(2, 0, 0, 50, 50, true, 10.0f);
    upper->mFogStart = 200.0f;
    upper->mFogEnd = 400.0f;
    upper->mFogColour = Colour(255, 100, 0, 200);
    upper->mFarPlane = 300.0f;
    upper->mFilterName = "upper";
    // Tall prisms: the caps stay far from the points below.
    lower->SetHeight(100.0f);
    upper->SetHeight(100.0f);

    struct Case
    {
        const char* mName;
        // z = 50 is 50 units from either cap, so the nearest border is a side: 4 units away at x =
        // 4, and 25 at the centre, which is past the margin of 10.
        Vector3 mPoint;
        bool mLowerFog;
        float mStart;
        Colour mColour;
    };
    // At 4 units the start is 100 + 0.4 * (200 - 100) = 140. Colours use whole numbers and round
    // down: with k = 102, red is 255 * 102 / 256 = 101, green 39 and alpha 79. On the border the
    // lower zone's fog applies in full.
    const Case cases[] = {
        {"4 inside", {4, 25, 50}, true, 140.0f, Colour(101, 39, 0, 79)},
        {"on the border", {0, 25, 50}, true, 100.0f, Colour(0, 0, 0, 0)},
        {"past the margin", {25, 25, 50}, true, 200.0f, Colour(255, 100, 0, 200)},
        {"lower fog off", {4, 25, 50}, false, 200.0f, Colour(255, 100, 0, 200)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        lower->mFogEnabled = c.mLowerFog;
        RenderZoneSettings out;
        ASSERT_TRUE(mManager->GetSettingsAt(c.mPoint, out));
        // Only the fog blends. The filter name and the far plane come from the upper zone even on
        // its border.
        EXPECT_EQ(out.mFilterName, "upper");
        EXPECT_EQ(out.mFarPlane, 300.0f);
        EXPECT_EQ(out.mFogEnabled, 1);
        EXPECT_NEAR(out.mFogStart, c.mStart, 1e-3f);
        EXPECT_EQ(out.mFogColour.GetRed(), c.mColour.GetRed());
        EXPECT_EQ(out.mFogColour.GetGreen(), c.mColour.GetGreen());
        EXPECT_EQ(out.mFogColour.GetBlue(), c.mColour.GetBlue());
        EXPECT_EQ(out.mFogColour.GetAlpha(), c.mColour.GetAlpha());
    }

    // Inside the margin but over no lower zone: the zone's own fog.
    lower->SetPoints(Square(-100, -100, -50, -50));
    RenderZoneSettings out;
    ASSERT_TRUE(mManager->GetSettingsAt(Vector3(4, 25, 50), out));
    EXPECT_EQ(out.mFogStart, 200.0f);
}
} // namespace
