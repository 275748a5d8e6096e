/*
 * Fires short bursts at a row of points around a threat's last known place. Init collects the
 * points through the position evaluator, picks a start near the agent and aims; Update then
 * alternates between waiting for the aim and firing, and each change of point goes through Advance
 * and then Aim. The list, index and direction are shared by all of these, so the index has to be
 * valid whenever Aim runs. Posture, aim and attack goals take turns in the main slot, with the aim
 * moved to a side slot while the posture changes.
 */
#include "ai/agents/actions/AIActionSuppressThreats.h"

#include "ai/agents/AIAgent.h"
#include "ai/agents/AITimeSlice.h"
#include "ai/agents/actions/AIActionClassList.h"
#include "ai/agents/actions/AIActionScan.h"
#include "ai/agents/actions/AIIndividualFacts.h"
#include "ai/agents/individual/AIIndividual.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/AIWeaponInterface.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "ai/bodies/goals/AIBodyGoalTarget.h"
#include "ai/squads/navigation/AIPositionEvaluator.h"
#include "ai/squads/navigation/AITerrainManager.h"
#include "ai/squads/navigation/AIWaypointBuffer.h"
#include "ai/squads/navigation/AIWaypointGrid.h"
#include "ai/squads/perception/AIFaction.h"
#include "ai/squads/perception/AIThreatKnowledge.h"

#include <algorithm>
#include <cmath>
#include <vector>

DROVMARK_DEFINE_CLASS(AIActionSuppressThreats, AIIndividualAction) {}

namespace
{

constexpr int32_t kLowCutScore = 320;
constexpr int32_t kHighCutScore = 518;
// Both drops are measured from the standing eye height, so prone lies 0.9 below crouched.
constexpr float kCrouchDrop = 0.6f;
constexpr float kProneDrop = 1.5f;

AIBodyInterface* BodyOf(AIAgent& agent)
{
    AIBodyGoalContainer* container = agent.GetBodyGoalContainer();
    return container != nullptr ? container->GetBody() : nullptr;
}

AIWeaponInterface* CurrentWeaponOf(AIAgent& agent)
{
    const AIBodyInterface* body = BodyOf(agent);
    const AIBodyWeaponFacet* weapons = body != nullptr ? body->GetWeaponFacet() : nullptr;
    return weapons != nullptr ? weapons->GetCurrentWeapon() : nullptr;
}

// An object whose faction is missing or of another type falls into group 0.
int32_t ClaimGroupOf(const AIObjectRef& own)
{
    const AIFaction* faction = RttiCast<AIFaction>(own.Answers().GetFaction(own.mObject));
    return faction != nullptr ? faction->mClaimGroup : 0;
}

} // namespace

bool AIActionSuppressThreats::FindSuppressedThreat(AIAgent& agent, Vector3& position, uint16_t& waypoint)
{
    AIThreatKnowledge* threats = GetIndividualThreats(agent);
    if (threats == nullptr)
    {
        return false;
    }
    const AIObjectRef target = GetCurrentTarget(agent);
    const AIThreat* record = nullptr;
    if (target.Answers().GetKind(target.mObject) != 0)
    {
        record = FindCurrentTargetThreat(agent);
        // A target without a threat record is still suppressed, at the place its object reports
        // now, and the forget time does not apply to it.
        if (record == nullptr)
        {
            position = target.Answers().GetPosition(target.mObject);
            waypoint = target.Answers().GetWaypoint(target.mObject);
            return true;
        }
    }
    else
    {
        record = threats->NextThreat(nullptr);
    }
    // An unconfirmed threat out of sight for 31 s is refused; a confirmed one is accepted however
    // long it has been gone.
    if (record == nullptr || (!record->IsConfirmed() && record->mTimeOutOfSight > kForgetTime))
    {
        return false;
    }
    position = record->mLastSeenPosition;
    waypoint = record->mLastSeenWaypoint;
    return true;
}

// Needs the candidates sorted best first, since it looks at the first score to choose the
// threshold and stops at the first one below it. Scores of 600, 540 and 400 keep two, because 518
// applies; 500, 330 and 300 also keep two, because 320 applies.
int32_t AIActionSuppressThreats::CutByScore(const AIWaypointScore* candidates, int32_t count)
{
    if (count <= 0)
    {
        return 0;
    }
    const int32_t threshold = candidates[0].mValue < kHighCutScore ? kLowCutScore : kHighCutScore;
    int32_t kept = 0;
    while (kept < count && candidates[kept].mValue >= threshold)
    {
        ++kept;
    }
    return kept;
}

