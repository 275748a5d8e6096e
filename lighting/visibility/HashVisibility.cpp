/*
 * Keeps each drawable in both a set and a list: the set decides whether an Add or Remove counts,
 * and the list is what draws and queries walk. The two must change together. Draw lights first and
 * queues second, while the queries test each drawable's current bounds and share PrepareOutput,
 * except the callback form, which fills no list.
 */
#include "lighting/visibility/HashVisibility.h"

#include "lighting/queue/RenderQueue.h"
#include "mesh/drawable/DrawableObject.h"
#include "mesh/drawable/RenderView.h"

namespace
{
// Every plane of a volume.
constexpr uint32_t kAllPlanes = ~0u;
constexpr int kOutputShare = 4;

// The comparisons include equality, so boxes that only share a face touch: x ranges 0 to 1 and 1
// to 2 pass, since 1 <= 1.
bool BoxesTouch(const Box& a, const Box& b)
{
    return a.mMin.x <= b.mMax.x && b.mMin.x <= a.mMax.x && a.mMin.y <= b.mMax.y && b.mMin.y <= a.mMax.y &&
           a.mMin.z <= b.mMax.z && b.mMin.z <= a.mMax.z;
}
} // namespace

HashVisibility::HashVisibility() : mObjects(kInitialSlots, kMaxLoadPercent) {}

HashVisibility::~HashVisibility() = default;

void HashVisibility::Add(DrawableObject* drawable)
{
    if (mObjects.Insert(drawable, 0) != nullptr)
    {
        mAdded.Add(drawable);
    }
}

void HashVisibility::Remove(DrawableObject* drawable)
{
    if (mObjects.Remove(drawable))
    {
        mAdded.RemoveAt(mAdded.Find(drawable));
    }
}

// Nothing to refile, because bounds are fetched anew by every draw and query.
void HashVisibility::Update(DrawableObject*) {}

void HashVisibility::Draw(RenderView& view, RenderQueue& queue)
{
    queue.Begin(view);
    // This pass checks only IsVisible, so drawables out of range or outside the volume are lit as
    // well.
    for (DrawableObject* drawable : mAdded)
    {
        if (drawable->IsVisible())
        {
            LightDrawable(view, drawable);
        }
    }
    for (DrawableObject* drawable : mAdded)
    {
        if (!IsShown(view, drawable))
        {
            continue;
        }
        // Without a volume the result is set to intersecting, which passes the outside test and
        // selects all clip planes below.
        int where = view.mViewVolume != nullptr ? view.mViewVolume->ClassifyBox(GetDrawableBounds(drawable), kAllPlanes)
                                                : VolumeIntersecting;
        if (where == VolumeOutside)
        {
            continue;
        }
        queue.Add(drawable, nullptr, where == VolumeInside ? 0 : RenderQueue::kAllClipPlanes);
    }
    queue.End(view);
}

void HashVisibility::PrepareOutput(Array<DrawableObject*>& out) const
{
    out.Clear(false);
    // Integer division: 10 drawables reserve room for 2, and 3 reserve none.
    out.Reserve(mObjects.GetCount() / kOutputShare);
}

void HashVisibility::QueryVolume(const ConvexVolume& volume, Array<DrawableObject*>& out)
{
    PrepareOutput(out);
    for (DrawableObject* drawable : mAdded)
    {
        if (volume.ClassifyBox(GetDrawableBounds(drawable), kAllPlanes) != VolumeOutside)
        {
            out.Add(drawable);
        }
    }
}

void HashVisibility::QuerySphere(const Sphere& sphere, Array<DrawableObject*>& out)
{
    PrepareOutput(out);
    for (DrawableObject* drawable : mAdded)
    {
        if (Sphere::IntersectsBox(sphere, GetDrawableBounds(drawable)))
        {
            out.Add(drawable);
        }
    }
}

void HashVisibility::QueryBox(const Box& box, Array<DrawableObject*>& out)
{
    PrepareOutput(out);
    for (DrawableObject* drawable : mAdded)
    {
        if (BoxesTouch(box, GetDrawableBounds(drawable)))
        {
            out.Add(drawable);
        }
    }
}

void HashVisibility::QueryBoxCallback(const Box& box, Callback callback, void* context)
{
    // The loop walks the live list, so the callback must not add or remove drawables here.
    for (DrawableObject* drawable : mAdded)
    {
        if (BoxesTouch(box, GetDrawableBounds(drawable)))
        {
            callback(context, drawable);
        }
    }
}
