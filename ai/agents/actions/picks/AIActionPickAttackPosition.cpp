/*
 * Picks the spot an individual moves to in order to attack, pursue or close in on its current
 * target. The attack and pursuit picks fill a query and a set of weights, let the position
 * evaluator score waypoints into a buffer and take a usable one from it; the close combat pick
 * computes its point directly. The attack pick also tests the candidates for a firing posture and
 * for clear air. Results are left on the individual as move target and posture, and the outcome is
 * told by the return value.
 */
#include "ai/agents/actions/picks/AIActionPickAttackPosition.h"

#include "ai/agents/AIManager.h"
#include "ai/agents/actions/AIIndividualFacts.h"
#include "ai/agents/actions/picks/AIPickHelpers.h"
#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/agents/individual/AIIndividual.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/AIPosture.h"
#include "ai/squads/navigation/AIPositionEvaluator.h"
#include "ai/squads/navigation/AITerrainManager.h"
#include "ai/squads/navigation/AIWaypointBuffer.h"
#include "ai/squads/navigation/AIWaypointClaims.h"
#include "ai/squads/navigation/AIWaypointGrid.h"
#include "ai/squads/navigation/AIWaypointVisibility.h"
#include "ai/squads/perception/AIThreatKnowledge.h"

#include <cmath>

DROVMARK_DEFINE_CLASS(AIActionPickAttackPosition, AIActionPickPosition) {}
DROVMARK_DEFINE_CLASS(AIActionPickPursuitPosition, AIActionPickPosition) {}
DROVMARK_DEFINE_CLASS(AIActionPickCloseCombatPosition, AIActionPickPosition) {}

namespace
{

using W = AIPositionWeights;
using Q = AIPositionQuery;

// A target lower than this hides behind what a spot of visibility grade 2 sees over.
constexpr float kLowTarget = 1.5f;
// Beyond this a long weapon first tries to fire from low down.
constexpr float kLowShotDistance = 15.0f;
// The air between a firing point and the target must let at least this much through.
constexpr float kClearAir = 0.8f;

// Null while there is no terrain manager or no navigation. A non-null result therefore also proves
// that a terrain manager exists, which CanFireFrom relies on.
const AIWaypointGrid* CurrentGrid()
{
    const AITerrainManager* terrain = AITerrainManager::GetCurrent();
    return terrain != nullptr && terrain->HasNavigation() ? terrain->GetGrid() : nullptr;
}

float HeightOf(const AIObjectRef& object)
{
    return object.Answers().GetHeight(object.mObject);
}

// The angle above the horizontal in radians, negative when the target is lower: 3 m across and 3 m
// up gives about 0.785. Using atan2 keeps a target straight overhead from dividing by zero.
float PitchTo(const Vector3& from, const Vector3& to)
{
    const Vector3 d = to - from;
    return std::atan2(d.z, std::sqrt(d.x * d.x + d.y * d.y));
}

// Without a sight facet nothing is known to stand in the way.
bool IsLineClear(const AIIndividual& individual, const Vector3& from, const Vector3& to)
{
    const AIBodyInterface* body = individual.GetBodyInterface();
    const AIBodyLookFacet* look = body != nullptr ? body->GetLookFacet() : nullptr;
    int32_t queries = 0;
    return look == nullptr || !look->IsLineBlocked(from, nullptr, to, queries);
}

// The pointer leads into the individual's own threat knowledge and is not a copy. Null when the
// current target has kind 0 or no threat is recorded for it.
AIThreat* TargetRecord(AIIndividual& individual)
{
    const AIObjectRef& target = individual.GetCurrentTarget();
    if (target.Answers().GetKind(target.mObject) == 0)
    {
        return nullptr;
    }
    AIThreatKnowledge& threats = individual.GetThreats();
    const int32_t index = threats.FindThreat(target);
    return index >= 0 ? &threats.EditThreat(index) : nullptr;
}

// Compares addresses, so the record must come from this same individual's threat knowledge, as
// TargetRecord's does.
bool IsConfirmedRecord(const AIIndividual& individual, const AIThreat* record)
{
    const AIThreatKnowledge& threats = individual.GetThreats();
    for (const AIThreat* threat = threats.NextConfirmedThreat(nullptr); threat != nullptr;
         threat = threats.NextConfirmedThreat(threat))
    {
        if (threat == record)
        {
            return true;
        }
    }
    return false;
}

// Whether another of the claim group holds the own waypoint.
bool IsOwnWaypointTaken(AIIndividual& individual, uint16_t own)
{
    const AITerrainManager* terrain = AITerrainManager::GetCurrent();
    AIWaypointClaims* claims = terrain != nullptr ? terrain->GetClaims() : nullptr;
    if (claims == nullptr || own == kNoWaypoint)
    {
        return false;
    }
    // A scratch set of weights, filled just to read from it the claim mask that the position
    // queries use.
    W origin;
    SetClaimOrigin(individual, origin);
    const uint16_t mask = static_cast<uint16_t>(origin[W::kClaimMask]);
    if (!claims->IsClaimedWith(own, mask))
    {
        return false;
    }
    const AIWaypointClaimEntry* mine = claims->FindClaim(individual.GetObjectRef());
    // The waypoint is claimed within the group but this individual has no claim at all, so the
    // claim must be another's.
    if (mine == nullptr)
    {
        return true;
    }
    // A waypoint listed in the own entry counts as the individual's own claim and not as taken.
    for (uint16_t id : mine->mWaypoints)
    {
        if (id == own)
        {
            return false;
        }
    }
    return true;
}

} // namespace

