/*
 * Draws the HUD's ammunition in layouts A and B, and layout A's sliding weapon icon. A fire mode
 * is first copied into a plain struct, and the panels are drawn from that copy. Layout A moves a
 * running x leftwards from the right edge, panel by panel, while layout B stands at fixed
 * distances from that edge. Quads go into the parts batch between its Begin and End, and counts
 * are queued as texts drawn afterwards. The last clip, spare count and fire mode are remembered
 * between frames, so they are compared first and overwritten second.
 */
#include "entity/view/FirstPerson.h"
#include "entity/view/HudState.h"
#include "entity/view/PlayableCharacter.h"
#include "render/core/HwTexture.h"
#include "render/text/Font.h"
#include "render/texture/Texture.h"
#include "ui/hud/PlayerHud.h"
#include "weapons/WeaponFunctionInstance.h"
#include "weapons/WeaponFunctionResource.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace
{
// One picture shared by up to five weapon types.
struct PanelIconRow
{
    int32_t mWeaponTypes[5];
    PlayerHud::AmmoIcon mRect;
    // The stretched middle of the panel, without the 7 px caps on either side of it.
    int mWidth;
};

// The ammunition panels' icons in the "Parts" texture by weapon type (0 ends a row's list of types), and the panel's
// width: the icon's and 4, but for the belt's five rounds.
constexpr PanelIconRow kPanelIcons[] = {
    {{2, 5, 9, 0, 0}, {54, 0, 25, 7}, 29},          {{3, 17, 22, 0, 0}, {2, 15, 30, 16}, 34},
    {{6, 14, 21, 25, 27}, {187, 24, 44, 9}, 48},    {{7, 11, 26, 0, 0}, {118, 1, 57, 13}, 61},
    {{8, 20, 0, 0, 0}, {93, 1, 23, 12}, 27},        {{10, 12, 23, 0, 0}, {181, 0, 75, 23}, 75},
    {{18, 19, 0, 0, 0}, {79, 0, 7, 24}, 5 * 7 + 4}, {{28, 0, 0, 0, 0}, {132, 77, 40, 39}, 44},
};
// For types in no row: types 4 and 16, for instance, draw their rounds with this 15 x 5 picture.
constexpr PlayerHud::AmmoPanelIcon kOtherPanelIcon = {{54, 16, 15, 5}, 19};
constexpr PlayerHud::AmmoPanelIcon kHeatPanelIcon = {{3, 70, 36, 42}, 36};

constexpr int32_t kKnife = 1;
constexpr int32_t kHandGrenade = 13;
// A view mode code, not a weapon type, although it has the same value as kKnife.
constexpr int32_t kGrenadeInHand = 1;
constexpr int32_t kDesignator = 28;
// Caps the rounds of every layout but the belt and the designator, which follow the clip size.
constexpr int kMostRounds = 30;
constexpr int kBeltRow = 10;
constexpr float kPanelHeight = 33.0f;
// The icon timer's full run in seconds; the fade time below is spent at both ends of it, leaving
// 1.5 s fully shown.
constexpr float kIconShown = 3.0f;
constexpr float kIconFade = 0.75f;
constexpr int kIconVertices = 32;

// How a weapon type's rounds are arranged in its panel.
enum class RoundLayout
{
    // No rounds are drawn, so the spare count stands alone.
    None,
    Column,
    // A column whose top round moves out only while the clip holds two or more.
    Launcher,
    Interleaved,
    Diagonal,
    Belt,
    Designator,
};

// A type can have a panel picture and still no layout: 14, 20, 25, 26 and 27 fall to None and show
// a count without rounds.
RoundLayout LayoutOf(int32_t type)
{
    switch (type)
    {
        case 4:
        case 16:
        case 6:
        case 7:
        case 21:
        case 8:
            return RoundLayout::Column;
        case 3:
        case 11:
        case 17:
        case 22:
            return RoundLayout::Launcher;
        case 2:
        case 5:
        case 9:
            return RoundLayout::Interleaved;
        case 10:
        case 12:
        case 23:
            return RoundLayout::Diagonal;
        case 18:
        case 19:
            return RoundLayout::Belt;
        case kDesignator:
            return RoundLayout::Designator;
        default:
            return RoundLayout::None;
    }
}

// The level must lie in 0 to 1 so that the product fits a byte; it is truncated, so 0.5 gives 127.
Colour Grey(float level, uint8_t alpha)
{
    const auto byte = uint8_t(255.0f * level);
    return Colour(byte, byte, byte, alpha);
}

const Colour kWhite(255, 255, 255);
// Spent rounds and the icon of a secondary with an empty clip.
const Colour kDim(127, 127, 127, 76);

// Gives 0 without a character or a font, which leaves a count's y simply 10 px above its line.
float FontHeight(const FirstPerson& view)
{
    const PlayableCharacter* character = view.GetPlayableCharacter();
    const Font* font = character != nullptr ? character->GetHudFont() : nullptr;
    return font != nullptr ? font->GetGlyphs().mLineHeight : 0.0f;
}
} // namespace

