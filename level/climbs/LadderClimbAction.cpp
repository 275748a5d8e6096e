/*
 * Supplies the ladder's steps of a climb on top of ClimbAction. Begin decides which end and side
 * the climber starts from, Mount puts the actor on the ladder, and Climb turns the stick into hand
 * motions or a dismount. Dismounting then turns the view, and Leave sets the actor down. They
 * share mTarget, the ladder's z limits and mReversed, which Begin must set before
 * GetApproachHeading is of use. Stop undoes what the climb changed, and the destructor calls it as
 * well.
 */
#include "level/climbs/LadderClimbAction.h"

#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "core/world/GameSoundPlayerService.h"
#include "entity/control/ControlState.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/services/GameSystemService.h"
#include "entity/services/WeaponInstanceService.h"
#include "entity/view/FirstPerson.h"
#include "entity/view/PlayableCharacter.h"
#include "level/climbs/Ladder.h"
#include "level/use/Heading.h"
#include "level/use/UseHandsAnimation.h"

#include <algorithm>
#include <cmath>

namespace
{

// An angle in [0, 2pi) brought into [-pi, pi).
float Centred(float angle)
{
    // Three quarters of a turn becomes minus a quarter, and exactly pi becomes -pi. A full turn,
    // where a blend may end, becomes 0.
    return angle >= kHalfTurn ? angle - kFullTurn : angle;
}

SoundResource* LadderSound(FirstPerson* view)
{
    PlayableCharacter* character = view != nullptr ? view->GetPlayableCharacter() : nullptr;
    return character != nullptr ? character->GetLadderDownSound() : nullptr;
}

} // namespace

LadderClimbAction::LadderClimbAction(HumanoidActor* actor, Ladder* ladder)
    : ClimbAction(actor, Ladder::kHandsKind, "Ladder.",
                  States{kApproach, kSwitchHands, kMount, kClimb, kDismount, kSwitchBack}, Timing{false, true}),
      mLadder(ladder)
{
    // With either pointer null the action is marked as not running before anything is read through
    // them.
    if (actor == nullptr || ladder == nullptr)
    {
        mRunning = false;
        return;
    }
    // Kept so that Stop can give the view this yaw again.
    if (FirstPerson* view = mView.Get())
    {
        mStartHeading = view->GetAimYaw();
    }
    // RestoreWeaponLimits writes these back after Mount has widened the weapon's range.
    actor->GetAimHeadingRange(mSavedHeadingLimits[0], mSavedHeadingLimits[1]);
    const Box* bounds = ladder->GetWorldBounds();
    // The z limits are read once here; the later height tests use these copies, not the ladder's
    // current bounds.
    mBottom = bounds->mMin.z;
    mTop = bounds->mMax.z;
    GameSoundPlayerService* sounds = GameSoundPlayerService::Get();
    if (SoundResource* sound = LadderSound(mView.Get()); sound != nullptr && sounds != nullptr)
    {
        // The action holds this handle until Stop stops and releases it. With no sound or no
        // service, mClimbSound keeps its initial value.
        mClimbSound = sounds->CreateInstance(nullptr, Matrix4x4::Identity, sound, kSoundGroup, false);
        sounds->StartInstance(mClimbSound);
    }
}

LadderClimbAction::~LadderClimbAction()
{
    // Harmless after an earlier Stop, which has left mActor null.
    Stop();
}

String LadderClimbAction::GetAnimationSetName()
{
    // Relies on the numeric order of State: kSwitchHands (3) to kDismount (6) use the ladder set,
    // while the approach and the switch back give an empty name.
    return mState >= kSwitchHands && mState <= kDismount ? String("Ladder.") : String();
}

float LadderClimbAction::GetApproachHeading() const
{
    return WrapHeading(mReversed ? mLadder->GetYaw() : mLadder->GetYaw() + kHalfTurn);
}

void LadderClimbAction::FadeInSound(float dt)
{
    GameSoundPlayerService* sounds = GameSoundPlayerService::Get();
    if (sounds == nullptr || !sounds->IsInstanceActive(mClimbSound))
    {
        return;
    }
    GameSystemService* game = GameSystemService::Get();
    const float ceiling = game != nullptr ? game->GetEffectsVolume() : 1.0f;
    const float volume = sounds->GetInstanceVolume(mClimbSound) + kSoundFadeInPerSecond * dt;
    // The ceiling is raised to at least 0 because std::clamp needs its low bound not above its
    // high one. At 2 per second, a 0.1 s step adds 0.2, so silence reaches full volume in half a
    // second.
    sounds->SetInstanceVolume(mClimbSound, std::clamp(volume, 0.0f, std::max(ceiling, 0.0f)));
}

