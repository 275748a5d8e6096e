/*
 * Gathers the level's class descriptors in one null-ended table and hands that table to the class
 * registry when RegisterLevel runs. The table is the single place that decides which classes this
 * library registers and in what order: a class whose header is included but whose descriptor is
 * absent is not registered from here. Camera comes before the camera classes built on it, and
 * where a resource class has a matching placed class, the resource comes first. The entries are
 * constant pointers to descriptors that are not themselves constant, so the order is fixed while
 * the descriptors stay writable.
 */
#include "level/LevelLibrary.h"

#include "ai/AILibrary.h"
#include "core/object/ClassRegistry.h"
#include "level/cameras/CamFirstPerson.h"
#include "level/cameras/CamOrbit.h"
#include "level/cameras/CamOrtho.h"
#include "level/cameras/CamThirdPerson.h"
#include "level/cameras/Camera.h"
#include "level/cameras/CameraManager.h"
#include "level/climbs/Ladder.h"
#include "level/climbs/LadderResource.h"
#include "level/climbs/Rope.h"
#include "level/climbs/RopeResource.h"
#include "level/cutscenes/CutScene.h"
#include "level/cutscenes/CutSceneCamera.h"
#include "level/cutscenes/CutSceneInterface.h"
#include "level/cutscenes/CutSceneManager.h"
#include "level/objects/CheckPoint.h"
#include "level/objects/CountdownTimer.h"
#include "level/objects/LaserChargePickupResource.h"
#include "level/objects/PickupLaserCharge.h"
#include "level/objects/ToggleObject.h"
#include "level/triggers/ActionButtonTrigger.h"
#include "level/triggers/DebugPassthroughTrigger.h"
#include "level/triggers/MultiTrigger.h"
#include "level/triggers/ObjectMoveFunction.h"
#include "level/triggers/ScriptCallFunction.h"
#include "level/use/CrawlAreaInstance.h"
#include "level/use/CrawlAreaResource.h"
#include "level/use/DismountAreaInstance.h"
#include "level/use/DismountAreaResource.h"
#include "level/use/PeekAreaInstance.h"
#include "level/use/PeekAreaResource.h"
#include "level/use/PlayAnimAreaInstance.h"
#include "level/use/PlayAnimAreaResource.h"
#include "level/use/VaultAreaInstance.h"
#include "level/use/VaultAreaResource.h"

namespace
{

// The camera registration's classes in its order, the manager first, ended by null.
ClassDescriptor* const kLevelClasses[] = {
    &CameraManager::StaticClassDescriptor,
    &Camera::StaticClassDescriptor,
    &CamOrtho::StaticClassDescriptor,
    &CamOrbit::StaticClassDescriptor,
    &CamFirstPerson::StaticClassDescriptor,
    &CamThirdPerson::StaticClassDescriptor,
    &CutSceneCamera::StaticClassDescriptor,
    &CutSceneManager::StaticClassDescriptor,
    // The level's checkpoints (their sphere areas are the weapons').
    &CheckPoint::StaticClassDescriptor,
    // The level objects.
    &CountdownTimer::StaticClassDescriptor,
    &CutScene::StaticClassDescriptor,
    &CutSceneInterface::StaticClassDescriptor,
    &MultiTrigger::StaticClassDescriptor,
    &DebugPassthroughTrigger::StaticClassDescriptor,
    &ScriptCallFunction::StaticClassDescriptor,
    &ObjectMoveFunction::StaticClassDescriptor,
    &ToggleObject::StaticClassDescriptor,
    &ActionButtonTrigger::StaticClassDescriptor,
    &LaserChargePickupResource::StaticClassDescriptor,
    &PickupLaserCharge::StaticClassDescriptor,
    // The use areas and climbables.
    &VaultAreaResource::StaticClassDescriptor,
    &VaultAreaInstance::StaticClassDescriptor,
    &CrawlAreaResource::StaticClassDescriptor,
    &CrawlAreaInstance::StaticClassDescriptor,
    &LadderResource::StaticClassDescriptor,
    &Ladder::StaticClassDescriptor,
    &RopeResource::StaticClassDescriptor,
    &Rope::StaticClassDescriptor,
    &DismountAreaResource::StaticClassDescriptor,
    &DismountAreaInstance::StaticClassDescriptor,
    &PlayAnimAreaResource::StaticClassDescriptor,
    &PlayAnimAreaInstance::StaticClassDescriptor,
    &PeekAreaResource::StaticClassDescriptor,
    &PeekAreaInstance::StaticClassDescriptor,
    nullptr,
};

} // namespace

// The order of the two calls matters: the table is passed on only after the AI library's
// registration has returned, so the level's classes follow those of the libraries beneath.
void RegisterLevel()
{
    RegisterAI();
    // The null closes the list, so a new class goes above it; an entry placed after it would lie
    // beyond the end mark. Keep a new class below its base and beside its own group.
    ClassRegistry::RegisterClasses(kLevelClasses);
}