// Heat takes precedence over the type, so a heated fire mode gets the gauge's panel whatever its
// weapon type.
PlayerHud::AmmoPanelIcon PlayerHud::GetAmmoPanelIcon(int32_t weaponType, bool heated)
{
    if (heated)
    {
        return kHeatPanelIcon;
    }
    for (const PanelIconRow& row : kPanelIcons)
    {
        for (const int32_t type : row.mWeaponTypes)
        {
            // Without the test for 0, weapon type 0 would match the zeros that pad the first row.
            if (type != 0 && type == weaponType)
            {
                return {row.mRect, row.mWidth};
            }
        }
    }
    return kOtherPanelIcon;
}

// Leaves the output untouched when there is no fire mode, so a caller must check the result before
// using it.
bool PlayerHud::ReadFireMode(WeaponFunctionService* fireMode, HudFireMode& out)
{
    if (fireMode == nullptr)
    {
        return false;
    }
    // Clears values of an earlier read: a service that is not a WeaponFunctionInstance then counts
    // as not ready, without heat and limited.
    out = HudFireMode{};
    out.mIdentity = fireMode;
    out.mType = fireMode->GetType();
    out.mClipSize = fireMode->GetClipSize();
    out.mClip = fireMode->GetClipCount();
    out.mSpare = fireMode->GetSpareAmmo();
    out.mReloading = fireMode->IsReloading();
    out.mIsPrimary = fireMode->IsPrimary();
    out.mSharesPrimary = fireMode->SharesPrimaryAmmo();
    if (auto* instance = RttiCast<WeaponFunctionInstance>(fireMode))
    {
        out.mReady = instance->IsReady();
        out.mHeat = instance->GetHeat();
        if (const WeaponFunctionResource* resource = instance->GetResource())
        {
            out.mUnlimited = resource->mUnlimited;
            out.mHeatIncrease = resource->mHeatIncrease;
            // The resource's flag, when there is one, replaces the service's answer taken above.
            out.mIsPrimary = resource->mIsPrimary;
        }
    }
    return true;
}

// The timer runs from 3 down to 0: sliding in above 2.25, fully shown down to 0.75, then sliding
// out. While select is held, a timer that drops below 0.75 is mirrored, so 0.74 becomes 2.26 and
// the icon stays up at the same level.
void PlayerHud::UpdateWeaponIcon(float dt, bool selectHeld)
{
    mWeaponIconTimer = std::max(mWeaponIconTimer - dt, 0.0f);
    if (!selectHeld)
    {
        return;
    }
    if (mWeaponIconTimer <= 0.0f)
    {
        mWeaponIconTimer = kIconShown;
    }
    else if (mWeaponIconTimer < kIconFade)
    {
        // A fading-out icon turns back into a fading-in one at the same level.
        mWeaponIconTimer = kIconShown - mWeaponIconTimer;
    }
}

// Turns the timer into a level that rises and falls linearly, then eases it with a cosine so the
// icon starts and stops softly. A timer of 2.8125 gives level 0.25 and a slide of about 0.15;
// 0.375 gives level 0.5 and a slide of 0.5.
float PlayerHud::GetWeaponIconSlide() const
{
    const float timer = mWeaponIconTimer;
    if (timer <= 0.0f)
    {
        return 0.0f;
    }
    // The factor is about 1 / 0.75, so the level reaches 1 just as the fade time ends.
    const float level = timer < kIconFade                ? timer * 1.3333f
                        : timer > kIconShown - kIconFade ? (kIconShown - timer) * 1.3333f
                                                         : 1.0f;
    return (1.0f - std::cos(level * std::numbers::pi_v<float>)) * 0.5f;
}