bool LadderClimbAction::SoundActive() const
{
    GameSoundPlayerService* sounds = GameSoundPlayerService::Get();
    return sounds != nullptr && sounds->IsInstanceActive(mClimbSound);
}

bool LadderClimbAction::HasClimbable() const
{
    return static_cast<bool>(mLadder);
}

void LadderClimbAction::Begin()
{
    const Vector3 position = mActor->GetPosition();
    // With the top at 4 and an actor 1.8 tall, the margin is 1.35, so a position above z 2.65
    // counts as starting from the top.
    mFromTop = mTop < position.z + 0.75f * mActor->GetHeight();
    mReversed = mFromTop && mLadder->mReversedTopMount;
    const Matrix4x4 world = mLadder->GetWorldTransform();
    // The offset is -0.75 along local y, so d points behind the ladder. Subtracting it puts the
    // target 0.75 in front of the bounds' centre, and adding it puts the target as far behind.
    const Vector3 d = world.GetRow3(0) * mApproachOffset.x + world.GetRow3(1) * mApproachOffset.y +
                      world.GetRow3(2) * mApproachOffset.z;
    const Box* bounds = mLadder->GetWorldBounds();
    const Vector3 centre = (bounds->mMin + bounds->mMax) * 0.5f;
    mTarget = mReversed ? centre + d : centre - d;
    mTarget.z = Snap(position.z, mBottom, mTop);
}

void LadderClimbAction::Mount()
{
    // The weapon may aim through a full turn while its holder climbs. The flag is set only when a
    // weapon was changed, so without one RestoreWeaponLimits does nothing.
    if (WeaponInstanceService* weapon = mActor->GetCurrentWeapon())
    {
        weapon->GetAimLimits().mHeadingRange[0] = -kHalfTurn;
        weapon->GetAimLimits().mHeadingRange[1] = kHalfTurn;
        mLimitsChanged = true;
    }
    SetHandsVariable(kTopSwitchVariable, mReversed ? 1.0f : 0.0f);
    RaiseEvent(mFromTop ? kMountTop : kMountBottom);
    const float height = static_cast<float>(mLadder->mLadderHeight);
    // Gives x and y on the ladder's own axis plane; the height is then replaced by the snapped
    // one, within the ladder's limits.
    mTarget = mLadder->GetWorldTransform().TransformPoint(Vector3(0.0f, 0.0f, height * 0.5f));
    mTarget.z = Snap(mActor->GetPosition().z, mBottom, mTop);
    Place(mTarget, RotationAboutVertical(GetApproachHeading()), true);
}

void LadderClimbAction::Climb(float dt)
{
    FadeInSound(dt);
    const ControlState& control = mView->GetControlState();
    const float z = mActor->GetPosition().z;
    const float height = static_cast<float>(mLadder->mLadderHeight);
    const Matrix4x4 world = mLadder->GetWorldTransform();
    const bool moving = control.mMoving.mDown != 0;
    // Stick values from -0.5 to 0.5 start neither a move nor a dismount.
    if (moving && control.mForward < -0.5f)
    {
        ClearMotion(kArm);
        // With the bottom at 0, a climber at z 1 moves down and one at z 0 dismounts. The 0.9
        // tolerates a position slightly short of a whole unit.
        if (z >= mBottom + 0.9f)
        {
            RaiseMotion(kMoveDown);
            GameSoundPlayerService* sounds = GameSoundPlayerService::Get();
            if (sounds != nullptr && mClimbSound != GameSoundPlayerService::kNoHandle && !SoundActive())
            {
                // Each rung's sound fades in again from silence.
                sounds->SetInstanceVolume(mClimbSound, 0.0f);
                sounds->StartInstance(mClimbSound);
            }
        }
        else
        {
            // Cleared so that a switch seen earlier in the climb cannot end the dismount at once.
            mSystemSwitch = false;
            EnterState(kDismount);
            SetHandsVariable(kTopSwitchVariable, 0.0f);
            RaiseEvent(kDismountBottom);
            mTarget = world.TransformPoint(Vector3(0.0f, 1.25f, height * 0.5f));
            mTarget.z = mBottom;
        }
    }
    else if (moving && control.mForward > 0.5f)
    {
        ClearMotion(kArm);
        // With the top at 4 the limit is 1.1: a climber at z 1 moves up, one at z 2 dismounts.
        if (z <= mTop - 2.9f)
        {
            RaiseMotion(kMoveUp);
        }
        else
        {
            EnterState(kDismount);
            mFromTop = true;
            mSystemSwitch = false;
            SetHandsVariable(kTopSwitchVariable, mLadder->mReversedTopMount ? 1.0f : 0.0f);
            RaiseEvent(kDismountTop);
            // Asks the ladder rather than mReversed, which is false for a climb that began at the
            // bottom even when the top is left from the back.
            if (mLadder->mReversedTopMount)
            {
                mTarget = world.TransformPoint(Vector3(0.0f, -1.0f, 0.0f));
                mTarget.z = mTop;
            }
            else
            {
                mTarget = world.TransformPoint(Vector3(0.0f, 1.0f, 0.0f));
                mTarget.z = mTop - 2.0f;
            }
        }
    }
    // True just in the call that entered the dismount above, so the blends start from the view as
    // it is now.
    if (mState == kDismount)
    {
        StartTurnBack();
    }
    KeepWithinHeight(true);
}

