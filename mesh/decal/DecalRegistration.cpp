/*
 * Lists the class descriptors of the decals, 2D shapes and stencil shadow classes in one table.
 */
#include "mesh/decal/DecalRegistration.h"

#include "mesh/decal/DecalInstance.h"
#include "mesh/decal/DecalResource.h"
#include "mesh/decal/DynamicStencilShadowVolumeResource.h"
#include "mesh/decal/StencilShadowManager.h"
#include "mesh/shape/Shape2D.h"
#include "mesh/shape/Shape2DExtrusion.h"

// The closing null is the only end mark, as the table carries no count: a new class goes above it.
ClassDescriptor* const kDecalClasses[] = {
    &DecalResource::StaticClassDescriptor,
    &DecalInstance::StaticClassDescriptor,
    &DynamicStencilShadowVolumeResource::StaticClassDescriptor,
    &StencilShadowManager::StaticClassDescriptor,
    &Shape2D::StaticClassDescriptor,
    &Shape2DExtrusion::StaticClassDescriptor,
    nullptr,
};
