/*
 * Keeps a list of claims and, beside it, one 16-bit word per waypoint into which the masks claimed
 * there are ORed, so a conflict shows in a single AND. A claimer's faction group and object kind
 * give its mask and conflict mask; the conflict mask is tested against the words, then the claim
 * goes into both list and words. The two must change together: UnmarkEntry reads the entry's mask
 * and ids, so it has to run before the entry is cleared or removed.
 */
#include "ai/squads/navigation/AIWaypointClaims.h"

#include "ai/squads/perception/AIFaction.h"
#include "base/system/Report.h"

AIWaypointClaims::AIWaypointClaims(int waypointCount)
{
    mWords.Resize(waypointCount);
    mPrimary.Reserve(64);
    mSecondary.Reserve(16);
}

// Group 1 with bits 2 gives 2 << 3 = 0x0010; group 3 with bits 4 gives 0x0800, the highest group
// bit. The 0x3000 flags are taken out before the shift, so they stay in place whatever the group.
uint16_t AIWaypointClaims::MakeClaimMask(int group, uint32_t bits)
{
    if (group < 0 || group > 3)
    {
        return 0;
    }
    return static_cast<uint16_t>((bits & 0x3000u) | ((bits & ~0x3000u) << (3 * group)));
}

// Kind bits 1 and 2 conflict with both of those bits in their own group and with bit 2 of the
// other groups; bit 1 also conflicts with 0x2000, and group 0 alone with 0x1000. So 0x0008 gives
// 0x249A: 0x0018 of group 1, 0x0482 of the others, and 0x2000. Bit 4 is in no conflict mask. A
// mask not listed, such as 0x2000 itself, conflicts with nothing.
uint16_t AIWaypointClaims::GetConflictMask(uint16_t mask)
{
    switch (mask)
    {
        case 0x0001:
            return 0x3493;
        case 0x0002:
            return 0x1493;
        case 0x0008:
            return 0x249A;
        case 0x0010:
            return 0x049A;
        case 0x0040:
            return 0x24D2;
        case 0x0080:
            return 0x04D2;
        case 0x0200:
            return 0x2692;
        case 0x0400:
            return 0x0692;
        default:
            return 0;
    }
}

int AIWaypointClaims::GetClaimGroup(const AIObjectRef& claimer)
{
    const AIFaction* faction = RttiCast<AIFaction>(claimer.Answers().GetFaction(claimer.mObject));
    const int group = faction != nullptr ? faction->mClaimGroup : 0;
    // An object without a faction counts as group 0, so a group out of range comes with a faction
    // to name. The flag covers the whole claims object: a second bad faction goes unreported.
    if ((group < 0 || group > 3) && !mReportedGroup)
    {
        mReportedGroup = true;
        ReportUnder("AI", "The faction \"%s\" has the claim group %d, outside 0 to 3: its members claim no waypoint",
                    faction->GetName().GetText(), group);
    }
    return group;
}

void AIWaypointClaims::GetClaimMasks(const AIObjectRef& claimer, uint16_t& mask, uint16_t& conflict)
{
    const int group = GetClaimGroup(claimer);
    uint32_t bits = 1;
    switch (claimer.Answers().GetKind(claimer.mObject))
    {
        case 4:
        case 5:
            bits = 2;
            break;
        case 3:
            bits = kFlagKind3;
            break;
        default:
            break;
    }
    mask = MakeClaimMask(group, bits);
    conflict = GetConflictMask(mask);
}

int AIWaypointClaims::FindIndex(const AIObjectRef& claimer) const
{
    for (int i = 0; i < mPrimary.GetCount(); ++i)
    {
        if (mPrimary[i].mClaimer == claimer)
        {
            return i;
        }
    }
    return -1;
}

bool AIWaypointClaims::Claim(const AIObjectRef& claimer, const uint16_t* ids, int count, float time)
{
    uint16_t mask = 0;
    uint16_t conflict = 0;
    GetClaimMasks(claimer, mask, conflict);
    if (count <= 0)
    {
        RemoveClaim(claimer);
        return true;
    }
    int index = FindIndex(claimer);
    bool same = false;
    // The words include the claimer's own bits, so renewing a claim looks like a conflict: bit 1
    // of group 0 meets its own 0x0001 in 0x3493. Comparing the ids, in whatever order, tells a
    // renewal from a move; a renewal leaves the marks and ids alone.
    if (AnyClaimedWith(conflict, ids, count))
    {
        if (index < 0)
        {
            return false;
        }
        const Array<uint16_t>& held = mPrimary[index].mWaypoints;
        same = held.GetCount() == count;
        for (int i = 0; same && i < count; ++i)
        {
            bool found = false;
            for (uint16_t id : held)
            {
                found = found || id == ids[i];
            }
            same = found;
        }
    }
    if (index < 0)
    {
        mPrimary.Add(AIWaypointClaimEntry());
        index = mPrimary.GetCount() - 1;
    }
    else if (!same)
    {
        // The old marks must go while the entry still holds its old mask and ids; the new ones are
        // stored further down.
        UnmarkEntry(index);
        mPrimary[index].mWaypoints.Clear(false);
    }
    AIWaypointClaimEntry& entry = mPrimary[index];
    entry.mClaimer = claimer;
    entry.mTime = time;
    entry.mFurther = -1.0f;
    if (same)
    {
        return true;
    }
    entry.mMask = mask;
    entry.mWaypoints.Resize(count);
    for (int i = 0; i < count; ++i)
    {
        entry.mWaypoints[i] = ids[i];
    }
    MarkWaypoints(mask, ids, count);
    return true;
}

