#include "ui/UILibrary.h"

#include "base/system/Report.h"
#include "core/object/ClassRegistry.h"
#include "entity/services/PlayerHudService.h"
#include "game/GameLibrary.h"
#include "game/script/ScriptInterface.h"
#include "game/system/GameSystem.h"
#include "game/system/LumpLoader.h"
#include "game/system/MenuHooks.h"
#include "ui/hud/PlayerHud.h"
#include "ui/menu/InGameMenuMessageQueue.h"
#include "ui/menu/MenuAttributeEdit.h"
#include "ui/menu/MenuAttributeSlider.h"
#include "ui/menu/MenuCharacterSelect.h"
#include "ui/menu/MenuCharacterSelectModel.h"
#include "ui/menu/MenuChatControl.h"
#include "ui/menu/MenuControllerConfig.h"
#include "ui/menu/MenuControllerDrawer.h"
#include "ui/menu/MenuControllerOption.h"
#include "ui/menu/MenuListBox.h"
#include "ui/menu/MenuMapSelect.h"
#include "ui/menu/MenuSelection.h"
#include "ui/menu/MenuTextField.h"
#include "ui/menu/ZORMenu.h"
#include "ui/movie/FullScreenMovie.h"
#include "ui/text/GameStyledTextParser.h"
#include "ui/widgets/MenuCenterScreen.h"
#include "ui/widgets/MenuDrawObject.h"
#include "ui/widgets/MenuHeaderFooter.h"
#include "ui/widgets/MenuImage.h"
#include "ui/widgets/MenuRectangle.h"
#include "ui/widgets/MenuText.h"

namespace
{

// The menu classes in their order, ended by null.
ClassDescriptor* const kMenuClasses[] = {
    &ZORMenu::StaticClassDescriptor,
    &MenuSelection::StaticClassDescriptor,
    &MenuDrawObject::StaticClassDescriptor,
    &MenuText::StaticClassDescriptor,
    &MenuControllerOption::StaticClassDescriptor,
    &MenuAttributeEdit::StaticClassDescriptor,
    &MenuAttributeSlider::StaticClassDescriptor,
    &MenuImage::StaticClassDescriptor,
    &MenuListBox::StaticClassDescriptor,
    &MenuRectangle::StaticClassDescriptor,
    &MenuCenterScreen::StaticClassDescriptor,
    &MenuHeaderFooter::StaticClassDescriptor,
    &MenuTextField::StaticClassDescriptor,
    &MenuMapSelect::StaticClassDescriptor,
    &MenuChatControl::StaticClassDescriptor,
    &MenuControllerConfig::StaticClassDescriptor,
    &MenuControllerDrawer::StaticClassDescriptor,
    &MenuCharacterSelectResource::StaticClassDescriptor,
    &MenuCharacterSelectModel::StaticClassDescriptor,
    &MenuCharacterSelect::StaticClassDescriptor,
    nullptr,
};

// The game system's queued menus: the set runs for the request's player, who is the menus' player meanwhile. The
// request's argument names no listener object here, so the set runs without one.
void RunQueuedMenu(int player, int menuSet, int /*argument*/, bool fadeIn, bool fadeOut)
{
    gMenuPlayerIndex = player;
    RunMenu(menuSet, nullptr, fadeIn, fadeOut);
    gMenuPlayerIndex = 0;
}

// A set the disc lacks is said once, however often it is asked for (a pad gone for long asks for the pause menu every
// frame).
bool CanRunQueuedMenu(int menuSet)
{
    String name = GetMenuSetName(menuSet);
    if (IsShowfloor())
    {
        name += "Showfloor";
    }
    if (name.GetLength() > 0 && LumpExists(String(kLumpCategoryMenuScript), name))
    {
        return true;
    }
    static uint32_t said = 0;
    const uint32_t bit = menuSet >= 0 && menuSet < 32 ? 1u << menuSet : 0u;
    if (bit == 0 || (said & bit) == 0)
    {
        said |= bit;
        ReportUnder("Menu", "The menu set %d (\"%s\") is not on the disc: it has no lump \"%s.%s\"", menuSet,
                    name.GetText(), kLumpCategoryMenuScript, name.GetText());
    }
    return false;
}

} // namespace

void RegisterUI()
{
    // The game's registration comes first, with everything beneath it: the menu classes follow the game's in the
    // registry. A class registered again keeps its entry.
    RegisterGameClasses();
    ClassRegistry::RegisterClasses(kMenuClasses);
    (void)ClassRegistry::RegisterClass(&InGameMenuMessageQueue::StaticClassDescriptor);
    MenuHooks hooks = GetMenuHooks();
    hooks.mRunMenu = &RunQueuedMenu;
    hooks.mCanRunMenu = &CanRunQueuedMenu;
    (void)SetMenuHooks(hooks);
    PlayerHudHooks hud = GetPlayerHudHooks();
    hud.mCreate = &CreatePlayerHudHook;
    hud.mRelease = &ReleasePlayerHudHook;
    hud.mDraw = &DrawPlayerHudHook;
    (void)SetPlayerHudHooks(hud);
    (void)PlayerHudService::Install(&GetPlayerHudStreaming());
    (void)ScriptInterface::SetMoviePlayFunction(&FullScreenMovie::PlayScriptMovie);
    GameStyledTextParser::PlayerSource source;
    source.mProfile = &GetCurrentPlayerProfile;
    source.mStatistics = &GetCurrentPlayerStatistics;
    (void)GameStyledTextParser::SetPlayerSource(source);
}
