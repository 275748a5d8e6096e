/*
 * Ties the plain object manager to decals by passing DecalInstance's class descriptor to its
 * constructor.
 */
#include "effects/scenery/DecalManager.h"

#include "mesh/decal/DecalInstance.h"

DROVMARK_DEFINE_CLASS(DecalManager, ObjectManager) {}

DecalManager::DecalManager() : ObjectManager(&DecalInstance::StaticClassDescriptor) {}

DecalManager::~DecalManager() = default;
