#pragma once

#include "base/containers/Array.h"
#include "entity/services/AIObjectRef.h"

#include <cstdint>

// One claimer's claim: who, when, and the waypoints.
struct AIWaypointClaimEntry
{
    AIObjectRef mClaimer;
    float mTime = 0.0f;
    float mFurther = -1.0f;
    // The mask the claim set, cleared by it when it goes.
    uint16_t mMask = 0;
    Array<uint16_t> mWaypoints;
};

// Which objects hold which waypoints, and per waypoint the claim word: the kind bits 1, 2 and 4 of each claim group
// g at bits 3g to 3g + 2, and the flags 0x1000 and 0x2000 that belong to no group. A claimer without a claim is
// refused where a conflicting bit lies; one that holds a claim can always move it.
class AIWaypointClaims
{
public:
    static constexpr uint16_t kFlagNoGroup = 0x1000;
    // Set by claimers of object kind 3; kind-1 claims conflict with it.
    static constexpr uint16_t kFlagKind3 = 0x2000;

    explicit AIWaypointClaims(int waypointCount);

    // (bits & 0x3000) | ((bits & ~0x3000) << 3 x group). A group outside 0 to 3 does not fit the word: no claim.
    static uint16_t MakeClaimMask(int group, uint32_t bits);
    static uint16_t GetConflictMask(uint16_t mask);
    // The claimer's claim mask and conflict mask from its faction's claim group and its object kind. A claim group
    // outside 0 to 3 gives none, reported once.
    void GetClaimMasks(const AIObjectRef& claimer, uint16_t& mask, uint16_t& conflict);

    bool Claim(const AIObjectRef& claimer, const uint16_t* ids, int count, float time);
    bool ClaimWaypoint(const AIObjectRef& claimer, uint16_t waypoint, float time)
    {
        return Claim(claimer, &waypoint, 1, time);
    }
    void RemoveClaim(const AIObjectRef& claimer);
    void RemoveSecondaryClaims(const AIObjectRef& claimer);

    const AIWaypointClaimEntry* FindClaim(const AIObjectRef& claimer) const;
    const AIWaypointClaimEntry* FindEntryOfWaypoint(uint16_t waypoint) const;
    bool IsClaimed(uint16_t waypoint) const { return FindEntryOfWaypoint(waypoint) != nullptr; }
    bool IsClaimedByOther(const AIObjectRef& claimer, uint16_t waypoint) const;
    bool IsClaimedWith(uint16_t waypoint, uint16_t mask) const { return (GetWord(waypoint) & mask) != 0; }
    bool AnyClaimedWith(uint16_t mask, const uint16_t* ids, int count) const;
    void MarkWaypoints(uint16_t mask, const uint16_t* ids, int count);
    void UnmarkWaypoints(uint16_t mask, const uint16_t* ids, int count);

    // 0 for an id past the grid.
    uint16_t GetWord(uint16_t waypoint) const { return waypoint < mWords.GetCount() ? mWords[waypoint] : uint16_t(0); }
    int GetWaypointCount() const { return mWords.GetCount(); }
    const Array<AIWaypointClaimEntry>& GetEntries() const { return mPrimary; }
    Array<AIWaypointClaimEntry>& EditSecondaryEntries() { return mSecondary; }

private:
    int GetClaimGroup(const AIObjectRef& claimer);
    int FindIndex(const AIObjectRef& claimer) const;
    // Clears the entry's mask from its waypoints, then sets again what the other primary entries hold there: two
    // claimers may share a mask on a waypoint (one that moved its claim there), and the word stays the OR of them.
    void UnmarkEntry(int index);

    Array<uint16_t> mWords;
    Array<AIWaypointClaimEntry> mPrimary;
    Array<AIWaypointClaimEntry> mSecondary;
    bool mReportedGroup = false;
};
