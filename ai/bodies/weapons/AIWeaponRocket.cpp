/*
 * Answers two questions before an explosive is fired: would the blast reach a friend, and does a
 * surface stop the rocket too far from the target. Both measure against the explosion range of the
 * fire mode's projectile, looked up on every call. AIWeaponQueries does the searching in the
 * world.
 */
#include "ai/bodies/weapons/AIWeaponRocket.h"

#include "ai/bodies/weapons/AIWeaponQueries.h"
#include "core/world/CollisionInterface.h"

#include <cmath>

DROVMARK_DEFINE_CLASS(AIWeaponRocket, AIWeaponInterfaceZor) {}

bool AIWeaponRocket::FindFriendInLineOfFire(const Vector3& target, AIObjectRef& friendRef, int32_t& queryCount)
{
    queryCount = 0;
    const float radius = AIWeaponQueries::GetProjectileValues(GetResource()).mExplosionRange + kFriendMargin;
    return AIWeaponQueries::FindFriendNearTarget(mActor, target, radius, false, friendRef);
}

bool AIWeaponRocket::IsSegmentBlocked(const Vector3& from, const Vector3& to) const
{
    const CollisionFilter filter(AIWeaponQueries::kWeaponGroup);
    AIWeaponQueries::LineHit hit;
    if (!AIWeaponQueries::FindFirstHit(from, to, filter, hit))
    {
        return false;
    }
    return (hit.mPoint - to).Length() > AIWeaponQueries::GetProjectileValues(GetResource()).mExplosionRange;
}

bool AIWeaponRocket::IsShotBlocked(const Vector3& target, int32_t& queryCount)
{
    queryCount = 0;
    const Vector3 origin = *GetFirePosition();
    Vector3 direction = target - origin;
    // Written as a negation so that a length that is not a number also ends here, before
    // Normalise.
    if (!(direction.Length() >= AIWeaponQueries::kNoDistance))
    {
        return false;
    }
    direction.Normalise();
    // Either form is perpendicular to the direction; taking the larger of y and z keeps the vector
    // from vanishing when the direction runs along an axis.
    Vector3 side = std::fabs(direction.y) < std::fabs(direction.z) ? Vector3(-direction.z, 0.0f, direction.x)
                                                                   : Vector3(-direction.y, direction.x, 0.0f);
    side.Normalise();
    const Vector3 up = Vector3::Cross(side, direction);
    const Vector3 offsets[] = {
        up * kBodyOffset,
        side * kBodyOffset - up * kBodyOffset,
        side * -kBodyOffset - up * kBodyOffset,
    };
    for (const Vector3& offset : offsets)
    {
        // Counts the lines really cast: 1 if the first is blocked, 3 for a clear shot.
        ++queryCount;
        if (IsSegmentBlocked(origin + offset, target + offset))
        {
            return true;
        }
    }
    return false;
}
