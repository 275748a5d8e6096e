#include "ui/hud/GameNotice.h"

#include <algorithm>

GameNotice::GameNotice(const String& text, float holdTime, float fadeInTime, float fadeOutTime, int style)
    : mText(text), mTimer(fadeInTime), mHoldTime(holdTime), mFadeInTime(fadeInTime), mFadeOutTime(fadeOutTime),
      mStyle(style)
{
}

bool GameNotice::Update(float dt)
{
    mTimer -= std::max(dt, 0.0f);
    if (mPhase == kFadeIn && mTimer <= 0.0f)
    {
        mPhase = kHold;
        mTimer = mHoldTime;
    }
    if (mPhase == kHold && mTimer <= 0.0f)
    {
        mPhase = kFadeOut;
        mTimer = mFadeOutTime;
    }
    if (mPhase == kFadeOut && mTimer <= 0.0f)
    {
        mPhase = kDone;
    }
    return mPhase != kDone;
}

float GameNotice::GetAlpha() const
{
    // A zero fade time has no fade: the notice is fully shown (and no division by zero is made).
    if (mPhase == kFadeIn && mFadeInTime > 0.0f)
    {
        return std::clamp(1.0f - mTimer / mFadeInTime, 0.0f, 1.0f);
    }
    if (mPhase == kFadeOut && mFadeOutTime > 0.0f)
    {
        return std::clamp(mTimer / mFadeOutTime, 0.0f, 1.0f);
    }
    return 1.0f;
}
