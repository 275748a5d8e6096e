#pragma once

#include "ai/bodies/AIWeaponInterface.h"
#include "base/containers/String.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"

#include <cstdint>

class Actor;
class WeaponFunctionInstance;
class WeaponFunctionResource;

// The game's AI weapon: one fire mode of a weapon an actor carries. It reads clip and spare rounds from that fire mode,
// fires from its muzzle while the fire mode belongs to the actor's current weapon (from the actor's eye otherwise),
// and paces automatic fire in bursts of burstMin plus a random 0 to burstExtra shots, drawn from the AI manager's
// generator. The base of the four AI weapon classes (gun, grenade, rocket, melee), which the weapon table makes by
// class name when an actor receives a weapon (AIWeaponTypes.h): the table binds each to its actor and fire mode and
// sets its ranges, bursts, button and turning flag. Neither the actor nor the fire mode is counted: the body's weapon
// list, which holds the only lasting reference, lets its interfaces go when the actor drops the weapon or is reset.
// Game time and draws come from the current AI manager; without one the time is 0 and a burst has no extra shots.
// Main thread only.
class AIWeaponInterfaceZor : public AIWeaponInterface
{
    DROVMARK_DECLARE_CLASS(AIWeaponInterfaceZor)

public:
    // Which control-state input fires it.
    enum FireButton : int32_t
    {
        kPrimaryButton = 0,
        kSecondaryButton = 1,
        kThirdButton = 2,
        // The weapon's slot goes into the weapon selection and the primary button fires it (hand grenades).
        kSelectAndPrimary = 3,
    };

    static constexpr float kDefaultWeaponFactor = 1.5f;
    static constexpr float kNoBurstYet = -1000.0f;

    AIWeaponInterfaceZor();

    // The actor and fire mode the interface drives, and its fire-mode name.
    void Bind(Actor* actor, WeaponFunctionInstance* fireMode, const String& name);

    bool IsSameWeapon(const AIWeaponInterface* other) const override { return other == this; }
    String GetName() const override { return mName; }
    // 0 for a negative minimum.
    float GetMinRange() const override;
    // A negative maximum reads as the fire mode's "Range".
    float GetMaxRange() const override;
    float GetWeaponFactor() const override { return mWeaponFactor; }
    // Clip over clip size, at most 1; 0 for a clip size below 1.
    float GetClipFraction() const override;
    // None of its own for a fire mode that shares the primary's rounds or never runs out.
    bool HasSpareAmmo() const override;
    int32_t GetBurstCount() const override { return mBurstCount; }
    bool IsOutOfAmmo() const override;
    bool IsReadyToFire() const override { return !IsBusyFiring(); }
    // The fire mode's firing test: its trigger held with a round in the clip, or a lock or charge under way.
    bool IsBusyFiring() const override;
    float GetLastBurstTime() const override { return mLastBurstTime; }
    // The muzzle while the fire mode is the first or second of the actor's current weapon, else the actor's eye.
    const Vector3* GetFirePosition() const override;
    const AIFireRay* GetFireRay() const override;

    // The trigger goes down: the burst's length is drawn (always one draw, whatever burstExtra); the extra shots.
    virtual int32_t StartBurst();
    // The burst is counted and stamped with the game time; the new count.
    virtual int32_t EndBurst();
    // While the trigger is held: true while the burst has shots to go and the clip a round; otherwise the burst is
    // counted and stamped, and false.
    virtual bool ContinueBurst();

    // The index in the actor's weapon list of the weapon that owns the fire mode; -1 when none does.
    int32_t GetWeaponSlot() const;

    // The builder's settings.
    void SetRanges(float minRange, float maxRange)
    {
        mMinRange = minRange;
        mMaxRange = maxRange;
    }
    void SetBurst(int32_t burstMin, int32_t burstExtra)
    {
        mBurstMin = burstMin;
        mBurstExtra = burstExtra;
    }
    void SetWeaponFactor(float factor) { mWeaponFactor = factor; }
    void SetFireButton(int32_t button) { mFireButton = button; }
    void SetAimsByTurning(bool turning) { mAimsByTurning = turning ? 1 : 0; }

    Actor* GetActor() const { return mActor; }
    WeaponFunctionInstance* GetFireMode() const { return mFireMode; }
    int32_t GetFireButton() const { return mFireButton; }
    bool AimsByTurning() const { return mAimsByTurning != 0; }
    int32_t GetBurstMin() const { return mBurstMin; }
    int32_t GetBurstExtra() const { return mBurstExtra; }
    int32_t GetBurstLength() const { return mBurstLength; }
    float GetRawMinRange() const { return mMinRange; }
    float GetRawMaxRange() const { return mMaxRange; }

    // The AI manager's game time, 0 without a manager.
    static float GetGameTime();

protected:
    WeaponFunctionResource* GetResource() const;
    // The weapon type of the fire mode's resource, 0 without one.
    int32_t GetWeaponType() const;
    // The fire mode is the first or second of the actor's current weapon.
    bool IsOnCurrentWeapon() const;
    // The actor's eye as its AI object reference gives it.
    const Vector3* GetViewPosition() const;
    const AIFireRay* GetViewRay() const;
    // The burst is over: counted and stamped.
    void CountBurst();

    String mName;
    float mMinRange = -1.0f;
    float mMaxRange = -1.0f;
    float mWeaponFactor = kDefaultWeaponFactor;
    int32_t mFireButton = kPrimaryButton;
    uint8_t mAimsByTurning = 0;
    Actor* mActor = nullptr;
    WeaponFunctionInstance* mFireMode = nullptr;
    int32_t mBurstMin = 1;
    int32_t mBurstExtra = 0;
    int32_t mBurstCount = 0;
    float mLastBurstTime = kNoBurstYet;
    int32_t mBurstStartShots = 0;
    // Read by ContinueBurst before any burst has started, so it starts at 0: no shots to go.
    int32_t mBurstLength = 0;

private:
    // What the fire position and ray answers point at, refreshed by each ask.
    mutable Vector3 mFirePosition;
    mutable AIFireRay mFireRay;
};