// Returns the icon's top edge so that the panels ride up and down with it, or the bottom line
// itself when no icon is drawn. Needs an attached view.
float PlayerHud::DrawWeaponIconA(float bottom)
{
    WeaponFunctionService* first = mFirstPerson->GetFireMode(0);
    auto* instance = first != nullptr ? RttiCast<WeaponFunctionInstance>(first) : nullptr;
    const WeaponFunctionResource* resource = instance != nullptr ? instance->GetResource() : nullptr;
    Texture* icon = resource != nullptr ? resource->mLargeIcon.Get() : nullptr;
    HwTexture* hardware = icon != nullptr ? icon->GetHwTexture() : nullptr;
    const float slide = GetWeaponIconSlide();
    if (hardware == nullptr || slide <= 0.0f)
    {
        return bottom;
    }
    const float width = float(hardware->GetWidth());
    const float height = float(hardware->GetHeight());
    // The vertex capacity is passed while the batch has none; later frames change just the
    // texture, as the weapon may have changed.
    if (mWeaponIconBatch.GetCapacity() == 0)
    {
        mWeaponIconBatch.SetTexture(icon, kIconVertices);
    }
    else
    {
        mWeaponIconBatch.SetTexture(icon);
    }
    mWeaponIconBatch.Begin();
    const float top = bottom - slide * height;
    mWeaponIconBatch.AddQuad(mWeaponIconBatch.TexelRect(0, 0, int(width), int(height)),
                             {mViewWidth - 9.0f - width, top, mViewWidth - 9.0f, top + height},
                             GetAnchor(kAdjustBottom), FadeColour(Colour(255, 255, 255, uint8_t(slide * 255.0f))));
    mWeaponIconBatch.End();
    return top;
}

// The anchor is applied here because a queued text carries its final y, whereas a quad is handed
// to the batch together with its anchor.
void PlayerHud::QueueCount(const String& text, float x, float s)
{
    const HudAnchor& anchor = GetAnchor(kAdjustBottom);
    const float y = s - 10.0f - FontHeight(*mFirstPerson) * 0.5f;
    AddText({text, FadeColour(kWhite), x, y * anchor.mScale + anchor.mOffset, 0});
}

// One panel's frame pieces leftwards from x: its first piece (9 px at the right edge, 4 px after another panel), the
// 7 px cap, the middle stretched over the panel's width and the other cap.
void PlayerHud::DrawPanelFrame(float& x, int width, float line, int firstWidth)
{
    // x is both input and result: it comes back as the panel's left edge, where the next piece
    // continues. From 512 with a first piece of 9 and a width of 29 it ends at 512 - 9 - 7 - 29 -
    // 7 = 460.
    const HudAnchor& anchor = GetAnchor(kAdjustBottom);
    const Colour white = FadeColour(kWhite);
    const float top = line - kPanelHeight;
    x -= float(firstWidth);
    // The same 9 texels are squeezed into 4 px when the panel follows another one.
    mPartsBatch.AddQuad(mPartsBatch.TexelRect(0, 35, 9, 33), {x, top, x + float(firstWidth), line}, anchor, white);
    x -= 7.0f;
    mPartsBatch.AddQuad(mPartsBatch.TexelRect(136, 35, 7, 33), {x, top, x + 7.0f, line}, anchor, white);
    x -= float(width);
    mPartsBatch.AddQuad(mPartsBatch.TexelRect(108, 35, 28, 33), {x, top, x + float(width), line}, anchor, white);
    x -= 7.0f;
    mPartsBatch.AddQuad(mPartsBatch.TexelRect(101, 35, 7, 33), {x, top, x + 7.0f, line}, anchor, white);
}

// Opens and closes the parts batch itself, so it must not be called while that batch is being
// filled.
void PlayerHud::DrawAmmunitionPanels(const HudFireMode* primary, const HudFireMode* secondary, float line, bool layoutB)
{
    mPartsBatch.Begin();
    if (layoutB)
    {
        DrawAmmunitionB(primary, secondary, line);
    }
    else
    {
        DrawAmmunitionA(primary, secondary, line);
    }
    mPartsBatch.End();
    // The text pass comes after the batch has ended, so the counts lie over the panels.
    DrawTexts();
}

