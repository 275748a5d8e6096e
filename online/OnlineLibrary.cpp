#include "online/OnlineLibrary.h"

#include "core/object/ClassRegistry.h"
#include "online/lobby/BuddyListManager.h"
#include "online/lobby/NetworkConfigurationInterface.h"
#include "online/lobby/TalvexServerSettings.h"
#include "online/menus/NetworkStateMachineToMenuInterface.h"
#include "online/play/RemoteHumanoidActorMover.h"
#include "online/records/DrovmarkGameSettings.h"
#include "online/records/OnlinePlayerStats.h"
#include "online/records/PersistentScriptGlobals.h"
#include "online/session/GameSettings.h"
#include "ui/UILibrary.h"

namespace
{

ClassDescriptor* const kOnlineClasses[] = {
    &PersistentScriptGlobals::StaticClassDescriptor,
    &GameSettings::StaticClassDescriptor,
    &DrovmarkGameSettings::StaticClassDescriptor,
    &OnlinePlayerStats::StaticClassDescriptor,
    &TalvexServerSettings::StaticClassDescriptor,
    &BuddyListManager::StaticClassDescriptor,
    &NetworkConfigurationInterface::StaticClassDescriptor,
    &NetworkStateMachineToMenuInterface::StaticClassDescriptor,
    // Named in the game system's class list, which sits beneath and cannot point at it.
    &RemoteHumanoidActorMover::StaticClassDescriptor,
    nullptr,
};

} // namespace

// No latch of its own: a class registered again keeps its entry, and a registry emptied since (as tests do) is filled
// again.
void RegisterOnline()
{
    RegisterUI();
    ClassRegistry::RegisterClasses(kOnlineClasses);
}
