/*
 * Registers the attributes of areas and of the graph that holds them, computes their bounds and
 * answers lookups. A waypoint leads to its area through the byte map, whose entry is an index into
 * the area list. Validate brings the list, the areas' waypoints and the map into line with the
 * grid's count. IsInArea asks whichever graph is set as current, a static pointer shared by all
 * graphs.
 */
#include "ai/squads/navigation/AIAreaGraph.h"

#include "ai/squads/navigation/AIWaypointGrid.h"
#include "core/object/AttributeTypes.h"
#include "core/object/CountedLists.h"
#include "core/object/ListAttributes.h"

#include <cstdio>

namespace
{

using UInt16ListAttribute = ListAttribute<ListTraits<UInt16AttributeTraits>>;

} // namespace

DROVMARK_DEFINE_CLASS(AIArea, CoreObject)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_ATTRIBUTE(UInt16Attribute, "Center", DROVMARK_MEMBER(mCenter), 65535);
    DROVMARK_ATTRIBUTE_CATEGORY("Containment");
    DROVMARK_LIST_ATTRIBUTE(UInt16ListAttribute, "Waypoints", DROVMARK_MEMBER(mWaypoints));
    DROVMARK_ATTRIBUTE_DEFAULT("General.Name is identifier", true);
}

// The first waypoint the grid holds sets the box outright and the others extend it. Along one
// axis, a centre at 10 with radius 2 and one at 15 with radius 1 give 8 to 16, and the largest
// radius is 2.
void AIArea::ComputeBounds(const AIWaypointGrid& grid)
{
    mBounds = Box(Vector3(3.4028235e38f, 3.4028235e38f, 3.4028235e38f),
                  Vector3(-3.4028235e38f, -3.4028235e38f, -3.4028235e38f));
    mLargestRadius = 0.0f;
    bool first = true;
    for (uint16_t id : mWaypoints)
    {
        if (id >= grid.GetCount())
        {
            continue;
        }
        const AIWaypoint& waypoint = grid.Get(id);
        const Vector3 centre = waypoint.GetPosition();
        const float radius = waypoint.GetRadius();
        if (first)
        {
            mBounds = Box(centre - Vector3(radius, radius, radius), centre + Vector3(radius, radius, radius));
            mLargestRadius = radius;
            first = false;
            continue;
        }
        mBounds.ExtendBySphere(Sphere(centre, radius));
        if (radius > mLargestRadius)
        {
            mLargestRadius = radius;
        }
    }
}

DROVMARK_DEFINE_CLASS(AIAreaGraph, CoreObject)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_LIST_ATTRIBUTE("Areas", AIArea, DROVMARK_MEMBER(mAreas));
    DROVMARK_LIST_ATTRIBUTE(UInt8ListAttribute, "Waypoint map", DROVMARK_MEMBER(mWaypointMap));
}

// Clears the current graph only when it is this one, so the static pointer does not dangle, then
// gives back the list's counted references.
AIAreaGraph::~AIAreaGraph()
{
    if (sCurrent == this)
    {
        sCurrent = nullptr;
    }
    ReleaseAll(mAreas);
}

uint8_t AIAreaGraph::GetAreaIndex(int waypoint) const
{
    return waypoint >= 0 && waypoint < mWaypointMap.GetCount() ? mWaypointMap[waypoint] : kNoArea;
}

AIArea* AIAreaGraph::FindArea(const String& name) const
{
    for (AIArea* area : mAreas)
    {
        if (area != nullptr && area->mName == name)
        {
            return area;
        }
    }
    return nullptr;
}

// A result of 0 can also mean the first area, so it does not prove that the area is listed.
int AIAreaGraph::IndexOfArea(const AIArea* area) const
{
    for (int i = 0; i < mAreas.GetCount(); ++i)
    {
        if (mAreas[i] == area)
        {
            return i;
        }
    }
    return 0;
}

bool AIAreaGraph::IsInArea(const AIArea* area, int waypoint)
{
    // Without this early answer a null area could match, as it does for a waypoint that has no
    // area.
    if (waypoint == kNoWaypoint)
    {
        return false;
    }
    const AIArea* own = sCurrent != nullptr ? sCurrent->GetArea(waypoint) : nullptr;
    return own == area;
}

void AIAreaGraph::ComputeBounds(const AIWaypointGrid& grid)
{
    for (AIArea* area : mAreas)
    {
        if (area != nullptr)
        {
            area->ComputeBounds(grid);
        }
    }
}

String AIAreaGraph::Validate(int waypointCount)
{
    char fault[160] = {};
    if (mAreas.GetCount() > kMaxAreas)
    {
        std::snprintf(fault, sizeof(fault), "%d areas, the waypoint map names at most %d", mAreas.GetCount(),
                      kMaxAreas);
        // The surplus is set aside and the list cut before the release, so mAreas never holds a
        // released area. Of 257 areas, those at 255 and 256 go.
        Array<AIArea*> dropped;
        for (int i = kMaxAreas; i < mAreas.GetCount(); ++i)
        {
            dropped.Add(mAreas[i]);
        }
        mAreas.SetCount(kMaxAreas);
        ReleaseAll(dropped);
    }
    for (AIArea* area : mAreas)
    {
        if (area == nullptr)
        {
            continue;
        }
        for (int k = 0; k < area->mWaypoints.GetCount();)
        {
            if (area->mWaypoints[k] >= waypointCount)
            {
                if (fault[0] == 0)
                {
                    std::snprintf(fault, sizeof(fault), "area \"%s\" holds waypoint %u of %d", area->mName.GetText(),
                                  area->mWaypoints[k], waypointCount);
                }
                area->mWaypoints.RemoveAt(k);
                // k stays after a removal, because another entry may now stand at that index.
                continue;
            }
            ++k;
        }
    }
    if (mWaypointMap.GetCount() != waypointCount && fault[0] == 0)
    {
        std::snprintf(fault, sizeof(fault), "the waypoint map has %d entries for %d waypoints", mWaypointMap.GetCount(),
                      waypointCount);
    }
    // The old count is read before resizing, as it marks the first new entry: with 5 entries for 8
    // waypoints, 5 to 7 become 255, while 10 entries are cut to 8 and the loop does not run.
    const int mapped = mWaypointMap.GetCount();
    mWaypointMap.SetCount(waypointCount);
    for (int i = mapped; i < waypointCount; ++i)
    {
        mWaypointMap[i] = kNoArea;
    }
    return String(fault);
}
