#pragma once

#include "ai/bodies/weapons/AIWeaponInterfaceZor.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"

#include <cstdint>

// Both launch angles (radians above the horizontal; under a downward gravity the steep one first) at which a projectile
// leaving the origin at the speed reaches the target under the signed gravity (negative downwards); false when the
// speed is not positive or the target is out of reach, and the angles are then left alone.
bool ComputeLaunchAngles(const Vector3& origin, const Vector3& target, float speed, float gravity, float& steep,
                         float& flat);

// Thrown or launched explosives that fly a ballistic arc: aimed along the flat one of the two arcs that reach the
// target at the fire mode's speed under its projectile's gravity, blocked when the arc meets a surface farther than the
// explosion's range from the target, and dangerous to every friend of the shooter within that range (and 2 m more) of
// the target. A hand grenade (the select-and-fire button) leaves from the actor's eye.
class AIWeaponGrenade : public AIWeaponInterfaceZor
{
    DROVMARK_DECLARE_CLASS(AIWeaponGrenade)

public:
    static constexpr float kTypeWeight = 0.6f;
    // The room around the explosion's range in which friends count.
    static constexpr float kFriendMargin = 2.0f;
    // The arc is traced in this many straight pieces.
    static constexpr int kArcSteps = 6;

    int32_t GetAttackKind() const override { return kExplosive; }
    float GetTypeWeight() const override { return kTypeWeight; }
    const Vector3* GetFirePosition() const override;
    const AIFireRay* GetFireRay() const override;
    // Heading towards the target and the flat arc's pitch; false, the outputs untouched, when no arc reaches it.
    bool ComputeAim(const Vector3& target, float& heading, float& pitch) const override;
    bool FindFriendInLineOfFire(const Vector3& target, AIObjectRef& friendRef, int32_t& queryCount) override;
    // Not blocked when no arc reaches the target (the range test keeps such shots from being taken).
    bool IsShotBlocked(const Vector3& target, int32_t& queryCount) override;

    // The arc at the pitch from the fire position towards the target, traced piece by piece until its first hit (each
    // piece one line query, counted): whether it hit, and where.
    bool TraceArc(const Vector3& target, float pitch, Vector3& hitPoint, int32_t& queryCount) const;
};
