/*
 * Steps an alpha and a countdown; the message version runs the base step first and drops its icon
 * once that returns false.
 */
#include "ui/hud/HudMessage.h"

#include <algorithm>

bool HudFader::Update(float dt)
{
    const float rate = mTimer >= 0.0f ? mFadeInRate : mFadeOutRate;
    mAlpha = std::clamp(mAlpha + dt * rate, 0.0f, 1.0f);
    mTimer = std::max(mTimer - dt, -1.0f);
    if (mAlpha > 0.0f || mTimer >= 0.0f)
    {
        return true;
    }
    mActive = false;
    return false;
}

bool HudMessage::Update(float dt)
{
    if (HudFader::Update(dt))
    {
        return true;
    }
    mIcon = nullptr;
    return false;
}
