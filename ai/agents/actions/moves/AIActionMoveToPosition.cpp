/*
 * Walks an individual to its move target and lets it fight on the way. Init returns early when
 * position and posture already fit; otherwise PlanPath turns the target into a list of waypoints
 * and writes the matching corridor into the body's move goal. Update then replans if NeedsReplan
 * asks for it, steers within that corridor, sets a posture and hands over to the aiming code,
 * which reloads, fires or just looks. The burst state (mFiring, mAimTimer, mAimPointIndex) carries
 * over between updates. The contact variant reuses all this and adds an earlier way to finish.
 */
#include "ai/agents/actions/moves/AIActionMoveToPosition.h"

#include "ai/agents/AICommand.h"
#include "ai/agents/AIContextResource.h"
#include "ai/agents/AITimeSlice.h"
#include "ai/agents/actions/AIIndividualFacts.h"
#include "ai/agents/goals/AIGoalMoveToPosition.h"
#include "ai/agents/individual/AIIndividual.h"
#include "ai/bodies/AIAngles.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/AIPosture.h"
#include "ai/bodies/AIWeaponInterface.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "ai/bodies/goals/AIBodyGoalTarget.h"
#include "ai/bodies/skills/AISkillClassTest.h"
#include "ai/squads/navigation/AIAStarConstraint.h"
#include "ai/squads/navigation/AIAStarCostFn.h"
#include "ai/squads/navigation/AIAStarSearch.h"
#include "ai/squads/navigation/AIPath.h"
#include "ai/squads/navigation/AITerrainManager.h"
#include "ai/squads/navigation/AIWaypointBuffer.h"
#include "ai/squads/navigation/AIWaypointClaims.h"
#include "ai/squads/navigation/AIWaypointGrid.h"
#include "ai/squads/navigation/AIWaypointNeighbors.h"
#include "ai/squads/navigation/AIWaypointVisibility.h"
#include "ai/squads/perception/AIThreatKnowledge.h"

#include <algorithm>
#include <cmath>

DROVMARK_DEFINE_CLASS(AIActionMoveToPosition, AIIndividualAction) {}
DROVMARK_DEFINE_CLASS(AIActionMoveToContact, AIActionMoveToPosition) {}

