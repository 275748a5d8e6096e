#pragma once

#include "base/containers/Counted.h"
#include "base/math/Box.h"
#include "core/object/ClassRegistration.h"
#include "entity/core/Entity.h"
#include "render/material/DrawableRenderState.h"
#include "render/material/MaterialPrimitiveInfo.h"

#include <cstdint>

class Material;
class MsgInit;

// The small red square drawn where a laser meets a surface: 0.2 units wide in the dot's own x-z plane, textured with
// its "Material". It has no logic of its own: its owner (the laser designator) sets the material before MsgInit,
// places it through its transform and hides or shows it through the node's visibility. Without a material it draws
// nothing. Registered as "LaserDot" (parent "Entity"). Main thread only.
class LaserDot : public Entity
{
    DROVMARK_DECLARE_CLASS(LaserDot)

public:
    static constexpr uint32_t kClassFlags = 3;
    static constexpr float kHalfWidth = 0.1f;
    static constexpr int32_t kVertexCount = 4;
    static constexpr int32_t kPrimitiveQuadStrip = 7;
    static constexpr uint32_t kVertexFormat = 161;
    static constexpr uint32_t kVertexUsage = 2;
    // The dot's own render state and the one it is shown with in the visibility system.
    static constexpr int32_t kOwnSortOrder = 7;
    static constexpr int32_t kShownSortOrder = 12;

    LaserDot();
    ~LaserDot() override;

    void OnInit(MsgInit& message);

    // Entity.
    float GetDrawDistance() override { return -1.0f; }
    // One record for the dot's drawable, with its world box and all clip planes.
    void AddToRenderQueue(RenderView* view, Array<DrawRecord>& records, DrawableEntity& drawable) override;
    // The square at the dot's world matrix (put back afterwards), lit by the drawable's record.
    void Render(RenderView* view, DrawableEntity& drawable) override;
    const Box* GetLocalBounds() override { return &kLocalBounds; }
    void Precache(StreamingRequest* request) override;
    float GetTuningValue() override { return 0.0f; }
    void UpdatePhase(int, float) override {}
    void LateUpdate(float) override {}
    void UpdateForView(const Vector3&, const Vector3&, bool, float*) override {}
    // The extents follow every move.
    void OnMoved() override { UpdateExtents(); }

    // The height becomes the world box's z extent and the radius the length of its half extents in x and y.
    void UpdateExtents();

    Material* GetMaterial() const { return mMaterial.Get(); }
    void SetMaterial(Material* const& material, int reason = 0);
    const MaterialPrimitiveInfo& GetPrimitive() const { return mPrimitive; }
    const DrawableRenderState& GetOwnRenderState() const { return mRenderState; }

private:
    static const Box kLocalBounds;

    DrawableRenderState mRenderState;
    Counted<Material> mMaterial;
    MaterialPrimitiveInfo mPrimitive;
};
