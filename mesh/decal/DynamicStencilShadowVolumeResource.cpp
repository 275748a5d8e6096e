/*
 * Registers the references that make up a dynamic stencil shadow resource and releases them when
 * it dies.
 */
#include "mesh/decal/DynamicStencilShadowVolumeResource.h"

#include "core/object/CountedLists.h"
#include "core/object/ReferenceAttributes.h"
#include "mesh/drawable/MeshResource.h"
#include "render/material/Material.h"

DROVMARK_DEFINE_CLASS(DynamicStencilShadowVolumeResource, Resource)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Resource", MeshResource, DROVMARK_MEMBER(mResource));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("ShadowedMesh", MeshResource, DROVMARK_MEMBER(mShadowedMesh));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("ShadowedMaterial", Material, DROVMARK_MEMBER(mShadowedMaterial));
    DROVMARK_RESOURCE_REFERENCE_LIST_ATTRIBUTE("Instances", CoreObject, DROVMARK_MEMBER(mInstances));
}

DynamicStencilShadowVolumeResource::DynamicStencilShadowVolumeResource() = default;

DynamicStencilShadowVolumeResource::~DynamicStencilShadowVolumeResource()
{
    // Only the list needs this call: the three Counted members drop their own references when they
    // are destroyed, after this body has run.
    ReleaseAll(mInstances);
}
