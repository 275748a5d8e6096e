/*
 * Finds the waypoint nearest to a box's centre.
 */
#include "entity/services/AINearestWaypointService.h"

#include "base/math/Box.h"

uint16_t AINearestWaypointService::FindNearestToCentre(const Box& box)
{
    AINearestWaypointService* waypoints = Get();
    if (waypoints == nullptr || !waypoints->HasWaypoints())
    {
        return kNoWaypoint;
    }
    // Corners (0, 0, 0) and (4, 2, 2) give (2, 1, 1); no hint is passed.
    return waypoints->FindNearestWaypoint((box.mMin + box.mMax) * 0.5f, kNoWaypoint);
}
