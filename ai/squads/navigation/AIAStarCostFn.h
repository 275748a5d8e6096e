#pragma once

#include "ai/squads/AICapsule.h"
#include "base/containers/Array.h"
#include "base/containers/String.h"

#include <cstdint>

class AITerrainManager;
class AIWaypointGrid;
struct AIAStarNode;

// What a step of a search costs and how far the goal looks, over the terrain manager's data. The node operations set
// a reached node's fields; the defaults: h from the heuristic, f = g + h, the length the parent's plus the link.
class AIAStarCostFn
{
public:
    AIAStarCostFn(const AITerrainManager& terrain, const char* name);
    virtual ~AIAStarCostFn() = default;

    const String& GetName() const { return mName; }

    virtual void Begin(uint16_t start, uint16_t goal, AIAStarNode& startNode);
    virtual uint16_t GetEdgeCost(uint16_t from, uint16_t to, uint16_t linkCost, const AIAStarNode& fromNode) = 0;
    virtual uint16_t GetHeuristic(uint16_t waypoint, uint16_t goal) = 0;
    virtual void InitNode(uint16_t parent, uint16_t waypoint, uint16_t goal, uint16_t g, uint16_t linkCost,
                          const AIAStarNode& parentNode, AIAStarNode& node);
    virtual void UpdateNode(uint16_t parent, uint16_t waypoint, uint16_t goal, uint16_t g, uint16_t linkCost,
                            const AIAStarNode& parentNode, AIAStarNode& node);
    virtual void End();

protected:
    // trunc(distance / divisor x 10), the straight line in cost units over the divisor.
    uint16_t Estimate(uint16_t waypoint, uint16_t goal, uint32_t divisor) const;

    const AITerrainManager& mTerrain;
    // Read by every estimate; none without navigation.
    const AIWaypointGrid* mGrid;
    String mName;
};

// The shortest path: the link costs, a fifth of the straight line ahead.
class AIAStarShortestPathCostFn : public AIAStarCostFn
{
public:
    explicit AIAStarShortestPathCostFn(const AITerrainManager& terrain)
        : AIAStarCostFn(terrain, "AIAStarShortestPathCostFn")
    {
    }

    uint16_t GetEdgeCost(uint16_t from, uint16_t to, uint16_t linkCost, const AIAStarNode& fromNode) override;
    uint16_t GetHeuristic(uint16_t waypoint, uint16_t goal) override;

    uint32_t mDivisor = 5;
};

// Keeps off claimed waypoints: leaving a waypoint whose claim word has a bit of the first mask costs the first
// penalty more, else of the second mask the second; leaving one inside an avoid capsule (a friend's line of fire) the
// capsule penalty. The goal's own penalties are never paid.
class AIAStarFriendlyAvoidingPathCostFn : public AIAStarCostFn
{
public:
    AIAStarFriendlyAvoidingPathCostFn(const AITerrainManager& terrain, uint16_t claimMask1, uint16_t claimMask2,
                                      const char* name = "AIAStarFriendlyAvoidingPathCostFn")
        : AIAStarCostFn(terrain, name), mClaimMask1(claimMask1), mClaimMask2(claimMask2)
    {
        mAvoidCapsules.Reserve(4);
    }

    void AddAvoidCapsule(const AICapsule& capsule) { mAvoidCapsules.Add(capsule); }

    uint16_t GetEdgeCost(uint16_t from, uint16_t to, uint16_t linkCost, const AIAStarNode& fromNode) override;
    uint16_t GetHeuristic(uint16_t waypoint, uint16_t goal) override;
    // A waypoint reached first is marked when it lies inside an avoid capsule.
    void InitNode(uint16_t parent, uint16_t waypoint, uint16_t goal, uint16_t g, uint16_t linkCost,
                  const AIAStarNode& parentNode, AIAStarNode& node) override;

    uint32_t mDivisor = 5;
    uint16_t mClaimPenalty1 = 10;
    uint16_t mClaimPenalty2 = 5;
    uint16_t mCapsulePenalty = 30;
    uint16_t mMultiplier = 1;
    uint16_t mClaimMask1;
    uint16_t mClaimMask2;
    Array<AICapsule> mAvoidCapsules;
};

// Also keeps out of the threats' sight: leaving a waypoint that is a threat waypoint or sees one lying or crouching
// (grade 0 or 1) costs the exposure penalty more.
class AIAStarCoverPathCostFn : public AIAStarFriendlyAvoidingPathCostFn
{
public:
    AIAStarCoverPathCostFn(const AITerrainManager& terrain, uint16_t claimMask1, uint16_t claimMask2)
        : AIAStarFriendlyAvoidingPathCostFn(terrain, claimMask1, claimMask2, "AIAStarCoverPathCostFn")
    {
    }

    uint16_t GetEdgeCost(uint16_t from, uint16_t to, uint16_t linkCost, const AIAStarNode& fromNode) override;
    void InitNode(uint16_t parent, uint16_t waypoint, uint16_t goal, uint16_t g, uint16_t linkCost,
                  const AIAStarNode& parentNode, AIAStarNode& node) override;
    void End() override;

    Array<uint16_t> mThreatWaypoints;
    uint16_t mExposurePenalty = 2;
};
