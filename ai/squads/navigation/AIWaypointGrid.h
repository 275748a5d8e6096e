#pragma once

#include "ai/squads/navigation/AINavigationFault.h"
#include "base/containers/Array.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"

#include <cstdint>

class CoreStreamReader;

// Waypoint ids index the grid; this one means none throughout the AI.
constexpr uint16_t kNoWaypoint = 65535;

// One waypoint, 16 bytes as in the file: its position (z up), the flag byte, two bytes no one reads, and its radius
// as 64ths.
struct AIWaypoint
{
    // Not offered as a position by the position pickers, and no bonus from the evaluator's flag criterion.
    static constexpr uint8_t kFlagNotOffered = 0x40;
    // Read by the suppression step.
    static constexpr uint8_t kFlagSuppression = 0x01;
    static constexpr uint8_t kFlagBit3 = 0x08;
    // Set by the builder where a close suppression point is allowed.
    static constexpr uint8_t kFlagCloseSuppression = 0x10;

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    uint8_t mFlags = 0;
    uint8_t mReserved[2] = {};
    uint8_t mRadius64 = 0;

    Vector3 GetPosition() const { return Vector3(x, y, z); }
    float GetRadius() const { return static_cast<float>(mRadius64) / 64.0f; }
};
static_assert(sizeof(AIWaypoint) == 16, "a waypoint is the file's 16 bytes");

// The level's waypoints, read from the object file's own data of the record. A block that does not hold the count it
// claims is refused whole: the grid is then empty and keeps its fault.
class AIWaypointGrid : public CoreObject
{
    DROVMARK_DECLARE_CLASS(AIWaypointGrid)

public:
    // A count of waypoints beyond what 16-bit ids (65535 being none) can name.
    static constexpr uint32_t kMaxWaypoints = 65535;

    void ReadBinary(CoreStreamReader& reader) override;

    int GetCount() const { return mWaypoints.GetCount(); }
    const AIWaypoint& Get(int id) const { return mWaypoints[id]; }
    const Array<AIWaypoint>& GetWaypoints() const { return mWaypoints; }
    Array<AIWaypoint>& EditWaypoints() { return mWaypoints; }
    const AINavigationFault& GetFault() const { return mFault; }

private:
    Array<AIWaypoint> mWaypoints;
    AINavigationFault mFault;
};
