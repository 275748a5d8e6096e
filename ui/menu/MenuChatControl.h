#pragma once

#include "core/object/ClassRegistration.h"
#include "ui/menu/ChatWindowService.h"
#include "ui/widgets/MenuDrawObject.h"

#include <memory>

// The online chat in a menu: the chat window's lines over the widget's rectangle and, when the player presses circle
// while the widget is shown, the chat's keyboard to type a line. The press that opens the keyboard and the one that
// closes it are waited out before the pad goes back to the keyboard or the page. Without an installed chat window
// service the widget shows no chat and opens nothing. Main thread only, inside the running menu.
class MenuChatControl : public MenuDrawObject
{
    DROVMARK_DECLARE_CLASS(MenuChatControl)

public:
    enum InputState
    {
        kIdle = 0,
        kOpening = 1,
        kTyping = 2,
        kClosing = 3,
    };

    ~MenuChatControl() override;

    void SetupWidget(int x, int y, int w, int h, const MenuWidgetStyle& style) override;
    void Update(int32_t elapsedMs) override;
    void Draw() override;
    void Appear(float seconds) override;
    void Disappear(float seconds) override;
    // The pad while the widget holds the menus' input focus.
    void HandlePad(const PadReading& pad);

    // Script method.
    void Clear();

    std::unique_ptr<ChatWindow> mChat;
    int mInputState = kIdle;
    bool mShown = false;

private:
    void SetFocus(bool focused);
};
