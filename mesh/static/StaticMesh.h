#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/math/Box.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "mesh/drawable/DrawableObject.h"
#include "mesh/static/StaticMeshResource.h"

class ObjectDatabase;
struct StreamingRequest;

// The level objects that draw a static mesh resource without being world nodes. StaticMesh shows its resource at the
// identity: the resource's coordinates are world coordinates. It is filed with the drawable registry while it is in
// an object database, and every drawable operation goes to the resource, whose render state it shares with every
// other object showing the same mesh. Without a resource it draws and prefetches nothing, reports the unit box and
// the default render state, refuses a new state and is always in visible range.
//
// MultiStaticMeshInstance draws its resource once per placement record: every draw classifies each placement's box
// against the view, stores the result as the placement's clip flags (-1 when outside) and hands the visible ones to
// the resource in one instanced call. Its bounds are the designer's box, not derived from the placements; its draw
// list entry is the StaticMesh one. Main thread only.
class StaticMesh : public CoreObject, public DrawableObject
{
    DROVMARK_DECLARE_CLASS(StaticMesh)

public:
    StaticMesh() = default;
    ~StaticMesh() override;

    String GetName() const override;
    bool SetName(const String& name) override;
    bool HasOwnName() const override { return true; }
    void OnAddedToDatabase(ObjectDatabase* database) override;
    void OnRemovedFromDatabase(ObjectDatabase* database) override;

    void AddToDrawList(RenderView* view, Array<DrawRecord>& records) override;
    void Draw(RenderView* view) override;
    void DrawForShadow(RenderView* view) override;
    void Prefetch(StreamingRequest* request) override;
    // Within the resource's maximum visible distance (scaled by the renderer's distance scale) of the bounds.
    bool IsInVisibleRange(const Vector3& point) override;
    bool IsVisible() const override { return true; }
    void GetBounds(Box& bounds) override;
    const DrawableRenderState* GetRenderState() const override;
    bool SetRenderState(const DrawableRenderState& state) override;

    StaticMeshResource* GetResource() const { return mResource.Get(); }
    void SetResource(StaticMeshResource* const& resource, int reason);

protected:
    // A record at the identity with the resource's bounds, drawn by the mesh with the given lighting.
    void DrawWith(RenderView* view, StaticMeshResource* mesh, LightingRecord* lightInfo);

    String mName;
    Counted<StaticMeshResource> mResource;
};

class MultiStaticMeshInstance : public StaticMesh
{
    DROVMARK_DECLARE_CLASS(MultiStaticMeshInstance)

public:
    MultiStaticMeshInstance() = default;
    ~MultiStaticMeshInstance() override;

    void Draw(RenderView* view) override;
    void GetBounds(Box& bounds) override;

    Array<StaticMeshResource::Instance>& GetInstances() { return mInstances; }
    Box mBounds = Box::Empty;

private:
    Array<StaticMeshResource::Instance> mInstances;
};

// Placements compare by matrix, colour and clip flags.
bool operator==(const StaticMeshResource::Instance& a, const StaticMeshResource::Instance& b);
