/*
 * Answers the AI weapon and carried weapon interfaces from public fields and constants, so that a
 * test sets up a situation by writing a field. TestAIWeapon reads its fields at the time of the
 * call, so a change shows in the next answer. TestCarriedWeapon ignores setup, ownership and frame
 * updates, and gives real answers only for its type and aim limits.
 */
#pragma once

#include "ai/bodies/AIWeaponInterface.h"
#include "core/object/ClassRegistration.h"
#include "entity/services/WeaponInstanceService.h"

#include <cstdint>

// An AI weapon whose answers the body tests set: its kind, clip and spare rounds, bursts and readiness, the weapon
// it counts as the same as, the actor weapon slot and fire mode the game hooks report, and its fire ray.
class TestAIWeapon : public AIWeaponInterface
{
public:
    TestAIWeapon() = default;
    // The fire mode is kept as a plain pointer that this class never deletes, so it stays the
    // caller's to manage.
    TestAIWeapon(int32_t slot, WeaponFunctionService* fireMode) : mSlot(slot), mFireMode(fireMode) {}

    // The match runs one way: setting mTwin on one weapon does not make the other report it back.
    // A test that needs both directions sets both fields.
    bool IsSameWeapon(const AIWeaponInterface* other) const override { return other == this || other == mTwin; }
    String GetName() const override { return "Test"; }
    int32_t GetAttackKind() const override { return mKind; }
    float GetMinRange() const override { return 1.0f; }
    float GetMaxRange() const override { return 10.0f; }
    float GetTypeWeight() const override { return 0.0f; }
    float GetWeaponFactor() const override { return 1.0f; }
    float GetClipFraction() const override { return mClip; }
    bool HasSpareAmmo() const override { return mSpare; }
    int32_t GetBurstCount() const override { return mBursts; }
    // Stays false whatever mClip and mSpare say, so emptying those two does not make the weapon
    // report itself out of ammunition.
    bool IsOutOfAmmo() const override { return false; }
    bool IsReadyToFire() const override { return mReady; }
    // Readiness and firing hang on the one flag, so the fake is always exactly one of the two and
    // cannot be idle but not ready.
    bool IsBusyFiring() const override { return !mReady; }
    float GetLastBurstTime() const override { return -1000.0f; }
    // Points into mRay, so the position agrees with the ray's origin, follows later writes to it
    // and is valid only while the weapon lives.
    const Vector3* GetFirePosition() const override { return &mRay.mOrigin; }
    const AIFireRay* GetFireRay() const override { return &mRay; }
    // Never finds a friend and leaves the reference as the caller passed it; only the count is
    // written.
    bool FindFriendInLineOfFire(const Vector3&, AIObjectRef&, int32_t& count) override
    {
        count = 0;
        return false;
    }
    bool IsShotBlocked(const Vector3&, int32_t& count) override
    {
        count = 0;
        return false;
    }

    int32_t mKind = kGun;
    float mClip = 1.0f;
    bool mSpare = true;
    int32_t mBursts = 0;
    bool mReady = true;
    // Only compared, never followed.
    const AIWeaponInterface* mTwin = nullptr;
    int32_t mSlot = -1;
    WeaponFunctionService* mFireMode = nullptr;
    AIFireRay mRay;
};

// A carried weapon of a settable type and aim limits (radians), for actors' weapon lists.
class TestCarriedWeapon : public WeaponInstanceService
{
    DROVMARK_DECLARE_CLASS(TestCarriedWeapon)

public:
    void Setup(CoreObject*, Entity*, ObjectDatabase*) override {}
    void SetOwner(Entity*) override {}
    CoreObject* GetResource() override { return nullptr; }
    int32_t GetWeaponType() override { return mType; }
    // Goes with the null from GetFireMode: with a count of 0, a loop over the fire modes never
    // asks for one.
    int GetFireModeCount() override { return 0; }
    WeaponFunctionService* GetFireMode(int) override { return nullptr; }
    const WeaponAnimationRecord* GetAnimationRecord(bool) override { return nullptr; }
    // Hands out the field itself, so a caller's changes to the limits stay in the fake.
    WeaponAimLimits& GetAimLimits() override { return mLimits; }
    float GetReloadTimer(int) override { return 0.0f; }
    void SetReloadTimer(int, float) override {}
    void SetVelocity(const Vector3&) override {}
    bool AttachToModel(Skeleton*, ModelSetBinding*) override { return false; }
    void UpdateFrames(const Matrix4x4&, const Vector3&, float, float, float) override {}

    int32_t mType = 6;
    WeaponAimLimits mLimits;
};
