#include "ui/menu/MenuChatControl.h"

#include "ui/menu/ZORMenu.h"
#include "ui/widgets/MenuWidgetContext.h"

namespace
{

constexpr int kCircleSlot = 10;
constexpr int kCirclePadKey = 5;

ChatWindowService* gChatWindowService = nullptr;

bool CircleHeld(const PadReading& pad)
{
    return float(pad.mPressure[kCirclePadKey]) / 255.0f > 0.1f;
}

} // namespace

ChatWindowService* ChatWindowService::Get()
{
    return gChatWindowService;
}

ChatWindowService* ChatWindowService::Install(ChatWindowService* service)
{
    ChatWindowService* previous = gChatWindowService;
    gChatWindowService = service;
    return previous;
}

DROVMARK_DEFINE_CLASS(MenuChatControl, MenuDrawObject)
{
    DROVMARK_SCRIPT_METHOD(Clear, "", "");
}

MenuChatControl::~MenuChatControl()
{
    SetFocus(false);
}

void MenuChatControl::SetupWidget(int x, int y, int w, int h, const MenuWidgetStyle& style)
{
    MenuDrawObject::SetupWidget(x, y, w, h, style);
    if (ChatWindowService* service = ChatWindowService::Get())
    {
        mChat = service->CreateChatWindow(float(x), float(y), float(w), float(h));
    }
}

void MenuChatControl::SetFocus(bool focused)
{
    CoreObject** focus = GetMenuWidgetContext().mInputFocus;
    if (focus == nullptr)
    {
        return;
    }
    if (focused)
    {
        *focus = this;
    }
    else if (*focus == this)
    {
        *focus = nullptr;
    }
}

void MenuChatControl::Clear()
{
    if (mChat != nullptr)
    {
        mChat->Clear();
    }
}

void MenuChatControl::Update(int32_t elapsedMs)
{
    MenuDrawObject::Update(elapsedMs);
    if (mChat == nullptr)
    {
        return;
    }
    mChat->Update(float(elapsedMs) * 0.001f);
    switch (mInputState)
    {
        case kIdle:
            if (mShown && ZORMenu::Current != nullptr && ZORMenu::Current->IsPressed(kCircleSlot))
            {
                mInputState = kOpening;
                SetFocus(true);
            }
            break;
        case kOpening:
            (void)mChat->Type();
            break;
        case kTyping:
            if (!mChat->Type())
            {
                mInputState = kClosing;
            }
            break;
        default:
            break;
    }
}

void MenuChatControl::HandlePad(const PadReading& pad)
{
    switch (mInputState)
    {
        case kOpening:
            if (!CircleHeld(pad))
            {
                mInputState = kTyping;
            }
            break;
        case kTyping:
            if (mChat != nullptr)
            {
                mChat->HandleInput(pad);
            }
            break;
        case kClosing:
            if (!CircleHeld(pad))
            {
                mInputState = kIdle;
                SetFocus(false);
            }
            break;
        default:
            break;
    }
}

void MenuChatControl::Draw()
{
    DrawBackgrounds();
    if (mChat != nullptr)
    {
        mChat->Draw();
    }
}

void MenuChatControl::Appear(float seconds)
{
    MenuDrawObject::Appear(seconds);
    mShown = true;
}

void MenuChatControl::Disappear(float seconds)
{
    MenuDrawObject::Disappear(seconds);
    if (mChat != nullptr)
    {
        mChat->Close();
    }
    SetFocus(false);
    mInputState = kIdle;
    mShown = false;
}
