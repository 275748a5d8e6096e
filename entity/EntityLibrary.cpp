/*
 * Puts the entity classes into the class registry. The work is driven by one table of descriptor
 * addresses, which RegisterEntity hands over in a single call once the effects library has been
 * registered; two managers are then registered a second time by themselves. The table holds only
 * addresses of static objects, so it is ready before any code runs and does not depend on the
 * order in which other static objects are constructed. A new class needs its header included here
 * and its descriptor added to the table.
 */
#include "entity/EntityLibrary.h"

#include "core/object/ClassRegistry.h"
#include "effects/EffectsLibrary.h"
#include "entity/actor/Actor.h"
#include "entity/animated/AnimatedEntity.h"
#include "entity/animated/EntityResource.h"
#include "entity/control/AIControllerImp.h"
#include "entity/control/ActorControllerImp.h"
#include "entity/control/DummyControllerImp.h"
#include "entity/control/JoystickControllerPlayerImp.h"
#include "entity/control/NetworkControllerImp.h"
#include "entity/control/PlayerGhostControllerImp.h"
#include "entity/core/Entity.h"
#include "entity/core/EntityManager.h"
#include "entity/core/GameEventMessages.h"
#include "entity/core/MsgTriggerEvent.h"
#include "entity/core/ObjectMover.h"
#include "entity/core/ObjectMoverManager.h"
#include "entity/face/ExpressionSet.h"
#include "entity/face/LipSyncAnimation.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/humanoid/HumanoidActorResource.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "entity/movers/ActorMover.h"
#include "entity/movers/HumanoidActorMover.h"
#include "entity/movers/PlayerMover.h"
#include "entity/paths/ObjectOnSplineMover.h"
#include "entity/paths/PathInstance.h"
#include "entity/paths/PathResource.h"
#include "entity/sentry/SentryBotActor.h"
#include "entity/sentry/SentryBotActorMover.h"
#include "entity/vehicles/DropShip.h"
#include "entity/vehicles/EmplacedGun.h"
#include "entity/vehicles/TurretActor.h"
#include "entity/vehicles/VehicleBase.h"
#include "entity/vehicles/VehicleBaseResource.h"
#include "entity/vehicles/WheeledVehicle.h"
#include "entity/vehicles/WheeledVehicleSplineMover.h"
#include "entity/view/Corwell.h"
#include "entity/view/FirstPerson.h"
#include "entity/view/Kovra.h"
#include "entity/view/PlayableCharacter.h"
#include "entity/view/RadioMessage.h"
#include "entity/view/Velnir.h"
#include "entity/view/Yrsel.h"

namespace
{

// The classes of the folder, in the order they are registered, ended by null.
ClassDescriptor* const kEntityClasses[] = {
    &Entity::StaticClassDescriptor,
    &AnimatedEntity::StaticClassDescriptor,
    &Actor::StaticClassDescriptor,
    &HumanoidActor::StaticClassDescriptor,
    &HumanoidActorResource::StaticClassDescriptor,
    &ThirdPersonHumanoidActor::StaticClassDescriptor,
    &EntityResource::StaticClassDescriptor,
    &EntityManager::StaticClassDescriptor,
    &ObjectMover::StaticClassDescriptor,
    &ObjectMoverManager::StaticClassDescriptor,
    &ActorMover::StaticClassDescriptor,
    &SentryBotActorMover::StaticClassDescriptor,
    &HumanoidActorMover::StaticClassDescriptor,
    &PlayerMover::StaticClassDescriptor,
    &MsgHasFiredWeapon::StaticClassDescriptor,
    &MsgHasHitEntity::StaticClassDescriptor,
    &MsgWasHit::StaticClassDescriptor,
    &MsgHasKilledEntity::StaticClassDescriptor,
    &MsgWasKilled::StaticClassDescriptor,
    &MsgSuicide::StaticClassDescriptor,
    &MsgTriggerEvent::StaticClassDescriptor,
    &ActorControllerImp::StaticClassDescriptor,
    &DummyControllerImp::StaticClassDescriptor,
    &AIControllerImp::StaticClassDescriptor,
    &JoystickControllerPlayerImp::StaticClassDescriptor,
    &JoystickControllerAIActorImp::StaticClassDescriptor,
    &JoystickControllerSpectatorImp::StaticClassDescriptor,
    &PlayerGhostControllerImp::StaticClassDescriptor,
    &NetworkControllerImp::StaticClassDescriptor,
    &FacialExpressionResource::StaticClassDescriptor,
    &ExpressionSetResource::StaticClassDescriptor,
    &ExpressionSetInstance::StaticClassDescriptor,
    &LipSyncAnimationResource::StaticClassDescriptor,
    &LipSyncAnimationInstance::StaticClassDescriptor,
    &PlayableCharacter::StaticClassDescriptor,
    &Velnir::StaticClassDescriptor,
    &FirstPerson::StaticClassDescriptor,
    &RadioMessage::StaticClassDescriptor,
    &Corwell::StaticClassDescriptor,
    &Kovra::StaticClassDescriptor,
    &Yrsel::StaticClassDescriptor,
    // Vehicles.
    &VehicleBaseResource::StaticClassDescriptor,
    &VehicleBase::StaticClassDescriptor,
    &DropShipResource::StaticClassDescriptor,
    &DropShip::StaticClassDescriptor,
    &WheeledVehicleResource::StaticClassDescriptor,
    &WheeledVehicle::StaticClassDescriptor,
    // Turrets and emplaced guns.
    &TurretActorResource::StaticClassDescriptor,
    &TurretActor::StaticClassDescriptor,
    &EmplacedGunResource::StaticClassDescriptor,
    &EmplacedGun::StaticClassDescriptor,
    // The sentry bot and its resource.
    &SentryBotResource::StaticClassDescriptor,
    &SentryBotActor::StaticClassDescriptor,
    // Paths and the movers that follow them.
    &PathResource::StaticClassDescriptor,
    &PathInstance::StaticClassDescriptor,
    &ObjectOnSplineMover::StaticClassDescriptor,
    &WheeledVehicleSplineMover::StaticClassDescriptor,
    nullptr,
};

} // namespace

// The order of the three steps matters: the libraries beneath come first, then the table, then the
// managers. EntityManager and ObjectMoverManager pass through both of the last two steps, because
// the table covers creation by name and the single calls cover the separate filing of managers.
// Taking either one out of the table or dropping its single call would leave it with just one of
// the two registrations. The results of the single calls are deliberately discarded, so nothing
// here reports whether they added anything.
void RegisterEntity()
{
    // The effects library runs the libraries beneath it in the order the start-up table has always run them.
    RegisterEffects();
    // No count is passed, so the null at the end of the table is what marks its end: new entries
    // must go before it, and an entry placed after it would not be reached. Some entries, such as
    // DropShipResource and SentryBotResource, have no header of their own name in the include
    // list, so a descriptor can be listed here without a matching include line.
    ClassRegistry::RegisterClasses(kEntityClasses);
    // Managers are filed apart from the classes made by name; the entity and mover managers are also made by name.
    (void)ClassRegistry::RegisterClass(&EntityManager::StaticClassDescriptor);
    (void)ClassRegistry::RegisterClass(&ObjectMoverManager::StaticClassDescriptor);
}
