/*
 * Works out what follows from a weapon's virtual answers: the radio signal from its attack kind,
 * the aim angles from its fire ray, and distance and range from its fire position and limits.
 * Nothing is stored; each call asks the derived weapon again.
 */
#include "ai/bodies/AIWeaponInterface.h"

#include "ai/bodies/AIAngles.h"

#include <algorithm>
#include <cmath>

DROVMARK_DEFINE_ABSTRACT_CLASS(AIWeaponInterface, CoreObject) {}

String AIWeaponInterface::GetAttackSignal() const
{
    switch (GetAttackKind())
    {
        case kCloseCombat:
            return "msg_close_combat_attack";
        case kExplosive:
            return "msg_frag_out";
        default:
            return "msg_battle_cry";
    }
}

bool AIWeaponInterface::ComputeAim(const Vector3& target, float& heading, float& pitch) const
{
    const AIFireRay* ray = GetFireRay();
    if (ray == nullptr)
    {
        return false;
    }
    Vector3 direction = target - ray->mOrigin;
    // A target at the origin gives no direction; aiming from it would spread NaN into the control state.
    if (!(direction.LengthSquared() > 0.0f) || !std::isfinite(direction.LengthSquared()))
    {
        return false;
    }
    direction.Normalise();
    heading = AIAngles::HeadingOf(direction);
    pitch = AIAngles::PitchOf(direction);
    return true;
}

float AIWeaponInterface::GetDistanceTo(const AIObjectRef& target) const
{
    const Vector3* origin = GetFirePosition();
    // Without a fire position the distance is 0, which IsInRange rejects whenever the minimum
    // range is above 0.
    if (origin == nullptr)
    {
        return 0.0f;
    }
    const AIObjectInterface& answers = target.Answers();
    const Vector3 d = *origin - answers.GetPosition(target.mObject);
    // The weapon is lower than the target's base, so the distance runs to the base point itself.
    if (d.z < 0.0f)
    {
        return d.Length();
    }
    const float height = answers.GetHeight(target.mObject);
    // Above the top the distance runs to the top's centre: d = (3, 0, 6) and height 2 give (3, 0,
    // 4), so 5.
    if (height < d.z)
    {
        return Vector3(d.x, d.y, d.z - height).Length();
    }
    // Level with the target only the horizontal gap counts: d = (3, 4, 1) and radius 0.5 give 4.5,
    // and a weapon inside the radius gives 0.
    return std::max(0.0f, std::sqrt(d.x * d.x + d.y * d.y) - answers.GetRadius(target.mObject));
}

bool AIWeaponInterface::IsInRange(float distance) const
{
    return GetMinRange() <= distance && distance <= GetMaxRange();
}