// A reload may change the spare count in steps; the lowest value seen is kept until it ends. With
// 60 shown, a reading of 70 during the reload still shows 60. Another fire mode, or no reload,
// takes the new value at once.
void PlayerHud::ShowSpareCount(const HudFireMode& mode, float c, float s)
{
    // The spare count never counts up while the fire mode reloads.
    mShownSpare =
        mode.mIdentity != mLastFireMode || !mode.mReloading ? mode.mSpare : std::min(mShownSpare, mode.mSpare);
    // Stored after the comparison above; stored earlier, every fire mode would look like the last
    // one.
    mLastFireMode = mode.mIdentity;
    // Also keeps a negative count from reaching the unsigned conversion.
    if (mShownSpare > 0)
    {
        char digits[16];
        std::snprintf(digits, sizeof(digits), "%u", unsigned(mShownSpare));
        QueueCount(String(digits), c, s);
    }
}

// Expects a heat of 0 to 1. The count here is the clip's, not the spare rounds', and is left out
// when ammunition is unlimited or the clip is empty.
void PlayerHud::DrawHeatGauge(const HudFireMode& mode, int filledX, int emptyX, int texelY, float x, float y, float c,
                              float s)
{
    const HudAnchor& anchor = GetAnchor(kAdjustBottom);
    // At least one column is filled and at most the frame's 36: heat 0 gives 1, 0.5 gives 18 and 1
    // gives 36.
    const int filled = int(std::floor(mode.mHeat * 35.0f)) + 1;
    const Colour white = FadeColour(kWhite);
    // Texel and pixel widths are equal, so the filled part is cut off rather than squeezed.
    mPartsBatch.AddQuad(mPartsBatch.TexelRect(filledX, texelY, filled, 42), {x, y, x + float(filled), y + 42.0f},
                        anchor, white);
    mPartsBatch.AddQuad(mPartsBatch.TexelRect(emptyX, texelY, 36, 42), {x, y, x + 36.0f, y + 42.0f}, anchor, white);
    if (!mode.mUnlimited && mode.mClip > 0)
    {
        char digits[16];
        std::snprintf(digits, sizeof(digits), "%u", unsigned(mode.mClip));
        QueueCount(String(digits), c, s);
    }
}

// The clip decides the icon's brightness, the spare rounds the text; a limited mode with no spare
// rounds shows the icon alone.
void PlayerHud::DrawSecondaryIcon(const HudFireMode& mode, float x, float y, float s)
{
    const AmmoIcon r = GetAmmoPanelIcon(mode.mType, false).mRect;
    const float ix = x - float(r.mW) * 0.5f;
    const float iy = y - float(r.mH) * 0.5f;
    mPartsBatch.AddQuad(mPartsBatch.TexelRect(r.mX, r.mY, r.mW, r.mH), {ix, iy, ix + float(r.mW), iy + float(r.mH)},
                        GetAnchor(kAdjustBottom), FadeColour(mode.mClip > 0 ? kWhite : kDim));
    if (mode.mUnlimited)
    {
        QueueCount(String("Full"), x, s);
    }
    else if (mode.mSpare > 0)
    {
        char digits[16];
        std::snprintf(digits, sizeof(digits), "%u", unsigned(mode.mSpare));
        QueueCount(String(digits), x, s);
    }
}

