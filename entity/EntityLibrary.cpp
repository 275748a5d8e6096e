#include "entity/EntityLibrary.h"

#include "collision/physics/PhysicsLibrary.h"
#include "core/object/ClassRegistry.h"
#include "entity/Entity.h"
#include "entity/EntityResource.h"
#include "entity/GameEventMessages.h"
#include "entity/ObjectMover.h"
#include "lighting/LightingLibrary.h"
#include "mesh/collision/MeshCollisionLibrary.h"
#include "mesh/linked/LinkedMeshLibrary.h"
#include "mesh/skinned/SkinnedMeshLibrary.h"
#include "sound/SoundLibrary.h"

namespace
{

// The classes of the folder, in the order they are registered, ended by null.
ClassDescriptor* const kEntityClasses[] = {
    &Entity::StaticClassDescriptor,
    &EntityResource::StaticClassDescriptor,
    &ObjectMover::StaticClassDescriptor,
    &MsgHasHitEntity::StaticClassDescriptor,
    &MsgWasHit::StaticClassDescriptor,
    &MsgHasKilledEntity::StaticClassDescriptor,
    &MsgWasKilled::StaticClassDescriptor,
    nullptr,
};

} // namespace

void RegisterEntity()
{
    // The rigid bodies first, as the start-up table has always run them: the registry's table keeps its layout.
    RegisterCollisionPhysics();
    RegisterMeshSkinned();
    RegisterMeshLinked();
    RegisterMeshCollision();
    RegisterLighting();
    RegisterSound();
    ClassRegistry::RegisterClasses(kEntityClasses);
}
