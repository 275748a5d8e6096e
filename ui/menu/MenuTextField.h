#pragma once

#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "ui/widgets/MenuText.h"
#include "ui/widgets/VirtualKeyboard.h"

// A one-line text the player edits: choosing it opens the on-screen keyboard modally, with the field's prompt, input
// mode and length, until the keyboard is accepted (the field takes the typed text) or cancelled (the field stays as it
// was). The field shows its value escaped, so that typed markup and "$" stay plain text; a field with hidden content
// shows a stand-in text instead and starts the keyboard empty. Main thread only, inside the running menu.
class MenuTextField : public MenuText
{
    DROVMARK_DECLARE_CLASS(MenuTextField)

public:
    MenuTextField();

    void Update(int32_t elapsedMs) override;
    void Draw() override;
    void Activate() override;

    // Script methods.
    void SetFieldText(const String& text);
    String GetFieldText() const { return mValueText; }
    void SetMaxTextLength(int length) { mMaxTextLength = length; }
    void SetDescription(const String& text) { mDescription = text; }
    String GetDescription() const { return mDescription; }
    void SetInputMode(int mode) { mInputMode = mode; }
    // Runs the keyboard in the mode until it is accepted or cancelled, or the host stops.
    void DoInput(int unused1, int unused2, int mode);
    void SetHiddenContent(bool hidden, const String& text);

    // One frame of the open keyboard: the pad and keyboard of the menus, then its step.
    void FeedKeyboard();

    bool mInputActive = false;
    String mValueText;
    String mDescription;
    int mInputMode = 0;
    VirtualKeyboard mKeyboard;
    bool mHiddenContent = false;
    int mMaxTextLength = VirtualKeyboard::kNoLimit;
    String mHiddenText;

private:
    // Frames in which the keyboard was fed: DoInput feeds it itself when the field is not on the shown page.
    int mFedFrames = 0;
};
