/*
 * Brings a control state to its neutral values, on construction and on each Reset.
 */
#include "entity/control/ControlState.h"

#include <initializer_list>

ControlState::ControlState()
{
    ClearButtons();
    Reset();
}

void ControlState::Reset()
{
    // The plain fields have no initialisers in the struct, so a new one needs a line here.
    mWantedStance = kStanceStanding;
    mPosture = kPostureCombat;
    mForward = 0.0f;
    mStrafe = 0.0f;
    mMoveAux = 0.0f;
    mTurn = 0.0f;
    mTurnToHeading = 0;
    mTargetHeading = 0.0f;
    mWeaponIndex = 0;
    mZoom = 0.0f;
    mAnimValue = 0.0f;
    mAltTurn = 0.0f;
    mSpeechName.Clear();
    mSubtitleText.Clear();
    mTargetSlot = kNoTargetSlot;
    mAbsoluteAim = 0;
    mYawInput = 0.0f;
    mPitchInput = 0.0f;
    ClearButtons();
}

void ControlState::ClearButtons()
{
    // A pair missing from this list survives a reset. A held button (1, 1) becomes (0, 0), so the
    // next Write(true) counts as a fresh press.
    for (ButtonPair* pair : {&mMoving, &mPrimaryFire, &mSecondaryFire, &mReload, &mSecondaryReload, &mSpecialItem,
                             &mGrenadeThrow, &mAuxButton, &mSelectHeld, &mZoomMode, &mSprint, &mUseButton, &mAuxPairA,
                             &mAltTurnActive, &mAuxPairB, &mAuxPairC, &mAuxPairD, &mAuxPairE})
    {
        pair->Clear();
    }
}
