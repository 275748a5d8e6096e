#pragma once

#include "base/containers/Array.h"
#include "base/math/IntRect.h"
#include "base/math/RadixSort.h"
#include "mesh/drawable/DrawableObject.h"
#include "mesh/drawable/RenderView.h"

#include <cstdint>

// The render queues: between Begin and End a visibility system adds the drawables one view can see; End draws them
// and leaves the queue empty (its buffers kept). Each drawable's records land in one of 16 buckets by the sort order
// of their render state (from the record's batch owner when it has one, else from its drawable) and End draws the
// buckets from order 0 to 15. Within a bucket the records are grouped by batch owner and textures, so that runs of
// one owner go out in one batched call and texture changes are few; a SortedRenderQueue also keeps, per order,
// records sorted by distance from the eye (front to back, then back to front, drawn after the grouped ones) for
// drawables whose sort mode asks for it. Records without a batch owner are drawn one by one with their own scissor
// and clip flags. After End the renderer's scissor is its whole viewport and every clip plane is on.
//
// Groups are ordered by the creation serials of their owner and textures, never by addresses, so that one scene
// draws in one order on every run and whatever the allocator did; records that tie keep an order that follows only
// the order they were added in. Main thread only.
class RenderQueue
{
public:
    static constexpr int kOrderCount = 16;
    static constexpr uint32_t kAllClipPlanes = DrawRecord::kAllClipPlanes;

    RenderQueue() = default;
    RenderQueue(const RenderQueue&) = delete;
    RenderQueue& operator=(const RenderQueue&) = delete;
    virtual ~RenderQueue();

    virtual void Begin(const RenderView& view);
    virtual void End(const RenderView& view);
    // scissor may be null: the record then covers the whole viewport.
    virtual void Add(DrawableObject* drawable, const IntRect* scissor, uint32_t clipFlags) = 0;
};

class BasicRenderQueue : public RenderQueue
{
public:
    BasicRenderQueue() = default;
    ~BasicRenderQueue() override;

    void Begin(const RenderView& view) override;
    void End(const RenderView& view) override;
    void Add(DrawableObject* drawable, const IntRect* scissor, uint32_t clipFlags) override;

    // What is queued and not yet drawn, over all buckets.
    int GetQueuedCount() const;

protected:
    // The array of the sort order and mode that receives a record.
    virtual Array<DrawRecord>& SelectBucket(uint32_t order, uint32_t mode);
    // Draws a grouped bucket with the given view as the draw context and empties it.
    void DrawGrouped(Array<DrawRecord>& bucket, RenderView* context);
    // Draws a bucket in distance order (sign +1 nearest first, -1 farthest first) and empties it.
    void DrawDepthSorted(Array<DrawRecord>& bucket, float sign);
    // Puts the scissor back to the viewport and turns every clip plane on.
    static void ResetRenderer();
    virtual int CountExtra() const { return 0; }

    RenderView mView;
    Array<DrawRecord> mBuckets[kOrderCount];
    Array<DrawRecord> mScratch;

private:
    struct GroupKey
    {
        // Creation serials (DrawableObjectResource, Texture), 0 for none.
        uint64_t mBatch;
        bool mHasDrawable;
        uint64_t mTextures[DrawableRenderState::kTextureSlots];
    };

    void SortGrouped(const Array<DrawRecord>& bucket);
    void DrawInOrder(Array<DrawRecord>& bucket, RenderView* context);
    // Inline: the partition loop calls it for each record of each range, where a call cost more than the comparing.
    static inline int CompareGroups(const GroupKey& a, const GroupKey& b);

    // Sort buffers, kept between frames.
    Array<uint32_t> mOrder;
    Array<GroupKey> mGroupKeys;
    Array<uint16_t> mDepthKeys;
    Array<int32_t> mRadixScratch;
    Array<int32_t> mRadixResult;
};

class SortedRenderQueue : public BasicRenderQueue
{
public:
    SortedRenderQueue() = default;
    ~SortedRenderQueue() override;

    void End(const RenderView& view) override;

protected:
    Array<DrawRecord>& SelectBucket(uint32_t order, uint32_t mode) override;
    int CountExtra() const override;

    Array<DrawRecord> mFrontToBack[kOrderCount];
    Array<DrawRecord> mBackToFront[kOrderCount];
};

// The upper half of a float's bits: the 16-bit key the depth sort orders by.
uint16_t DepthSortKey(float value);