void AIWaypointClaims::RemoveClaim(const AIObjectRef& claimer)
{
    if (claimer.Answers().GetKind(claimer.mObject) == 0)
    {
        return;
    }
    const int index = FindIndex(claimer);
    if (index < 0)
    {
        return;
    }
    UnmarkEntry(index);
    mPrimary.RemoveAt(index);
    if (mPrimary.IsEmpty())
    {
        mPrimary.Clear(false);
    }
}

void AIWaypointClaims::RemoveSecondaryClaims(const AIObjectRef& claimer)
{
    if (claimer.Answers().GetKind(claimer.mObject) == 0)
    {
        return;
    }
    const int group = GetClaimGroup(claimer);
    if (group < 0)
    {
        return;
    }
    // Group 2 gives 4 << 6 = 0x0100. For a group above 3 the mask is 0: the entries still go, but
    // no bit is cleared.
    const uint16_t mask4 = MakeClaimMask(group, 4);
    for (int i = 0; i < mSecondary.GetCount();)
    {
        if (!(mSecondary[i].mClaimer == claimer))
        {
            ++i;
            continue;
        }
        UnmarkWaypoints(mask4, mSecondary[i].mWaypoints.GetData(), mSecondary[i].mWaypoints.GetCount());
        const int last = mSecondary.GetCount() - 1;
        if (i != last)
        {
            // The last entry fills the gap, so list order is not kept, and i stays put because the
            // moved entry has yet to be checked.
            mSecondary[i] = mSecondary[last];
        }
        mSecondary.SetCount(last);
    }
    if (mSecondary.IsEmpty())
    {
        mSecondary.Clear(false);
    }
}

void AIWaypointClaims::UnmarkEntry(int index)
{
    const AIWaypointClaimEntry& entry = mPrimary[index];
    // Two claimers with 0x0008 on waypoint 12 share one bit. This clears it for both, and the loop
    // below sets it again for the one that stays. Holders with no bit in common lost nothing and
    // are passed over.
    UnmarkWaypoints(entry.mMask, entry.mWaypoints.GetData(), entry.mWaypoints.GetCount());
    for (int other = 0; other < mPrimary.GetCount(); ++other)
    {
        const AIWaypointClaimEntry& holder = mPrimary[other];
        if (other == index || (holder.mMask & entry.mMask) == 0)
        {
            continue;
        }
        for (uint16_t id : holder.mWaypoints)
        {
            for (uint16_t released : entry.mWaypoints)
            {
                if (id == released)
                {
                    MarkWaypoints(holder.mMask, &id, 1);
                    break;
                }
            }
        }
    }
}

const AIWaypointClaimEntry* AIWaypointClaims::FindClaim(const AIObjectRef& claimer) const
{
    const int index = FindIndex(claimer);
    return index >= 0 ? &mPrimary[index] : nullptr;
}

const AIWaypointClaimEntry* AIWaypointClaims::FindEntryOfWaypoint(uint16_t waypoint) const
{
    // The first primary entry in list order wins; secondary entries and bare marks in the words
    // are not looked at.
    for (const AIWaypointClaimEntry& entry : mPrimary)
    {
        for (uint16_t id : entry.mWaypoints)
        {
            if (id == waypoint)
            {
                return &entry;
            }
        }
    }
    return nullptr;
}

bool AIWaypointClaims::IsClaimedByOther(const AIObjectRef& claimer, uint16_t waypoint) const
{
    const AIWaypointClaimEntry* entry = FindEntryOfWaypoint(waypoint);
    return entry != nullptr && !(entry->mClaimer == claimer);
}

bool AIWaypointClaims::AnyClaimedWith(uint16_t mask, const uint16_t* ids, int count) const
{
    for (int i = 0; i < count; ++i)
    {
        if ((GetWord(ids[i]) & mask) != 0)
        {
            return true;
        }
    }
    return false;
}

void AIWaypointClaims::MarkWaypoints(uint16_t mask, const uint16_t* ids, int count)
{
    for (int i = 0; i < count; ++i)
    {
        // Ids past the grid (a box query never gives them; a caller's stale id may) mark nothing.
        if (ids[i] < mWords.GetCount())
        {
            mWords[ids[i]] = static_cast<uint16_t>(mWords[ids[i]] | mask);
        }
    }
}

void AIWaypointClaims::UnmarkWaypoints(uint16_t mask, const uint16_t* ids, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (ids[i] < mWords.GetCount())
        {
            mWords[ids[i]] = static_cast<uint16_t>(mWords[ids[i]] & ~mask);
        }
    }
}
