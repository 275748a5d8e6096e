#pragma once

#include "collision/resources/CollisionTreeResource.h"
#include "collision/trees/MeshBSP.h"
#include "core/object/ClassRegistration.h"

// Level geometry as a mesh BSP, a tree resource (CollisionTreeResource). Every polygon counts under material 0. It
// answers no polygon queries (0), and keeps the interface's gathered defaults. Main thread only.
class CollisionResourceMeshBSP : public CollisionTreeResource<MeshBSP>
{
    DROVMARK_DECLARE_CLASS(CollisionResourceMeshBSP)

public:
    CollisionResourceMeshBSP() = default;
    ~CollisionResourceMeshBSP() override;

    // The resource alone: the tree is not counted.
    uint32_t GetMemorySize() override { return sizeof(CollisionResourceMeshBSP); }
    // Nothing streams: the tree is read with the level.
    void SubmitStreaming(StreamingRequest& request, const Matrix4x4& world) override;

protected:
    bool TestTreeSegment(CollisionBlockerCache& record, const Segment& segment) override;
};
