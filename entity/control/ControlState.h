#pragma once

#include "base/containers/String.h"

#include <cstdint>

// One simulation update's control input of an actor or a first-person view: wanted stance, movement, turning, aim,
// buttons and weapon choice. Controllers write it in their MsgUpdate; the actor and its view read their top
// controller's state afterwards in the same update. A plain record: copies go member by member, and a copy shares
// the two texts with its source (String's shared representation) instead of duplicating them.

// One button over two updates. Writing a value first moves the current one into mWasDown, so a press shows as an
// edge (mDown set, mWasDown clear) in exactly one update, however long the button is held.
struct ButtonPair
{
    uint8_t mDown = 0;    // pressed in this update (0 or 1)
    uint8_t mWasDown = 0; // pressed in the previous update (0 or 1)

    void Write(bool down)
    {
        mWasDown = mDown;
        mDown = down ? 1 : 0;
    }
    void Clear()
    {
        mDown = 0;
        mWasDown = 0;
    }
    bool IsHeld() const { return mDown != 0; }
    bool IsPressed() const { return mDown != 0 && mWasDown == 0; }
    bool IsReleased() const { return mDown == 0 && mWasDown != 0; }
};

// The fields keep the order in which controllers, replication and the owners' code list them.
struct ControlState
{
    static constexpr int32_t kStanceProne = 1;
    static constexpr int32_t kStanceCrouched = 2;
    static constexpr int32_t kStanceStanding = 4;
    static constexpr int32_t kPostureIdle = 0;
    static constexpr int32_t kPostureTactical = 1;
    static constexpr int32_t kPostureCombat = 2;
    static constexpr int32_t kNoTargetSlot = -1;

    // Every button pair cleared, both texts empty, then Reset.
    ControlState();
    ControlState(const ControlState&) = default;
    ControlState& operator=(const ControlState&) = default;

    // Standing, in combat posture, no movement, no turn, no aim, no target slot, every button pair cleared, both
    // texts emptied.
    void Reset();
    // Clears both bytes of every button pair and touches no other field.
    void ClearButtons();

    int32_t mWantedStance;
    int32_t mPosture;
    ButtonPair mMoving;
    float mForward;         // -1 backward to 1 forward, the stick's deflection
    float mStrafe;          // sideways share of the movement, -1 to 1
    float mMoveAux;         // a further movement value, copied and replicated with the two above
    float mTurn;            // turn-rate input
    uint8_t mTurnToHeading; // turn the body to mTargetHeading
    float mTargetHeading;   // radians in [0, 2 pi)
    ButtonPair mPrimaryFire;
    ButtonPair mSecondaryFire;
    ButtonPair mReload;
    ButtonPair mSecondaryReload;
    ButtonPair mSpecialItem;
    ButtonPair mGrenadeThrow;
    ButtonPair mAuxButton;
    ButtonPair mSelectHeld; // the weapon-select button was held past its threshold
    int32_t mWeaponIndex;   // the weapon the actor shall hold
    ButtonPair mZoomMode;
    float mZoom; // analog zoom, 0 to 1
    ButtonPair mSprint;
    ButtonPair mUseButton;
    float mAnimValue; // the idle blend value the third-person body hands to its animation
    ButtonPair mAuxPairA;
    ButtonPair mAltTurnActive; // the peek button: turning goes into mAltTurn (the lean) instead
    float mAltTurn;
    ButtonPair mAuxPairB;
    ButtonPair mAuxPairC;
    ButtonPair mAuxPairD;
    ButtonPair mAuxPairE;
    String mSpeechName;   // a speech sound the humanoid plays when not empty
    String mSubtitleText; // a subtitle the humanoid has shown when not empty
    int32_t mTargetSlot;  // kNoTargetSlot for none
    uint8_t mAbsoluteAim; // mYawInput and mPitchInput are angles, not rates
    float mYawInput;
    float mPitchInput;
};
