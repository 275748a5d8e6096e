#pragma once

#include "ai/squads/navigation/AIWaypointRef.h"
#include "base/math/Vector.h"

#include <cstdint>

class AIIndividual;
class AIPositionQuery;
class AIPositionWeights;
class AIMarker;
class CoreObject;
struct AIPosture;
struct AIThreat;

// What the position picks share: how they describe the individual's situation to the tactical position evaluator and
// how they choose among its candidates. Everything is read from the individual at the moment of the pick; nothing is
// kept. Main thread only (the current terrain manager is read).

// A region around the waypoint with the range (cost units), keeping to the areas of the individual's area of
// operation.
AIWaypointRef MakePickRegion(const AIIndividual& individual, uint16_t centre, int32_t range);

// The weights' claim origin (the claim group of the individual's faction, kind bit 1) and the query's keep waypoint
// (the first waypoint of the individual's claim, which stays eligible although it is claimed).
void SetClaimOrigin(AIIndividual& individual, AIPositionWeights& weights);
void SetKeepWaypoint(AIIndividual& individual, AIPositionQuery& query);
// The danger areas the individual knows, each counted by the query.
void AddKnownDangerAreas(AIIndividual& individual, AIPositionQuery& query);
// Squads keep away from their escort's line of fire; outside a squad the query follows one-way links instead. A squad
// keeps no escort yet, so in a squad only the capsule weights are set.
void AddSquadCapsule(AIIndividual& individual, AIPositionQuery& query, AIPositionWeights& weights, int32_t unflagged);

// The plain pick: the best unclaimed waypoint near the centre of the region; 65535 when there is none.
uint16_t PickRegionPosition(AIIndividual& individual, const AIWaypointRef& region);
// The first candidate (best first) that may be offered: not flagged "not offered"; -1 for none.
int SelectUsablePosition(const AIWaypointScore* candidates, int count, AIIndividual& individual);
// The query's target (the current target, else the first confirmed threat, else home) and the other confirmed
// threats.
void SetQueryTargets(AIIndividual& individual, AIPositionQuery& query);
// The range band of the cover and attack queries around the own position, its outer edge pushed out to the target
// when a threat is confirmed (or always); whether a fighting distance is set.
bool SetFightingBand(AIIndividual& individual, AIPositionQuery& query, bool alwaysDistance = false);
// The wanted posture lowered until the body can take it at the waypoint (a waypoint of flag 0x08 takes only
// standing); "Any" when nothing is left or the body has no posture facet.
const AIPosture& PostureForWaypoint(AIIndividual& individual, uint16_t waypoint, const AIPosture& wanted);
// The posture by the nearest confirmed threat's distance from the waypoint; null without a confirmed threat.
const AIPosture* DistancePosture(AIIndividual& individual, uint16_t waypoint);
// The visibility grade (0 seen lying down to 3 not seen) of the waypoint from the threat waypoint; -1 when either is
// unknown or there is no navigation.
int GradeFrom(uint16_t threatWaypoint, uint16_t waypoint, bool strict);
// The cover question for the region, as FindCoverCandidate asks it.
void MakeCoverQuery(AIIndividual& individual, const AIWaypointRef& region, bool baseSearch, AIPositionQuery& query,
                    AIPositionWeights& weights);
// The best usable cover waypoint of the region; the base search of a move-up order ranks by closeness to the centre
// rather than to the own waypoint and always measures the band to the target. 65535 for none.
uint16_t FindCoverCandidate(AIIndividual& individual, const AIWaypointRef& region, bool baseSearch);
// The best cover in the region and the posture to take there; false when the evaluator offers nothing usable or the
// chosen spot is in full view of the first threat.
bool FindCoverPosition(AIIndividual& individual, const AIWaypointRef& region, uint16_t& waypoint,
                       const AIPosture*& posture);
// Cover around a point `distance` along the path from one waypoint to another (the end when distance is 0 or less),
// stored as the move target; false when either waypoint is unknown or there is no path.
bool FallBack(AIIndividual& individual, uint16_t from, uint16_t to, float distance);

// The object of an order's list as a marker; null, with a report naming the pick and the place, for an object that
// is not one (scripts and level data fill these lists).
AIMarker* OrderMarker(CoreObject* object, const char* pick, int32_t index);
// Whether the path cost from the own waypoint to the waypoint is within 20 (the marker counts as reached).
bool IsWithinReach(uint16_t from, uint16_t to);
// A draw of the AI generator in [0, 1); 0 without a manager.
float PickRandom(const char* site);
// One of count chosen by the generator's state modulo the count; 0 without a manager or a count.
int32_t PickRandomIndex(const char* site, int32_t count);
// The unit direction from one point to another, worked out in double precision so that points far apart still give
// one, and the distance (which may be too large for a float); the zero vector when the points meet.
Vector3 UnitTowards(const Vector3& from, const Vector3& to, float& distance);
