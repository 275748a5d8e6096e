/*
 * Aims a projectile along a ballistic arc and checks that arc for obstacles. The blocked test gets
 * its pitch from ComputeAim and passes it to TraceArc, which follows the arc in straight pieces;
 * both start from GetFirePosition, so the traced arc is the aimed one. The friend check looks at
 * the blast area around the target instead of the arc.
 */
#include "ai/bodies/weapons/AIWeaponGrenade.h"

#include "ai/bodies/AIAngles.h"
#include "ai/bodies/weapons/AIWeaponQueries.h"
#include "ai/squads/AIAimingGeometry.h"
#include "core/world/CollisionInterface.h"
#include "weapons/WeaponFunctionInstance.h"
#include "weapons/WeaponFunctionResource.h"

#include <algorithm>
#include <cmath>

namespace
{

float HorizontalLength(const Vector3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

} // namespace

DROVMARK_DEFINE_CLASS(AIWeaponGrenade, AIWeaponInterfaceZor) {}

bool ComputeLaunchAngles(const Vector3& origin, const Vector3& target, float speed, float gravity, float& steep,
                         float& flat)
{
    // The arcs are the squads' aiming geometry; a weapon takes only finite answers.
    float first = 0.0f;
    float second = 0.0f;
    // Written as !(speed > 0) so that NaN is refused along with zero and negative speeds. The
    // caller's angles are set only on success.
    if (!(speed > 0.0f) || !SolveLaunchAngles(origin, target, first, second, speed, gravity) || !std::isfinite(first) ||
        !std::isfinite(second))
    {
        return false;
    }
    steep = first;
    flat = second;
    return true;
}

const Vector3* AIWeaponGrenade::GetFirePosition() const
{
    // GetFireRay makes the same choice; the two must test the same button, or position and ray
    // would come from different sources.
    return mFireButton == kSelectAndPrimary ? GetViewPosition() : AIWeaponInterfaceZor::GetFirePosition();
}

const AIFireRay* AIWeaponGrenade::GetFireRay() const
{
    return mFireButton == kSelectAndPrimary ? GetViewRay() : AIWeaponInterfaceZor::GetFireRay();
}

bool AIWeaponGrenade::ComputeAim(const Vector3& target, float& heading, float& pitch) const
{
    const WeaponFunctionResource* resource = GetResource();
    const float speed = resource != nullptr ? resource->mSpeed : 0.0f;
    const float gravity = AIWeaponQueries::GetProjectileValues(resource).mGravity;
    const Vector3 origin = *GetFirePosition();
    float steep = 0.0f;
    float flat = 0.0f;
    if (!ComputeLaunchAngles(origin, target, speed, gravity, steep, flat))
    {
        return false;
    }
    const Vector3 offset = target - origin;
    heading = AIAngles::HeadingOf(Vector3(offset.x, offset.y, 0.0f));
    // The smaller pitch is the lower arc, whichever order the solver returns them in.
    pitch = std::min(steep, flat);
    return true;
}

bool AIWeaponGrenade::FindFriendInLineOfFire(const Vector3& target, AIObjectRef& friendRef, int32_t& queryCount)
{
    queryCount = 0;
    const float radius = AIWeaponQueries::GetProjectileValues(GetResource()).mExplosionRange + kFriendMargin;
    return AIWeaponQueries::FindFriendNearTarget(mActor, target, radius, true, friendRef);
}

bool AIWeaponGrenade::TraceArc(const Vector3& target, float pitch, Vector3& hitPoint, int32_t& queryCount) const
{
    queryCount = 0;
    const Vector3 origin = *GetFirePosition();
    const Vector3 offset = target - origin;
    const float distance = HorizontalLength(offset);
    // Protects the divisions by distance below, and rejects NaN as well.
    if (!(distance >= AIWeaponQueries::kNoDistance))
    {
        return false;
    }
    const WeaponFunctionResource* resource = GetResource();
    const float speed = resource != nullptr ? resource->mSpeed : 0.0f;
    const float gravity = AIWeaponQueries::GetProjectileValues(resource).mGravity;
    const float ux = offset.x / distance;
    const float uy = offset.y / distance;
    const float horizontal = speed * std::cos(pitch);
    const float vertical = speed * std::sin(pitch);
    const float flight = distance / horizontal;
    // Zero speed makes the flight infinite and a pitch beyond the vertical makes it negative;
    // neither can be cut into pieces.
    if (!(flight > 0.0f) || !std::isfinite(flight))
    {
        return false;
    }
    const float step = flight / float(kArcSteps);
    const CollisionFilter filter(AIWeaponQueries::kWeaponGroup);
    Vector3 previous = origin;
    // Counted in whole pieces, the last one at the flight's end: summed steps could fall short of it by a rounding.
    for (int piece = 1; piece <= kArcSteps; ++piece)
    {
        const float t = piece == kArcSteps ? flight : step * float(piece);
        // Gravity is added, so a falling arc needs it negative. Speed 20 at 30 degrees with
        // gravity -10 starts with 10 upward: 5 above the origin after 1 s, level with it again
        // after 2 s.
        const Vector3 point(origin.x + ux * horizontal * t, origin.y + uy * horizontal * t,
                            origin.z + (vertical + 0.5f * gravity * t) * t);
        ++queryCount;
        AIWeaponQueries::LineHit hit;
        if (AIWeaponQueries::FindFirstHit(previous, point, filter, hit))
        {
            hitPoint = hit.mPoint;
            return true;
        }
        previous = point;
    }
    return false;
}

bool AIWeaponGrenade::IsShotBlocked(const Vector3& target, int32_t& queryCount)
{
    queryCount = 0;
    float heading = 0.0f;
    float pitch = 0.0f;
    if (!ComputeAim(target, heading, pitch))
    {
        // False here means that no arc was found, not that the target can be reached; ComputeAim
        // tells the two apart.
        return false;
    }
    Vector3 hitPoint;
    if (!TraceArc(target, pitch, hitPoint, queryCount))
    {
        return false;
    }
    // A hit close enough for the blast to reach the target does not block: with a range of 5, a
    // hit 3 away passes and one 7 away blocks.
    return (hitPoint - target).Length() > AIWeaponQueries::GetProjectileValues(GetResource()).mExplosionRange;
}
