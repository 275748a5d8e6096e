/*
 * Lists the material, zone and animated texture class descriptors in one array; new entries go
 * before the closing null that marks its end.
 */
#include "render/material/MaterialRegistration.h"

#include "render/material/Material.h"
#include "render/material/RenderZone.h"
#include "render/texture/AnimatedTexture.h"

ClassDescriptor* const kMaterialClasses[] = {
    &Material::StaticClassDescriptor,        &MaterialManager::StaticClassDescriptor,
    &RenderZone::StaticClassDescriptor,      &RenderZoneManager::StaticClassDescriptor,
    &AnimatedTexture::StaticClassDescriptor, nullptr,
};
