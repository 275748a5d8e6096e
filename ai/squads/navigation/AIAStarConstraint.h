#pragma once

#include "base/containers/Array.h"
#include "base/math/Vector.h"

#include <cstdint>

class AITerrainManager;

// What a search may enter and what it pays for it.
class AIAStarConstraint
{
public:
    virtual ~AIAStarConstraint() = default;
    virtual void Begin(uint16_t start, uint16_t goal);
    virtual int32_t GetPenalty(uint16_t waypoint, int32_t pathLength);
    virtual bool IsAllowed(uint16_t from, uint16_t to, uint16_t toLength, uint16_t g);
};

// Keeps a path that starts inside the areas inside them; one from outside may enter them and pays the outside penalty
// for every waypoint outside that it reaches.
class AIAStarAreaConstraint : public AIAStarConstraint
{
public:
    void SetAreas(const Array<uint8_t>& areas) { mAreas = areas; }
    int32_t GetPenalty(uint16_t waypoint, int32_t pathLength) override;
    bool IsAllowed(uint16_t from, uint16_t to, uint16_t toLength, uint16_t g) override;

    Array<uint8_t> mAreas;
    int32_t mOutsidePenalty = 50;

private:
    bool IsListed(uint16_t waypoint) const;
};

// Admits only waypoints from which the goal is still within the budget: the path's length so far and the straight
// line left, over the divisor, in cost units.
class AIAStarBudgetConstraint : public AIAStarConstraint
{
public:
    AIAStarBudgetConstraint(const AITerrainManager& terrain, int32_t budget) : mTerrain(terrain), mBudget(budget) {}
    void Begin(uint16_t start, uint16_t goal) override;
    bool IsAllowed(uint16_t from, uint16_t to, uint16_t toLength, uint16_t g) override;

    float mDivisor = 5.0f;

private:
    const AITerrainManager& mTerrain;
    int32_t mBudget;
    Vector3 mGoal;
};
