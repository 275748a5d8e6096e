#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "mesh/drawable/DrawableObject.h"
#include "mesh/drawable/MeshResource.h"
#include "render/material/DrawableRenderState.h"

struct RenderView;
struct StreamingRequest;

// The mesh that an instance object draws at its place: one counted reference, the render state it shares with every
// other instance of the same mesh, and the hand-over of the instance's draw and streaming requests to the mesh.
// Without a mesh it draws and requests nothing, reports the shared default render state and refuses a new one.
// Main thread only.
class MeshInstancePart
{
public:
    MeshInstancePart() = default;
    MeshInstancePart(const MeshInstancePart&) = delete;
    MeshInstancePart& operator=(const MeshInstancePart&) = delete;

    MeshResource* Get() const { return mMesh.Get(); }
    // Takes a reference on the new mesh and drops the old one; false, changing nothing, when it is the same mesh.
    bool Set(MeshResource* mesh);

    const DrawableRenderState* GetRenderState() const;
    // Writes into the mesh's own state, so that every instance of the mesh sees it; false without a mesh.
    bool SetRenderState(const DrawableRenderState& state);

    // The mesh's records for one placement.
    void AddToDrawList(RenderView* view, const Matrix4x4& placement, const Box& worldBounds, Array<DrawRecord>& records,
                       LightingRecord* lightInfo);
    void SubmitStreaming(StreamingRequest& request);

    // The box around the mesh's local bounds carried by the placement; unchanged without a mesh.
    void ComputeWorldBounds(const Matrix4x4& placement, Box& bounds) const;

private:
    Counted<MeshResource> mMesh;
};
