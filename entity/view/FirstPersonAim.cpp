// The first-person view's aim setters, its teleport, the two animation phases that turn the hands' root motion into
// movement of the actor, the weapon-ready delay they count down, the aiming of the current weapon from the view and
// the zoom of scoped fire modes.

#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "base/math/Quaternion.h"
#include "entity/actor/Actor.h"
#include "entity/actor/ActorAction.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/control/ControlState.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/services/PlayerHudService.h"
#include "entity/services/WeaponFunctionService.h"
#include "entity/services/WeaponInstanceService.h"
#include "entity/view/FirstPerson.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kDegreesToRadians = 0.017453294f;
// Fire-mode types whose zoom is a sniper scope (the zoom state 2 that grows only by input).
constexpr int32_t kScopedType = 6;
constexpr int32_t kScopedType2 = 21;
// mFlags: the bit that choosing the weapon animations clears.
constexpr uint32_t kFlagWeaponAnimationsChosen = 128;
// The owner's use bits the hands' climbing sets give, and the peek bit they take away.
constexpr uint32_t kUseRope = 8;
constexpr uint32_t kUseLadder = 16;
constexpr uint32_t kUsePeek = 0x200;
// The hands animation's variables for the second fire mode's clip: 1 a single round, 2 more.
constexpr int kSecondClipVariable = 6;
constexpr int kSecondClipVariable2 = 7;
// A fire mode's forward stick travel from which a scoped zoom drops while moving.
constexpr float kScopeMoveLimit = 0.1f;
// The zoom's shortest duration, against a resource that gives none.
constexpr float kShortestZoomDuration = 0.00001f;
// The actor's sound kind for the scope's sound.
constexpr int kScopeSoundKind = 3;

// The angle within [minimum, maximum], or wrapped into [-pi, pi] when the range is a single value: no limit.
float LimitAimAngle(float angle, float minimum, float maximum)
{
    if (minimum != maximum)
    {
        return std::clamp(angle, minimum, maximum);
    }
    angle = std::fmod(angle, kTwoPi);
    if (angle > kPi)
    {
        angle -= kTwoPi;
    }
    else if (angle < -kPi)
    {
        angle += kTwoPi;
    }
    return angle;
}

// The hands' root motion into world space: by the actor's heading after the rotation the view gathered.
Vector3 RootMotionToWorld(const Vector3& motion, float heading, const Quaternion& rootRotation)
{
    const Quaternion headingRotation(0.0f, 0.0f, std::sin(heading * 0.5f), std::cos(heading * 0.5f));
    Vector3 world;
    Quaternion::Rotate(world, headingRotation * rootRotation, motion);
    return world;
}

HumanoidActor* AsHumanoid(Actor* owner)
{
    return owner != nullptr ? RttiCast<HumanoidActor>(owner) : nullptr;
}

// The current state of the hands' state machine carries no weapon-aim flag in this engine's animation states: the
// weapon is always aimed from the actor's body, as a state without the flag asks.
bool HandsStateAimsWeapon(const ModelSetBinding*)
{
    return false;
}

} // namespace

void FirstPerson::SetAimYaw(float angle)
{
    float minimum = 0.0f;
    float maximum = 0.0f;
    if (mOwner != nullptr)
    {
        mOwner->GetAimHeadingRange(minimum, maximum);
    }
    mAimYaw = LimitAimAngle(angle, minimum, maximum);
    ControlState& control = GetControlState();
    control.mAbsoluteAim = 1;
    control.mYawInput = mAimYaw;
    control.mPitchInput = mAimPitch;
}

void FirstPerson::SetAimPitch(float angle)
{
    float minimum = 0.0f;
    float maximum = 0.0f;
    if (mOwner != nullptr)
    {
        mOwner->GetAimPitchRange(minimum, maximum);
    }
    mAimPitch = LimitAimAngle(angle, minimum, maximum);
    ControlState& control = GetControlState();
    control.mAbsoluteAim = 1;
    control.mYawInput = mAimYaw;
    control.mPitchInput = mAimPitch;
}

