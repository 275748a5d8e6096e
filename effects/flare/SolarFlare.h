#pragma once

#include "base/containers/Array.h"
#include "base/image/Colour.h"
#include "core/object/ClassRegistration.h"
#include "core/world/WorldNode.h"
#include "mesh/drawable/DrawableObject.h"
#include "render/material/DrawableRenderState.h"

#include <cstdint>

class MsgInit;
class ObjectDatabase;

// The glare of a bright light: a fan of coloured spikes from the light towards a ring around the camera, each spike
// shortened where collision geometry blocks the light (test rays smoothed over frames and between neighbours), the
// lengths shimmering as the camera turns. "Infinite" places the light at an offset from the camera and draws without
// depth test. It is never culled (unbounded bounds) and builds its geometry anew at every draw.
//
// Counts from data are kept in range: the spike count is clamped to 255 (16-bit indices), a trace count of 0 gives
// full occlusion 1 (no rays), a count of 1 aims its only ray at angle 0, and the traces follow a change of the count
// after initialisation. Main thread only; Draw inside an open frame.
class SolarFlare : public WorldNode, public DrawableObject
{
    DROVMARK_DECLARE_CLASS(SolarFlare)

public:
    static constexpr uint32_t kMaxRays = 255;
    // The collision groups the test rays stop at.
    static constexpr uint64_t kBlockingGroups = 0x10000000u;

    SolarFlare();
    ~SolarFlare() override;

    void OnAddedToDatabase(ObjectDatabase* database) override;
    void OnRemovedFromDatabase(ObjectDatabase* database) override;

    void Draw(RenderView* view) override;
    void GetBounds(Box& bounds) override;
    const DrawableRenderState* GetRenderState() const override { return &mRenderState; }
    bool SetRenderState(const DrawableRenderState& state) override;
    bool IsVisible() const override { return true; }

    void OnInit(MsgInit& message);

    void SetRayTraces(const uint32_t& count, int reason);
    void SetRays(const uint32_t& count, int reason);
    int32_t GetSortOrderAttribute() const { return int32_t(mRenderState.GetSortOrder()); }
    void SetSortOrderAttribute(const int32_t& order, int) { mRenderState.SetSortOrder(order); }
    int32_t GetSortModeAttribute() const { return int32_t(mRenderState.GetSortMode()); }
    void SetSortModeAttribute(const int32_t& mode, int) { mRenderState.SetSortMode(mode); }

    const Array<float>& GetTraces() const { return mTraces; }
    uint32_t GetRays() const { return mRays; }
    // The ring positions of the last draw (vertex 0 the light), for tests.
    const Array<Vector3>& GetLastPositions() const { return mLastPositions; }

    bool mInfinite = true;
    float mWidth = 10.0f;
    uint32_t mRayTraces = 24;
    float mSpikeyness = 1.0f;
    Colour mCenterColour = Colour(255, 255, 255, 255);
    Colour mOuterColour = Colour(255, 255, 0, 255);

private:
    // The occlusion at ring parameter t in trace units; 1 without traces.
    float OcclusionAt(float t) const;

    DrawableRenderState mRenderState;
    uint32_t mRays = 2;
    Array<float> mTraces;
    Array<Vector3> mLastPositions;
};
