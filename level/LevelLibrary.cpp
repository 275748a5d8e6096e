#include "level/LevelLibrary.h"

#include "ai/AILibrary.h"
#include "core/object/ClassRegistry.h"
#include "level/ActionButtonTrigger.h"
#include "level/CamFirstPerson.h"
#include "level/CamOrbit.h"
#include "level/CamOrtho.h"
#include "level/CamThirdPerson.h"
#include "level/Camera.h"
#include "level/CameraManager.h"
#include "level/CheckPoint.h"
#include "level/CountdownTimer.h"
#include "level/CrawlAreaInstance.h"
#include "level/CrawlAreaResource.h"
#include "level/CutScene.h"
#include "level/CutSceneCamera.h"
#include "level/CutSceneInterface.h"
#include "level/CutSceneManager.h"
#include "level/DebugPassthroughTrigger.h"
#include "level/DismountAreaInstance.h"
#include "level/DismountAreaResource.h"
#include "level/Ladder.h"
#include "level/LadderResource.h"
#include "level/LaserChargePickupResource.h"
#include "level/MultiTrigger.h"
#include "level/ObjectMoveFunction.h"
#include "level/PickupLaserCharge.h"
#include "level/Rope.h"
#include "level/RopeResource.h"
#include "level/ScriptCallFunction.h"
#include "level/ToggleObject.h"
#include "level/VaultAreaInstance.h"
#include "level/VaultAreaResource.h"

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
    nullptr,
};

} // namespace

void RegisterLevel()
{
    RegisterAI();
    ClassRegistry::RegisterClasses(kLevelClasses);
}
