#pragma once

#include "base/containers/Array.h"
#include "core/world/InstalledService.h"

#include <cstdint>

struct Box;
struct Vector3;

// The AI's nearest-waypoint lookup over the level's navigation data, as the humanoid movers keep their entity's
// waypoint up to date with it. ai/ implements it (AINearestWaypoint) and the start-up table installs it; while none
// is, there is no navigation data and a mover's waypoint stays as it is. Main thread only.
class AINearestWaypointService : public InstalledService<AINearestWaypointService>
{
public:
    static constexpr uint16_t kNoWaypoint = 65535;

    virtual ~AINearestWaypointService() = default;

    // Whether the level's navigation data has any waypoint.
    virtual bool HasWaypoints() = 0;
    // The index of the waypoint nearest to the position, searched from the hint when it is not kNoWaypoint;
    // kNoWaypoint when none is found.
    virtual uint16_t FindNearestWaypoint(const Vector3& position, uint16_t hint) = 0;
    // The visibility class of the pair of waypoints from the level's visibility table (0: in plain view; higher
    // classes hide ever more of a body), in the table's mode. 0 where there is no table.
    virtual int GetVisibilityClass(uint16_t from, uint16_t to, int mode)
    {
        (void)from;
        (void)to;
        (void)mode;
        return 0;
    }
    // The waypoints linked to the waypoint, replacing the list's contents; none where there is no navigation data.
    virtual void GetNeighborWaypoints(uint16_t waypoint, Array<uint16_t>& neighbours)
    {
        (void)waypoint;
        neighbours.Clear(false);
    }
    // Whether the target lies within what the level's visibility table lets one see from the waypoint at the range
    // kind (1 lying, 2 crouching, 4 standing), in the sector of the direction from `from` (null: the waypoint's own
    // position) to the target. False where there is no table: nothing is known to be seen.
    virtual bool SeesPosition(uint16_t waypoint, const Vector3& target, int kind, const Vector3* from)
    {
        (void)waypoint;
        (void)target;
        (void)kind;
        (void)from;
        return false;
    }

    // The waypoint nearest to the middle of the box through the installed lookup; none without navigation data. What
    // the special objects answer for their use points.
    static uint16_t FindNearestToCentre(const Box& box);

protected:
    AINearestWaypointService() = default;
};
