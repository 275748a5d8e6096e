#include "ui/menu/MenuControllerConfig.h"

#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "entity/control/ControllerBindings.h"
#include "entity/control/PadKeys.h"
#include "game/profile/PlayerProfile.h"
#include "game/system/GameSystem.h"
#include "game/text/QJLocalizer.h"
#include "render/core/HwTexture.h"
#include "render/texture/Texture.h"
#include "ui/menu/MenuControllerDrawer.h"
#include "ui/menu/ZORMenu.h"
#include "ui/widgets/MenuImage.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
// The keys that can be remapped, in the order a capture looks for them: L1, L2, L3, R1, R2, R3, circle, square,
// triangle, cross.
constexpr int32_t kRemapKeys[] = {PadKeys::kL1,       PadKeys::kL2,   PadKeys::kL3,     PadKeys::kR1,
                                  PadKeys::kR2,       PadKeys::kR3,   PadKeys::kCircle, PadKeys::kSquare,
                                  PadKeys::kTriangle, PadKeys::kCross};
// The remappable functions are binding entries 5 to 14.
constexpr int kFirstRemappable = 5;
constexpr int kLastRemappable = 14;

struct LabelPlace
{
    int32_t mKey;
    float mX;
    float mY;
    int mAlignment;
};
constexpr LabelPlace kLabelPlaces[] = {
    {PadKeys::kL2, 118, 52, 1},       {PadKeys::kL1, 118, 76, 1},         {PadKeys::kR2, 392, 52, -1},
    {PadKeys::kR1, 392, 76, -1},      {PadKeys::kTriangle, 392, 113, -1}, {PadKeys::kSquare, 392, 143, -1},
    {PadKeys::kCircle, 392, 173, -1}, {PadKeys::kCross, 392, 203, -1},    {PadKeys::kL3, 216, 228, 1},
    {PadKeys::kR3, 299, 228, -1},
};
constexpr float kLabelWidth = 140.0f;
constexpr float kLabelHeight = 20.0f;
constexpr float kPictureWidth = 30.0f;
constexpr float kScreenWidth = 512.0f;
constexpr float kScreenHeight = 448.0f;
constexpr float kPictureLeft = 156.0f;
constexpr float kPictureTop = 50.0f;
// The picture's top when the text scale is not 1.
constexpr float kScaledPictureTop = 65.0f;
constexpr float kDimAlpha = 0.35f;
constexpr float kRestingAlpha = 0.7f;
constexpr float kLabelFadeSeconds = 2.0f;
constexpr float kMessageTop = 315.0f;
constexpr MenuRectF kSniperRect{0, 113, 118, 123};
constexpr MenuRectF kZoomInRect{0, 143, 145, 153};
constexpr MenuRectF kZoomOutRect{0, 165, 145, 175};
constexpr MenuRectF kLeftStickRect{200, 202, 260, 227};
constexpr MenuRectF kRightStickRect{252, 202, 312, 227};
constexpr char kBlankMessage[] = "   ";

enum Track
{
    kTrackLabelAlpha = 0,
};

PlayerProfile* CurrentProfile()
{
    return GetCurrentPlayerProfile();
}

MenuControllerConfig::ProfileSource gProfileSource = &CurrentProfile;

bool AllReleased(const PadReading& pad)
{
    return std::all_of(std::begin(pad.mPressure), std::end(pad.mPressure),
                       [](uint8_t p) { return p < MenuControllerConfig::kReleasedBelow; }) &&
           std::all_of(std::begin(pad.mDigital), std::end(pad.mDigital),
                       [](uint8_t p) { return p < MenuControllerConfig::kReleasedBelow; });
}

bool IsLeftHanded(PlayerProfile* profile)
{
    if (profile == nullptr)
    {
        return false;
    }
    int32_t bindings[ControllerBindings::kCount];
    for (int i = 0; i < ControllerBindings::kCount; ++i)
    {
        bindings[i] = profile->GetBinding(i);
    }
    return ControllerBindings::IsLeftHanded(bindings);
}

