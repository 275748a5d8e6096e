/*
 * Lets the player pick, with the menu keys, the function a captured button takes, on a striped
 * panel that slides into view. Setup supplies the names and textures; Open then finds the slot
 * that already has the key and starts the slide, and Update moves the highlight until a choice
 * sets mChosen. After that the keys are ignored, and GetSelectedFunction has to be read before
 * Close, which clears the choice. One table, kSlotFunctions, ties slots to functions for
 * selection, key lookup and drawing. The fade tracks hold the panel's top and the highlight's
 * position, and move on only with the time Update adds.
 */
#include "ui/menu/MenuControllerDrawer.h"

#include "entity/control/ControllerBindings.h"
#include "game/profile/PlayerProfile.h"
#include "game/text/QJLocalizer.h"
#include "render/core/HwRenderer.h"
#include "render/core/HwTexture.h"
#include "render/screen/Draw2D.h"
#include "ui/menu/MenuControllerConfig.h"
#include "ui/menu/ZORMenu.h"

#include <cmath>

namespace
{
// The functions of the grid's slots (binding entries 5 to 14; slot 3 is empty).
constexpr int32_t kSlotFunctions[MenuControllerDrawer::kSlots] = {14, 6, 7, -1, 10, 9, 11, 13, 5, 12, 8};
constexpr int kRows = 4;
constexpr float kColumnStep = 125.66667f;
constexpr float kSlotWidth = 120.66667f;
constexpr float kRowStep = 21.25f;
constexpr float kSlotHeight = 16.25f;
constexpr float kGridLeft = 70.0f;
constexpr float kGridTop = 300.0f;
// The stripe repeats down over at least this much of the panel.
constexpr float kStripeReach = 185.0f;
constexpr float kHighlightMargin = 40.0f;
constexpr float kHighlightHeight = 20.25f;
constexpr float kOpenSeconds = 0.35f;
constexpr float kCloseSeconds = 0.8f;
constexpr float kAppearSeconds = 0.1f;
constexpr float kMoveSeconds = 0.2f;
constexpr float kUnboundAlpha = 0.9f;
constexpr float kBoundAlpha = 0.4f;

// The menu manager's key slots the drawer reads.
constexpr int kLeftSlot = 0;
constexpr int kRightSlot = 1;
constexpr int kUpSlot = 2;
constexpr int kDownSlot = 3;
constexpr int kStartSlot = 6;
constexpr int kCrossSlot = 8;

// Indices into mTracks: the panel's top, and the left and top of the highlighted slot, which fade
// apart from the panel.
enum Track
{
    kTrackTop = 0,
    kTrackHighlightX = 1,
    kTrackHighlightY = 2,
};

// A texture's size in texels; 0 by 0 without one resident.
void TextureSize(Texture* texture, int& width, int& height)
{
    HwTexture* hardware = texture != nullptr ? texture->GetHwTexture() : nullptr;
    width = hardware != nullptr ? hardware->GetWidth() : 0;
    height = hardware != nullptr ? hardware->GetHeight() : 0;
}
} // namespace

DROVMARK_DEFINE_CLASS(MenuControllerDrawer, MenuImage) {}

MenuControllerDrawer::MenuControllerDrawer()
{
    mTracks.FadeTo(kTrackTop, 0.0f, kTop);
}

int32_t MenuControllerDrawer::GetSlotFunction(int slot)
{
    return slot >= 0 && slot < kSlots ? kSlotFunctions[slot] : -1;
}

bool MenuControllerDrawer::IsSelectable(int slot)
{
    return GetSlotFunction(slot) >= 0;
}

// Slots fill a column downwards before the next column starts. Slot 5 is column 1, row 1: its left
// is 70 + 125.67 = 195.67 and its top 300 + 21.25 = 321.25. The slot is not range-checked here.
MenuRectF MenuControllerDrawer::GetSlotRect(int slot)
{
    const float x = float(slot / kRows) * kColumnStep + kGridLeft;
    const float y = float(slot % kRows) * kRowStep + kGridTop;
    return MenuRectF{x, y, x + kSlotWidth, y + kSlotHeight};
}

