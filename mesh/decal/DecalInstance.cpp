/*
 * Keeps marks in groups, one for each pair of target and bone source, and takes them from a
 * recorded entry to a draw call. AddDecal appends an entry and sets its group dirty; AddToDrawList
 * then runs Update, which rebuilds dirty groups, fades them and leaves the result of the view test
 * in mVisible for Draw. A group's entries stand in order of age and its vertices follow the same
 * order around the ring, so dropping entries from the front frees space right after the write
 * position. Rebuilding has to come before fading, because the fade pass ends by removing marks
 * that have no geometry. Indices into a group's entries don't survive a build, which may remove
 * older marks.
 */
#include "mesh/decal/DecalInstance.h"

#include "base/math/ConvexVolume.h"
#include "base/math/Random.h"
#include "core/object/AttributeTypes.h"
#include "core/object/MsgBase.h"
#include "core/world/WorldNode.h"
#include "mesh/decal/DecalResource.h"
#include "mesh/drawable/RenderView.h"
#include "render/DrawList.h"
#include "render/material/Material.h"
#include "render/vertex/VertexArray.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

DROVMARK_DEFINE_CLASS(DecalInstance, GeometryObject)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Resource", DecalResource, DROVMARK_ACCESSORS(GetResource, SetResource));
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

namespace
{
// Matches the byte order in which WriteVertex stores a colour: blue, green, red, alpha.
constexpr int32_t kColourAlphaByte = 3;
constexpr float kFullAlpha = 255.0f;

uint8_t FadeToAlpha(float fade)
{
    // The limit to 255 comes before the cast, which is undefined for larger floats. The fraction
    // is cut off: a fade of 0.5 gives 127.5 and so 127.
    float alpha = fade * kFullAlpha;
    return alpha > 0.0f ? static_cast<uint8_t>(std::min(alpha, kFullAlpha)) : 0;
}

// The index of the oldest mark that has geometry: the ring's start. -1 when none has.
int OldestBuilt(const Array<DecalEntry>& entries)
{
    for (int i = 0; i < entries.GetCount(); ++i)
    {
        if (entries[i].HasGeometry())
        {
            return i;
        }
    }
    return -1;
}
} // namespace

// --- DecalBatch ---

DecalBatch::DecalBatch() = default;

// Defined here because the header only declares VertexArray, and destroying the owning pointer
// needs the whole type.
DecalBatch::~DecalBatch() = default;

void DecalBatch::SetRing(std::unique_ptr<VertexArray> ring)
{
    // The assignment destroys the previous ring, so the binding must be pointed at the new one
    // straight away.
    mRing = std::move(ring);
    mBinding.mVertexArray = mRing.get();
}

int32_t DecalBatch::GetRingSize() const
{
    return mRing != nullptr ? mRing->GetVertexCount() : 0;
}

void DecalBatch::ResetVertices()
{
    // The vertex counts are kept: RebuildBatch adds them up to size the ring for the same marks.
    for (DecalEntry& entry : mEntries)
    {
        entry.mFirstVertex = DecalEntry::kNoGeometry;
    }
    mWritePosition = 0;
    mDirty = true;
}

int32_t DecalBatch::FreeVertexCount() const
{
    if (mRing == nullptr)
    {
        return 0;
    }
    int32_t ring = GetRingSize();
    int oldest = OldestBuilt(mEntries);
    if (oldest < 0)
    {
        return ring;
    }
    // In a ring of 30, a start of 12 and a write position of 6 leave 6 free, and a start of 6 with
    // a write position of 12 leaves 24. Equal positions mean a full ring, since the case without
    // built marks has already returned.
    int32_t start = mEntries[oldest].mFirstVertex;
    if (start >= mWritePosition)
    {
        return start - mWritePosition;
    }
    return ring - mWritePosition + start;
}

bool DecalBatch::MakeRoom(int32_t needed, int32_t limit, int32_t& removed)
{
    removed = 0;
    if (mRing == nullptr)
    {
        return false;
    }
    if (FreeVertexCount() >= needed)
    {
        return true;
    }
    // Space can only be gained at the ring's start, so the first entry has to be a built one.
    if (mEntries.IsEmpty() || !mEntries[0].HasGeometry())
    {
        return false;
    }
    int32_t sum = 0;
    int count = 0;
    while (count < limit && count < mEntries.GetCount() && mEntries[count].HasGeometry() && sum < needed)
    {
        sum += mEntries[count].mVertexCount;
        ++count;
    }
    // Nothing has been removed up to here, so a failed call leaves the entries as they were. After
    // a successful one the caller must lower its own indices by removed.
    if (sum < needed)
    {
        return false;
    }
    mEntries.RemoveRange(0, count);
    removed = count;
    return true;
}