void AIActionSuppressThreats::OrderPoints(const Array<Candidate>& candidates, const Vector3& own, const Vector3& threat,
                                          Array<Vector3>& points)
{
    // Height is left out so that a threat above or below does not tilt the sweep. If both stand on
    // the same spot there is no direction to normalise, and the y axis stands in.
    Vector3 forward(threat.x - own.x, threat.y - own.y, 0.0f);
    const float length = forward.Length();
    forward = length > 0.0f ? forward * (1.0f / length) : Vector3(0.0f, 1.0f, 0.0f);
    // The forward direction turned a quarter in the ground plane: forward (0, 1) gives side (1,
    // 0), so a point at negative x sorts before one at positive x.
    const Vector3 side(forward.y, -forward.x, 0.0f);
    struct Sorted
    {
        Vector3 mPoint;
        float mSide;
    };
    std::vector<Sorted> kept;
    for (const Candidate& candidate : candidates)
    {
        if (candidate.mGrade == 3)
        {
            continue;
        }
        Vector3 point = candidate.mPosition;
        if ((candidate.mFlags & kFlagGroundPoint) == 0)
        {
            point.z += candidate.mGrade == 2 ? kRaiseLowCover : kRaise;
        }
        // Distance and direction are taken after the raise, so the height added above counts
        // towards the minimum distance.
        const Vector3 offset = point - own;
        const float distanceSquared = offset.LengthSquared();
        if (distanceSquared < kMinSuppressionDistanceSquared && (candidate.mFlags & kFlagSuppressNear) == 0)
        {
            continue;
        }
        // A point exactly at the agent's position keeps a zero direction instead of dividing by
        // zero; it then passes the test for points behind.
        const Vector3 direction = distanceSquared > 0.0f ? offset * (1.0f / std::sqrt(distanceSquared)) : offset;
        if (Vector3::Dot(direction, forward) < 0.0f)
        {
            continue;
        }
        kept.push_back({point, Vector3::Dot(direction, side)});
    }
    // The key is the sideways part of a unit vector, so points sort by bearing rather than by
    // distance; a stable sort keeps points of equal bearing in the order they came.
    std::stable_sort(kept.begin(), kept.end(), [](const Sorted& a, const Sorted& b) { return a.mSide < b.mSide; });
    points.Clear(false);
    for (const Sorted& entry : kept)
    {
        points.Add(entry.mPoint);
    }
}

