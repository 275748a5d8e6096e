#include "ui/UILibrary.h"

#include "base/containers/String.h"
#include "core/object/ClassRegistry.h"
#include "game/system/MenuHooks.h"

#include <gtest/gtest.h>

namespace
{

// The menus' registration stands on the game's, so a program that registers it alone makes the game's objects by name
// as well as its own; the menu classes not built yet are named and none is registered.
TEST(UILibraryTest, RegistersTheGameAndTheBuiltMenuClasses)
{
    RegisterUI();
    for (const char* name : {"PhysicsWorld",
                             "EntityManager",
                             "GameSystem",
                             "ZORMenu",
                             "MenuSelection",
                             "MenuDrawObject",
                             "MenuText",
                             "MenuAttributeEdit",
                             "MenuAttributeSlider",
                             "MenuImage",
                             "MenuListBox",
                             "MenuRectangle",
                             "MenuCenterScreen",
                             "MenuHeaderFooter",
                             "MenuTextField",
                             "MenuMapSelect",
                             "MenuChatControl",
                             "MenuControllerOption",
                             "MenuCharacterSelectResource",
                             "MenuCharacterSelectModel",
                             "MenuCharacterSelect"})
    {
        SCOPED_TRACE(name);
        EXPECT_NE(ClassRegistry::FindClass(String(name)), nullptr);
    }
    EXPECT_NE(ClassRegistry::FindClass(String("MenuControllerConfig")), nullptr);
    EXPECT_NE(ClassRegistry::FindClass(String("MenuControllerDrawer")), nullptr);
    // The game system's queued menus run through the menus' hook.
    EXPECT_NE(GetMenuHooks().mRunMenu, nullptr);
}

} // namespace