// Gives the posture to fire in from the position, or null when no shot is possible. Three tests
// follow one another: the stored waypoint visibility, the weapon's pitch range and the sight line.
// Passing kNoWaypoint skips the first, which is how the individual's present position is tested.
const AIPosture* AIActionPickAttackPosition::CanFireFrom(AIIndividual& individual, const Vector3& position,
                                                         uint16_t waypoint, const AIThreat& threat)
{
    const bool shortWeapon = individual.IsWeaponShortRange();
    const AIObjectRef& object = threat.mObject;
    const float targetHeight = HeightOf(object);
    const AITerrainManager* terrain = AITerrainManager::GetCurrent();
    // The terrain pointer is used without a test of its own because CurrentGrid returns null when
    // there is no terrain manager.
    const AIWaypointVisibility* visibility = CurrentGrid() != nullptr ? terrain->GetVisibility() : nullptr;
    // The stored grades are consulted just for pairs of waypoints nearer than the visibility
    // data's maximum distance; otherwise the pitch and line tests decide alone.
    if (waypoint != kNoWaypoint && visibility != nullptr &&
        object.Answers().GetWaypoint(object.mObject) != kNoWaypoint &&
        (threat.mEstimatedPosition - position).Length() < visibility->GetMaxDistance())
    {
        const int grade = GradeFrom(threat.mEstimatedWaypoint, waypoint, shortWeapon);
        // Grade 3 rules the spot out for any target, grade 2 only for one lower than 1.5 m: a
        // target of 1.0 m is rejected at grade 2, one of 1.8 m goes on to the next tests.
        if (grade == 3 || (targetHeight < kLowTarget && grade == 2))
        {
            return nullptr;
        }
    }
    const AIBodyInterface* body = individual.GetBodyInterface();
    const AIBodyWeaponFacet* weapons = body != nullptr ? body->GetWeaponFacet() : nullptr;
    if (weapons != nullptr)
    {
        FloatRange heading;
        FloatRange pitch;
        weapons->GetAimRanges(heading, pitch);
        // A range with equal ends sets no limit. Otherwise the pitch is tried from 0.4 m below and
        // 1.1 m above the position, and one fitting height is enough. For a level target 10 m away
        // these give about 0.04 and -0.11 radians, so a range of -0.1 to 0.1 keeps the spot
        // through the first.
        if (pitch.mMinimum != pitch.mMaximum &&
            !IsWithinAIRange(pitch, PitchTo(position - Vector3(0.0f, 0.0f, 0.4f), threat.mEstimatedPosition)) &&
            !IsWithinAIRange(pitch, PitchTo(position + Vector3(0.0f, 0.0f, 1.1f), threat.mEstimatedPosition)))
        {
            return nullptr;
        }
    }
    const Vector3 aimPoint = threat.mEstimatedPosition + Vector3(0.0f, 0.0f, targetHeight);
    // A short weapon is judged by the low line alone: clear means standing, blocked means no shot.
    // A long weapon beyond 15 m tries the low line for a crouched shot and falls back to the
    // higher line below for a standing one; at 15 m or less it goes straight to the higher line.
    if (shortWeapon || (threat.mEstimatedPosition - position).Length() > kLowShotDistance)
    {
        if (IsLineClear(individual, position + Vector3(0.0f, 0.0f, 0.3f), aimPoint))
        {
            return &AIPosture::Get(shortWeapon ? AIPosture::kStanding : AIPosture::kCrouched);
        }
        if (shortWeapon)
        {
            return nullptr;
        }
    }
    return IsLineClear(individual, position + Vector3(0.0f, 0.0f, 0.8f), aimPoint)
               ? &AIPosture::Get(AIPosture::kStanding)
               : nullptr;
}