void AIActionSuppressThreats::CollectSuppressionPoints(AIAgent& agent, Array<Vector3>& points)
{
    points.Clear(false);
    Vector3 threatPosition;
    uint16_t threatWaypoint = AIActionScan::kNoWaypoint;
    // The search region is centred on the threat's waypoint, so a known position without a
    // waypoint yields no points either.
    if (!FindSuppressedThreat(agent, threatPosition, threatWaypoint) || threatWaypoint == AIActionScan::kNoWaypoint)
    {
        return;
    }
    auto* individual = RttiCast<AIIndividual>(&agent);
    const AITerrainManager* terrain = AITerrainManager::GetCurrent();
    const AIWaypointGrid* grid = terrain != nullptr ? terrain->GetGrid() : nullptr;
    AIWaypointBuffer buffer;
    if (individual == nullptr || grid == nullptr || buffer.GetScores() == nullptr)
    {
        return;
    }
    const Vector3 own = individual->GetPosition();
    const uint16_t ownWaypoint = individual->GetOwnWaypoint();
    AIPositionQuery query;
    // The region lies around the threat while the query's target is the agent itself; swapping the
    // two would look for places around the agent instead.
    query.mRegion = AIWaypointRef(threatWaypoint, kRegionRange);
    // The target-view criteria look from the one who suppresses.
    query.SetTarget(own, ownWaypoint);
    query.mFlags |= AIPositionQuery::kCloseness | AIPositionQuery::kTargetView | AIPositionQuery::kNeighbourCover |
                    AIPositionQuery::kSeenByTarget;
    query.mViewMode = 1;
    query.mSeenMode = 0;
    AIPositionWeights weights;
    weights.SetOrigin(ClaimGroupOf(individual->GetObjectRef()), 1);
    weights[AIPositionWeights::kCloseness] = 1;
    weights[AIPositionWeights::kNeighbourCover] = 200;
    weights.SetTargetViewWeights(100, 100, 10);
    weights.SetSeenByTargetWeights(320, 320, 50);
    AIWaypointScore* scores = buffer.GetScores();
    // The cut has to come before the aim filter below, which breaks the best-first order that
    // CutByScore relies on.
    int32_t count = CutByScore(scores, AIPositionEvaluator::Evaluate(query, weights, scores));

    AIBodyInterface* body = BodyOf(agent);
    const AIBodyWeaponFacet* weapons = body != nullptr ? body->GetWeaponFacet() : nullptr;
    const AIWeaponInterface* weapon = weapons != nullptr ? weapons->GetCurrentWeapon() : nullptr;
    if (weapon != nullptr)
    {
        const AIBodyMoveFacet* move = body->GetMoveFacet();
        // A body that moves on the ground is taken to turn towards any point, so only other bodies
        // are held to the weapon's aim range.
        const bool turnsFreely = move != nullptr && move->MovesOnGround();
        for (int32_t i = 0; i < count;)
        {
            float heading = 0.0f;
            float pitch = 0.0f;
            const bool aims = scores[i].mId < grid->GetCount() &&
                              weapon->ComputeAim(grid->Get(scores[i].mId).GetPosition(), heading, pitch);
            if (aims && (turnsFreely || weapons->IsInAimRange(heading, pitch)))
            {
                ++i;
                continue;
            }
            // The last entry fills the gap and the index stays put, so the entry moved in is
            // tested too. The lost order does no harm because OrderPoints sorts again.
            scores[i] = scores[count - 1];
            --count;
        }
    }
    Array<Candidate> candidates;
    for (int32_t i = 0; i < count; ++i)
    {
        // Repeated here because the filter above is skipped when there is no weapon.
        if (scores[i].mId >= grid->GetCount())
        {
            continue;
        }
        const AIWaypoint& waypoint = grid->Get(scores[i].mId);
        Candidate candidate;
        candidate.mPosition = waypoint.GetPosition();
        candidate.mFlags = waypoint.mFlags;
        // Without an own waypoint no visibility can be looked up; grade 2 keeps the point, where 3
        // would drop it, and gives it the larger raise.
        candidate.mGrade = ownWaypoint == AIActionScan::kNoWaypoint
                               ? 2
                               : AIActionScan::GetWaypointGrade(scores[i].mId, ownWaypoint, false);
        candidates.Add(candidate);
    }
    OrderPoints(candidates, own, threatPosition, points);
}

// A round trip over n points takes 2(n - 1) steps, so 2n steps come out two points further along
// the sweep. With five points, index 0 and direction 1, the ten steps visit 1, 2, 3, 4, 3, 2, 1,
// 0, 1, 2 and end on 2.
bool AIActionSuppressThreats::Advance(int32_t count, int32_t& index, int32_t& direction)
{
    for (int32_t step = 0; step < 2 * count; ++step)
    {
        index += direction;
        if (index < 0 || index > count - 1)
        {
            const int32_t old = direction;
            direction = -direction;
            // Stepping back by two undoes the overshoot and makes the first step the other way, so
            // an end point is not visited twice in a row: from 3 of four points, 4 becomes 2. The
            // clamp matters for a single point, where 1 would become -1.
            index = std::clamp(index - 2 * old, 0, count - 1);
        }
    }
    return index >= 0 && index <= count - 1;
}

