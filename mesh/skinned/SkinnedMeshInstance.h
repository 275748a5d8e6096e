#pragma once

#include "anim/skeletal/Pose.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/math/Box.h"
#include "core/object/ClassRegistration.h"
#include "mesh/drawable/GeometryObject.h"

class MsgInit;
class MsgUpdate;
class SkinnedMeshResource;
struct StreamingRequest;

// The world node that places one skinned mesh: it owns a pose bound to the resource's skeleton, computes the pose's
// bone matrices once per update when the pose changed (whoever animates the pose marks it so), takes its local bounds
// from the pose, and draws through the resource with those matrices. Until the matrices are valid it neither draws
// nor queues anything. Every instance of a resource shares the resource's render state. Main thread only.
class SkinnedMeshInstance : public GeometryObject
{
    DROVMARK_DECLARE_CLASS(SkinnedMeshInstance)

public:
    SkinnedMeshInstance();
    ~SkinnedMeshInstance() override;

    String GetName() const override;
    bool SetName(const String& name) override;
    bool HasOwnName() const override;
    // The object model's replacement; a replaced pose skeleton rebinds the pose.
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;

    const Box* GetLocalBounds() override { return &mLocalBounds; }
    // The resource's maximum visible distance scaled by the renderer's distance scale (unlimited stays unlimited);
    // 0 without a resource.
    float GetDrawDistance() override;

    void AddToDrawList(RenderView* view, Array<DrawRecord>& records) override;
    void Draw(RenderView* view) override;
    void DrawForShadow(RenderView* view) override;
    void Prefetch(StreamingRequest* request) override;
    const DrawableRenderState* GetRenderState() const override;
    bool SetRenderState(const DrawableRenderState& state) override;

    // The MsgInit handler: the attributes written again, then the pose bound to the resource's skeleton.
    void OnInit(MsgInit& message);
    // The MsgUpdate handler: the bone matrices and bounds when the pose changed.
    void OnUpdate(MsgUpdate& message);

    SkinnedMeshResource* GetResource() const { return mResource.Get(); }
    void SetResource(SkinnedMeshResource* const& resource, int reason);
    Pose& GetPose() { return mPose; }
    const Pose& GetPose() const { return mPose; }

protected:
    // A record of this placement for the direct draws: world matrix, world bounds, the light info and the bone
    // matrices; no skeleton word, so the resource draws with its own skeleton.
    void FillDirectRecord(DrawRecord& record, LightingRecord* lightInfo);
    // The matrices computed and the bounds taken from the pose, when the pose changed.
    void ComputePose();

    String mName;
    Counted<SkinnedMeshResource> mResource;
    Pose mPose;
    Box mLocalBounds;
};
