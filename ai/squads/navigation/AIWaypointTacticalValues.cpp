/*
 * Reads two parallel arrays from one block: a byte for each waypoint, then, from the next 4-byte
 * boundary, an octant record for each. Both get the same length, and a refused block leaves both
 * empty with the fault kept.
 */
#include "ai/squads/navigation/AIWaypointTacticalValues.h"

#include "ai/squads/navigation/AIWaypointGrid.h"
#include "core/objectfile/CoreStreamReader.h"

DROVMARK_DEFINE_CLASS(AIWaypointTacticalValues, CoreObject)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_DEFAULT("General.Name is identifier", true);
}

DROVMARK_DEFINE_CLASS(AIWaypointTacticalValuesGeneral, AIWaypointTacticalValues) {}

void AIWaypointTacticalValues::ReadBinary(CoreStreamReader& reader)
{
    mPerWaypoint.Clear(false);
    mOctants.Clear(false);
    mFault.Clear();
    const char* const block = "AIWaypointTacticalValues";
    uint32_t count = 0;
    reader.AlignBlock(4);
    if (reader.GetRemaining() < 4 || !reader.ReadWord(count))
    {
        mFault.Refuse(reader, block, "no waypoint count");
        return;
    }
    // N bytes, padding to 4, then N records of 8.
    const uint64_t needed = ((static_cast<uint64_t>(count) + 3u) & ~uint64_t(3)) + static_cast<uint64_t>(count) * 8u;
    // For 5 waypoints that is 8 + 40 = 48 bytes. The sum is formed before the count is capped, so
    // it needs 64 bits: a count of 0x20000000 times 8 would wrap to 0 in 32.
    if (count > AIWaypointGrid::kMaxWaypoints || needed > reader.GetRemaining())
    {
        mFault.Refuse(reader, block, "%u waypoints, the block holds %llu bytes for them", count,
                      static_cast<unsigned long long>(reader.GetRemaining()));
        return;
    }
    const int n = static_cast<int>(count);
    mPerWaypoint.Resize(n);
    mOctants.Resize(n);
    if (n > 0)
    {
        (void)reader.ReadBytes(mPerWaypoint.GetData(), count);
    }
    for (AITacticalOctants& octants : mOctants)
    {
        // Only the first pass can skip bytes, the padding after the per-waypoint bytes; the 8-byte
        // records keep the alignment.
        reader.AlignBlock(4);
        (void)reader.ReadBytes(octants.mValues, sizeof(octants.mValues));
    }
}

// Only the octants are given; the per-waypoint array is just brought to the same length.
void AIWaypointTacticalValues::Assign(const Array<AITacticalOctants>& octants)
{
    mOctants = octants;
    mPerWaypoint.Resize(octants.GetCount());
    mFault.Clear();
}
