#include "lighting/queue/RenderQueue.h"

#include "base/system/Assert.h"
#include "mesh/drawable/DrawableObjectResource.h"
#include "render/DrawList.h"
#include "render/texture/Texture.h"

#include <cstring>
#include <utility>

namespace
{
// The pivot generator of the grouped sort; it restarts for every bucket so that one frame's order does not depend on
// the buckets drawn before.
constexpr uint32_t kPivotMultiplier = 1664525u;
constexpr uint32_t kPivotIncrement = 1013904223u;
constexpr int kPivotShift = 8;
// The group key of a missing owner or texture: below every creation serial, so ownerless records sort first.
constexpr uint64_t kNoSerial = 0;

uint32_t RenderStateWord(const DrawRecord& record, const DrawableObject* added)
{
    if (record.mResource != nullptr)
    {
        return record.mResource->GetResourceRenderState().mFlags;
    }
    const DrawableObject* drawable = record.mDrawable != nullptr ? record.mDrawable : added;
    return drawable->GetRenderState()->mFlags;
}

bool HasArea(const IntRect& rect)
{
    return rect.mX1 != rect.mX0 && rect.mY1 != rect.mY0;
}

// A record with neither a drawable nor a batch owner has nothing that could draw it.
void DrawAlone(DrawRecord& record, RenderView* context)
{
    if (record.mDrawable == nullptr)
    {
        return;
    }
    DrawList::SetScissor(HasArea(record.mScissor) ? record.mScissor : DrawList::GetViewport());
    DrawList::SetClipFlags(int32_t(record.mClipFlags));
    record.mDrawable->Draw(context);
}
} // namespace

uint16_t DepthSortKey(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return uint16_t(bits >> 16);
}

RenderQueue::~RenderQueue() = default;

void RenderQueue::Begin(const RenderView&) {}

void RenderQueue::End(const RenderView&) {}

BasicRenderQueue::~BasicRenderQueue() = default;

void BasicRenderQueue::Begin(const RenderView& view)
{
    mView = view;
}

Array<DrawRecord>& BasicRenderQueue::SelectBucket(uint32_t order, uint32_t)
{
    return mBuckets[order];
}

void BasicRenderQueue::Add(DrawableObject* drawable, const IntRect* scissor, uint32_t clipFlags)
{
    DROVMARK_ASSERT(drawable != nullptr);
    mScratch.Clear(true);
    drawable->AddToDrawList(&mView, mScratch);
    for (const DrawRecord& record : mScratch)
    {
        uint32_t word = RenderStateWord(record, drawable);
        uint32_t order = (word & DrawableRenderState::kSortOrderMask) >> DrawableRenderState::kSortOrderShift;
        Array<DrawRecord>& bucket = SelectBucket(order, word & DrawableRenderState::kSortModeMask);
        bucket.Add(record);
        DrawRecord& stored = bucket.GetLast();
        stored.mScissor = scissor != nullptr ? *scissor : IntRect{0, 0, 0, 0};
        stored.mClipFlags = clipFlags;
    }
}

int BasicRenderQueue::GetQueuedCount() const
{
    int count = CountExtra();
    for (const Array<DrawRecord>& bucket : mBuckets)
    {
        count += bucket.GetCount();
    }
    return count;
}

// Negative when a sorts before b, positive when after, 0 when neither. Records of one owner where either has no
// drawable compare as neither.
inline int BasicRenderQueue::CompareGroups(const GroupKey& a, const GroupKey& b)
{
    if (a.mBatch != b.mBatch)
    {
        return a.mBatch < b.mBatch ? -1 : 1;
    }
    if (!a.mHasDrawable || !b.mHasDrawable)
    {
        return 0;
    }
    for (int slot = 0; slot < DrawableRenderState::kTextureSlots; ++slot)
    {
        if (a.mTextures[slot] != b.mTextures[slot])
        {
            return a.mTextures[slot] < b.mTextures[slot] ? -1 : 1;
        }
    }
    return 0;
}

// A quicksort of the index list by group key. Equal keys are gathered around the pivot (three-way partition), so a
// bucket of one owner and one texture set sorts in linear time instead of quadratic.
void BasicRenderQueue::SortGrouped(const Array<DrawRecord>& bucket)
{
    int count = bucket.GetCount();
    mGroupKeys.SetCount(count);
    for (int i = 0; i < count; ++i)
    {
        const DrawRecord& record = bucket[i];
        GroupKey& key = mGroupKeys[i];
        key = GroupKey{};
        key.mBatch = record.mResource != nullptr ? record.mResource->GetCreationSerial() : kNoSerial;
        key.mHasDrawable = record.mDrawable != nullptr;
        if (key.mHasDrawable)
        {
            const DrawableRenderState* state = record.mDrawable->GetRenderState();
            for (int slot = 0; slot < DrawableRenderState::kTextureSlots; ++slot)
            {
                const Texture* texture = state->mTextures[slot];
                key.mTextures[slot] = texture != nullptr ? texture->GetCreationSerial() : kNoSerial;
            }
        }
    }
    mOrder.SetCount(count);
    for (int i = 0; i < count; ++i)
    {
        mOrder[i] = uint32_t(i);
    }

    uint32_t seed = 0;
    uint32_t* order = mOrder.GetData();
    const GroupKey* keys = mGroupKeys.GetData();
    // Ranges still to sort; the larger side of each partition waits here and the smaller is sorted first, so every
    // waiting range is at most half of the one below it and the stack holds at most log2(count) + 1 of them.
    struct Range
    {
        int mFirst;
        int mEnd;
    };
    constexpr int kMaxPending = 40;
    Range pending[kMaxPending];
    int pendingCount = 0;
    pending[pendingCount++] = Range{0, count};
    while (pendingCount > 0)
    {
        Range range = pending[--pendingCount];
        while (range.mEnd - range.mFirst > 1)
        {
            seed = seed * kPivotMultiplier + kPivotIncrement;
            int length = range.mEnd - range.mFirst;
            int pivotAt = range.mFirst + int((seed >> kPivotShift) % uint32_t(length - 1));
            const GroupKey pivot = keys[order[pivotAt]];
            // [first, less) before the pivot, [less, i) equal to it, [greater, end) after it.
            int less = range.mFirst;
            int i = range.mFirst;
            int greater = range.mEnd;
            while (i < greater)
            {
                int side = CompareGroups(keys[order[i]], pivot);
                if (side < 0)
                {
                    std::swap(order[i++], order[less++]);
                }
                else if (side > 0)
                {
                    std::swap(order[i], order[--greater]);
                }
                else
                {
                    ++i;
                }
            }
            Range lower{range.mFirst, less};
            Range upper{greater, range.mEnd};
            if (lower.mEnd - lower.mFirst > upper.mEnd - upper.mFirst)
            {
                std::swap(lower, upper);
            }
            DROVMARK_ASSERT(pendingCount < kMaxPending);
            pending[pendingCount++] = upper;
            range = lower;
        }
    }
}

