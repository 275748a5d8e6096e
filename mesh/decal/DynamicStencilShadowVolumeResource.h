#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"

#include <cstdint>

class Material;
class MeshResource;

// What a dynamic stencil shadow needs to be cast: the mesh that casts it, the mesh and material that receive it and
// the objects that use it. The engine loads these resources and keeps them, but builds and draws no shadow volume
// from them: the resource has no instance class of its own. Main thread only.
class DynamicStencilShadowVolumeResource : public Resource
{
    DROVMARK_DECLARE_CLASS(DynamicStencilShadowVolumeResource)

public:
    static constexpr uint32_t kMemorySize = 48;

    DynamicStencilShadowVolumeResource();
    ~DynamicStencilShadowVolumeResource() override;

    uint32_t GetMemorySize() override { return kMemorySize; }

    Counted<MeshResource> mResource;
    // Bare pointers that hold counted references: the reference-list attribute writes the list by offset and takes
    // their references, so the destructor gives them back by hand.
    Array<CoreObject*> mInstances;
    Counted<MeshResource> mShadowedMesh;
    Counted<Material> mShadowedMaterial;
};
