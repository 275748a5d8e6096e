// The first-person camera of a frame: the view matrix from the owner and the hands' camera bone, the placement of the
// hands and the weapon's muzzle, the view kicks and the shake of hits, and the death camera that circles the body.
//
// The matrices are the base library's row-vector ones (a point times the matrix; rows are the axes, the fourth row
// the translation; Multiply(A, B) applies A first; SetTranslation makes a pure translation, so a placed matrix
// moves by its fourth row alone). Every composition below applies the local turn first and the
// world placement last, so the eye stays at the camera bone while the view pitches, heading turns the bone's offset
// with the body, and kicks and shakes turn the view about the eye rather than about the world's origin.

#include "base/math/Random.h"
#include "collision/world/CollisionWorld.h"
#include "core/world/WorldNode.h"
#include "entity/actor/Actor.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/services/GameSystemService.h"
#include "entity/services/WeaponFunctionService.h"
#include "entity/view/FirstPerson.h"

#include <algorithm>
#include <cmath>

namespace
{

// The flag of a hands model set whose animation drives the pitch (the view matrix then applies the aim pitch).
constexpr int kPitchFlag = 0;
constexpr float kHalfPi = 1.5707964f;
// The display word widens the aspect by this; the players' views share the screen by the player factor.
constexpr float kWideFactor = 1.3333334f;
constexpr float kBaseAspect = 1.3333334f;
constexpr float kViewNearPlane = 0.01f;
constexpr float kDeathNearPlane = 0.1f;
constexpr float kOneDegree = 0.017453292f;
// The shake's limits: offset per axis, and the angle about either axis (ten degrees; half the amplitude about x).
constexpr float kShakeOffset = 0.01f;
constexpr float kShakeAngle = 0.17453294f;
// The death camera: its orbit (radius, height), how soon it backs out and starts circling, and how fast it circles.
constexpr float kDeathOrbitRadius = 3.0f;
constexpr float kDeathOrbitHeight = 2.0f;
constexpr float kDeathBackOutRate = 0.2f;
constexpr float kDeathCircleDelay = 2.5f;
constexpr float kDeathCircleRampRate = 0.5f;
constexpr float kDeathCircleSpeed = 0.31415927f;
// The eye keeps this share of its distance to the body, also after a wall pulled it in.
constexpr float kDeathEyeShare = 0.9f;
constexpr float kLookAtEpsilon = 1e-12f;

float Smoothstep(float x)
{
    return x * x * (3.0f - 2.0f * x);
}

HumanoidActor* AsHumanoid(Actor* owner)
{
    return owner != nullptr ? RttiCast<HumanoidActor>(owner) : nullptr;
}

bool IsZoomed(Actor* owner)
{
    HumanoidActor* humanoid = AsHumanoid(owner);
    return humanoid != nullptr && humanoid->GetViewMode() == 2;
}

float AimSpeedDivisor(Actor* owner)
{
    HumanoidActor* humanoid = AsHumanoid(owner);
    return humanoid != nullptr ? humanoid->GetAimSpeedDivisor() : 1.0f;
}

bool HandsDrivePitch(const ModelSetBinding* hands)
{
    return hands != nullptr && hands->GetCurrentSet().mFlags[kPitchFlag];
}

// The zoomed view kicks with the recoil itself; otherwise the recoil moves only the hands.
Matrix4x4 HeadingMatrix(WeaponFunctionService* fireMode, bool withRecoil, float angle)
{
    Matrix4x4 out;
    FirstPerson::MakeHeadingMatrix(fireMode, withRecoil, angle, out);
    return out;
}

Matrix4x4 PitchMatrix(WeaponFunctionService* fireMode, bool withRecoil, float angle)
{
    Matrix4x4 out;
    FirstPerson::MakePitchMatrix(fireMode, withRecoil, angle, out);
    return out;
}

Matrix4x4 Translation(const Vector3& offset)
{
    Matrix4x4 out = Matrix4x4::Identity;
    out.SetTranslation(offset);
    return out;
}

Matrix4x4 RotationX(float angle)
{
    Matrix4x4 out;
    out.SetRotationX(angle);
    return out;
}

Matrix4x4 RotationZ(float angle)
{
    Matrix4x4 out;
    out.SetRotationZ(angle);
    return out;
}

Matrix4x4 RotationOf(const Quaternion& q)
{
    Matrix4x4 out;
    out.SetRotationFromQuaternion(q);
    return out;
}

Vector3 NormalisedOrKept(const Vector3& v)
{
    const float length = v.Length();
    return length < kLookAtEpsilon ? v : v * (1.0f / length);
}

// The camera's display factors: the wide factor of the display word and the share of the screen by the players.
void DisplayFactors(float& wide, float& players)
{
    wide = 1.0f;
    players = 1.0f;
    if (GameSystemService* game = GameSystemService::Get())
    {
        wide = game->GetDisplayMode() != 0 ? kWideFactor : 1.0f;
        const int count = game->GetPlayerCount();
        players = count == 2 ? 2.0f : count == 3 || count == 4 ? 0.5f : 1.0f;
    }
}

float BaseFieldOfView()
{
    GameSystemService* game = GameSystemService::Get();
    return game != nullptr ? game->GetBaseFieldOfView() : 75.0f;
}

} // namespace