Colour White(float alpha)
{
    return Colour(255, 255, 255, uint8_t(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
}

String Expanded(const char* text)
{
    return ExpandLocalizedText(String(text));
}
} // namespace

ControllerButtonLabel::ControllerButtonLabel(int32_t key, float x, float y, int alignment)
    : mKey(key), mAlignment(alignment)
{
    const float left = alignment == 1 ? x - kLabelWidth : alignment == 0 ? x - kLabelWidth * 0.5f : x;
    mLabelRect = MenuRectF{left, y, left + kLabelWidth, y + kLabelHeight};
    const float pictureLeft = alignment == 1 ? mLabelRect.mRight : mLabelRect.mLeft - kPictureWidth;
    mPictureRect = MenuRectF{pictureLeft, y, pictureLeft + kPictureWidth, y + kLabelHeight};
    String picture("<line align=center><buttonimage name=_BUTTON_>");
    (void)picture.ReplaceAll(String("_BUTTON_"), ControllerBindings::KeyCodeToName(key));
    (void)mPicture.SetText(picture);
    (void)mLabel.SetText(String(" "));
}

String ControllerButtonLabel::GetLabelText(PlayerProfile* profile) const
{
    const String function = MenuControllerConfig::FunctionNameOfKey(profile, mKey);
    const String name = function.GetLength() != 0 ? ExpandLocalizedText(String("$ControllerConfig.") + function)
                                                  : Expanded("$ControllerConfig.NoFunctionAssigned");
    String text("<line align=_ALIGN_>_BUTTON_");
    (void)text.ReplaceAll(String("_ALIGN_"), String(mAlignment < 0 ? "left" : mAlignment == 0 ? "center" : "right"));
    (void)text.ReplaceAll(String("_BUTTON_"), name);
    return text;
}

DROVMARK_DEFINE_CLASS(MenuControllerConfig, MenuDrawObject)
{
    DROVMARK_SCRIPT_METHOD(DoRemap, "", "");
    DROVMARK_SCRIPT_METHOD(IsConfigurationSane, "", "b");
    DROVMARK_SCRIPT_METHOD(SetDefaults, "", "");
}

MenuControllerConfig::MenuControllerConfig()
{
    mTracks.FadeTo(kTrackLabelAlpha, 0.0f, 1.0f);
}

MenuControllerConfig::~MenuControllerConfig() = default;

MenuControllerConfig::ProfileSource MenuControllerConfig::SetProfileSource(ProfileSource source)
{
    const ProfileSource previous = gProfileSource;
    gProfileSource = source != nullptr ? source : &CurrentProfile;
    return previous;
}

PlayerProfile* MenuControllerConfig::GetProfile()
{
    return gProfileSource();
}

String MenuControllerConfig::FunctionNameOfKey(PlayerProfile* profile, int32_t key)
{
    if (profile == nullptr)
    {
        return String();
    }
    for (int i = 0; i < ControllerBindings::kCount; ++i)
    {
        if (profile->GetBinding(i) == key)
        {
            return ControllerBindings::FunctionName(i);
        }
    }
    return String();
}

float MenuControllerConfig::RemapPulse(float seconds)
{
    return (std::sin(10.0f * seconds) + 1.0f) * 0.25f + 0.5f;
}

float MenuControllerConfig::CurrentRemapPulse()
{
    GameSystem* application = GetApplication();
    return RemapPulse(application != nullptr ? application->GetTime() : 0.0f);
}

Texture* MenuControllerConfig::FindMenuTexture(const char* name)
{
    ObjectDatabase* database = gGlobalContext.mDatabase;
    return database != nullptr
               ? RttiCast<Texture>(database->FindObject(&Texture::StaticClassDescriptor, String(name), String(), true))
               : nullptr;
}

void MenuControllerConfig::Setup(const MenuWidgetStyle& style)
{
    SetupWidget(0, 0, int(kScreenWidth), int(kScreenHeight), style);
    SendCreateCallback create(gGlobalContext.mDatabase);
    mPicture =
        Counted<MenuImage>(RttiCast<MenuImage>(ClassRegistry::CreateObject(&MenuImage::StaticClassDescriptor, create)));
    mDrawer = Counted<MenuControllerDrawer>(RttiCast<MenuControllerDrawer>(
        ClassRegistry::CreateObject(&MenuControllerDrawer::StaticClassDescriptor, create)));
    mNames.Clear(true);
    if (GetProfile() != nullptr)
    {
        for (int slot = 0; slot < MenuControllerDrawer::kSlots; ++slot)
        {
            const int32_t function = MenuControllerDrawer::GetSlotFunction(slot);
            mNames.Add(function >= 0 ? ControllerBindings::FunctionName(function) : String());
        }
    }
    if (mPicture)
    {
        Texture* texture = FindMenuTexture("Controller_image");
        HwTexture* hardware = texture != nullptr ? texture->GetHwTexture() : nullptr;
        mPicture->SetImageTexture(texture);
        mPicture->SetupWidget(int(kPictureLeft), int(kPictureTop), hardware != nullptr ? hardware->GetWidth() : 0,
                              hardware != nullptr ? hardware->GetHeight() : 0, style);
    }
    mLabels.Clear(true);
    for (const LabelPlace& place : kLabelPlaces)
    {
        mLabels.Add(ControllerButtonLabel(place.mKey, place.mX, place.mY, place.mAlignment));
    }
    for (ControllerButtonLabel& label : mLabels)
    {
        (void)ApplyTextState(label.mPicture, Colour(0xFFFFFFFFu), String("normal"));
        (void)ApplyTextState(label.mLabel, Colour(0xFFFFFFFFu), String("normal"));
    }
    if (mDrawer)
    {
        mDrawer->Setup(&mNames, style);
    }
    (void)mMessage.SetText(String(kBlankMessage));
    mMessage.SetTransitionMode(1);
    (void)mSniperRifle.SetText(Expanded("<line align=right>$ControllerConfig.SniperRifle"));
    (void)mZoomIn.SetText(Expanded("<line align=right>$ControllerConfig.SniperZoomIn$  <buttonimage name=UP>"));
    (void)mZoomOut.SetText(Expanded("<line align=right>$ControllerConfig.SniperZoomOut$  <buttonimage name=DOWN>"));
    (void)mMove.SetText(Expanded("<line align=center>$ControllerConfig.Move$"));
    (void)mLook.SetText(Expanded("<line align=center>$ControllerConfig.Look$"));
    for (AnimatedStyledText* text : {&mMessage, &mSniperRifle, &mZoomIn, &mZoomOut, &mMove, &mLook})
    {
        (void)ApplyTextState(*text, Colour(0xFFFFFFFFu), String());
    }
}

void MenuControllerConfig::DoRemap()
{
    mWaitRelease = true;
    mCapturedKey = kNoCapture;
    if (ZORMenu* menu = ZORMenu::Current)
    {
        mSavedFocus = menu->mInputFocus;
        menu->mInputFocus = this;
    }
    (void)mMessage.SetText(Expanded("$ControllerConfig.RemapButtonMessageText$"));
    mRemapActive = true;
}

bool MenuControllerConfig::IsConfigurationSane()
{
    PlayerProfile* profile = GetProfile();
    if (profile == nullptr)
    {
        return true;
    }
    for (int function = kFirstRemappable; function <= kLastRemappable; ++function)
    {
        if (profile->GetBinding(function) == ControllerBindings::kNoKey)
        {
            return false;
        }
    }
    return true;
}

void MenuControllerConfig::SetDefaults()
{
    if (PlayerProfile* profile = GetProfile())
    {
        profile->ResetControllerConfig();
    }
}

void MenuControllerConfig::OnJoystick(const PadReading& pad)
{
    if (!mRemapActive)
    {
        return;
    }
    if (mWaitRelease)
    {
        if (!AllReleased(pad))
        {
            return;
        }
        mWaitRelease = false;
        if (mCapturedKey == kNoCapture)
        {
            return;
        }
        if (ZORMenu* menu = ZORMenu::Current)
        {
            menu->mInputFocus = mSavedFocus;
        }
        if (mDrawer)
        {
            mDrawer->Open(mCapturedKey);
        }
        return;
    }
    if (mDrawer && mDrawer->IsChosen())
    {
        ApplyChoice();
        return;
    }
    if (mDrawer && mDrawer->IsOpen())
    {
        return;
    }
    for (const int32_t key : kRemapKeys)
    {
        if (PadKeys::IsKeyDown(pad, key))
        {
            mCapturedKey = key;
            mTracks.FadeTo(kTrackLabelAlpha, kLabelFadeSeconds, kDimAlpha);
            (void)mMessage.SetText(String(kBlankMessage));
            mWaitRelease = true;
            return;
        }
    }
}

void MenuControllerConfig::ApplyChoice()
{
    const int32_t function = mDrawer->GetSelectedFunction();
    PlayerProfile* profile = GetProfile();
    // A keep of a key that had no function in the grid chooses none: nothing changes.
    if (profile != nullptr && function >= 0 && mCapturedKey >= 0)
    {
        profile->UnbindControllerKey(mCapturedKey);
        profile->SetBinding(function, mCapturedKey);
    }
    ZORMenu* menu = ZORMenu::Current;
    if (menu != nullptr)
    {
        menu->InvalidateLayouts(0.0f);
    }
    mDrawer->Close();
    FinishRemap();
    if (menu != nullptr)
    {
        menu->ReturnToPreviousMenu();
    }
}

void MenuControllerConfig::FinishRemap()
{
    mTracks.FadeTo(kTrackLabelAlpha, kLabelFadeSeconds, kRestingAlpha);
    if (ZORMenu* menu = ZORMenu::Current)
    {
        menu->mInputFocus = mSavedFocus;
    }
}

void MenuControllerConfig::Update(int32_t elapsedMs)
{
    const float seconds = float(elapsedMs) * 0.001f;
    mTracks.mTime += seconds;
    MenuDrawObject::Update(elapsedMs);
    if (mPicture)
    {
        mPicture->Update(elapsedMs);
    }
    for (ControllerButtonLabel& label : mLabels)
    {
        (void)label.mPicture.Update(seconds);
        (void)label.mLabel.Update(seconds);
    }
    for (AnimatedStyledText* text : {&mMessage, &mSniperRifle, &mZoomIn, &mZoomOut, &mMove, &mLook})
    {
        (void)text->Update(seconds);
    }
    if (mRemapActive && mDrawer)
    {
        mDrawer->Update(elapsedMs);
    }
    if (mDrawer && mDrawer->IsChosen() && ZORMenu::Current != nullptr)
    {
        ZORMenu::Current->mInputFocus = this;
    }
}

MenuRectF MenuControllerConfig::GetMoveRect() const
{
    return IsLeftHanded(GetProfile()) ? kRightStickRect : kLeftStickRect;
}

MenuRectF MenuControllerConfig::GetLookRect() const
{
    return IsLeftHanded(GetProfile()) ? kLeftStickRect : kRightStickRect;
}

void MenuControllerConfig::DrawCaption(AnimatedStyledText& text, Colour colour, const MenuRectF& rect)
{
    DrawStyledTextInRect(text, colour, String(), ToScreenRectF(rect, mAdjust));
}

void MenuControllerConfig::DrawLabel(ControllerButtonLabel& label, float alpha, PlayerProfile* profile)
{
    DrawCaption(label.mPicture, White(alpha), label.mPictureRect);
    (void)label.mLabel.SetText(label.GetLabelText(profile));
    DrawCaption(label.mLabel, White(alpha), label.mLabelRect);
}

void MenuControllerConfig::Draw()
{
    if (mPicture)
    {
        const MenuRectF kept = mPicture->mDisplayRect;
        const float height = kept.mBottom - kept.mTop;
        const float top = kept.mTop / (1.1f * MenuScreenScale);
        mPicture->mDisplayRect.mTop = top;
        mPicture->mDisplayRect.mBottom = top + height;
        mPicture->Draw();
        mPicture->mDisplayRect = kept;
    }
    const float labelAlpha = mTracks.GetValue(kTrackLabelAlpha);
    const float pulse = CurrentRemapPulse();
    PlayerProfile* profile = GetProfile();
    const bool drawerOpen = mDrawer && mDrawer->IsOpen();
    for (ControllerButtonLabel& label : mLabels)
    {
        const float alpha = drawerOpen && label.mKey == mCapturedKey ? pulse : labelAlpha;
        DrawLabel(label, alpha * mVisibility, profile);
    }
    const Colour captions = White(labelAlpha * mVisibility);
    DrawCaption(mSniperRifle, captions, kSniperRect);
    DrawCaption(mZoomIn, captions, kZoomInRect);
    DrawCaption(mZoomOut, captions, kZoomOutRect);
    (void)mMove.SetText(Expanded("<line align=center>$ControllerConfig.Move$"));
    (void)mLook.SetText(Expanded("<line align=center>$ControllerConfig.Look$"));
    DrawCaption(mMove, captions, GetMoveRect());
    DrawCaption(mLook, captions, GetLookRect());
    DrawCaption(mMessage, White(1.0f), MenuRectF{0.0f, kMessageTop, kScreenWidth, kScreenHeight});
    if (mRemapActive && mDrawer)
    {
        mDrawer->Draw();
    }
}

void MenuControllerConfig::Appear(float seconds)
{
    MenuDrawObject::Appear(seconds);
    if (mPicture)
    {
        mPicture->Appear(seconds);
        if (MenuTextScale != 1.0f)
        {
            const float height = mPicture->mDisplayRect.mBottom - mPicture->mDisplayRect.mTop;
            mPicture->mDisplayRect.mTop = kScaledPictureTop;
            mPicture->mDisplayRect.mBottom = kScaledPictureTop + height;
        }
    }
    mWaitRelease = true;
    mCapturedKey = kNoCapture;
    mTracks.FadeTo(kTrackLabelAlpha, 0.0f, kRestingAlpha);
}

bool MenuControllerConfig::HasAppeared() const
{
    return mPicture ? mPicture->HasAppeared() : MenuDrawObject::HasAppeared();
}

void MenuControllerConfig::Disappear(float seconds)
{
    MenuDrawObject::Disappear(seconds);
    if (mPicture)
    {
        mPicture->Disappear(seconds);
    }
    if (mDrawer)
    {
        mDrawer->Disappear(seconds);
    }
}

bool MenuControllerConfig::HasDisappeared() const
{
    return (!mPicture || mPicture->HasDisappeared()) && (!mDrawer || mDrawer->HasDisappeared());
}
