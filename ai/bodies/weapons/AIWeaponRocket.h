#pragma once

#include "ai/bodies/weapons/AIWeaponInterfaceZor.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"

#include <cstdint>

// Explosives that fly straight (missiles, the tank's cannon). The rocket's body is not a point: a shot is blocked when
// any of three lines 0.1 m about the line of fire (above it, and below it to either side) meets a surface farther than
// the explosion's range from where that line ends. A friend is any live actor not hostile to the shooter within the
// explosion's range (and 2 m more) of the target, whatever the AI sees of it.
class AIWeaponRocket : public AIWeaponInterfaceZor
{
    DROVMARK_DECLARE_CLASS(AIWeaponRocket)

public:
    static constexpr float kTypeWeight = 0.6f;
    static constexpr float kFriendMargin = 2.0f;
    // How far the three lines lie from the line of fire, along each of its two axes.
    static constexpr float kBodyOffset = 0.1f;

    int32_t GetAttackKind() const override { return kExplosive; }
    float GetTypeWeight() const override { return kTypeWeight; }
    bool FindFriendInLineOfFire(const Vector3& target, AIObjectRef& friendRef, int32_t& queryCount) override;
    bool IsShotBlocked(const Vector3& target, int32_t& queryCount) override;

    // One line query: blocked when it hits farther than the explosion's range from the segment's end.
    bool IsSegmentBlocked(const Vector3& from, const Vector3& to) const;
};
