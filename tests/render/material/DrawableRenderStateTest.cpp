#include "render/material/DrawableRenderState.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>

namespace
{
// Stand-ins for textures: distinct addresses in ascending order, never read; their graphics-memory sizes come from a
// table of the test's.
alignas(16) char gTextureBytes[8];
uint32_t gSizes[8];

Texture* T(int i)
{
    return reinterpret_cast<Texture*>(&gTextureBytes[i]);
}

uint32_t SizeOf(const Texture* texture)
{
    return gSizes[reinterpret_cast<const char*>(texture) - gTextureBytes];
}

std::vector<Texture*> Slots(const DrawableRenderState& state)
{
    return std::vector<Texture*>(state.mTextures, state.mTextures + DrawableRenderState::kTextureSlots);
}
} // namespace

TEST(DrawableTextureList, KeepsFourDistinctTexturesLargestFirst)
{
    struct Case
    {
        const char* name;
        std::vector<uint32_t> sizes; // of T(0), T(1), ...
        std::vector<int> list;       // indices of the textures given
        std::vector<int> slots;      // indices expected in the slots, -1 for null
    };
    const Case cases[] = {
        {"five distinct: the smallest is dropped", {100, 500, 300, 200, 400}, {0, 1, 2, 3, 4}, {1, 4, 2, 3}},
        {"one texture three times takes one slot", {64}, {0, 0, 0}, {0, -1, -1, -1}},
        {"repeats among others", {10, 20, 30}, {2, 0, 2, 1, 0}, {2, 1, 0, -1}},
        {"equal sizes: the higher address first", {50, 50, 50}, {0, 2, 1}, {2, 1, 0, -1}},
        {"{B, A, B} of equal size", {7, 7}, {1, 0, 1}, {1, 0, -1, -1}},
        {"empty", {}, {}, {-1, -1, -1, -1}},
        {"six distinct", {6, 5, 4, 3, 2, 1}, {5, 4, 3, 2, 1, 0}, {0, 1, 2, 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::fill(std::begin(gSizes), std::end(gSizes), 0);
        std::copy(c.sizes.begin(), c.sizes.end(), gSizes);
        std::vector<Texture*> list;
        for (int i : c.list)
        {
            list.push_back(T(i));
        }
        const std::vector<Texture*> given = list;
        DrawableRenderState state;
        state.mFlags = 0xabcu;
        std::fill(std::begin(state.mTextures), std::end(state.mTextures), T(7));
        DrawableRenderState::SetTextures(list.data(), int(list.size()), state, SizeOf);
        std::vector<Texture*> expected;
        for (int i : c.slots)
        {
            expected.push_back(i < 0 ? nullptr : T(i));
        }
        EXPECT_EQ(Slots(state), expected);
        EXPECT_EQ(state.mFlags, 0xabcu) << "the flag word is not the list's";
        EXPECT_EQ(list, given) << "the caller's list is left as it was";
    }
}

TEST(DrawableTextureList, LongListsAreHandledWhole)
{
    // More entries than fit the small copy on the stack: every texture eight times over.
    std::fill(std::begin(gSizes), std::end(gSizes), 0);
    for (int i = 0; i < 8; ++i)
    {
        gSizes[i] = uint32_t(10 + (i * 3) % 8);
    }
    std::vector<Texture*> list;
    for (int round = 0; round < 8; ++round)
    {
        for (int i = 7; i >= 0; --i)
        {
            list.push_back(T(i));
        }
    }
    DrawableRenderState state;
    DrawableRenderState::SetTextures(list.data(), int(list.size()), state, SizeOf);
    // Sizes 10, 13, 16, 11, 14, 17, 12, 15: the four largest are T(5), T(2), T(7), T(4).
    EXPECT_EQ(Slots(state), (std::vector<Texture*>{T(5), T(2), T(7), T(4)}));
}

TEST(DrawableRenderState, RecordSettersKeepTheBitsTheyDoNotOwn)
{
    DrawableRenderState state;
    state.mFlags = 0xfffff800u;
    EXPECT_TRUE(state.SetSortOrder(17));
    EXPECT_TRUE(state.SetSortMode(6));
    EXPECT_TRUE(state.SetCastDynamicShadows(true));
    EXPECT_TRUE(state.SetCastStaticShadows(true));
    EXPECT_TRUE(state.SetReceivesDynamicShadows(true));
    EXPECT_TRUE(state.SetPrelit(true));
    EXPECT_EQ(state.mFlags, 0xfffff800u | 0x3c0u | (1u << 2) | 2u);
    EXPECT_EQ(state.GetSortOrder(), 1u);
    EXPECT_EQ(state.GetSortMode(), 2u);
}
