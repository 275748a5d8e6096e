/*
 * Keeps the point a body should aim, shoot or look at, and tells whether the body points there
 * yet. An action stores the point with SetTarget, or with SetDirection, which takes angles from
 * the weapon's fire origin or the eye and ends in SetFromOrigin. Both routes stamp the game time,
 * from which the aim skills work out how far to lead the point by its velocity. SetBody has to
 * come before Activate, since a goal activated without the body, facet or weapon it needs switches
 * itself off.
 */
#include "ai/bodies/goals/AIBodyGoalTarget.h"

#include "ai/bodies/AIAngles.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/AIWeaponInterface.h"
#include "base/system/Report.h"

#include <cmath>

DROVMARK_DEFINE_ABSTRACT_CLASS(AIBodyGoalTarget, AIBodyGoal) {}

DROVMARK_DEFINE_CLASS(AIBodyGoalAimAt, AIBodyGoalTarget) {}

DROVMARK_DEFINE_CLASS(AIBodyGoalAttack, AIBodyGoalTarget) {}

DROVMARK_DEFINE_CLASS(AIBodyGoalLookAt, AIBodyGoalTarget) {}

DROVMARK_DEFINE_CLASS(AIBodyGoalListen, AIBodyGoalLookAt) {}

namespace
{

AIWeaponInterface* CurrentWeaponOf(AIBodyInterface* body)
{
    AIBodyWeaponFacet* weapons = body != nullptr ? body->GetWeaponFacet() : nullptr;
    return weapons != nullptr ? weapons->GetCurrentWeapon() : nullptr;
}

bool IsFinite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Heading and pitch are tested separately, so the accepted region is a square of angles and not a
// cone. The wrapping matters at the seam: headings 0.05 and 6.25 are 6.2 apart as plain numbers
// but only about 0.083 round the circle.
bool WithinTolerance(float wantedHeading, float wantedPitch, float heading, float pitch, float tolerance)
{
    return std::fabs(AIAngles::WrapDifference(wantedHeading - heading)) <= tolerance &&
           std::fabs(AIAngles::WrapDifference(wantedPitch - pitch)) <= tolerance;
}

} // namespace

void AIBodyGoalTarget::SetBody(AIBodyInterface* body)
{
    mBody = body;
}

void AIBodyGoalTarget::Activate()
{
    mDone = false;
    if (mBody == nullptr)
    {
        mActive = false;
    }
}

void AIBodyGoalTarget::SetTarget(const Vector3& position, const Vector3& velocity, float radius)
{
    // Checked before the first write, so a refused call leaves position, velocity, radius and time
    // still belonging together.
    if (!IsFinite(position) || !IsFinite(velocity) || !std::isfinite(radius))
    {
        ReportUnder("AI", "%s: a target that is not a number refused, the last one kept",
                    GetClassDescriptor()->GetName().GetText());
        return;
    }
    mTargetPosition = position;
    mTargetVelocity = velocity;
    mTargetRadius = radius;
    mTargetTime = GetAIGameTime();
    if (mBody == nullptr)
    {
        return;
    }
    const AIObjectRef self = mBody->GetObjectRef();
    const AIObjectInterface& answers = self.Answers();
    // The limit applies to the squared length, so it catches points within 1e-6 of the view point.
    if ((answers.GetViewPosition(self.mObject) - mTargetPosition).LengthSquared() <= 1e-12f)
    {
        mTargetPosition = mTargetPosition + answers.GetViewDirection(self.mObject) * 0.01f;
    }
}

float AIBodyGoalTarget::GetAngleTolerance(const Vector3& origin) const
{
    // A radius of 1 at distance 10 gives about 0.1 radians, and the angle widens as the origin
    // comes nearer. At distance 0 a positive radius gives a quarter turn, with no division by
    // zero.
    return std::atan2(mTargetRadius, (mTargetPosition - origin).Length());
}

void AIBodyGoalTarget::SetFromOrigin(const Vector3& origin, float heading, float pitch, float distance, float coneAngle)
{
    const Vector3 target = origin + AIAngles::DirectionOf(heading, pitch) * distance;
    // The inverse of GetAngleTolerance for the same origin: distance 10 and cone 0.1 give a radius
    // of 1.003, and atan2(1.003, 10) is 0.1 again.
    const float radius = distance * std::tan(coneAngle);
    if (!IsFinite(target) || !std::isfinite(radius))
    {
        ReportUnder("AI", "%s: a direction that is not a number refused, the last target kept",
                    GetClassDescriptor()->GetName().GetText());
        return;
    }
    mTargetPosition = target;
    mTargetRadius = radius;
    // A velocity left over from an earlier SetTarget would make the skills lead the new point away
    // from the wanted direction.
    mTargetVelocity = Vector3();
    mTargetTime = GetAIGameTime();
}

