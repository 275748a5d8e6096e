#pragma once

#include "entity/services/AINearestWaypointService.h"
#include "entity/services/AIWaypointClaimsService.h"

// What the entities ask of the navigation, answered from the current terrain manager's data: the nearest waypoint of a
// moving humanoid, the visibility grade of two waypoints, and the claims of vehicles. While no level with usable
// navigation runs, there are no waypoints and nothing is claimed. One instance for the program; the start-up table
// installs it.
class AINavigationServices final : public AINearestWaypointService, public AIWaypointClaimsService
{
public:
    static AINavigationServices& Instance();

    bool HasWaypoints() override;
    // From the hint while it is still clearly the nearest, else the full lookup.
    uint16_t FindNearestWaypoint(const Vector3& position, uint16_t hint) override;
    // The grade 0 to 3 of the pair; mode 1 is the strict test.
    int GetVisibilityClass(uint16_t from, uint16_t to, int mode) override;
    void GetNeighborWaypoints(uint16_t waypoint, Array<uint16_t>& neighbours) override;
    // The range of the kind's code in the direction's sector against the horizontal distance.
    bool SeesPosition(uint16_t waypoint, const Vector3& target, int kind, const Vector3* from) override;

    void ClaimWaypointsInBox(const AIObjectRef& claimer, const Box& localBox, const Matrix4x4& inverseWorld,
                             float time) override;
    void RemoveClaim(const AIObjectRef& claimer) override;
};
