/*
 * Works out the point on the waypoint network from which a target can be attacked at close
 * quarters, and tests whether the weapon in hand reaches that target. The network is treated as
 * corridors whose width follows the waypoint radii. The search compares the target's own waypoint
 * with the links leading from it, takes the one whose edge comes closest to the target, and then
 * steps from its centre line towards the target.
 */
#include "ai/agents/actions/picks/AICloseCombatPosition.h"

#include "ai/agents/actions/picks/AIPickHelpers.h"
#include "ai/agents/individual/AIIndividual.h"
#include "ai/bodies/AIWeaponInterface.h"
#include "ai/squads/navigation/AITerrainManager.h"
#include "ai/squads/navigation/AIWaypointGrid.h"
#include "ai/squads/navigation/AIWaypointNeighbors.h"
#include "entity/services/AIObjectRef.h"

#include <algorithm>

namespace
{

// Below this length the way to the target has no direction.
constexpr float kNoLength = 0x1p-79f;

} // namespace

bool FindCloseCombatPosition(AIIndividual& individual, const AIObjectRef& target, Vector3& position, uint16_t& waypoint)
{
    const AITerrainManager* terrain = AITerrainManager::GetCurrent();
    if (target.Answers().GetKind(target.mObject) == 0 || terrain == nullptr || !terrain->HasNavigation())
    {
        return false;
    }
    const uint16_t tw = target.Answers().GetWaypoint(target.mObject);
    const AIWaypointRef& area = individual.GetAreaOfOperation();
    const AIWaypointGrid& grid = *terrain->GetGrid();
    // The waypoint must be checked against the grid before it is used as an index below.
    if (tw == kNoWaypoint || tw >= grid.GetCount() || !area.ContainsWaypoint(tw))
    {
        return false;
    }
    // A squad keeps no escort yet, so no escort's line of fire can rule the target out.
    const Vector3 at = target.Answers().GetPosition(target.mObject);
    const float twRadius = grid.Get(tw).GetRadius();
    Vector3 bestPoint = grid.Get(tw).GetPosition();
    float bestRadius = twRadius;
    // The value is how far the target lies outside the corridor, negative when inside. A target 4
    // m from a waypoint of radius 1.5 gives 2.5.
    float bestValue = (at - bestPoint).Length() - twRadius;
    const uint16_t* ids = nullptr;
    const int count = terrain->GetNeighbors()->GetNeighbors(tw, ids);
    for (int i = 0; i < count; ++i)
    {
        const uint16_t n = ids[i];
        if (n >= grid.GetCount() || !area.ContainsWaypoint(n))
        {
            continue;
        }
        float d = 0.0f;
        float t = 0.0f;
        const Vector3 point = terrain->ClosestPointOnSegment(tw, n, at, d, t);
        // The corridor's radius runs evenly from one end to the other: radii 2 and 1 with t at
        // 0.25 give 1.75. The clamp keeps it between the two when t falls beyond an end.
        const float r = twRadius + std::clamp(t, 0.0f, 1.0f) * (grid.Get(n).GetRadius() - twRadius);
        const float value = t >= 0.0f && t <= 1.0f ? d - r : (at - point).Length() - r;
        // Strict, so on a tie the target's own waypoint or the earlier link is kept.
        if (value < bestValue)
        {
            bestPoint = point;
            bestRadius = r;
            bestValue = value;
        }
    }
    // A target on the best point gives no direction, and the spot is the point itself.
    float length = 0.0f;
    Vector3 v = UnitTowards(bestPoint, at, length);
    if (length < kNoLength)
    {
        v = Vector3(0.0f, 0.0f, 0.0f);
    }
    const AIObjectRef& own = individual.GetObjectRef();
    // Keeps the whole body inside the corridor and stops at the target. With a corridor radius of
    // 2 and a body radius of 0.5 the step is 1.5, or 1 if the target is only 1 m away. A body
    // wider than the corridor gets 0 and stays on the centre line.
    const float step = std::clamp(bestRadius - own.Answers().GetRadius(own.mObject), 0.0f, length);
    position = bestPoint + v * step;
    waypoint = target.Answers().GetWaypoint(target.mObject);
    return true;
}

bool IsCloseCombatTargetInReach(AIIndividual& individual)
{
    const AIObjectRef& target = individual.GetCurrentTarget();
    const AIWeaponInterface* weapon = individual.GetCurrentWeapon();
    if (target.Answers().GetKind(target.mObject) == 0 || weapon == nullptr)
    {
        return false;
    }
    const AIObjectRef& own = individual.GetObjectRef();
    const Vector3 from = own.Answers().GetViewPosition(own.mObject);
    return weapon->IsInRange((target.Answers().GetViewPosition(target.mObject) - from).Length());
}
