/*
 * Shows two short-lived HUD messages: a pickup notice with its amount and ammunition pictures, and
 * an icon that may carry a weapon pickup caption. In both cases the update method starts or
 * refreshes the message from its input, lets the message's own Update advance it, and draws when
 * that returns true. The drawing methods share mMessageBatch, so they set its texture before each
 * Begin and close it with End before the next texture. Alpha from the message and the HUD's fade
 * are both worked into the colour.
 */
#include "entity/view/FirstPerson.h"
#include "entity/view/HudState.h"
#include "entity/view/PlayableCharacter.h"
#include "game/text/QJLocalizer.h"
#include "render/core/HwTexture.h"
#include "render/text/Font.h"
#include "render/texture/Texture.h"
#include "ui/hud/PlayerHud.h"
#include "ui/screen/MenuScreen.h"
#include "ui/text/GameStyledTextParser.h"

#include <algorithm>
#include <cstdio>

namespace
{
struct AmmoIconRow
{
    // Unused places hold 0. A row may also fill all four places and then has no 0 at its end.
    int32_t mWeaponTypes[4];
    // Position and size in texels, also used as the size drawn.
    int mX, mY, mW, mH;
};

// The rounds' pictures in the "Ammo Icons" texture by weapon type (0 ends a row's list of types).
constexpr AmmoIconRow kAmmoIcons[] = {
    {{2, 5, 9, 0}, 101, 99, 7, 28},  {{3, 0, 0, 0}, 27, 96, 13, 30},  {{17, 22, 0, 0}, 27, 32, 13, 30},
    {{4, 16, 0, 0}, 110, 47, 5, 15}, {{6, 0, 0, 0}, 81, 88, 8, 39},   {{14, 21, 25, 27}, 81, 24, 8, 39},
    {{7, 11, 0, 0}, 15, 81, 9, 46},  {{26, 0, 0, 0}, 15, 17, 9, 46},  {{8, 0, 0, 0}, 66, 100, 13, 26},
    {{20, 0, 0, 0}, 66, 36, 13, 26}, {{10, 12, 0, 0}, 1, 77, 12, 49}, {{23, 0, 0, 0}, 1, 13, 12, 49},
    {{13, 0, 0, 0}, 42, 94, 20, 32}, {{18, 19, 0, 0}, 92, 94, 7, 33},
};

constexpr float kPickupTime = 2.0f;
constexpr float kPickupFadeIn = 4.0f;
constexpr float kPickupFadeOut = -1.0f;
// Larger amounts still show their full number, with this many pictures beside it.
constexpr int kMostAmmoIcons = 3;
constexpr float kIconTime = 2.0f;
constexpr float kIconFadeIn = 4.0f;
constexpr float kIconFadeOut = -1.0f;
constexpr float kPromptFadeOut = -4.0f;
} // namespace

// Type 25 gives the picture at (81, 24), 8 by 39. Type 0 is kept from matching the filler zeros,
// and an unlisted type gives an empty icon, which DrawPickupMessage recognises by its size.
PlayerHud::AmmoIcon PlayerHud::GetAmmoIconRect(int32_t weaponType)
{
    for (const AmmoIconRow& row : kAmmoIcons)
    {
        for (int32_t type : row.mWeaponTypes)
        {
            if (type != 0 && type == weaponType)
            {
                return {row.mX, row.mY, row.mW, row.mH};
            }
        }
    }
    return {};
}

void PlayerHud::UpdatePickupMessage(float dt)
{
    const HudState::PickupNotice& notice = mHudState->mPickupNotice;
    if (notice.mShown != 0)
    {
        // A new notice replaces the running one entirely, so amounts of successive pickups are not
        // added up.
        mPickupMessage = HudPickupMessage();
        mPickupMessage.mTimer = kPickupTime;
        mPickupMessage.mFadeInRate = kPickupFadeIn;
        mPickupMessage.mFadeOutRate = kPickupFadeOut;
        mPickupMessage.mActive = true;
        mPickupMessage.mIcon = RttiCast<Texture>(notice.mPickup.Get());
        mPickupMessage.mWeaponType = notice.mWeaponType;
        mPickupMessage.mAmount = notice.mCount;
    }
    // An inactive message is not updated at all, unlike the icon message below.
    if (mPickupMessage.mActive && mPickupMessage.Update(dt))
    {
        // With a view height of 480 and a half height of 240 the row starts at 120.
        DrawPickupMessage(mViewWidth - 20.0f, mHalfHeight - mViewHeight * 0.25f);
    }
}

