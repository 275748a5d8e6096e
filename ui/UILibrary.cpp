#include "ui/UILibrary.h"

#include "core/object/ClassRegistry.h"
#include "game/GameLibrary.h"
#include "ui/widgets/MenuDrawObject.h"

namespace
{

// The menu classes in their order, those built so far, ended by null. The others of the list follow as they are
// built: ZORMenu and MenuSelection before the widget base; MenuText, MenuControllerOption, MenuAttributeEdit,
// MenuAttributeSlider, MenuImage, MenuListBox, MenuRectangle, MenuCenterScreen, MenuHeaderFooter, MenuTextField,
// MenuMapSelect, MenuCharacterSelectResource, MenuCharacterSelectModel, MenuCharacterSelect, MenuControllerConfig,
// MenuControllerDrawer and MenuChatControl after it.
ClassDescriptor* const kMenuClasses[] = {
    &MenuDrawObject::StaticClassDescriptor,
    nullptr,
};

} // namespace

void RegisterUI()
{
    // The game's registration comes first, with everything beneath it: the menu classes follow the game's in the
    // registry. A class registered again keeps its entry.
    RegisterGameClasses();
    ClassRegistry::RegisterClasses(kMenuClasses);
}

void GetUnbuiltMenuClasses(Array<const char*>& out)
{
    for (const char* name :
         {"ZORMenu", "MenuSelection", "MenuText", "MenuControllerOption", "MenuAttributeEdit", "MenuAttributeSlider",
          "MenuImage", "MenuListBox", "MenuRectangle", "MenuCenterScreen", "MenuHeaderFooter", "MenuTextField",
          "MenuMapSelect", "MenuCharacterSelectResource", "MenuCharacterSelectModel", "MenuCharacterSelect",
          "MenuControllerConfig", "MenuControllerDrawer", "MenuChatControl"})
    {
        out.Add(name);
    }
}