void PlayerHud::DrawAmmunitionA(const HudFireMode* primary, const HudFireMode* secondary, float line)
{
    const HudAnchor& anchor = GetAnchor(kAdjustBottom);
    // An unlimited primary has no count worth a panel unless it heats, when the gauge is shown
    // instead.
    const bool showPrimary =
        primary != nullptr && (!primary->mUnlimited || primary->mHeatIncrease > 0.0f) && primary->mType != kHandGrenade;
    const bool showSecondary = secondary != nullptr && !secondary->mSharesPrimary && !secondary->mIsPrimary;
    // Cut to a whole number so that counts and rounds start from a whole-pixel line.
    const float s = float(int(line - 3.0f));
    float x = mViewWidth;
    if (showPrimary)
    {
        const bool heated = primary->mHeatIncrease > 0.0f;
        const AmmoPanelIcon icon = GetAmmoPanelIcon(primary->mType, heated);
        DrawPanelFrame(x, icon.mWidth, line, 9);
        // The panel's middle, with the odd pixel on the left: after the 460 above, a width of 29
        // gives 460 + 7 + 15 = 482.
        const float c = x + 7.0f + float(icon.mWidth - icon.mWidth / 2);
        // With a grenade in hand the frame stays, but its contents are left out.
        if (mHudState->mViewModeCode != kGrenadeInHand)
        {
            if (heated)
            {
                DrawHeatGauge(*primary, 41, 3, 70, c - 19.0f, line - 66.0f, c, s);
            }
            else
            {
                ShowSpareCount(*primary, c, s);
                DrawRounds(*primary, c, s, false);
                // Must follow DrawRounds, which compares the new clip with the one stored here to
                // spot a shot.
                mShownClip = primary->mClip;
            }
        }
    }
    if (showSecondary)
    {
        const AmmoPanelIcon icon = GetAmmoPanelIcon(secondary->mType, false);
        DrawPanelFrame(x, icon.mWidth, line, showPrimary ? 4 : 9);
        DrawSecondaryIcon(*secondary, x + 7.0f + float(icon.mWidth) * 0.5f, s - 33.0f, s);
    }
    // The grenades' place when no panel is drawn; otherwise they move to the left of the panels'
    // cap.
    float grenadeX = mViewWidth - 22.0f;
    if (showPrimary || showSecondary)
    {
        x -= 26.0f;
        mPartsBatch.AddQuad(mPartsBatch.TexelRect(75, 35, 26, 33), {x, line - kPanelHeight, x + 26.0f, line}, anchor,
                            FadeColour(kWhite));
        grenadeX = x - 14.0f;
    }
    const int grenades = std::max(mHudState->mGrenadeCount, 0);
    const HudRect grenade = mPartsBatch.TexelRect(34, 0, 17, 32);
    // The odd grenades go first, grey, 8 px lower and 8 px to the left, so the white even ones
    // overlap them. Four grenades stand at offsets -8 and -20, then 0 and -12.
    for (const int parity : {1, 0})
    {
        for (int k = parity; k < grenades; k += 2)
        {
            const float gx = grenadeX - (parity != 0 ? 8.0f : 0.0f) - 12.0f * float(k / 2);
            const float gy = line - (parity != 0 ? 28.0f : 36.0f);
            mPartsBatch.AddQuad(grenade, {gx, gy, gx + 17.0f, gy + 32.0f}, anchor,
                                FadeColour(parity != 0 ? Grey(0.5f, 255) : kWhite));
        }
    }
}

void PlayerHud::DrawAmmunitionB(const HudFireMode* primary, const HudFireMode* secondary, float bottom)
{
    // The primary stands in the right frame's slanted window, the secondary's icon above it.
    const float c = float(int(mViewWidth - 87.0f));
    const float s = float(int(bottom));
    // Unlike layout A, an unlimited primary is left out here even when it heats.
    if (primary != nullptr && !primary->mUnlimited && primary->mType != kKnife &&
        mHudState->mViewModeCode != kGrenadeInHand)
    {
        if (primary->mHeatIncrease > 0.0f)
        {
            DrawHeatGauge(*primary, 219, 181, 88, c - 19.0f, s - 44.0f, c, s);
        }
        else
        {
            ShowSpareCount(*primary, c, s);
            DrawRounds(*primary, c, s, true);
            mShownClip = primary->mClip;
        }
    }
    if (secondary != nullptr && !secondary->mSharesPrimary)
    {
        DrawSecondaryIcon(*secondary, mViewWidth - 15.5f, s - 94.0f, s);
    }
}

// A clip that fell from 8 to 7 still counts 8 in that frame, so the fired round is seen once more.
// A reload blend of 0.25 then leaves int(8 * 0.75) = 6, and a blend of 1 leaves none.
int PlayerHud::CountShownRounds(const HudFireMode& mode) const
{
    const int count = mode.mClip + (mode.mClip < mShownClip ? 1 : 0);
    return int(float(count) * (1.0f - mReloadBlend));
}