void PlayerHud::DrawPickupMessage(float x, float y)
{
    const HudAnchor& anchor = GetAnchor(kAdjustBottom);
    const Colour colour = FadeColour(Colour(255, 255, 255, uint8_t(mPickupMessage.mAlpha * 255.0f)));
    const PlayableCharacter* character = mFirstPerson->GetPlayableCharacter();
    const Font* font = character != nullptr ? character->GetHudFont() : nullptr;
    // Without a font the line height and the text width are zero, and the layout below goes by the
    // picture alone.
    const float lineHeight = font != nullptr ? font->GetGlyphs().mLineHeight : 0.0f;
    if (Texture* icon = mPickupMessage.mIcon)
    {
        // The pickup's own icon right-aligned at x, above the row.
        const HwTexture* pixels = icon->GetHwTexture();
        const float w = pixels != nullptr ? float(pixels->GetWidth()) : 0.0f;
        const float h = pixels != nullptr ? float(pixels->GetHeight()) : 0.0f;
        const float cx = x - w * 0.5f;
        // The icon's bottom edge comes to y + 0.1 · h - 4, so a 40 high icon ends exactly at y.
        const float cy = y - 0.4f * h - 4.0f;
        mMessageBatch.SetTexture(icon);
        mMessageBatch.Begin();
        mMessageBatch.AddQuad({0.0f, 0.0f, 1.0f, 1.0f}, {cx - w * 0.5f, cy - h * 0.5f, cx + w * 0.5f, cy + h * 0.5f},
                              anchor, colour);
        mMessageBatch.End();
    }
    const AmmoIcon r = GetAmmoIconRect(mPickupMessage.mWeaponType);
    // Number and pictures are aligned at the bottom of this height. A 28 high picture beside a 20
    // high line puts the text 8 lower than the picture's top.
    const float rowHeight = std::max(float(r.mH), lineHeight);
    const int amount = mPickupMessage.mAmount;
    // A pickup without an amount shows its icon alone.
    if (amount <= 0)
    {
        return;
    }
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%d", amount);
    String text("+");
    text += digits;
    AddText({text, colour, x, (y + rowHeight - lineHeight) * anchor.mScale + anchor.mOffset, -1});
    // The width is measured on the digits without the plus sign. The 8 added below separates the
    // number from the pictures.
    float textWidth = font != nullptr ? Font::GetTextWidth(font->GetGlyphs(), digits, true) : 0.0f;
    if (textWidth > 0.0f)
    {
        textWidth += 8.0f;
    }
    if (r.mW <= 0 || r.mH <= 0)
    {
        return;
    }
    mMessageBatch.SetTexture(character != nullptr ? character->GetAmmoIcons() : nullptr);
    mMessageBatch.Begin();
    const HudRect texels = mMessageBatch.TexelRect(r.mX, r.mY, r.mW, r.mH);
    // Pictures run from right to left with a gap of 1. For x = 620, a text width of 28 and a
    // picture 7 wide, they start at 585, 577 and 569.
    float left = x - textWidth - float(r.mW);
    const float top = y + rowHeight - float(r.mH);
    for (int i = 0; i < std::min(amount, kMostAmmoIcons); ++i)
    {
        mMessageBatch.AddQuad(texels, {left, top, left + float(r.mW), top + float(r.mH)}, anchor, colour);
        left -= float(r.mW) + 1.0f;
    }
    mMessageBatch.End();
}

