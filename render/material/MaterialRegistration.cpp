#include "render/material/MaterialRegistration.h"

#include "render/material/Material.h"
#include "render/material/RenderZone.h"
#include "render/material/Shape2DExtrusion.h"
#include "render/texture/AnimatedTexture.h"

ClassDescriptor* const kMaterialClasses[] = {
    &Material::StaticClassDescriptor,
    &MaterialManager::StaticClassDescriptor,
    &Shape2DExtrusion::StaticClassDescriptor,
    &RenderZone::StaticClassDescriptor,
    &RenderZoneManager::StaticClassDescriptor,
    &AnimatedTexture::StaticClassDescriptor,
    nullptr,
};
