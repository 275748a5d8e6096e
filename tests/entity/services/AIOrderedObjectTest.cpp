/*
 * Checks which waypoint an ordered object reports when nothing overrides the answer: the one
 * nearest the middle of its bounds, or kNoWaypoint without a lookup or points.
 */
#include "entity/services/AIOrderedObject.h"

#include "tests/support/RecordingMoverServices.h"
#include "tests/support/RecordingServices.h"

#include <gtest/gtest.h>

#include <vector>

// The interface's own answer: the waypoint nearest to the middle of the object's bounds, none without navigation data.
TEST(AIOrderedObjectTest, TheNearestWaypointIsTheBoundsMiddlesAndNoneWithoutNavigationData)
{
    ServiceTranscript transcript;
    RecordingOrderedObject area(transcript);
    area.mBounds = Box(Vector3(2.0f, 2.0f, 0.0f), Vector3(6.0f, 4.0f, 2.0f));
    EXPECT_EQ(area.GetNearestWaypoint(), AINearestWaypointService::kNoWaypoint) << "no lookup installed";
    // Constructing the fake installs it as the lookup, so the check without one has to come first.
    RecordingNearestWaypoint waypoints;
    EXPECT_EQ(area.GetNearestWaypoint(), AINearestWaypointService::kNoWaypoint) << "a level without waypoints";
    // The middle of (2, 2, 0) to (6, 4, 2) is (4, 3, 1), exactly point 1; measuring from the far
    // corner would give 2.
    waypoints.mPoints = {Vector3(0.0f, 0.0f, 0.0f), Vector3(4.0f, 3.0f, 1.0f), Vector3(6.0f, 4.0f, 2.0f)};
    EXPECT_EQ(area.GetNearestWaypoint(), 1);
    EXPECT_EQ(waypoints.mHints, (std::vector<uint16_t>{AINearestWaypointService::kNoWaypoint}));
}