void LadderClimbAction::StartTurnBack()
{
    // Back to straight ahead the shorter way: a negative angle turns up to a whole turn, a positive one down to 0.
    const float heading = mView->GetAimYaw();
    const float pitch = mView->GetAimPitch();
    // A yaw of -1.0 starts at about 5.28 and ends at 6.28, a turn of 1.0; a yaw of 1.0 runs down
    // to 0. Dismounting maps the results back with Centred.
    mHeadingBlend.Start(heading < 0.0f ? heading + kFullTurn : heading, heading < 0.0f ? kFullTurn : 0.0f,
                        kTurnBackSeconds);
    mPitchBlend.Start(pitch < 0.0f ? pitch + kFullTurn : pitch, pitch < 0.0f ? kFullTurn : 0.0f, kTurnBackSeconds);
}

void LadderClimbAction::Dismounting(float dt)
{
    mView->SetAimYaw(Centred(mHeadingBlend.Step(dt)));
    mView->SetAimPitch(Centred(mPitchBlend.Step(dt)));
    KeepWithinHeight(true);
}

void LadderClimbAction::Leave()
{
    // mTarget is still the dismount point chosen in Climb; the actor keeps its present rotation.
    Place(GroundAt(mTarget, 0.01f), mActor->GetRotation(), true);
    RestoreWeaponLimits();
}

void LadderClimbAction::RestoreWeaponLimits()
{
    if (!mLimitsChanged)
    {
        return;
    }
    // Cleared before the write, so Leave followed by Stop restores the limits once.
    mLimitsChanged = false;
    if (WeaponInstanceService* weapon = mActor->GetCurrentWeapon())
    {
        weapon->GetAimLimits().mHeadingRange[0] = mSavedHeadingLimits[0];
        weapon->GetAimLimits().mHeadingRange[1] = mSavedHeadingLimits[1];
    }
}

void LadderClimbAction::Stop()
{
    if (!mActor)
    {
        return;
    }
    if (GameSoundPlayerService* sounds = GameSoundPlayerService::Get();
        sounds != nullptr && mClimbSound != GameSoundPlayerService::kNoHandle)
    {
        sounds->StopInstance(mClimbSound);
        sounds->ReleaseInstance(&mClimbSound);
    }
    mClimbSound = GameSoundPlayerService::kNoHandle;
    // A climb cut short (a time-out, the climber's death) gives the weapon its limits back as a dismount would.
    RestoreWeaponLimits();
    if (FirstPerson* view = mView.Get())
    {
        view->SetAimPitch(mStartPitch);
        view->SetAimYaw(mStartHeading);
        view->SetViewFlags(view->GetViewFlags() & ~FirstPerson::kViewSharedDepth);
    }
    mActor->AttachToClimbable(kWalkingMoveMode);
    mActor->SetClimbing(true);
    // Must come last, since the steps above use the actor. A null actor also makes a repeated Stop
    // return at once.
    mActor = nullptr;
}
