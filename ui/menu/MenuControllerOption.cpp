/*
 * Shows one controller setting as a menu line and changes it when activated. The stored value
 * decides the kind: "True" or "False" is a switch that Activate flips at once, and anything else
 * is a button name that starts a capture. During a capture the option holds the menu's input
 * focus, and HandlePad takes each reading through arming, binding and waiting for release before
 * EndCapture gives the focus up. Draw reads the value from the profile again each time, so it
 * keeps no copy that could go stale.
 */
#include "ui/menu/MenuControllerOption.h"

#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "entity/control/ControllerBindings.h"
#include "entity/control/PadKeys.h"
#include "game/profile/PlayerProfile.h"
#include "game/text/QJLocalizer.h"
#include "render/core/HwRenderer.h"
#include "ui/menu/ZORMenu.h"
#include "ui/screen/MenuScreen.h"
#include "ui/widgets/MenuWidgetContext.h"

#include <algorithm>
#include <iterator>

namespace
{

constexpr float kCrossArmedBelow = 16.0f;
constexpr uint8_t kReleasedBelow = 17;
constexpr float kIcon = 20.0f;
// The keys a function may take, in the order they are looked for; the d-pad, start and select are never bound.
constexpr int32_t kCandidates[] = {8, 10, 14, 9, 11, 15, 5, 7, 4, 6};

PlayerProfile* CurrentProfile()
{
    return GetCurrentPlayerProfile();
}

MenuControllerOption::ProfileSource gProfileSource = &CurrentProfile;

// Both the pressure and the digital entries must be below 17; a single one at 17 or more counts as
// still held.
bool AllReleased(const PadReading& pad)
{
    return std::all_of(std::begin(pad.mPressure), std::end(pad.mPressure),
                       [](uint8_t p) { return p < kReleasedBelow; }) &&
           std::all_of(std::begin(pad.mDigital), std::end(pad.mDigital), [](uint8_t p) { return p < kReleasedBelow; });
}

// Vertical 0 centres, 1 aligns to the bottom and any other value to the top. With top 100, bottom
// 140 and height 20 these give 110, 120 and 100.
float Aligned(int vertical, float top, float bottom, float height)
{
    return vertical == 0 ? (top + bottom - height) * 0.5f : vertical == 1 ? bottom - height : top;
}

} // namespace

DROVMARK_DEFINE_CLASS(MenuControllerOption, MenuText) {}

MenuControllerOption::MenuControllerOption()
{
    if (ObjectDatabase* database = gGlobalContext.mDatabase)
    {
        mButtons = Counted<Texture>(RttiCast<Texture>(
            database->FindObject(&Texture::StaticClassDescriptor, String("Buttons"), String(), true)));
    }
}

// Returns the source that was in use so a caller can put it back; null selects the current
// player's profile.
MenuControllerOption::ProfileSource MenuControllerOption::SetProfileSource(ProfileSource source)
{
    const ProfileSource previous = gProfileSource;
    gProfileSource = source != nullptr ? source : &CurrentProfile;
    return previous;
}

// Maps a key code to its icon's position in the strip of buttons: code 8 is cell 9, which Draw
// reads from 9 * 20 = 180 on. Codes 12 and 13 have no icon and give -1, as do codes out of range;
// every code in kCandidates has one.
int MenuControllerOption::GetButtonCell(int32_t code)
{
    static constexpr int kCells[16] = {5, 4, 6, 7, 3, 2, 1, 0, 9, 11, 8, 10, -1, -1, 13, 12};
    return code >= 0 && code < 16 ? kCells[code] : -1;
}

void MenuControllerOption::Activate()
{
    PlayerProfile* profile = gProfileSource();
    if (profile == nullptr)
    {
        return;
    }
    const String value = profile->ReadControllerSettings(mOptionName);
    if (value.EqualsNoCase("True") || value.EqualsNoCase("False"))
    {
        profile->WriteControllerSettings(mOptionName, String(value.EqualsNoCase("True") ? "False" : "True"));
        if (ZORMenu::Current != nullptr)
        {
            ZORMenu::Current->InvalidateLayouts(0.0f);
        }
        return;
    }
    // Starts unarmed, so a cross still held from choosing this line is not taken as the new
    // button.
    mCapturing = true;
    mCaptureArmed = false;
    mCaptureDone = false;
    if (ZORMenu* menu = ZORMenu::Current)
    {
        menu->mInputFocus = this;
        // Clears presses and holds already recorded, so none of them lingers in the menu while the
        // capture has the focus.
        std::fill(std::begin(menu->mPadPressed), std::end(menu->mPadPressed), false);
        std::fill(std::begin(menu->mPadHeld), std::end(menu->mPadHeld), false);
        std::fill(std::begin(menu->mKeyboardPressed), std::end(menu->mKeyboardPressed), false);
    }
}

