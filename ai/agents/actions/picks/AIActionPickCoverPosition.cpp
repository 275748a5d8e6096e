/*
 * Decides where an individual goes for cover, for a base during a move-up, when falling back, when
 * fleeing and for reloading, and leaves the result as its move target. The Init methods do all the
 * work: they cast the agent, read its orders, alert level and waypoints, let the shared pick
 * helpers search a region, and finish with kDone or kFailed. A posture that comes out of a cover
 * search is passed through PostureForWaypoint before it is stored, so the body and the waypoint
 * can still lower it. The fallback and flee picks leave storing the target to FallBack. Cover
 * search results are only usable after success, so the picks that go on after a failed search
 * first put their defaults back.
 */
#include "ai/agents/actions/picks/AIActionPickCoverPosition.h"

#include "ai/agents/AICommand.h"
#include "ai/agents/actions/picks/AIPickHelpers.h"
#include "ai/agents/individual/AIIndividual.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/AIPosture.h"
#include "ai/squads/navigation/AIWaypointGrid.h"
#include "ai/squads/perception/AIThreatKnowledge.h"
#include "entity/services/AIMarker.h"

#include <cmath>

DROVMARK_DEFINE_CLASS(AIActionPickCoverPosition, AIActionPickPosition) {}
DROVMARK_DEFINE_CLASS(AIActionPickBasePosition, AIActionPickCoverPosition) {}
DROVMARK_DEFINE_CLASS(AIActionPickFallbackPosition, AIActionPickCoverPosition) {}
DROVMARK_DEFINE_CLASS(AIActionPickFleePosition, AIActionPickCoverPosition) {}
DROVMARK_DEFINE_CLASS(AIActionPickReloadPosition, AIActionPickCoverPosition) {}

namespace
{

// Below this a perception factor counts as zero (a binary exponent under -79).
constexpr float kNoPerception = 0x1p-79f;

const AIPosture& Posture(int32_t id)
{
    return AIPosture::Get(id);
}

// The wanted posture is a wish: PostureForWaypoint still replaces it when the body or the own
// waypoint does not allow it.
void StayAtOwnWaypoint(AIIndividual& individual, const AIPosture& wanted)
{
    const uint16_t own = individual.GetOwnWaypoint();
    individual.SetMoveWaypoint(own, PostureForWaypoint(individual, own, wanted));
}

// The posture the confirmed threats' views leave at the waypoint: null as soon as one sees it lying down or its
// waypoint is unknown.
const AIPosture* ThreatVisibilityPosture(AIIndividual& individual, uint16_t waypoint)
{
    const AIThreatKnowledge& threats = individual.GetThreats();
    // The posture starts at standing and can only get lower. Grades 2, 1, 2 from three threats
    // give crouched, then prone, and the last 2 cannot raise it again; a grade of 3 or more
    // changes nothing.
    int32_t posture = AIPosture::kStanding;
    for (const AIThreat* threat = threats.NextConfirmedThreat(nullptr); threat != nullptr;
         threat = threats.NextConfirmedThreat(threat))
    {
        const int grade = GradeFrom(threat->mObject.Answers().GetWaypoint(threat->mObject.mObject), waypoint, false);
        // Grade -1 also comes back when there is no visibility data or the candidate itself is off
        // the grid, so this covers more than an unknown threat waypoint.
        if (grade <= 0)
        {
            return nullptr;
        }
        if (grade == 1)
        {
            posture = AIPosture::kProne;
        }
        else if (grade == 2 && posture != AIPosture::kProne)
        {
            posture = AIPosture::kCrouched;
        }
    }
    return &Posture(posture);
}

// The posture for a base spot. The views of the confirmed threats decide first; if one of them
// rules the waypoint out, the spot is kept and the distance to the nearest threat decides instead.
// The result is a reference, so each way through must end in a real posture.
const AIPosture& BasePosture(AIIndividual& individual, uint16_t waypoint)
{
    const AIThreatKnowledge& threats = individual.GetThreats();
    const AIPosture* posture = nullptr;
    if (threats.NextConfirmedThreat(nullptr) != nullptr)
    {
        posture = ThreatVisibilityPosture(individual, waypoint);
        if (posture == nullptr)
        {
            posture = DistancePosture(individual, waypoint);
        }
    }
    if (posture != nullptr)
    {
        return *posture;
    }
    // Reached without a confirmed threat, or when DistancePosture has no grid entry for the
    // waypoint. Every alert level except kLevelInvalid gives crouched.
    return Posture(threats.GetAlertLevel() == AIThreatKnowledge::kLevelInvalid ? AIPosture::kStanding
                                                                               : AIPosture::kCrouched);
}

bool NamesPosture(const String& text, const char* name)
{
    return text.EqualsNoCase(name);
}

} // namespace

