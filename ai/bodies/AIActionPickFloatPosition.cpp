/*
 * Turns a threat's last seen position, or four random draws, into one point in the air and stores
 * it as the individual's move position. Each Init that gets that far builds a sweep with
 * MakeSweep, gives it to a choosing function and hands the result to SetIndividualMovePosition.
 * The choosing functions touch the world only through that sweep, so they can be run with a
 * substitute. The search class inherits MakeSweep and Update and replaces only Init.
 */
#include "ai/bodies/AIActionPickFloatPosition.h"

#include "ai/agents/AIManager.h"
#include "ai/agents/actions/AIIndividualFacts.h"
#include "ai/agents/individual/AIIndividual.h"
#include "ai/squads/perception/AIThreatKnowledge.h"
#include "collision/world/CollisionWorld.h"
#include "core/world/CollisionInterface.h"

#include <cmath>

DROVMARK_DEFINE_CLASS(AIActionPickFloatPursuitPosition, AIIndividualAction) {}
DROVMARK_DEFINE_CLASS(AIActionPickFloatSearchPosition, AIActionPickFloatPursuitPosition) {}

namespace
{

constexpr uint64_t kFloatCollisionMask = 0x04000000u;

// An empty sweep counts as a clear way, and the hit point is read only when the sweep reports a
// hit.
Vector3 ShortenedEnd(const Vector3& start, const Vector3& end, const AIFloatSweep& sweep)
{
    Vector3 hit;
    return sweep && sweep(start, end, hit) ? hit : end;
}

} // namespace

Vector3 ChooseFloatPursuitPoint(const Vector3& start, const Vector3& target, const AIFloatSweep& sweep)
{
    // Height is taken from the start, so a pursuit never climbs or sinks. From (0,0,5) to a target
    // at (8,0,1) the clear way gives (6,0,5); a hit at (4,0,5) gives (3,0,5).
    const Vector3 level(target.x, target.y, start.z);
    const Vector3 end = ShortenedEnd(start, level, sweep);
    return start + (end - start) * 0.75f;
}

Vector3 ChooseFloatSearchPoint(const Vector3& start, const float (&draws)[4], const AIFloatSweep& sweep)
{
    const float a = draws[0] - 0.5f;
    const float b = draws[1] - 0.5f;
    const float length = std::sqrt(a * a + b * b);
    // Both draws exactly 0.5 leave nothing to normalise.
    const Vector3 direction = length > 0.0f ? Vector3(a / length, b / length, 0.0f) : Vector3(0.0f, 1.0f, 0.0f);
    // The rise is added after normalising, so the horizontal part stays 20 long, and with draws
    // from 0 up the point is never below the start.
    Vector3 offset(direction.x * 20.0f, direction.y * 20.0f, draws[2] * 10.0f);
    offset = ShortenedEnd(start, start + offset, sweep) - start;
    const float f = draws[3] * 0.5f + 0.25f;
    return start + offset * f;
}

AIFloatSweep AIActionPickFloatPursuitPosition::MakeSweep(AIAgent& agent)
{
    const AIObjectRef own = agent.GetOwnObject();
    // The radius is read once and copied into the sweep, which therefore keeps no hold on the
    // agent. The collision world is looked up on each call instead, and a missing one counts as a
    // clear way.
    const float radius = own.mObject != nullptr ? own.Answers().GetRadius(own.mObject) : 0.0f;
    return [radius](const Vector3& start, const Vector3& end, Vector3& hit)
    {
        CollisionWorld* world = CollisionWorld::GetCurrent();
        if (world == nullptr)
        {
            return false;
        }
        const CollisionFilter filter(kFloatCollisionMask);
        HitResultSweptObject result;
        if (!world->SweepSphere(start, end, &result, filter, radius))
        {
            return false;
        }
        hit = result.mPoint;
        return true;
    };
}

int32_t AIActionPickFloatPursuitPosition::Init(AIAgent& agent, float time)
{
    (void)time;
    const AIThreat* threat = FindCurrentTargetThreat(agent);
    if (threat == nullptr)
    {
        return kFailed;
    }
    const Vector3 start = GetIndividualPosition(agent);
    SetIndividualMovePosition(agent, ChooseFloatPursuitPoint(start, threat->mLastSeenPosition, MakeSweep(agent)));
    return kDone;
}

int32_t AIActionPickFloatPursuitPosition::Update(AIAgent& agent, const AITimeSlice& slice)
{
    (void)agent;
    (void)slice;
    // Init ends with done or failed in every case, so there is never a pick in progress to
    // continue.
    return kFailed;
}

int32_t AIActionPickFloatSearchPosition::Init(AIAgent& agent, float time)
{
    (void)time;
    auto* individual = RttiCast<AIIndividual>(&agent);
    if (individual == nullptr)
    {
        return kFailed;
    }
    AIManager* manager = AIManager::Get();
    float draws[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (float& draw : draws)
    {
        // Without a manager all draws are 0: the direction is then halfway between -x and -y, with
        // no rise, and the point lies 5 units out on a clear way.
        draw = manager != nullptr ? manager->Random("float search position") : 0.0f;
    }
    const Vector3 start = individual->GetPosition();
    SetIndividualMovePosition(agent, ChooseFloatSearchPoint(start, draws, MakeSweep(agent)));
    return kDone;
}