void FirstPerson::Teleport(const Vector3& position, const Quaternion& rotation, bool clearVelocity)
{
    mRootOffset = Vector3();
    mRootRotation = Quaternion::Identity;
    if (mOwner != nullptr)
    {
        (void)mOwner->Teleport(position, rotation, clearVelocity);
    }
}

void FirstPerson::SetFiringAllowed(bool allowed, int32_t delay)
{
    if (delay != 0 && !allowed)
    {
        mFiringCountdown = delay;
        mFiringNext = 0;
        return;
    }
    mFiringAllowed = allowed ? 1 : 0;
    mFiringNext = mFiringAllowed;
    mFiringCountdown = 0;
}

void FirstPerson::UpdateFiringCountdown()
{
    if (mFiringCountdown > 0 && --mFiringCountdown == 0)
    {
        mFiringAllowed = mFiringNext;
    }
}

void FirstPerson::UpdatePhase(int phase, float dt)
{
    UpdateFiringCountdown();
    ModelSetBinding* hands = GetBinding();
    if (hands == nullptr)
    {
        return;
    }
    Actor* owner = mOwner.Get();
    const float heading = owner != nullptr ? owner->GetYaw() : 0.0f;
    if (phase == 0)
    {
        Vector3 motion;
        const Quaternion turn = Quaternion::Identity;
        hands->UpdateAnimation(motion, dt);
        mRootOffset = mRootOffset + RootMotionToWorld(motion, heading, mRootRotation);
        mRootRotation = mRootRotation * turn;
        mFlags2 &= ~mFlags2Clear;
        mFlags2Clear = 0;
    }
    else if (phase == 3)
    {
        Vector3 motion;
        Quaternion turn = Quaternion::Identity;
        hands->ApplyPose(motion, turn, GetName(), dt);
        motion = RootMotionToWorld(motion, heading, mRootRotation);
        if (owner == nullptr)
        {
            mRootOffset = Vector3();
            mRootRotation = Quaternion::Identity;
            return;
        }
        // The owner's running action sees the motion first and may change it (the climbs keep it as it is).
        auto* humanoid = RttiCast<HumanoidActor>(owner);
        if (ActorAction* action = humanoid != nullptr ? humanoid->GetAction() : nullptr)
        {
            action->FilterMovement(motion, 0.0f, 0.0f, false, false);
        }
        const Vector3 position = owner->GetPosition() + mRootOffset + motion;
        const Quaternion rotation = owner->GetRotation() * mRootRotation * turn;
        Teleport(position, rotation, false);
    }
}

void FirstPerson::AimWeapon()
{
    WeaponInstanceService* weapon = GetCurrentWeapon();
    Actor* owner = mOwner.Get();
    if (weapon == nullptr || owner == nullptr)
    {
        return;
    }
    const float heading = owner->GetYaw();
    if (!HandsStateAimsWeapon(GetBinding()))
    {
        weapon->UpdateFrames(owner->GetWorldTransform(), Vector3(), heading, mAimYaw, mAimPitch);
    }
    else
    {
        Matrix4x4 pitch;
        pitch.SetRotationX(mHandsPitch);
        Matrix4x4 yaw;
        yaw.SetRotationZ(mAimYaw);
        weapon->UpdateFrames(mViewMatrix * pitch * yaw, owner->GetPosition() - mViewMatrix.GetTranslation(), heading,
                             mAimYaw, mAimPitch);
    }
    HumanoidActor* humanoid = AsHumanoid(owner);
    const bool scoped = humanoid != nullptr && humanoid->GetViewMode() == 2;
    for (int i = 0; i < weapon->GetFireModeCount(); ++i)
    {
        WeaponFunctionService* fireMode = weapon->GetFireMode(i);
        if (fireMode == nullptr || (!scoped && !fireMode->FiresFromCamera()))
        {
            continue;
        }
        Quaternion aim;
        aim.FromEuler(mHandsPitch, 0.0f, scoped ? mAimYaw : mHandsYaw);
        Matrix4x4 rotation = Matrix4x4::Identity;
        rotation.FromQuaternion(aim);
        fireMode->SetTransform(rotation * mViewMatrix);
    }
}

