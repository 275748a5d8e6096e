#include "entity/view/CloseCombatCandidate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{

// Candidates of the keys, each carrying the address of its key's slot so that the pairing can be checked after.
std::vector<CloseCombatCandidate> MakeCandidates(const std::vector<float>& keys)
{
    std::vector<CloseCombatCandidate> candidates;
    for (size_t i = 0; i < keys.size(); ++i)
    {
        candidates.push_back({reinterpret_cast<Entity*>(uintptr_t(0x1000 + 16 * i)), keys[i]});
    }
    return candidates;
}

TEST(CloseCombatCandidates, SortByAscendingKeyInPlaceAndCarryTheirEntities)
{
    std::vector<std::vector<float>> cases = {{3.0f, 1.0f, 2.0f},
                                             {},
                                             {5.0f},
                                             {2.0f, 1.0f},
                                             {1.0f, 2.0f},
                                             {2.0f, 2.0f, 1.0f, 2.0f},
                                             {9.0f, 8.0f, 7.0f, 6.0f, 5.0f, 4.0f, 3.0f, 2.0f, 1.0f},
                                             {1.0f, 1.0f, 1.0f, 1.0f},
                                             {-1.0f, 0.5f, -3.0f, 0.0f}};
    // A longer list in an order of its own.
    std::vector<float> shuffled;
    uint32_t x = 12345u;
    for (int i = 0; i < 200; ++i)
    {
        x = x * 1664525u + 1013904223u;
        shuffled.push_back(float(x >> 20));
    }
    cases.push_back(shuffled);
    for (const std::vector<float>& keys : cases)
    {
        SCOPED_TRACE(testing::Message() << keys.size() << " candidates");
        std::vector<CloseCombatCandidate> candidates = MakeCandidates(keys);
        std::vector<CloseCombatCandidate> original = candidates;
        SortCloseCombatCandidates(candidates.data(), candidates.data() + candidates.size());
        std::vector<float> expected = keys;
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(candidates.size(), expected.size());
        for (size_t i = 0; i < candidates.size(); ++i)
        {
            EXPECT_EQ(candidates[i].mKey, expected[i]) << i;
            // Each entity keeps its own key.
            const size_t slot = (reinterpret_cast<uintptr_t>(candidates[i].mEntity) - 0x1000) / 16;
            ASSERT_LT(slot, keys.size());
            EXPECT_EQ(keys[slot], candidates[i].mKey);
        }
        // The same candidates always come out the same way.
        SortCloseCombatCandidates(original.data(), original.data() + original.size());
        for (size_t i = 0; i < candidates.size(); ++i)
        {
            EXPECT_EQ(original[i].mEntity, candidates[i].mEntity) << i;
        }
    }
}

// A range of none or one, and a null range, change nothing, not even the candidate just past them.
TEST(CloseCombatCandidates, ARangeOfFewerThanTwoIsLeftAlone)
{
    SortCloseCombatCandidates(nullptr, nullptr);
    std::vector<CloseCombatCandidate> one = MakeCandidates({3.0f, 1.0f});
    SortCloseCombatCandidates(one.data(), one.data());
    SortCloseCombatCandidates(one.data(), one.data() + 1);
    EXPECT_EQ(one[0].mKey, 3.0f);
    EXPECT_EQ(one[1].mKey, 1.0f);
}

} // namespace
