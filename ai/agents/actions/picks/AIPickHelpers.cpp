/*
 * Holds the searches and small services that the position picks share. A search fills a query and
 * its weights from what the individual knows (claims, targets, threats, danger areas, fighting
 * distance), lets AIPositionEvaluator score the region, and takes a waypoint from the results.
 * Cover searches then add a posture, judged by the first threat's view or by distance. FallBack
 * builds on this by walking along a path first and looking for cover around the point it reaches.
 * The terrain manager is fetched anew on each use and may be absent, which the helpers answer with
 * a neutral result instead of failing hard.
 */
#include "ai/agents/actions/picks/AIPickHelpers.h"

#include "ai/agents/AIManager.h"
#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/agents/individual/AIIndividual.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/AIPosture.h"
#include "ai/squads/navigation/AIAStarConstraint.h"
#include "ai/squads/navigation/AIAStarCostFn.h"
#include "ai/squads/navigation/AIAStarSearch.h"
#include "ai/squads/navigation/AIPositionEvaluator.h"
#include "ai/squads/navigation/AITerrainManager.h"
#include "ai/squads/navigation/AIWaypointBuffer.h"
#include "ai/squads/navigation/AIWaypointClaims.h"
#include "ai/squads/navigation/AIWaypointGrid.h"
#include "ai/squads/navigation/AIWaypointNeighbors.h"
#include "ai/squads/navigation/AIWaypointVisibility.h"
#include "ai/squads/perception/AIFaction.h"
#include "ai/squads/perception/AIThreatKnowledge.h"
#include "base/system/Report.h"
#include "entity/services/AIMarker.h"

#include <cmath>

namespace
{

using W = AIPositionWeights;
using Q = AIPositionQuery;

// Null whenever there is no navigation, so a non-null grid also proves that the terrain manager
// exists. GradeFrom relies on this.
const AIWaypointGrid* CurrentGrid()
{
    const AITerrainManager* terrain = AITerrainManager::GetCurrent();
    return terrain != nullptr && terrain->HasNavigation() ? terrain->GetGrid() : nullptr;
}

// Accepts a null grid, so callers can pass the result of CurrentGrid straight in.
bool IsOnGrid(const AIWaypointGrid* grid, uint16_t waypoint)
{
    return grid != nullptr && waypoint < grid->GetCount();
}

int32_t ClaimGroupOf(const AIObjectRef& object)
{
    const AIFaction* faction = RttiCast<AIFaction>(object.Answers().GetFaction(object.mObject));
    return faction != nullptr ? faction->mClaimGroup : 0;
}

} // namespace

// The region takes its areas from the area of operation, so moving the centre to a marker or path
// point does not open areas the individual is not assigned to. The range is in path cost units.
AIWaypointRef MakePickRegion(const AIIndividual& individual, uint16_t centre, int32_t range)
{
    AIWaypointRef region;
    region.Set(centre, range, individual.GetAreaOfOperation().GetAreas());
    return region;
}

void SetClaimOrigin(AIIndividual& individual, AIPositionWeights& weights)
{
    weights.SetOrigin(ClaimGroupOf(individual.GetObjectRef()), 1);
}

// Only the first claimed waypoint is passed on. Without a claim the query keeps the value it had.
void SetKeepWaypoint(AIIndividual& individual, AIPositionQuery& query)
{
    const AITerrainManager* terrain = AITerrainManager::GetCurrent();
    const AIWaypointClaims* claims = terrain != nullptr ? terrain->GetClaims() : nullptr;
    const AIWaypointClaimEntry* claim = claims != nullptr ? claims->FindClaim(individual.GetObjectRef()) : nullptr;
    if (claim != nullptr && !claim->mWaypoints.IsEmpty())
    {
        query.mKeepWaypoint = claim->mWaypoints[0];
    }
}

void AddKnownDangerAreas(AIIndividual& individual, AIPositionQuery& query)
{
    for (const Counted<AIDangerArea>& area : individual.GetThreats().GetKnownDangerAreas())
    {
        query.AddDangerArea(area.Get());
    }
}

// Exactly one of two things happens: a loner gets the one-way flag and no capsule weights, a squad
// member gets the weights. The unflagged value has no effect for a loner.
void AddSquadCapsule(AIIndividual& individual, AIPositionQuery& query, AIPositionWeights& weights, int32_t unflagged)
{
    if (individual.GetSquad() == nullptr)
    {
        query.mFlags |= Q::kFollowOneWay;
        return;
    }
    weights[W::kCapsuleFlagged] = 1000;
    weights[W::kCapsuleUnflagged] = unflagged;
}