void FirstPerson::UpdateZoom(float dt)
{
    WeaponFunctionService* primary = GetFireMode(0);
    HumanoidActor* humanoid = AsHumanoid(mOwner.Get());
    if (primary == nullptr || humanoid == nullptr)
    {
        return;
    }
    WeaponFunctionService* secondary = GetFireMode(1);
    const FireModeZoom settings = primary->GetZoom();
    const ControlState& control = GetControlState();
    float zoom = humanoid->GetAimSpeedDivisor();
    int32_t state = humanoid->GetViewMode();
    const int32_t type = primary->GetType();
    const bool scoped = type == kScopedType || type == kScopedType2;
    const bool cancelled = primary->IsReloading() || (secondary != nullptr && secondary->IsReloading()) ||
                           mStance != mTargetStance || humanoid->GetAction() != nullptr ||
                           (control.mMoving.IsHeld() && control.mSprint.IsHeld()) ||
                           (state == 2 && control.mMoving.IsHeld() && std::fabs(control.mForward) >= kScopeMoveLimit);
    if ((!scoped && !settings.mReflexScope) || cancelled)
    {
        zoom = 1.0f;
        state = 0;
    }
    else if (control.mZoomMode.IsPressed())
    {
        if (zoom == 1.0f)
        {
            state = scoped ? 2 : 1;
            zoom = settings.mStart;
            if (state == 2 && settings.mSound != nullptr)
            {
                humanoid->PlaySound(settings.mSound, kScopeSoundKind);
            }
        }
        else
        {
            zoom = 1.0f;
            state = 0;
        }
    }
    else if (state == 1 || state == 2)
    {
        const float rate = dt / std::max(settings.mDuration, kShortestZoomDuration) * (settings.mMax - settings.mStart);
        if (state == 1 || control.mZoomMode.IsHeld())
        {
            zoom += rate;
        }
        else
        {
            zoom += control.mZoom * rate;
        }
        // A resource whose maximum lies below its start holds the zoom at the start.
        zoom = std::clamp(zoom, settings.mStart, std::max(settings.mStart, settings.mMax));
    }
    humanoid->SetAimSpeedDivisor(zoom);
    humanoid->SetViewMode(state);
}

void FirstPerson::Precache(StreamingRequest* request)
{
    Actor* owner = mOwner.Get();
    if (request == nullptr || owner == nullptr)
    {
        return;
    }
    const Matrix4x4 world = owner->GetWorldTransform();
    const Box* boundsOfOwner = owner->GetWorldBounds();
    const Box bounds = boundsOfOwner != nullptr ? *boundsOfOwner : Box();
    if (ModelSetBinding* hands = GetBinding())
    {
        if (owner->FirstWeaponIsType13())
        {
            hands->AddExtraModelSet(owner->GetWeapon(0)->GetResourceName());
        }
        hands->SubmitToStreaming(request, world);
    }
    for (int i = 0; i < owner->GetWeaponCount(); ++i)
    {
        if (WeaponInstanceService* weapon = owner->GetWeapon(i))
        {
            weapon->SubmitToStreaming(request, world, bounds, true, true);
        }
    }
    if (PlayerHudService* hud = PlayerHudService::Get(); hud != nullptr && mPlayerHud)
    {
        hud->RequestResources(mPlayerHud.Get(), request);
    }
}

