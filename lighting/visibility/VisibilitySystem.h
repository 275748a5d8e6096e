#pragma once

#include "base/containers/Array.h"
#include "base/math/Box.h"
#include "base/math/ConvexVolume.h"

#include <cstdint>

class DrawableObject;
class ObjectDatabase;
class RenderQueue;
struct RenderView;

// The keeper of a scene's drawables: it answers spatial queries over them and draws the ones a view can see into a
// render queue (Begin, one Add per visible drawable, End), having each of them lit by the view's lighting manager
// first. Drawables add, remove and update themselves through the drawable registry hooks, which forward to the
// current system (InstallRegistryHooks). A view without a volume sees every drawable, each queued with all clip
// planes on. While a level loads (BeginRebuild to Rebuild) a system may hold back the
// drawables that arrive and file them all at once at Rebuild. A system never owns its drawables. Main thread only.
class VisibilitySystem
{
public:
    // Called for each drawable a box query finds.
    using Callback = void (*)(void* context, DrawableObject* drawable);

    VisibilitySystem() = default;
    VisibilitySystem(const VisibilitySystem&) = delete;
    VisibilitySystem& operator=(const VisibilitySystem&) = delete;
    virtual ~VisibilitySystem();

    virtual void Draw(RenderView& view, RenderQueue& queue) = 0;
    virtual void Add(DrawableObject* drawable) = 0;
    virtual void Remove(DrawableObject* drawable) = 0;
    // The drawable's bounds changed.
    virtual void Update(DrawableObject* drawable) = 0;
    // The queries empty the output list first.
    virtual void QueryVolume(const ConvexVolume& volume, Array<DrawableObject*>& out) = 0;
    virtual void QuerySphere(const Sphere& sphere, Array<DrawableObject*>& out) = 0;
    virtual void QueryBox(const Box& box, Array<DrawableObject*>& out) = 0;
    virtual void QueryBoxCallback(const Box& box, Callback callback, void* context) = 0;
    // Level loading starts; always true.
    virtual bool BeginRebuild(ObjectDatabase& database);
    // Level loading ended.
    virtual void Rebuild(ObjectDatabase& database);

    bool IsBatching() const { return mBatching; }

    // Makes the drawable registry forward arrivals, departures and moves to the current system.
    static void InstallRegistryHooks();

protected:
    // The drawable's world box, starting from the empty box.
    static Box GetDrawableBounds(DrawableObject* drawable);
    // Visible, and within its draw distance of the view volume's origin (of the eye for a view without a volume).
    static bool IsShown(const RenderView& view, DrawableObject* drawable);
    // Hands the drawable to the view's lighting manager, when the view has one.
    static void LightDrawable(RenderView& view, DrawableObject* drawable);

    bool mBatching = false;
};
