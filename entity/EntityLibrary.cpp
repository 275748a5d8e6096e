#include "entity/EntityLibrary.h"

#include "collision/physics/PhysicsLibrary.h"
#include "core/object/ClassRegistry.h"
#include "entity/EntityResource.h"
#include "entity/GameEventMessages.h"
#include "lighting/LightingLibrary.h"
#include "mesh/collision/MeshCollisionLibrary.h"
#include "mesh/linked/LinkedMeshLibrary.h"
#include "mesh/skinned/SkinnedMeshLibrary.h"
#include "sound/SoundLibrary.h"

void RegisterEntity()
{
    // The rigid bodies first, as the start-up table has always run them: the registry's table keeps its layout.
    RegisterCollisionPhysics();
    RegisterMeshSkinned();
    RegisterMeshLinked();
    RegisterMeshCollision();
    RegisterLighting();
    RegisterSound();
    ClassRegistry::RegisterClass(&EntityResource::StaticClassDescriptor);
    ClassRegistry::RegisterClass(&MsgHasHitEntity::StaticClassDescriptor);
    ClassRegistry::RegisterClass(&MsgWasHit::StaticClassDescriptor);
    ClassRegistry::RegisterClass(&MsgHasKilledEntity::StaticClassDescriptor);
    ClassRegistry::RegisterClass(&MsgWasKilled::StaticClassDescriptor);
}
