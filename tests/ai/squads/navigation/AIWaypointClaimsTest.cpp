/*
 * Drives a claim table of 16 waypoints through fake claimers. A claimer's kind and its faction's
 * claim group select a bit, the conflict mask of that bit decides whether a newcomer is refused,
 * and the word of a waypoint collects the bits of those that claimed it. Behind the words, the
 * entries record who holds which waypoints. The tests go from the bare masks to single rules, and
 * end with a long pseudo-random run that recomputes the words from the entries after each step.
 */
#include "ai/squads/navigation/AIWaypointClaims.h"

#include "ai/squads/perception/AIFaction.h"
#include "tests/ai/AITestAgents.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

// A claimer the AI reads through its own interface: an object kind and a faction.
class Claimer : public AIObjectInterface
{
public:
    Claimer(int kind, AIFaction* faction) : mKind(kind), mFaction(faction) {}
    bool IsValid(CoreObject*) const override { return true; }
    int GetKind(CoreObject*) const override { return mKind; }
    CoreObject* GetFaction(CoreObject*) const override { return mFaction; }
    // The object word only has to tell claimers apart.
    AIObjectRef Ref() { return AIObjectRef(this, reinterpret_cast<CoreObject*>(&mObjectWord)); }

private:
    int mKind;
    AIFaction* mFaction;
    int mObjectWord = 0;
};

class Claims : public testing::Test
{
protected:
    // Each call makes a new faction, even for a group used before, so two claimers of one group
    // have just the group number in common.
    AIFaction* Faction(int group)
    {
        AIFaction* faction = mLevel.Make<AIFaction>(("Group" + std::to_string(group)).c_str());
        faction->mClaimGroup = group;
        return faction;
    }
    Claimer& Make(int kind, int group)
    {
        // The claimers sit on the heap because Ref() hands out their address: the vector may grow
        // and move its pointers, but the claimers stay where they are.
        mClaimers.push_back(std::make_unique<Claimer>(kind, Faction(group)));
        return *mClaimers.back();
    }

    // Declared first and so destroyed last, after the claimers that point at factions made in it.
    // The claim table, declared last, goes before them both.
    AILevelDatabase mLevel;
    std::vector<std::unique_ptr<Claimer>> mClaimers;
    AIWaypointClaims mClaims{16};
};

TEST_F(Claims, ConflictMasksFollowGroupAndKind)
{
    // Groups 0 to 3 have three bits each from bit 0 up, kind one's first and kind two's second;
    // 0x1000 and 0x2000 are flags above them. 0x0008 is group 1, kind one: its 0x249A is its own
    // bit, the kind-two bits of the four groups (0x0002, 0x0010, 0x0080, 0x0400) and the flag
    // 0x2000. In this table 0x1000 turns up just in group 0's masks. The last four rows conflict
    // with nothing.
    const uint16_t table[][2] = {{0x0001, 0x3493}, {0x0002, 0x1493}, {0x0008, 0x249A}, {0x0010, 0x049A},
                                 {0x0040, 0x24D2}, {0x0080, 0x04D2}, {0x0200, 0x2692}, {0x0400, 0x0692},
                                 {0x0004, 0},      {0x1000, 0},      {0x2000, 0},      {0x0003, 0}};
    for (const auto& row : table)
    {
        SCOPED_TRACE(row[0]);
        EXPECT_EQ(AIWaypointClaims::GetConflictMask(row[0]), row[1]);
    }
    // Group 2 shifts by 2 * 3 = 6, so 1 becomes 0x0040; group 3 shifts by 9, so 4 becomes 0x0800.
    EXPECT_EQ(AIWaypointClaims::MakeClaimMask(2, 1), 0x0040);
    EXPECT_EQ(AIWaypointClaims::MakeClaimMask(3, 0x2000), 0x2000) << "the flags belong to no group";
    EXPECT_EQ(AIWaypointClaims::MakeClaimMask(3, 4), 0x0800);
}

