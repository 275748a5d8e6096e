/*
 * Answers sight and cover questions between waypoints from a table with one byte per waypoint and
 * direction sector. The table comes from ReadBinary or Assign, and a refused block leaves it empty
 * with the reason in the fault. Queries need waypoint indices below GetCount. Pair tests turn the
 * distance into a range code and compare it with the codes stored at both ends.
 */
#include "ai/squads/navigation/AIWaypointVisibility.h"

#include "ai/squads/navigation/AIDirectionSectors.h"
#include "ai/squads/navigation/AIWaypointGrid.h"
#include "core/objectfile/CoreStreamReader.h"

#include <bit>
#include <cmath>

DROVMARK_DEFINE_CLASS(AIWaypointVisibility, CoreObject) {}

// The byte 0x9D holds A 5, B 3 and C 2, so lying gives 1, crouching 3 and standing 5.
int AIWaypointVisibility::GetCode(int kind, uint8_t byte)
{
    switch (kind)
    {
        case kRangeLying:
            return CodeB(byte) - CodeC(byte);
        case kRangeCrouching:
            return CodeB(byte);
        case kRangeStanding:
            return CodeA(byte);
        default:
            return 0;
    }
}

void AIWaypointVisibility::ReadBinary(CoreStreamReader& reader)
{
    mRows.Clear(false);
    mFault.Clear();
    const char* const block = "AIWaypointVisibility";
    uint32_t count = 0;
    reader.AlignBlock(4);
    if (reader.GetRemaining() < 16 || !reader.ReadWord(count))
    {
        mFault.Refuse(reader, block, "no waypoint count and distances");
        return;
    }
    mMaxDistance = reader.ReadAlignedFloat();
    mUnused[0] = reader.ReadAlignedFloat();
    mUnused[1] = reader.ReadAlignedFloat();
    // The product is taken in 64 bits so it cannot wrap, and the test comes before Resize so a bad
    // count allocates nothing.
    if (count > AIWaypointGrid::kMaxWaypoints || static_cast<uint64_t>(count) * 16u > reader.GetRemaining())
    {
        mFault.Refuse(reader, block, "%u waypoints, the block holds %llu bytes for their rows", count,
                      static_cast<unsigned long long>(reader.GetRemaining()));
        mMaxDistance = 70.0f;
        return;
    }
    if (!std::isfinite(mMaxDistance))
    {
        mFault.Refuse(reader, block, "the maximum visibility distance is not a number");
        mMaxDistance = 70.0f;
        return;
    }
    mRows.Resize(static_cast<int>(count));
    for (AIVisibilityRow& row : mRows)
    {
        // Room for the rows was checked above, so the read's result is dropped.
        reader.AlignBlock(4);
        (void)reader.ReadBytes(row.mSectors, sizeof(row.mSectors));
    }
}

int AIWaypointVisibility::IsVisible(const AIWaypointGrid& grid, int from, int to, bool strict) const
{
    const Vector3 d = grid.Get(to).GetPosition() - grid.Get(from).GetPosition();
    const float distanceSquared = d.LengthSquared();
    // Negated so that a NaN distance lands here too. A waypoint sees itself, while two waypoints
    // at one spot, or a pair at or beyond the maximum distance, get 3.
    if (!(distanceSquared > 0.0f && distanceSquared < mMaxDistance * mMaxDistance))
    {
        return from == to ? 0 : 3;
    }
    const int sector = GetDirectionSector(d.x, d.y);
    // Within a maximum distance that the data may set as high as it likes: past 2^30 every code is 7.
    const float distance = std::sqrt(distanceSquared);
    const int code = distance < 1073741824.0f ? RangeToCode(static_cast<int>(distance)) : 7;
    const uint8_t back = GetByte(to, GetOppositeSector(sector));
    // The target's view back decides first: its crouching code must reach the distance, or, when
    // not strict, its standing code may do so instead.
    if (CodeB(back) < code && (strict || CodeA(back) < code))
    {
        return 3;
    }
    const uint8_t here = GetByte(from, sector);
    // With the byte 0x9D here, code 1 grades 0, codes 2 and 3 grade 1, codes 4 and 5 grade 2, and
    // higher codes grade 3.
    if (CodeB(here) - CodeC(here) >= code)
    {
        return 0;
    }
    if (CodeB(here) >= code)
    {
        return 1;
    }
    return CodeA(here) >= code ? 2 : 3;
}

bool AIWaypointVisibility::HasCoverInSectors(int waypoint, uint32_t sectorMask) const
{
    // Only the sectors of the mask are looked at: the callers mostly ask about one.
    for (uint32_t mask = sectorMask & 0xFFFFu; mask != 0; mask &= mask - 1)
    {
        // The lowest set bit names the sector and the loop step clears it, so mask 0x6 visits
        // sectors 1 and 2.
        const uint8_t byte = GetByte(waypoint, std::countr_zero(mask));
        if (CodeA(byte) == 0 || CodeB(byte) == 0)
        {
            return true;
        }
    }
    return false;
}

bool AIWaypointVisibility::HasLowCoverInSectors(int waypoint, uint32_t sectorMask) const
{
    for (uint32_t mask = sectorMask & 0xFFFFu; mask != 0; mask &= mask - 1)
    {
        const uint8_t byte = GetByte(waypoint, std::countr_zero(mask));
        // B equal to C is a lying code of 0: someone lying down is covered even if a crouching one
        // is not.
        if (CodeA(byte) == 0 || CodeB(byte) == 0 || CodeB(byte) == CodeC(byte))
        {
            return true;
        }
    }
    return false;
}

int AIWaypointVisibility::GetRange(int kind, int waypoint, int sector) const
{
    const int code = GetCode(kind, GetByte(waypoint, sector));
    // Stops negative lying codes and the 0 of an unknown kind before CodeToRange.
    return code < 1 ? 0 : CodeToRange(code);
}

int AIWaypointVisibility::GetMaxRange(int waypoint, int sector) const
{
    const uint8_t byte = GetByte(waypoint, sector);
    // C only shortens B, so the lying range can never be the longest.
    return CodeToRange(CodeA(byte) > CodeB(byte) ? CodeA(byte) : CodeB(byte));
}

void AIWaypointVisibility::Assign(const Array<AIVisibilityRow>& rows, float maxDistance)
{
    mRows = rows;
    mMaxDistance = maxDistance;
    mFault.Clear();
}