int MenuControllerDrawer::FindRemapSlotOfKey(PlayerProfile* profile, int32_t key)
{
    if (profile == nullptr)
    {
        return -1;
    }
    // Searches in slot order, not function order: a key bound to both function 5 (slot 8) and
    // function 14 (slot 0) gives slot 0.
    for (int slot = 0; slot < kSlots; ++slot)
    {
        if (kSlotFunctions[slot] >= 0 && profile->GetBinding(kSlotFunctions[slot]) == key)
        {
            return slot;
        }
    }
    return -1;
}

void MenuControllerDrawer::Setup(const Array<String>* names, const MenuWidgetStyle& style)
{
    // Only the pointer is kept, so the array must outlive the drawer or be replaced by another
    // Setup.
    mNames = names;
    mTypeface = style.mTypeface;
    Texture* stripe = MenuControllerConfig::FindMenuTexture("Stripe_repository");
    int width = 0;
    int height = 0;
    TextureSize(stripe, width, height);
    // Whole repeats that cover the reach: a stripe 64 high gives floor(185 / 64 + 1) = 3, which is
    // 192 high. Without a resident texture the height is 0, and the test avoids the division.
    const float repeats = height > 0 ? std::floor(kStripeReach / float(height) + 1.0f) : 1.0f;
    SetImageTexture(stripe);
    SetupWidget(0, int(kTop), width, int(repeats * float(height)), style);
    // The bottom coordinate is the repeat count, so above 1 it depends on the repeat mode set next
    // to tile the stripe.
    mTexCoords = MenuRectF{0.0f, 0.0f, 1.0f, repeats};
    SetRepeat(true, true);
    mHighlight = Counted<Texture>(MenuControllerConfig::FindMenuTexture("Function_selected"));
}

float MenuControllerDrawer::GetVerticalPosition() const
{
    return mTracks.GetValue(kTrackTop);
}

void MenuControllerDrawer::MoveHighlight(int slot, float seconds)
{
    const MenuRectF rect = GetSlotRect(slot);
    mTracks.FadeTo(kTrackHighlightX, seconds, rect.mLeft);
    mTracks.FadeTo(kTrackHighlightY, seconds, rect.mTop);
}

void MenuControllerDrawer::Open(int32_t key)
{
    mHighlightSlot = kFirstHighlight;
    MoveHighlight(mHighlightSlot, 0.0f);
    // The zero-second fade puts the panel back at kTop first, so the slide starts there even if an
    // earlier one had not finished. The target is divided by the screen scale, so a scale of 1.5
    // gives 270 / 1.5 = 180; a scale of 0 or less counts as 1.
    mTracks.FadeTo(kTrackTop, 0.0f, kTop);
    mTracks.FadeTo(kTrackTop, kOpenSeconds, kOpenTop / (MenuScreenScale > 0.0f ? MenuScreenScale : 1.0f));
    mOriginalSlot = FindRemapSlotOfKey(MenuControllerConfig::GetProfile(), key);
    mOpen = true;
    mChosen = false;
    Appear(kAppearSeconds);
}

void MenuControllerDrawer::Close()
{
    mOpen = false;
    mChosen = false;
    mTracks.FadeTo(kTrackTop, kCloseSeconds, kTop);
}

int32_t MenuControllerDrawer::GetSelectedFunction() const
{
    // A choice of "keep" for a key without a slot leaves the highlight at -1 and also gives -1, so
    // IsChosen is what tells it from no choice yet.
    return mChosen ? GetSlotFunction(mHighlightSlot) : -1;
}