TEST_F(Claims, AGroupRefusesItsOwnKindOneClaimersAndTakesAnotherGroups)
{
    Claimer& first = Make(1, 1);
    Claimer& same = Make(1, 1);
    Claimer& other = Make(1, 2);
    EXPECT_TRUE(mClaims.ClaimWaypoint(first.Ref(), 7, 0.0f));
    EXPECT_EQ(mClaims.GetWord(7), 0x0008);
    // The word is 0x0008 and the newcomer's mask 0x249A contains that bit. Group 2's mask 0x24D2
    // does not, so the claim after it passes and the word becomes 0x0008 | 0x0040 = 0x0048.
    EXPECT_FALSE(mClaims.ClaimWaypoint(same.Ref(), 7, 0.0f));
    EXPECT_EQ(mClaims.FindClaim(same.Ref()), nullptr) << "a refused claim leaves nothing";
    EXPECT_TRUE(mClaims.ClaimWaypoint(other.Ref(), 7, 0.0f));
    EXPECT_EQ(mClaims.GetWord(7), 0x0048);
    EXPECT_TRUE(mClaims.IsClaimedByOther(other.Ref(), 7)) << "the first entry holding it is the first claimer's";
    EXPECT_FALSE(mClaims.IsClaimedByOther(first.Ref(), 7));
}

TEST_F(Claims, KindTwoRefusesEveryGroupAndTheKindThreeFlagRefusesOnlyKindOne)
{
    Claimer& crouched = Make(4, 0);
    EXPECT_TRUE(mClaims.ClaimWaypoint(crouched.Ref(), 3, 0.0f));
    EXPECT_EQ(mClaims.GetWord(3), 0x0002);
    for (int group = 0; group < 4; ++group)
    {
        SCOPED_TRACE(group);
        // Each try needs a new claimer, since one that already holds an entry may move onto a
        // conflicting waypoint.
        EXPECT_FALSE(mClaims.ClaimWaypoint(Make(1, group).Ref(), 3, 0.0f));
        EXPECT_FALSE(mClaims.ClaimWaypoint(Make(5, group).Ref(), 3, 0.0f));
    }
    Claimer& vehicle = Make(3, 2);
    // Object kind 3 claims with the flag alone, whatever its group. For group 1, kind one's 0x249A
    // contains 0x2000 and is refused, while kind two's 0x049A does not and passes. The kinds in
    // the messages are claim kinds: object kind 2 claims as kind one and object kind 4 as kind
    // two.
    EXPECT_TRUE(mClaims.ClaimWaypoint(vehicle.Ref(), 9, 5.0f));
    EXPECT_EQ(mClaims.GetWord(9), 0x2000);
    EXPECT_FALSE(mClaims.ClaimWaypoint(Make(2, 1).Ref(), 9, 0.0f)) << "kind 1";
    EXPECT_TRUE(mClaims.ClaimWaypoint(Make(4, 1).Ref(), 9, 0.0f)) << "kind 2";
}

TEST_F(Claims, AHolderMovesItsClaimAndClaimingTheSameAgainOnlyUpdatesTheTime)
{
    Claimer& a = Make(1, 0);
    Claimer& b = Make(1, 0);
    const uint16_t both[] = {5, 6};
    EXPECT_TRUE(mClaims.ClaimWaypoint(a.Ref(), 5, 1.0f));
    // Passing both + 1 with a count of 1 claims waypoint 6 alone.
    EXPECT_TRUE(mClaims.Claim(b.Ref(), both + 1, 1, 1.0f));
    EXPECT_TRUE(mClaims.ClaimWaypoint(a.Ref(), 5, 2.0f));
    EXPECT_EQ(mClaims.FindClaim(a.Ref())->mTime, 2.0f);
    EXPECT_EQ(mClaims.GetWord(5), 0x0001);
    // Onto b's waypoint, although b's bit conflicts: a holds an entry, so it may move.
    EXPECT_TRUE(mClaims.ClaimWaypoint(a.Ref(), 6, 3.0f));
    EXPECT_EQ(mClaims.GetWord(5), 0);
    EXPECT_EQ(mClaims.GetWord(6), 0x0001);
    // b's bit stays when a leaves again: the word is the OR of the entries that hold it.
    mClaims.RemoveClaim(a.Ref());
    EXPECT_EQ(mClaims.GetWord(6), 0x0001);
    EXPECT_EQ(mClaims.FindClaim(a.Ref()), nullptr);
    // An empty list releases.
    EXPECT_TRUE(mClaims.Claim(b.Ref(), nullptr, 0, 4.0f));
    EXPECT_EQ(mClaims.GetWord(6), 0);
    EXPECT_TRUE(mClaims.GetEntries().IsEmpty());
    // b has no entry any more, so this covers a release with nothing to release.
    mClaims.RemoveClaim(b.Ref());
}

