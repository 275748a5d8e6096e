#pragma once

#include "base/math/Matrix.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector.h"
#include "entity/core/EntityFlags.h"
#include "weapons/WeaponFunctionResource.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// The geometry and constants that the fire mode's shot routines share (WeaponFunctionFiring.cpp,
// WeaponFunctionShots.cpp); for those two files only.
namespace fire_mode_shots
{

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kDegreesToRadians = kPi / 180.0f;

// The sound groups of the game sound player.
constexpr int kSoundGroupSpeech = 2;

// Heat: a fire mode overheats at full heat and takes the trigger again once cooled to this.
constexpr float kHeatRecovered = 0.3f;

// A multi-shot "as one" hands at most this many bullets over, whatever the clip holds.
constexpr int32_t kMultiShotAsOneLimit = 32;

// The artillery's target search: a ray this long from the muzzle, then down from this high above the hit.
constexpr float kArtilleryRange = 500.0f;
constexpr float kArtillerySkyHeight = 100.0f;
constexpr float kArtilleryProbeLength = 100.01f;
// (length - height)^2 above this: the downward probe stopped more than 2 m off the target's height.
constexpr float kArtilleryToleranceSquared = 4.0f;
constexpr float kArtilleryShellHeight = 100.0f;

// The target test of artillery and lock-on: objects and actors.
constexpr uint32_t kTargetEntityMask = kEntityObject | kEntityActor;

inline const Vector3 kWorldUp(0.0f, 0.0f, 1.0f);

// Rows of a shot frame.
constexpr int kRight = 0;
constexpr int kForward = 1;
constexpr int kUp = 2;
constexpr int kPosition = 3;

inline Vector3 NormalisedOr(Vector3 v, const Vector3& fallback)
{
    return v.LengthSquared() > 0.0f ? v.Normalise() : fallback;
}

inline Vector3 RotatedAbout(const Vector3& axis, float angle, const Vector3& v)
{
    Quaternion q;
    q.FromAxisAngle(axis, angle);
    Vector3 result;
    Quaternion::Rotate(result, q, v);
    return result;
}

// The right and up axes of a frame rebuilt from its unit forward axis.
inline void RebuildAxes(Matrix4x4& frame, const Vector3& forward)
{
    Vector3 right = std::fabs(forward.z) > std::fabs(forward.y) ? Vector3(-forward.z, 0.0f, forward.x)
                                                                : Vector3(-forward.y, forward.x, 0.0f);
    right = NormalisedOr(right, Vector3(1.0f, 0.0f, 0.0f));
    frame.SetRow3(kRight, right);
    frame.SetRow3(kForward, forward);
    frame.SetRow3(kUp, Vector3::Cross(right, forward));
}

// The frame's forward axis turned by the offset: about the right axis by the vertical part, then about the turned up
// axis by the horizontal part. The frame's forward and up axes are replaced.
inline void DeviateFrame(Matrix4x4& frame, const Vector2& offset)
{
    const Vector3 right = frame.GetRow3(kRight);
    Quaternion pitch;
    pitch.FromAxisAngle(right, offset.y);
    Vector3 forward;
    Vector3 up;
    Quaternion::Rotate(forward, pitch, frame.GetRow3(kForward));
    Quaternion::Rotate(up, pitch, frame.GetRow3(kUp));
    frame.SetRow3(kForward, RotatedAbout(up, offset.x, forward));
    frame.SetRow3(kUp, up);
}

// One bullet's or projectile's cone deviation: about the right axis by cos(a) d, then about the up axis by sin(a) d.
inline Vector3 ConeDeviation(const Matrix4x4& frame, const Vector3& direction, float a, float d)
{
    const Vector3 turned = RotatedAbout(frame.GetRow3(kRight), std::cos(a) * d, direction);
    return RotatedAbout(frame.GetRow3(kUp), std::sin(a) * d, turned);
}

inline int32_t MultiShotCount(const WeaponFunctionResource& resource, int32_t clip)
{
    return std::min(std::max(resource.mMultiShotBullets, 1), resource.mMultiShotAsOne ? kMultiShotAsOneLimit : clip);
}

} // namespace fire_mode_shots
