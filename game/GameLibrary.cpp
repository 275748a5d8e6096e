#include "game/GameLibrary.h"

#include "core/object/ClassRegistry.h"
#include "entity/EntityLibrary.h"
#include "game/DeadObject.h"
#include "game/DrovMarkScript.h"
#include "game/GamePlayInfo.h"
#include "game/GameSystem.h"
#include "game/GameSystemClasses.h"

namespace
{

// The classes of the folder, in the order they are registered, ended by null.
ClassDescriptor* const kGameClasses[] = {
    &GameSystem::StaticClassDescriptor,
    &DeadObject::StaticClassDescriptor,
    &GamePlayInfo::StaticClassDescriptor,
    &DrovMarkScript::StaticClassDescriptor,
    nullptr,
};

} // namespace

void RegisterGameClasses()
{
    RegisterEntity();
    RegisterGameSystemClasses();
    // A class registered again keeps its entry: the registry answers false and reports nothing.
    ClassRegistry::RegisterClasses(kGameClasses);
}
