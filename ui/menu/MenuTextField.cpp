/*
 * Runs a modal edit of one text value on top of the menu's own frames. Activate switches the
 * menus' input off around DoInput, which takes the input focus, opens the keyboard and calls
 * RunFrame until the keyboard is done, while FeedKeyboard hands it the pad and the key events.
 * mValueText holds the raw value, and the inherited text its escaped form.
 */
#include "ui/menu/MenuTextField.h"

#include "base/system/ConsoleSystem.h"
#include "game/text/QJLocalizer.h"
#include "sound/UsbKeyboard.h"
#include "ui/menu/ZORMenu.h"
#include "ui/widgets/MenuWidgetContext.h"

DROVMARK_DEFINE_CLASS(MenuTextField, MenuText)
{
    DROVMARK_NAMED_SCRIPT_METHOD("SetText", SetFieldText, "s", "");
    DROVMARK_NAMED_SCRIPT_METHOD("GetText", GetFieldText, "", "s");
    DROVMARK_SCRIPT_METHOD(SetMaxTextLength, "i", "");
    DROVMARK_SCRIPT_METHOD(SetDescription, "s", "");
    DROVMARK_SCRIPT_METHOD(GetDescription, "", "s");
    DROVMARK_SCRIPT_METHOD(SetInputMode, "i", "");
    DROVMARK_SCRIPT_METHOD(DoInput, "iii", "");
    DROVMARK_SCRIPT_METHOD(SetHiddenContent, "bs", "");
}

MenuTextField::MenuTextField()
{
    mDrawOrder = 750;
}

void MenuTextField::SetFieldText(const String& text)
{
    mValueText = text;
    SetText(EscapeMenuText(text));
}

void MenuTextField::SetHiddenContent(bool hidden, const String& text)
{
    mHiddenContent = hidden;
    mHiddenText = text;
}

void MenuTextField::Activate()
{
    ZORMenu* menu = ZORMenu::Current;
    if (menu == nullptr)
    {
        return;
    }
    menu->mInputEnabled = false;
    DoInput(0, 0, mInputMode);
    menu->mInputEnabled = true;
}

void MenuTextField::DoInput(int /*unused1*/, int /*unused2*/, int mode)
{
    ZORMenu* menu = ZORMenu::Current;
    // mInputActive stops a nested run: the frames below call scripts and widget updates, which
    // could choose this field again.
    if (menu == nullptr || mInputActive)
    {
        return;
    }
    mKeyboard.Open(mTypeface.Get());
    mKeyboard.SetDescription(ExpandLocalizedText(mDescription));
    mKeyboard.SetInputMode(mode);
    mKeyboard.SetText(mHiddenContent ? String() : mValueText);
    mKeyboard.SetMaxLength(mMaxTextLength);
    CoreObject* const keptFocus = menu->mInputFocus;
    menu->mInputFocus = this;
    mInputActive = true;
    while (!mKeyboard.IsDone())
    {
        const int fed = mFedFrames;
        const bool ended = menu->RunFrame();
        // The keyboard needs one feed per frame: two would hand it the same pad reading twice, and
        // none would leave the loop without input to end it.
        if (mFedFrames == fed)
        {
            FeedKeyboard();
        }
        // RunFrame also returns true when the script has finished or failed; the input is broken
        // off only when the host has stopped.
        if (ended && gSystem != nullptr && !gSystem->IsRunning())
        {
            break;
        }
    }
    mInputActive = false;
    menu->mInputFocus = keptFocus;
    if (mKeyboard.mState == VirtualKeyboard::kAccepted)
    {
        SetFieldText(mKeyboard.mEditText);
    }
}

void MenuTextField::FeedKeyboard()
{
    ++mFedFrames;
    const PadReading* pad = GetMenuWidgetContext().mPadState;
    ZORMenu* menu = ZORMenu::Current;
    KeyboardDevice* keyboard = ZORMenu::GetInputKeyboard();
    // With the menus' input off the manager leaves the keyboard alone: its events of the frame are read here.
    if (keyboard != nullptr && menu != nullptr && !menu->mInputEnabled)
    {
        keyboard->Update();
    }
    mKeyboard.HandleInput(pad != nullptr ? *pad : PadReading{}, keyboard);
    mKeyboard.Update(float(GetMenuWidgetContext().mElapsed) * 0.001f);
}

void MenuTextField::Update(int32_t elapsedMs)
{
    MenuText::Update(elapsedMs);
    if (mInputActive)
    {
        FeedKeyboard();
    }
}

void MenuTextField::Draw()
{
    mSelectSize = 0;
    if (mHiddenContent && mValueText.GetLength() > 0)
    {
        // The hidden text takes the place of the inherited text for the one draw call, and the
        // escaped value is put back afterwards.
        const String shown = mText;
        mText = mHiddenText;
        MenuText::Draw();
        mText = shown;
    }
    else
    {
        MenuText::Draw();
    }
    if (mInputActive)
    {
        mKeyboard.Draw();
    }
}
