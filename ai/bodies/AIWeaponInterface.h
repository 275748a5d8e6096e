#pragma once

#include "base/containers/String.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "entity/services/AIObjectRef.h"

#include <cstdint>

// The line a shot leaves along: where it starts and its unit direction.
struct AIFireRay
{
    Vector3 mOrigin;
    Vector3 mDirection;
};

// One fire mode of one weapon of one actor as the AI sees it: its kind, ranges and weights, its ammunition, whether
// it is busy, where it fires from and whether a shot at a point would hit a friend or be blocked. The game's weapon
// facet makes one per usable fire mode and holds it, counted, in its list. The operations keep their fixed order
// (the game's interface appends its burst operations after them). Main thread only.
class AIWeaponInterface : public CoreObject
{
    DROVMARK_DECLARE_CLASS(AIWeaponInterface)

public:
    // The kinds GetAttackKind answers.
    enum AttackKind : int32_t
    {
        kCloseCombat = 0,
        kGun = 1,
        kExplosive = 2,
    };

    virtual bool IsSameWeapon(const AIWeaponInterface* other) const = 0; // 1
    // 2: the fire-mode name, which is also the object's name.
    String GetName() const override = 0;
    virtual int32_t GetAttackKind() const = 0; // 3
    virtual float GetMinRange() const = 0;     // 4: metres
    virtual float GetMaxRange() const = 0;     // 5
    virtual float GetTypeWeight() const = 0;   // 6: fixed per weapon type
    virtual float GetWeaponFactor() const = 0; // 7: set when the interface is made
    // The radio signal the attacker sends: "msg_close_combat_attack", "msg_frag_out" or "msg_battle_cry".
    virtual String GetAttackSignal() const;             // 8
    virtual float GetClipFraction() const = 0;          // 9: 0 to 1
    virtual bool HasSpareAmmo() const = 0;              // 10
    virtual int32_t GetBurstCount() const = 0;          // 11: bursts or blows finished so far
    virtual bool IsOutOfAmmo() const = 0;               // 12
    virtual bool IsReadyToFire() const = 0;             // 13: not busy firing
    virtual bool IsBusyFiring() const = 0;              // 14: a shot, burst or blow under way
    virtual float GetLastBurstTime() const = 0;         // 15: game time
    virtual const Vector3* GetFirePosition() const = 0; // 16
    virtual const AIFireRay* GetFireRay() const = 0;    // 17: its origin is the aim origin
    // The heading (0 along +y, growing towards -x, in [0, 2pi)) and pitch that point the fire ray's origin at the
    // target; false when the weapon cannot aim there.
    virtual bool ComputeAim(const Vector3& target, float& heading, float& pitch) const; // 18
    // True when a non-hostile object would be hit by a shot at the target; the friend and the number of collision
    // queries made come out.
    virtual bool FindFriendInLineOfFire(const Vector3& target, AIObjectRef& friendRef, int32_t& queryCount) = 0; // 19
    // True when the shot would not reach the target.
    virtual bool IsShotBlocked(const Vector3& target, int32_t& queryCount) = 0; // 20

    // The distance from the fire position to the target's vertical cylinder (its position the base, with its height
    // and radius); never below 0.
    float GetDistanceTo(const AIObjectRef& target) const;
    // GetMinRange <= distance <= GetMaxRange.
    bool IsInRange(float distance) const;

protected:
    AIWeaponInterface() = default;
};
