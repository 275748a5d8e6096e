#pragma once

#include "base/containers/HashMap.h"
#include "lighting/visibility/VisibilitySystem.h"

#include <cstdint>

// The visibility system of a scene small enough to test everything: its drawables in a hash set keyed by address,
// every draw and every query walking all of them in the order they were added (never the set's own order, which
// follows the addresses), so one scene draws alike whatever the allocator did. A drawable wholly inside the view
// volume is queued without clip planes, one crossing it with all of them. Moves need no work; loading needs no
// batching; a removal walks the list.
class HashVisibility : public VisibilitySystem
{
public:
    // The set starts at two slots and doubles at 80 percent load; removing never shrinks it.
    static constexpr int kInitialSlots = 2;
    static constexpr uint16_t kMaxLoadPercent = 80;

    HashVisibility();
    ~HashVisibility() override;

    void Draw(RenderView& view, RenderQueue& queue) override;
    // A drawable already in the set is not added twice.
    void Add(DrawableObject* drawable) override;
    void Remove(DrawableObject* drawable) override;
    void Update(DrawableObject* drawable) override;
    // The output list is freed first; the queries append the drawables whose bounds touch the shape.
    void QueryVolume(const ConvexVolume& volume, Array<DrawableObject*>& out) override;
    void QuerySphere(const Sphere& sphere, Array<DrawableObject*>& out) override;
    void QueryBox(const Box& box, Array<DrawableObject*>& out) override;
    void QueryBoxCallback(const Box& box, Callback callback, void* context) override;

    int GetCount() const { return mObjects.GetCount(); }
    int GetCapacity() const { return mObjects.GetCapacity(); }

private:
    // Empties the list, freeing it, and reserves for a quarter of the set.
    void PrepareOutput(Array<DrawableObject*>& out) const;

    // A set: the values are unused.
    HashMap<DrawableObject*, uint8_t> mObjects;
    // The same drawables in the order they were added.
    Array<DrawableObject*> mAdded;
};
