// The first-person view's aim of the frame: the look input into the aim heading and pitch, the lag of the hands
// behind the view, the idle sway, the hands animation's aim angles, and the recoil of the current fire mode.

#include "base/math/Matrix.h"
#include "base/math/Quaternion.h"
#include "core/object/GlobalContext.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/movers/SlideMovement.h"
#include "entity/services/WeaponFunctionService.h"
#include "entity/view/FirstPerson.h"

#include <algorithm>

namespace
{

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kRadiansToDegrees = 57.295776f;
// The hands never lag further behind the view than 10 degrees on either axis.
constexpr float kMostLag = 0.17453295f;
// The lag decays by the frame: all of it at 10 frames per second or fewer.
constexpr float kLagFrame = 0.1f;
// The idle sway follows the noise slowly, the pitch's a stretch of noise further on.
constexpr float kSwayNoiseRate = 0.33f;
constexpr float kSwayPitchNoiseOffset = 22.0f;
constexpr float kSwayAmplitude = 0.1f;
constexpr float kSwayKeep = 0.97f;
constexpr float kSwayFollow = 0.03f;
// Weapon classes whose hands lag less behind the turn, and how much of it they follow.
constexpr int32_t kLightWeaponClass = 2;
constexpr int32_t kMountedWeaponClass = 4;
// The hands model set's flags: the animation drives the pitch, the heading.
constexpr int kPitchFlag = 0;
constexpr int kHeadingFlag = 1;
// The hands animation's aim variables.
constexpr int kHandsHeadingVariable = 12;
constexpr int kHandsPitchVariable = 14;

// The lag and the aim assist of one axis: offsets of the same sign do not add, the larger wins; of opposite signs
// both stay. Answers the assist term left over and updates the lag.
float CombineAssist(float assist, float& lag)
{
    if (assist >= 0.0f && lag >= 0.0f)
    {
        lag = std::max(lag, assist);
        return 0.0f;
    }
    if (assist < 0.0f && lag < 0.0f)
    {
        lag = std::min(lag, assist);
        return 0.0f;
    }
    return assist;
}

// WrapAngle's [0, 2 pi) moved into (-pi, pi].
float CenteredAngle(float angle)
{
    float wrapped = WrapAngle(angle);
    if (wrapped > kPi)
    {
        wrapped -= kTwoPi;
    }
    return wrapped;
}

} // namespace

Vector2 FirstPerson::GetRecoilOffset(WeaponFunctionService* fireMode)
{
    if (fireMode == nullptr)
    {
        return Vector2();
    }
    const FireModeRecoil recoil = fireMode->GetRecoil();
    return Vector2(recoil.mKickHeading * recoil.mProgressHeading, recoil.mKickPitch * recoil.mProgressPitch);
}

void FirstPerson::MakePitchMatrix(WeaponFunctionService* fireMode, bool withRecoil, float angle, Matrix4x4& out)
{
    if (withRecoil)
    {
        angle += GetRecoilOffset(fireMode).y;
    }
    out.SetRotationX(angle);
}

void FirstPerson::MakeHeadingMatrix(WeaponFunctionService* fireMode, bool withRecoil, float angle, Matrix4x4& out)
{
    if (withRecoil)
    {
        angle += GetRecoilOffset(fireMode).x;
    }
    out.SetRotationZ(angle);
}

void FirstPerson::UpdateAim(float dt, float headingDelta, float pitchDelta)
{
    WeaponFunctionService* fireMode = GetFireMode(0);
    const Vector2 recoil = GetRecoilOffset(fireMode);
    SetAimYaw(mAimYaw + headingDelta);
    SetAimPitch(mAimPitch + pitchDelta);

    HumanoidActor* humanoid = mOwner != nullptr ? RttiCast<HumanoidActor>(mOwner.Get()) : nullptr;
    const bool scoped = humanoid != nullptr && humanoid->GetViewMode() == 2;
    if (scoped || mSwayEnabled == 0)
    {
        mHandsLag = Vector2();
        mIdleSway = Vector2();
    }
    else
    {
        // The hands follow light weapons and mounted ones less; empty hands count as light.
        Vector2 follow(1.0f, 1.0f);
        const int32_t weaponClass = fireMode != nullptr ? fireMode->GetWeaponClass() : kLightWeaponClass;
        if (weaponClass == kLightWeaponClass)
        {
            follow = Vector2(0.7f, 0.8f);
        }
        else if (weaponClass == kMountedWeaponClass)
        {
            follow = Vector2(0.1f, 0.1f);
        }
        mHandsLag.x -= headingDelta * follow.x;
        mHandsLag.y -= pitchDelta * follow.y;
        const float keep = std::clamp(kLagFrame - dt, 0.0f, kLagFrame) * 10.0f;
        mHandsLag.x = std::clamp(mHandsLag.x * keep, -kMostLag, kMostLag);
        mHandsLag.y = std::clamp(mHandsLag.y * keep, -kMostLag, kMostLag);
        const float t = gGlobalContext.mTime * kSwayNoiseRate;
        const float a = SmoothNoise1(t) * kSwayAmplitude;
        const float b = SmoothNoise1(t + kSwayPitchNoiseOffset) * kSwayAmplitude;
        mIdleSway.x = mIdleSway.x * kSwayKeep + a * kSwayFollow;
        mIdleSway.y = mIdleSway.y * kSwayKeep + b * kSwayFollow;
    }

    ModelSetBinding* hands = GetBinding();
    if (hands == nullptr)
    {
        return;
    }
    const float assistHeading = CombineAssist(mAimAssistYaw, mHandsLag.x);
    const float assistPitch = CombineAssist(mAimAssistPitch, mHandsLag.y);
    const float offsetHeading = CenteredAngle(mZoomAimOffset.x + assistHeading + mHandsLag.x);
    const float offsetPitch = CenteredAngle(mZoomAimOffset.y + assistPitch + mHandsLag.y);
    mHandsPitch = offsetPitch;
    mHandsYaw = 0.0f;

    const bool* flags = hands->GetCurrentSet().mFlags;
    float pitch = mAimPitch + recoil.y * 0.5f + mIdleSway.y + offsetPitch;
    if (flags[kPitchFlag])
    {
        // The view matrix applies the pitch itself then.
        pitch -= mAimPitch;
    }
    float heading = mAimYaw + recoil.x * 0.5f + mIdleSway.x + offsetHeading;
    if (flags[kHeadingFlag])
    {
        heading -= mAimYaw;
        SetAimYaw(heading);
        mHandsYaw = heading;
    }
    hands->SetVariable(kHandsHeadingVariable, -heading * kRadiansToDegrees);
    hands->SetVariable(kHandsPitchVariable, pitch * kRadiansToDegrees);
}
