#pragma once

#include "ai/agents/actions/moves/AIActionMoveToPosition.h"
#include "base/math/Vector.h"

#include <cstdint>
#include <functional>

// The steering of the float move: a pull towards the last point of the float path that eases off within 10 m, and a
// probe in a random direction around the raised body that pushes away from what it meets. The probe draws from a seed
// of its own, set at every level start, so that floating repeats run for run and never moves the AI generator.

struct AIFloatSteeringInput
{
    Vector3 mPosition;
    Vector3 mVelocity;
    // The last point of the float path.
    Vector3 mTarget;
    float mFloatSpeed = 0.0f;
    float mRadius = 0.0f;
};

// The segment test of the probe: true with the hit point when the segment meets the level (flag filter 0x4000000).
using AIFloatProbe = std::function<bool(const Vector3& start, const Vector3& end, Vector3& hit)>;

// The move goal's velocity for this think; draws once from the seed when the body is moving.
Vector3 ComputeFloatVelocity(const AIFloatSteeringInput& input, uint32_t& seed, const AIFloatProbe& probe);
// The probe's seed of the level, and its reset at level start (to 0).
uint32_t& GetFloatProbeSeed();
void ResetFloatProbeSeed();
// The segment test against the current collision world; no world, no hit.
bool ProbeFloatCollision(const Vector3& start, const Vector3& end, Vector3& hit);

// The move step of floating bodies: a straight two-point path from where the individual is to its move target, with
// the float steering as the move goal's direction every think on top of the walking step's posture and aiming. It
// plans no waypoint path, so the walking step's replanning never takes over. Aborting only clears the body slots.
class AIActionFloatToPosition : public AIActionMoveToPosition
{
    DROVMARK_DECLARE_CLASS(AIActionFloatToPosition)

public:
    static constexpr float kHalfWidth = 1.0f;

    int32_t Init(AIAgent& agent, float time) override;
    int32_t Update(AIAgent& agent, const AITimeSlice& slice) override;
    void OnAbort(AIAgent& agent, float time) override;
};