void FirstPerson::ChooseWeaponAnimations(const String* wanted, const String* current)
{
    if (wanted != nullptr && current != nullptr && *wanted == *current)
    {
        return;
    }
    WeaponInstanceService* weapon = GetCurrentWeapon();
    const bool notFound = wanted == nullptr || (weapon != nullptr && wanted->Find(weapon->GetResourceName()) < 0);
    ModelSetBinding* hands = GetBinding();
    // A set the hands lack is not switched to: the binding would stop the game over it.
    bool missing = hands == nullptr || current == nullptr || !hands->HasModelSet(*current, false);
    if (!missing)
    {
        bool keepState = true;
        bool findCameraBone = true;
        (void)SetHandsModelSet(*current, keepState, findCameraBone);
        missing = hands->GetCurrentIndex() < 0;
    }
    if (missing || notFound)
    {
        mFlags2 |= kEventNoHandsSet;
    }
    mFlags &= ~kFlagWeaponAnimationsChosen;
    if (weapon == nullptr)
    {
        return;
    }
    (void)weapon->AttachToModel(hands != nullptr ? hands->GetSkeleton() : nullptr, hands);
    if (const WeaponAnimationRecord* record = weapon->GetAnimationRecord(false))
    {
        const float* degrees = record->mAnglesDegrees;
        WeaponAimLimits& limits = weapon->GetAimLimits();
        limits.mMaxHeadingSpeed = degrees[0] * kDegreesToRadians;
        limits.mMaxPitchSpeed = degrees[1] * kDegreesToRadians;
        limits.mMinSpeed = degrees[2] * kDegreesToRadians;
        limits.mHeadingRange[0] = degrees[3] * kDegreesToRadians;
        limits.mHeadingRange[1] = degrees[4] * kDegreesToRadians;
        limits.mPitchRange[0] = degrees[5] * kDegreesToRadians;
        limits.mPitchRange[1] = degrees[6] * kDegreesToRadians;
    }
    if (hands != nullptr && weapon->GetFireModeCount() >= 2)
    {
        WeaponFunctionService* second = weapon->GetFireMode(1);
        const float clip = second != nullptr && second->GetClipSize() == 1 ? 1.0f : 2.0f;
        hands->SetVariable(kSecondClipVariable, clip);
        hands->SetVariable(kSecondClipVariable2, clip);
    }
}

bool FirstPerson::SetHandsModelSet(const String& name, bool& keepState, bool& findCameraBone)
{
    ModelSetBinding* hands = GetBinding();
    if (hands == nullptr || (hands->GetCurrentIndex() >= 0 && hands->GetCurrentSet().mName.EqualsNoCase(name)))
    {
        return false;
    }
    Actor* owner = mOwner.Get();
    if (owner != nullptr)
    {
        Actor::BindWeaponAnimationSets(mHandsResource.Get(), hands, owner->GetCurrentWeapon(), false);
    }
    if (!hands->HasModelSet(name, false))
    {
        return false;
    }
    if (!hands->ActivateModelSetByName(name, true, keepState, findCameraBone))
    {
        return false;
    }
    if (owner != nullptr)
    {
        uint32_t canUse = owner->GetCanUse();
        if (hands->HasModelSet(String("Ladder.") + name, false) || hands->HasModelSet(String("Ladder.Hands"), false))
        {
            canUse |= kUseLadder;
        }
        if (hands->HasModelSet(String("Rope.") + name, false) || hands->HasModelSet(String("Rope.Hands"), false))
        {
            canUse |= kUseRope;
        }
        owner->SetCanUse(canUse & ~kUsePeek);
    }
    mReloadStage = 0;
    SetFiringAllowed(false, 0);
    if (!keepState)
    {
        mFlags = 0;
        mFlags2Clear = 0xFFFFFFFFu;
    }
    if (findCameraBone)
    {
        mCameraBone = hands->FindBone(String("camera_loc"));
    }
    if (HumanoidActor* humanoid = AsHumanoid(owner))
    {
        humanoid->SetAimSpeedDivisor(1.0f);
        humanoid->SetViewMode(0);
    }
    return true;
}
