// The actor's aim within its limits, and the points of its body that others aim at and look for.
#include "entity/actor/Actor.h"

#include "base/math/Matrix.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/control/ControlState.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// The remainder of a turn keeping the angle's sign, then brought into [-pi, pi].
float WrapSigned(float angle)
{
    float wrapped = std::fmod(angle, kTwoPi);
    if (wrapped > kPi)
    {
        wrapped -= kTwoPi;
    }
    else if (wrapped < -kPi)
    {
        wrapped += kTwoPi;
    }
    return wrapped;
}

} // namespace

void Actor::SetAimHeading(float heading)
{
    float minimum = 0.0f;
    float maximum = 0.0f;
    GetAimHeadingRange(minimum, maximum);
    const bool narrowerThanATurn = minimum > -kPi || maximum < kPi;
    mAimHeading = minimum != maximum && narrowerThanATurn ? std::clamp(heading, minimum, maximum) : WrapSigned(heading);
}

void Actor::SetAimPitch(float pitch)
{
    float minimum = 0.0f;
    float maximum = 0.0f;
    GetAimPitchRange(minimum, maximum);
    mAimPitch = minimum != maximum ? std::clamp(pitch, minimum, maximum) : WrapSigned(pitch);
}

void Actor::UpdateAim(const ControlState& control, float dt)
{
    float headingChange = 0.0f;
    float pitchChange = 0.0f;
    if (control.mAbsoluteAim != 0)
    {
        headingChange = control.mYawInput - mAimHeading;
        pitchChange = control.mPitchInput - mAimPitch;
    }
    else
    {
        headingChange = control.mYawInput * GetMaxAimHeadingSpeed() * dt;
        pitchChange = control.mPitchInput * GetMaxAimPitchSpeed() * dt;
    }
    SetAimHeading(mAimHeading + headingChange);
    SetAimPitch(mAimPitch + pitchChange);
}

namespace
{

// The listed bone of the binding's slot in the current pose, carried into the world by the actor's transform. The
// binding keeps no offset of its own to add to the bone's translation.
Vector3 ListedBonePosition(ModelSetBinding& binding, int32_t slot, const Matrix4x4& world)
{
    const int bone = slot >= 0 && slot < binding.GetBoneCount() ? int(binding.GetListedBone(slot)) : -1;
    return world.TransformPoint(binding.GetBoneMatrix(bone).GetTranslation());
}

} // namespace

Vector3 Actor::GetTargetPointPosition(int index)
{
    ModelSetBinding* binding = GetBinding();
    if (index < 0 || index >= mTargetPoints.GetCount() || binding == nullptr)
    {
        return GetPosition();
    }
    return ListedBonePosition(*binding, mTargetPoints[index], GetWorldTransform());
}

int Actor::GetBodyPointCount() const
{
    if (!mBodyPoints.IsEmpty())
    {
        return mBodyPoints.GetCount();
    }
    return mTargetPoints.IsEmpty() ? 1 : 0;
}

Vector3 Actor::GetBodyPointPosition(int index)
{
    ModelSetBinding* binding = GetBinding();
    if (index < 0 || index >= mBodyPoints.GetCount() || binding == nullptr)
    {
        return GetPosition() + Vector3(0.0f, 0.0f, 0.5f * GetHeight());
    }
    return ListedBonePosition(*binding, mBodyPoints[index], GetWorldTransform());
}

Vector3 Actor::GetAimPointPosition(int index)
{
    const int bodyPoints = GetBodyPointCount();
    return index < bodyPoints ? GetBodyPointPosition(index) : GetTargetPointPosition(index - bodyPoints);
}