namespace
{

constexpr uint16_t kNone = AIIndividual::kNoWaypoint;
// Magnitudes below 2^-79 count as zero.
constexpr float kTiny = 1.6543612e-24f;
// A target point this near its waypoint, horizontally, lies in the waypoint's own disc.
constexpr float kTargetDiscSquared = 0.25f;
// Half width given to the corridor at the target point that PlanPath appends.
constexpr float kTargetHalfWidth = 0.5f;
// A confirmed threat that is out of sight and has been so for this long no longer counts when the
// nearest threat decides the posture.
constexpr float kOutOfSightLimit = 6.0f;
constexpr float kCrouchDistance = 15.0f;
constexpr float kNearThreatDistance = 20.0f;
constexpr float kInSightScore = 1000.0f;
constexpr float kInRangeScore = 500.0f;

// Null when the agent is not an individual, so callers test the result before use.
AIIndividual* AsIndividual(AIAgent& agent)
{
    return RttiCast<AIIndividual>(&agent);
}

AIBodyInterface* BodyOf(AIIndividual& individual)
{
    return individual.GetBodyInterface();
}

// Null as soon as one link is missing: the body, its weapon facet or the current weapon.
AIWeaponInterface* WeaponOf(AIIndividual& individual)
{
    AIBodyInterface* body = BodyOf(individual);
    AIBodyWeaponFacet* weapons = body != nullptr ? body->GetWeaponFacet() : nullptr;
    return weapons != nullptr ? weapons->GetCurrentWeapon() : nullptr;
}

const AIPosture& Posture(int32_t id)
{
    return AIPosture::Get(id);
}

// Heading 0 points along +y and a growing heading turns towards -x: speed 2 at heading 0 gives (0,
// 2, 0), and at a quarter turn (-2, 0, 0). The vertical part is zero.
Vector3 LeadVelocity(const AIThreat& threat)
{
    return Vector3(-std::sin(threat.mHeading) * threat.mSpeed, std::cos(threat.mHeading) * threat.mSpeed, 0.0f);
}

// Leaves out z and the square root, so limits compared with it must be squared too.
float HorizontalDistanceSquared(const Vector3& a, const Vector3& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The corridor of the listed waypoints, the first `count` of them.
void SetCorridor(AIPath& path, const AIWaypointGrid& grid, const Array<AIActionMoveToPosition::PathEntry>& entries,
                 int32_t count)
{
    Array<Vector3> positions;
    Array<uint8_t> radii;
    positions.Reserve(count);
    radii.Reserve(count);
    for (int32_t i = 0; i < count; ++i)
    {
        const AIWaypoint& waypoint = grid.Get(entries[i].mWaypoint);
        positions.Add(waypoint.GetPosition());
        radii.Add(waypoint.mRadius64);
    }
    // With no entries the arrays are empty and have no first element to point at, hence the null
    // pointers.
    path.SetFromWaypoints(count, count > 0 ? &positions[0] : nullptr, count > 0 ? &radii[0] : nullptr);
}

// The claim group of the claimer's own claim mask: its lowest kind bit tells it.
int32_t ClaimGroupOf(uint16_t mask)
{
    for (int32_t bit = 0; bit < 12; ++bit)
    {
        if ((mask >> bit & 1u) != 0)
        {
            return bit / 3;
        }
    }
    return 0;
}

} // namespace

// The facing must have unit length, since its dot product with q is read as the distance ahead.
// For q 10 ahead and 5 to the side, p is 10 and the length about 11.18, so the cosine is about
// 0.894 and the point counts for half-angle cosines up to that.
bool IsInLineOfFire(const Vector3& q, const Vector3& facing, float halfAngleCosine)
{
    const float p = Vector3::Dot(facing, q);
    if (p < 0.0f || p > 15.0f)
    {
        return false;
    }
    const float squared = Vector3::Dot(q, q);
    // The near test comes first and also covers q = 0, where the division would have no meaning.
    return squared < 4.0f || p / std::sqrt(squared) >= halfAngleCosine;
}

// Returns kDone without planning when nothing is left to do, kFailed when no path is found, and
// otherwise starts with a clean burst state.
int32_t AIActionMoveToPosition::Init(AIAgent& agent, float time)
{
    (void)time;
    AIIndividual* individual = AsIndividual(agent);
    if (individual == nullptr)
    {
        return kFailed;
    }
    const AIBodyInterface* body = BodyOf(*individual);
    const AIBodyMoveFacet* move = body != nullptr ? body->GetMoveFacet() : nullptr;
    const AIBodyPostureFacet* posture = body != nullptr ? body->GetPostureFacet() : nullptr;
    // A body without a move facet counts as being there already, so only the posture can keep the
    // step going.
    const bool arrived = move == nullptr || move->IsAtPosition(individual->GetMoveTargetPosition());
    const AIPosture& destination = individual->GetMoveTargetPosture();
    // Either a missing posture facet or a destination of kAny accepts whatever posture the body
    // has now.
    const bool postureOk =
        posture == nullptr || destination.mId == AIPosture::kAny || posture->GetPosture().mId == destination.mId;
    if (arrived && postureOk)
    {
        return kDone;
    }
    if (!PlanPath(agent))
    {
        return kFailed;
    }
    const AIWeaponInterface* weapon = WeaponOf(*individual);
    // Without a weapon the aim time is -1, a value that mAimTimer, counting up from 0, has already
    // passed.
    mAimTime = weapon != nullptr ? FindAimTime(agent, weapon->GetName()) : -1.0f;
    mAimPointIndex = 0;
    mFiring = false;
    mAimTimer = 0.0f;
    return kRunning;
}

void AIActionMoveToPosition::OnAbort(AIAgent& agent, float time)
{
    if (AIIndividual* individual = AsIndividual(agent))
    {
        individual->ReleaseClaims();
    }
    AIIndividualAction::OnAbort(agent, time);
}

// Returns true only if at least one waypoint was stored. Failures up to the argument checks leave
// the previous plan untouched, while later ones leave mWaypoints empty.
bool AIActionMoveToPosition::PlanPath(AIAgent& agent)
{
    AIIndividual* individual = AsIndividual(agent);
    AITerrainManager* terrain = AITerrainManager::GetCurrent();
    if (individual == nullptr || terrain == nullptr || !terrain->HasNavigation())
    {
        return false;
    }
    auto* move = individual->GetBody().FindGoal<AIBodyGoalMove>();
    const AIWaypointGrid* grid = terrain->GetGrid();
    AIAStarSearch* search = terrain->GetSearch();
    const AIWaypointNeighbors* links = terrain->GetNeighbors();
    const uint16_t start = individual->GetOwnWaypoint();
    const uint16_t goal = individual->GetMoveTargetWaypoint();
    // A missing grid gives a count of 0. Then start >= count holds for every id, so the check
    // below also keeps the null grid from being used.
    const int32_t count = grid != nullptr ? grid->GetCount() : 0;
    if (move == nullptr || search == nullptr || links == nullptr || goal == kNone || start >= count || goal >= count)
    {
        return false;
    }
    const Vector3 position = individual->GetPosition();
    mWaypoints.Clear(true);
    // Standing on the goal waypoint needs no search; the single entry still gives the code below a
    // corridor to extend to the exact target.
    if (start == goal)
    {
        mWaypoints.Add(PathEntry{goal, 0});
    }
    else
    {
        AIWaypointPathBuffer buffer;
        uint16_t* ids = buffer.GetIds();
        if (ids == nullptr)
        {
            return false;
        }
        AIAStarCoverPathCostFn cost(*terrain, kClaimMaskFirst, kClaimMaskSecond);
        cost.mClaimPenalty1 = 10;
        cost.mClaimPenalty2 = 5;
        cost.mCapsulePenalty = 30;
        cost.mMultiplier = 1;
        cost.mExposurePenalty = 1;
        // Squads keep no escort target yet, so there is no escort threat zone to keep out of.
        const AIContextResource* context = individual->GetCurrentContext();
        // Only the cover path setting feeds threats to the cost function. Confirmed threats with
        // no valid object or no waypoint are left out.
        if (context != nullptr && context->mPath == AIContextResource::kPathCover)
        {
            const AIThreatKnowledge& threats = individual->GetThreats();
            for (const AIThreat* threat = threats.NextConfirmedThreat(nullptr); threat != nullptr;
                 threat = threats.NextConfirmedThreat(threat))
            {
                const uint16_t waypoint =
                    threat->mObject.IsValid() ? threat->mObject.Answers().GetWaypoint(threat->mObject.mObject) : kNone;
                if (waypoint != kNone)
                {
                    cost.mThreatWaypoints.Add(waypoint);
                }
            }
        }
        // The individual keeps no area of operation of its own yet: no waypoint lies outside it.
        AIAStarAreaConstraint areas;
        areas.mOutsidePenalty = 50;
        // Without areas the constraint admits every waypoint at no cost, as no constraint does, and the search then
        // calls the cost function directly.
        AIAStarConstraint free;
        AIAStarConstraint& constraint = areas.mAreas.IsEmpty() ? free : areas;
        int found = search->FindPath(start, goal, cost, constraint, *links, ids);
        // The start is adjusted only if the search found something and the buffer has at least one
        // free entry left. A result below 1 from FixPathStart keeps the length the search gave.
        if (found >= 1 && found < buffer.GetCapacity())
        {
            const int fixed = terrain->FixPathStart(position, ids, found);
            found = fixed >= 1 ? fixed : found;
        }
        // A search that found nothing adds no entries, so n becomes 0 and the function returns
        // false.
        for (int i = 0; i < found; ++i)
        {
            mWaypoints.Add(PathEntry{ids[i], 0});
        }
    }
    const int32_t n = mWaypoints.GetCount();
    SetCorridor(move->mPath, *grid, mWaypoints, n);
    if (n >= 1)
    {
        const Vector3& target = individual->GetMoveTargetPosition();
        const Vector3 goalPosition = grid->Get(mWaypoints[n - 1].mWaypoint).GetPosition();
        // The waypoint only approximates the target. Unless both coincide horizontally (within
        // 1e-6), the corridor must be made to end at the target itself.
        if (HorizontalDistanceSquared(target, goalPosition) > 1e-12f)
        {
            // Takes its height from the goal waypoint, so the target's own z has no influence on
            // the corridor.
            const Vector3 point(target.x, target.y, goalPosition.z);
            Vector2 boundary;
            int32_t segment = -1;
            // A lone waypoint is judged by plain distance: beyond 0.5 the target becomes a second
            // point. Otherwise the corridor distance decides, and it is negative outside. For
            // waypoints A, B, C a target outside gives A, B, C, target, while one inside gives A,
            // B, target. mWaypoints keeps C in both cases, so its count can differ from the number
            // of corridor points.
            if (n == 1 && HorizontalDistanceSquared(point, goalPosition) > kTargetDiscSquared)
            {
                move->mPath.AddPoint(point, kTargetHalfWidth);
            }
            else if (move->mPath.GetCorridorDistance(point, boundary, segment) < 0.0f)
            {
                move->mPath.AddPoint(point, kTargetHalfWidth);
            }
            else
            {
                // Inside the corridor the goal waypoint adds nothing: the walk ends at the target itself.
                SetCorridor(move->mPath, *grid, mWaypoints, n - 1);
                move->mPath.AddPoint(point, kTargetHalfWidth);
            }
        }
    }
    return n > 0;
}

// Asks for a new plan when another claimer holds the waypoint nearest to the individual or the one
// after it. It changes nothing itself; Update calls PlanPath on a true result.
bool AIActionMoveToPosition::NeedsReplan(AIAgent& agent)
{
    AIIndividual* individual = AsIndividual(agent);
    AITerrainManager* terrain = AITerrainManager::GetCurrent();
    const int32_t n = mWaypoints.GetCount();
    if (individual == nullptr || terrain == nullptr || n == 0 || terrain->GetGrid() == nullptr)
    {
        return false;
    }
    const AIWaypointGrid& grid = *terrain->GetGrid();
    const Vector3 position = individual->GetPosition();
    int32_t nearest = 0;
    float best = 3.4e38f;
    for (int32_t i = 0; i < n; ++i)
    {
        const Vector3 d = grid.Get(mWaypoints[i].mWaypoint).GetPosition() - position;
        const float squared = Vector3::Dot(d, d);
        // The strict comparison keeps the earlier waypoint when two are equally near.
        if (squared < best)
        {
            best = squared;
            nearest = i;
        }
    }
    // Next to the goal there is nothing left to route around.
    if (nearest == n - 1)
    {
        return false;
    }
    const AIWaypointClaims* claims = terrain->GetClaims();
    const AIWaypointNeighbors* links = terrain->GetNeighbors();
    int32_t budget = kReplanBudget;
    // Looks at two waypoints at most, starting with the nearest, and stops earlier when the link
    // between them uses up the budget.
    for (int32_t i = nearest, looked = 0; i < n && looked < 2; ++i, ++looked)
    {
        const uint16_t waypoint = mWaypoints[i].mWaypoint;
        if (claims != nullptr && claims->IsClaimedByOther(individual->GetObjectRef(), waypoint))
        {
            return true;
        }
        // Stops when the next waypoint is the goal, so a claim on the goal never triggers a replan
        // here. With n = 4 and nearest = 1, waypoints 1 and 2 can be tested; with n = 3 only
        // waypoint 1 is.
        if (i + 1 >= n - 1 || links == nullptr)
        {
            return false;
        }
        // From a budget of 15, a link cost of 14 leaves 1 and the next waypoint is still tested; a
        // cost of 15 leaves 0 and ends the look-ahead.
        budget -= links->GetLinkCost(waypoint, mWaypoints[i + 1].mWaypoint);
        if (budget < 1)
        {
            return false;
        }
    }
    return false;
}

// Done needs both arrival and the wanted posture, so an individual that has arrived keeps running
// until its posture matches.
int32_t AIActionMoveToPosition::Update(AIAgent& agent, const AITimeSlice& slice)
{
    AIIndividual* individual = AsIndividual(agent);
    if (individual == nullptr)
    {
        return kFailed;
    }
    // The order of the operands matters: PlanPath runs only when a replan is needed, and its
    // failure fails the step.
    if (NeedsReplan(agent) && !PlanPath(agent))
    {
        return kFailed;
    }
    AIBodyGoalContainer& container = individual->GetBody();
    auto* move = container.FindGoal<AIBodyGoalMove>();
    if (move == nullptr)
    {
        return kFailed;
    }
    container.SetGoal<AIBodyGoalMove>(kMainSlot);
    const Vector3 position = individual->GetPosition();
    AIPath& path = move->mPath;
    // An empty path counts as no distance left, which selects the destination posture further
    // down.
    const float remaining = path.GetCount() > 0 ? AIPathCursor(&path, position).GetRemainingLength() : 0.0f;
    // A move goal that is not active counts as arrived just like a finished one; it is read after
    // the SetGoal above.
    const bool arrived = !move->IsActive() || move->IsDone();
    if (!arrived && path.GetCount() > 0)
    {
        const AIObjectRef& self = individual->GetObjectRef();
        const float r = self.IsValid() ? self.Answers().GetRadius(self.mObject) : 0.0f;
        Vector2 boundary;
        int32_t segment = -1;
        // The distance is positive inside the corridor and negative outside; boundary receives the
        // point from which the inward direction is derived.
        const float d = path.GetCorridorDistance(position, boundary, segment);
        Vector3 toBoundary(boundary.x - position.x, boundary.y - position.y, 0.0f);
        const float boundaryLength = toBoundary.Length();
        // Exactly on the boundary there is no direction to normalise, so the vector stays zero and
        // the division is avoided.
        toBoundary = boundaryLength > 0.0f ? toBoundary * (1.0f / boundaryLength) : Vector3();
        // Inwards: towards the boundary from outside, away from it from inside.
        const Vector3 inwards = d > 0.0f ? toBoundary * -1.0f : toBoundary;
        Vector3 sum;
        float weights = 0.0f;
        // Pushes the individual back in when its body radius comes too near the edge. The share
        // grows from 0 at d = 0.95 r to 1 at d = -2 r, and the weight is twice that. For r = 0.5,
        // standing on the edge gives 0.475 / 1.475 = 0.32 and a weight of about 0.64; from 1.0
        // outside on, the weight stays at 2.
        if (d < 0.95f * r)
        {
            const float share = r > 0.0f ? -(d - 0.95f * r) / (2.95f * r) : 1.0f;
            const float w = 2.0f * std::min(share, 1.0f);
            sum = sum + inwards * w;
            weights += w;
        }
        Vector3 from = position;
        const float clearance = d - r - 0.01f;
        // The steering query starts from a point moved inwards until it has the radius plus 0.01
        // of room. For r = 0.5 and d = 0.3 it moves by 0.21, to 0.51 inside. The individual itself
        // is not moved.
        if (clearance < 0.0f)
        {
            from = from + inwards * -clearance;
        }
        Vector3 ahead;
        path.GetSteeringPoint(from, path.GetLastPoint().mPosition, ahead, r);
        Vector3 toAhead = ahead - position;
        toAhead.z = 0.0f;
        const float aheadLength = toAhead.Length();
        move->mSteeringDistance = aheadLength;
        // Skips a steering point that practically coincides with the position, as its direction
        // would come from dividing by almost nothing.
        if (aheadLength * aheadLength >= 1e-24f)
        {
            sum = sum + toAhead * (1.0f / aheadLength);
            weights += 1.0f;
        }
        // Weighted mean of the inward push and the way ahead, so its length does not exceed 1. At
        // the full push the inward part counts for two thirds. If neither part contributed, the
        // move vector is zero.
        move->mMoveVector = std::fabs(weights) < kTiny ? Vector3() : sum * (1.0f / weights);

        const AICommand* order = individual->GetFrontOrder();
        // Only a move order carried out by exactly AIGoalMoveToPosition, not a class derived from
        // it, sets the pace, and a negative mValue3 means that no pace was given.
        const bool paced = order != nullptr &&
                           (order->mType == AICommand::kMoveTo || order->mType == AICommand::kMoveUp) &&
                           IsExactly<AIGoalMoveToPosition>(individual->GetCurrentGoal()) && order->mValue3 >= 0.0f;
        // Both branches write both speed fields, so nothing of an earlier order stays behind when
        // the order changes.
        if (paced)
        {
            const float t = order->mValue3;
            // The value serves as the time for the remaining way: 12 left with t = 4 gives a cap
            // of 3. A time of practically zero takes the fixed immediate speed in place of a
            // division by zero.
            move->mSpeedCap = t < kTiny ? kImmediateSpeed : remaining / t;
            move->mSpeedFactor = 1.0f;
        }
        else
        {
            const AIContextResource* context = individual->GetCurrentContext();
            move->mSpeedCap = -1.0f;
            move->mSpeedFactor = context != nullptr ? context->mSpeedModifier : 1.0f;
        }
    }
    // Stays true when the body has no posture facet or posture goal, so that a missing part cannot
    // keep the step from finishing.
    bool postureOk = true;
    const AIBodyInterface* body = BodyOf(*individual);
    const AIBodyPostureFacet* postures = body != nullptr ? body->GetPostureFacet() : nullptr;
    auto* postureGoal = container.FindGoal<AIBodyGoalPosture>();
    if (postures != nullptr && postureGoal != nullptr)
    {
        // The destination posture is taken up over the last stretch already, not only on arrival.
        const AIPosture& wanted =
            arrived || remaining < kArrivalStretch ? individual->GetMoveTargetPosture() : ChooseMovePosture(agent);
        postureOk = wanted.mId == AIPosture::kAny || postures->GetPosture().mId == wanted.mId;
        // The posture goal is set only while the current posture differs from the wanted one.
        if (!postureOk)
        {
            postureGoal->SetPosture(wanted);
            container.SetGoal<AIBodyGoalPosture>(kMainSlot + 1);
        }
    }
    // Also runs in the update that returns kDone, so aiming goes on through the last step.
    UpdateAimingWhileMoving(agent, slice);
    return arrived && postureOk ? kDone : kRunning;
}

// A fixed posture from the context is returned as it is; only the common sense setting weighs the
// threats and passes its result through ResolvePosture.
const AIPosture& AIActionMoveToPosition::ChooseMovePosture(AIAgent& agent)
{
    AIIndividual* individual = AsIndividual(agent);
    const AIBodyInterface* body = individual != nullptr ? BodyOf(*individual) : nullptr;
    const AIContextResource* context = individual != nullptr ? individual->GetCurrentContext() : nullptr;
    if (body == nullptr || body->GetPostureFacet() == nullptr || context == nullptr)
    {
        return AIPosture::Any();
    }
    switch (context->mPosture)
    {
        case AIContextResource::kPostureCommonSense:
            break;
        case AIContextResource::kPostureStealth:
            return Posture(AIPosture::kCrouched);
        default:
            return Posture(AIPosture::kStanding);
    }
    const AIThreatKnowledge& threats = individual->GetThreats();
    const Vector3 position = individual->GetPosition();
    AITerrainManager* terrain = AITerrainManager::GetCurrent();
    const AIWaypointVisibility* visibility = terrain != nullptr ? terrain->GetVisibility() : nullptr;
    const AIWaypointGrid* grid = terrain != nullptr ? terrain->GetGrid() : nullptr;
    const uint16_t own = individual->GetOwnWaypoint();
    // The proposals are combined with std::max on the posture ids, so the outcome depends on the
    // numeric order of those ids.
    int32_t proposal = AIPosture::kStanding;
    bool decided = true;
    for (const AIThreat* threat = threats.NextConfirmedThreat(nullptr); threat != nullptr && decided;
         threat = threats.NextConfirmedThreat(threat))
    {
        const uint16_t waypoint =
            threat->mObject.IsValid() ? threat->mObject.Answers().GetWaypoint(threat->mObject.mObject) : kNone;
        // Without a waypoint there is no visibility grade to look up, so distance decides: a
        // threat within 20 asks for at least crouching.
        if (waypoint == kNone)
        {
            const Vector3 d = threat->mEstimatedPosition - position;
            if (Vector3::Dot(d, d) <= kNearThreatDistance * kNearThreatDistance)
            {
                proposal = std::max(proposal, int32_t(AIPosture::kCrouched));
            }
            continue;
        }
        // Missing visibility data gives grade 3, which leaves the proposal unchanged.
        const int grade = visibility != nullptr && grid != nullptr && own != kNone
                              ? visibility->IsVisible(*grid, own, waypoint, false)
                              : 3;
        switch (grade)
        {
            // Grade 0 from a single threat ends the loop and throws away the proposals collected
            // so far; the distance rule below decides instead.
            case 0:
                decided = false;
                break;
            case 1:
                proposal = std::max(proposal, int32_t(AIPosture::kProne));
                break;
            case 2:
                proposal = std::max(proposal, int32_t(AIPosture::kCrouched));
                break;
            default:
                break;
        }
    }
    if (!decided)
    {
        const AIThreat* nearest = nullptr;
        float best = 3.4e38f;
        for (const AIThreat* threat = threats.NextConfirmedThreat(nullptr); threat != nullptr;
             threat = threats.NextConfirmedThreat(threat))
        {
            // Threats in sight always take part; the others only until the out-of-sight limit is
            // reached.
            if (!threat->IsInSight() && threat->mTimeOutOfSight >= kOutOfSightLimit)
            {
                continue;
            }
            const Vector3 d = threat->mEstimatedPosition - position;
            const float squared = Vector3::Dot(d, d);
            if (squared < best)
            {
                best = squared;
                nearest = threat;
            }
        }
        // Crouches only if the nearest threat is farther than 15: at 20 the squares are 400
        // against 225 and it crouches, at 10 it stands. With no threat left after the filter it
        // stands as well.
        proposal = nearest != nullptr && best > kCrouchDistance * kCrouchDistance ? AIPosture::kCrouched
                                                                                  : AIPosture::kStanding;
    }
    return individual->ResolvePosture(Posture(proposal));
}

// Sight outweighs range: a visible threat out of range scores 1000, a hidden one in range 500, and
// one that is both 1500. Ties keep the threat met first, and a score of 0 is never chosen, so the
// result can be null.
AIThreat* AIActionMoveToPosition::ChooseWatchedThreat(AIAgent& agent)
{
    AIIndividual* individual = AsIndividual(agent);
    if (individual == nullptr)
    {
        return nullptr;
    }
    const AIWeaponInterface* weapon = WeaponOf(*individual);
    const Vector3 position = individual->GetPosition();
    const AIThreatKnowledge& threats = individual->GetThreats();
    AIThreat* best = nullptr;
    float bestScore = 0.0f;
    for (AIThreat* threat = threats.NextThreat(nullptr); threat != nullptr; threat = threats.NextThreat(threat))
    {
        float score = threat->mSightLevel > 0.0f ? kInSightScore : 0.0f;
        // Range is measured to the last seen position, not to the estimated one. Without a weapon
        // only sight counts.
        if (weapon != nullptr && weapon->IsInRange((threat->mLastSeenPosition - position).Length()))
        {
            score += kInRangeScore;
        }
        if (score > bestScore)
        {
            best = threat;
            bestScore = score;
        }
    }
    return best;
}

// After this the aim time has to build up again from zero, beginning with the first aim point.
void AIActionMoveToPosition::ResetBurst()
{
    mFiring = false;
    mAimTimer = 0.0f;
    mAimPointIndex = 0;
}

// Looks at the threat if attacking is allowed, else along the path, else straight ahead. The look
// goal goes into the same slot FireWhileMoving uses for aiming.
void AIActionMoveToPosition::LookAt(AIIndividual& individual, const AIThreat* threat)
{
    AIBodyGoalContainer& container = individual.GetBody();
    auto* look = container.FindGoal<AIBodyGoalLookAt>();
    if (look == nullptr)
    {
        return;
    }
    const AIObjectRef& self = individual.GetObjectRef();
    if (threat != nullptr && individual.MayAttack())
    {
        const AIObjectRef& object = threat->mObject;
        const float height = object.IsValid() ? object.Answers().GetHeight(object.mObject) : 0.0f;
        const float radius = object.IsValid() ? object.Answers().GetRadius(object.mObject) : 0.0f;
        // Aims the gaze at 80 percent of the object's height, 1.44 up for a height of 1.8. Without
        // a valid object height and radius are 0 and the estimated position itself is looked at.
        look->SetTarget(threat->mEstimatedPosition + Vector3(0.0f, 0.0f, 0.8f * height), LeadVelocity(*threat),
                        3.0f * radius);
        container.SetGoal<AIBodyGoalLookAt>(kLastStepSlot);
        return;
    }
    const auto* move = container.FindGoal<AIBodyGoalMove>();
    const float heading = self.IsValid() ? self.Answers().GetHeading(self.mObject) : 0.0f;
    if (move == nullptr || !move->IsActive())
    {
        look->SetDirection(heading, 0.0f, 3.0f, 0.087266475f);
        container.SetGoal<AIBodyGoalLookAt>(kLastStepSlot);
        return;
    }
    const Vector3 position = individual.GetPosition();
    const Vector3 eye = self.IsValid() ? self.Answers().GetViewPosition(self.mObject) : position;
    Vector3 point;
    const AIPath& path = move->mPath;
    AIPathCursor cursor(&path, position);
    // With more than 1.0 left the point lies kLookAhead further along the path, half a unit below
    // eye level. Otherwise it is placed in front of the eye along the current heading.
    if (path.GetCount() > 0 && cursor.GetRemainingLength() > 1.0f)
    {
        cursor.Advance(kLookAhead);
        point = cursor.GetPosition();
        point.z = eye.z - 0.5f;
    }
    else
    {
        point = eye + Vector3(-std::sin(heading), std::cos(heading), 0.0f) * kLookAhead;
    }
    look->SetTarget(point, Vector3(), 0.5f);
    container.SetGoal<AIBodyGoalLookAt>(kLastStepSlot);
}

// Chooses one of three activities per update: reloading while looking, firing, or only looking.
void AIActionMoveToPosition::UpdateAimingWhileMoving(AIAgent& agent, const AITimeSlice& slice)
{
    AIIndividual* individual = AsIndividual(agent);
    if (individual == nullptr)
    {
        return;
    }
    AIThreat* threat = ChooseWatchedThreat(agent);
    bool wanted = false;
    // FireWhileMoving queries the threat's object without testing it again, so the validity check
    // here must hold before wanted can become true.
    if (threat != nullptr && threat->mConfirmation >= 1.0f && threat->mObject.IsValid())
    {
        const float protection = threat->mObject.Answers().GetDefensiveCapability(threat->mObject.mObject);
        wanted = protection < 1.0f && individual->CanFireAt(*threat, AIIndividual::kAttackMoving, true);
    }
    AIBodyGoalContainer& container = individual->GetBody();
    if (individual->ShouldReload())
    {
        // A due reload is put off only while there is a target to fire at and the individual is
        // exposed; then the firing check below still gets its turn.
        if (!(wanted && individual->GetThreats().IsExposed()))
        {
            container.SetGoal<AIBodyGoalWeaponLoad>(kMainSlot + 2);
            LookAt(*individual, threat);
            return;
        }
    }
    if (wanted && individual->MayAttackAtWill() && individual->IsStealthEngageAllowed())
    {
        FireWhileMoving(*individual, *threat, slice);
        return;
    }
    LookAt(*individual, threat);
}

// Needs a threat with a valid object. Aims first, collects aim time while on target, and starts an
// attack once the time is reached and the shot is clear.
void AIActionMoveToPosition::FireWhileMoving(AIIndividual& individual, AIThreat& threat, const AITimeSlice& slice)
{
    AIBodyInterface* body = BodyOf(individual);
    AIBodyWeaponFacet* weapons = body != nullptr ? body->GetWeaponFacet() : nullptr;
    AIWeaponInterface* weapon = weapons != nullptr ? weapons->GetCurrentWeapon() : nullptr;
    AIBodyGoalContainer& container = individual.GetBody();
    auto* aim = container.FindGoal<AIBodyGoalAimAt>();
    auto* attack = container.FindGoal<AIBodyGoalAttack>();
    if (weapon == nullptr || aim == nullptr || attack == nullptr)
    {
        LookAt(individual, &threat);
        return;
    }
    const AIObjectRef& object = threat.mObject;
    const int32_t kind = weapon->GetAttackKind();
    const int32_t pointCount = object.Answers().GetPointCount(object.mObject, kind);
    Vector3 point = object.Answers().GetPoint(object.mObject, kind, mAimPointIndex);
    const float tolerance = object.Answers().GetClearanceRadius(object.mObject, kind);
    Vector3 velocity = LeadVelocity(threat);
    // Comes before the targets are set, so any change made to point or velocity reaches the aim
    // and attack goals.
    weapons->UpdateAim(slice.mTime, point, velocity);
    aim->SetTarget(point, velocity, tolerance);
    container.SetGoal<AIBodyGoalAimAt>(kLastStepSlot);
    int32_t queries = 0;
    // A running attack keeps following the target. It ends when the attack is done, which also
    // notes the shot, or when the line is blocked; the return means a new one starts in a later
    // update at the earliest.
    if (mFiring)
    {
        attack->SetTarget(point, velocity, tolerance);
        if (attack->IsDone())
        {
            weapons->NoteShot();
            ResetBurst();
        }
        if (weapon->IsShotBlocked(point, queries))
        {
            ResetBurst();
        }
        return;
    }
    if (!aim->IsOnTarget())
    {
        return;
    }
    // Grows only while on target, and pauses rather than restarts when the aim drifts off. Time
    // also counts while the threat is hidden, but firing has to wait until it is seen.
    mAimTimer += slice.mPeriod;
    if (threat.mSightLevel <= 0.0f)
    {
        return;
    }
    const bool blocked = weapon->IsShotBlocked(point, queries);
    const Vector3* origin = weapon->GetFirePosition();
    // An unknown fire position counts as in range.
    const bool outOfRange = !blocked && origin != nullptr && !weapon->IsInRange((point - *origin).Length());
    // Tries the next aim point in the next update, wrapping around: with three points 0, 1, 2,
    // then 0 again. The aim time collected so far is kept.
    if (blocked || outOfRange)
    {
        ++mAimPointIndex;
        if (mAimPointIndex >= pointCount)
        {
            mAimPointIndex = 0;
        }
        return;
    }
    if (mAimTimer >= mAimTime)
    {
        attack->SetTarget(point, velocity, tolerance);
        // The attack shares this slot with the weapon load goal that UpdateAimingWhileMoving sets.
        container.SetGoal<AIBodyGoalAttack>(kMainSlot + 2);
        mFiring = true;
        SendIndividualMessage(individual, weapon->GetAttackSignal());
    }
}

// Whether the target is hidden is read before the base Init plans the path, and the delay is
// chosen afterwards. If the target is visible or missing the delay stays at -1, and Update then
// never stops early.
int32_t AIActionMoveToContact::Init(AIAgent& agent, float time)
{
    mStartTime = time;
    mStopDelay = -1.0f;
    const AIThreat* target = FindCurrentTargetThreat(agent);
    const bool hidden = target != nullptr && target->mSightLevel <= 0.0f;
    const int32_t result = AIActionMoveToPosition::Init(agent, time);
    // The delay depends on the path just planned, not on the corridor the last move left behind.
    AIIndividual* individual = AsIndividual(agent);
    const auto* move = individual != nullptr ? individual->GetBody().FindGoal<AIBodyGoalMove>() : nullptr;
    if (hidden && move != nullptr)
    {
        // A path shorter than 2.0 gives a delay of 0.3, any other 0.7.
        mStopDelay = move->mPath.GetLength() < kShortPath ? kShortDelay : kLongDelay;
    }
    return result;
}

// The early finish is tested before the base update, so the update that stops does no steering or
// aiming. With a start at 10 and a delay of 0.7 it is possible only after 10.7, and only while the
// target is seen.
int32_t AIActionMoveToContact::Update(AIAgent& agent, const AITimeSlice& slice)
{
    AIIndividual* individual = AsIndividual(agent);
    const AIThreat* target = FindCurrentTargetThreat(agent);
    // The delay runs from the start of this step; the level's age has nothing to do with it.
    if (individual != nullptr && target != nullptr && mStopDelay >= 0.0f && mStopDelay < slice.mTime - mStartTime &&
        target->mSightLevel > 0.0f)
    {
        const Vector3 d = target->mEstimatedPosition - individual->GetPosition();
        bool free = Vector3::Dot(d, d) <= kContactRange * kContactRange;
        AITerrainManager* terrain = AITerrainManager::GetCurrent();
        AIWaypointClaims* claims = terrain != nullptr ? terrain->GetClaims() : nullptr;
        const uint16_t own = individual->GetOwnWaypoint();
        // Without claims data or an own waypoint this test is skipped and the range alone decides.
        if (free && claims != nullptr && own != kNone)
        {
            uint16_t mask = 0;
            uint16_t conflict = 0;
            claims->GetClaimMasks(individual->GetObjectRef(), mask, conflict);
            free = !claims->IsClaimedWith(own, AIWaypointClaims::MakeClaimMask(ClaimGroupOf(mask), 1));
        }
        // Squads keep no member list or escort target yet, so no friend can stand in the way.
        if (free)
        {
            return kDone;
        }
    }
    return AIActionMoveToPosition::Update(agent, slice);
}