void MenuControllerOption::EndCapture()
{
    mCapturing = false;
    mCaptureDone = false;
    // The focus is released only while it is still this option's, so another holder keeps it.
    if (ZORMenu::Current != nullptr && ZORMenu::Current->mInputFocus == this)
    {
        ZORMenu::Current->mInputFocus = nullptr;
    }
}

void MenuControllerOption::Bind(PlayerProfile* profile, const PadReading& pad)
{
    // The first candidate that is down wins: with 10 and 14 held together, 10 is bound. With none
    // down nothing changes and the next reading tries again.
    for (const int32_t code : kCandidates)
    {
        if (!PadKeys::IsKeyDown(pad, code))
        {
            continue;
        }
        if (profile != nullptr)
        {
            // Unbinding comes before the write; the other way round it could remove the binding
            // just made.
            profile->UnbindControllerKey(code);
            profile->WriteControllerSettings(mOptionName, ControllerBindings::KeyCodeToName(code));
        }
        if (ZORMenu::Current != nullptr)
        {
            ZORMenu::Current->InvalidateLayouts(0.0f);
        }
        // Set without a profile too, so the capture still ends once the buttons are up.
        mCaptureDone = true;
        return;
    }
}

void MenuControllerOption::HandlePad(const PadReading& pad)
{
    if (!mCapturing)
    {
        return;
    }
    if (!mCaptureArmed)
    {
        // A pressure of 15 arms the capture and 16 does not. The reading that arms it goes
        // straight on to Bind, so another button already down is taken at once.
        if (float(pad.mPressure[PadKeys::kCross]) >= kCrossArmedBelow)
        {
            return;
        }
        mCaptureArmed = true;
    }
    // Once a button is bound, readings are swallowed until everything is up, so the press that
    // made the binding does not also work the menu.
    if (mCaptureDone)
    {
        if (!AllReleased(pad))
        {
            return;
        }
        EndCapture();
    }
    if (!mCapturing)
    {
        // The capture is over: the reading goes on to the menus' keys, and binds nothing more.
        return;
    }
    Bind(gProfileSource(), pad);
}

void MenuControllerOption::Draw()
{
    DrawBackgrounds();
    MenuRectF r = ToScreenRectF(mDisplayRect, mAdjust);
    (void)mLabelText.SetText(ExpandLocalizedText(mText));
    // During a capture the frame blinks: bit 512 of the time is set for 512 of every 1024 units.
    if (mSelected && (!mCapturing || (GetMenuWidgetContext().mTime & 512u) != 0))
    {
        DrawSelectionFrame(r);
    }
    // Both edges shift after the frame is drawn, so the indent moves the text and icon but not the
    // frame.
    r.mLeft += mIndent;
    r.mRight += mIndent;
    const Colour c = GetDrawColour();
    PlayerProfile* profile = gProfileSource();
    if (profile == nullptr)
    {
        return;
    }
    const String value = profile->ReadControllerSettings(mOptionName);
    (void)ApplyTextState(mLabelText, Colour(0xFFFFFFFFu), String());
    const float labelHeight = mLabelText.GetLayout().mHeight;
    if (value.EqualsNoCase("True") || value.EqualsNoCase("False"))
    {
        (void)mValueText.SetText(
            ExpandLocalizedText(String(value.EqualsNoCase("True") ? "$Conditions.On" : "$Conditions.Off")));
        (void)ApplyTextState(mValueText, Colour(0xFFFFFFFFu), String());
        // The taller of the two texts sets the line's height, so label and value share one y.
        const float height = std::max(labelHeight, mValueText.GetLayout().mHeight);
        const float y = Aligned(mVerticalAlign, r.mTop, r.mBottom, height);
        mValueText.Draw(c, r.mRight - mValueText.GetLayout().mWidth, y, MenuTextScale, 1.0f);
        mLabelText.Draw(c, r.mLeft, y, MenuTextScale, 1.0f);
        return;
    }
    const int cell = GetButtonCell(ControllerBindings::KeyNameToCode(value));
    Colour iconColour = c;
    // A value without an icon is marked in red while unselected; when selected it keeps the line's
    // own colour.
    if (cell < 0 && !mSelected)
    {
        iconColour = Colour(255, 0, 0, Colour::SaturateByte(255.0f * mVisibility));
    }
    SetTextureOf(mButtons.Get());
    const float u0 = float(cell) * kIcon;
    // The icon is 20 wide and starts 24 left of the right edge, which leaves a gap of 4.
    DrawQuad(iconColour, r.mRight - 24.0f, r.mTop, r.mRight - 24.0f + kIcon, r.mTop + kIcon, u0, 0.0f, u0 + kIcon,
             0.625f * std::max(mHeight, 0.0f));
    mLabelText.Draw(c, r.mLeft, Aligned(mVerticalAlign, r.mTop, r.mBottom, labelHeight), MenuTextScale, 1.0f);
}
