#pragma once

#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"

#include <cstdint>
#include <memory>

class AIAStarSearch;
class AIAreaGraph;
class AINearestWaypoint;
class AIWaypointBufferManager;
class AIWaypointClaims;
class AIWaypointGrid;
class AIWaypointNeighbors;
class AIWaypointTacticalValues;
class AIWaypointTacticalValuesGeneral;
class AIWaypointVisibility;
class CoreStreamReader;
class MsgInit;

// The level's navigation: the waypoint grid and the data that goes with it, referred to by attribute, and what is
// derived from them when the level starts (the nearest-waypoint table, the scratch buffers, the areas' bounds, the
// claims). The data is checked whole at that point; data that is missing, refused when it was read, or whose blocks
// disagree is reported (naming the level and the block) and the level runs without navigation: every lookup answers
// none. The terrain manager that started last is the program's current one until it goes.
class AITerrainManager : public CoreObject
{
    DROVMARK_DECLARE_CLASS(AITerrainManager)

public:
    static constexpr uint32_t kClassFlags = 2;

    AITerrainManager();
    ~AITerrainManager() override;

    static AITerrainManager* GetCurrent() { return sCurrent; }

    // Whether the data passed its checks: without it every accessor below but the claims answers none.
    bool HasNavigation() const { return mUsable; }
    const String& GetFault() const { return mFault; }

    AIWaypointGrid* GetGrid() const;
    AIWaypointNeighbors* GetNeighbors() const;
    AINearestWaypoint* GetNearestWaypoints() const;
    AIWaypointVisibility* GetVisibility() const;
    AIWaypointBufferManager* GetBufferManager() const;
    AIAreaGraph* GetAreaGraph() const;
    // The first faction's values for claim group 0, the second's for any other group (-1 included); may be none.
    AIWaypointTacticalValues* GetTacticalValues(int claimGroup) const;
    // Made at the start for the grid's waypoints (none without navigation).
    AIWaypointClaims* GetClaims() const { return mClaims.get(); }
    // The level's one search, sized at the start; none without navigation.
    AIAStarSearch* GetSearch() const { return mUsable ? mSearch.get() : nullptr; }

    // The point of the segment between two waypoints nearest the position, the distance to the line through them and
    // where along the segment it lies (0 at a, 1 at b).
    Vector3 ClosestPointOnSegment(uint16_t a, uint16_t b, const Vector3& position, float& distance, float& t) const;
    // Whether a point at that distance and place lies inside the corridor of the two waypoints' discs, less the margin.
    bool IsInsideCorridor(uint16_t a, uint16_t b, float margin, float distance, float t) const;
    // For an agent at the position off its path's first corridor: the neighbour of the start that leads back onto the
    // graph goes first. The path's new count; the count unchanged when the agent is on it; -1 when no neighbour serves.
    // The path has room for one more id.
    int FixPathStart(const Vector3& position, uint16_t* path, int count) const;
    int GetWaypointCount() const { return mWaypointCount; }
    // The bytes of the level's navigation data (the grid, links, costs, visibility, tactical values, area map) and of
    // what is derived from it at the start (the nearest-waypoint index, the scratch buffers, the claim words, the
    // links' mutual masks).
    uint32_t GetDataMemorySize() const;
    uint32_t GetDerivedMemorySize() const;

    // Reads nothing: notes the level's file, which the reports name.
    void ReadBinary(CoreStreamReader& reader) override;
    // Checks the data and builds what derives from it, as the level's start does.
    void Start();
    const String& GetLevel() const { return mLevel; }
    void SetLevel(const String& level) { mLevel = level; }

    Counted<AIWaypointGrid> mGrid;
    Counted<AIWaypointNeighbors> mNeighbors;
    Counted<AINearestWaypoint> mNearest;
    Counted<AIWaypointVisibility> mVisibility;
    Counted<AIWaypointBufferManager> mBuffers;
    Counted<AIAreaGraph> mAreaGraph;
    Counted<AIWaypointTacticalValuesGeneral> mTactical1;
    Counted<AIWaypointTacticalValuesGeneral> mTactical2;

private:
    void OnInit(MsgInit& message);
    // The first fault of the data, with the block it lies in; false when there is none.
    bool FindFault(const char*& block, String& why) const;

    inline static AITerrainManager* sCurrent = nullptr;

    bool mUsable = false;
    int mWaypointCount = 0;
    String mFault;
    String mLevel;
    std::unique_ptr<AIWaypointClaims> mClaims;
    std::unique_ptr<AIAStarSearch> mSearch;
};
