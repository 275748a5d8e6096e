#pragma once

#include "base/containers/Array.h"

#include <cstdint>

class CoreObject;
class MenuDrawObject;
struct PadReading;
class StyledTextParser;

// What the widgets read of the menu manager that runs them: its clock (menu time and the frame's elapsed time, whole
// milliseconds), its shown list (the current page's widgets), its copy of pad 0's 36-byte state and its text parser.
// The running manager installs it; with none installed the menu time is 0, nothing is shown and no key is held. Main
// thread only.
struct MenuWidgetContext
{
    uint64_t mTime = 0;
    int32_t mElapsed = 0;
    Array<MenuDrawObject*>* mShown = nullptr;
    const PadReading* mPadState = nullptr;
    // The one markup parser of the menus' texts; without it texts are not laid out.
    StyledTextParser* mParser = nullptr;
    // The manager's input focus, which a widget that takes the pad for itself sets and clears.
    CoreObject** mInputFocus = nullptr;
};

// The installed context, an empty one when none is.
const MenuWidgetContext& GetMenuWidgetContext();
// Installs the context (null: none) and answers the one installed before.
MenuWidgetContext* SetMenuWidgetContext(MenuWidgetContext* context);
// The menu time in seconds, in double: a float of milliseconds loses whole milliseconds after some 4.6 hours.
double GetMenuSeconds();
