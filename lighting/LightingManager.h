#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/image/Colour.h"
#include "base/math/Box.h"
#include "collision/spatial/KdTree.h"
#include "core/object/ClassRegistration.h"
#include "core/object/ObjectManager.h"
#include "lighting/LightingObject.h"
#include "render/core/LightingRecord.h"
#include "render/material/MaterialPasses.h"

#include <cstdint>

class DrawableObject;
class DynamicOmniLight;
class Light;
class LightZone;
class Projector;
class ShadowProjector;
class MsgInit;
class MsgPreLoad;
struct RenderView;

// Process-wide lighting counters, shared by every lighting manager: the insertions, removals and moves in light trees
// since the last reset. Cached static colours are reused only while it is 0.
struct LightingStatistics
{
    int32_t mTreeChanges = 0;
};

// The lighting manager of a level: owns its lighting objects and, once per drawn view, decides which lights touch
// which drawable. AssignLights prepares the view (light zones, the light tree, the frame's enabled and dynamic lights
// and the renderer's frame light table, the frame's projectors and the view's pointer to their table, which stays
// valid until the next AssignLights and is emptied when the level's objects are removed); LightDrawable then fills the
// lighting record of each drawable about to be drawn, and LightBounds does the same for a bare box. Static colours come
// from the light zone around a drawable's centre, else from the static lights in the light tree whose boxes meet its
// bounds; they are cached in the drawable until the light tree changes or a dynamic light touches it. Main thread only.
class LightingManager : public ObjectManager
{
    DROVMARK_DECLARE_CLASS(LightingManager)

public:
    // The record holds four slots of each kind; the limits are stored no larger.
    static constexpr int32_t kMaxSlots = LightingRecord::kSlotCount;
    // Frame light indices are slot bytes below the empty mark.
    static constexpr int32_t kMaxFrameLights = LightingRecord::kEmptySlot;
    static constexpr int32_t kDefaultMaxLights = 4;
    static constexpr int32_t kDefaultMaxProjectors = 8;
    static constexpr float kDefaultShadowCastingRadius = 20.0f;
    static constexpr int32_t kDefaultMaxShadows = 4;
    // Shadow projectors per frame, shared by every shadow-casting light.
    static constexpr int32_t kShadowPoolSize = 8;
    // Bits of a drawable's lighting-cache word.
    static constexpr uint32_t kCacheValid = 0x1;
    // The vertex colour byte that draws a surface at its texture's own brightness.
    static constexpr float kVertexColourOne = 128.0f;

    LightingManager();
    ~LightingManager() override;

    void AssignLights(RenderView* view);
    void LightDrawable(DrawableObject* drawable);
    LightingRecord LightBounds(const Box& bounds, bool prelit, DrawableObject* owner);
    // Every light that reaches the box folded into the record's ambient cube (the static colours at its centre and
    // this frame's dynamic lights), for surfaces that take one colour from the lights instead of drawing lit.
    void AssignLightsToBox(const Box& box, LightingRecord& record);
    // The colour of a surface with the world normal under the record's ambient cube: each side weighted by the
    // squared normal component facing it, as the renderer shades a cube-lit vertex; a full white side gives the
    // vertex colour kVertexColourOne.
    static Colour EvaluateLightColour(const LightingRecord& record, const Vector3& worldNormal);
    // Which sides of the ambient cube a direction takes light from: only the side each component faces (a surface's
    // normal), or both sides of each axis alike (a particle, lit whichever way it moves).
    enum class CubeSides
    {
        Facing,
        Both,
    };
    // The one evaluation of the ambient cube along a direction that the decals and the particle cells share: for red,
    // green, blue and alpha, the bytes of the sides weighted by the squared direction components (per the sides rule),
    // summed over the three axes. Callers scale the sums to their own colour units.
    static void WeighAmbientCube(const LightingRecord& record, const Vector3& direction, CubeSides sides,
                                 float sums[4]);

    void OnInit(MsgInit& message);
    void OnPreLoad(MsgPreLoad& message);
    void AddObject(CoreObject* object) override;
    bool RemoveObject(CoreObject* object) override;
    void RemoveAllObjects() override;
    void OnVisibilityChanged(LightingObject* object);
    void OnBoundsChanged(LightingObject* object);