// A timed icon (iconShown) is handled before the pickup prompt (weaponPickup). If both are the
// same texture in one frame, the prompt has the last word and the caption is shown.
void PlayerHud::UpdateIconMessage(Texture* iconShown, Texture* weaponPickup, float dt)
{
    if (iconShown != nullptr)
    {
        // The same icon again only renews the time, so its alpha carries on without a new fade in.
        // Clearing the text turns a prompt back into a plain icon.
        if (mIconMessage.mIcon == iconShown)
        {
            mIconMessage.mActive = true;
            mIconMessage.mTimer = kIconTime;
            mIconMessage.mText = String();
        }
        else
        {
            mIconMessage = HudMessage();
            mIconMessage.mTimer = kIconTime;
            mIconMessage.mFadeInRate = kIconFadeIn;
            mIconMessage.mFadeOutRate = kIconFadeOut;
            mIconMessage.mActive = true;
            mIconMessage.mIcon = iconShown;
        }
    }
    if (weaponPickup != nullptr)
    {
        const String text = ExpandLocalizedText(String("$InGame.WeaponPickupText"));
        if (mIconMessage.mIcon == weaponPickup)
        {
            mIconMessage.mText = text;
            // Inactive with no time left, the prompt does not block another prompt and depends on
            // being offered again in each frame.
            mIconMessage.mActive = false;
            mIconMessage.mTimer = 0.0f;
        }
        else if (!mIconMessage.mActive)
        {
            mIconMessage = HudMessage();
            mIconMessage.mTimer = 0.0f;
            mIconMessage.mFadeInRate = kIconFadeIn;
            mIconMessage.mFadeOutRate = kPromptFadeOut;
            mIconMessage.mIcon = weaponPickup;
            mIconMessage.mText = text;
        }
    }
    // The test is on the icon and not on mActive, since a prompt is inactive and must still be
    // updated and drawn.
    if (mIconMessage.mIcon != nullptr && mIconMessage.Update(dt))
    {
        const PlayableCharacter* character = mFirstPerson->GetPlayableCharacter();
        // The offsets add up to 139, so a view 480 high puts the icon's centre at 341.
        DrawIconMessage(mHalfWidth, mViewHeight - 16.0f - 33.0f - 45.0f - 45.0f,
                        character != nullptr ? character->GetPickupTypeface() : nullptr);
    }
}

void PlayerHud::DrawIconMessage(float x, float y, Typeface* typeface)
{
    Texture* icon = mIconMessage.mIcon;
    // Without pixels the size is zero: the quad shrinks to a point and the caption starts at y.
    HwTexture* pixels = icon != nullptr ? icon->GetHwTexture() : nullptr;
    if (icon == nullptr)
    {
        return;
    }
    const HudAnchor& anchor = GetAnchor(kAdjustBottom);
    const Colour colour = FadeColour(Colour(255, 255, 255, uint8_t(mIconMessage.mAlpha * 255.0f)));
    const float w = pixels != nullptr ? float(pixels->GetWidth()) : 0.0f;
    const float h = pixels != nullptr ? float(pixels->GetHeight()) : 0.0f;
    mMessageBatch.SetTexture(icon);
    mMessageBatch.Begin();
    mMessageBatch.AddQuad({0.0f, 0.0f, 1.0f, 1.0f}, {x - w * 0.5f, y - h * 0.5f, x + w * 0.5f, y + h * 0.5f}, anchor,
                          colour);
    mMessageBatch.End();
    if (typeface == nullptr || mIconMessage.mText.GetLength() == 0)
    {
        return;
    }
    mIconCaption.SetParser(&GetGameStyledTextParser());
    mIconCaption.SetTypeface(typeface);
    (void)mIconCaption.SetStyle(String("normal"));
    mIconCaption.SetTransitionMode(2);
    (void)mIconCaption.SetText(mIconMessage.mText);
    (void)mIconCaption.Update(0.1f);
    // The layout is read after the text is set and updated, as the caption's width is needed to
    // centre it under the icon.
    const TextLayout& layout = mIconCaption.GetLayout();
    mIconCaption.Draw(colour, x - layout.mWidth * 0.5f, (y + h * 0.5f) * anchor.mScale + anchor.mOffset, 1.0f,
                      MenuTextScale);
}
