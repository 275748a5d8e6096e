#include "entity/actor/Actor.h"
#include "entity/view/FirstPerson.h"
#include "entity/view/HudState.h"
#include "ui/hud/PlayerHud.h"

#include <algorithm>

namespace
{
// The playable characters whose panels take layout A.
constexpr int kFirstLayoutA = 1;
constexpr int kLastLayoutA = 3;
constexpr int kHealthSegments = 20;
constexpr int kReloadRunning = 1;
constexpr int kReloadFinishing = 2;

int Channel(int from, int to, int level)
{
    // Arithmetic shift, as the colours are blended byte by byte.
    return from + (((to - from) * level) >> 8);
}

// The multiplication of two colours byte by byte, a · b / 256 rounded down.
Colour Modulate(const Colour& a, const Colour& b)
{
    return Colour(uint8_t(a.GetRed() * b.GetRed() / 256), uint8_t(a.GetGreen() * b.GetGreen() / 256),
                  uint8_t(a.GetBlue() * b.GetBlue() / 256), uint8_t(a.GetAlpha() * b.GetAlpha() / 256));
}

// The grey of level g, opaque.
Colour Grey(float level)
{
    const auto byte = uint8_t(255.0f * level);
    return Colour(byte, byte, byte, 255);
}
} // namespace

Colour PlayerHud::BlendColour(const Colour& from, const Colour& to, float t)
{
    const int level = int(t * 255.0f);
    return Colour(
        uint8_t(Channel(from.GetRed(), to.GetRed(), level)), uint8_t(Channel(from.GetGreen(), to.GetGreen(), level)),
        uint8_t(Channel(from.GetBlue(), to.GetBlue(), level)), uint8_t(Channel(from.GetAlpha(), to.GetAlpha(), level)));
}

Colour PlayerHud::HealthColour(float fraction)
{
    if (fraction < 0.3f)
    {
        return BlendColour(Colour(255, 0, 0), Colour(255, 156, 0), fraction * 3.333f);
    }
    if (fraction < 0.7f)
    {
        return BlendColour(Colour(255, 156, 0), Colour(189, 255, 118), (fraction - 0.3f) * 2.5f);
    }
    return BlendColour(Colour(189, 255, 118), Colour(254, 255, 234), (fraction - 0.7f) * 3.3333f);
}

void PlayerHud::UpdateReloadBlend(float dt)
{
    const int32_t stage = mHudState->mReloadStage;
    mReloadBlend = stage == kReloadRunning     ? std::min(mReloadBlend + 8.0f * dt, 1.0f)
                   : stage == kReloadFinishing ? std::max(mReloadBlend - 10.0f * dt, 0.0f)
                                               : 0.0f;
}

void PlayerHud::DrawPanels(float bottom, float dt)
{
    const int code = mFirstPerson->GetOwnerCharacterId();
    if (code >= kFirstLayoutA && code <= kLastLayoutA)
    {
        DrawHealthPanelA(bottom);
        UpdateWeaponIcon(dt, mHudState->mSelectButtonDown != 0);
        const float line = DrawWeaponIconA(bottom);
        HudFireMode primary;
        HudFireMode secondary;
        const bool hasPrimary = ReadFireMode(mFirstPerson->GetFireMode(0), primary);
        const bool hasSecondary = ReadFireMode(mFirstPerson->GetFireMode(1), secondary);
        DrawAmmunitionA(hasPrimary ? &primary : nullptr, hasSecondary ? &secondary : nullptr, line);
    }
}

void PlayerHud::DrawHealthPanelA(float bottom)
{
    const HudAnchor& anchor = GetAnchor(kAdjustBottom);
    const float top = bottom - 33.0f;
    const Colour white = FadeColour(Colour(255, 255, 255));
    const struct
    {
        int mX, mW;
        float mX0, mX1;
    } frame[] = {{0, 9, 0.0f, 9.0f}, {9, 24, 9.0f, 33.0f}, {35, 17, 33.0f, 126.0f}, {59, 11, 126.0f, 137.0f}};
    for (const auto& piece : frame)
    {
        mPartsBatch.AddQuad(mPartsBatch.TexelRect(piece.mX, 35, piece.mW, 33), {piece.mX0, top, piece.mX1, bottom},
                            anchor, white);
    }
    auto* actor = RttiCast<Actor>(mFirstPerson->GetOwner());
    const float maximum = actor != nullptr ? actor->GetMaxHealth() : 0.0f;
    const float fraction = maximum > 0.0f ? std::clamp(actor->GetHealth() / maximum, 0.0f, 1.0f) : 0.0f;
    const int filled = int(fraction * float(kHealthSegments));
    Colour colour = HealthColour(fraction);
    // Two dark phases in the 800 ms after a hit.
    if (mHitFlashMs % 400 > 200)
    {
        colour = Modulate(colour, Colour(128, 128, 128, 255));
    }
    const HudRect segment = mPartsBatch.TexelRect(85, 101, 12, 18);
    const Colour dim = FadeColour(Colour(76, 76, 76, 127));
    for (int i = 0; i < kHealthSegments; ++i)
    {
        const float x = 25.0f + 5.0f * float(i);
        const Colour shade = i < filled ? FadeColour(Modulate(colour, Grey(0.5f + 0.025f * float(i)))) : dim;
        mPartsBatch.AddQuad(segment, {x, top + 3.5f, x + 12.0f, top + 3.5f + 18.0f}, anchor, shade);
    }
    // The stamina bar under it, red while low.
    const float stamina = mHudState->mStamina;
    const int marks = int(stamina * 0.2f + 0.5f);
    const Colour staminaColour = stamina < 30.0f ? Colour(255, 0, 0) : Colour(255, 255, 255);
    const HudRect mark = mPartsBatch.TexelRect(87, 122, 7, 4);
    for (int i = 0; i < marks; ++i)
    {
        const float x = 31.0f + 5.0f * float(i);
        mPartsBatch.AddQuad(mark, {x, top + 24.5f, x + 7.0f, top + 24.5f + 4.0f}, anchor,
                            FadeColour(Modulate(staminaColour, Grey(0.5f + 0.025f * float(i)))));
    }
}
