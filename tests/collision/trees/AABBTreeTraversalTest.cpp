#include "collision/trees/AABBTreeTraversal.h"
#include "base/math/Plane.h"
#include "collision/trees/AABBTree.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace
{
bool SameBits(const Vector3& a, const Vector3& b)
{
    return std::memcmp(&a, &b, sizeof(Vector3)) == 0;
}

// The remembered planes are a small table that many words share: each answer must still be the fresh decode of the
// word asked for, whichever word used its slot before, on every pass over the words.
TEST(AABBTreeTraversal, DecodedPlanesAreTheFreshDecodeOfEachWordWhateverWasAskedBefore)
{
    std::mt19937 random(7);
    std::vector<uint32_t> words = {0u, 0x7fffu, 0xffffffffu, 0x80000000u, 0x20000000u};
    for (int i = 0; i < 2000; ++i)
    {
        words.push_back(uint32_t(random()));
    }
    for (int pass = 0; pass < 3; ++pass)
    {
        SCOPED_TRACE(testing::Message() << "pass " << pass);
        for (uint32_t packed : words)
        {
            Vector3 expectedNormal = AABBTree::DecodePackedNormal(packed);
            Vector3 expectedU;
            Vector3 expectedV;
            MakeTangentBasis(expectedNormal, expectedU, expectedV);
            Vector3 normal;
            Vector3 u;
            Vector3 v;
            aabbtree::DecodePlane(packed, normal, u, v);
            ASSERT_TRUE(SameBits(normal, expectedNormal)) << std::hex << packed;
            ASSERT_TRUE(SameBits(u, expectedU)) << std::hex << packed;
            ASSERT_TRUE(SameBits(v, expectedV)) << std::hex << packed;
        }
        // Later passes meet the words in another order, so that each slot changes hands differently.
        std::shuffle(words.begin(), words.end(), random);
    }
}

// A polygon view loaded from a record carries the plane and basis of that record's word, also when the view met
// another polygon before.
TEST(AABBTreeTraversal, ALoadedPolygonCarriesItsOwnPlaneAndBasis)
{
    const uint32_t packedWords[] = {0x00003fffu, 0x80004000u, 0x60001234u, 0x00003fffu};
    aabbtree::PolygonView view;
    for (uint32_t packed : packedWords)
    {
        SCOPED_TRACE(testing::Message() << std::hex << packed);
        // Header (three vertices, last in leaf), the packed normal, the distance, then the vertex pairs.
        uint32_t record[3 + 6] = {3u | aabbtree::kLastInLeaf, packed, 0u, 0u, 0u, 0u, 0u, 0u, 0u};
        view.LoadPrepared(record);
        Vector3 expectedNormal = AABBTree::DecodePackedNormal(packed);
        Vector3 expectedU;
        Vector3 expectedV;
        MakeTangentBasis(expectedNormal, expectedU, expectedV);
        EXPECT_TRUE(SameBits(view.mNormal, expectedNormal));
        EXPECT_TRUE(SameBits(view.mU, expectedU));
        EXPECT_TRUE(SameBits(view.mV, expectedV));
    }
}
} // namespace
