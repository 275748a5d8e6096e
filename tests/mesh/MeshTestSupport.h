#pragma once

#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectReferenceTracker.h"
#include "mesh/drawable/DrawableRegistry.h"

// The object model's process-wide state and the drawable registry hooks as a mesh test should find and leave them:
// the current-world record and the hooks as the guard found them, the class registry and the reference tracker empty
// at both ends.
class MeshWorldStateGuard
{
public:
    MeshWorldStateGuard() : mSaved(gGlobalContext), mHooks(SetDrawableRegistryHooks({}))
    {
        SetDrawableRegistryHooks(mHooks);
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
    }
    ~MeshWorldStateGuard()
    {
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
        SetDrawableRegistryHooks(mHooks);
        gGlobalContext.Assign(mSaved);
    }
    MeshWorldStateGuard(const MeshWorldStateGuard&) = delete;
    MeshWorldStateGuard& operator=(const MeshWorldStateGuard&) = delete;

private:
    GlobalContext mSaved;
    DrawableRegistryHooks mHooks;
};
