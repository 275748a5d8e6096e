#pragma once

#include "base/system/PadReading.h"

#include <memory>

// The online chat window as the menus see it: online play makes it and the chat control drives it. Lines typed by
// the players reach its drawing only through EscapeMenuText, so that a chat line's markup and "$" show as typed.
class ChatWindow
{
public:
    virtual ~ChatWindow() = default;
    // Removes every line; typing goes on.
    virtual void Clear() = 0;
    // Collects new lines and advances the keyboard while typing.
    virtual void Update(float seconds) = 0;
    // The first call opens the keyboard ("$Online.VirtualKeyboardChatDescription", free text, at most 80 characters);
    // each call answers whether typing goes on. An accepted text is sent to the current chat.
    virtual bool Type() = 0;
    // Stops typing.
    virtual void Close() = 0;
    virtual void HandleInput(const PadReading& pad) = 0;
    virtual void Draw() = 0;
};

// Makes the chat windows; online play installs it. Until then Get is null and a chat control has no chat.
class ChatWindowService
{
public:
    virtual ~ChatWindowService() = default;
    virtual std::unique_ptr<ChatWindow> CreateChatWindow(float x, float y, float width, float height) = 0;

    static ChatWindowService* Get();
    // Answers the service installed before.
    static ChatWindowService* Install(ChatWindowService* service);
};