TEST_F(Claims, AClaimGroupOutsideTheWordClaimsNothingAndIsReportedOnce)
{
    SystemReportCapture reports;
    Claimer& strange = Make(1, 5);
    Claimer& negative = Make(1, -2);
    // Group 5 would shift by 15, past the twelve group bits, and -2 by a negative amount. Such a
    // claim returns true but sets no bit, so the claimer is not held up and does not keep others
    // away.
    EXPECT_TRUE(mClaims.ClaimWaypoint(strange.Ref(), 2, 0.0f));
    EXPECT_TRUE(mClaims.ClaimWaypoint(negative.Ref(), 2, 0.0f));
    EXPECT_EQ(mClaims.GetWord(2), 0);
    int count = 0;
    for (const std::string& report : SystemReportCapture::Reports())
    {
        count += report.find("claim group") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(count, 1);
    mClaims.RemoveSecondaryClaims(negative.Ref());
}

// Any order of claims, moves and releases keeps every claim word the OR of the masks of the entries holding it.
TEST_F(Claims, EveryClaimWordIsTheOrOfItsEntriesMasks)
{
    std::vector<Claimer*> claimers;
    const int kinds[] = {1, 2, 3, 4, 5};
    for (int i = 0; i < 12; ++i)
    {
        // Kind repeats after 5 claimers and group after 4, so the twelve pairs all differ, with
        // three claimers in each group.
        claimers.push_back(&Make(kinds[i % 5], i % 4));
    }
    // A fixed-seed generator of the test's own.
    uint32_t state = 20240601u;
    // Both ends are included, so pick(0, 3) gives 0 to 3, and high must not be below low. The
    // shift drops the low bits, which repeat after short periods in a generator of this form. The
    // unsigned overflow wraps by definition, so the run is the same on each platform.
    auto pick = [&state](int low, int high)
    {
        state = state * 1664525u + 1013904223u;
        return low + static_cast<int>((state >> 8) % static_cast<uint32_t>(high - low + 1));
    };
    for (int step = 0; step < 2000; ++step)
    {
        Claimer& claimer = *claimers[pick(0, static_cast<int>(claimers.size()) - 1)];
        if (pick(0, 5) == 0)
        {
            mClaims.RemoveClaim(claimer.Ref());
        }
        else
        {
            uint16_t ids[3];
            // A count of 0 is a release through Claim, and the same id may be drawn twice, so
            // empty lists and lists with repeats are covered too.
            const int count = pick(0, 3);
            for (int k = 0; k < count; ++k)
            {
                ids[k] = static_cast<uint16_t>(pick(0, 15));
            }
            (void)mClaims.Claim(claimer.Ref(), ids, count, static_cast<float>(step));
        }
        // Built afresh from the entries at each step, so a bit left behind or cleared too early
        // shows at the step that caused it. Claim's result is ignored above because the rule must
        // hold after a refusal as well.
        std::vector<uint16_t> expected(16, 0);
        for (const AIWaypointClaimEntry& entry : mClaims.GetEntries())
        {
            for (uint16_t id : entry.mWaypoints)
            {
                expected[id] = static_cast<uint16_t>(expected[id] | entry.mMask);
            }
        }
        for (uint16_t id = 0; id < 16; ++id)
        {
            ASSERT_EQ(mClaims.GetWord(id), expected[id]) << "step " << step << ", waypoint " << id;
        }
    }
}

} // namespace
