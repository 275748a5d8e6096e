/*
 * Answers the entities' navigation questions by forwarding them to the parts of the current
 * terrain manager. The object keeps no data of its own: each call fetches the manager again, so no
 * pointer is held from one level to the next. Where the manager or a needed part is null, the
 * answer is the empty one: kNoWaypoint, 0, false, an empty list or no claim. FindNearestWaypoint
 * tries the caller's hint before the full search.
 */
#include "ai/squads/navigation/AINavigationServices.h"

#include "ai/squads/navigation/AIDirectionSectors.h"
#include "ai/squads/navigation/AINearestWaypoint.h"
#include "ai/squads/navigation/AITerrainManager.h"
#include "ai/squads/navigation/AIWaypointClaims.h"
#include "ai/squads/navigation/AIWaypointGrid.h"
#include "ai/squads/navigation/AIWaypointNeighbors.h"
#include "ai/squads/navigation/AIWaypointVisibility.h"
#include "base/containers/Array.h"

#include <cmath>

AINavigationServices& AINavigationServices::Instance()
{
    static AINavigationServices instance;
    return instance;
}

bool AINavigationServices::HasWaypoints()
{
    const AITerrainManager* terrain = AITerrainManager::GetCurrent();
    return terrain != nullptr && terrain->GetWaypointCount() > 0;
}

uint16_t AINavigationServices::FindNearestWaypoint(const Vector3& position, uint16_t hint)
{
    const AITerrainManager* terrain = AITerrainManager::GetCurrent();
    AINearestWaypoint* nearest = terrain != nullptr ? terrain->GetNearestWaypoints() : nullptr;
    if (nearest == nullptr)
    {
        return kNoWaypoint;
    }
    if (hint != kNoWaypoint)
    {
        // The hinted search gives none for an id outside the grid or when nothing lies near
        // enough, and the full search below then decides.
        const uint16_t found = nearest->FindNearestWaypointFrom(position, hint);
        if (found != kNoWaypoint)
        {
            return found;
        }
    }
    return nearest->FindNearestWaypoint(position);
}

int AINavigationServices::GetVisibilityClass(uint16_t from, uint16_t to, int mode)
{
    const AITerrainManager* terrain = AITerrainManager::GetCurrent();
    const AIWaypointVisibility* visibility = terrain != nullptr ? terrain->GetVisibility() : nullptr;
    const AIWaypointGrid* grid = terrain != nullptr ? terrain->GetGrid() : nullptr;
    if (visibility == nullptr || grid == nullptr || from >= grid->GetCount() || to >= grid->GetCount())
    {
        return 0;
    }
    return visibility->IsVisible(*grid, from, to, mode == 1);
}

void AINavigationServices::GetNeighborWaypoints(uint16_t waypoint, Array<uint16_t>& neighbours)
{
    // Emptied before the checks, so that an early return does not leave the caller with another
    // waypoint's neighbours.
    neighbours.Clear(true);
    const AITerrainManager* terrain = AITerrainManager::GetCurrent();
    const AIWaypointNeighbors* links = terrain != nullptr ? terrain->GetNeighbors() : nullptr;
    if (links == nullptr || waypoint >= links->GetCount())
    {
        return;
    }
    const uint16_t* ids = nullptr;
    const int count = links->GetNeighbors(waypoint, ids);
    for (int i = 0; i < count; ++i)
    {
        neighbours.Add(ids[i]);
    }
}

// Compares the horizontal distance with how far the waypoint sees in the target's sector. A target
// 10 along +x falls in sector 0 and is seen when the range there is 10 or more; height plays no
// part.
bool AINavigationServices::SeesPosition(uint16_t waypoint, const Vector3& target, int kind, const Vector3* from)
{
    const AITerrainManager* terrain = AITerrainManager::GetCurrent();
    const AIWaypointVisibility* visibility = terrain != nullptr ? terrain->GetVisibility() : nullptr;
    const AIWaypointGrid* grid = terrain != nullptr ? terrain->GetGrid() : nullptr;
    if (visibility == nullptr || grid == nullptr || waypoint >= grid->GetCount() || waypoint >= visibility->GetCount())
    {
        return false;
    }
    // A given origin only moves the point measured from; the range is still the one stored for the
    // waypoint.
    const Vector3 origin = from != nullptr ? *from : grid->Get(waypoint).GetPosition();
    const float dx = target.x - origin.x;
    const float dy = target.y - origin.y;
    const int sector = GetDirectionSector(dx, dy);
    const float distance = std::sqrt(dx * dx + dy * dy);
    return distance <= static_cast<float>(visibility->GetRange(kind, waypoint, sector));
}

void AINavigationServices::ClaimWaypointsInBox(const AIObjectRef& claimer, const Box& localBox,
                                               const Matrix4x4& inverseWorld, float time)
{
    const AITerrainManager* terrain = AITerrainManager::GetCurrent();
    AINearestWaypoint* nearest = terrain != nullptr ? terrain->GetNearestWaypoints() : nullptr;
    AIWaypointClaims* claims = terrain != nullptr ? terrain->GetClaims() : nullptr;
    if (nearest == nullptr || claims == nullptr)
    {
        return;
    }
    Array<uint16_t> ids;
    // A waypoint listed by two areas arrives here twice, and an empty list is still passed on to
    // Claim.
    nearest->FindWaypointsInBox(localBox, inverseWorld, ids);
    (void)claims->Claim(claimer, ids.GetData(), ids.GetCount(), time);
}

void AINavigationServices::RemoveClaim(const AIObjectRef& claimer)
{
    const AITerrainManager* terrain = AITerrainManager::GetCurrent();
    if (AIWaypointClaims* claims = terrain != nullptr ? terrain->GetClaims() : nullptr)
    {
        claims->RemoveClaim(claimer);
    }
}
