/*
 * Checks that UtilIndexArray turns a vertex fan into triangle indices and appends them after what
 * the list already holds.
 */
#include "render/vertex/UtilIndexArray.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<uint16_t> Indices(const UtilIndexArray& list)
{
    return std::vector<uint16_t>(list.GetData(), list.GetData() + list.GetCount());
}
} // namespace

TEST(UtilIndexArray, AppendFanMakesOneTriangleAroundTheBasePerVertexPastTheSecond)
{
    struct Case
    {
        int32_t mVertices;
        uint16_t mBase;
        bool mReverse;
        std::vector<uint16_t> mIndices;
    };
    // Triangle i is base, base + i, base + i + 1, with the last two swapped when reversed. Five
    // vertices make three triangles; fewer than three, or a negative count, make none.
    const Case cases[] = {
        {5, 10, false, {10, 11, 12, 10, 12, 13, 10, 13, 14}},
        {5, 10, true, {10, 12, 11, 10, 13, 12, 10, 14, 13}},
        {3, 0, false, {0, 1, 2}},
        {2, 0, false, {}},
        {0, 0, false, {}},
        {-4, 0, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mVertices << " from " << c.mBase << (c.mReverse ? " reversed" : ""));
        UtilIndexArray list;
        // An index already present must survive in front.
        list.Add(99);
        list.AppendFan(c.mVertices, c.mBase, c.mReverse);
        std::vector<uint16_t> expected = {99};
        expected.insert(expected.end(), c.mIndices.begin(), c.mIndices.end());
        EXPECT_EQ(Indices(list), expected);
    }
    EXPECT_STREQ(UtilIndexArray::StaticRttiNode.GetName(), "UtilIndexArray");
}