// Scores the waypoints of the area of operation and takes the first, in the evaluator's order,
// that passes the firing and air tests. The out parameters are written on success alone. A
// sidestep asks for less: cover and the other threats are left out of its query.
bool AIActionPickAttackPosition::FindAttackPosition(AIIndividual& individual, bool sidestep, uint16_t& waypoint,
                                                    const AIPosture*& posture)
{
    const bool shortWeapon = individual.IsWeaponShortRange();
    W weights;
    SetClaimOrigin(individual, weights);
    Q query;
    SetKeepWaypoint(individual, query);
    query.mRegion = individual.GetAreaOfOperation();
    SetQueryTargets(individual, query);
    const uint16_t own = individual.GetOwnWaypoint();
    // When the individual's waypoint is the one that identifies the region, plain closeness is
    // weighed. Otherwise its waypoint becomes the anchor, with the same weight of 50 spread over
    // the region's range.
    if (own == query.mRegion.GetId())
    {
        weights[W::kCloseness] = 50;
        query.mFlags |= Q::kCloseness;
    }
    else
    {
        query.SetAnchorWaypoint(own);
        weights.SetAnchorWeights(50, query.mRegion.GetRange());
    }
    query.mSeenMode = shortWeapon ? 1 : 0;
    query.mFlags |= Q::kSeenByTarget;
    weights.SetSeenByTargetWeights(410, 400, 405);
    const bool band = SetFightingBand(individual, query);
    // The two weights swap places with the band: 0 and 50 when SetFightingBand has set one, 50 and
    // 0 when it has not.
    weights.SetRangeBandWeights(band ? 0 : 50, band ? 50 : 0);
    query.mFlags |= Q::kTargetView;
    query.mViewMode = shortWeapon ? 1 : 0;
    if (sidestep)
    {
        weights.SetTargetViewWeights(20, shortWeapon ? 0 : 20, 10);
    }
    else
    {
        // A full move also weighs cover and the other threats, and counts the view of the target
        // higher than a sidestep does, 30 against 20. The flags matter as much as the weights: the
        // flag bits name the terms the query asks for.
        weights[W::kNeighbourCover] = 20;
        query.mFlags |= Q::kNeighbourCover | Q::kThreats;
        weights.SetThreatWeights(30, 20, 10);
        weights.SetTargetViewWeights(30, shortWeapon ? 0 : 30, 20);
        query.SetCoverSector(12);
        query.SetCoverSector(4);
        weights[W::kCoverSectors] = 5;
    }
    weights[W::kFlagByteBonus] = 1000;
    query.mFlags |= Q::kFlagByte;
    AddKnownDangerAreas(individual, query);
    weights.SetDangerWeights(9000, 1000);
    AddSquadCapsule(individual, query, weights, 20);
    if (sidestep)
    {
        // Keeps the new spot off the line the target fires along now.
        query.AddCapsule(AICapsule(query.mTargetPosition, individual.GetPosition(), 1.5f, 1.5f), 0);
    }
    weights[W::kCapsuleFlagged] = 1000;
    weights[W::kCapsuleUnflagged] = 20;

    AIWaypointBuffer buffer;
    const int count = AIPositionEvaluator::Evaluate(query, weights, buffer.GetScores());
    const AIThreat* record = TargetRecord(individual);
    // Scores alone are not enough: a target without a record, or whose record is not among the
    // confirmed threats, gives no spot.
    if (record == nullptr || !IsConfirmedRecord(individual, record))
    {
        return false;
    }
    const AIWaypointGrid* grid = CurrentGrid();
    AIManager* manager = AIManager::Get();
    const float ownHeight = HeightOf(individual.GetObjectRef());
    // Half the target's height, so the air is tested towards its middle, whereas CanFireFrom aims
    // at its full height.
    const Vector3 targetPoint = record->mEstimatedPosition + Vector3(0.0f, 0.0f, 0.5f * HeightOf(record->mObject));
    for (int i = 0; i < count; ++i)
    {
        const uint16_t id = buffer.GetScores()[i].mId;
        // The id is checked against the grid before it is used as an index. Without a grid the
        // loop skips all candidates and the search fails.
        if (grid == nullptr || id >= grid->GetCount() || (grid->Get(id).mFlags & AIWaypoint::kFlagNotOffered) != 0)
        {
            continue;
        }
        const Vector3 at = grid->Get(id).GetPosition();
        const AIPosture* firing = CanFireFrom(individual, at, id, *record);
        if (firing == nullptr)
        {
            continue;
        }
        // Half a metre below the top of the individual: with a height of 1.8 m the line starts 1.3
        // m above the waypoint.
        const Vector3 firingPoint = at + Vector3(0.0f, 0.0f, ownHeight - 0.5f);
        // A visibility of 0.75 drops the spot, 0.8 exactly keeps it. Without an AI manager the air
        // is not tested.
        if (manager != nullptr && manager->GetStimuli().GetAtmosphereVisibility(firingPoint, targetPoint) < kClearAir)
        {
            continue;
        }
        waypoint = id;
        posture = firing;
        return true;
    }
    return false;
}

