#pragma once

#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/world/WorldNode.h"

#include <cstdint>

// A named point with an orientation that the level designer places for the AI: scripts and orders name it to send
// individuals there, to scan towards it, to rally or wander, or to attack it. It asks for leaning ("Lean") and has a
// radius; the AI manager stores the waypoint nearest to it at level start (none until then, or without navigation
// data). The AI sees markers through an object interface of their own; spawn points are markers too. Main thread
// only.
class AIMarker : public WorldNode
{
    DROVMARK_DECLARE_CLASS(AIMarker)

public:
    static constexpr uint32_t kClassFlags = 2;
    static constexpr uint32_t kLean = 0x1;
    static constexpr uint16_t kNoWaypoint = 65535;

    // Its own name, or the class name while it has none.
    String GetName() const override { return mName.GetLength() != 0 ? mName : GetClassDescriptor()->GetName(); }
    bool SetName(const String& name) override
    {
        mName = name;
        return true;
    }
    bool HasOwnName() const override { return mName.GetLength() != 0; }

    // The turn of its local transform about the vertical axis, in [0, 2 pi).
    float GetHeading() const;
    bool Leans() const { return (mFlags & kLean) != 0; }

    String mName;
    uint32_t mFlags = 0;
    uint16_t mWaypoint = kNoWaypoint;
    float mRadius = 1.0f;
};