void MenuControllerDrawer::Update(int32_t elapsedMs)
{
    // Time advances ahead of the early return, so fades go on while the panel is closed or a
    // choice has been made.
    mTracks.mTime += float(elapsedMs) * 0.001f;
    MenuImage::Update(elapsedMs);
    ZORMenu* menu = ZORMenu::Current;
    if (!mOpen || mChosen || menu == nullptr)
    {
        return;
    }
    // The first key of this order that is pressed wins.
    struct Step
    {
        int mSlot;
        int mDelta;
    };
    // A step is plain slot arithmetic: left and right change the column by 4 slots, up and down
    // the row by 1. Down from slot 7 therefore reaches slot 8, the top of the next column.
    constexpr Step kSteps[] = {{kLeftSlot, -kRows}, {kRightSlot, kRows}, {kUpSlot, -1}, {kDownSlot, 1}};
    for (const Step& step : kSteps)
    {
        if (!menu->IsPressed(step.mSlot))
        {
            continue;
        }
        const int target = mHighlightSlot + step.mDelta;
        // A target that is empty or outside the grid leaves the highlight where it is: down from
        // slot 2 would reach slot 3, and right from slot 7 would reach 11.
        if (IsSelectable(target))
        {
            mHighlightSlot = target;
            MoveHighlight(target, kMoveSeconds);
        }
        // The press is used up even when the move was refused, so a cross or start pressed in the
        // same update is not looked at.
        return;
    }
    if (menu->IsPressed(kCrossSlot))
    {
        mChosen = true;
    }
    else if (menu->IsPressed(kStartSlot))
    {
        // Keep: the captured key's own function. A key that had none keeps nothing: no slot is chosen, and the
        // choice closes the drawer without a change.
        mChosen = true;
        mHighlightSlot = mOriginalSlot;
        if (mOriginalSlot >= 0)
        {
            MoveHighlight(mOriginalSlot, kMoveSeconds);
        }
    }
}

void MenuControllerDrawer::Draw()
{
    if (!mOpen)
    {
        return;
    }
    const float top = GetVerticalPosition();
    const float height = mRect.mBottom - mRect.mTop;
    // The track gives only the top; the height comes from mRect, so the panel moves without being
    // stretched.
    mDisplayRect = MenuRectF{mRect.mLeft, top, mRect.mRight, top + height};
    MenuImage::Draw();
    const float pulse = MenuControllerConfig::CurrentRemapPulse();
    HwTexture* highlight = mHighlight != nullptr ? mHighlight->GetHwTexture() : nullptr;
    if (highlight != nullptr && mHighlightSlot >= 0)
    {
        // The pulse marks the slot that already has the key; on other slots the highlight is fully
        // opaque.
        const float alpha = mHighlightSlot == mOriginalSlot ? pulse : 1.0f;
        const float x = mTracks.GetValue(kTrackHighlightX);
        const float y = mTracks.GetValue(kTrackHighlightY);
        // Works on a copy, so the highlight's texture and blend mode do not stay in the panel's
        // own layer.
        HwLayer layer = mLayer;
        layer.mTexture = highlight;
        layer.mTextured = 1;
        layer.mBlendMode = kBlendAlphaBlend;
        HwRenderer::Get()->ApplyBlendMode(layer);
        const MenuRectF rect = ToScreenRectF(
            MenuRectF{x - kHighlightMargin, y, x + kSlotWidth + kHighlightMargin, y + kHighlightHeight * MenuTextScale},
            mAdjust);
        const float tw = float(highlight->GetWidth());
        const float th = float(highlight->GetHeight());
        Draw2D::DrawQuad(Colour(255, 255, 255, uint8_t(alpha * 255.0f)), rect.mLeft, rect.mTop,
                         rect.mRight - rect.mLeft, rect.mBottom - rect.mTop, 0.5f / tw, 0.5f / th, 187.0f / tw,
                         19.0f / th);
    }
    PlayerProfile* profile = MenuControllerConfig::GetProfile();
    if (profile == nullptr || mNames == nullptr)
    {
        return;
    }
    for (int slot = 0; slot < kSlots && slot < mNames->GetCount(); ++slot)
    {
        if (kSlotFunctions[slot] < 0 || (*mNames)[slot].GetLength() == 0)
        {
            continue;
        }
        // Functions without a key are drawn brighter (0.9) than bound ones (0.4), which makes the
        // ones still to be assigned stand out. The tests below override this in order: the
        // highlighted slot gets 1, and the key's original slot pulses even while highlighted.
        float alpha =
            profile->GetBinding(kSlotFunctions[slot]) == ControllerBindings::kNoKey ? kUnboundAlpha : kBoundAlpha;
        if (slot == mHighlightSlot)
        {
            alpha = 1.0f;
        }
        if (slot == mOriginalSlot)
        {
            alpha = pulse;
        }
        (void)mSlotText.SetText(ExpandLocalizedText(String("$ControllerConfig.") + (*mNames)[slot]));
        DrawStyledTextInRect(mSlotText, Colour(255, 255, 255, uint8_t(alpha * 255.0f)),
                             String(slot == mHighlightSlot ? "selected" : "normal"),
                             ToScreenRectF(GetSlotRect(slot), mAdjust));
    }
}
