#pragma once

#include "base/image/Colour.h"

// How the widgets of a selection list draw the selection frame around the selected one: the part of the list
// (MenuSelection) the widgets read. Kind 1 is a filled quad, 0 four bars, any other kind nothing.
struct MenuSelectionFrame
{
    int mFrameKind = 1;
    Colour mFrameColour = Colour(0xFFFFFFFFu);
    bool mFrameVisible = true;
};
