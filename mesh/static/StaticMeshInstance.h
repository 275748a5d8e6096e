#pragma once

#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/math/Box.h"
#include "core/object/ClassRegistration.h"
#include "mesh/drawable/GeometryObject.h"

class StaticMeshResource;
struct StreamingRequest;

// The world node that places one static mesh resource in a level. Every drawable operation goes to the resource,
// whose render state it shares with every other instance of the same mesh. Without a resource it draws nothing,
// reports the default render state, refuses a new one, has the unit box as local bounds and an unlimited draw
// distance. Main thread only.
class StaticMeshInstance : public GeometryObject
{
    DROVMARK_DECLARE_CLASS(StaticMeshInstance)

public:
    StaticMeshInstance() = default;
    ~StaticMeshInstance() override;

    String GetName() const override;
    bool SetName(const String& name) override;
    bool HasOwnName() const override;

    const Box* GetLocalBounds() override;
    // The resource's maximum visible distance scaled by the renderer's distance scale (unlimited stays unlimited).
    float GetDrawDistance() override;

    void AddToDrawList(RenderView* view, Array<DrawRecord>& records) override;
    void Draw(RenderView* view) override;
    void DrawForShadow(RenderView* view) override;
    void Prefetch(StreamingRequest* request) override;
    const DrawableRenderState* GetRenderState() const override;
    bool SetRenderState(const DrawableRenderState& state) override;

    StaticMeshResource* GetResource() const { return mResource.Get(); }
    void SetResource(StaticMeshResource* const& resource, int reason);

private:
    // A record of this placement for the given light info, drawn by the mesh.
    void DrawWith(RenderView* view, StaticMeshResource* mesh, LightingRecord* lightInfo);

    String mName;
    Counted<StaticMeshResource> mResource;
};
