/*
 * Moves a humanoid along a rope, with the base class stepping through the states handed to its
 * constructor. Begin works out the approach, Mount puts the climber on the rope's axis, Climb
 * turns input into motion or a way off, and Leave places the actor after the dismount. They share
 * mFromAbove: Begin sets it for the end of mounting, then Climb overwrites it with the end of
 * leaving, which Leave reads. Stop puts back the weapon limits and drops the actor, also when
 * called from the destructor.
 */
#include "level/climbs/RopeClimbAction.h"

#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "entity/control/ControlState.h"
#include "entity/core/EntityFlags.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/services/WeaponInstanceService.h"
#include "entity/view/FirstPerson.h"
#include "level/climbs/Rope.h"
#include "level/use/Heading.h"
#include "level/use/UseHandsAnimation.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{

// cos 5 degrees: the climber faces the rope's back closely enough to leave at the top.
constexpr float kFacingAway = 0.996195f;
// A turn input this small is none.
constexpr float kNoTurn = 1.6543612e-24f;

Vector3 Rotated(const Quaternion& rotation, const Vector3& v)
{
    Vector3 out;
    Quaternion::Rotate(out, rotation, v);
    return out;
}

} // namespace

RopeClimbAction::RopeClimbAction(HumanoidActor* actor, Rope* rope)
    : ClimbAction(actor, Rope::kHandsKind, "Rope.",
                  States{kApproach, kSwitchHands, kMount, kClimb, kDismount, kSwitchBack}, Timing{true, false}),
      mRope(rope)
{
    // Stop can still run after this early return; mLimitsChanged is false, so the unread zero
    // limits are not written to a weapon.
    if (actor == nullptr || rope == nullptr)
    {
        mRunning = false;
        return;
    }
    actor->GetAimHeadingRange(mSavedHeadingLimits[0], mSavedHeadingLimits[1]);
    actor->GetAimPitchRange(mSavedPitchLimits[0], mSavedPitchLimits[1]);
    const Box* bounds = rope->GetWorldBounds();
    mBottom = bounds->mMin.z;
    mTop = bounds->mMax.z;
}

RopeClimbAction::~RopeClimbAction()
{
    Stop();
}

String RopeClimbAction::GetAnimationSetName()
{
    // The test relies on the numeric order of State: 2 to 5 name the set, while approaching and
    // switching back give an empty name.
    return mState >= kSwitchHands && mState <= kDismount ? String("Rope.") : String();
}

bool RopeClimbAction::HasClimbable() const
{
    return static_cast<bool>(mRope);
}

void RopeClimbAction::Begin()
{
    UseHandsAnimation& hands = UseHandsAnimation::Get();
    Vector3 stowed;
    (void)hands.MeasureBoneOffset(*mView, String(), String("stand_stow_use"), true, stowed);
    (void)hands.MeasureBoneOffset(*mView, mHandsAnimName, String(), false, mHandsOffset);
    const Vector3 d = mHandsOffset - stowed;
    const Vector3 position = mActor->GetPosition();
    // With the bottom at 4.0, a climber at 5.0 mounts from above and one at 4.9 from the bottom.
    mFromAbove = position.z >= mBottom + 1.0f;
    mTarget = mRope->GetPosition();
    mTarget.z = Snap(position.z, mBottom, mTop);
    mFacing = HeadingOfDirection(mRope->GetPosition() - position);
    // The heading has to be known first, since it turns the offset difference. At heading 0 a
    // difference of (0, 0.5, 0) puts the target 0.5 short of the axis in y.
    mTarget = mTarget - Rotated(RotationAboutVertical(mFacing), d);
}

void RopeClimbAction::SetWeaponLimits(const float heading[2], const float pitch[2])
{
    if (WeaponInstanceService* weapon = mActor->GetCurrentWeapon())
    {
        WeaponAimLimits& limits = weapon->GetAimLimits();
        limits.mHeadingRange[0] = heading[0];
        limits.mHeadingRange[1] = heading[1];
        limits.mPitchRange[0] = pitch[0];
        limits.mPitchRange[1] = pitch[1];
    }
}

void RopeClimbAction::Mount()
{
    static constexpr float kHeading[2] = {-kHeadingLimit, kHeadingLimit};
    static constexpr float kPitch[2] = {-kHalfTurn, kHalfTurn};
    SetWeaponLimits(kHeading, kPitch);
    mLimitsChanged = true;
    RaiseEvent(mFromAbove ? kMountTop : kMountBottom);
    SetHandsVariable(kMountStanceVariable, mActor->GetStance() == HumanoidActor::kStanceStand ? 1.0f : 0.0f);
    // Unlike the approach target, this one has no hand offset: the actor is now placed on the axis
    // itself.
    mTarget = mRope->GetPosition();
    mTarget.z = Snap(mActor->GetPosition().z, mBottom, mTop);
    Place(mTarget, mActor->GetRotation(), false);
}

