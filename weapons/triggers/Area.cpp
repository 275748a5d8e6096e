/*
 * Gives areas a stored name that falls back to the inherited one, and a list query that wraps the
 * single-entity search.
 */
#include "weapons/triggers/Area.h"

DROVMARK_DEFINE_ABSTRACT_CLASS(Area, WorldNode) {}

Area::~Area() = default;

String Area::GetName() const
{
    return mName.GetLength() != 0 ? mName : WorldNode::GetName();
}

bool Area::SetName(const String& name)
{
    mName = name;
    return true;
}

void Area::FindEntities(Array<Entity*>& out, int32_t mask)
{
    out.Clear(true);
    if (Entity* inside = FindFirstEntity(mask))
    {
        out.Add(inside);
    }
}
