#pragma once

#include "base/containers/String.h"

#include <cstdint>

class Texture;

// What the HUD's messages fade with: an alpha moved at the fade-in rate while the timer has not run out and at the
// (negative) fade-out rate after, the timer counting down to -1 and stopping there. Main thread only.
class HudFader
{
public:
    virtual ~HudFader() = default;
    // Moves the alpha and the timer on by dt: false, and no longer active, once the alpha is 0 and the timer out.
    virtual bool Update(float dt);

    float mAlpha = 0.0f;
    float mTimer = -1.0f;
    float mFadeInRate = 0.0f;
    float mFadeOutRate = 0.0f;
    bool mActive = false;
};

// A message with an icon (not owned) and a caption text; its icon goes when it ends.
class HudMessage : public HudFader
{
public:
    bool Update(float dt) override;

    Texture* mIcon = nullptr;
    String mText;
};

// The message of an ammunition pickup: the rounds' weapon type and how many.
class HudPickupMessage : public HudMessage
{
public:
    int32_t mWeaponType = 0;
    int32_t mAmount = 0;
};
