#pragma once

#include "core/object/ClassRegistration.h"
#include "ui/widgets/MenuDrawObject.h"

// Fills the display rectangle with the widget's colour at its visibility, in menu coordinates as they are: the screen
// transform and the inactive tint do not apply. Main thread only.
class MenuRectangle : public MenuDrawObject
{
    DROVMARK_DECLARE_CLASS(MenuRectangle)

public:
    void Draw() override;
};