// --- DecalInstance ---

DecalInstance::LightColourHook DecalInstance::sLightColourHook = nullptr;

DecalInstance::LightColourHook DecalInstance::SetLightColourHook(LightColourHook hook)
{
    // The previous hook goes back to the caller, who can put it in place again later.
    LightColourHook old = sLightColourHook;
    sLightColourHook = hook;
    return old;
}

DecalInstance::DecalInstance()
{
    (void)mRenderState.SetSortOrder(DrawableRenderState::kDefaultSortOrder);
    (void)mRenderState.SetPrelit(true);
}

DecalInstance::~DecalInstance()
{
    Clear();
    SetResource(nullptr);
}

void DecalInstance::SetResource(DecalResource* resource)
{
    mResource.Reset(resource);
}

void DecalInstance::OnInit(MsgInit& message)
{
    Refresh(message);
    if (mResource == nullptr)
    {
        return;
    }
    (void)SetSortOrder(mResource->mSortOrder);
    (void)SetSortMode(mResource->mSortMode);
    DrawableRenderState::SetFromMaterial(mResource->GetMaterial(), mRenderState);
}

bool DecalInstance::SetRenderState(const DrawableRenderState& state)
{
    mRenderState = state;
    return true;
}

const Box* DecalInstance::GetLocalBounds()
{
    return mBatches.empty() ? &Box::Empty : &Box::Infinite;
}

const Box* DecalInstance::GetWorldBounds()
{
    return GetLocalBounds();
}

bool DecalInstance::AddDecal(WorldNode* target, const Vector3& position, const Vector3& normal,
                             const DecalBoneSource* boneSource, int32_t bone, float)
{
    DecalBatch* batch = nullptr;
    // Both the target and the bone source must match, because a group is drawn with one world
    // matrix and built from one set of bone matrices.
    for (const std::unique_ptr<DecalBatch>& candidate : mBatches)
    {
        if (candidate->mTarget == target && candidate->mBoneSource == boneSource)
        {
            batch = candidate.get();
            break;
        }
    }
    if (batch == nullptr)
    {
        batch = mBatches.emplace_back(std::make_unique<DecalBatch>()).get();
        batch->mTarget = target;
        batch->mBoneSource = boneSource;
        batch->mBinding.mPrimitiveType = kTriangleList;
        batch->mBinding.mVertexArrayBorrowed = 1;
        batch->mBinding.mIndexArrayBorrowed = 1;
        if (mResource != nullptr)
        {
            batch->mBinding.SetMaterial(mResource->GetMaterial());
        }
    }
    DecalEntry entry;
    entry.mPosition = position;
    float length = normal.Length();
    // A normal of length 0 is stored as it is, since it can't be scaled to length 1.
    entry.mNormal = length > 0.0f ? normal * (1.0f / length) : normal;
    entry.mFade = mResource != nullptr && mResource->mFadeInTime > 0.0f ? 0.0f : 1.0f;
    // Drawn here and not while building, so that a mark rebuilt every frame on a bone keeps its
    // angle and size.
    entry.mRandom = RandomFloat();
    entry.mBone = bone;
    // An estimate until the mark is built: it lets RebuildBatch size the ring and CountVertices
    // include the mark before its triangles exist.
    entry.mVertexCount = mResource != nullptr ? mResource->GetMarkReserve() : DecalResource::kSmallReserve;
    batch->mEntries.Add(entry);
    batch->mDirty = true;
    SetChanged();
    return true;
}

// Later groups move down by one, so callers that loop over the groups go from the last to the
// first.
void DecalInstance::DestroyBatch(int index)
{
    mBatches.erase(mBatches.begin() + index);
    if (mBatches.empty())
    {
        mBatches.shrink_to_fit();
    }
}

void DecalInstance::RemoveDecalsOf(const WorldNode* target)
{
    for (int i = int(mBatches.size()) - 1; i >= 0; --i)
    {
        if (mBatches[size_t(i)]->mTarget == target)
        {
            DestroyBatch(i);
        }
    }
    // The instance's bounds depend only on whether it has groups, so a removal that leaves other
    // marks needs no notice.
    if (CountVertices() == 0)
    {
        SetChanged();
    }
}

void DecalInstance::Clear()
{
    for (int i = int(mBatches.size()) - 1; i >= 0; --i)
    {
        DestroyBatch(i);
    }
    SetChanged();
}

