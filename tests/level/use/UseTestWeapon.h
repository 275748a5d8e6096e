/*
 * Gives tests a weapon whose type, resource and aim limits are plain public fields, and answers
 * the rest of the weapon interface with zeros, nulls and empty bodies. A test sets the fields
 * directly and the getters hand them out.
 */
#pragma once

#include "base/containers/Counted.h"
#include "core/object/ClassRegistration.h"
#include "entity/services/WeaponInstanceService.h"

#include <cstdint>

// A carried weapon of a type, named after its resource, with aim limits the use actions change and restore.
class UseTestWeapon : public WeaponInstanceService
{
    DROVMARK_DECLARE_CLASS(UseTestWeapon)

public:
    void Setup(CoreObject*, Entity*, ObjectDatabase*) override {}
    void SetOwner(Entity*) override {}
    CoreObject* GetResource() override { return mResource.Get(); }
    int32_t GetWeaponType() override { return mType; }
    int GetFireModeCount() override { return 0; }
    WeaponFunctionService* GetFireMode(int) override { return nullptr; }
    const WeaponAnimationRecord* GetAnimationRecord(bool) override { return nullptr; }
    // Hands out the member itself by reference, so a limit changed through it stays changed in
    // mLimits until it is set back.
    WeaponAimLimits& GetAimLimits() override { return mLimits; }
    float GetReloadTimer(int) override { return 0.0f; }
    void SetReloadTimer(int, float) override {}
    void SetVelocity(const Vector3&) override {}
    bool AttachToModel(Skeleton*, ModelSetBinding*) override { return false; }
    void UpdateFrames(const Matrix4x4&, const Vector3&, float, float, float) override {}

    int32_t mType = 0;
    Counted<CoreObject> mResource;
    WeaponAimLimits mLimits;
};
