#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "base/math/Vector.h"

#include <cstdint>

class CheckpointStream;

// A waypoint with its value: a path length in a neighbourhood, a score in a position query.
struct AIWaypointScore
{
    uint16_t mId = 0;
    uint16_t mValue = 0;
};

// A region to work in: a centre waypoint, a range along the links (cost units) and the areas it keeps to (none: no
// restriction). Area indices are those of the terrain manager's area graph; an index the graph does not reach stands
// for no area.
class AIWaypointRef
{
public:
    AIWaypointRef() = default;
    AIWaypointRef(uint16_t centre, int32_t range) : mCentre(centre), mRange(range) {}

    void Set(uint16_t centre, int32_t range, const Array<uint8_t>& areas);
    uint16_t GetId() const { return mCentre; }
    void SetId(uint16_t centre) { mCentre = centre; }
    int32_t GetRange() const { return mRange; }
    void SetRange(int32_t range) { mRange = range; }
    bool IsSet() const { return mCentre < 65535; }
    // The centre's position; the zero vector for a centre the grid does not hold (or none).
    Vector3 GetWaypoint() const;

    const Array<uint8_t>& GetAreas() const { return mAreas; }
    void AddAreaIndex(uint8_t index);
    // The named area of the terrain manager's graph; nothing for a name it lacks.
    void AddArea(const String& name);
    void SetAreas(const Array<uint8_t>& areas) { mAreas = areas; }
    void ClearAreas() { mAreas.Clear(false); }

    bool ContainsWaypoint(uint16_t waypoint) const;
    // The centre and every waypoint within the range along the links (with their lengths, or 0), less those outside
    // the areas; the count written to the scratch list, which holds a buffer's length of entries.
    int FindNeighbourhood(AIWaypointScore* scratch, bool keepLengths, bool oneWay) const;
    // Whether the waypoint is in the neighbourhood reached over links that the reached waypoint lists back.
    bool IsInNeighbourhood(uint16_t waypoint) const;

    friend bool operator==(const AIWaypointRef& a, const AIWaypointRef& b);

    // The checkpoint record: centre (2 bytes), range (4), area count (4), the area bytes. A count the checkpoint
    // cannot hold fails the stream, leaving the region as it was.
    void Save(CheckpointStream& stream) const;
    bool Load(CheckpointStream& stream);

private:
    uint16_t mCentre = 65535;
    int32_t mRange = 0;
    Array<uint8_t> mAreas;
};