int32_t DecalInstance::CountVertices() const
{
    int32_t total = 0;
    for (const std::unique_ptr<DecalBatch>& batch : mBatches)
    {
        for (const DecalEntry& entry : batch->mEntries)
        {
            total += entry.mVertexCount;
        }
    }
    return total;
}

uint32_t DecalInstance::RingFormat(const Material* material)
{
    // The colour is part of every ring's format because fading works by rewriting its alpha.
    // Normals are added only for a material with lit layers.
    uint32_t format = kVertexFormatDiffuse;
    if (material != nullptr)
    {
        if (material->mLitLayers != 0)
        {
            format |= kVertexFormatNormal;
        }
        format |= material->GetRenderFlags();
    }
    return format;
}

void DecalInstance::AddToDrawList(RenderView* view, Array<DrawRecord>& records)
{
    // The update runs first even if it leads to no record, so marks out of view are still built
    // and go on fading.
    if (Update(view))
    {
        DrawableObject::AddToDrawList(view, records);
    }
}

void DecalInstance::Prefetch(StreamingRequest* request)
{
    if (mResource != nullptr)
    {
        mResource->Prefetch(request);
    }
}

bool DecalInstance::Update(RenderView* view)
{
    bool anyVisible = false;
    float timeStep = view != nullptr ? view->mTimeStep : 0.0f;
    for (int i = int(mBatches.size()) - 1; i >= 0; --i)
    {
        DecalBatch& batch = *mBatches[size_t(i)];
        batch.mVisible = false;
        // A group whose last mark fades out is destroyed here at the next update, not in the one
        // that emptied it.
        if (batch.mEntries.IsEmpty())
        {
            DestroyBatch(i);
            continue;
        }
        bool drawn = true;
        if (batch.mTarget != nullptr && batch.mBoneSource != nullptr)
        {
            // Marks on a bone follow the pose: rebuilt whenever their object shows.
            if (!batch.mTarget->IsVisible())
            {
                drawn = false;
            }
            else
            {
                // This also sets mDirty, so the rebuild below runs in the same update. While the
                // target is hidden, the marks keep the vertices of the last pose they were built
                // for.
                batch.ResetVertices();
            }
        }
        if (batch.mDirty)
        {
            RebuildBatch(view, batch);
            batch.mDirty = false;
        }
        UpdateFade(batch, timeStep);
        if (drawn && !batch.mEntries.IsEmpty())
        {
            // The group's bounds are in the target's space and must be moved into the world before
            // the view test.
            Box worldBox = batch.mBounds;
            if (batch.mTarget != nullptr)
            {
                worldBox.Transform(batch.mTarget->GetWorldTransform());
            }
            ConvexVolume* volume = view != nullptr ? view->mViewVolume : nullptr;
            if (volume == nullptr || volume->IntersectsBox(worldBox))
            {
                batch.mVisible = true;
                anyVisible = true;
            }
        }
    }
    if (mBatches.empty())
    {
        SetChanged();
        return false;
    }
    return anyVisible;
}

