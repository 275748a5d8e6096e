#pragma once

#include "base/containers/Array.h"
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

    DynamicStencilShadowVolumeResource() = default;
    // Releases every counted reference it holds.
    ~DynamicStencilShadowVolumeResource() override;

    uint32_t GetMemorySize() override { return kMemorySize; }

    // Bare pointers that hold counted references: the reference attributes write them by offset and take their
    // references, so the destructor gives them back by hand.
    MeshResource* mResource = nullptr;
    Array<CoreObject*> mInstances;
    MeshResource* mShadowedMesh = nullptr;
    Material* mShadowedMaterial = nullptr;
};