void AIBodyGoalAimAt::Activate()
{
    AIBodyGoalTarget::Activate();
    if (mBody != nullptr && mBody->GetWeaponFacet() == nullptr)
    {
        mActive = false;
    }
}

bool AIBodyGoalAimAt::IsDone() const
{
    return false;
}

void AIBodyGoalAimAt::SetDirection(float heading, float pitch, float distance, float coneAngle)
{
    if (const AIWeaponInterface* weapon = CurrentWeaponOf(mBody))
    {
        if (const AIFireRay* ray = weapon->GetFireRay())
        {
            SetFromOrigin(ray->mOrigin, heading, pitch, distance, coneAngle);
        }
    }
}

bool AIBodyGoalAimAt::IsOnTarget() const
{
    AIBodyWeaponFacet* weapons = mBody != nullptr ? mBody->GetWeaponFacet() : nullptr;
    const AIWeaponInterface* weapon = weapons != nullptr ? weapons->GetCurrentWeapon() : nullptr;
    const AIFireRay* ray = weapon != nullptr ? weapon->GetFireRay() : nullptr;
    float heading = 0.0f;
    float pitch = 0.0f;
    // The stored point is tested without any lead, while the aim skill steers at the led one. The
    // null ray test comes first because it also covers a missing weapon or facet.
    if (ray == nullptr || !weapon->ComputeAim(mTargetPosition, heading, pitch))
    {
        return false;
    }
    return WithinTolerance(heading, pitch, weapons->GetAimHeading(), weapons->GetAbsoluteAimPitch(),
                           GetAngleTolerance(ray->mOrigin));
}

void AIBodyGoalAttack::Activate()
{
    mDone = false;
    if (const AIWeaponInterface* weapon = CurrentWeaponOf(mBody))
    {
        // The baseline for IsDone: with 7 stored here, a later count of 8 completes the goal.
        mShotCount = weapon->GetBurstCount();
    }
    else
    {
        mActive = false;
    }
}

bool AIBodyGoalAttack::IsDone() const
{
    const AIWeaponInterface* weapon = CurrentWeaponOf(mBody);
    // Losing the weapon completes the goal too, so an action that polls it does not wait for a
    // shot that cannot come.
    return weapon == nullptr || weapon->GetBurstCount() != mShotCount;
}

void AIBodyGoalAttack::SetDirection(float heading, float pitch, float distance, float coneAngle)
{
    if (const AIWeaponInterface* weapon = CurrentWeaponOf(mBody))
    {
        if (const AIFireRay* ray = weapon->GetFireRay())
        {
            SetFromOrigin(ray->mOrigin, heading, pitch, distance, coneAngle);
        }
    }
}

void AIBodyGoalLookAt::Activate()
{
    mDone = false;
    if (mBody == nullptr || mBody->GetLookFacet() == nullptr)
    {
        mActive = false;
    }
}

bool AIBodyGoalLookAt::IsDone() const
{
    return false;
}

void AIBodyGoalLookAt::SetDirection(float heading, float pitch, float distance, float coneAngle)
{
    if (const AIBodyLookFacet* look = mBody != nullptr ? mBody->GetLookFacet() : nullptr)
    {
        SetFromOrigin(look->GetEyePosition(), heading, pitch, distance, coneAngle);
    }
}

bool AIBodyGoalLookAt::IsLookingAt() const
{
    const AIBodyLookFacet* look = mBody != nullptr ? mBody->GetLookFacet() : nullptr;
    if (look == nullptr)
    {
        return false;
    }
    const Vector3 eye = look->GetEyePosition();
    Vector3 direction = mTargetPosition - eye;
    // The negated comparison refuses a NaN length as well as a zero one, before Normalise needs a
    // usable length.
    if (!(direction.LengthSquared() > 0.0f))
    {
        return false;
    }
    direction.Normalise();
    return WithinTolerance(AIAngles::HeadingOf(direction), AIAngles::PitchOf(direction), look->GetLookHeading(),
                           look->GetLookPitch(), GetAngleTolerance(eye));
}
