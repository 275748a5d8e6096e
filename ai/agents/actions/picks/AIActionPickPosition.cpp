/*
 * Picks the next place to go for named, patrol and wander movement and stores it as the
 * individual's move target. A marker or named waypoint is turned into a small region around it,
 * and PickRegionPosition chooses the actual spot there, so individuals need not stand on the
 * marker itself. Patrol and wander keep their progress in an index on the individual, not in the
 * action, so it carries over from one Init to the next. That index is advanced together with a new
 * move target, except when a patrol order completes.
 */
#include "ai/agents/actions/picks/AIActionPickPosition.h"

#include "ai/agents/AICommand.h"
#include "ai/agents/actions/picks/AIPickHelpers.h"
#include "ai/agents/config/AIIndividualResource.h"
#include "ai/agents/individual/AIIndividual.h"
#include "ai/bodies/AIPosture.h"
#include "ai/squads/navigation/AIWaypointGrid.h"
#include "entity/services/AIMarker.h"

DROVMARK_DEFINE_CLASS(AIActionPickPosition, AIIndividualAction) {}
DROVMARK_DEFINE_CLASS(AIActionPickNamedPosition, AIActionPickPosition) {}
DROVMARK_DEFINE_CLASS(AIActionPickPatrolPosition, AIActionPickPosition) {}
DROVMARK_DEFINE_CLASS(AIActionPickWanderPosition, AIActionPickPosition) {}

namespace
{

// A marker's region range for the patrol and wander picks (cost units).
constexpr int32_t kMarkerRange = 20;

Vector3 MarkerPosition(AIMarker& marker)
{
    return marker.GetWorldTransform().GetTranslation();
}

// An individual without a resource counts as waypoint-based, which also keeps the second test from
// reading a null resource.
bool IsWaypointBased(const AIIndividual& individual)
{
    return individual.GetResource() == nullptr || individual.GetResource()->mIsWaypointBased;
}

} // namespace

// Fails without touching the move target, so a pick that derives from this class has to bring its
// own Init to be of use.
int32_t AIActionPickPosition::Init(AIAgent& agent, float time)
{
    (void)agent;
    (void)time;
    return kFailed;
}

int32_t AIActionPickPosition::Update(AIAgent& agent, const AITimeSlice& slice)
{
    (void)agent;
    (void)slice;
    return kFailed;
}

int32_t AIActionPickNamedPosition::Init(AIAgent& agent, float time)
{
    (void)time;
    auto* individual = RttiCast<AIIndividual>(&agent);
    if (individual == nullptr || mNamedWaypoint == kNoWaypoint)
    {
        return kFailed;
    }
    // A region without a waypoint of its own to offer still goes on: the move step then finds no path and fails.
    individual->SetMoveWaypoint(PickRegionPosition(*individual, MakePickRegion(*individual, mNamedWaypoint, 30)),
                                AIPosture::Any());
    return kDone;
}

// Works in two stages: first it settles which marker is due from the stored watch index, then it
// searches from that marker for one that yields a target.
int32_t AIActionPickPatrolPosition::Init(AIAgent& agent, float time)
{
    (void)time;
    auto* individual = RttiCast<AIIndividual>(&agent);
    const AICommand* order = individual != nullptr ? individual->GetFrontOrder() : nullptr;
    if (order == nullptr || order->mObjectCount < 2)
    {
        return kFailed;
    }
    const int32_t count = order->mObjectCount;
    const bool waypointBased = IsWaypointBased(*individual);
    int32_t index = individual->GetWatchIndex();
    // A negative index means no marker has been chosen yet. The patrol starts at the first one
    // without asking whether it is already reached.
    if (index < 0)
    {
        index = 0;
    }
    else if (index < count)
    {
        AIMarker* current = OrderMarker(order->mObjects[index], "The patrol pick", index);
        // An entry that is no marker counts as reached, so it cannot hold up the patrol.
        bool reached = current == nullptr;
        if (current != nullptr && waypointBased)
        {
            // Waypoint-based individuals measure along the network; the others below use the
            // straight distance and the marker's own radius.
            reached = IsWithinReach(individual->GetOwnWaypoint(), current->mWaypoint);
        }
        else if (current != nullptr)
        {
            reached = (MarkerPosition(*current) - individual->GetPosition()).Length() < current->mRadius;
        }
        // With index 1 of 4, a reached marker gives 2. If it is not reached, index 1 is picked
        // again and the individual carries on towards it.
        index += reached ? 1 : 0;
    }
    // True after the last marker is reached, and also when the stored index lies beyond a shorter
    // list.
    if (index >= count)
    {
        if (order->mCompleteOnEnd)
        {
            // Storing count makes the end stick: the next Init with the same order skips the reach
            // test and arrives here again.
            individual->SetWatchIndex(count);
            return kDone;
        }
        index = 0;
    }
    // Tries each entry once, starting with the due one and wrapping round. With 4 entries and
    // index 3 the order is 3, 0, 1, 2.
    for (int32_t tried = 0; tried < count; ++tried)
    {
        const int32_t at = (index + tried) % count;
        AIMarker* marker = OrderMarker(order->mObjects[at], "The patrol pick", at);
        if (marker == nullptr)
        {
            continue;
        }
        if (!waypointBased)
        {
            individual->SetMovePosition(MarkerPosition(*marker), kNoWaypoint, AIPosture::Any());
            // The index is stored only along with a move target, so a marker that was passed over
            // never becomes the current one.
            individual->SetWatchIndex(at);
            return kDone;
        }
        if (marker->mWaypoint == kNoWaypoint)
        {
            continue;
        }
        const uint16_t waypoint =
            PickRegionPosition(*individual, MakePickRegion(*individual, marker->mWaypoint, kMarkerRange));
        if (waypoint != kNoWaypoint)
        {
            individual->SetMoveWaypoint(waypoint, AIPosture::Any());
            individual->SetWatchIndex(at);
            return kDone;
        }
    }
    return kFailed;
}

