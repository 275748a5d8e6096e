/*
 * Prices the steps of a path search and fills in its nodes. InitNode sets a node's estimate to the
 * goal and its marks, UpdateNode only gives it a new parent and new costs, and GetEdgeCost turns
 * the marks of the node being left into penalties. Each richer cost function calls the one it
 * derives from and adds to the result: claims and capsules first, then exposure to threats.
 */
#include "ai/squads/navigation/AIAStarCostFn.h"

#include "ai/squads/navigation/AIAStarSearch.h"
#include "ai/squads/navigation/AITerrainManager.h"
#include "ai/squads/navigation/AIWaypointClaims.h"
#include "ai/squads/navigation/AIWaypointGrid.h"
#include "ai/squads/navigation/AIWaypointVisibility.h"

#include <cmath>

// The grid is taken once, here, so it must already be loaded and must outlive this object. Claims
// are fetched from the terrain at each use.
AIAStarCostFn::AIAStarCostFn(const AITerrainManager& terrain, const char* name)
    : mTerrain(terrain), mGrid(terrain.GetGrid()), mName(name)
{
}

void AIAStarCostFn::Begin(uint16_t, uint16_t, AIAStarNode&) {}

void AIAStarCostFn::End() {}

namespace
{

void SetNode(uint16_t parent, uint16_t g, uint16_t linkCost, const AIAStarNode& parentNode, AIAStarNode& node)
{
    node.mParent = parent;
    node.mG = g;
    // Reads the estimate already in the node, so InitNode must set mH before it calls this.
    node.mF = SaturatedCost(uint64_t(g) + node.mH);
    // The length adds up plain link costs, while mG may hold penalties and multipliers too.
    node.mLength = SaturatedCost(uint64_t(parentNode.mLength) + linkCost);
}

} // namespace

void AIAStarCostFn::InitNode(uint16_t parent, uint16_t waypoint, uint16_t goal, uint16_t g, uint16_t linkCost,
                             const AIAStarNode& parentNode, AIAStarNode& node)
{
    node.mH = GetHeuristic(waypoint, goal);
    SetNode(parent, g, linkCost, parentNode, node);
}

void AIAStarCostFn::UpdateNode(uint16_t parent, uint16_t, uint16_t, uint16_t g, uint16_t linkCost,
                               const AIAStarNode& parentNode, AIAStarNode& node)
{
    SetNode(parent, g, linkCost, parentNode, node);
}

uint16_t AIAStarCostFn::Estimate(uint16_t waypoint, uint16_t goal, uint32_t divisor) const
{
    // Without usable data the estimate is 0, which leaves the search to the real costs.
    if (mGrid == nullptr || waypoint >= mGrid->GetCount() || goal >= mGrid->GetCount() || divisor == 0)
    {
        return 0;
    }
    const AIWaypoint& a = mGrid->Get(waypoint);
    const AIWaypoint& b = mGrid->Get(goal);
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float dz = b.z - a.z;
    // Ten units for each divisor's length: 12 apart with divisor 5 gives 24.
    const float estimate = std::trunc(std::sqrt(dx * dx + dy * dy + dz * dz) / static_cast<float>(divisor) * 10.0f);
    // Waypoints far apart enough to overflow the float (the data may place them anywhere) are as far as costs go.
    return estimate < 65535.0f ? static_cast<uint16_t>(estimate) : uint16_t(AIAStarNode::kMaxCost);
}

uint16_t AIAStarShortestPathCostFn::GetEdgeCost(uint16_t, uint16_t, uint16_t linkCost, const AIAStarNode&)
{
    return linkCost;
}

uint16_t AIAStarShortestPathCostFn::GetHeuristic(uint16_t waypoint, uint16_t goal)
{
    return Estimate(waypoint, goal, mDivisor);
}

uint16_t AIAStarFriendlyAvoidingPathCostFn::GetEdgeCost(uint16_t from, uint16_t, uint16_t linkCost,
                                                        const AIAStarNode& fromNode)
{
    // Summed in 64 bits so that the penalties can't wrap around before SaturatedCost limits the
    // total.
    uint64_t cost = uint64_t(linkCost) * mMultiplier;
    const AIWaypointClaims* claims = mTerrain.GetClaims();
    const uint16_t word = claims != nullptr ? claims->GetWord(from) : uint16_t(0);
    // The claim is read on the waypoint being left. When both masks match, only the first penalty
    // is charged.
    if ((word & mClaimMask1) != 0)
    {
        cost += mClaimPenalty1;
    }
    else if ((word & mClaimMask2) != 0)
    {
        cost += mClaimPenalty2;
    }
    if ((fromNode.mFlags & AIAStarNode::kFlagInCapsule) != 0)
    {
        cost += mCapsulePenalty;
    }
    return SaturatedCost(cost);
}

uint16_t AIAStarFriendlyAvoidingPathCostFn::GetHeuristic(uint16_t waypoint, uint16_t goal)
{
    // Multiplied like the link costs, so that estimate and path cost stay on one scale.
    return SaturatedCost(uint64_t(Estimate(waypoint, goal, mDivisor)) * mMultiplier);
}

void AIAStarFriendlyAvoidingPathCostFn::InitNode(uint16_t parent, uint16_t waypoint, uint16_t goal, uint16_t g,
                                                 uint16_t linkCost, const AIAStarNode& parentNode, AIAStarNode& node)
{
    AIAStarCostFn::InitNode(parent, waypoint, goal, g, linkCost, parentNode, node);
    if (mAvoidCapsules.IsEmpty() || mGrid == nullptr || waypoint >= mGrid->GetCount())
    {
        return;
    }
    const Vector3 position = mGrid->Get(waypoint).GetPosition();
    for (const AICapsule& capsule : mAvoidCapsules)
    {
        if (capsule.Contains(position))
        {
            // One capsule is enough; the penalty does not grow with their number.
            node.mFlags = AIAStarNode::kFlagInCapsule;
            return;
        }
    }
}

uint16_t AIAStarCoverPathCostFn::GetEdgeCost(uint16_t from, uint16_t to, uint16_t linkCost, const AIAStarNode& fromNode)
{
    uint64_t cost = AIAStarFriendlyAvoidingPathCostFn::GetEdgeCost(from, to, linkCost, fromNode);
    if ((fromNode.mFlags & AIAStarNode::kFlagExposed) != 0)
    {
        cost += mExposurePenalty;
    }
    return SaturatedCost(cost);
}

void AIAStarCoverPathCostFn::InitNode(uint16_t parent, uint16_t waypoint, uint16_t goal, uint16_t g, uint16_t linkCost,
                                      const AIAStarNode& parentNode, AIAStarNode& node)
{
    AIAStarFriendlyAvoidingPathCostFn::InitNode(parent, waypoint, goal, g, linkCost, parentNode, node);
    const AIWaypointGrid* grid = mTerrain.GetGrid();
    const AIWaypointVisibility* visibility = mTerrain.GetVisibility();
    for (uint16_t threat : mThreatWaypoints)
    {
        const bool seen = grid != nullptr && visibility != nullptr && threat < grid->GetCount() &&
                          visibility->IsVisible(*grid, waypoint, threat, false) <= 1;
        // A threat's own waypoint counts as exposed even without visibility data.
        if (threat == waypoint || seen)
        {
            node.mFlags = AIAStarNode::kFlagExposed;
            return;
        }
    }
}

void AIAStarCoverPathCostFn::End()
{
    // The threats serve one search and must be set again for the next.
    mThreatWaypoints.Clear(false);
}
