#pragma once

#include "ai/agents/actions/AIIndividualAction.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"

#include <functional>

// The pick steps of floating individuals, which choose a point in three dimensions without a waypoint and make it the
// move position (no waypoint, any posture) for the float skill; both finish in their first step. The way to a point
// is tested with a swept sphere of the individual's radius against the level's collision (flag filter 0x04000000);
// a hit shortens the way to the hit point. (They pick as the position picks do; they derive from the plain step until
// that base is in.)

// The sweep: true with the hit point when the sphere meets something on its way from start to end.
using AIFloatSweep = std::function<bool(const Vector3& start, const Vector3& end, Vector3& hit)>;

// Three quarters of the way from start to the target (at start's height), or to the obstacle before it.
Vector3 ChooseFloatPursuitPoint(const Vector3& start, const Vector3& target, const AIFloatSweep& sweep);
// From four draws in [0, 1): a horizontal direction (a - 0.5, b - 0.5) of length 20 with a rise of 10 c, the way to it
// (or to the obstacle), and a point f = 0.25 + 0.5 d along it. Both horizontal draws exactly 0.5 give no direction:
// then it is +y.
Vector3 ChooseFloatSearchPoint(const Vector3& start, const float (&draws)[4], const AIFloatSweep& sweep);

// Towards the last known position of the current target; fails without a threat record of it.
class AIActionPickFloatPursuitPosition : public AIIndividualAction
{
    DROVMARK_DECLARE_CLASS(AIActionPickFloatPursuitPosition)

public:
    int32_t Init(AIAgent& agent, float time) override;
    int32_t Update(AIAgent& agent, const AITimeSlice& slice) override;

protected:
    virtual AIFloatSweep MakeSweep(AIAgent& agent);
};

// A random nearby point to search, drawn from the AI generator.
class AIActionPickFloatSearchPosition : public AIActionPickFloatPursuitPosition
{
    DROVMARK_DECLARE_CLASS(AIActionPickFloatSearchPosition)

public:
    int32_t Init(AIAgent& agent, float time) override;
};
