#include "ai/agents/AIClasses.h"

#include "ai/agents/AIAction.h"
#include "ai/agents/AIAgent.h"
#include "ai/agents/AIBehaviourResource.h"
#include "ai/agents/AIContextResource.h"
#include "ai/agents/AIGoal.h"
#include "ai/agents/AIGoalCommandActivated.h"
#include "ai/agents/AIManager.h"
#include "ai/agents/AISignalManager.h"
#include "ai/agents/AISignalType.h"
#include "ai/agents/actions/AIActionClassList.h"
#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/agents/config/AIIndividualResource.h"
#include "ai/agents/config/AISkillResource.h"
#include "ai/agents/config/AIWeaponPreference.h"
#include "ai/agents/goals/AIGoalClassList.h"
#include "ai/agents/individual/AIIndividual.h"
#include "ai/bodies/AIBodyClasses.h"
#include "ai/bodies/AIPlayerBehaviorCategories.h"
#include "ai/squads/perception/AIAtmosphereBox.h"
#include "ai/squads/perception/AIFaction.h"
#include "ai/squads/perception/AIPerception.h"
#include "core/object/ClassRegistry.h"
#include "entity/services/AIDangerArea.h"
#include "entity/services/AIMarker.h"

namespace
{

// In registration order, ended by null; the classes still to come take their places in the same order.
ClassDescriptor* const kAIClasses[] = {
    &AIManager::StaticClassDescriptor,
    &AIWeaponPreference::StaticClassDescriptor,
    &AIDangerArea::StaticClassDescriptor,
    &AIFaction::StaticClassDescriptor,
    &AIMarker::StaticClassDescriptor,
    &AIAgent::StaticClassDescriptor,
    &AIBehaviourResource::StaticClassDescriptor,
    &AIIndividualConfig::StaticClassDescriptor,
    &AIIndividualResource::StaticClassDescriptor,
    &AISkillResource::StaticClassDescriptor,
    &AIContextResource::StaticClassDescriptor,
    &AIGoal::StaticClassDescriptor,
    &AIGoalCommandActivated::StaticClassDescriptor,
    &AIGoalCustom::StaticClassDescriptor,
    &AIAction::StaticClassDescriptor,
    &AIPlayerBehaviorCategories::StaticClassDescriptor,
    // The radio lines: the manager (a manager class, so each level's database has one) and its types.
    &AISignalManager::StaticClassDescriptor,
    &AISignalType::StaticClassDescriptor,
    // Perception: the settings resource and the fog volumes sight passes through.
    &AIPerception::StaticClassDescriptor,
    &AIAtmosphereBox::StaticClassDescriptor,
    // The individual agent.
    &AIIndividual::StaticClassDescriptor,
    nullptr,
};

} // namespace

void RegisterAIClasses()
{
    ClassRegistry::RegisterClasses(kAIClasses);
    // The individual's goals and plan steps, each in their own fixed order.
    RegisterIndividualGoalClasses();
    RegisterIndividualActionClasses();
    RegisterBodyClasses();
}
