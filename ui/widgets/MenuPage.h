#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"

class MenuDrawObject;

// A page of a menu set: its name and its widgets, which belong to the menu's object database (the page does not own
// them). Copying a page copies the name and the pointer list.
struct MenuPage
{
    String mName;
    Array<MenuDrawObject*> mWidgets;
};