void FirstPerson::FindCameraBone()
{
    ModelSetBinding* hands = GetBinding();
    mCameraBone = hands != nullptr ? hands->FindBone(String("camera_loc")) : -1;
}

void FirstPerson::ComputeViewMatrix(Matrix4x4& out)
{
    Actor* owner = mOwner.Get();
    const Vector3 position = owner != nullptr ? owner->GetPosition() : Vector3::Zero;
    const float yaw = owner != nullptr ? owner->GetYaw() : 0.0f;
    ModelSetBinding* hands = GetBinding();
    mCameraMatrix = Matrix4x4::Identity;
    if (hands != nullptr && static_cast<uint32_t>(mCameraBone) < uint32_t(ModelSetBinding::kMaxBoneIndex))
    {
        // The bone's axes turned a quarter about x into the view's (right, view direction, up).
        mCameraMatrix = Matrix4x4::Multiply(RotationX(-kHalfPi), hands->GetBoneMatrix(mCameraBone));
    }
    WeaponFunctionService* fireMode = GetFireMode(0);
    const bool zoomed = IsZoomed(owner);
    const Matrix4x4 heading = HeadingMatrix(fireMode, zoomed, yaw);
    Matrix4x4 pitch = Matrix4x4::Identity;
    const Matrix4x4* camera = &mCameraMatrix;
    if ((mViewFlags & kViewAltCamera) != 0)
    {
        camera = &mAltCameraMatrix;
    }
    else if (HandsDrivePitch(hands))
    {
        pitch = PitchMatrix(fireMode, zoomed, mAimPitch);
    }
    const Vector3 eye = camera->GetTranslation();
    Matrix4x4 turned = *camera;
    turned.SetRow3(3, Vector3::Zero);
    turned = Matrix4x4::Multiply(turned, pitch);
    turned.SetRow3(3, eye);
    out = Matrix4x4::Multiply(turned, heading);
    out.SetRow3(3, out.GetTranslation() + position);
}

void FirstPerson::UpdateView(float dt)
{
    if (mCamera == nullptr)
    {
        return;
    }
    Actor* owner = mOwner.Get();
    float wide = 1.0f;
    float players = 1.0f;
    DisplayFactors(wide, players);
    mCameraNearPlane = kViewNearPlane;
    mCameraAspect = wide * players * kBaseAspect;
    const float unzoomed = BaseFieldOfView() * wide / mCameraAspect;
    if (owner != nullptr && !owner->IsAlive())
    {
        UpdateDeathCamera(dt, unzoomed);
    }
    else
    {
        WeaponFunctionService* fireMode = GetFireMode(0);
        const bool zoomed = IsZoomed(owner);
        mCameraFieldOfView = unzoomed / AimSpeedDivisor(owner);
        ComputeViewMatrix(mViewMatrix);

        // The hands: turned by the pitch about the camera bone, then by the heading, at the owner.
        const Vector3 position = owner != nullptr ? owner->GetPosition() : Vector3::Zero;
        const Matrix4x4 heading = HeadingMatrix(fireMode, zoomed, owner != nullptr ? owner->GetYaw() : 0.0f);
        ModelSetBinding* hands = GetBinding();
        if ((mViewFlags & kViewAltCamera) != 0)
        {
            const Vector3 pivot = mAltCameraMatrix.GetTranslation();
            mHandsMatrix = Matrix4x4::Multiply(Matrix4x4::Multiply(Translation(-pivot), Translation(pivot)),
                                               Matrix4x4::Multiply(heading, Translation(position)));
        }
        else
        {
            const Matrix4x4 pitch = hands == nullptr || HandsDrivePitch(hands)
                                        ? PitchMatrix(fireMode, zoomed, mAimPitch)
                                        : Matrix4x4::Identity;
            const Vector3 pivot = mCameraMatrix.GetTranslation();
            mHandsMatrix = Matrix4x4::Multiply(Matrix4x4::Multiply(Translation(-pivot), pitch),
                                               Matrix4x4::Multiply(Translation(pivot), heading));
            mHandsMatrix = Matrix4x4::Multiply(mHandsMatrix, Translation(position));
        }

        // The muzzle: a little right of and below the eye, turned with the hands' pitch and the aim heading, and
        // pushed out along the view.
        Matrix4x4 muzzle = Matrix4x4::Multiply(Translation(Vector3(0.07f, 0.0f, -0.05f)), RotationZ(0.25f * mAimYaw));
        muzzle = Matrix4x4::Multiply(muzzle, RotationX(0.3f * mHandsPitch));
        muzzle = Matrix4x4::Multiply(muzzle, mViewMatrix);
        muzzle.SetRow3(3, muzzle.GetTranslation() + muzzle.GetRow3(1) * 0.45f);
        if (fireMode != nullptr)
        {
            fireMode->SetMuzzleTransform(true, muzzle);
        }

        ApplyViewKicks(dt);
        ApplyShake(dt);
    }
    // The camera follows.
    if (auto* node = RttiCast<WorldNode>(mCamera))
    {
        node->SetLocalTransform(GetCameraWorldMatrix());
        node->SetChanged();
    }
}