// Tries in turn a sidestep, the present position when it is not exposed, a full search, and last
// the present position as a fallback. The first success sets the move target and ends the action;
// if none succeeds the individual's move target is not touched and the action fails.
int32_t AIActionPickAttackPosition::Init(AIAgent& agent, float time)
{
    (void)time;
    auto* individual = RttiCast<AIIndividual>(&agent);
    const AIThreat* record = individual != nullptr ? TargetRecord(*individual) : nullptr;
    if (record == nullptr)
    {
        return kFailed;
    }
    // FindAttackPosition searches the area of operation, so an individual without a squad has its
    // area reset before the search.
    if (individual->GetSquad() == nullptr)
    {
        individual->ResetAreaOfOperation();
    }
    const AIConfigurationInForce configuration(agent);
    const AIIndividualConfig& config = configuration.Get();
    const Vector3 here = individual->GetPosition();
    const float d = (record->mEstimatedPosition - here).Length();
    // Without a configured fighting distance any distance will do. Both ends count as inside: with
    // 10 to 30 m, a target at 30 m is in range.
    const bool inRange = !config.HasFightingDistance() ||
                         (config.mFightingDistance.mMinimum <= d && d <= config.mFightingDistance.mMaximum);
    const bool seen = record->mSightLevel > kSeenLevel;
    const AIThreatKnowledge& threats = individual->GetThreats();
    uint16_t waypoint = kNoWaypoint;
    const AIPosture* posture = nullptr;
    // A negative mSidestepTime turns sidestepping off. Otherwise the stationary time must exceed
    // it: with 3 seconds set, standing for 3 is not enough. The search comes last in the
    // condition, so it is not run unless the cheaper tests have passed.
    if (seen && inRange && config.mSidestepTime >= 0.0f && config.mSidestepTime < threats.GetStationaryTime() &&
        threats.GetAlertLevel() >= AIThreatKnowledge::kLevelUnderAttack &&
        FindAttackPosition(*individual, true, waypoint, posture))
    {
        individual->SetMoveWaypoint(waypoint, PostureForWaypoint(*individual, waypoint, *posture));
        return kDone;
    }
    // Only a squad's escort line of fire can show an individual to be safe where it stands, and squads keep no escort
    // yet: every individual counts as exposed and moves on unless no better spot is found.
    const bool exposed = true;
    const uint16_t own = individual->GetOwnWaypoint();
    bool triedHere = false;
    if (seen && inRange && !exposed && !IsOwnWaypointTaken(*individual, own))
    {
        triedHere = true;
        if (const AIPosture* herePosture = CanFireFrom(*individual, here, kNoWaypoint, *record))
        {
            individual->SetMovePosition(here, own, PostureForWaypoint(*individual, own, *herePosture));
            return kDone;
        }
    }
    if (FindAttackPosition(*individual, false, waypoint, posture))
    {
        individual->SetMoveWaypoint(waypoint, PostureForWaypoint(*individual, waypoint, *posture));
        return kDone;
    }
    // The fallback skips a position that has already failed above, since the same test would give
    // the same answer.
    if (!triedHere)
    {
        // The firing test gets kNoWaypoint because the individual may stand off its waypoint; the
        // move target and the posture still use the own one.
        if (const AIPosture* herePosture = CanFireFrom(*individual, here, kNoWaypoint, *record))
        {
            individual->SetMovePosition(here, own, PostureForWaypoint(*individual, own, *herePosture));
            return kDone;
        }
    }
    return kFailed;
}