// Records without a batch owner are drawn alone; neighbours of one owner go out in one batch.
void BasicRenderQueue::DrawInOrder(Array<DrawRecord>& bucket, RenderView* context)
{
    int count = mOrder.GetCount();
    int start = 0;
    while (start < count)
    {
        DrawRecord& first = bucket[int(mOrder[start])];
        if (first.mResource == nullptr)
        {
            DrawAlone(first, context);
            ++start;
            continue;
        }
        int end = start + 1;
        while (end < count && bucket[int(mOrder[end])].mResource == first.mResource)
        {
            ++end;
        }
        first.mResource->DrawRecords(context, bucket.GetData(), mOrder.GetData() + start, end - start);
        start = end;
    }
}

void BasicRenderQueue::DrawGrouped(Array<DrawRecord>& bucket, RenderView* context)
{
    if (bucket.IsEmpty())
    {
        return;
    }
    SortGrouped(bucket);
    DrawInOrder(bucket, context);
    bucket.Clear(true);
}

void BasicRenderQueue::DrawDepthSorted(Array<DrawRecord>& bucket, float sign)
{
    int count = bucket.GetCount();
    if (count == 0)
    {
        return;
    }
    const Vector3 eye = mView.mEyePosition;
    const Vector3 axis = mView.mDepthAxis;
    mDepthKeys.SetCount(count);
    for (int i = 0; i < count; ++i)
    {
        const Box& bounds = bucket[i].mBounds;
        Vector3 offset = (bounds.mMin + bounds.mMax) * 0.5f - eye;
        float key = sign * Vector3::Dot(offset, offset);
        if (Vector3::Dot(offset, axis) <= 0.0f)
        {
            key = -key;
        }
        mDepthKeys[i] = DepthSortKey(key);
    }
    mRadixScratch.SetCount(count);
    mRadixResult.SetCount(count);
    SortCounters counters;
    std::memset(&counters, 0, sizeof(counters));
    RadixSort16(mRadixResult.GetData(), counters, mRadixScratch.GetData(), mDepthKeys.GetData(),
                mDepthKeys.GetData() + count);
    mOrder.SetCount(count);
    for (int i = 0; i < count; ++i)
    {
        mOrder[i] = uint32_t(mRadixResult[i]);
    }
    DrawInOrder(bucket, &mView);
    bucket.Clear(true);
}

void BasicRenderQueue::ResetRenderer()
{
    DrawList::SetScissor(DrawList::GetViewport());
    DrawList::SetClipFlags(int32_t(kAllClipPlanes));
}

void BasicRenderQueue::End(const RenderView&)
{
    for (Array<DrawRecord>& bucket : mBuckets)
    {
        DrawGrouped(bucket, &mView);
    }
    ResetRenderer();
}

SortedRenderQueue::~SortedRenderQueue() = default;

Array<DrawRecord>& SortedRenderQueue::SelectBucket(uint32_t order, uint32_t mode)
{
    if (mode == uint32_t(DrawableRenderState::kSortFrontToBack))
    {
        return mFrontToBack[order];
    }
    if (mode == uint32_t(DrawableRenderState::kSortBackToFront))
    {
        return mBackToFront[order];
    }
    return mBuckets[order];
}

int SortedRenderQueue::CountExtra() const
{
    int count = 0;
    for (int order = 0; order < kOrderCount; ++order)
    {
        count += mFrontToBack[order].GetCount() + mBackToFront[order].GetCount();
    }
    return count;
}

// The grouped records draw with the caller's view; only the depth-sorted ones use the queue's copy.
void SortedRenderQueue::End(const RenderView& view)
{
    constexpr float kNearestFirst = 1.0f;
    constexpr float kFarthestFirst = -1.0f;
    for (int order = 0; order < kOrderCount; ++order)
    {
        DrawGrouped(mBuckets[order], const_cast<RenderView*>(&view));
        DrawDepthSorted(mFrontToBack[order], kNearestFirst);
        DrawDepthSorted(mBackToFront[order], kFarthestFirst);
    }
    ResetRenderer();
}
