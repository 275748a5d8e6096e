#pragma once

#include "ai/bodies/weapons/AIWeaponInterfaceZor.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "entity/services/AIObjectRef.h"

#include <cstdint>

// Whether the object, led by its motion, lies inside the cone-shaped corridor of a shot from the origin along the unit
// direction, out to the distance, with the half angle in radians. The object is its reference's cylinder (position at
// its base, height, radius), moved on by half its velocity across the line of fire (relative to the shooter's) and
// widened by all of it. The corridor is never narrower than 0.25 m (near the muzzle), and beyond that at most three
// radii of the object.
bool IsInFireCorridor(const AIObjectRef& object, const Vector3& origin, const Vector3& shooterVelocity,
                      const Vector3& direction, float maxDistance, float halfAngle);

// Bullets along a straight line. Its weight for weapon choice comes from the fire mode's weapon type; a friend is any
// live actor the AI sees, not hostile to the shooter, inside the shot's 15-degree corridor (the crew of the shooter's
// own vehicle and, for a rider, vehicles themselves never count); a shot is blocked by the first surface on the line
// whose material stops its ammunition ("Blocks bullets", or "Blocks projectiles" for launched ammunition).
class AIWeaponGun : public AIWeaponInterfaceZor
{
    DROVMARK_DECLARE_CLASS(AIWeaponGun)

public:
    // The corridor's half angle: 15 degrees.
    static constexpr float kCorridorHalfAngle = 0.2617994f;

    int32_t GetAttackKind() const override { return kGun; }
    float GetTypeWeight() const override;
    bool FindFriendInLineOfFire(const Vector3& target, AIObjectRef& friendRef, int32_t& queryCount) override;
    // One line query with the weapons' group, passing by objects of the gun's excluded group.
    bool IsShotBlocked(const Vector3& target, int32_t& queryCount) override;

    // The weight of a weapon type for the gun and melee classes: 0.2 pistols, 0.4 rifles and the like, 0.6 the heavy
    // machine gun and the power claw, 0 any other.
    static float GetTypeWeightOf(int32_t weaponType);
};

// Blows: close combat from the actor's eye, never out of ammunition, each blow busy for one second of game time from
// its start. Never blocked; its friends are the gun's.
class AIWeaponMelee : public AIWeaponGun
{
    DROVMARK_DECLARE_CLASS(AIWeaponMelee)

public:
    static constexpr float kBlowSeconds = 1.0f;

    int32_t GetAttackKind() const override { return kCloseCombat; }
    float GetClipFraction() const override { return 1.0f; }
    bool HasSpareAmmo() const override { return true; }
    bool IsOutOfAmmo() const override { return false; }
    bool IsBusyFiring() const override;
    const Vector3* GetFirePosition() const override { return GetViewPosition(); }
    const AIFireRay* GetFireRay() const override { return GetViewRay(); }
    bool IsShotBlocked(const Vector3& target, int32_t& queryCount) override;
    // The blow starts now; nothing is drawn: 0.
    int32_t StartBurst() override;
    // True while the blow lasts; then it is counted, and false.
    bool ContinueBurst() override;

    float GetBlowStartTime() const { return mBlowStartTime; }

private:
    float mBlowStartTime = 0.0f;
};