// The checks run from the most binding to the least: senses, then an order that names a posture,
// then the cover search. The first two finish the pick at the own waypoint without any search.
int32_t AIActionPickCoverPosition::Init(AIAgent& agent, float time)
{
    (void)time;
    auto* individual = RttiCast<AIIndividual>(&agent);
    if (individual == nullptr)
    {
        return kFailed;
    }
    // Both factors must be practically zero. An individual with sight 0 and hearing 0.5 still goes
    // on to look for cover.
    if (std::fabs(individual->GetSightFactor()) < kNoPerception &&
        std::fabs(individual->GetHearingFactor()) < kNoPerception)
    {
        StayAtOwnWaypoint(*individual, Posture(AIPosture::kStanding));
        return kDone;
    }
    const AICommand* order = individual->GetFrontOrder();
    // A take-cover order with any other text is no failure; it falls through to the normal search.
    if (order != nullptr && order->mType == AICommand::kTakeCover)
    {
        if (NamesPosture(order->mText, "prone") || NamesPosture(order->mText, "crouch"))
        {
            StayAtOwnWaypoint(*individual,
                              Posture(NamesPosture(order->mText, "prone") ? AIPosture::kProne : AIPosture::kCrouched));
            return kDone;
        }
    }
    // Must come before the area of operation is read below, because without a squad the search
    // relies on the area this call resets.
    if (individual->GetSquad() == nullptr)
    {
        individual->ResetAreaOfOperation();
    }
    uint16_t waypoint = kNoWaypoint;
    const AIPosture* posture = &AIPosture::Any();
    // On failure the helper may already have written a waypoint and even a null posture, so
    // neither is used and the old move target stays.
    if (!FindCoverPosition(*individual, individual->GetAreaOfOperation(), waypoint, posture))
    {
        return kFailed;
    }
    individual->SetMoveWaypoint(waypoint, PostureForWaypoint(*individual, waypoint, *posture));
    return kDone;
}

int32_t AIActionPickBasePosition::Init(AIAgent& agent, float time)
{
    (void)time;
    auto* individual = RttiCast<AIIndividual>(&agent);
    if (individual == nullptr)
    {
        return kFailed;
    }
    const AICommand* order = individual->GetFrontOrder();
    const int32_t alert = individual->GetThreats().GetAlertLevel();
    uint16_t waypoint = kNoWaypoint;
    const AIPosture* posture = nullptr;
    // Only a squad member under a move-up order with at least a suspected threat searches for
    // cover. The true argument makes the search weigh closeness to the region and measure the
    // target distance even without a confirmed threat.
    if (order != nullptr && order->mType == AICommand::kMoveUp && individual->GetSquad() != nullptr &&
        alert >= AIThreatKnowledge::kLevelSuspected)
    {
        waypoint = FindCoverCandidate(*individual, individual->GetAreaOfOperation(), true);
        if (waypoint != kNoWaypoint)
        {
            posture = &BasePosture(*individual, waypoint);
        }
    }
    // Serves both the cases that skipped the cover search and a search that found nothing. The
    // posture is set on either way to the final call, which dereferences it.
    if (waypoint == kNoWaypoint)
    {
        waypoint = PickRegionPosition(*individual, individual->GetAreaOfOperation());
        if (waypoint == kNoWaypoint)
        {
            return kFailed;
        }
        // Orders keep no posture of their own yet: every order asks for none.
        posture = &Posture(alert >= AIThreatKnowledge::kLevelSuspected ? AIPosture::kCrouched : AIPosture::kAny);
    }
    individual->SetMoveWaypoint(waypoint, PostureForWaypoint(*individual, waypoint, *posture));
    return kDone;
}

int32_t AIActionPickFallbackPosition::Init(AIAgent& agent, float time)
{
    (void)time;
    auto* individual = RttiCast<AIIndividual>(&agent);
    // The null test has to stay first, since the arguments of FallBack read the individual.
    // FallBack stores the move target itself and refuses a missing rally waypoint.
    return individual != nullptr && FallBack(*individual, individual->GetOwnWaypoint(), individual->GetRallyWaypoint(),
                                             mFallbackDistance)
               ? kDone
               : kFailed;
}

