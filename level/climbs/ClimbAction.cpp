/*
 * Runs a climb as a state machine that Update advances by one state's step per call, with the
 * climb-specific parts supplied through virtual methods. The steps wait on the hands: event flags
 * set by HandleAnimationEvent, the hands' current set, or a blend as long as an animation.
 * Placement goes through the view's Teleport, and the wanted weapon index tells which hands to
 * show. The step from climbing to the dismount is not made in Update, so a climb has to enter that
 * state itself.
 */
#include "level/climbs/ClimbAction.h"

#include "collision/world/CollisionWorld.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/view/FirstPerson.h"
#include "level/use/Heading.h"
#include "level/use/UseHandsAnimation.h"

#include <algorithm>
#include <cmath>

// The prefix is kept as a pointer, so its text must outlive the action. State codes must differ
// from each other and from 0, which stands for the start.
ClimbAction::ClimbAction(HumanoidActor* actor, int handsKind, const char* setPrefix, const States& states,
                         const Timing& timing)
    : mSetPrefix(setPrefix), mStates(states), mTiming(timing), mActor(actor),
      mView(actor != nullptr ? FirstPerson::FindForActor(actor) : nullptr)
{
    if (actor == nullptr)
    {
        mRunning = false;
        return;
    }
    // Both indexes begin at the current weapon: one is the wish, which changes after the glide,
    // the other is what the dismount restores.
    mSavedWeaponIndex = mWeaponIndex = actor->GetCurrentWeaponIndex();
    (void)FindUseHandsAnimation(*actor, handsKind, mHandsAnimName, mHandsWeaponIndex);
    // The glide interpolates from this fixed start and not from the moving actor, which keeps it
    // even.
    mStartPosition = actor->GetPosition();
    mStartOrientation = actor->GetRotation();
    if (FirstPerson* view = mView.Get())
    {
        mStartPitch = view->GetAimPitch();
    }
    else
    {
        // The climbs drive the view throughout: without one nothing starts, and nothing of the actor is touched.
        mRunning = false;
        mActor = nullptr;
    }
}

bool ClimbAction::HandleAnimationEvent(const String& name, bool fromHands)
{
    if (!fromHands)
    {
        return false;
    }
    if (name.EqualsNoCase("System Switch"))
    {
        // The events just set flags; the approach and dismount steps act on them in an update.
        mSystemSwitch = true;
        return true;
    }
    if (name.EqualsNoCase("Begin Stow"))
    {
        mBeginStow = true;
    }
    return false;
}

float ClimbAction::Snap(float z, float bottom, float top)
{
    // With bottom 10.2, top 14 and z 12.9, the offset 2.7 rounds to 3 and the result is 13.2. A
    // top below the bottom is raised to it, because std::clamp needs ordered bounds.
    return bottom + std::floor(std::clamp(z, bottom, std::max(bottom, top)) - bottom + 0.5f);
}

void ClimbAction::RaiseMotion(uint32_t bits)
{
    // The other bits of the word are kept. The view must be held here, which Update checks before
    // it runs a state.
    mView->SetFlags(mView->GetFlags() | bits);
}

void ClimbAction::ClearMotion(uint32_t bits)
{
    mView->SetFlags(mView->GetFlags() & ~bits);
}

void ClimbAction::RaiseEvent(uint32_t bits)
{
    // Event and motion bits live in different words and overlap in value: 0x800 is kMoveUp in one
    // and kMountBottom in the other, so the two raising methods cannot be exchanged.
    mView->SetEventFlags(mView->GetEventFlags() | bits);
}

void ClimbAction::SetHandsVariable(int id, float value)
{
    UseHandsAnimation::Get().SetVariable(*mView, id, value);
}

void ClimbAction::Place(const Vector3& position, const Quaternion& rotation, bool clearVelocity)
{
    mView->Teleport(position, rotation, clearVelocity);
}

void ClimbAction::KeepWithinHeight(bool clearVelocity)
{
    const Vector3 position = mActor->GetPosition();
    // Inside the range nothing is teleported, so the velocity is left alone. With bottom 0 and top
    // 5, a height of 5.3 becomes 5.
    if (position.z < mBottom || position.z > mTop)
    {
        Place(Vector3(position.x, position.y, std::clamp(position.z, mBottom, std::max(mBottom, mTop))),
              mActor->GetRotation(), clearVelocity);
    }
}

Vector3 ClimbAction::GroundAt(const Vector3& point, float lift)
{
    Vector3 ground = point;
    if (CollisionWorld* world = CollisionWorld::GetCurrent())
    {
        HitResultLine hit;
        // The segment runs downward and ends at the point. For a point at height 10 with a lift of
        // 0.1, ground at 10.2 gives 10.3, while ground below 10 is not found.
        if (world->QueryLine(Segment(point + Vector3(0.0f, 0.0f, 0.5f), point), &hit, 1,
                             CollisionFilter(kDismountGroupMask)) > 0)
        {
            ground = hit.mPoint;
        }
    }
    ground.z += lift;
    return ground;
}

bool ClimbAction::WaitTimedOut(float dt, const char* awaited)
{
    return mTimeOut.Wait(dt, "A climb", awaited);
}

void ClimbAction::EnterState(int32_t state)
{
    mState = state;
    mTimeOut.Reset();
}

