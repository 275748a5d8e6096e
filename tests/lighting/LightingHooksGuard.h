#pragma once

#include "mesh/decal/DecalInstance.h"
#include "mesh/drawable/DrawableRegistry.h"
#include "mesh/static/StaticMeshResources.h"
#include "tests/support/RenderHooksGuard.h"

// What the lighting library's registration (lighting/LightingLibrary.h) installs, as the guard found it: the
// renderer's hooks, the regular static mesh's create function, the drawable registry's hooks and the decals' light
// colour. A test that registers the lighting library holds one.
class LightingHooksGuard
{
public:
    LightingHooksGuard()
        : mDrawables(SetDrawableRegistryHooks({})), mDecalLight(DecalInstance::SetLightColourHook(nullptr))
    {
        SetDrawableRegistryHooks(mDrawables);
        DecalInstance::SetLightColourHook(mDecalLight);
        RegularStaticMeshResource::StaticClassDescriptor.EnsureRegistered();
        mStaticCreate = RegularStaticMeshResource::StaticClassDescriptor.GetCreateFunction();
    }
    ~LightingHooksGuard()
    {
        ClassDescriptor& regular = RegularStaticMeshResource::StaticClassDescriptor;
        regular.SetCreateFunction(mStaticCreate, regular.GetRttiNode());
        DecalInstance::SetLightColourHook(mDecalLight);
        SetDrawableRegistryHooks(mDrawables);
    }
    LightingHooksGuard(const LightingHooksGuard&) = delete;
    LightingHooksGuard& operator=(const LightingHooksGuard&) = delete;

private:
    RenderHooksGuard mRenderHooks;
    DrawableRegistryHooks mDrawables;
    DecalInstance::LightColourHook mDecalLight;
    ClassDescriptor::CreateFunction mStaticCreate;
};