// Only a missing individual or order fails. With no usable marker, or no way to the chosen one,
// the individual stays at its own waypoint and the pick is still done.
int32_t AIActionPickFleePosition::Init(AIAgent& agent, float time)
{
    (void)time;
    auto* individual = RttiCast<AIIndividual>(&agent);
    const AICommand* order = individual != nullptr ? individual->GetFrontOrder() : nullptr;
    if (order == nullptr)
    {
        return kFailed;
    }
    const AIWaypointRef& area = individual->GetAreaOfOperation();
    const AIThreatKnowledge& threats = individual->GetThreats();
    // Markers outside the area of operation, and those around which nothing can be picked, take no part: fleeing
    // towards them would leave the area or lead nowhere.
    uint16_t winner = kNoWaypoint;
    // Starting below zero lets a marker with score 0 win. The comparison is strict, so the earlier
    // marker keeps a tie: scores 0, 4, 4 choose the second one.
    int32_t best = -1;
    for (int32_t i = 0; i < order->mObjectCount && i < AICommand::kMaxObjects; ++i)
    {
        const AIMarker* marker = OrderMarker(order->mObjects[i], "The flee pick", i);
        if (marker == nullptr || marker->mWaypoint == kNoWaypoint || !area.ContainsWaypoint(marker->mWaypoint))
        {
            continue;
        }
        const uint16_t candidate = PickRegionPosition(*individual, MakePickRegion(*individual, marker->mWaypoint, 20));
        if (candidate == kNoWaypoint)
        {
            continue;
        }
        // Higher grades mean less is seen, so the largest sum is the best hidden spot. Grades 3,
        // -1 and 1 add up to 4, as an unknown grade adds nothing. Without confirmed threats each
        // candidate scores 0 and the first usable marker wins.
        int32_t score = 0;
        for (const AIThreat* threat = threats.NextConfirmedThreat(nullptr); threat != nullptr;
             threat = threats.NextConfirmedThreat(threat))
        {
            const int grade =
                GradeFrom(threat->mObject.Answers().GetWaypoint(threat->mObject.mObject), candidate, false);
            score += grade > 0 ? grade : 0;
        }
        if (score > best)
        {
            best = score;
            winner = candidate;
        }
    }
    // A random value of 0.5 gives 4.5 m. This is the distance covered along the path, not the
    // distance to the marker.
    const float distance = 3.0f + 3.0f * PickRandom("AIActionPickFleePosition");
    // When no marker qualified, winner is still kNoWaypoint and FallBack returns false, so no
    // separate test is needed. The message is spoken only once a move target is stored.
    if (FallBack(*individual, individual->GetOwnWaypoint(), winner, distance))
    {
        individual->Say(String("msg_flee_move"), AIObjectRef(), AIObjectRef());
    }
    else
    {
        individual->SetMoveWaypoint(individual->GetOwnWaypoint(), AIPosture::Any());
    }
    return kDone;
}

// Once the agent is an individual this pick does not fail: each search that comes up empty ends at
// the own waypoint.
int32_t AIActionPickReloadPosition::Init(AIAgent& agent, float time)
{
    (void)time;
    auto* individual = RttiCast<AIIndividual>(&agent);
    if (individual == nullptr)
    {
        return kFailed;
    }
    const uint16_t own = individual->GetOwnWaypoint();
    // While calm no cover is searched for, and the body's present posture is kept for the move.
    // The body or its posture facet may be absent, which gives Any.
    if (individual->GetThreats().GetAlertLevel() == AIThreatKnowledge::kLevelNoThreats)
    {
        const uint16_t waypoint = PickRegionPosition(*individual, individual->GetAreaOfOperation());
        const AIBodyInterface* body = individual->GetBodyInterface();
        const AIBodyPostureFacet* facet = body != nullptr ? body->GetPostureFacet() : nullptr;
        if (waypoint == kNoWaypoint)
        {
            individual->SetMoveWaypoint(own, AIPosture::Any());
        }
        else
        {
            individual->SetMoveWaypoint(waypoint, facet != nullptr ? facet->GetPosture() : AIPosture::Any());
        }
        return kDone;
    }
    uint16_t waypoint = own;
    const AIPosture* posture = &AIPosture::Any();
    if (!FindCoverPosition(*individual, individual->GetAreaOfOperation(), waypoint, posture))
    {
        // A failed cover search can leave a rejected waypoint and a null posture behind. Both must
        // be reset here, or the dereference below would use them.
        waypoint = own;
        posture = &AIPosture::Any();
    }
    individual->SetMoveWaypoint(waypoint, PostureForWaypoint(*individual, waypoint, *posture));
    return kDone;
}