// The plain search, used where cover does not matter: closeness, claims and known danger areas,
// but no targets or threats. It returns the first result as it stands, or kNoWaypoint when nothing
// was scored.
uint16_t PickRegionPosition(AIIndividual& individual, const AIWaypointRef& region)
{
    W weights;
    SetClaimOrigin(individual, weights);
    weights[W::kCloseness] = 100;
    weights.SetDangerWeights(9000, 1000);
    Q query;
    SetKeepWaypoint(individual, query);
    query.mRegion = region;
    query.mFlags |= Q::kCloseness;
    AddKnownDangerAreas(individual, query);
    AddSquadCapsule(individual, query, weights, 1);
    AIWaypointBuffer buffer;
    const int count = AIPositionEvaluator::Evaluate(query, weights, buffer.GetScores());
    return count > 0 ? buffer.GetScores()[0].mId : kNoWaypoint;
}

// Returns an index into candidates, not a waypoint id, and takes the first that passes, so the
// order of the list decides. If entry 0 is flagged and entry 1 is not, the result is 1. Without a
// grid nothing passes and the result is -1.
int SelectUsablePosition(const AIWaypointScore* candidates, int count, AIIndividual& individual)
{
    // A squad keeps no escort threat zone yet, so only the waypoint flag can refuse a candidate.
    (void)individual;
    const AIWaypointGrid* grid = CurrentGrid();
    for (int i = 0; i < count; ++i)
    {
        if (IsOnGrid(grid, candidates[i].mId) &&
            (grid->Get(candidates[i].mId).mFlags & AIWaypoint::kFlagNotOffered) == 0)
        {
            return i;
        }
    }
    return -1;
}

// Chooses what the search faces: the current target, else the first confirmed threat, else the
// home position. The remaining confirmed threats are added beside it. Must run before
// SetFightingBand, which measures the distance to the position set here.
void SetQueryTargets(AIIndividual& individual, AIPositionQuery& query)
{
    const AIThreatKnowledge& threats = individual.GetThreats();
    const AIObjectRef& target = individual.GetCurrentTarget();
    const AIThreat* first = threats.NextConfirmedThreat(nullptr);
    const AIThreat* targetRecord = nullptr;
    if (target.Answers().GetKind(target.mObject) != 0)
    {
        const int32_t index = threats.FindThreat(target);
        targetRecord = index >= 0 ? &threats.GetThreat(index) : nullptr;
        // A target on record is placed where the individual believes it to be; only one without a
        // record is taken at its actual position.
        if (targetRecord != nullptr)
        {
            query.SetTarget(targetRecord->mEstimatedPosition, targetRecord->mEstimatedWaypoint);
        }
        else
        {
            query.SetTarget(target.Answers().GetPosition(target.mObject), target.Answers().GetWaypoint(target.mObject));
        }
    }
    else if (first != nullptr)
    {
        targetRecord = first;
        query.SetTarget(first->mEstimatedPosition, first->mEstimatedWaypoint);
    }
    else
    {
        // A squad keeps no formation heading yet: a member with nobody to face looks from home as a loner does.
        query.SetTarget(individual.GetHomePosition(), individual.GetOwnWaypoint());
    }
    for (const AIThreat* threat = first; threat != nullptr; threat = threats.NextConfirmedThreat(threat))
    {
        // The faced target must not be entered a second time as a threat. The record catches the
        // first threat standing in for a missing target, the object comparison catches the current
        // target itself.
        if (threat != targetRecord && !(threat->mObject == target))
        {
            query.AddThreat(threat->mEstimatedPosition, threat->mEstimatedWaypoint);
        }
    }
}

// Returns whether a configured band was set. MakeCoverQuery needs this to decide whether the
// band's second weight counts.
bool SetFightingBand(AIIndividual& individual, AIPositionQuery& query, bool alwaysDistance)
{
    const AIIndividualConfig* configuration = individual.GetConfiguration();
    const Vector3 own = individual.GetPosition();
    if (configuration == nullptr || !configuration->HasFightingDistance())
    {
        query.SetRangeBand(own, 0.0f, 0.1f, 0.2f);
        return false;
    }
    const FloatRange& band = configuration->mFightingDistance;
    const bool measured = alwaysDistance || individual.GetThreats().NextConfirmedThreat(nullptr) != nullptr;
    const float d = measured ? (query.mTargetPosition - own).Length() : 0.0f;
    // The outer limit stretches to the target when it is far away. For a band of 5 to 15, a target
    // at 22 m gives 22, while one at 9 m, or one not measured, gives 16.
    query.SetRangeBand(own, band.mMinimum, band.mMaximum, std::fmax(band.mMaximum + 1.0f, d));
    return true;
}

