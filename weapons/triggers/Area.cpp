#include "weapons/triggers/Area.h"

DROVMARK_DEFINE_ABSTRACT_CLASS(Area, WorldNode) {}

void Area::FindEntitiesInside(int32_t mask, Array<Entity*>& out)
{
    if (Entity* inside = FindEntityInside(mask))
    {
        out.Add(inside);
    }
}
