/*
 * Fills the grid from one block: a waypoint count, then 16 bytes for each waypoint. The old
 * contents and fault go first and a refusal leaves the list empty, so users of the grid see the
 * whole block or nothing.
 */
#include "ai/squads/navigation/AIWaypointGrid.h"

#include "core/objectfile/CoreStreamReader.h"

#include <cmath>
#include <cstring>

DROVMARK_DEFINE_CLASS(AIWaypointGrid, CoreObject) {}

void AIWaypointGrid::ReadBinary(CoreStreamReader& reader)
{
    mWaypoints.Clear(false);
    mFault.Clear();
    uint32_t count = 0;
    reader.AlignBlock(4);
    if (reader.GetRemaining() < 4 || !reader.ReadWord(count))
    {
        mFault.Refuse(reader, "AIWaypointGrid", "no waypoint count");
        return;
    }
    // Every waypoint is 16 aligned bytes; the count word leaves the block 4-aligned, so none pads.
    if (count > kMaxWaypoints || static_cast<uint64_t>(count) * 16u > reader.GetRemaining())
    {
        mFault.Refuse(reader, "AIWaypointGrid", "%u waypoints, the block holds %llu bytes for them", count,
                      static_cast<unsigned long long>(reader.GetRemaining()));
        return;
    }
    mWaypoints.Resize(static_cast<int>(count));
    for (uint32_t i = 0; i < count; ++i)
    {
        AIWaypoint& waypoint = mWaypoints[static_cast<int>(i)];
        uint32_t words[4] = {};
        // The read results can be dropped because the size test above has shown that count * 16
        // bytes are there.
        for (uint32_t& word : words)
        {
            (void)reader.ReadAlignedWord(word);
        }
        std::memcpy(&waypoint.x, &words[0], 4);
        std::memcpy(&waypoint.y, &words[1], 4);
        std::memcpy(&waypoint.z, &words[2], 4);
        // The fourth word's bytes are the record's last four in memory order.
        waypoint.mFlags = static_cast<uint8_t>(words[3]);
        waypoint.mReserved[0] = static_cast<uint8_t>(words[3] >> 8);
        waypoint.mReserved[1] = static_cast<uint8_t>(words[3] >> 16);
        // A fourth word of 0x60000001 gives flags 0x01 and a radius byte of 0x60 = 96, which
        // GetRadius turns into 1.5.
        waypoint.mRadius64 = static_cast<uint8_t>(words[3] >> 24);
        if (!std::isfinite(waypoint.x) || !std::isfinite(waypoint.y) || !std::isfinite(waypoint.z))
        {
            // The waypoints before this one are already stored, so they are dropped too.
            // Infinities are refused like NaN.
            mWaypoints.Clear(false);
            mFault.Refuse(reader, "AIWaypointGrid", "waypoint %u lies at a position that is not a number", i);
            return;
        }
    }
}