// Tries the wanted id and then each lower one until the body and the waypoint both accept it. If
// none is accepted, if Any was wanted, or if the body has no posture facet, the result is Any, so
// callers always get a valid posture.
const AIPosture& PostureForWaypoint(AIIndividual& individual, uint16_t waypoint, const AIPosture& wanted)
{
    const AIBodyInterface* body = individual.GetBodyInterface();
    const AIBodyPostureFacet* facet = body != nullptr ? body->GetPostureFacet() : nullptr;
    if (facet == nullptr)
    {
        return AIPosture::Any();
    }
    const AIWaypointGrid* grid = CurrentGrid();
    // This flag rules out crouching and lying at the waypoint. A waypoint off the grid sets no
    // such limit.
    const bool standOnly = IsOnGrid(grid, waypoint) && (grid->Get(waypoint).mFlags & AIWaypoint::kFlagBit3) != 0;
    for (int32_t id = wanted.mId; id > AIPosture::kAny; --id)
    {
        const AIPosture& posture = AIPosture::Get(id);
        const bool low = id == AIPosture::kCrouched || id == AIPosture::kProne;
        if (!(standOnly && low) && facet->AllowsPosture(posture))
        {
            return posture;
        }
    }
    return AIPosture::Any();
}

// Null means there is nothing to measure: no confirmed threat, or a waypoint off the grid. Callers
// must be ready for that.
const AIPosture* DistancePosture(AIIndividual& individual, uint16_t waypoint)
{
    const AIWaypointGrid* grid = CurrentGrid();
    const AIThreatKnowledge& threats = individual.GetThreats();
    if (!IsOnGrid(grid, waypoint) || threats.NextConfirmedThreat(nullptr) == nullptr)
    {
        return nullptr;
    }
    const Vector3 at = grid->Get(waypoint).GetPosition();
    // Negative stands for not measured yet. The early return above guarantees at least one threat,
    // so a real distance always replaces it.
    float nearest = -1.0f;
    for (const AIThreat* threat = threats.NextConfirmedThreat(nullptr); threat != nullptr;
         threat = threats.NextConfirmedThreat(threat))
    {
        const float d = (threat->mEstimatedPosition - at).Length();
        nearest = nearest < 0.0f || d < nearest ? d : nearest;
    }
    const AIIndividualConfig* configuration = individual.GetConfiguration();
    const float stand = configuration != nullptr ? configuration->mStandDistance : 7.0f;
    const float crouch = configuration != nullptr ? configuration->mCrouchDistance : 15.0f;
    // The limits themselves belong to the next lower posture. With the defaults 7 and 15, a threat
    // at 5 m gives standing, at 7 m crouched and at 15 m prone.
    if (nearest < stand)
    {
        return &AIPosture::Get(AIPosture::kStanding);
    }
    return &AIPosture::Get(nearest < crouch ? AIPosture::kCrouched : AIPosture::kProne);
}

// Returns -1 when the view cannot be judged, which is not the same as 0. FindCoverPosition rejects
// a spot at 0 but goes by distance at -1, while the base pick's view check rejects both.
int GradeFrom(uint16_t threatWaypoint, uint16_t waypoint, bool strict)
{
    const AITerrainManager* terrain = AITerrainManager::GetCurrent();
    const AIWaypointGrid* grid = CurrentGrid();
    const AIWaypointVisibility* visibility = grid != nullptr ? terrain->GetVisibility() : nullptr;
    if (visibility == nullptr || !IsOnGrid(grid, threatWaypoint) || !IsOnGrid(grid, waypoint) ||
        threatWaypoint >= visibility->GetCount() || waypoint >= visibility->GetCount())
    {
        return -1;
    }
    return visibility->IsVisible(*grid, threatWaypoint, waypoint, strict);
}

