#pragma once

#include "base/math/Vector.h"

#include <cstdint>

class AIAgent;

// What the squad goals read of the squad an individual has been told to join (its preferred squad).
struct AIPreferredSquadView
{
    // No preferred squad at all.
    bool mNone = true;
    int32_t mMemberCount = 0;
    // The position of its first member; meaningful only with a member.
    Vector3 mFirstMemberPosition;
};

// Squads keep no member list yet: the preferred squad's own object (AIAgent::GetOwnObject) stands for its first
// member, and a squad without a valid own object has no members.
AIPreferredSquadView ViewPreferredSquad(AIAgent& agent);
