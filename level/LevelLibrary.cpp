#include "level/LevelLibrary.h"

#include "ai/AILibrary.h"
#include "core/object/ClassRegistry.h"
#include "level/Camera.h"
#include "level/CameraManager.h"
#include "level/CheckPoint.h"

namespace
{

// The camera registration's classes in its order, the manager first (the free-flying, orthographic, third-person,
// orbit and cut-scene cameras follow Camera as they are built), ended by null.
ClassDescriptor* const kLevelClasses[] = {
    &CameraManager::StaticClassDescriptor,
    &Camera::StaticClassDescriptor,
    // The level's checkpoints (their sphere areas are the weapons').
    &CheckPoint::StaticClassDescriptor,
    nullptr,
};

} // namespace

void RegisterLevel()
{
    RegisterAI();
    ClassRegistry::RegisterClasses(kLevelClasses);
}
