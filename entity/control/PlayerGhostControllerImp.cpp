/*
 * Mirrors a first-person view's input into the control state of the actor it drives, and passes
 * that actor's hits and death on to the view. SetControlled stores the actor and drops the view,
 * and Configure then searches for the view from the stored actor, so the two must run in that
 * order. Until a view is found, updates copy nothing.
 */
#include "entity/control/PlayerGhostControllerImp.h"

#include "core/object/ClassRegistration.h"
#include "core/object/MsgBase.h"
#include "entity/actor/Actor.h"
#include "entity/view/FirstPerson.h"

DROVMARK_DEFINE_CLASS(PlayerGhostControllerImp, ActorControllerImp)
{
    DROVMARK_MESSAGE_HANDLER(MsgUpdate, OnGhostUpdate);
}

PlayerGhostControllerImp::PlayerGhostControllerImp()
{
    mControlState.ClearButtons();
}

PlayerGhostControllerImp::~PlayerGhostControllerImp() = default;

void PlayerGhostControllerImp::SetControlled(CoreObject* object)
{
    ActorControllerImp::SetControlled(object);
    mView = nullptr;
    mActor = object;
}

void PlayerGhostControllerImp::OnOwnerDied()
{
    ResetControlState();
    if (mView != nullptr)
    {
        mView->OnOwnerDied();
    }
}

void PlayerGhostControllerImp::OnHit(const HitInfo& hit)
{
    if (mView != nullptr)
    {
        mView->OnHit(hit);
    }
}

ActorControllerImp* PlayerGhostControllerImp::Configure(int32_t kind, int32_t index, const String& name)
{
    ActorControllerImp::Configure(kind, index, name);
    if (kind == kKindPlayerGhost)
    {
        mView = FirstPerson::FindForActor(mActor);
    }
    return nullptr;
}

void PlayerGhostControllerImp::OnGhostUpdate(MsgUpdate&)
{
    if (mView == nullptr)
    {
        return;
    }
    const ActorControllerImp* top = mView->GetControllers().GetTop();
    // With no controller on the view's stack, the stack's own top state stands in, so CopyFrom
    // still has a source.
    CopyFrom(top != nullptr ? top->GetConstControlState() : mView->GetControllers().GetTopControlState());
}

void PlayerGhostControllerImp::CopyFrom(const ControlState& source)
{
    const Actor* actor = RttiCast<Actor>(mActor);
    // Both tests must hold: with a type 13 weapon first in the list but index 2 in hand, the else
    // branch copies the fire buttons unchanged.
    if (actor != nullptr && actor->GetCurrentWeaponIndex() == 0 && actor->FirstWeaponIsType13())
    {
        // The grenade leaves as the view's throw button comes up.
        mControlState.mPrimaryFire.Write(source.mGrenadeThrow.IsReleased());
        // Written as up rather than skipped, so that a press copied earlier by the else branch
        // does not stay held.
        mControlState.mSecondaryFire.Write(false);
        mControlState.mReload.Write(false);
        mControlState.mSecondaryReload.Write(false);
    }
    else
    {
        mControlState.mPrimaryFire = source.mPrimaryFire;
        mControlState.mSecondaryFire = source.mSecondaryFire;
        mControlState.mReload = source.mReload;
        mControlState.mSecondaryReload = source.mSecondaryReload;
    }
    // Copied whichever weapon is held. The throw button is not among these fields; it reaches the
    // body only as the primary fire above.
    mControlState.mWeaponIndex = source.mWeaponIndex;
    mControlState.mSelectHeld = source.mSelectHeld;
    mControlState.mUseButton = source.mUseButton;
    mControlState.mWantedStance = source.mWantedStance;
    mControlState.mPosture = source.mPosture;
    mControlState.mMoving = source.mMoving;
    mControlState.mForward = source.mForward;
    mControlState.mStrafe = source.mStrafe;
    mControlState.mMoveAux = source.mMoveAux;
    mControlState.mTurn = source.mTurn;
    mControlState.mSprint = source.mSprint;
}
