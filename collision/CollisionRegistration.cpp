/*
 * Gathers the static descriptors of the collision classes into one table of pointers, handed whole
 * to the class registry. The table carries no length, so its closing null is the only end mark.
 */
#include "collision/CollisionRegistration.h"

#include "collision/resources/CollisionMultiResource.h"
#include "collision/resources/CollisionResourceAABBTree.h"
#include "collision/resources/CollisionResourceBox.h"
#include "collision/resources/CollisionResourceMeshBSP.h"
#include "collision/resources/CollisionResourceSphere.h"
#include "collision/trees/AABBTree.h"
#include "collision/trees/MeshBSP.h"
#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionResource.h"
#include "collision/world/CollisionWorld.h"

// A new class goes above the null. The extern declaration in the header gives this const array
// external linkage; without that include it would be private to this file.
ClassDescriptor* const kCollisionClasses[] = {
    &AABBTree::StaticClassDescriptor,
    &CollisionInstance::StaticClassDescriptor,
    &CollisionResource::StaticClassDescriptor,
    &CollisionMultiResource::StaticClassDescriptor,
    &CollisionResourceAABBTree::StaticClassDescriptor,
    &CollisionResourceBox::StaticClassDescriptor,
    &CollisionResourceMeshBSP::StaticClassDescriptor,
    &CollisionResourcePolySoup::StaticClassDescriptor,
    &CollisionResourceSphere::StaticClassDescriptor,
    &CollisionWorld::StaticClassDescriptor,
    &MeshBSP::StaticClassDescriptor,
    nullptr,
};
