/*
 * Registers the physics and mesh libraries first, because the classes of the last table derive
 * from theirs.
 */
#include "mesh/collision/MeshCollisionLibrary.h"

#include "collision/physics/PhysicsLibrary.h"
#include "core/object/ClassRegistry.h"
#include "mesh/MeshLibrary.h"
#include "mesh/collision/MeshCollisionRegistration.h"

void RegisterMeshCollision()
{
    RegisterCollisionPhysics();
    RegisterMesh();
    ClassRegistry::RegisterClasses(kMeshCollisionClasses);
}
