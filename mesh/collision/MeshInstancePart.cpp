/*
 * Passes an instance's drawing, render state, streaming and bounds on to its mesh, and handles a
 * missing mesh here so that the instances need no test of their own.
 */
#include "mesh/collision/MeshInstancePart.h"

#include "core/streaming/StreamingRequest.h"

bool MeshInstancePart::Set(MeshResource* mesh)
{
    return mMesh.Reset(mesh);
}

const DrawableRenderState* MeshInstancePart::GetRenderState() const
{
    // Both branches give the address of an existing state, so the result is not null.
    return mMesh != nullptr ? &mMesh->GetResourceRenderState() : &DrawableRenderState::GetDefault();
}

bool MeshInstancePart::SetRenderState(const DrawableRenderState& state)
{
    if (mMesh == nullptr)
    {
        return false;
    }
    mMesh->GetResourceRenderState() = state;
    return true;
}

void MeshInstancePart::AddToDrawList(RenderView* view, const Matrix4x4& placement, const Box& worldBounds,
                                     Array<DrawRecord>& records, LightingRecord* lightInfo)
{
    if (mMesh != nullptr)
    {
        mMesh->AddToDrawList(view, placement, worldBounds, records, lightInfo, nullptr);
    }
}

void MeshInstancePart::SubmitStreaming(StreamingRequest& request)
{
    if (mMesh != nullptr)
    {
        request.Submit(mMesh.Get());
    }
}

void MeshInstancePart::ComputeWorldBounds(const Matrix4x4& placement, Box& bounds) const
{
    if (mMesh != nullptr)
    {
        // The local bounds are copied first: Transform then changes the caller's box and not the
        // one the mesh's instances share.
        bounds = *mMesh->GetLocalBounds();
        bounds.Transform(placement);
    }
}
