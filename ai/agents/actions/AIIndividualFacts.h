#pragma once

#include "ai/agents/config/AIIndividualConfig.h"
#include "base/containers/String.h"
#include "base/math/Vector.h"
#include "entity/services/AIObjectRef.h"

#include <cstdint>
#include <optional>

class AIAgent;
class AIThreatKnowledge;
struct AICommand;
struct AIThreat;

// What the individual's plan steps read and write of the individual that runs them, for any agent: an agent that is
// no individual answers as one that knows nothing (no configuration, no threats, no target, no order).

AIIndividualConfig* GetIndividualConfiguration(AIAgent& agent);
AIThreatKnowledge* GetIndividualThreats(AIAgent& agent);
// The first command of a directable agent's queue, or null.
const AICommand* GetFrontCommand(AIAgent& agent);
// The individual's current target: the threat knowledge's pinned threat.
AIObjectRef GetCurrentTarget(AIAgent& agent);
void SetCurrentTarget(AIAgent& agent, const AIObjectRef& target);
// The threat record of the current target, or null.
AIThreat* FindCurrentTargetThreat(AIAgent& agent);
// The individual's own health fraction as the AI sees its object.
float GetIndividualHealth(AIAgent& agent);
Vector3 GetIndividualPosition(AIAgent& agent);

// The configuration in force, or one of the attribute defaults, made for the occasion, for an agent that has none
// yet. Held only while it is read.
class AIConfigurationInForce
{
public:
    explicit AIConfigurationInForce(AIAgent& agent);
    const AIIndividualConfig& Get() const { return mConfiguration != nullptr ? *mConfiguration : *mDefaults; }

private:
    const AIIndividualConfig* mConfiguration = nullptr;
    std::optional<AIIndividualConfig> mDefaults;
};

// The members of the individual's squad; 0 outside one (and while squads keep no member list).
int32_t GetIndividualSquadSize(AIAgent& agent);
bool IsIndividualInSquad(AIAgent& agent);
// Over the confirmed threats: 0 for one in sight, else its time out of sight; the largest float without one.
float MinimumOutOfSightTime(const AIThreatKnowledge& threats);
// The individual's threat event "in position" (kind 0, no threat).
void ReportInPosition(AIAgent& agent);
// The move target at the point, with no waypoint and no wish of posture.
void SetIndividualMovePosition(AIAgent& agent, const Vector3& position);
void ConfirmIndividualThreat(AIAgent& agent, const AIObjectRef& object);
void ResetIndividualAreaOfOperation(AIAgent& agent);

// The individual's combat services: whether it can aim at the threat's object (false for an agent that is no
// individual), and whether it can fire at the object in the attack mode.
bool CanIndividualAimAt(AIAgent& agent, const AIThreat& threat);
bool CanIndividualFireAt(AIAgent& agent, const AIThreat& threat, int32_t mode, bool checkRange);
bool CanIndividualFireAtWithAnyWeapon(AIAgent& agent, const AIThreat& threat, int32_t mode);
// Sends the radio line of that name from the individual (its weapon's attack line).
void SendIndividualMessage(AIAgent& agent, const String& name);
// The "AimTime" of the preference for the weapon id; -1 when none matches.
float FindAimTime(AIAgent& agent, const String& weaponId);
