#pragma once

#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/system/PadReading.h"
#include "core/object/ClassRegistration.h"
#include "render/text/StyledText.h"
#include "render/texture/Texture.h"
#include "ui/widgets/MenuText.h"

class PlayerProfile;

// One controller option of the current player's profile: an on/off option that choosing toggles, or a function's
// button that choosing rebinds by capturing the next button pressed (cross held from the choice is waited out; a key
// another function used is taken from it first). Button functions show their key's picture, in red when no key of the
// picture strip is bound. Main thread only, inside the running menu.
class MenuControllerOption : public MenuText
{
    DROVMARK_DECLARE_CLASS(MenuControllerOption)

public:
    MenuControllerOption();

    void Draw() override;
    void Activate() override;
    // The pad while the widget holds the menus' input focus.
    void HandlePad(const PadReading& pad);

    void SetOptionName(const String& name) { mOptionName = name; }
    // The strip cell of a pad key code's picture; -1 for a key without one.
    static int GetButtonCell(int32_t code);
    // Where the options are read and written: the current player's profile; tests put another source in.
    using ProfileSource = PlayerProfile* (*)();
    static ProfileSource SetProfileSource(ProfileSource source);

    String mOptionName;
    bool mCapturing = false;
    bool mCaptureArmed = false;
    bool mCaptureDone = false;
    StyledText mLabelText;
    StyledText mValueText;
    Counted<Texture> mButtons;

private:
    void EndCapture();
    void Bind(PlayerProfile* profile, const PadReading& pad);
};
