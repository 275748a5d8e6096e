#pragma once

#include "base/containers/Array.h"
#include "base/containers/HashMap.h"
#include "collision/spatial/KdTree.h"
#include "core/world/KdTreeObject.h"
#include "lighting/visibility/VisibilitySystem.h"

// The visibility system of a scene without zones: every drawable in one kd-tree, culled against the view volume only.
// During level loading (BeginRebuild to Rebuild) arriving drawables wait in a pending list and are filed all at once,
// and the tree's splits are then chosen afresh from all their boxes. Drawables carry no tree part of their own here:
// the system keeps one tree entry per filed drawable. Every drawn drawable is queued with all clip planes on.
class KdTreeVisibility : public VisibilitySystem
{
public:
    KdTreeVisibility() = default;
    ~KdTreeVisibility() override;

    void Draw(RenderView& view, RenderQueue& queue) override;
    // Adding a drawable already in the tree refiles it under its current bounds.
    void Add(DrawableObject* drawable) override;
    // Takes the drawable out of the pending list and out of the tree, wherever it is.
    void Remove(DrawableObject* drawable) override;
    // Refiles a drawable in the tree; one not in it (still pending, or never added) is left alone.
    void Update(DrawableObject* drawable) override;
    void QueryVolume(const ConvexVolume& volume, Array<DrawableObject*>& out) override;
    void QuerySphere(const Sphere& sphere, Array<DrawableObject*>& out) override;
    void QueryBox(const Box& box, Array<DrawableObject*>& out) override;
    void QueryBoxCallback(const Box& box, Callback callback, void* context) override;
    void Rebuild(ObjectDatabase& database) override;

    bool IsInTree(DrawableObject* drawable) const;
    int GetPendingCount() const { return mPending.GetCount(); }
    const KdTree& GetTree() const { return mTree; }

protected:
    struct TreeEntry : public KdTreeObject
    {
        DrawableObject* mDrawable = nullptr;
    };

    void ToDrawables(Array<DrawableObject*>& out);

    KdTree mTree;
    // What the last tree query found.
    Array<KdTreeObject*> mFound;

private:
    Array<DrawableObject*> mPending;
    // Owns the entries.
    HashMap<DrawableObject*, TreeEntry*> mEntries;
};
