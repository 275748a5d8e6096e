/*
 * Turns the front use order into a reserved special object and a move target on the individual.
 * Init checks the order, the object and its reservation, and last the claim on the object's
 * nearest waypoint; the individual's object and move target are written after all of these have
 * passed. Nothing is left for Update, which reports done.
 */
#include "ai/agents/actions/objects/AIActionPickOrderedObject.h"

#include "ai/agents/AICommand.h"
#include "ai/agents/actions/AIIndividualFacts.h"
#include "ai/agents/actions/objects/AISpecialObjectSteps.h"
#include "ai/agents/goals/objects/AISpecialObjectAccess.h"
#include "ai/agents/individual/AIIndividual.h"
#include "ai/bodies/AIPosture.h"
#include "ai/squads/navigation/AITerrainManager.h"
#include "ai/squads/navigation/AIWaypointClaims.h"
#include "base/system/Report.h"
#include "entity/services/AIOrderedObject.h"

DROVMARK_DEFINE_CLASS(AIActionPickOrderedObject, AIIndividualAction) {}

// The agent's own object is handed to the claims, so that its own claim does not count against it.
// Without a terrain manager, without claims or without a waypoint the answer is false and the pick
// goes ahead.
bool AIActionPickOrderedObject::IsWaypointClaimedByOther(AIAgent& agent, uint16_t waypoint)
{
    AITerrainManager* terrain = AITerrainManager::GetCurrent();
    AIWaypointClaims* claims = terrain != nullptr ? terrain->GetClaims() : nullptr;
    return claims != nullptr && waypoint != AIIndividual::kNoWaypoint &&
           claims->IsClaimedByOther(agent.GetOwnObject(), waypoint);
}

int32_t AIActionPickOrderedObject::Init(AIAgent& agent, float time)
{
    (void)time;
    auto* individual = RttiCast<AIIndividual>(&agent);
    const AICommand* order = GetFrontCommand(agent);
    // The individual is tested first because the report further down uses its name.
    if (individual == nullptr || order == nullptr || order->mType != AICommand::kUseOrderedObject)
    {
        return kFailed;
    }
    AISpecialObject* object = AISpecialObjectAccess::Of(order->mSpecialObject);
    if (object == nullptr || object->AsOrderedObject() == nullptr)
    {
        ReportUnder("AI", "%s: the use order names no ordered object", individual->GetName().GetText());
        return kFailed;
    }
    // An object reserved by another fails before Reserve is called. One this individual already
    // holds goes through Reserve again, which is what happens when the order is retried after a
    // claimed waypoint.
    if ((AISpecialObjectAccess::IsReserved(*object) && !AISpecialObjectAccess::IsReservedBy(*object, agent)) ||
        !AISpecialObjectAccess::Reserve(*object, agent))
    {
        return kFailed;
    }
    // The ordered objects keep one box and one waypoint, whatever use point the order names.
    const Vector3 target = BoxCentre(AISpecialObjectAccess::GetBox(*object));
    const uint16_t waypoint = AISpecialObjectAccess::GetNearestWaypoint(*object);
    // The reservation just made stays: the order will be tried again, and the object is meant for this individual.
    if (IsWaypointClaimedByOther(agent, waypoint))
    {
        return kFailed;
    }
    // A pick that failed above has left the earlier special object and move target as they were.
    // The order's text is stored with the object as its use point.
    individual->SetSpecialObject(order->mSpecialObject, object, order->mText, 0);
    individual->SetMovePosition(target, waypoint, AIPosture::Any());
    return kDone;
}

int32_t AIActionPickOrderedObject::Update(AIAgent& agent, const AITimeSlice& slice)
{
    (void)agent;
    (void)slice;
    return kDone;
}