const AIPosture& AIActionSuppressThreats::ChooseFirePosture(AIAgent& agent, const Vector3& point)
{
    const AIBodyInterface* body = BodyOf(agent);
    const AIBodyPostureFacet* postures = body != nullptr ? body->GetPostureFacet() : nullptr;
    const AIBodyLookFacet* look = body != nullptr ? body->GetLookFacet() : nullptr;
    AIBodyGoalContainer* container = agent.GetBodyGoalContainer();
    if (postures == nullptr || look == nullptr || container == nullptr ||
        container->FindGoal<AIBodyGoalPosture>() == nullptr)
    {
        return AIPosture::Any();
    }
    // Eye heights of the three postures above the current eye, and the order they are tried in from the current one.
    struct Try
    {
        int32_t mPosture;
        float mRise;
    };
    Try tries[3];
    // The current posture comes first so that a clear line costs no posture change. From crouched,
    // standing lifts the eye by 0.6 and prone lowers it by 0.9.
    switch (postures->GetPosture().mId)
    {
        case AIPosture::kStanding:
            tries[0] = {AIPosture::kStanding, 0.0f};
            tries[1] = {AIPosture::kCrouched, -kCrouchDrop};
            tries[2] = {AIPosture::kProne, -kProneDrop};
            break;
        case AIPosture::kCrouched:
            tries[0] = {AIPosture::kCrouched, 0.0f};
            tries[1] = {AIPosture::kStanding, kCrouchDrop};
            tries[2] = {AIPosture::kProne, kCrouchDrop - kProneDrop};
            break;
        case AIPosture::kProne:
            tries[0] = {AIPosture::kProne, 0.0f};
            tries[1] = {AIPosture::kCrouched, kProneDrop - kCrouchDrop};
            tries[2] = {AIPosture::kStanding, kProneDrop};
            break;
        default:
            return AIPosture::Any();
    }
    const Vector3 eye = look->GetEyePosition();
    for (const Try& attempt : tries)
    {
        int32_t queries = 0;
        // Only the height is shifted; the eye is assumed to stay over the same spot in the new
        // posture.
        const Vector3 from(eye.x, eye.y, eye.z + attempt.mRise);
        if (!look->IsLineBlocked(from, nullptr, point, queries))
        {
            return AIPosture::Get(attempt.mPosture);
        }
    }
    return AIPosture::Any();
}

// Callers must have made sure of a container, an aim goal and a valid index, as none of these is
// checked here; Init and Update both do so before calling.
void AIActionSuppressThreats::Aim(AIAgent& agent)
{
    AIBodyGoalContainer& container = *agent.GetBodyGoalContainer();
    const Vector3& point = mPoints[mIndex];
    auto* individual = RttiCast<AIIndividual>(&agent);
    const AIPosture& chosen = ChooseFirePosture(agent, point);
    mPosture = individual != nullptr ? individual->ResolvePosture(chosen) : chosen;
    container.FindGoal<AIBodyGoalAimAt>()->SetTarget(point, Vector3::Zero, kAimTolerance);
    const AIBodyInterface* body = container.GetBody();
    const AIBodyPostureFacet* postures = body != nullptr ? body->GetPostureFacet() : nullptr;
    auto* postureGoal = container.FindGoal<AIBodyGoalPosture>();
    // "Any" means no posture had a clear line or none could be chosen, and the body then keeps the
    // one it has.
    if (!(mPosture == AIPosture::Any()) && postures != nullptr && postureGoal != nullptr &&
        !(postures->GetPosture() == mPosture))
    {
        postureGoal->SetPosture(mPosture);
        // The posture change takes the main slot and the aim runs beside it, so the body already
        // turns to the point while it moves.
        container.SetGoal<AIBodyGoalPosture>(kMainSlot);
        container.SetGoal<AIBodyGoalAimAt>(kAimSlot);
        return;
    }
    container.SetGoal<AIBodyGoalAimAt>(kMainSlot);
    // Removes the side-slot aim that an earlier posture change may have left, now that the aim
    // holds the main slot.
    container.ClearGoal(kAimSlot);
}

// An agent without a weapon counts as running here; Update has already failed that case before it
// asks.
int32_t AIActionSuppressThreats::Continue(AIAgent& agent) const
{
    if (mPoints.IsEmpty())
    {
        return kFailed;
    }
    const AIWeaponInterface* weapon = CurrentWeaponOf(agent);
    return weapon != nullptr && weapon->GetClipFraction() == 0.0f ? kDone : kRunning;
}

