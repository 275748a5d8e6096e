/*
 * Lets actions put questions and requests to an agent without knowing its concrete type. Nearly
 * all functions cast the agent to an individual and, when that fails, return a neutral value or do
 * nothing, so callers need no cast of their own but must handle that value. Nothing is stored
 * here; the state stays in the agent, and returned pointers lead to its own data.
 */
#include "ai/agents/actions/AIIndividualFacts.h"

#include "ai/agents/actions/AIWeaponChoice.h"
#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/agents/config/AIIndividualResource.h"
#include "ai/agents/config/AIWeaponPreference.h"
#include "ai/agents/individual/AIIndividual.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/AIPosture.h"

#include <algorithm>
#include <limits>

namespace
{

AIIndividual* AsIndividual(AIAgent& agent)
{
    return RttiCast<AIIndividual>(&agent);
}

} // namespace

AIIndividualConfig* GetIndividualConfiguration(AIAgent& agent)
{
    AIIndividual* individual = AsIndividual(agent);
    return individual != nullptr ? individual->GetConfiguration() : nullptr;
}

// The result is null only for an agent that is not an individual, so a null check on it doubles as
// a type check.
AIThreatKnowledge* GetIndividualThreats(AIAgent& agent)
{
    AIIndividual* individual = AsIndividual(agent);
    return individual != nullptr ? &individual->GetThreats() : nullptr;
}

// Casts to the directable agent instead of the individual, so other directable agents can have
// their orders read too.
const AICommand* GetFrontCommand(AIAgent& agent)
{
    auto* directable = RttiCast<AIDirectableAgent>(&agent);
    return directable != nullptr ? directable->GetCurrentCommand() : nullptr;
}

AIObjectRef GetCurrentTarget(AIAgent& agent)
{
    AIIndividual* individual = AsIndividual(agent);
    return individual != nullptr ? individual->GetCurrentTarget() : AIObjectRef();
}

void SetCurrentTarget(AIAgent& agent, const AIObjectRef& target)
{
    if (AIIndividual* individual = AsIndividual(agent))
    {
        individual->SetCurrentTarget(target);
    }
}

// Null has three causes: the agent is not an individual, no target is set, or the target has no
// record. FindSuppressedThreat rules out an unset target first so that it can tell a missing
// record apart.
AIThreat* FindCurrentTargetThreat(AIAgent& agent)
{
    AIIndividual* individual = AsIndividual(agent);
    if (individual == nullptr || !IsTargetSet(individual->GetCurrentTarget()))
    {
        return nullptr;
    }
    AIThreatKnowledge& threats = individual->GetThreats();
    const int32_t index = threats.FindThreat(individual->GetCurrentTarget());
    // Points at the record inside the threat knowledge, so writing through it changes what the
    // individual knows.
    return index >= 0 ? &threats.EditThreat(index) : nullptr;
}

// The defaults are built only when there is no configuration, which spares the usual case their
// construction.
AIConfigurationInForce::AIConfigurationInForce(AIAgent& agent) : mConfiguration(GetIndividualConfiguration(agent))
{
    if (mConfiguration == nullptr)
    {
        mDefaults.emplace();
    }
}

// The fallback is an ordinary vector, so a caller cannot tell a missing individual from a real
// position by the result.
Vector3 GetIndividualPosition(AIAgent& agent)
{
    AIIndividual* individual = AsIndividual(agent);
    return individual != nullptr ? individual->GetPosition() : Vector3();
}

int32_t GetIndividualSquadSize(AIAgent& agent)
{
    (void)agent;
    return 0;
}

float GetIndividualHealth(AIAgent& agent)
{
    AIIndividual* individual = AsIndividual(agent);
    if (individual != nullptr)
    {
        return individual->GetHealthRatio();
    }
    // Agents that are not individuals still get an answer, taken from the object they own.
    const AIObjectRef own = agent.GetOwnObject();
    return own.Answers().GetHealthFraction(own.mObject);
}

bool IsIndividualInSquad(AIAgent& agent)
{
    AIIndividual* individual = AsIndividual(agent);
    return individual != nullptr && individual->GetSquad() != nullptr;
}

