/*
 * Puts the per-frame HUD fields back to their empty values and keeps the lowest-numbered action
 * prompt offered since then.
 */
#include "entity/view/HudState.h"

void HudState::Reset()
{
    mZoom = 1.0f;
    mViewModeCode = 0;
    mReloadStage = 0;
    mCanFire = 0;
    mFireModeState = 0;
    mSprinting = 0;
    mHitTint = 0;
    mGrenadeCount = 0;
    // As kNoPrompt is 7, prompts 0 to 6 replace it: offering 5, then 3, then 5 again leaves 3.
    mActionPrompt = kNoPrompt;
    mReceivedHits.Clear(true);
    mAimResult = 0;
    mScreenOffset = Vector2();
    mAbilityOn = 0;
    mAbilityCount = 0;
    mStamina = 0.0f;
    mFrameFlag = 0;
    mPickupNotice.mShown = 0;
    mWeaponPickupNotices[0].mPresent = 0;
    mWeaponPickupNotices[1].mPresent = 0;
    mMessageItem = kNoMessage;
    mMessageValue = 0.0f;
    mFrameFlag2 = 0;
}

bool HudState::SetActionPrompt(int32_t prompt)
{
    if (prompt < mActionPrompt)
    {
        mActionPrompt = prompt;
        return true;
    }
    return false;
}
