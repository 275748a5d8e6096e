/*
 * Files drawables in a kd-tree through entries that it allocates and that the map finds again by
 * drawable. Add either parks a drawable in the pending list or files it, depending on the batching
 * flag, and Rebuild replays the parked ones through Add. Draw and the list queries leave their
 * hits in the shared mFound and translate them back to drawables from there.
 */
#include "lighting/visibility/KdTreeVisibility.h"

#include "lighting/queue/RenderQueue.h"
#include "mesh/drawable/DrawableObject.h"
#include "mesh/drawable/RenderView.h"

KdTreeVisibility::~KdTreeVisibility()
{
    // The tree is emptied before the entries it refers to are deleted.
    mTree.Clear();
    for (auto& entry : mEntries)
    {
        delete entry.GetValue();
    }
}

void KdTreeVisibility::Add(DrawableObject* drawable)
{
    if (mBatching)
    {
        // No bounds are read yet; they are taken when Rebuild files the drawable, so moves made
        // while it is pending need no tracking.
        mPending.Add(drawable);
        return;
    }
    Box bounds = GetDrawableBounds(drawable);
    if (TreeEntry** filed = mEntries.Find(drawable))
    {
        mTree.Update(*filed, bounds);
        return;
    }
    TreeEntry* entry = new TreeEntry;
    entry->mDrawable = drawable;
    mEntries.Insert(drawable, entry);
    mTree.Insert(entry, bounds);
}

// A drawable filed before loading began can leave during loading too; it must not stay in the tree once gone.
void KdTreeVisibility::Remove(DrawableObject* drawable)
{
    if (mBatching)
    {
        for (int i = 0; i < mPending.GetCount(); ++i)
        {
            if (mPending[i] == drawable)
            {
                mPending.RemoveAt(i);
                break;
            }
        }
    }
    TreeEntry** filed = mEntries.Find(drawable);
    if (filed == nullptr)
    {
        return;
    }
    // The entry pointer is copied out first because filed points into the map, whose element goes
    // next. The entry is deleted last, once the tree has let go of it.
    TreeEntry* entry = *filed;
    mEntries.Remove(drawable);
    mTree.Remove(entry);
    delete entry;
}

void KdTreeVisibility::Update(DrawableObject* drawable)
{
    if (TreeEntry** filed = mEntries.Find(drawable))
    {
        mTree.Update(*filed, GetDrawableBounds(drawable));
    }
}

bool KdTreeVisibility::IsInTree(DrawableObject* drawable) const
{
    const TreeEntry* const* filed = mEntries.Find(drawable);
    return filed != nullptr && mTree.Contains(*filed);
}

void KdTreeVisibility::Rebuild(ObjectDatabase& database)
{
    // The base call must come first: it clears mBatching, without which Add would append to
    // mPending while this loop walks it and file nothing.
    VisibilitySystem::Rebuild(database);
    for (DrawableObject* drawable : mPending)
    {
        Add(drawable);
    }
    mPending.Clear(false);
    mTree.Rebuild();
}

void KdTreeVisibility::Draw(RenderView& view, RenderQueue& queue)
{
    queue.Begin(view);
    if (view.mViewVolume != nullptr)
    {
        mTree.QueryVolume(*view.mViewVolume, mFound);
    }
    else
    {
        mTree.CollectObjects(mFound);
    }
    // All lighting is done before the first drawable is queued. Both loops read mFound, so nothing
    // they call may run a list query on this system, which would refill it.
    for (KdTreeObject* found : mFound)
    {
        // The downcast holds because this class inserts only TreeEntry objects into the tree.
        DrawableObject* drawable = static_cast<TreeEntry*>(found)->mDrawable;
        if (IsShown(view, drawable))
        {
            LightDrawable(view, drawable);
        }
    }
    for (KdTreeObject* found : mFound)
    {
        DrawableObject* drawable = static_cast<TreeEntry*>(found)->mDrawable;
        if (IsShown(view, drawable))
        {
            queue.Add(drawable, nullptr, RenderQueue::kAllClipPlanes);
        }
    }
    queue.End(view);
}

void KdTreeVisibility::ToDrawables(Array<DrawableObject*>& out)
{
    out.Clear(true);
    out.Reserve(mFound.GetCount());
    for (KdTreeObject* found : mFound)
    {
        out.Add(static_cast<TreeEntry*>(found)->mDrawable);
    }
}

void KdTreeVisibility::QueryVolume(const ConvexVolume& volume, Array<DrawableObject*>& out)
{
    mTree.QueryVolume(volume, mFound);
    ToDrawables(out);
}

void KdTreeVisibility::QuerySphere(const Sphere& sphere, Array<DrawableObject*>& out)
{
    mTree.QuerySphere(sphere, mFound);
    ToDrawables(out);
}

void KdTreeVisibility::QueryBox(const Box& box, Array<DrawableObject*>& out)
{
    mTree.QueryBox(box, mFound);
    ToDrawables(out);
}

void KdTreeVisibility::QueryBoxCallback(const Box& box, Callback callback, void* context)
{
    // The tree passes one data pointer, so callback and context travel together in this local,
    // which has to outlive the search. Hits go straight to the callback and leave mFound alone.
    struct Forward
    {
        Callback mCallback;
        void* mContext;
    } forward{callback, context};
    mTree.QueryBoxFiltered(
        box,
        [](void* data, KdTreeObject* found)
        {
            const Forward* target = static_cast<const Forward*>(data);
            target->mCallback(target->mContext, static_cast<TreeEntry*>(found)->mDrawable);
            return true;
        },
        &forward);
}
