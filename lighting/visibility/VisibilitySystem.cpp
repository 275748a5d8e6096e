/*
 * Supplies what the visibility systems share: the batching flag, the bounds, visibility and
 * lighting helpers, and the hooks that route registry events to a system. BeginRebuild and Rebuild
 * only flip the flag; holding drawables back is up to a derived class that reads it.
 */
#include "lighting/visibility/VisibilitySystem.h"

#include "lighting/LightingManager.h"
#include "mesh/drawable/DrawableObject.h"
#include "mesh/drawable/DrawableRegistry.h"
#include "mesh/drawable/RenderView.h"

VisibilitySystem::~VisibilitySystem() = default;

bool VisibilitySystem::BeginRebuild(ObjectDatabase&)
{
    mBatching = true;
    return true;
}

void VisibilitySystem::Rebuild(ObjectDatabase&)
{
    mBatching = false;
}

Box VisibilitySystem::GetDrawableBounds(DrawableObject* drawable)
{
    Box bounds = Box::Empty;
    drawable->GetBounds(bounds);
    return bounds;
}

bool VisibilitySystem::IsShown(const RenderView& view, DrawableObject* drawable)
{
    // A hidden drawable is rejected before any range test.
    if (!drawable->IsVisible())
    {
        return false;
    }
    return drawable->IsInVisibleRange(view.mViewVolume != nullptr ? view.mViewVolume->mOrigin : view.mEyePosition);
}

void VisibilitySystem::LightDrawable(RenderView& view, DrawableObject* drawable)
{
    if (view.mLightingManager != nullptr)
    {
        view.mLightingManager->LightDrawable(drawable);
    }
}

void VisibilitySystem::InstallRegistryHooks()
{
    // The lambdas capture nothing and receive the system as an argument, so the hooks are tied to
    // no instance and the virtual calls reach its own class.
    DrawableRegistryHooks hooks;
    hooks.mAdd = [](VisibilitySystem* system, DrawableObject* drawable) { system->Add(drawable); };
    hooks.mRemove = [](VisibilitySystem* system, DrawableObject* drawable) { system->Remove(drawable); };
    hooks.mBoundsChanged = [](VisibilitySystem* system, DrawableObject* drawable) { system->Update(drawable); };
    SetDrawableRegistryHooks(hooks);
}