namespace
{
// A column of rounds: where it stands, how far each round is above the last, how far the ready round moves out.
struct RoundColumn
{
    float mX;
    float mStep;
    // Negative values move the round to the left.
    float mEject;
};

// Layout A's columns stand on x0 one round's height apart; layout B's vary by weapon type.
RoundColumn ColumnOf(const HudFireMode& mode, RoundLayout layout, bool layoutB, float x0, float w, float h)
{
    // The default for both layouts: rounds stacked edge to edge, the ready one pushed out by about
    // a third of its width.
    RoundColumn column{x0, h, -0.35f * w};
    if (layout == RoundLayout::Launcher)
    {
        column.mEject = mode.mClip >= 2 ? -0.3f * w : 0.0f;
    }
    if (!layoutB)
    {
        // Diagonal rounds already stand apart sideways in layout A, so none is moved out.
        column.mEject = layout == RoundLayout::Diagonal ? 0.0f : column.mEject;
        return column;
    }
    switch (mode.mType)
    {
        case 4:
        case 16:
            column.mX = x0 + 6.0f;
            break;
        case 8:
            // Less than the picture's height of 12, so neighbouring rounds overlap by 5 px.
            column.mStep = 7.0f;
            break;
        case 3:
        case 11:
        case 17:
        case 22:
            column.mStep = 10.0f;
            break;
        case 10:
        case 12:
        case 23:
            // The missiles stand on their long side.
            column.mX = x0 + 6.0f;
            column.mStep = w;
            column.mEject = -0.25f * w;
            break;
        default:
            break;
    }
    return column;
}
} // namespace

// Places every round of the clip, lit or dim, from the bottom up. c is the panel's middle and s
// the line its count is measured from.
void PlayerHud::DrawRounds(const HudFireMode& mode, float c, float s, bool layoutB)
{
    const HudAnchor& anchor = GetAnchor(kAdjustBottom);
    const AmmoIcon r = GetAmmoPanelIcon(mode.mType, false).mRect;
    const HudRect texels = mPartsBatch.TexelRect(r.mX, r.mY, r.mW, r.mH);
    const int shown = CountShownRounds(mode);
    // The top round moves out only when no reload stage is running and the weapon can fire.
    const bool eject = mHudState->mReloadStage == 0 && mode.mReady;
    const float w = float(r.mW);
    const float h = float(r.mH);
    const float x0 = c - float(r.mW / 2);
    // Layout B's rounds stand lower, in the right frame's window.
    const float y0 = s - (layoutB ? 4.0f : 23.0f) - h;
    const RoundLayout layout = LayoutOf(mode.mType);
    if (layout == RoundLayout::Belt)
    {
        DrawBelt(mode, r, texels, shown, c, y0);
        return;
    }
    if (layout == RoundLayout::Designator)
    {
        DrawDesignatorCells(mode, c - 20.0f, s - (layoutB ? 10.0f : 29.0f));
        return;
    }
    if (layout == RoundLayout::None)
    {
        return;
    }
    const RoundColumn column = ColumnOf(mode, layout, layoutB, x0, w, h);
    // Layout B's rounds lean with its gauge's slant.
    const float lean = layoutB ? std::tan(kLayoutBSlant) : 0.0f;
    const int rounds = std::min(mode.mClipSize, kMostRounds);
    // From the top round down, so that a lower round is drawn over the one above it.
    for (int i = rounds - 1; i >= 0; --i)
    {
        float x = column.mX;
        float y = y0 - float(i) * column.mStep;
        Colour colour = i < shown ? kWhite : kDim;
        if (layout == RoundLayout::Interleaved)
        {
            // Two staggered columns, odd rounds 3 px right and 0.4 of a height up. With a height
            // of 7, rounds 0 to 3 stand 0, 2.8, 7 and 9.8 px above y0.
            x = x0 - 2.0f + ((i & 1) != 0 ? 3.0f : 0.0f);
            y = y0 - float(i / 2) * h - ((i & 1) != 0 ? 0.4f * h : 0.0f);
            // Darkens lit odd rounds to tell the columns apart; spent ones keep the dim colour.
            if ((i & 1) != 0 && i < shown)
            {
                colour = Colour(255 - 48, 255 - 48, 255 - 48, 255);
            }
        }
        else if (layout == RoundLayout::Diagonal && !layoutB)
        {
            x = x0 + 3.0f * float(i);
            y = y0 - 3.0f * float(i);
        }
        // Needs the final y: the higher a round, the further right it leans. Round 3 at a step of
        // 7 is 21 px up and moves about 10.9 px; in layout A the lean is 0.
        x += lean * (y0 - y);
        // When more rounds are shown than the 30 drawn, no index matches and none moves out.
        if (eject && i == shown - 1)
        {
            x += column.mEject;
        }
        mPartsBatch.AddQuad(texels, {x, y, x + w, y + h}, anchor, FadeColour(colour));
    }
}