// Makes the ring large enough for all marks of the group, then builds those that have no geometry
// yet. Marks already built keep their triangles, though growing the ring may move them.
void DecalInstance::RebuildBatch(RenderView* view, DecalBatch& batch)
{
    if (batch.mEntries.IsEmpty() || mResource == nullptr)
    {
        return;
    }
    // The first vertex is 16 bits and 0xffff means "none": the ring stays below it.
    constexpr int32_t kMaxRing = (DecalEntry::kNoGeometry / kVerticesPerTriangle) * kVerticesPerTriangle;
    int32_t needed = 0;
    for (const DecalEntry& entry : batch.mEntries)
    {
        needed += entry.mVertexCount;
    }
    // Half as much again is added as spare room, then cut to whole triangles and capped. Ten marks
    // of 6 vertices need 60, which becomes 90; with an mMaxDecals of 20, counted here as
    // triangles, the cap brings it back to 60.
    needed += needed / 2;
    needed = needed / kVerticesPerTriangle * kVerticesPerTriangle;
    needed = std::min(needed, kVerticesPerTriangle * std::max(mResource->mMaxDecals, 0));
    needed = std::min(needed, kMaxRing);

    uint32_t format = RingFormat(mResource->GetMaterial());
    if (batch.GetVertexArray() != nullptr && batch.GetVertexArray()->GetFormat() != format)
    {
        batch.SetRing(nullptr);
    }
    if (batch.GetVertexArray() == nullptr)
    {
        batch.SetRing(std::unique_ptr<VertexArray>(VertexArray::Create(needed, format, kRingUsage)));
        batch.mWritePosition = 0;
    }
    VertexArray* ring = batch.GetVertexArray();
    // The ring only grows. If it had not wrapped, the new vertices simply join the free ones
    // behind the write position and nothing has to move.
    if (ring->GetVertexCount() < needed)
    {
        int32_t oldCount = ring->GetVertexCount();
        int32_t growth = needed - oldCount;
        ring->Resize(needed);
        int oldest = OldestBuilt(batch.mEntries);
        int32_t write = batch.mWritePosition;
        if (oldest >= 0 && batch.mEntries[oldest].mFirstVertex >= write)
        {
            // The ring had wrapped: the marks before the write position move behind the old end, so that the ring
            // runs on without a gap into the new vertices.
            ring->Lock(kVertexLockBoth);
            // Everything before the write position fits into the new part. With 12 vertices
            // growing to 18 and a write position of 3, vertices 0 to 2 go to 12 to 14 and writing
            // goes on at 15. The comparison is strict so that the write position stays inside the
            // ring: at exactly 6 the other branch applies and makes it 0.
            if (write < growth)
            {
                ring->MoveVertices(oldCount, 0, write);
                for (DecalEntry& entry : batch.mEntries)
                {
                    if (entry.HasGeometry() && entry.mFirstVertex < write)
                    {
                        entry.mFirstVertex = uint16_t(entry.mFirstVertex + oldCount);
                    }
                }
                write += oldCount;
            }
            else
            {
                // Only the first growth vertices fit behind the old end; the rest slide down to 0.
                // With 12 vertices growing to 18 and a write position of 9, vertices 0 to 5 go to
                // 12 to 17, then 6 to 8 go to 0 to 2, and writing goes on at 3. The moves must
                // keep this order, as the second overwrites what the first has copied.
                ring->MoveVertices(oldCount, 0, growth);
                for (DecalEntry& entry : batch.mEntries)
                {
                    if (!entry.HasGeometry())
                    {
                        continue;
                    }
                    if (entry.mFirstVertex < growth)
                    {
                        entry.mFirstVertex = uint16_t(entry.mFirstVertex + oldCount);
                    }
                    else if (entry.mFirstVertex < write)
                    {
                        entry.mFirstVertex = uint16_t(entry.mFirstVertex - growth);
                    }
                }
                ring->MoveVertices(0, growth, write - growth);
                write -= growth;
            }
            ring->Unlock(kVertexLockBoth);
            batch.mWritePosition = uint16_t(write);
        }
    }

    batch.mBounds = Box::Empty;
    ring->Lock(kVertexLockWrite);
    for (int i = 0; i < batch.mEntries.GetCount(); ++i)
    {
        const Vector3& position = batch.mEntries[i].mPosition;
        batch.mBounds.Extend(Box(position, position));
        if (!batch.mEntries[i].HasGeometry())
        {
            // The build may remove older marks, which shifts this one down. If it removes 2 while
            // i is 5, the mark is then at 3, and the loop goes on with 4.
            i -= BuildDecal(view, batch, i);
        }
    }
    ring->Unlock(kVertexLockWrite);
    if (batch.mBounds.IsValid())
    {
        // The box so far holds only the marks' centres, so it is widened by the largest size on
        // every side.
        Vector3 margin(mResource->mMaxSize, mResource->mMaxSize, mResource->mMaxSize);
        batch.mBounds = Box(batch.mBounds.mMin - margin, batch.mBounds.mMax + margin);
    }
}

