#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "base/image/Colour.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"

#include <cstdint>

// A side of the AI: whom it fights, its display colour and short name, and the claim group under which its members
// claim waypoints. Hostility is one way: each faction lists its own enemies, so a faction with no enemies attacks
// nobody while others may still list it. Placed in the level files and found by name ignoring case (the AI manager);
// every hostility test of the AI comes here. Main thread only.
class AIFaction : public CoreObject
{
    DROVMARK_DECLARE_CLASS(AIFaction)

public:
    static constexpr uint32_t kClassFlags = 3;

    String GetName() const override { return mName; }
    bool SetName(const String& name) override
    {
        mName = name;
        return true;
    }
    bool HasOwnName() const override { return true; }

    // True when the other faction is one of this one's enemies; false for none.
    bool IsEnemy(const AIFaction* other) const;

    String mName;
    String mShortName;
    Colour mColour = Colour(0xFFFFFFFFu);
    // Not counted: the factions live in the level's database, which outlives the AI's use of them.
    Array<AIFaction*> mEnemies;
    int32_t mClaimGroup = 0;
};
