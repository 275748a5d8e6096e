/*
 * Decides which steps a path search may take and what they cost extra. The base class admits
 * everything for free; the others override it with a test of areas or of the remaining distance.
 * Begin stores the goal position that the budget test measures against, so it has to come before
 * IsAllowed.
 */
#include "ai/squads/navigation/AIAStarConstraint.h"

#include "ai/squads/navigation/AIAreaGraph.h"
#include "ai/squads/navigation/AITerrainManager.h"
#include "ai/squads/navigation/AIWaypointGrid.h"

#include <cmath>

void AIAStarConstraint::Begin(uint16_t, uint16_t) {}

int32_t AIAStarConstraint::GetPenalty(uint16_t, int32_t)
{
    return 0;
}

bool AIAStarConstraint::IsAllowed(uint16_t, uint16_t, uint16_t, uint16_t)
{
    return true;
}

bool AIAStarAreaConstraint::IsListed(uint16_t waypoint) const
{
    const AIAreaGraph* graph = AIAreaGraph::GetCurrent();
    const uint8_t area = graph != nullptr ? graph->GetAreaIndex(waypoint) : AIAreaGraph::kNoArea;
    for (uint8_t index : mAreas)
    {
        if (index == area)
        {
            return true;
        }
    }
    return false;
}

int32_t AIAStarAreaConstraint::GetPenalty(uint16_t waypoint, int32_t)
{
    return mAreas.IsEmpty() || IsListed(waypoint) ? 0 : mOutsidePenalty;
}

bool AIAStarAreaConstraint::IsAllowed(uint16_t from, uint16_t to, uint16_t, uint16_t)
{
    // Only leaving the areas is refused. With no areas set no step is.
    return !(IsListed(from) && !IsListed(to));
}

void AIAStarBudgetConstraint::Begin(uint16_t, uint16_t goal)
{
    const AIWaypointGrid* grid = mTerrain.GetGrid();
    mGoal = grid != nullptr && goal < grid->GetCount() ? grid->Get(goal).GetPosition() : Vector3(0.0f, 0.0f, 0.0f);
}

bool AIAStarBudgetConstraint::IsAllowed(uint16_t, uint16_t to, uint16_t toLength, uint16_t)
{
    const int64_t rest = int64_t(mBudget) - toLength;
    if (rest < 0)
    {
        return false;
    }
    const AIWaypointGrid* grid = mTerrain.GetGrid();
    if (grid == nullptr || to >= grid->GetCount() || mDivisor == 0.0f)
    {
        return true;
    }
    const float distance = (mGoal - grid->Get(to).GetPosition()).Length();
    // With budget 100, length 60 and divisor 5, 40 units remain: a goal 20 away needs 40 and
    // passes, one 21 away needs 42 and fails.
    return static_cast<double>(rest) >= std::trunc(distance / mDivisor * 10.0f);
}
