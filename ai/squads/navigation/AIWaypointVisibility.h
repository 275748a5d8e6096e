#pragma once

#include "ai/squads/navigation/AINavigationFault.h"
#include "base/containers/Array.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"

#include <cstdint>

class AIWaypointGrid;
class CoreStreamReader;

// How far one sees from each waypoint in each of the 16 direction sectors, one byte a sector: range code A (bits 0-2,
// standing), B (bits 3-5, crouching) and the reduction C (bits 6-7; lying reaches B - C).
struct AIVisibilityRow
{
    uint8_t mSectors[16] = {};
};

class AIWaypointVisibility : public CoreObject
{
    DROVMARK_DECLARE_CLASS(AIWaypointVisibility)

public:
    // The ranges of kind 1 (lying: B - C), 2 (crouching: B) and 4 (standing: A).
    static constexpr int kRangeLying = 1;
    static constexpr int kRangeCrouching = 2;
    static constexpr int kRangeStanding = 4;

    static int CodeA(uint8_t byte) { return byte & 7; }
    static int CodeB(uint8_t byte) { return (byte >> 3) & 7; }
    static int CodeC(uint8_t byte) { return byte >> 6; }
    // The effective code of a range kind; 0 for any other kind. Lying may be negative.
    static int GetCode(int kind, uint8_t byte);

    void ReadBinary(CoreStreamReader& reader) override;

    int GetCount() const { return mRows.GetCount(); }
    uint8_t GetByte(int waypoint, int sector) const { return mRows[waypoint].mSectors[sector & 15]; }
    float GetMaxDistance() const { return mMaxDistance; }

    // The grade 0 (in view lying down) to 3 (not in view) of the pair, with the grid's positions. Strict demands that
    // `to` sees back at crouching height.
    int IsVisible(const AIWaypointGrid& grid, int from, int to, bool strict) const;
    // Whether the waypoint has cover (A or B is 0) in some sector of the mask.
    bool HasCoverInSectors(int waypoint, uint32_t sectorMask) const;
    // Whether it has low cover (A is 0, B is 0, or B equals C) in some sector of the mask.
    bool HasLowCoverInSectors(int waypoint, uint32_t sectorMask) const;
    // The distance of a range kind's code; 0 when the code is below 1.
    int GetRange(int kind, int waypoint, int sector) const;
    int GetMaxRange(int waypoint, int sector) const;
    // Whether the waypoint's effective code of the kind in the sector is at least the code.
    bool ReachesCode(int kind, int waypoint, int sector, int code) const
    {
        return GetCode(kind, GetByte(waypoint, sector)) >= code;
    }

    void Assign(const Array<AIVisibilityRow>& rows, float maxDistance);
    const AINavigationFault& GetFault() const { return mFault; }

private:
    Array<AIVisibilityRow> mRows;
    float mMaxDistance = 70.0f;
    // Read and kept; no operation uses them.
    float mUnused[2] = {0.3f, 0.3f};
    AINavigationFault mFault;
};