int32_t AIActionPickWanderPosition::Init(AIAgent& agent, float time)
{
    (void)time;
    auto* individual = RttiCast<AIIndividual>(&agent);
    const uint16_t own = individual != nullptr ? individual->GetOwnWaypoint() : kNoWaypoint;
    // The own waypoint is kNoWaypoint when the cast failed, so the first test also protects the
    // dereference in the second.
    if (own == kNoWaypoint || individual->GetWanderMarkers().IsEmpty())
    {
        return kFailed;
    }
    const Array<AIMarker*>& markers = individual->GetWanderMarkers();
    const AIWaypointRef& area = individual->GetAreaOfOperation();
    const auto inArea = [&](const AIMarker* marker)
    { return marker != nullptr && marker->mWaypoint != kNoWaypoint && area.ContainsWaypoint(marker->mWaypoint); };
    // Stays -1, which matches no index, unless the current marker has been reached. That marker is
    // then barred from the draw, so a lone marker already reached makes the pick fail.
    int32_t leaveOut = -1;
    const int32_t current = individual->GetWanderIndex();
    if (current >= 0 && current < markers.GetCount() && inArea(markers[current]))
    {
        const uint16_t at = markers[current]->mWaypoint;
        if (IsWithinReach(own, at))
        {
            leaveOut = current;
        }
        else
        {
            // The current marker is still ahead: a new spot near it is picked and the wander index
            // stays as it is. If there is no spot, the choice below is opened to all markers in
            // the area.
            const uint16_t waypoint = PickRegionPosition(*individual, MakePickRegion(*individual, at, kMarkerRange));
            if (waypoint != kNoWaypoint)
            {
                individual->SetMoveWaypoint(waypoint, AIPosture::Any());
                return kDone;
            }
        }
    }
    // The two lists run in parallel and hold only markers with a spot to offer, so the draw cannot
    // hit an unusable one. If markers 0 and 3 of four qualify, choices is {0, 3} and a draw of 1
    // means marker 3.
    Array<int32_t> choices;
    Array<uint16_t> waypoints;
    for (int32_t i = 0; i < markers.GetCount(); ++i)
    {
        if (i == leaveOut || !inArea(markers[i]))
        {
            continue;
        }
        const uint16_t waypoint =
            PickRegionPosition(*individual, MakePickRegion(*individual, markers[i]->mWaypoint, kMarkerRange));
        if (waypoint != kNoWaypoint)
        {
            choices.Add(i);
            waypoints.Add(waypoint);
        }
    }
    if (choices.IsEmpty())
    {
        return kFailed;
    }
    const int32_t chosen = PickRandomIndex("AIActionPickWanderPosition", choices.GetCount());
    individual->SetWanderIndex(choices[chosen]);
    individual->SetMoveWaypoint(waypoints[chosen], AIPosture::Any());
    return kDone;
}

// Replaces the failing Update of the base: the target was already stored by Init, so there is
// nothing left to wait for.
int32_t AIActionPickWanderPosition::Update(AIAgent& agent, const AITimeSlice& slice)
{
    (void)agent;
    (void)slice;
    return kDone;
}
