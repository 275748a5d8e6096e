/*
 * Holds one pointer to the installed context and answers a constant empty one when it is null, so
 * readers get a valid reference.
 */
#include "ui/widgets/MenuWidgetContext.h"

namespace
{
MenuWidgetContext* gContext = nullptr;
const MenuWidgetContext kNone;
} // namespace

const MenuWidgetContext& GetMenuWidgetContext()
{
    return gContext != nullptr ? *gContext : kNone;
}

MenuWidgetContext* SetMenuWidgetContext(MenuWidgetContext* context)
{
    MenuWidgetContext* const previous = gContext;
    gContext = context;
    return previous;
}

double GetMenuSeconds()
{
    return double(GetMenuWidgetContext().mTime) * 0.001;
}
