#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/math/Box.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"

#include <cstdint>

class AIWaypointGrid;
class MsgInit;

// A named part of the waypoint graph: its centre and its waypoints, with the box their discs fill (computed).
class AIArea : public CoreObject
{
    DROVMARK_DECLARE_CLASS(AIArea)

public:
    static constexpr uint32_t kClassFlags = 3;

    String GetName() const override { return mName; }
    bool SetName(const String& name) override
    {
        mName = name;
        return true;
    }
    bool HasOwnName() const override { return true; }

    // The box of the waypoints' discs seen as cubes, and the largest radius; the invalid box without waypoints.
    // Waypoints the grid does not hold are left out.
    void ComputeBounds(const AIWaypointGrid& grid);

    const Box& GetBounds() const { return mBounds; }
    float GetLargestRadius() const { return mLargestRadius; }

    String mName;
    uint16_t mCenter = 65535;
    Array<uint16_t> mWaypoints;

private:
    Box mBounds{Vector3(3.4028235e38f, 3.4028235e38f, 3.4028235e38f),
                Vector3(-3.4028235e38f, -3.4028235e38f, -3.4028235e38f)};
    float mLargestRadius = 0.0f;
};

// The areas of the level and the area of each waypoint (255: none). A waypoint's area is the area at its map index;
// an index the list does not reach is no area.
class AIAreaGraph : public CoreObject
{
    DROVMARK_DECLARE_CLASS(AIAreaGraph)

public:
    static constexpr uint8_t kNoArea = 255;
    // 8-bit map entries name areas 0 to 254.
    static constexpr int kMaxAreas = 255;

    ~AIAreaGraph() override;

    int GetAreaCount() const { return mAreas.GetCount(); }
    AIArea* GetAreaAt(int index) const { return index >= 0 && index < mAreas.GetCount() ? mAreas[index] : nullptr; }
    // 255 for a waypoint past the map.
    uint8_t GetAreaIndex(int waypoint) const;
    AIArea* GetArea(int waypoint) const { return GetAreaAt(GetAreaIndex(waypoint)); }
    AIArea* FindArea(const String& name) const;
    // 0 when the area is not in the list.
    int IndexOfArea(const AIArea* area) const;
    // Whether the waypoint's area in the current graph is this one (for none: whether it has no area); never for
    // waypoint 65535.
    static bool IsInArea(const AIArea* area, int waypoint);
    void ComputeBounds(const AIWaypointGrid& grid);

    // Checks the graph against the grid's count: at most 255 areas, area waypoints below the count, a map entry for
    // every waypoint. The first fault is the answer (empty when none); it is mended so that what is wrong counts as no
    // area: the map is padded with 255, waypoints past the count leave their areas, areas past 254 are dropped.
    String Validate(int waypointCount);

    static void SetCurrent(AIAreaGraph* graph) { sCurrent = graph; }
    static AIAreaGraph* GetCurrent() { return sCurrent; }

    // Counted by hand (CountedLists.h): the loader writes the list.
    Array<AIArea*> mAreas;
    Array<uint8_t> mWaypointMap;

private:
    inline static AIAreaGraph* sCurrent = nullptr;
};
