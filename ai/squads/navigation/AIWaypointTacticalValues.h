#pragma once

#include "ai/squads/navigation/AINavigationFault.h"
#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"

#include <cstdint>

class CoreStreamReader;

// A waypoint's tactical value towards each of the 8 direction octants, 0 to 255.
struct AITacticalOctants
{
    uint8_t mValues[8] = {};
};

// One claim group's tactical values, known by name. The one byte per waypoint before them is kept but read by no one.
class AIWaypointTacticalValues : public CoreObject
{
    DROVMARK_DECLARE_CLASS(AIWaypointTacticalValues)

public:
    static constexpr uint32_t kClassFlags = 2;

    String GetName() const override { return mName; }
    bool SetName(const String& name) override
    {
        mName = name;
        return true;
    }
    bool HasOwnName() const override { return true; }

    void ReadBinary(CoreStreamReader& reader) override;

    int GetCount() const { return mOctants.GetCount(); }
    uint8_t GetValue(int waypoint, int octant) const { return mOctants[waypoint].mValues[octant & 7]; }

    void Assign(const Array<AITacticalOctants>& octants);
    const AINavigationFault& GetFault() const { return mFault; }

private:
    String mName;
    Array<uint8_t> mPerWaypoint;
    Array<AITacticalOctants> mOctants;
    AINavigationFault mFault;
};

// The concrete class the level data holds.
class AIWaypointTacticalValuesGeneral : public AIWaypointTacticalValues
{
    DROVMARK_DECLARE_CLASS(AIWaypointTacticalValuesGeneral)
};
