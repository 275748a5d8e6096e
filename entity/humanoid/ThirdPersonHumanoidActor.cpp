/*
 * Turns the frame's control state into walking, strafing, turning, aiming and weapon use for a
 * humanoid body. Update maps the raw input to a speed through the current weapon's SpeedMapping,
 * writes the result back into the same control state and only then runs the base update, so its
 * order matters. mMovementBits carries the movement modes from frame to frame, and
 * mPointerHeadingOffset carries the upper body's turn from UpdatePhase to the eyes and the grenade
 * aim. The remaining methods answer use, pickup and speed queries, and treat weapon slot 0 as
 * special when it holds hand grenades.
 */
#include "entity/humanoid/ThirdPersonHumanoidActor.h"

#include "anim/skeletal/Skeleton.h"
#include "base/math/Quaternion.h"
#include "core/object/AttributeTypes.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/world/WorldNode.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/control/ControlState.h"
#include "entity/core/EntityFlags.h"
#include "entity/humanoid/CloseCombatAction.h"
#include "entity/humanoid/MeleeStrikeAction.h"
#include "entity/humanoid/SpeedMapping.h"
#include "entity/humanoid/UsePlacement.h"
#include "entity/services/AIMountedWeaponService.h"
#include "entity/services/WeaponFunctionService.h"
#include "entity/services/WeaponInstanceService.h"
#include "entity/view/FirstPerson.h"

#include <algorithm>
#include <cmath>

