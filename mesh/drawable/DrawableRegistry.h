#pragma once

class DrawableObject;
class VisibilitySystem;

// The hook through which drawables tell the current visibility system (the registry that keeps the world's drawables
// and draws the visible ones) that they arrive, leave or move. The visibility system belongs to a layer above; it
// installs these functions at start-up. With no system current (gGlobalContext) or nothing installed, drawables only
// keep their own state. Main thread only.
struct DrawableRegistryHooks
{
    void (*mAdd)(VisibilitySystem* system, DrawableObject* drawable) = nullptr;
    void (*mRemove)(VisibilitySystem* system, DrawableObject* drawable) = nullptr;
    void (*mBoundsChanged)(VisibilitySystem* system, DrawableObject* drawable) = nullptr;
};

// Installs the hooks; answers the ones installed before.
DrawableRegistryHooks SetDrawableRegistryHooks(const DrawableRegistryHooks& hooks);

void RegisterDrawable(DrawableObject* drawable);
void UnregisterDrawable(DrawableObject* drawable);
void NotifyDrawableBoundsChanged(DrawableObject* drawable);
