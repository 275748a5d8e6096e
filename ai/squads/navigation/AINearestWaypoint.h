#pragma once

#include "base/containers/Array.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"

#include <cstdint>

class AIAreaGraph;
class AIWaypointGrid;
class MsgInit;
struct Box;
struct Matrix4x4;

// Which waypoint a position is at: the waypoints sorted by x with their keys, a cache of the last 16 answers, a
// check against the previous answer, and an exhaustive scan area by area when nothing lies near. Also the waypoints an
// oriented box covers. Built from the grid and the area graph when the terrain manager starts. Answers are ids, 65535
// for none.
class AINearestWaypoint : public CoreObject
{
    DROVMARK_DECLARE_CLASS(AINearestWaypoint)

public:
    static constexpr int kCacheSize = 16;

    struct Entry
    {
        Vector3 mPosition;
        uint16_t mId = 0;
    };

    // Fills the sorted table and its keys, and the no-area list when there is a graph.
    void Build(const AIWaypointGrid& grid, const AIAreaGraph* areas);
    // Empties everything: a level without navigation.
    void Clear();
    void ResetCache();

    int GetCount() const { return mEntries.GetCount(); }
    uint16_t FindNearestWaypoint(const Vector3& position);
    // The previous waypoint when the position is still on it; else what is clearly nearer, or none.
    uint16_t FindNearestWaypointFrom(const Vector3& position, uint16_t previous);
    // The waypoints whose discs reach into the box (local coordinates; worldToLocal is rigid); the list is emptied
    // first. A waypoint two areas list comes twice.
    int FindWaypointsInBox(const Box& box, const Matrix4x4& worldToLocal, Array<uint16_t>& out) const;

    // The steps, for tests.
    int GetStartIndex(const Vector3& position) const;
    uint16_t ScanSorted(const Vector3& position, int start, float bound) const;
    uint16_t ScanAreas(const Vector3& position) const;
    int32_t GetKey(int index) const { return mKeys[index]; }
    const Entry& GetEntry(int index) const { return mEntries[index]; }
    uint16_t GetCachedId(int slot) const { return mCache[slot].mId; }
    uint32_t GetMemorySize() const;

    float mMinMatchDistanceSquared = 0.09f;
    float mMaxMatchDistanceSquared = 6.25f;
    float mMaxUpwardMatchDistance = 1.5f;
    float mScaleFactorX = 4.0f;

private:
    void OnInit(MsgInit& message);
    // One scan step: 1 ends the pass, 2 returns the waypoint at once, 0 goes on.
    int TestEntry(const Entry& entry, const Vector3& position, float& best, uint16_t& result) const;
    int32_t KeyOf(float x) const;

    const AIWaypointGrid* mGrid = nullptr;
    Array<Entry> mEntries;
    // 32 bits: the 16 of the old tables wrapped beyond 8192 world units.
    Array<int32_t> mKeys;
    Array<uint16_t> mNoArea;
    Entry mCache[kCacheSize];
    uint16_t mNextSlot = 0;
};
