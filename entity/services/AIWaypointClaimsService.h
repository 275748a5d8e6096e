#pragma once

#include "core/world/InstalledService.h"

struct AIObjectRef;
struct Box;
struct Matrix4x4;

// The AI's claims on the waypoints of its grid, as vehicles make them for the ground they stand on so that walking
// individuals keep off it. ai/ implements it with its waypoint grid and the start-up table installs it; while none
// is, there is no navigation data and nothing is claimed. Main thread only.
class AIWaypointClaimsService : public InstalledService<AIWaypointClaimsService>
{
public:
    virtual ~AIWaypointClaimsService() = default;

    // The waypoints inside the box, a box in the claimer's own frame (reached from the world through the inverse of
    // its world matrix), become the claimer's claim at the game time, replacing its earlier one.
    virtual void ClaimWaypointsInBox(const AIObjectRef& claimer, const Box& localBox, const Matrix4x4& inverseWorld,
                                     float time) = 0;
    // The claimer's claim goes.
    virtual void RemoveClaim(const AIObjectRef& claimer) = 0;

protected:
    AIWaypointClaimsService() = default;
};