// Confirmed threats out of sight for 4 s and 9 s give 4; if one of them is in sight the result is
// 0. Without confirmed threats it is the largest float, so a test for "unseen for at least this
// long" passes.
float MinimumOutOfSightTime(const AIThreatKnowledge& threats)
{
    float minimum = std::numeric_limits<float>::max();
    for (const AIThreat* threat = threats.NextConfirmedThreat(nullptr); threat != nullptr;
         threat = threats.NextConfirmedThreat(threat))
    {
        minimum = std::min(minimum, threat->IsInSight() ? 0.0f : threat->mTimeOutOfSight);
    }
    return minimum;
}

void ReportInPosition(AIAgent& agent)
{
    if (AIIndividual* individual = AsIndividual(agent))
    {
        individual->OnThreatEvent(AIIndividual::kEventInPosition, AIObjectRef());
    }
}

// Passes no waypoint and the posture "Any", so the request carries a position and no wish about
// stance.
void SetIndividualMovePosition(AIAgent& agent, const Vector3& position)
{
    if (AIIndividual* individual = AsIndividual(agent))
    {
        individual->SetMovePosition(position, AIIndividual::kNoWaypoint, AIPosture::Any());
    }
}

void ConfirmIndividualThreat(AIAgent& agent, const AIObjectRef& object)
{
    if (AIIndividual* individual = AsIndividual(agent))
    {
        individual->ConfirmThreatFrom(object);
    }
}

void ResetIndividualAreaOfOperation(AIAgent& agent)
{
    if (AIIndividual* individual = AsIndividual(agent))
    {
        individual->ResetAreaOfOperation();
    }
}

// False covers both "cannot aim" and "not an individual"; the two fire checks below answer the
// same way.
bool CanIndividualAimAt(AIAgent& agent, const AIThreat& threat)
{
    AIIndividual* individual = AsIndividual(agent);
    return individual != nullptr && individual->CanAimAt(threat.mObject);
}

bool CanIndividualFireAt(AIAgent& agent, const AIThreat& threat, int32_t mode, bool checkRange)
{
    AIIndividual* individual = AsIndividual(agent);
    return individual != nullptr && individual->CanFireAt(threat, mode, checkRange);
}

bool CanIndividualFireAtWithAnyWeapon(AIAgent& agent, const AIThreat& threat, int32_t mode)
{
    AIIndividual* individual = AsIndividual(agent);
    return individual != nullptr && individual->CanFireAtWithAnyWeapon(threat, mode);
}

void SendIndividualMessage(AIAgent& agent, const String& name)
{
    if (AIIndividual* individual = AsIndividual(agent))
    {
        individual->Say(name, AIObjectRef(), AIObjectRef());
    }
}

// A result of -1 means that no aim time is known, because the individual, its resource or a
// preference for this weapon is missing; callers must test for it before using the value as a
// time.
float FindAimTime(AIAgent& agent, const String& weaponId)
{
    AIIndividual* individual = AsIndividual(agent);
    const AIIndividualResource* resource = individual != nullptr ? individual->GetResource() : nullptr;
    const AIWeaponPreference* preference = resource != nullptr ? resource->FindWeaponPreference(weaponId) : nullptr;
    return preference != nullptr ? preference->mAimTime : -1.0f;
}

// Fills in what the agent can supply and leaves the rest at the structure's defaults, so readers
// must expect a null weapon facet.
AIWeaponSituation GatherWeaponSituation(AIAgent& agent)
{
    AIWeaponSituation situation;
    AIBodyGoalContainer* container = agent.GetBodyGoalContainer();
    const AIBodyInterface* body = container != nullptr ? container->GetBody() : nullptr;
    situation.mWeapons = body != nullptr ? body->GetWeaponFacet() : nullptr;
    // Works for agents that are not individuals as well, unlike the resource, configuration and
    // target below.
    situation.mHealth = GetIndividualHealth(agent);
    situation.mTime = AIIndividual::GetGameTime();
    if (AIIndividual* individual = AsIndividual(agent))
    {
        situation.mResource = individual->GetResource();
        situation.mConfiguration = individual->GetConfiguration();
        situation.mTarget = individual->GetCurrentTarget();
    }
    return situation;
}