void FirstPerson::ApplyViewKicks(float dt)
{
    Quaternion q = Quaternion::Identity;
    for (int i = mViewKicks.GetCount() - 1; i >= 0; --i)
    {
        ViewKick& kick = mViewKicks[i];
        // A kick without a duration is over at once rather than a division by zero.
        const float progress = kick.mDuration > 0.0f ? std::clamp(kick.mElapsed / kick.mDuration, 0.0f, 1.0f) : 1.0f;
        Quaternion turn;
        turn.FromAxisAngle(kick.mAxis, (1.0f - Smoothstep(progress)) * kOneDegree);
        q = q * turn;
        kick.mElapsed += dt;
        if (kick.mElapsed > kick.mDuration)
        {
            mViewKicks.RemoveAt(i);
        }
    }
    mViewMatrix = Matrix4x4::Multiply(RotationOf(q), mViewMatrix);
}

void FirstPerson::ApplyShake(float dt)
{
    mShakeAmplitude = std::max(mShakeAmplitude - dt, 0.0f);
    for (int i = mShakes.GetCount() - 1; i >= 0; --i)
    {
        Shake& shake = mShakes[i];
        shake.mTimeLeft -= dt;
        mShakeAmplitude = std::max(mShakeAmplitude, shake.mAmplitude);
        if (shake.mTimeLeft <= 0.0f)
        {
            mShakes.RemoveAt(i);
        }
    }
    const float amplitude = mShakeAmplitude;
    if (!(amplitude > 0.0f))
    {
        return;
    }
    float r[5];
    for (float& value : r)
    {
        value = RandomFloat();
    }
    Vector3 offset;
    float* components[3] = {&offset.x, &offset.y, &offset.z};
    for (int axis = 0; axis < 3; ++axis)
    {
        *components[axis] = std::clamp((r[axis] - 0.5f) * 2.0f * amplitude * kShakeOffset, -kShakeOffset, kShakeOffset);
    }
    const float angleX = std::clamp((r[3] - 0.5f) * 2.0f * amplitude * kShakeAngle * 0.5f, -kShakeAngle, kShakeAngle);
    const float angleY = std::clamp((r[4] - 0.5f) * 2.0f * amplitude * kShakeAngle, -kShakeAngle, kShakeAngle);
    Quaternion turn;
    turn.FromEuler(angleX, angleY, 0.0f);
    mViewMatrix = Matrix4x4::Multiply(RotationOf(turn), mViewMatrix);
    mViewMatrix.SetRow3(3, mViewMatrix.GetTranslation() + offset);
}

void FirstPerson::UpdateDeathCamera(float dt, float fieldOfView)
{
    Actor* owner = mOwner.Get();
    mCameraNearPlane = kDeathNearPlane;
    mCameraFieldOfView = fieldOfView;
    mViewFlags |= kViewDeathCamera;
    if (HumanoidActor* humanoid = AsHumanoid(owner))
    {
        humanoid->SetViewMode(0);
        humanoid->SetAimSpeedDivisor(1.0f);
    }
    const Box* bounds = owner->GetWorldBounds();
    const Vector3 centre = bounds != nullptr ? (bounds->mMin + bounds->mMax) * 0.5f : owner->GetPosition();
    const float t = owner->GetTimeSinceDeath();
    const float backOut = Smoothstep(std::clamp(t * kDeathBackOutRate, 0.0001f, 1.0f));
    const float circling = Smoothstep(std::clamp((t - kDeathCircleDelay) * kDeathCircleRampRate, 0.0f, 1.0f));
    mDeathOrbitAngle += dt * circling * kDeathCircleSpeed;
    const Vector3 orbit(kDeathOrbitRadius * std::sin(mDeathOrbitAngle), kDeathOrbitRadius * std::cos(mDeathOrbitAngle),
                        kDeathOrbitHeight);
    Vector3 eye = centre + orbit * std::clamp(backOut * 0.5f + 0.5f, 0.0f, 1.0f);
    if (CollisionWorld* world = CollisionWorld::GetCurrent())
    {
        HitResultLine hit;
        if (world->QueryLine(Segment(centre, eye), &hit, 1, gDefaultCollisionFilter) > 0)
        {
            eye = hit.mPoint;
        }
    }
    eye = centre + (eye - centre) * kDeathEyeShare;
    const Vector3 forward = NormalisedOrKept(centre - eye);
    const Vector3 side = NormalisedOrKept(Vector3::Cross(forward, Vector3(0.0f, 0.0f, 1.0f)));
    const Vector3 up = NormalisedOrKept(Vector3::Cross(side, forward));
    Matrix4x4 lookAt = Matrix4x4::Identity;
    lookAt.SetRow3(0, side);
    lookAt.SetRow3(1, forward);
    lookAt.SetRow3(2, up);
    lookAt.SetRow3(3, eye);
    mDeathCameraMatrix = lookAt;
    mViewMatrix = lookAt;
}