void RopeClimbAction::Climb(float dt)
{
    const Vector3 rope = mRope->GetPosition();
    Vector3 p(rope.x, rope.y, mActor->GetPosition().z);
    float h = mActor->GetYaw();
    mAllowTurn = true;
    const ControlState& control = mView->GetControlState();
    const float rate = mActor->GetMaxTurnSpeed();
    const bool moving = control.mMoving.mDown != 0;
    if (moving && control.mForward < -0.5f)
    {
        mIdleTime = 0.0f;
        ClearMotion(kArm);
        // With the bottom at 4.0, climbing down goes on while z is 4.9 or more; below that the
        // dismount starts.
        if (p.z >= mBottom + 0.9f)
        {
            RaiseMotion(kMoveDown);
        }
        else
        {
            mFromAbove = false;
            EnterState(kDismount);
            RaiseEvent(kDismountBottom);
            // Cleared on entering the state, so that a switch signalled earlier does not count for
            // this dismount.
            mSystemSwitch = false;
            mTarget = mRope->GetWorldTransform().TransformPoint(Vector3::Zero);
        }
    }
    else if (moving && control.mForward > 0.5f)
    {
        mIdleTime = 0.0f;
        ClearMotion(kArm);
        if (p.z <= mTop - 2.9f)
        {
            RaiseMotion(kMoveUp);
        }
        else if (Vector3::Dot(mActor->GetWorldTransform().GetRow3(1), mRope->GetWorldTransform().GetRow3(1)) <
                 -kFacingAway)
        {
            // Reached when the two axes are nearly opposite: 176 degrees apart gives -0.9976 and
            // passes, 174 gives -0.9945 and does not.
            mFromAbove = true;
            EnterState(kDismount);
            mAllowTurn = false;
            RaiseEvent(kDismountTop);
            mSystemSwitch = false;
            const float height = static_cast<float>(mRope->GetRopeHeight());
            mTarget = mRope->GetWorldTransform().TransformPoint(Vector3(0.0f, 0.0f, height - 2.0f));
        }
        else
        {
            // Turned to the rope's back first, the shorter way, at the climber's turn rate.
            float difference = WrapHeading(mRope->GetYaw() + kHalfTurn) - WrapHeading(h);
            // A difference of 6.0 becomes 6.0 - 6.283 = -0.283, a short turn the other way.
            if (difference > kHalfTurn)
            {
                difference -= kFullTurn;
            }
            else if (difference < -kHalfTurn)
            {
                difference += kFullTurn;
            }
            // The step is capped by what is left: rate 2.0 and dt 0.1 allow 0.2, but a remaining
            // 0.05 turns just 0.05, so the heading does not swing past.
            h += difference >= 0.0f ? std::min(rate * dt, difference) : std::max(-rate * dt, difference);
            mAllowTurn = false;
        }
    }
    else
    {
        mIdleTime += dt;
        if (mIdleTime > kArmAfterSeconds)
        {
            RaiseMotion(kArm);
            // Adding a step's time to so large a negative number leaves it unchanged, so the
            // motion is not raised again until vertical input sets the time back to 0.
            mIdleTime = -FLT_MAX;
        }
    }
    if (std::fabs(control.mTurn) >= kNoTurn)
    {
        h += control.mTurn * rate * dt;
    }
    // std::clamp requires a lower bound no greater than the upper one; the max keeps that true
    // even if mTop lies below mBottom.
    p.z = std::clamp(p.z, mBottom, std::max(mBottom, mTop));
    Place(p, RotationAboutVertical(h), false);
}

void RopeClimbAction::Dismounting(float)
{
    KeepWithinHeight(false);
}

void RopeClimbAction::Leave()
{
    UseHandsAnimation& hands = UseHandsAnimation::Get();
    Vector3 offset;
    (void)hands.MeasureBoneOffset(*mView, String(), String(mFromAbove ? "Dismount from top" : "Dismount from Bottom"),
                                  true, offset);
    const Quaternion relative = hands.GetMotionBoneRotation(*mView);
    const Quaternion orientation = mActor->GetRotation();
    // mTarget is where the motion should lead, so the measured offset, turned to the actor's
    // orientation, is taken off it to get the actor's own place.
    const Vector3 target = GroundAt(mTarget - Rotated(orientation, offset), 0.001f);
    Place(target, orientation * relative, false);
}

void RopeClimbAction::Stop()
{
    // A second call ends here, because the first one clears mActor as its last step.
    if (!mActor)
    {
        return;
    }
    if (mLimitsChanged)
    {
        SetWeaponLimits(mSavedHeadingLimits, mSavedPitchLimits);
        mLimitsChanged = false;
    }
    mActor->SetBodyDrawn(true);
    if (FirstPerson* view = mView.Get())
    {
        view->SetAimPitch(0.0f);
        view->AcknowledgeEvents(kDismountBottom | kDismountTop);
        if ((mActor->GetFlags() & kEntityPlayer) != 0)
        {
            view->SetViewFlags(view->GetViewFlags() & ~FirstPerson::kViewSharedDepth);
        }
    }
    mActor->AttachToClimbable(kWalkingMoveMode);
    mActor->SetClimbing(true);
    mActor = nullptr;
}
