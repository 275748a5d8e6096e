#include "ai/AILibrary.h"

#include "ai/agents/AIAction.h"
#include "ai/agents/AIAgent.h"
#include "ai/agents/AIGoal.h"
#include "ai/agents/AIManager.h"
#include "ai/agents/AISignalManager.h"
#include "ai/agents/AISignalType.h"
#include "ai/squads/perception/AIFaction.h"
#include "core/object/ClassRegistry.h"
#include "weapons/WeaponsLibrary.h"

namespace
{

// The AI's classes in the order they are registered, ended by null.
ClassDescriptor* const kAIClasses[] = {
    &AIManager::StaticClassDescriptor,
    &AIFaction::StaticClassDescriptor,
    &AIAgent::StaticClassDescriptor,
    &AIGoal::StaticClassDescriptor,
    &AIAction::StaticClassDescriptor,
    // The radio lines: the manager (a manager class, so each level's database has one) and its types.
    &AISignalManager::StaticClassDescriptor,
    &AISignalType::StaticClassDescriptor,
    nullptr,
};

} // namespace

void RegisterAI()
{
    RegisterWeapons();
    ClassRegistry::RegisterClasses(kAIClasses);
}
