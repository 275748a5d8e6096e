#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/math/IntRect.h"
#include "base/math/Vector.h"
#include "core/object/CoreObject.h"
#include "entity/core/HitInfo.h"

#include <cstdint>

// One player's HUD state for the frame: what the first-person view and the objects around the player tell the
// player's HUD, which reads it when it draws. The game system resets it for every view at the start of each simulated
// frame, before anything is updated; the reset clears what a frame fills in again and keeps what lasts over frames
// (the current weapon's HUD, the remote views, the notifications, the pickup links). It never touches a control
// state.
struct HudState
{
    static constexpr int32_t kNoPrompt = 7;
    static constexpr int32_t kNoMessage = -1;

    // A picture-in-picture view: its screen rectangle and the camera it shows.
    struct RemoteView
    {
        IntRect mRectangle;
        Counted<CoreObject> mCamera;
    };
    // A notification line with its three numbers.
    struct Notification
    {
        String mText;
        float mValues[3] = {};
    };
    // The last ammunition or hand-grenade pickup.
    struct PickupNotice
    {
        uint8_t mShown = 0;
        Counted<CoreObject> mPickup;
        int32_t mWeaponType = 0;
        int32_t mCount = 0;
    };
    struct WeaponPickupNotice
    {
        uint8_t mPresent = 0;
        Counted<CoreObject> mPickup;
    };

    HudState() { Reset(); }

    void Reset();
    // Lowers the frame's action prompt: true when the prompt is below the one held (and is now held), else false with
    // the held one kept.
    bool SetActionPrompt(int32_t prompt);

    Counted<CoreObject> mWeaponHud; // HUD object of the current weapon's first fire mode
    float mZoom = 0.0f;
    int32_t mWeaponType = 0;
    int32_t mViewModeCode = 0; // 2 zoomed, 1 grenade in hand, 0 otherwise
    int32_t mReloadStage = 0;
    uint8_t mCanFire = 0;
    uint32_t mFireModeState = 0;
    uint8_t mSprinting = 0;
    uint8_t mHitTint = 0;
    int32_t mGrenadeCount = 0;
    int32_t mActionPrompt = 0; // kNoPrompt for none; a lower number wins
    Array<HitInfo> mReceivedHits;
    Array<int32_t> mHudValues; // kept over frames, read by the HUD
    int32_t mAimResult = 0;
    Vector2 mScreenOffset;
    Array<RemoteView> mRemoteViews;
    Array<Notification> mNotifications;
    uint8_t mAbilityOn = 0;
    int32_t mAbilityCount = 0;
    float mStamina = 0.0f;
    uint8_t mFrameFlag = 0;
    PickupNotice mPickupNotice;
    WeaponPickupNotice mWeaponPickupNotices[2];
    int32_t mMessageItem = kNoMessage;
    float mMessageValue = 0.0f;
    uint8_t mSelectButtonDown = 0;
    uint8_t mLastingFlag = 0;
    uint8_t mFrameFlag2 = 0;
};