DROVMARK_DEFINE_CLASS(ThirdPersonHumanoidActor, HumanoidActor)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Animation");
    DROVMARK_FLOAT_ATTRIBUTE("DefaultSpeedMult", mDefaultSpeedMult, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("MoveSpeedMult", mMoveSpeedMult, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("ReloadSpeedMult", mReloadSpeedMult, 1.4f);
    DROVMARK_FLOAT_ATTRIBUTE("MinTurnSpeedMult", mMinTurnSpeedMult, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("MaxTurnSpeedMult", mMaxTurnSpeedMult, 4.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Movement");
    // Speed units per second: at 6.0 the smoothed input needs half a second to climb from 0 to 3.
    DROVMARK_FLOAT_ATTRIBUTE("MaxMoveSpeedChange", mMaxMoveSpeedChange, 6.0f);

    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);

    DROVMARK_SCRIPT_METHOD(SwitchToFirstWeapon, "", "");
    DROVMARK_SCRIPT_METHOD(AddLinkedObject, "o{WorldNode}", "");
    DROVMARK_SCRIPT_METHOD(IsCorwell, "", "b");
    DROVMARK_SCRIPT_METHOD(IsKovra, "", "b");
    DROVMARK_SCRIPT_METHOD(IsYrsel, "", "b");
    DROVMARK_SCRIPT_METHOD(IsVelnir, "", "b");
    DROVMARK_SCRIPT_METHOD(HasWeapon, "s", "b");
    DROVMARK_SCRIPT_METHOD(SetUseAmmoPickups, "b", "");
    DROVMARK_SCRIPT_METHOD(SetUseHandGrenadePickups, "b", "");
    DROVMARK_SCRIPT_METHOD(SetUseHealthPickups, "b", "");
    DROVMARK_SCRIPT_METHOD(SetUseWeaponPickups, "b", "");
    DROVMARK_SCRIPT_METHOD(AddPickup, "si", "");
}

namespace
{

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
constexpr float kQuarterPi = 0.78539824f;
constexpr float kHalfPiFloat = 1.5707965f;

// Reduced modulo one turn and wrapped into [-pi, pi].
float WrapHalfTurn(float angle)
{
    // fmod keeps the sign and leaves less than one turn, so a single correction is enough: 5.8
    // becomes about -0.483, the short way round.
    float a = std::fmod(angle, kTwoPi);
    if (a > kPi)
    {
        a -= kTwoPi;
    }
    else if (a < -kPi)
    {
        a += kTwoPi;
    }
    return a;
}

// Room left in the fire mode's spare pool.
bool CanTakeAmmo(WeaponFunctionService& mode)
{
    // Strictly less, so a full pool, or one with no capacity, takes nothing.
    return mode.GetSpareAmmo() < mode.GetSpareCapacity();
}

} // namespace

ThirdPersonHumanoidActor::ThirdPersonHumanoidActor()
{
    // InteractionHook5 accepts a use only under this same kind.
    mUsableAs = kUsableAsHumanoid;
}

ThirdPersonHumanoidActor::~ThirdPersonHumanoidActor()
{
    // The buddy keeps a list with this actor in it, so the entry has to go before the actor does.
    if (mBuddyOf != nullptr)
    {
        mBuddyOf->RemoveBuddy(this);
    }
    mLinkedObjects.Clear(false);
    AIMountedWeaponService* ai = AIMountedWeaponService::Get();
    if (mAIBody != nullptr && ai != nullptr)
    {
        // The body's link to its owner is cut before the reference is dropped, so a body that is
        // still held elsewhere does not point at a destroyed actor.
        ai->BindBodyOwner(mAIBody.Get(), nullptr);
    }
    mAIBody.Reset();
}

// Makes the AI body on first demand and hands back the same one afterwards. A failed attempt
// stores nothing, so a later call tries again; callers must accept null.
CoreObject* ThirdPersonHumanoidActor::GetAIBody()
{
    if (mAIBody != nullptr)
    {
        return mAIBody.Get();
    }
    // The body is the AI's class: until the AI is registered there is none to make, and the actor goes without it.
    ClassDescriptor* bodyClass = ClassRegistry::FindClass(String(kAIBodyClassName));
    AIMountedWeaponService* ai = AIMountedWeaponService::Get();
    if (bodyClass == nullptr || ai == nullptr)
    {
        return nullptr;
    }
    AddToDatabaseInitCallback callback(gGlobalContext.mDatabase);
    mAIBody.Reset(ClassRegistry::CreateObject(bodyClass, callback));
    if (mAIBody != nullptr)
    {
        // The owner is bound first, then the fire modes of each weapon already carried are passed
        // on, since those weapons arrived when there was no body to tell.
        ai->BindBodyOwner(mAIBody.Get(), this);
        // The weapons carried before the body was made.
        for (int index = 0; index < GetWeaponCount(); ++index)
        {
            WeaponInstanceService* weapon = GetWeapon(index);
            ai->SetWeaponFireModes(mAIBody.Get(), weapon->FindFireMode(0), weapon->FindFireMode(1));
        }
    }
    return mAIBody.Get();
}

void ThirdPersonHumanoidActor::OnInit(MsgInit& message)
{
    // The base runs first so that the standing stance and zero speed set below are what remains.
    HumanoidActor::OnInit(message);
    mStance = kStanceStand;
    mTargetStance = kStanceStand;
    mMoveSpeed = 0.0f;
}

// Looked up afresh on each call, so a weapon switch takes effect at once. Null without a service,
// a weapon or a weapon resource; the walk then maps to speed 0, while the speed queries further
// down answer fixed defaults.
const SpeedMapping* ThirdPersonHumanoidActor::GetSpeedMapping()
{
    SpeedMappingService* service = SpeedMappingService::Get();
    WeaponInstanceService* weapon = GetCurrentWeapon();
    if (service == nullptr || weapon == nullptr || weapon->GetResource() == nullptr)
    {
        return nullptr;
    }
    return service->FindSpeedMapping(weapon->GetResource());
}

void ThirdPersonHumanoidActor::Update(float dt)
{
    ControlState& control = CurrentControlState();
    if (IsAlive())
    {
        // These steps read the raw mForward and mStrafe and must run before both are overwritten
        // below; otherwise an already mapped speed would be mapped again. Strafe follows forward,
        // so it takes the mode when both inputs are held.
        UpdateForwardMovement(control, dt);
        UpdateStrafeMovement(control, dt);
        UpdateTurn(control, dt);
        // With no mode left the smoothed speed is dropped too, so the next walk starts from rest.
        if (!IsForwardMode() && !IsStrafeMode())
        {
            mMappedSpeed = 0.0f;
            mMoveDirectionCode = 0.0f;
            mSmoothedSpeed = 0.0f;
        }
        // The humanoid's own update and every later reader of this control state see the mapped values.
        control.mForward = mMappedSpeed;
        control.mStrafe = mMoveDirectionCode;
        mRequestedAlertMode = control.mPosture;
        UpdateGesture(control);
    }
    HumanoidActor::Update(dt);
    ModelSetBinding* binding = GetBinding();
    // Life is asked for again because the base update has run since the first test.
    if (binding != nullptr && binding->GetStateMachine() != nullptr && IsAlive())
    {
        UpdateAnimationRate();
        // The state machine takes degrees, with the opposite sign to the aim heading.
        binding->SetVariable(kAimHeadingMovingVariable, -GetAimHeading() * 57.29578f);
        binding->SetVariable(kScanVariable, control.mAnimValue);
    }
}

// Moves the smoothed speed towards the target by at most mMaxMoveSpeedChange * dt, up or down.
// With a change of 6 and dt = 0.05 the step is at most 0.3, so going from 0 to 1 takes four
// frames.
void ThirdPersonHumanoidActor::SmoothSpeed(float target, float dt)
{
    const float limit = mMaxMoveSpeedChange * dt;
    mSmoothedSpeed += std::clamp(target - mSmoothedSpeed, -limit, limit);
}

// Enters forward mode on input, eases the speed towards that input and maps it through the curve
// for the stance and alert mode. After the input is released the method keeps running with target
// 0 for as long as the mode lasts, so the body slows down instead of stopping dead.
void ThirdPersonHumanoidActor::UpdateForwardMovement(ControlState& control, float dt)
{
    const bool moving = control.mMoving.mDown != 0;
    // A turn in progress holds the walk back. Entering one mode clears the bits of the other, so
    // forward and strafe never stay set together.
    if (moving && !IsTurning() && !IsForwardMode())
    {
        mMoveDirectionCode = 0.0f;
        mMovementBits =
            (mMovementBits | kMoveForwardActive | kMoveForwardMode) & ~(kMoveStrafeActive | kMoveStrafeMode);
    }
    if (!IsForwardMode())
    {
        return;
    }
    float target = 0.0f;
    if (moving)
    {
        target = control.mForward;
    }
    else
    {
        // The mode itself stays until the animation's "Done".
        mMovementBits &= ~kMoveForwardActive;
    }
    SmoothSpeed(target, dt);
    const SpeedMapping* mapping = GetSpeedMapping();
    if (mapping == nullptr)
    {
        mMappedSpeed = 0.0f;
        return;
    }
    // The curves are keyed by unscaled speed, while GetForwardSpeeds multiplies its limits by
    // mMoveSpeedMult and the animation plays at that rate. With a multiplier of 2, a requested 6
    // is looked up as 3.
    const float x = mSmoothedSpeed / mMoveSpeedMult;
    int curve = -1;
    if (mStance == kStanceCrouch)
    {
        // Crouching has no idle curve; -1 makes the input pass through unmapped at the end.
        curve = mAlertMode == kAlertTactical ? SpeedMapping::kCrouchedAlert
                : mAlertMode == kAlertCombat ? SpeedMapping::kCrouchedAimed
                                             : -1;
    }
    else if (mStance == kStanceStand)
    {
        curve = mAlertMode == kAlertIdle       ? SpeedMapping::kStandingIdle
                : mAlertMode == kAlertTactical ? SpeedMapping::kStandingAlert
                : mAlertMode == kAlertCombat   ? SpeedMapping::kStandingAimed
                                               : -1;
    }
    else
    {
        // Neither standing nor crouched: no curve applies and the body gets no walk speed.
        mMappedSpeed = 0.0f;
        return;
    }
    mMappedSpeed = curve < 0 ? x : LookupSpeedMapping(mapping->mCurves[curve], x);
}

// The sideways and backward counterpart of UpdateForwardMovement, with the same smoothing and the
// same shared mSmoothedSpeed, so a change of mode carries the speed over.
void ThirdPersonHumanoidActor::UpdateStrafeMovement(ControlState& control, float dt)
{
    const bool strafing = control.mAuxPairA.mDown != 0;
    if (strafing && !IsTurning() && !IsStrafeMode())
    {
        mMovementBits =
            (mMovementBits | kMoveStrafeActive | kMoveStrafeMode) & ~(kMoveForwardActive | kMoveForwardMode);
    }
    if (!IsStrafeMode())
    {
        return;
    }
    float target = 0.0f;
    if (strafing)
    {
        // mForward is the size of the speed here as well; mStrafe only says which way. The
        // direction code is left alone after release, so the body slows down along the curve it
        // was moving on.
        target = control.mForward;
        mMoveDirectionCode = control.mStrafe;
    }
    else
    {
        mMovementBits &= ~kMoveStrafeActive;
    }
    SmoothSpeed(target, dt);
    const SpeedMapping* mapping = GetSpeedMapping();
    if (mapping == nullptr)
    {
        mMappedSpeed = 0.0f;
        return;
    }
    const float x = mSmoothedSpeed / mMoveSpeedMult;
    const int curve = mMoveDirectionCode == kBackwardCode ? SpeedMapping::kBackward : SpeedMapping::kSidestep;
    mMappedSpeed = LookupSpeedMapping(mapping->mCurves[curve], x);
}

// Decides whether the body should turn on the spot towards the target heading. The request bit is
// rebuilt every frame, and a turn that lasts longer than kTurnGiveUpTime is abandoned so that it
// cannot block walking for good.
void ThirdPersonHumanoidActor::UpdateTurn(ControlState& control, float dt)
{
    // Clamped at exactly 0, which the comparison with 0.0f below relies on.
    mTurnCooldown = std::max(0.0f, mTurnCooldown - dt);
    if (IsTurning())
    {
        mTurnTime += dt;
        if (mTurnTime > kTurnGiveUpTime)
        {
            mMovementBits &= ~(kMoveTurnWanted | kMoveTurning);
        }
    }
    else
    {
        mTurnTime = 0.0f;
    }
    mMovementBits &= ~kMoveTurnWanted;
    // Only a body standing still turns on the spot; a moving one is steered in UpdatePhase
    // instead.
    const bool asked = control.mTurnToHeading != 0 && control.mMoving.mDown == 0 && control.mAuxPairA.mDown == 0;
    if (!asked || IsForwardMode() || IsStrafeMode() || IsTurning() || mTurnCooldown != 0.0f)
    {
        return;
    }
    mMovementBits |= kMoveTurnWanted;
    const float angle = WrapHalfTurn(control.mTargetHeading - GetWorldHeading());
    // Kept for UpdateAnimationRate, which picks the turn's playback speed from its size.
    mTurnAngle = angle;
    if (ModelSetBinding* binding = GetBinding())
    {
        // A target of 6.0 against a heading of 0.2 wraps to about -0.483 and is handed over as
        // about 27.7 degrees. The clamp keeps a half turn short of 180, where left and right would
        // meet.
        binding->SetVariable(kAimHeadingNormalizingVariable, std::clamp(-angle * kRadiansToDegrees, -178.0f, 178.0f));
    }
}

void ThirdPersonHumanoidActor::UpdateGesture(ControlState& control)
{
    // A negative slot means no gesture; slot 0 is a valid one.
    if (control.mTargetSlot < 0)
    {
        mMovementBits &= ~kMoveGesture;
        return;
    }
    mMovementBits |= kMoveGesture;
    if (ModelSetBinding* binding = GetBinding())
    {
        binding->SetVariable(kGestureVariantVariable, static_cast<float>(control.mTargetSlot));
    }
}

// Picks one playback rate by priority: moving, turning, reloading, then the default. A reload
// during a walk therefore plays at the walk's rate. A running action or a dead body plays at 1.
void ThirdPersonHumanoidActor::UpdateAnimationRate()
{
    ModelSetBinding* binding = GetBinding();
    if (binding == nullptr)
    {
        return;
    }
    float rate = 1.0f;
    if (IsAlive() && mAction == nullptr)
    {
        WeaponInstanceService* weapon = GetCurrentWeapon();
        WeaponFunctionService* first = weapon != nullptr ? weapon->FindFireMode(0) : nullptr;
        WeaponFunctionService* second = weapon != nullptr ? weapon->FindFireMode(1) : nullptr;
        if (IsForwardMode() || IsStrafeMode())
        {
            rate = mMoveSpeedMult;
        }
        else if (IsTurning())
        {
            // Small turns play fast; a quarter turn or more plays at the slowest.
            rate = mMinTurnSpeedMult +
                   (1.0f - std::fabs(mTurnAngle) / kQuarterPi) * (mMaxTurnSpeedMult - mMinTurnSpeedMult);
            // With limits 1 and 4, a turn of 22.5 degrees plays at 2.5, and from 45 degrees on at
            // 1. The inner max keeps the upper bound from falling below the lower one, which
            // std::clamp requires.
            rate = std::clamp(rate, mMinTurnSpeedMult, std::max(mMinTurnSpeedMult, mMaxTurnSpeedMult));
        }
        else if ((first != nullptr && first->IsReloading()) || (second != nullptr && second->IsReloading()))
        {
            rate = mReloadSpeedMult;
        }
        else
        {
            rate = mDefaultSpeedMult;
        }
    }
    binding->SetPlaybackSpeed(rate);
}

// Phase 0 redirects the root motion, phase 3 corrects the aim during a turn; the other phases get
// the base behaviour only.
void ThirdPersonHumanoidActor::UpdatePhase(int phase, float dt)
{
    HumanoidActor::UpdatePhase(phase, dt);
    ControlState& control = CurrentControlState();
    if (phase == 0)
    {
        // A body walking toward a target heading moves along it, whatever way the walk animation points.
        if (control.mTurnToHeading != 0 && (control.mMoving.mDown != 0 || control.mAuxPairA.mDown != 0))
        {
            const float length = mRootMotionTranslation.Length();
            const float h = control.mTargetHeading;
            // The step keeps its length but lies flat along the heading. Heading 0 is +y and
            // angles grow towards -x, so pi / 2 gives (-length, 0, 0).
            mRootMotionTranslation = Vector3(-std::sin(h) * length, std::cos(h) * length, 0.0f);
        }
        return;
    }
    if (phase != 3)
    {
        return;
    }
    if (!IsTurning())
    {
        // Without a turn the upper body has no offset of its own, and the next turn must measure
        // from 0.
        mPointerHeadingOffset = 0.0f;
        return;
    }
    ModelSetBinding* binding = GetBinding();
    const int bone = binding != nullptr ? binding->FindBone(String("Directional_Pointer_Bone")) : -1;
    if (bone < 0)
    {
        return;
    }
    // The aim stays on its target while the turn animation rotates the upper body.
    const Matrix4x4 world = binding->GetBoneMatrix(bone) * GetWorldTransform();
    Vector3 direction = world.GetRow3(1);
    direction.Normalise();
    // The inverse of the (-sin, cos) direction used elsewhere in this class, applied to the bone's
    // y axis.
    float heading = std::atan2(-direction.x, direction.y);
    if (heading < 0.0f)
    {
        heading += kTwoPi;
    }
    const float offset = WrapHalfTurn(heading - GetWorldHeading());
    // Only the change since the last frame is taken out of the aim. If the offset grows from 0.1
    // to 0.3, the aim heading drops by 0.2, so yaw plus offset plus aim stays the same.
    SetAim(GetAimHeading() - WrapHalfTurn(offset - mPointerHeadingOffset), GetAimPitch());
    mPointerHeadingOffset = offset;
}

void ThirdPersonHumanoidActor::ComputeEyeInfo()
{
    HumanoidActor::ComputeEyeInfo();
    // The same offset that UpdatePhase took out of the aim is added back here, so the view
    // direction holds still while the upper body rotates.
    const float heading = WrapAngle(mYaw + mPointerHeadingOffset + GetAimHeading());
    const float pitch = GetAimPitch();
    Vector3 direction(-std::sin(heading) * std::cos(pitch), std::cos(heading) * std::cos(pitch), std::sin(pitch));
    mEyeInfo.mDirection = direction.Normalise();
    mEyeInfo.SetHalfAngle(mViewConeAngle * 0.5f);
}

// Hand grenades get their frame from the right wrist; every other weapon, or none, goes through
// Actor.
void ThirdPersonHumanoidActor::UpdateWeaponAim()
{
    WeaponInstanceService* weapon = GetCurrentWeapon();
    if (weapon == nullptr || weapon->GetWeaponType() != kHandGrenadeType)
    {
        Actor::UpdateWeaponAim();
        return;
    }
    // The weapon turns its offset by the yaw; the wrist's place is given in the world, so it is turned back first.
    // Without the bone the grenade leaves from the holder's place.
    const Matrix4x4& world = GetWorldTransform();
    Vector3 offset = Vector3::Zero;
    ModelSetBinding* binding = GetBinding();
    const Skeleton* skeleton = binding != nullptr ? binding->GetSkeleton() : nullptr;
    const int wrist = skeleton != nullptr ? skeleton->FindBone(String("wrist_right")) : -1;
    if (wrist >= 0)
    {
        Matrix4x4 unturn = Matrix4x4::Identity;
        unturn.SetRotationZ(-mYaw);
        offset = unturn.TransformDirection(world.TransformPoint(binding->GetBoneMatrix(wrist).GetTranslation()) -
                                           world.GetTranslation());
    }
    weapon->UpdateFrames(world, offset, mYaw, WrapAngle(mPointerHeadingOffset + GetAimHeading()), GetAimPitch());
}

// Answers the speed limits for the current stance and alert mode, scaled by mMoveSpeedMult. The
// defaults of 1, 3 and 6 stand unscaled when there is no mapping.
void ThirdPersonHumanoidActor::GetForwardSpeeds(float& minimum, float& maximum, float& sprint)
{
    minimum = 1.0f;
    maximum = 3.0f;
    sprint = 6.0f;
    const SpeedMapping* mapping = GetSpeedMapping();
    if (mapping == nullptr)
    {
        return;
    }
    if (mStance == kStanceCrouch)
    {
        minimum = mapping->mMinSpeedCrouched;
        maximum = mapping->mMaxSpeedCrouched;
        sprint = mapping->mMaxSpeedSprinting;
    }
    else if (mStance == kStanceStand && mAlertMode == kAlertIdle)
    {
        minimum = mapping->mMinSpeedIdle;
        maximum = mapping->mMaxSpeedIdle;
        // An idle body has no separate sprint: its sprint speed equals its idle maximum.
        sprint = mapping->mMaxSpeedIdle;
    }
    else if (mStance == kStanceStand)
    {
        minimum = mapping->mMinSpeedStanding;
        maximum = mapping->mMaxSpeedStanding;
        sprint = mapping->mMaxSpeedSprinting;
    }
    else
    {
        // Prone: the defaults, unscaled.
        return;
    }
    minimum *= mMoveSpeedMult;
    maximum *= mMoveSpeedMult;
    sprint *= mMoveSpeedMult;
}

// Takes the idle limit whatever the current alert mode is, unlike GetForwardSpeeds.
float ThirdPersonHumanoidActor::GetIdleMaxSpeed()
{
    const SpeedMapping* mapping = GetSpeedMapping();
    return mapping != nullptr ? mapping->mMaxSpeedIdle * mMoveSpeedMult : 1.0f;
}

void ThirdPersonHumanoidActor::GetSidestepSpeeds(float& minimum, float& maximum)
{
    const SpeedMapping* mapping = GetSpeedMapping();
    minimum = mapping != nullptr ? mapping->mMinSpeedSidestep * mMoveSpeedMult : 1.0f;
    maximum = mapping != nullptr ? mapping->mMaxSpeedSidestep * mMoveSpeedMult : 3.0f;
}

void ThirdPersonHumanoidActor::GetBackwardSpeeds(float& minimum, float& maximum)
{
    const SpeedMapping* mapping = GetSpeedMapping();
    minimum = mapping != nullptr ? mapping->mMinSpeedBackward * mMoveSpeedMult : 1.0f;
    maximum = mapping != nullptr ? mapping->mMaxSpeedBackward * mMoveSpeedMult : 3.0f;
}

void ThirdPersonHumanoidActor::LateUpdate(float)
{
    const Vector3 position = GetPosition();
    for (Counted<WorldNode>& node : mLinkedObjects)
    {
        if (node != nullptr)
        {
            // Only the position is copied: linked nodes sit on the actor's origin and keep their
            // own rotation.
            node->SetTranslation(position.x, position.y, position.z);
            node->SetChanged();
        }
    }
}

void ThirdPersonHumanoidActor::AddLinkedObject(WorldNode* node)
{
    // A null entry is kept too (the late update passes over it), so scripts see the count they asked for.
    mLinkedObjects.Add(Counted<WorldNode>(node));
}

// Grenades count only in slot 0. The slot arithmetic in SwitchToFirstWeapon and HasFreeWeaponSlot
// depends on that place.
bool ThirdPersonHumanoidActor::HoldsGrenadeSlot()
{
    return GetWeaponCount() > 0 && GetWeapon(0) != nullptr && GetWeapon(0)->GetWeaponType() == kHandGrenadeType;
}

// With grenades in hand this handles the throw and the aim itself and returns, so neither the
// melee strike nor Actor's post update runs. Any other weapon takes the second path.
void ThirdPersonHumanoidActor::PostUpdate(float dt)
{
    WeaponInstanceService* weapon = GetCurrentWeapon();
    if (weapon == nullptr)
    {
        return;
    }
    ControlState& control = CurrentControlState();
    if (HoldsGrenadeSlot() && mCurrentWeapon == 0)
    {
        // The throw itself comes with the animation's "Release".
        WeaponFunctionService* grenades = weapon->FindFireMode(0);
        // Needs at least one grenade in the clip. The signal is raised on each frame the button is
        // held, not just on the press.
        if (control.mPrimaryFire.mDown != 0 && CanFire(0) && grenades != nullptr && grenades->GetClipCount() >= 1)
        {
            if (ModelSetBinding* binding = GetBinding())
            {
                binding->SetVariable(kSpecialAttackVariantVariable, 1.0f);
            }
            mAnimationSignals |= kSignalSpecialAttack;
        }
        UpdateWeaponAim();
        return;
    }
    // The local player strikes through its view's hands instead.
    const bool struck = control.mAuxButton.mDown != 0 && control.mAuxButton.mWasDown == 0;
    // Only the press starts a strike, so holding the button for ten frames gives one blow. A
    // running action is never replaced from here.
    if (mAction == nullptr && (GetFlags() & kEntityLocalPlayer) == 0 && IsAlive() && struck)
    {
        // No victim is named: nobody is held in place, and the target is searched for when the
        // blow lands.
        SetAction(MeleeStrikeAction::Create(this, nullptr));
    }
    Actor::PostUpdate(dt);
}

// Works out where a user must stand to act on this body, and fills the placement only if the user
// can be placed. A user more than 0.5 above or below, or at exactly the same spot in the plane, is
// refused.
bool ThirdPersonHumanoidActor::InteractionHook3(Entity* user, UsePlacement& placement)
{
    if (user == nullptr || (user->GetCanUse() & kUsableAsHumanoid) == 0)
    {
        return false;
    }
    const Vector3 position = GetPosition();
    const Vector3 offset = user->GetPosition() - position;
    if (std::fabs(offset.z) > 0.5f || (offset.x == 0.0f && offset.y == 0.0f))
    {
        return false;
    }
    placement.mUseCode = UsePlacement::kHumanoidUseCode;
    // In front of the body by its own depth and the user's radius, turned round to face it.
    const Box* bounds = GetLocalBounds();
    // Without valid bounds the radius stands in for the body's depth. A depth of 0.3 and a user
    // radius of 0.4 put the user 0.7 ahead.
    const float depth = bounds != nullptr && bounds->IsValid() ? bounds->mMax.y : mRadius;
    const Vector3 forward = GetLocalTransform().GetRow3(1);
    Quaternion turn;
    turn.FromAxisAngle(Vector3(0.0f, 0.0f, 1.0f), kPi);
    placement.SetPlace(position + forward * (depth + user->GetRadius()), Quaternion::Multiply(turn, GetRotation()));
    return true;
}

bool ThirdPersonHumanoidActor::InteractionHook4(Entity*, int)
{
    return false;
}

// Starts a use of this body by a player who holds the use button; other users, or another kind,
// get null. The action is returned as a raw pointer and the caller takes ownership.
ActorAction* ThirdPersonHumanoidActor::InteractionHook5(Entity* user, int kind, ControlState& state)
{
    auto* attacker = RttiCast<Actor>(user);
    if (state.mUseButton.mDown == 0 || attacker == nullptr || (attacker->GetFlags() & kEntityPlayer) == 0 ||
        kind != static_cast<int>(kUsableAsHumanoid))
    {
        return nullptr;
    }
    // An action that this user may interrupt is ended before the new one is created; one that may
    // not is left running.
    if (mAction != nullptr && mAction->IsInterruptible(user))
    {
        SetAction(nullptr);
    }
    return CreateUseAction(attacker, this).release();
}

// Besides passing the call to the base, this puts the movement state back to rest: no mode, no
// mapped speed, and both the current and the requested alert mode set to tactical.
void ThirdPersonHumanoidActor::StopAllSounds()
{
    HumanoidActor::StopAllSounds();
    mTurnAngle = 0.0f;
    mRequestedAlertMode = kAlertTactical;
    mMovementBits = 0;
    mMappedSpeed = 0.0f;
    mMoveDirectionCode = 0.0f;
    mAlertMode = kAlertTactical;
}

bool ThirdPersonHumanoidActor::SetMounted()
{
    // Dropping all the bits also ends any walk, turn or gesture still under way.
    mMovementBits = 0;
    mMounted = true;
    return true;
}

// Rebuilds the bone set weights for a viewing distance. Without a binding or a named model set
// only the distance is stored.
void ThirdPersonHumanoidActor::SetAnimationLodDistance(float distance)
{
    mAnimationLodDistance = distance;
    ModelSetBinding* binding = GetBinding();
    if (binding == nullptr || !binding->GetCurrentSet().HasName())
    {
        return;
    }
    // Full weight up to the threshold, then falling with distance: at 32, near is 0.5 and bags
    // 0.3125. The test also keeps the weight from exceeding 1 and avoids dividing by 0.
    const float near = distance >= 16.0f ? 16.0f / distance : 1.0f;
    const float bags = distance >= 10.0f ? 10.0f / distance : 1.0f;
    // The table is emptied first because the sets are added anew on each call.
    binding->ClearLodTable();
    (void)binding->AddLodBoneSet(String("Feet"), near);
    (void)binding->AddLodBoneSet(String("Hands"), near);
    (void)binding->AddLodBoneSet(String("Bags"), bags);
    (void)binding->AddLodBoneSet(String("Head"), near);
    (void)binding->AddLodBoneSet(String("Far"), 1.0f);
    binding->SetLodValue(0.0f);
    binding->SetUpdateRate(30.0f);
    binding->SetReducedRate(false);
}

// Rebuilds mCanUse from scratch for a model set. With no weapon, with grenades in hand, or while
// the set is incomplete, just kUseFlag is left.
void ThirdPersonHumanoidActor::UpdateUseBits(const String& setName)
{
    mCanUse = kUseFlag;
    WeaponInstanceService* weapon = GetCurrentWeapon();
    ModelSetBinding* binding = GetBinding();
    if (weapon == nullptr || weapon->GetWeaponType() == kHandGrenadeType || binding == nullptr ||
        binding->IsCurrentSetIncomplete())
    {
        return;
    }
    auto has = [binding](const char* prefix, const String& name)
    { return binding->IndexOfModelSet(String(prefix) + name) >= 0; };
    const uint32_t flags = GetFlags() & kEntityKindMask;
    // The "Hands" set serves as a fallback for ladders and ropes, so a weapon without its own set
    // can still use them. Peeking has no such fallback.
    if (has("Ladder.", setName) || has("Ladder.", String("Hands")))
    {
        mCanUse |= kUseLadder;
    }
    if (has("Rope.", setName) || has("Rope.", String("Hands")))
    {
        mCanUse |= kUseRope;
    }
    if (has("Peek.", setName) && FirstPerson::FindForActor(this) == nullptr)
    {
        mCanUse |= kUsePeek;
    }
    if ((flags & kEntityPlayer) != 0)
    {
        mCanUse |= 6;
        // Character 2 receives both extra groups, character 3 neither, and the others just 0xC0.
        if (GetCharacter() == 2)
        {
            mCanUse |= 0x108;
        }
        if (GetCharacter() != 3)
        {
            mCanUse |= 0xC0;
        }
    }
    // Taken before bit 32 goes in, because an AI body's mask is built from this value. Its weapon
    // pickup bit is then cleared and set again purely from mUseWeaponPickups.
    const uint32_t before = mCanUse;
    mCanUse |= 32;
    if ((flags & kEntityAI) != 0)
    {
        mCanUse = ((before | 0xC20) & ~kUseWeaponPickup) | (mUseWeaponPickups ? kUseWeaponPickup : 0);
    }
}

void ThirdPersonHumanoidActor::SetUseWeaponPickups(bool use)
{
    mUseWeaponPickups = use;
    ModelSetBinding* binding = GetBinding();
    // The choice is baked into mCanUse, so the mask is rebuilt at once instead of waiting for the
    // next model set change.
    UpdateUseBits(binding != nullptr ? binding->GetCurrentSet().mName : String());
}

void ThirdPersonHumanoidActor::AddPickup(const String& className, int count)
{
    // A count of zero or less, or a class that is not registered, records nothing.
    if (count <= 0 || ClassRegistry::FindClass(className) == nullptr)
    {
        return;
    }
    if (className == String("PickupAmmo"))
    {
        // The ammunition pickup names no weapon type: "General" is in no table, so this records nothing.
        AddAmmoPickup(String("General"), count);
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        // One entry per item, so a count of 3 adds the same name three times.
        mPickups.Add(className);
    }
}

void ThirdPersonHumanoidActor::GetAIAimRanges(float& heading, float& pitch)
{
    if ((GetFlags() & kEntityAI) != 0)
    {
        GetStrafeAimRanges(heading, pitch);
        return;
    }
    float low = 0.0f;
    // The lower ends go into low and are discarded. The calls name Actor explicitly, because this
    // class's own overrides would answer the strafe ranges during a strafe.
    Actor::GetAimHeadingRange(low, heading);
    Actor::GetAimPitchRange(low, pitch);
}

void ThirdPersonHumanoidActor::GetStrafeAimRanges(float& heading, float& pitch)
{
    // A quarter turn to either side and 45 degrees up or down.
    heading = kHalfPiFloat;
    pitch = kQuarterPi;
}

void ThirdPersonHumanoidActor::GetAimHeadingRange(float& minimum, float& maximum)
{
    float heading = 0.0f;
    float pitch = 0.0f;
    // Strafing and AI bodies get symmetric limits, here -pi / 2 to pi / 2; others keep Actor's.
    if (IsStrafeMode() || (GetFlags() & kEntityAI) != 0)
    {
        GetStrafeAimRanges(heading, pitch);
        minimum = -heading;
        maximum = heading;
        return;
    }
    Actor::GetAimHeadingRange(minimum, maximum);
}

void ThirdPersonHumanoidActor::GetAimPitchRange(float& minimum, float& maximum)
{
    float heading = 0.0f;
    float pitch = 0.0f;
    if (IsStrafeMode() || (GetFlags() & kEntityAI) != 0)
    {
        GetStrafeAimRanges(heading, pitch);
        minimum = -pitch;
        maximum = pitch;
        return;
    }
    Actor::GetAimPitchRange(minimum, maximum);
}

bool ThirdPersonHumanoidActor::WantsHealth()
{
    return mUseHealthPickups && GetHealth() < GetMaxHealth();
}

// True as soon as one carried fire mode of the type has room in its spare pool. Type 0 matches any
// weapon's first fire mode, but is not a wildcard for the second.
bool ThirdPersonHumanoidActor::WantsAmmo(int weaponType)
{
    if (!mUseAmmoPickups)
    {
        return false;
    }
    for (int i = 0; i < GetWeaponCount(); ++i)
    {
        WeaponInstanceService* weapon = GetWeapon(i);
        WeaponFunctionService* first = weapon != nullptr ? weapon->FindFireMode(0) : nullptr;
        WeaponFunctionService* second = weapon != nullptr ? weapon->FindFireMode(1) : nullptr;
        if (first != nullptr && (weaponType == 0 || first->GetType() == weaponType) && CanTakeAmmo(*first))
        {
            return true;
        }
        if (second != nullptr && second->GetType() == weaponType && CanTakeAmmo(*second))
        {
            return true;
        }
    }
    return false;
}

bool ThirdPersonHumanoidActor::WantsHandGrenades()
{
    // Grenades are wanted only by a body that already has them in slot 0.
    return mUseHandGrenadePickups && HoldsGrenadeSlot();
}

// Gives the whole amount to the first matching fire mode in weapon order, trying a weapon's first
// mode before its second. Two clips of size 30 add 60 rounds.
void ThirdPersonHumanoidActor::TakeAmmo(int weaponType, int clips, CoreObject*)
{
    for (int i = 0; i < GetWeaponCount(); ++i)
    {
        WeaponInstanceService* weapon = GetWeapon(i);
        WeaponFunctionService* first = weapon != nullptr ? weapon->FindFireMode(0) : nullptr;
        WeaponFunctionService* second = weapon != nullptr ? weapon->FindFireMode(1) : nullptr;
        WeaponFunctionService* mode = nullptr;
        if (first != nullptr && (weaponType == 0 || first->GetType() == weaponType))
        {
            mode = first;
        }
        else if (second != nullptr && second->GetType() == weaponType)
        {
            mode = second;
        }
        if (mode != nullptr)
        {
            (void)mode->AddSpareAmmo(clips * mode->GetClipSize());
            return;
        }
    }
}

void ThirdPersonHumanoidActor::TakeHandGrenades(int count, CoreObject*)
{
    (void)GiveHandGrenades(count);
}

bool ThirdPersonHumanoidActor::HasFreeWeaponSlot()
{
    // Three ordinary weapons fit in either case; grenades in slot 0 come on top, hence the limit
    // of 4.
    return GetWeaponCount() < (HoldsGrenadeSlot() ? 4 : 3);
}

void ThirdPersonHumanoidActor::SwitchToFirstWeapon()
{
    // Skips the grenades: with them in slot 0 the first real weapon is at index 1.
    const int index = HoldsGrenadeSlot() ? 1 : 0;
    UpdateWeapons(index);
    if (IsPlayer())
    {
        if (FirstPerson* view = FirstPerson::FindForActor(this))
        {
            // A player's first-person view keeps its own selection and must be given the same
            // index, or body and view would show different weapons.
            view->SelectWeapon(index);
        }
    }
}

bool ThirdPersonHumanoidActor::HasWeapon(const String& name)
{
    for (int i = 0; i < GetWeaponCount(); ++i)
    {
        WeaponInstanceService* weapon = GetWeapon(i);
        // Compares resource names without regard to letter case.
        if (weapon != nullptr && weapon->GetResourceName().EqualsNoCase(name.GetText()))
        {
            return true;
        }
    }
    return false;
}