// Expects a freshly made query and weights, since it adds to them. The targets have to be set
// before the fighting band is measured.
void MakeCoverQuery(AIIndividual& individual, const AIWaypointRef& region, bool baseSearch, AIPositionQuery& query,
                    AIPositionWeights& weights)
{
    SetClaimOrigin(individual, weights);
    SetKeepWaypoint(individual, query);
    query.mRegion = region;
    SetQueryTargets(individual, query);
    const uint16_t own = individual.GetOwnWaypoint();
    // A region around the own waypoint, or a base search, favours spots near its centre. Any other
    // region, such as one further along a fallback path, is weighed from the individual's present
    // waypoint instead.
    if (baseSearch || own == region.GetId())
    {
        weights[W::kCloseness] = 50;
        query.mFlags |= Q::kCloseness;
    }
    else
    {
        query.SetAnchorWaypoint(own);
        weights.SetAnchorWeights(50, region.GetRange());
    }
    query.mFlags |= Q::kViewOfTarget | Q::kThreats;
    weights.SetVisibilityWeights(410, 410, 400);
    weights.SetThreatWeights(30, 20, 10);
    const bool band = SetFightingBand(individual, query, baseSearch);
    // Without a configured distance the band is only a stub around the individual, so its second
    // weight is switched off.
    weights.SetRangeBandWeights(50, band ? 50 : 0);
    query.mFlags |= Q::kLowCoverSectors | Q::kFlagByte;
    query.SetCoverSector(15);
    query.SetCoverSector(0);
    query.SetCoverSector(1);
    weights[W::kCoverSectors] = 30;
    weights[W::kFlagByteBonus] = 1000;
    AddKnownDangerAreas(individual, query);
    weights.SetDangerWeights(9000, 1000);
    AddSquadCapsule(individual, query, weights, 1);
}

uint16_t FindCoverCandidate(AIIndividual& individual, const AIWaypointRef& region, bool baseSearch)
{
    W weights;
    Q query;
    MakeCoverQuery(individual, region, baseSearch, query, weights);
    AIWaypointBuffer buffer;
    const int count = AIPositionEvaluator::Evaluate(query, weights, buffer.GetScores());
    // Unlike the plain search, a cover search passes over waypoints flagged as not offered and
    // takes the next result.
    const int chosen = SelectUsablePosition(buffer.GetScores(), count, individual);
    return chosen < 0 ? kNoWaypoint : buffer.GetScores()[chosen].mId;
}

// The outputs are only valid when this returns true. The waypoint is written before the checks
// below and the posture may end up null, so a caller that goes on after false has to restore its
// own values.
bool FindCoverPosition(AIIndividual& individual, const AIWaypointRef& region, uint16_t& waypoint,
                       const AIPosture*& posture)
{
    const uint16_t chosen = FindCoverCandidate(individual, region, false);
    if (chosen == kNoWaypoint)
    {
        return false;
    }
    waypoint = chosen;

    const AIThreatKnowledge& threats = individual.GetThreats();
    // Takes the first threat on record whether confirmed or not, and judges the spot against that
    // one alone.
    const AIThreat* first = threats.NextThreat(nullptr);
    if (first == nullptr)
    {
        posture = &AIPosture::Get(threats.GetAlertLevel() < AIThreatKnowledge::kLevelConfirmed ? AIPosture::kAny
                                                                                               : AIPosture::kCrouched);
        return true;
    }
    const uint16_t threatWaypoint = first->mObject.Answers().GetWaypoint(first->mObject.mObject);
    const int grade = GradeFrom(threatWaypoint, waypoint, false);
    // At this grade the threat sees even a lying individual, so no posture could hide it.
    if (grade == 0)
    {
        return false;
    }
    // Both low grades give crouched here; prone can only come from the distance. Grade 3 and
    // above, or an unknown view, also go by distance, and since that needs a confirmed threat, the
    // search fails when there is none.
    posture = grade == 1 || grade == 2 ? &AIPosture::Get(AIPosture::kCrouched) : DistancePosture(individual, waypoint);
    return posture != nullptr;
}

