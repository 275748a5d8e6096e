#include "render/core/VertexComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace
{
std::vector<uint8_t> Insert(std::vector<uint8_t> list, std::initializer_list<VertexComponent> components,
                            uint32_t capacity = 15)
{
    uint8_t ids[16] = {};
    uint8_t count = uint8_t(list.size());
    std::copy(list.begin(), list.end(), ids);
    for (VertexComponent component : components)
    {
        VertexComponentList::Insert(ids, count, capacity, ComponentId(component));
    }
    return std::vector<uint8_t>(ids, ids + count);
}

uint8_t Id(VertexComponent component)
{
    return ComponentId(component);
}
} // namespace

TEST(VertexComponent, NamesAndUploadFormats)
{
    struct Case
    {
        uint8_t mId;
        const char* mName;
        uint32_t mUnpack;
        uint32_t mBytes;
    };
    const Case cases[] = {
        {0, "-", 0, 0},         {1, "XYZ_OBJ", 0x68, 12}, {2, "NORMAL", 0x68, 12}, {3, "DIFFUSE", 0x6E, 4},
        {4, "STQ0", 0x65, 4},   {5, "STQ1", 0, 0},        {6, "STQ2", 0x65, 4},    {7, "STQ3", 0, 0},
        {8, "STQ0&1", 0x6D, 8}, {9, "STQ2&3", 0x6D, 8},   {10, "ALPHA0", 0, 0},    {13, "ALPHA3", 0, 0},
        {14, "", 0, 0},         {200, "", 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.mId));
        EXPECT_EQ(std::string(GetVertexComponentName(c.mId).GetText()), c.mName);
        EXPECT_EQ(GetVertexComponentUpload(c.mId).mUnpackCode, c.mUnpack);
        EXPECT_EQ(GetVertexComponentUpload(c.mId).mBytesPerVertex, c.mBytes);
    }
    // Colours and positions are unsigned; texture coordinates are signed 16-bit values. All go relative to TOPS.
    EXPECT_EQ(GetVertexComponentUpload(Id(VertexComponent::Diffuse)).mImmediateFlags, 0xC000u);
    EXPECT_EQ(GetVertexComponentUpload(Id(VertexComponent::Stq01)).mImmediateFlags, 0x8000u);
}

TEST(VertexComponent, InsertingTheSecondSetOfAPairMergesThePair)
{
    using C = VertexComponent;
    EXPECT_EQ(Insert({Id(C::XyzObj), Id(C::Stq0)}, {C::Stq1}), (std::vector<uint8_t>{Id(C::XyzObj), Id(C::Stq01)}));
    EXPECT_EQ(Insert({}, {C::Stq3, C::Stq2, C::XyzObj}), (std::vector<uint8_t>{Id(C::XyzObj), Id(C::Stq23)}));
    // STQ2 alone stays itself; inserting the same component twice keeps one.
    EXPECT_EQ(Insert({}, {C::Stq0, C::Stq0, C::Stq2}), (std::vector<uint8_t>{Id(C::Stq0), Id(C::Stq2)}));
    // A set that its pair already holds is not entered a second time.
    EXPECT_EQ(Insert({}, {C::Stq2, C::Stq3, C::Stq2, C::Stq3, C::Stq0}),
              (std::vector<uint8_t>{Id(C::Stq0), Id(C::Stq23)}));
    EXPECT_EQ(Insert({}, {C::Stq1, C::Stq0, C::Stq0}), std::vector<uint8_t>{Id(C::Stq01)});
    // No component and unknown ids are not entered.
    uint8_t ids[4] = {};
    uint8_t count = 0;
    EXPECT_TRUE(VertexComponentList::Insert(ids, count, 4, 0));
    EXPECT_TRUE(VertexComponentList::Insert(ids, count, 4, 14));
    EXPECT_EQ(count, 0);
}

// Random insertions against a model: the list holds each inserted component once (pairs merged) in ascending sort
// key, whatever the order of the insertions.
TEST(VertexComponent, InsertKeepsTheListSortedAndUnique)
{
    std::mt19937 random(7);
    for (int round = 0; round < 500; ++round)
    {
        uint8_t ids[15] = {};
        uint8_t count = 0;
        std::vector<uint8_t> inserted;
        int insertions = 1 + int(random() % 8);
        for (int i = 0; i < insertions; ++i)
        {
            // Plain components only: the pair forms are what merging makes.
            const uint8_t choices[] = {1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13};
            uint8_t component = choices[random() % sizeof(choices)];
            ASSERT_TRUE(VertexComponentList::Insert(ids, count, 15, component));
            inserted.push_back(component);
        }
        for (int i = 1; i < count; ++i)
        {
            ASSERT_LE(GetVertexComponentSortKey(ids[i - 1]), GetVertexComponentSortKey(ids[i])) << "round " << round;
            ASSERT_NE(ids[i - 1], ids[i]);
        }
        auto has = [&](uint8_t id) { return std::find(ids, ids + count, id) != ids + count; };
        for (uint8_t component : inserted)
        {
            bool merged = (component == 4 || component == 5)   ? has(8)
                          : (component == 6 || component == 7) ? has(9)
                                                               : false;
            ASSERT_TRUE(has(component) || merged) << "round " << round << " component " << int(component);
        }
    }
}

TEST(VertexComponent, InsertIntoAFullListChangesNothing)
{
    uint8_t ids[2] = {ComponentId(VertexComponent::XyzObj), ComponentId(VertexComponent::Diffuse)};
    uint8_t count = 2;
    EXPECT_FALSE(VertexComponentList::Insert(ids, count, 2, ComponentId(VertexComponent::Normal)));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(ids[1], ComponentId(VertexComponent::Diffuse));
    // Already there: nothing to add, so nothing fails.
    EXPECT_TRUE(VertexComponentList::Insert(ids, count, 2, ComponentId(VertexComponent::Diffuse)));
}