void ClimbAction::StartBlend(float length)
{
    mApproachBlend.Start(0.0f, 1.0f, length);
    // Set even for a blend without length, so the steps can tell a finished blend from one still
    // to start.
    mBlendStarted = true;
}

float ClimbAction::CurrentLength() const
{
    UseHandsAnimation& hands = UseHandsAnimation::Get();
    return mTiming.mOwnModelLength ? hands.GetOwnCurrentLength(*mActor) : hands.GetCurrentLength(*mView);
}

bool ClimbAction::Update(float dt)
{
    const bool wasRunning = mRunning;
    // Cleared up front, so a state has to set it again to go on; an early return or an unknown
    // state code ends the climb.
    mRunning = false;
    if (!wasRunning || !mActor || !mView || !HasClimbable())
    {
        return false;
    }
    // The first update just starts things: the state is entered and the stow raised before Begin,
    // and the glide's step runs from the next update on.
    if (mState == 0)
    {
        mRunning = true;
        EnterState(mStates.mApproach);
        RaiseMotion(kStow);
        mActor->AttachToClimbable(kClimbingMoveMode);
        mActor->SetClimbing(false);
        Begin();
        mBlendStarted = false;
    }
    else if (mState == mStates.mApproach)
    {
        if (StepApproach(dt))
        {
            EnterState(mStates.mSwitchHands);
        }
    }
    else if (mState == mStates.mSwitchHands)
    {
        StepSwitchHands(dt);
    }
    else if (mState == mStates.mMount)
    {
        if (StepMount(dt))
        {
            EnterState(mStates.mClimb);
        }
    }
    else if (mState == mStates.mClimb)
    {
        mRunning = true;
        // The move bits last one update, so Climb has to raise them again for as long as the
        // climber moves.
        ClearMotion(kMoveDown | kMoveUp);
        Climb(dt);
    }
    else if (mState == mStates.mDismount)
    {
        StepDismount(dt);
    }
    else if (mState == mStates.mSwitchBack)
    {
        StepSwitchBack(dt);
    }
    return mRunning;
}

bool ClimbAction::StepApproach(float dt)
{
    mRunning = true;
    if (mBeginStow)
    {
        // The length is read when the event arrives, from the animation playing then; the actor
        // first moves in the following update.
        StartBlend(CurrentLength());
        mBeginStow = false;
        return false;
    }
    if (!mBlendStarted)
    {
        // A wait that times out ends the whole climb, not just this state.
        mRunning = !WaitTimedOut(dt, "\"Begin Stow\"");
        return false;
    }
    if (mApproachBlend.mActive)
    {
        const float v = mApproachBlend.Step(dt);
        const Vector3 position = mStartPosition + (mTarget - mStartPosition) * v;
        // At v = 0.25 a start pitch of 20 is down to 15, and the actor has covered a quarter of
        // the way.
        mView->SetAimPitch(mStartPitch * (1.0f - v));
        Quaternion orientation;
        orientation.Slerp(mStartOrientation, RotationAboutVertical(GetApproachHeading()), v, 0.0f);
        Place(position, orientation, mTiming.mClearVelocity);
    }
    // Tested again because the step above may have finished the blend; the final placement and the
    // handover then share one update.
    if (mApproachBlend.mActive)
    {
        return false;
    }
    ClearMotion(kStow);
    mView->SetViewFlags(mView->GetViewFlags() | FirstPerson::kViewSharedDepth);
    // This changes the answer of GetWantedWeaponIndex, and the next state waits for the hands to
    // follow.
    mWeaponIndex = mHandsWeaponIndex;
    return true;
}

void ClimbAction::StepSwitchHands(float dt)
{
    mRunning = true;
    if (!UseHandsAnimation::Get().IsUseAnimationCurrent(*mView))
    {
        mRunning = !WaitTimedOut(dt, (String("the hands to switch to \"") + mSetPrefix + "\"").GetText());
        return;
    }
    // Entered before Mount runs, so a state that Mount enters itself would stand.
    EnterState(mStates.mMount);
    ClearMotion(kArm);
    Mount();
    // The glide left this set; without the reset StepMount would take the finished glide for its
    // own blend and end at once.
    mBlendStarted = false;
}

bool ClimbAction::StepMount(float dt)
{
    mRunning = true;
    if (!mBlendStarted)
    {
        StartBlend(CurrentLength());
    }
    // The end is noticed in the update after the blend's last step.
    if (!mApproachBlend.mActive)
    {
        return true;
    }
    (void)mApproachBlend.Step(dt);
    return false;
}

void ClimbAction::StepDismount(float dt)
{
    mRunning = true;
    // Runs in the update that finds the event as well, just before Leave.
    Dismounting(dt);
    if (!mSystemSwitch)
    {
        mRunning = !WaitTimedOut(dt, "\"System Switch\"");
        return;
    }
    Leave();
    // Asks for the weapon held before the climb; the last state waits until the climb's hands are
    // gone.
    mWeaponIndex = mSavedWeaponIndex;
    EnterState(mStates.mSwitchBack);
}

void ClimbAction::StepSwitchBack(float dt)
{
    // The prefix is empty by now: the hands are current again once they are back on their own set, and that ends it.
    mRunning = !UseHandsAnimation::Get().IsUseAnimationCurrent(*mView);
    if (mRunning && WaitTimedOut(dt, (String("the hands to leave \"") + mSetPrefix + "\"").GetText()))
    {
        mRunning = false;
    }
}
