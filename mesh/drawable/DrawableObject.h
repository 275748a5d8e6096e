#pragma once

#include "base/containers/Array.h"
#include "base/containers/RttiNode.h"
#include "base/containers/String.h"
#include "base/math/Box.h"
#include "base/math/IntRect.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "render/core/LightingRecord.h"
#include "render/material/DrawableRenderState.h"

#include <cstdint>

class DrawableObject;
class DrawableObjectResource;
struct RenderView;
struct StreamingRequest;

// The drawable interface: everything drawn in the 3D world implements it, as a part embedded in its class (a world
// node's drawable part, a resource's drawable part). The render queues collect drawables into DrawRecords, the
// lighting fills each drawable's lighting record, and the queue then asks the drawable to draw each of its records.
// A drawable owns nothing; its render state lives where its class keeps it. Main thread only.

// One entry of a render queue's record arrays: what to draw (a drawable, or a resource drawn from a matrix), where it
// lies in world space, its lighting and its clipping.
struct alignas(16) DrawRecord
{
    static constexpr uint32_t kAllClipPlanes = 63;
    static constexpr int kUserWords = 4;

    DrawableObject* mDrawable = nullptr;         // null when a resource made the record
    DrawableObjectResource* mResource = nullptr; // null when a drawable made the record
    // Written only by makers that draw from a matrix.
    Matrix4x4 mWorldMatrix;
    Box mBounds = Box::Empty;
    LightingRecord* mLightInfo = nullptr;
    // The maker's own words, null when made: skinned meshes keep their material override, skeleton, bone matrices
    // and blend-shape weights here.
    void* mUserWords[kUserWords] = {};
    // The planes the draw must clip against; the queue narrows it before drawing.
    uint32_t mClipFlags = kAllClipPlanes;
    // A rectangle with no width or no height stands for the renderer's whole view.
    alignas(16) IntRect mScissor = {0, 0, 0, 0};
};

class DrawableObject
{
    DROVMARK_DECLARE_TYPE_RECORD(DrawableObject)

public:
    DrawableObject() = default;
    DrawableObject(const DrawableObject&) = default;
    DrawableObject& operator=(const DrawableObject&) = default;
    virtual ~DrawableObject();

    // Appends the drawable's records: one, with its world bounds, in the base; a drawable of several pieces appends
    // one per piece.
    virtual void AddToDrawList(RenderView* view, Array<DrawRecord>& records);
    // Draws the object now; the queue has set the record's clip flags.
    virtual void Draw(RenderView* view) = 0;
    // Draws the geometry that casts the object's shadow; nothing in the base.
    virtual void DrawForShadow(RenderView* view);
    // Asks for the data the object will need to draw; nothing in the base.
    virtual void Prefetch(StreamingRequest* request);
    virtual bool IsInVisibleRange(const Vector3& point);
    virtual bool IsVisible() const;
    // World-space bounds.
    virtual void GetBounds(Box& bounds) = 0;
    virtual const DrawableRenderState* GetRenderState() const = 0;
    // True when the state was stored; drawables whose state is fixed answer false.
    virtual bool SetRenderState(const DrawableRenderState& state) = 0;

    // Each reads the state, changes one field of a copy and writes it back, answering what SetRenderState answered.
    bool SetSortOrder(int32_t order);
    bool SetSortMode(int32_t mode);
    bool SetPrelit(bool on);
    bool SetStateBit7(bool on);
    bool SetStateBit8(bool on);
    bool SetStateBit9(bool on);
    bool SetStateBit10(bool on);

    uint32_t GetTag() const { return mTag; }
    void SetTag(uint32_t tag) { mTag = tag; }
    // The lighting's cache word: 0 for a drawable that never keeps its static colours; the lighting sets and clears
    // bit 0 (colours valid) of a non-zero word.
    uint32_t GetLightingCache() const { return mLightingCache; }
    void SetLightingCache(uint32_t word) { mLightingCache = word; }
    LightingRecord& GetLightInfo() { return mLightInfo; }
    const LightingRecord& GetLightInfo() const { return mLightInfo; }

private:
    bool ChangeState(bool (DrawableRenderState::*change)(int32_t), int32_t value);
    bool ChangeBit(uint32_t bit, bool on);

    uint32_t mTag = 0;
    uint32_t mLightingCache = 0;
    LightingRecord mLightInfo;
};

// The sort mode's text: "Off", "FrontToBack" and "BackToFront", compared without case over the whole text. False, with
// the output left as it was, for any other text or value.
bool SortModeFromText(const String& text, int32_t& mode);
bool SortModeToText(int32_t mode, String& text);