    // The static colours at the bounds' centre, written into the record's ambient cube.
    void ComputeStaticLighting(const Box& bounds, LightingRecord& record);
    // The zone the point lies in (first), a later zone it also lies in when the first fades (second), and the first
    // zone's weight.
    void FindLightZones(const Vector3& point, LightZone*& first, LightZone*& second, float& weight);
    // Fills the light slots with the nearest dynamic lights that reach the bounds (a prelit drawable takes them into
    // its ambient cube instead); true when any light reached them.
    bool SelectDynamicLights(const Box& bounds, bool prelit, LightingRecord& record);
    // Fills the projector slots with this frame's projectors whose volumes meet the bounds, in table order; a shadow
    // never falls on its own caster, and only drawables that receive dynamic shadows take projectors.
    void SelectProjectors(const Box& bounds, DrawableObject* drawable, LightingRecord& record);
    // The next free pool projector, handed the light, the caster and the view; null when all are in use.
    ShadowProjector* AcquireShadowProjector(Light* light, DrawableObject* caster, const RenderView& view);

    void SetMaxLights(const int32_t& count, int reason);
    void SetMaxProjectors(const int32_t& count, int reason);
    void SetMaxShadows(const int32_t& count, int reason);
    int32_t GetMaxLights() const { return mMaxLights; }
    int32_t GetMaxProjectors() const { return mMaxProjectors; }
    int32_t GetMaxShadows() const { return mMaxShadows; }

    const Array<Counted<Light>>& GetEnabledLights() const { return mEnabledLights; }
    const Array<Counted<DynamicOmniLight>>& GetDynamicLights() const { return mDynamicLights; }
    const Array<Counted<LightZone>>& GetLightZones() const { return mLightZones; }
    // This frame's projectors (an entry's position is its table index), and their layers as the material passes read
    // them.
    const Array<Counted<Projector>>& GetProjectors() const { return mProjectors; }
    ProjectorTable GetProjectorTable() const { return {mProjectorLayers.GetCount(), mProjectorLayers.GetData()}; }
    int32_t GetShadowProjectorsInUse() const { return mShadowPoolInUse; }
    const Array<Counted<ShadowProjector>>& GetShadowPool() const { return mShadowPool; }
    KdTree& GetLightTree() { return mLightTree; }
    bool IsTreeDirty() const { return mTreeDirty != 0; }

    static LightingStatistics& GetStatistics();
    static void ResetStatistics();
    // The visible lights with "Cast Dynamic Shadows" set, rebuilt by every AssignLights; not counted references.
    static const Array<Light*>& GetShadowLightList();
    // Frees the list's buffer; registered to run at exit by the first AssignLights.
    static void ReleaseShadowLightList();

    int32_t mMaxLights = kDefaultMaxLights;
    int32_t mMaxProjectors = kMaxSlots;
    float mShadowCastingRadius = kDefaultShadowCastingRadius;
    int32_t mMaxShadows = kDefaultMaxShadows;

private:
    void RebuildLightTree();
    void CollectLightZones(RenderView* view);
    void EnableLights();
    void EnableDynamicLights(RenderView* view);
    void InsertIntoTree(LightingObject* object);
    // A shadow projector per nearest caster of each shadow-casting light, from the pool.
    void AssignShadows(RenderView* view);
    void PrepareProjectors(RenderView* view);
    void AddToProjectorTable(Projector* projector);
    void RemoveFromTree(LightingObject* object);

    int32_t mTreeDirty = 1;
    KdTree mLightTree;
    int32_t mNextFrameLightIndex = 0;
    // Counted references, held for the frame.
    Array<Counted<Light>> mEnabledLights;
    Array<Counted<DynamicOmniLight>> mDynamicLights;
    // Where each of them stands this frame: as uploaded, and read for every drawable.
    Array<Vector3> mDynamicPositions;
    Array<Counted<LightZone>> mLightZones;
    // Working list of SelectDynamicLights; not references (the dynamic lights list holds them for the frame).
    Array<DynamicOmniLight*> mScratchLights;
    Array<KdTreeObject*> mTreeHits;
    // Counted references, held for the frame; the layers in the same order.
    Array<Counted<Projector>> mProjectors;
    Array<const HwLayer*> mProjectorLayers;
    // The table the drawn views point at, over mProjectorLayers; rebuilt by every AssignLights, emptied when the
    // projectors are released.
    ProjectorTable mFrameProjectors;
    // Made on first need and kept; never in the manager's buckets.
    Array<Counted<ShadowProjector>> mShadowPool;
    int32_t mShadowPoolInUse = 0;
    // Working list of AssignShadows.
    Array<DrawableObject*> mCasters;
};
