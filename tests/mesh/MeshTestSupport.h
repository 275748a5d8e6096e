#pragma once

#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectReferenceTracker.h"
#include "mesh/drawable/DrawableRegistry.h"
#include "mesh/static/StaticMeshResources.h"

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

// Puts the regular mesh's own create function back, so that other tests make the plain class again.
class CreateFunctionGuard
{
public:
    CreateFunctionGuard()
    {
        RegularStaticMeshResource::StaticClassDescriptor.EnsureRegistered();
        mSaved = RegularStaticMeshResource::StaticClassDescriptor.GetCreateFunction();
    }
    ~CreateFunctionGuard()
    {
        ClassDescriptor& regular = RegularStaticMeshResource::StaticClassDescriptor;
        regular.SetCreateFunction(mSaved, regular.GetRttiNode());
    }

private:
    ClassDescriptor::CreateFunction mSaved;
};