void DecalInstance::UpdateFade(DecalBatch& batch, float timeStep)
{
    VertexArray* ring = batch.GetVertexArray();
    if (ring == nullptr || mResource == nullptr)
    {
        return;
    }
    int32_t ringSize = ring->GetVertexCount();
    ring->Lock(kVertexLockBoth);
    uint8_t* colours = ring->GetMappedStream(kVertexStreamDiffuse);
    uint32_t stride = ring->GetElementSize(kVertexStreamDiffuse);
    // Changes the alpha of a mark's vertices and leaves its light colour alone. A mark may run
    // over the ring's end: in a ring of 30, one with 6 vertices from 27 on covers 27 to 29 and 0
    // to 2.
    auto writeAlpha = [&](const DecalEntry& entry)
    {
        if (colours == nullptr)
        {
            return;
        }
        uint8_t alpha = FadeToAlpha(entry.mFade);
        for (int32_t k = 0; k < entry.mVertexCount; ++k)
        {
            int32_t vertex = entry.mFirstVertex + k;
            if (vertex >= ringSize)
            {
                vertex -= ringSize;
            }
            colours[size_t(vertex) * stride + kColourAlphaByte] = alpha;
        }
    };

    Array<DecalEntry>& entries = batch.mEntries;
    // The count covers all groups of the instance, while the marks that fade are the oldest of
    // this group. With a threshold of 10 triangles and 42 vertices in all, the excess is 12, so
    // two marks of 6 vertices fade a step.
    int32_t excess = std::max(0, CountVertices() - kVerticesPerTriangle * mResource->mDecalThreshold);
    for (int i = 0; i < entries.GetCount() && excess > 0; ++i)
    {
        DecalEntry& entry = entries[i];
        entry.mFade = mResource->mFadeTime > 0.0f
                          ? std::clamp(entry.mFade - timeStep * mResource->mInverseFadeTime, 0.0f, 1.0f)
                          : 0.0f;
        if (entry.mFade <= 0.0f)
        {
            // Without geometry the mark no longer counts as the ring's start, and the last loop
            // below removes it.
            entry.mFirstVertex = DecalEntry::kNoGeometry;
        }
        else if (entry.HasGeometry())
        {
            writeAlpha(entry);
            excess = std::max(0, excess - int32_t(entry.mVertexCount));
        }
    }
    if (mResource->mFadeInTime > 0.0f)
    {
        // Only the newest marks fade in, so the oldest ones, which the loop above may be fading
        // out, are not raised again. With 12 entries and a threshold of 8 these are indices 11
        // down to 4.
        int last = std::max(0, entries.GetCount() - mResource->mDecalThreshold);
        for (int i = entries.GetCount() - 1; i >= last; --i)
        {
            DecalEntry& entry = entries[i];
            if (entry.mFade < 1.0f && entry.HasGeometry())
            {
                entry.mFade = std::clamp(entry.mFade + timeStep * mResource->mInverseFadeInTime, 0.0f, 1.0f);
                writeAlpha(entry);
            }
        }
    }
    ring->Unlock(kVertexLockBoth);
    for (int i = entries.GetCount() - 1; i >= 0; --i)
    {
        // Comes after the fade-in, since a new mark starts at 0 and would be removed here had it
        // not been raised. This also drops marks for which the build found no surface or no room.
        if (entries[i].mFade <= 0.0f || !entries[i].HasGeometry())
        {
            entries.RemoveAt(i);
        }
    }
    if (entries.IsEmpty())
    {
        entries.Clear(false);
    }
}

void DecalInstance::Draw(RenderView* view)
{
    if (mBatches.empty())
    {
        return;
    }
    CopyLinkFrom(view);
    DrawList::ResetWorldMatrix();
    // The marks lie in the same plane as the surface below them, and the bias keeps the two from
    // competing in the depth test. It is set back to 0 at the end so that later draws are not
    // shifted.
    DrawList::SetDepthBias(kDepthBias);
    for (const std::unique_ptr<DecalBatch>& batch : mBatches)
    {
        int oldest = OldestBuilt(batch->mEntries);
        Material* material = batch->mBinding.mMaterial;
        if (!batch->mVisible || oldest < 0 || material == nullptr)
        {
            continue;
        }
        Matrix4x4 world = Matrix4x4::Identity;
        Box worldBox = batch->mBounds;
        if (batch->mTarget != nullptr)
        {
            world = batch->mTarget->GetWorldTransform();
            worldBox.Transform(world);
        }
        DrawList::SetWorldMatrixScaled(world);
        MaterialPrimitiveInfo local;
        local.mVertexArray = batch->mBinding.mVertexArray;
        local.mPrimitiveType = batch->mBinding.mPrimitiveType;
        local.mVertexArrayBorrowed = 1;
        local.mIndexArrayBorrowed = 1;
        local.SetMaterial(material);
        int32_t start = batch->mEntries[oldest].mFirstVertex;
        int32_t write = batch->mWritePosition;
        auto drawRange = [&](int32_t first, int32_t end)
        {
            if (end > first)
            {
                local.SetRange(first, end - first);
                material->Draw(local, worldBox, nullptr, &GetLightInfo());
            }
        };
        // A start below the write position is one unbroken run. Otherwise the marks wrap or fill
        // the ring: with 30 vertices, a start of 12 and a write position of 6, the ranges are 12
        // to 29 and 0 to 5. A write position of 0 leaves the second range empty, and drawRange
        // skips it.
        if (start < write)
        {
            drawRange(start, write);
        }
        else
        {
            drawRange(start, batch->GetRingSize());
            drawRange(0, write);
        }
    }
    DrawList::SetDepthBias(0);
}
