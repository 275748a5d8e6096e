/*
 * Moves a floating body straight to its destination by writing a steering vector into the body's
 * move goal at every update. Init lays down a two-point path, and Update gathers position,
 * velocity, speed and radius, lets ComputeFloatVelocity turn them into a vector, runs the walking
 * step and then puts its own vector over that step's result. ComputeFloatVelocity takes its seed
 * and its collision probe as arguments, so it depends on no global state itself. The seed that
 * Update passes in is shared by all floating individuals, so the order of their updates decides
 * which draw each one gets.
 */
#include "ai/agents/actions/moves/AIActionFloatToPosition.h"

#include "ai/agents/individual/AIIndividual.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "base/math/Box.h"
#include "base/math/Random.h"
#include "collision/world/CollisionWorld.h"
#include "core/world/CollisionInterface.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr uint64_t kFloatProbeMask = 0x4000000u;

uint32_t sFloatProbeSeed = 0;

// Below 2^-79: the exponent test the float move makes for "no motion" and "no push".
bool IsNegligible(float value)
{
    return std::fabs(value) < std::ldexp(1.0f, -79);
}

} // namespace

DROVMARK_DEFINE_CLASS(AIActionFloatToPosition, AIActionMoveToPosition) {}

uint32_t& GetFloatProbeSeed()
{
    return sFloatProbeSeed;
}

void ResetFloatProbeSeed()
{
    sFloatProbeSeed = 0;
}

bool ProbeFloatCollision(const Vector3& start, const Vector3& end, Vector3& hit)
{
    CollisionWorld* world = CollisionWorld::GetCurrent();
    if (world == nullptr)
    {
        return false;
    }
    const CollisionFilter filter(kFloatProbeMask);
    HitResultLine result;
    // There is room for one result, and any count of 0 or less is a miss. The hit argument is left
    // untouched on a miss, so callers may read it only after true.
    if (world->QueryLine(Segment(start, end), &result, 1, filter) <= 0)
    {
        return false;
    }
    hit = result.mPoint;
    return true;
}

Vector3 ComputeFloatVelocity(const AIFloatSteeringInput& input, uint32_t& seed, const AIFloatProbe& probe)
{
    const Vector3 toTarget = input.mTarget - input.mPosition;
    const float distance = toTarget.Length();
    // At the target itself the direction is zero, which avoids a division by zero.
    const Vector3 direction = distance > 0.0f ? toTarget * (1.0f / distance) : Vector3();
    // Full speed from 10 units out, then proportional to the distance: at 4 units with a speed of
    // 5 the wish is 5 * 0.4 = 2.
    const Vector3 desired = direction * (input.mFloatSpeed * std::min(1.0f, distance * 0.1f));
    // Twice the difference between wished and present velocity: a wish of 2 at a speed of 1.5 the
    // same way gives 1, and a body that is too fast gets a vector pointing backwards.
    const Vector3 steering = (desired - input.mVelocity) * 2.0f;
    // A body at rest leaves before the random draw, so it does not advance the shared seed.
    if (IsNegligible((input.mVelocity * 2.0f).Length()))
    {
        return steering;
    }
    const Vector3 start = input.mPosition + Vector3(0.0f, 0.0f, input.mRadius);
    Vector3 unit;
    RandomUnitVector3(unit, seed);
    const Vector3 offset = unit * (input.mRadius + 2.0f);
    Vector3 hit;
    if (!probe || !probe(start, start + offset, hit))
    {
        return steering;
    }
    // Falls from 1 for a hit at the radius to 0 for one 2 units beyond it; a hit 1 unit beyond
    // gives 0.5. At 0 or less the obstacle is too far off to matter.
    const float w = 1.0f - 0.5f * ((hit - start).Length() - input.mRadius);
    if (w <= 0.0f)
    {
        return steering;
    }
    // The push away replaces the pull to the target for this update instead of being added to it.
    return IsNegligible(w) ? Vector3() : offset * -1.0f;
}

int32_t AIActionFloatToPosition::Init(AIAgent& agent, float time)
{
    (void)time;
    AIIndividual* individual = RttiCast<AIIndividual>(&agent);
    auto* move = individual != nullptr ? individual->GetBody().FindGoal<AIBodyGoalMove>() : nullptr;
    if (move == nullptr)
    {
        return kFailed;
    }
    mWaypoints.Clear(true);
    move->mPath.Free();
    move->mPath.AddPoint(individual->GetPosition(), kHalfWidth);
    // Update steers to this stored point and does not ask for the move target again.
    move->mPath.AddPoint(individual->GetMoveTargetPosition(), kHalfWidth);
    individual->GetBody().SetGoal<AIBodyGoalMove>(kMainSlot);
    return kRunning;
}

int32_t AIActionFloatToPosition::Update(AIAgent& agent, const AITimeSlice& slice)
{
    AIIndividual* individual = RttiCast<AIIndividual>(&agent);
    auto* move = individual != nullptr ? individual->GetBody().FindGoal<AIBodyGoalMove>() : nullptr;
    if (move == nullptr || move->mPath.GetCount() == 0)
    {
        return kFailed;
    }
    const AIBodyInterface* bodyInterface = individual->GetBodyInterface();
    const AIBodyMoveFacet* body = bodyInterface != nullptr ? bodyInterface->GetMoveFacet() : nullptr;
    const AIObjectRef& self = individual->GetObjectRef();
    AIFloatSteeringInput input;
    input.mPosition = individual->GetPosition();
    input.mVelocity = body != nullptr ? body->GetVelocity() : Vector3();
    input.mTarget = move->mPath.GetLastPoint().mPosition;
    input.mFloatSpeed = body != nullptr ? body->GetMaxSpeed() : 0.0f;
    input.mRadius = self.IsValid() ? self.Answers().GetRadius(self.mObject) : 0.0f;
    const Vector3 velocity = ComputeFloatVelocity(input, GetFloatProbeSeed(), &ProbeFloatCollision);
    // Read before the walking step runs, because that step may change the goal's state; the test
    // below needs the state from before it.
    const bool active = move->IsActive();
    const int32_t result = AIActionMoveToPosition::Update(agent, slice);
    // The walking step steers along the corridor; a floating body takes the float steering instead.
    move->mMoveVector = velocity;
    if (result == kFailed || result == kRestart)
    {
        return result;
    }
    if (!active)
    {
        return kDone;
    }
    if (!move->IsDone())
    {
        return kRunning;
    }
    const Vector3 current = body != nullptr ? body->GetVelocity() : Vector3();
    // The path being done is not enough: the body must also have nearly stopped, since 1e-12 is
    // the square of a speed of 1e-6. Without a move facet the velocity counts as zero, so the step
    // ends.
    return Vector3::Dot(current, current) < 1e-12f ? kDone : kRunning;
}

void AIActionFloatToPosition::OnAbort(AIAgent& agent, float time)
{
    // Calls AIIndividualAction directly, so the abort handling of AIActionMoveToPosition is
    // bypassed.
    AIIndividualAction::OnAbort(agent, time);
}
