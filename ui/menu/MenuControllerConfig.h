#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/system/PadReading.h"
#include "core/object/ClassRegistration.h"
#include "ui/screen/FadeTrackSet.h"
#include "ui/screen/MenuScreen.h"
#include "ui/text/AnimatedStyledText.h"
#include "ui/widgets/MenuDrawObject.h"

class MenuControllerDrawer;
class MenuImage;
class PlayerProfile;
class Texture;

// One of the ten remappable buttons on the controller picture: the button's picture and, beside it, the name of the
// function the current profile binds to it (or the no-function text), left, centred or right of the anchor.
struct ControllerButtonLabel
{
    ControllerButtonLabel() = default;
    // Alignment -1 left of the anchor's right, 0 centred on it, 1 right of its left: the label 140 by 20, the picture
    // 30 by 20 beside it.
    ControllerButtonLabel(int32_t key, float x, float y, int alignment);
    // The label's text for the profile's bindings (set each frame, so a new binding cross-fades in).
    String GetLabelText(PlayerProfile* profile) const;

    int32_t mKey = 0;
    AnimatedStyledText mPicture;
    MenuRectF mPictureRect;
    AnimatedStyledText mLabel;
    MenuRectF mLabelRect;
    int mAlignment = 0;
};

// The controller configuration screen: the pad's picture with the function of each of its ten remappable buttons,
// and the remapping a menu script starts with "DoRemap": wait until every button is up, capture the next remappable
// button pressed, wait until it is up, then let the drawer choose the function it takes. The function that had the
// key loses it; "keep" (start in the drawer) changes nothing. The bindings are the current player's profile's.
// Main thread only, inside the running menu.
class MenuControllerConfig : public MenuDrawObject
{
    DROVMARK_DECLARE_CLASS(MenuControllerConfig)

public:
    // Pressures below this are a button that is up.
    static constexpr uint8_t kReleasedBelow = 17;
    static constexpr int32_t kNoCapture = -2;

    MenuControllerConfig();
    ~MenuControllerConfig() override;

    void Setup(const MenuWidgetStyle& style);
    void Update(int32_t elapsedMs) override;
    void Draw() override;
    void Appear(float seconds) override;
    bool HasAppeared() const override;
    void Disappear(float seconds) override;
    bool HasDisappeared() const override;

    // The pad of the first player while the screen holds the menus' input focus.
    void OnJoystick(const PadReading& pad);

    // Script methods.
    void DoRemap();
    bool IsConfigurationSane();
    void SetDefaults();

    // The name of the function the first of the profile's 18 bindings that holds the key is; empty when none.
    static String FunctionNameOfKey(PlayerProfile* profile, int32_t key);
    // (sin(10 t) + 1) / 4 + 0.5: between 0.5 and 1; at the game time now.
    static float RemapPulse(float seconds);
    static float CurrentRemapPulse();
    // A texture of the menu's resources by name; null when there is none.
    static Texture* FindMenuTexture(const char* name);
    // Where the bindings are read and written: the current player's profile; tests put another source in.
    using ProfileSource = PlayerProfile* (*)();
    static ProfileSource SetProfileSource(ProfileSource source);
    static PlayerProfile* GetProfile();

    MenuControllerDrawer* GetDrawer() const { return mDrawer.Get(); }
    const Array<ControllerButtonLabel>& GetLabels() const { return mLabels; }
    int32_t GetCapturedKey() const { return mCapturedKey; }
    bool IsRemapActive() const { return mRemapActive; }
    bool IsWaitingForRelease() const { return mWaitRelease; }
    const AnimatedStyledText& GetMessage() const { return mMessage; }
    // The rectangles the "Move" and "Look" captions are drawn in this frame (they swap for a left-handed layout).
    MenuRectF GetMoveRect() const;
    MenuRectF GetLookRect() const;

private:
    void DrawLabel(ControllerButtonLabel& label, float alpha, PlayerProfile* profile);
    void DrawCaption(AnimatedStyledText& text, Colour colour, const MenuRectF& rect);
    void FinishRemap();
    void ApplyChoice();

    Counted<MenuImage> mPicture;
    Counted<MenuControllerDrawer> mDrawer;
    AnimatedStyledText mMessage;
    AnimatedStyledText mSniperRifle;
    AnimatedStyledText mZoomIn;
    AnimatedStyledText mZoomOut;
    AnimatedStyledText mMove;
    AnimatedStyledText mLook;
    Array<ControllerButtonLabel> mLabels;
    Array<String> mNames;
    int32_t mCapturedKey = kNoCapture;
    bool mRemapActive = false;
    bool mWaitRelease = false;
    CoreObject* mSavedFocus = nullptr;
    FadeTrackSet mTracks;
};