int32_t AIActionSuppressThreats::Init(AIAgent& agent, float time)
{
    AIBodyGoalContainer* container = agent.GetBodyGoalContainer();
    // Aim and Update depend on these goals, so a body that lacks either is turned away before any
    // points are searched.
    if (container == nullptr || container->FindGoal<AIBodyGoalAttack>() == nullptr ||
        container->FindGoal<AIBodyGoalAimAt>() == nullptr)
    {
        return kFailed;
    }
    CollectSuppressionPoints(agent, mPoints);
    if (mPoints.IsEmpty())
    {
        return kFailed;
    }
    const Vector3 own = GetIndividualPosition(agent);
    mIndex = 0;
    // Comparing squared lengths is enough to find the nearest; on a tie the earlier point in the
    // sweep wins.
    for (int32_t i = 1; i < mPoints.GetCount(); ++i)
    {
        if ((mPoints[i] - own).LengthSquared() < (mPoints[mIndex] - own).LengthSquared())
        {
            mIndex = i;
        }
    }
    mDirection = AIActionScan::DrawTopBit("AIActionSuppressThreats direction") != 0 ? -1 : 1;
    (void)Advance(mPoints.GetCount(), mIndex, mDirection);
    // Reversing after the move makes the sweep come back past the nearest point. With five points,
    // the nearest at 2 and direction 1, the start is 4 and the next Advance returns to 2.
    mDirection = -mDirection;
    mFireUntil = -1.0f;
    Aim(agent);
    mStartTime = time;
    mFiring = false;
    return kRunning;
}

int32_t AIActionSuppressThreats::Update(AIAgent& agent, const AITimeSlice& slice)
{
    AIBodyGoalContainer* container = agent.GetBodyGoalContainer();
    AIBodyGoalAimAt* aim = container != nullptr ? container->FindGoal<AIBodyGoalAimAt>() : nullptr;
    AIBodyGoalAttack* attack = container != nullptr ? container->FindGoal<AIBodyGoalAttack>() : nullptr;
    AIWeaponInterface* weapon = CurrentWeaponOf(agent);
    if (aim == nullptr || attack == nullptr || weapon == nullptr || mPoints.IsEmpty())
    {
        return kFailed;
    }
    if (!mFiring)
    {
        const AIBodyInterface* body = container->GetBody();
        const AIBodyPostureFacet* postures = body != nullptr ? body->GetPostureFacet() : nullptr;
        const bool changingPosture =
            !(mPosture == AIPosture::Any()) && postures != nullptr && !(postures->GetPosture() == mPosture);
        // Until the body has reached the chosen posture and the aim has settled, no line of fire
        // is tested, since the result would hold for another stance.
        if (changingPosture || !aim->IsOnTarget())
        {
            return Continue(agent);
        }
        const Vector3 point = mPoints[mIndex];
        AIObjectRef friendInTheWay;
        int32_t queries = 0;
        // A friend may move away, so the point stays in the list for a later pass; the blocked
        // point below is removed for good.
        if (weapon->FindFriendInLineOfFire(point, friendInTheWay, queries))
        {
            (void)Advance(mPoints.GetCount(), mIndex, mDirection);
            Aim(agent);
        }
        else if (weapon->IsShotBlocked(point, queries))
        {
            mPoints.RemoveAt(mIndex);
            // Removing the last entry leaves the index one past the end: index 4 of five becomes 3
            // of four. With no points left it becomes 0 and Advance returns false.
            mIndex = std::max(0, std::min(mIndex, mPoints.GetCount() - 1));
            if (!Advance(mPoints.GetCount(), mIndex, mDirection))
            {
                return kFailed;
            }
            Aim(agent);
        }
        else
        {
            // The burst is timed by the clock and not by shots: begun at 10.0, it lasts until the
            // first update later than 10.5. The line of fire is not tested again in between.
            mFireUntil = slice.mTime + kBurstTime;
            attack->SetTarget(point, Vector3::Zero, kAimTolerance);
            container->SetGoal<AIBodyGoalAttack>(kMainSlot);
            container->ClearGoal(kAimSlot);
            auto* individual = RttiCast<AIIndividual>(&agent);
            if (individual != nullptr && GetIndividualSquadSize(agent) >= 1)
            {
                individual->Say(String("msg_start_suppress"), AIObjectRef(), AIObjectRef());
            }
            mFiring = true;
        }
    }
    else if (mFireUntil < slice.mTime)
    {
        (void)Advance(mPoints.GetCount(), mIndex, mDirection);
        // Putting the aim or posture goal into the main slot displaces the attack goal there,
        // which is what ends the burst.
        Aim(agent);
        mFiring = false;
    }
    return Continue(agent);
}
