#pragma once

#include "base/containers/Array.h"
#include "base/containers/CreationSerial.h"
#include "base/containers/RttiNode.h"
#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "mesh/drawable/DrawableObject.h"
#include "render/core/LightingRecord.h"
#include "render/material/DrawableRenderState.h"

#include <cstdint>

struct RenderView;

// The drawable part of a resource whose geometry draws straight from a world matrix, without an instance object: it
// appends records for a matrix and draws batches of them. It holds the resource's own render state, which the
// instances drawn from it report. Main thread only.
class DrawableObjectResource
{
    DROVMARK_DECLARE_TYPE_RECORD(DrawableObjectResource)

public:
    DrawableObjectResource() = default;
    DrawableObjectResource(const DrawableObjectResource&) = default;
    DrawableObjectResource& operator=(const DrawableObjectResource&) = default;
    virtual ~DrawableObjectResource();

    // Draws the listed records of the array (indices into it) in one call.
    virtual void DrawRecords(RenderView* view, DrawRecord* records, const uint32_t* indices, int count) = 0;
    // Appends the records of one placement; skinned meshes also take their bone matrices.
    virtual void AddToDrawList(RenderView* view, const Matrix4x4& world, const Box& worldBounds,
                               Array<DrawRecord>& records, LightingRecord* lightInfo, const void* boneMatrices) = 0;

    DrawableRenderState& GetResourceRenderState() { return mRenderState; }
    const DrawableRenderState& GetResourceRenderState() const { return mRenderState; }
    // When the resource was made: the render queue orders batch owners by it.
    uint64_t GetCreationSerial() const { return mCreationSerial.Get(); }

protected:
    DrawableRenderState mRenderState;

private:
    CreationSerial<DrawableObjectResource> mCreationSerial;
};
