#pragma once

#include "base/containers/Array.h"

#include <cstdint>

class MenuDrawObject;
struct PadReading;

// What the widgets read of the menu manager that runs them: its clock (menu time and the frame's elapsed time, whole
// milliseconds), its shown list (the current page's widgets) and its copy of pad 0's 36-byte state. The running
// manager installs it; with none installed the menu time is 0, nothing is shown and no key is held. Main thread only.
struct MenuWidgetContext
{
    uint64_t mTime = 0;
    int32_t mElapsed = 0;
    Array<MenuDrawObject*>* mShown = nullptr;
    const PadReading* mPadState = nullptr;
};

// The installed context, an empty one when none is.
const MenuWidgetContext& GetMenuWidgetContext();
// Installs the context (null: none) and answers the one installed before.
MenuWidgetContext* SetMenuWidgetContext(MenuWidgetContext* context);
// The menu time in seconds, in double: a float of milliseconds loses whole milliseconds after some 4.6 hours.
double GetMenuSeconds();