// Draws the clip as a belt folded into rows of ten, with no cap on the number of rounds. Odd rows
// run back from the right, so each row begins near where the row below ended.
void PlayerHud::DrawBelt(const HudFireMode& mode, const AmmoIcon& icon, const HudRect& texels, int shown, float c,
                         float y0)
{
    const HudAnchor& anchor = GetAnchor(kAdjustBottom);
    const float w = float(icon.mW);
    const float h = float(icon.mH);
    const float x0 = c - 2.5f * w;
    // Rounded up, so a clip of 95 takes 10 rows; a negative size counts as none.
    const int rows = (std::max(mode.mClipSize, 0) + kBeltRow - 1) / kBeltRow;
    // The odd rows first, right to left, darker; then the even rows left to right.
    for (const int parity : {1, 0})
    {
        for (int row = parity; row < rows; row += 2)
        {
            for (int k = 0; k < kBeltRow; ++k)
            {
                const int round = row * kBeltRow + k;
                // Ends a last row that is not full.
                if (round >= mode.mClipSize)
                {
                    break;
                }
                const float t = 0.1f * float(k);
                const float smooth = t * t * (3.0f - 2.0f * t);
                // The rise along a row nears half a height, the distance between rows, which joins
                // the folds. At a height of 24, k = 5 lifts by 6 px and k = 9 by about 9.9 of the
                // 12.
                const float lift = (2.0f * t - smooth) * h * 0.5f;
                const float x = parity != 0 ? x0 + (1.0f - t) * 5.0f * w - w * 0.5f : x0 + t * 5.0f * w;
                const float y = y0 - float(row) * h * 0.5f - lift;
                // Odd rows go from 0.3 to 0.57 and even ones from 0.6 to 0.96, so the back rows
                // stay darker throughout.
                const float grey = parity != 0 ? 0.3f * t + 0.3f : 0.4f * t + 0.6f;
                const uint8_t alpha = round < shown ? 255 : 76;
                mPartsBatch.AddQuad(texels, {x, y, x + w, y + h}, anchor, FadeColour(Grey(grey, alpha)));
            }
        }
    }
}

// Builds a case upwards from its base at y: a 7 px section for each round of the clip size after
// the first, then the lid. A clip size of 3 puts the lid's lower edge at y - 14.
void PlayerHud::DrawDesignatorCells(const HudFireMode& mode, float x, float y)
{
    const HudAnchor& anchor = GetAnchor(kAdjustBottom);
    const Colour white = FadeColour(kWhite);
    mPartsBatch.AddQuad(mPartsBatch.TexelRect(132, 110, 40, 6), {x, y, x + 40.0f, y + 6.0f}, anchor, white);
    float top = y;
    for (int i = 0; i < mode.mClipSize - 1; ++i)
    {
        top -= 7.0f;
        mPartsBatch.AddQuad(mPartsBatch.TexelRect(132, 103, 40, 7), {x, top, x + 40.0f, top + 7.0f}, anchor, white);
    }
    // Filled from the clip itself, so neither the just-fired round nor the reload blend affects
    // these cells.
    for (int i = 0; i < mode.mClip; ++i)
    {
        const float cy = y - 3.0f - 7.0f * float(i);
        mPartsBatch.AddQuad(mPartsBatch.TexelRect(135, 120, 34, 6), {x + 3.0f, cy, x + 37.0f, cy + 6.0f}, anchor,
                            white);
    }
    // Drawn last, so the lid covers the part of a top cell that reaches into it.
    mPartsBatch.AddQuad(mPartsBatch.TexelRect(132, 77, 40, 12), {x, top - 12.0f, x + 40.0f, top}, anchor, white);
}
