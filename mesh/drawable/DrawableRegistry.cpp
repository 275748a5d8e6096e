/*
 * Forwards drawable arrivals, departures and moves to the current visibility system through
 * replaceable function pointers.
 */
#include "mesh/drawable/DrawableRegistry.h"

#include "core/object/GlobalContext.h"

namespace
{
DrawableRegistryHooks gHooks;

void Call(void (*hook)(VisibilitySystem*, DrawableObject*), DrawableObject* drawable)
{
    // Both conditions are tested on each call and nothing is queued, so a drawable announced too
    // early is not announced again from here.
    if (hook != nullptr && gGlobalContext.mVisibilitySystem != nullptr)
    {
        hook(gGlobalContext.mVisibilitySystem, drawable);
    }
}
} // namespace

DrawableRegistryHooks SetDrawableRegistryHooks(const DrawableRegistryHooks& hooks)
{
    // Copied before the overwrite, so the caller can put the earlier hooks back.
    DrawableRegistryHooks previous = gHooks;
    gHooks = hooks;
    return previous;
}

void RegisterDrawable(DrawableObject* drawable)
{
    Call(gHooks.mAdd, drawable);
}

void UnregisterDrawable(DrawableObject* drawable)
{
    Call(gHooks.mRemove, drawable);
}

void NotifyDrawableBoundsChanged(DrawableObject* drawable)
{
    Call(gHooks.mBoundsChanged, drawable);
}