// Looks for a spot around the target's waypoint at a suitable distance. Unlike the attack pick it
// needs no threat record and does not test whether a shot is possible from the spot.
int32_t AIActionPickPursuitPosition::Init(AIAgent& agent, float time)
{
    (void)time;
    auto* individual = RttiCast<AIIndividual>(&agent);
    const AIObjectRef target = individual != nullptr ? individual->GetCurrentTarget() : AIObjectRef();
    if (individual == nullptr || target.Answers().GetKind(target.mObject) == 0)
    {
        return kFailed;
    }
    const AIThreat* record = TargetRecord(*individual);
    uint16_t anchor = record != nullptr ? record->mEstimatedWaypoint : kNoWaypoint;
    // The estimated waypoint of the threat record comes first, then the waypoint the target itself
    // reports. If neither is known, the region below is built around the individual's own
    // waypoint.
    if (anchor == kNoWaypoint)
    {
        anchor = target.Answers().GetWaypoint(target.mObject);
    }
    const AIConfigurationInForce configuration(agent);
    const AIIndividualConfig& config = configuration.Get();
    const float nearEdge = config.HasFightingDistance() ? config.mFightingDistance.mMinimum : kDefaultNear;
    const float farEdge = config.HasFightingDistance() ? config.mFightingDistance.mMaximum : kDefaultFar;
    W weights;
    SetClaimOrigin(*individual, weights);
    Q query;
    SetKeepWaypoint(*individual, query);
    query.mRegion = MakePickRegion(*individual, anchor != kNoWaypoint ? anchor : individual->GetOwnWaypoint(), 30);
    // Has to come before the range band, which reads mTargetPosition from the query.
    SetQueryTargets(*individual, query);
    query.mFlags |= Q::kSeenByTarget;
    query.mSeenMode = 0;
    weights.SetSeenByTargetWeights(300, 200, 250);
    const Vector3 own = individual->GetPosition();
    // The last argument is the larger of the target's distance and one metre past the far edge, so
    // it stays beyond that edge. With a far edge of 30 m, a target 50 m away gives 50 and one 10 m
    // away gives 31.
    query.SetRangeBand(own, nearEdge, farEdge, std::fmax(farEdge + 1.0f, (query.mTargetPosition - own).Length()));
    weights.SetRangeBandWeights(50, 100);
    query.mFlags |= Q::kFlagByte;
    weights[W::kFlagByteBonus] = 1000;
    AddKnownDangerAreas(*individual, query);
    weights.SetDangerWeights(9000, 1000);
    AddSquadCapsule(*individual, query, weights, 1);
    AIWaypointBuffer buffer;
    const int count = AIPositionEvaluator::Evaluate(query, weights, buffer.GetScores());
    const int chosen = SelectUsablePosition(buffer.GetScores(), count, *individual);
    // The selection returns an index into the scores, not a waypoint id; a negative one means that
    // no scored position was usable.
    if (chosen < 0)
    {
        return kFailed;
    }
    individual->SetMoveWaypoint(buffer.GetScores()[chosen].mId, AIPosture::Get(AIPosture::kStanding));
    return kDone;
}

// A missing target counts as done here, not as failed, and leaves the move target unchanged and
// the message unsaid.
int32_t AIActionPickCloseCombatPosition::Init(AIAgent& agent, float time)
{
    (void)time;
    auto* individual = RttiCast<AIIndividual>(&agent);
    const AIObjectRef target = individual != nullptr ? individual->GetCurrentTarget() : AIObjectRef();
    if (individual == nullptr || target.Answers().GetKind(target.mObject) == 0)
    {
        return kDone;
    }
    const Vector3 at = target.Answers().GetPosition(target.mObject);
    // Standing on the target already there is no side to stop short on, so the target's own spot is taken.
    float distance = 0.0f;
    const Vector3 towards = UnitTowards(individual->GetPosition(), at, distance);
    // The point lies on the straight line to the target, kShortOfTarget before it, and comes from
    // no waypoint, hence kNoWaypoint. For a target 10 m away that leaves 10 minus kShortOfTarget
    // to walk.
    individual->SetMovePosition(at - towards * kShortOfTarget, kNoWaypoint, AIPosture::Get(AIPosture::kStanding));
    individual->Say(String("msg_close_combat_start"), AIObjectRef(), AIObjectRef());
    return kDone;
}