// Goes the given distance along the path and takes cover around the point reached. It stores the
// move target itself on success and leaves the old one alone on false, which means a missing
// waypoint or no path within the individual's areas.
bool FallBack(AIIndividual& individual, uint16_t from, uint16_t to, float distance)
{
    if (from == kNoWaypoint || to == kNoWaypoint)
    {
        return false;
    }
    uint16_t centre = from;
    if (from != to)
    {
        AITerrainManager* terrain = AITerrainManager::GetCurrent();
        AIAStarSearch* search = terrain != nullptr ? terrain->GetSearch() : nullptr;
        const AIWaypointNeighbors* neighbours = search != nullptr ? terrain->GetNeighbors() : nullptr;
        // Neighbours are only looked up when the terrain and its search exist, so this one null
        // test covers all three before terrain is used.
        if (neighbours == nullptr || from >= terrain->GetWaypointCount() || to >= terrain->GetWaypointCount())
        {
            return false;
        }
        AIAStarShortestPathCostFn cost(*terrain);
        AIAStarAreaConstraint constraint;
        constraint.SetAreas(individual.GetAreaOfOperation().GetAreas());
        Array<uint16_t> path;
        // The path is written through a bare pointer, so the buffer must be sized beforehand for
        // as many waypoints as the terrain has, plus one.
        path.Resize(terrain->GetWaypointCount() + 1);
        const int count = search->FindPath(from, to, cost, constraint, *neighbours, path.GetData());
        if (count <= 0)
        {
            return false;
        }
        // Link costs count ten to the metre, so 4.5 m becomes 45. A positive distance under 0.1 m
        // is cut to 0, and the centre then stays at the start.
        const int32_t n = static_cast<int32_t>(distance * 10.0f);
        if (distance <= 0.0f)
        {
            // A distance of zero or less means going all the way to the end of the path.
            centre = path[count - 1];
        }
        else if (n >= 1)
        {
            int32_t sum = 0;
            int i = 0;
            // Stops at the first waypoint at or beyond the distance. With links of 20 each and n
            // at 50 the sum runs 20, 40, 60 and ends at path[3]. A path that is too short ends at
            // its last waypoint.
            while (i + 1 < count && sum < n)
            {
                sum += neighbours->GetLinkCost(path[i], path[i + 1]);
                ++i;
            }
            centre = path[i];
        }
    }
    uint16_t waypoint = centre;
    const AIPosture* posture = &AIPosture::Any();
    // Finding no cover is not a failure: the individual then goes to the centre itself in any
    // posture, with both values restored first.
    if (!FindCoverPosition(individual, MakePickRegion(individual, centre, 30), waypoint, posture))
    {
        waypoint = centre;
        posture = &AIPosture::Any();
    }
    individual.SetMoveWaypoint(waypoint, PostureForWaypoint(individual, waypoint, *posture));
    return true;
}

// Returns null for an empty or foreign entry after reporting it, so callers can skip it and go on
// with the list.
AIMarker* OrderMarker(CoreObject* object, const char* pick, int32_t index)
{
    AIMarker* marker = object != nullptr ? RttiCast<AIMarker>(object) : nullptr;
    if (marker == nullptr)
    {
        ReportUnder("AI", "%s: entry %d of the order's list is no marker; it is passed over", pick, index);
    }
    return marker;
}

// Reach is measured by path cost, not straight distance. Equal waypoints are within reach even
// when there is no terrain at all.
bool IsWithinReach(uint16_t from, uint16_t to)
{
    if (from == to)
    {
        return true;
    }
    AITerrainManager* terrain = AITerrainManager::GetCurrent();
    AIAStarSearch* search = terrain != nullptr ? terrain->GetSearch() : nullptr;
    if (search == nullptr || from >= terrain->GetWaypointCount() || to >= terrain->GetWaypointCount())
    {
        return false;
    }
    AIAStarShortestPathCostFn cost(*terrain);
    AIAStarBudgetConstraint budget(*terrain, 20);
    // The budget allows 20 units, 2 m on FallBack's scale. A cost of 20 is still within reach, 21
    // is not.
    return search->GetPathCost(from, to, cost, budget, *terrain->GetNeighbors()) < 21;
}

// Without a manager the result is 0, the low end of whatever range the caller builds from it.
float PickRandom(const char* site)
{
    AIManager* manager = AIManager::Get();
    return manager != nullptr ? manager->Random(site) : 0.0f;
}

// A count of zero also gives 0, which is no valid index into an empty list, so callers must rule
// that out first.
int32_t PickRandomIndex(const char* site, int32_t count)
{
    AIManager* manager = AIManager::Get();
    if (manager == nullptr || count <= 0)
    {
        return 0;
    }
    // The remainder stays between 0 and count - 1: a raw value of 17 with a count of 5 gives 2.
    return static_cast<int32_t>(manager->GetRandom().Raw(site) % static_cast<uint32_t>(count));
}

// Calculates in double so that squaring small differences does not lose them. The distance is
// written in each case, even when the points coincide.
Vector3 UnitTowards(const Vector3& from, const Vector3& to, float& distance)
{
    const double dx = double(to.x) - double(from.x);
    const double dy = double(to.y) - double(from.y);
    const double dz = double(to.z) - double(from.z);
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    distance = static_cast<float>(length);
    // Written as a negation so that a length that is not a number also gives the zero vector
    // instead of being divided by.
    if (!(length > 0.0))
    {
        return Vector3(0.0f, 0.0f, 0.0f);
    }
    return Vector3(static_cast<float>(dx / length), static_cast<float>(dy / length), static_cast<float>(dz / length));
}
