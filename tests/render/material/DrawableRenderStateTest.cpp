/*
 * Tests how DrawableRenderState fills its texture slots and packs its flag word. The first group
 * hands SetTextures lists of textures and a size callback that reads a table, so size order, ties
 * and repeats can be set exactly. One test drives the flag setters directly. The last group builds
 * materials from layers, passes them to SetFromMaterial and SetFromMaterials, and checks the slots
 * and the unusable bit. The globals gTextures and gSizes link the first fixture to the callback:
 * the fixture fills the pointers, and each of its tests must write the sizes before it calls
 * SetTextures.
 */
#include "render/material/DrawableRenderState.h"

#include "base/image/PixelFormat.h"
#include "render/core/HwTexture.h"
#include "render/material/Material.h"
#include "render/texture/Texture.h"
#include "tests/support/Held.h"
#include "tests/support/PlacedObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace
{
constexpr int kTextures = 8;
// The fixture's textures and their graphics-memory sizes, from a table of the test's.
Texture* gTextures[kTextures];
uint32_t gSizes[kTextures];

Texture* T(int i)
{
    return gTextures[i];
}

// Passed to SetTextures as its size callback. The position of the pointer in gTextures picks the
// entry in gSizes, so the texture must be one the fixture made; a pointer not found there would
// give index kTextures, one past the table.
uint32_t SizeOf(const Texture* texture)
{
    return gSizes[std::find(std::begin(gTextures), std::end(gTextures), texture) - std::begin(gTextures)];
}

// Copies the slots into a vector so that a single EXPECT_EQ compares order, nulls and count
// together.
std::vector<Texture*> Slots(const DrawableRenderState& state)
{
    return std::vector<Texture*>(state.mTextures, state.mTextures + DrawableRenderState::kTextureSlots);
}

// Textures made in index order that lie in memory highest address first, so that a slot order that followed their
// addresses would show; never drawn.
class DrawableTextureList : public ::testing::Test
{
protected:
    DrawableTextureList()
    {
        for (int i = 0; i < kTextures; ++i)
        {
            gTextures[i] = mHeld.emplace_back(mBlocks.Make()).Get();
        }
    }
    // This body runs before the members are destroyed, so the globals are already null when the
    // textures are released.
    ~DrawableTextureList() override { std::fill(std::begin(gTextures), std::end(gTextures), nullptr); }

    // Declared before mHeld because members are destroyed in reverse order: the holders go first,
    // while the blocks the textures lie in still exist.
    PlacedObjects<Texture> mBlocks{kTextures, true};
    std::vector<Held<Texture>> mHeld;
};
} // namespace

TEST_F(DrawableTextureList, KeepsFourDistinctTexturesLargestFirst)
{
    struct Case
    {
        const char* name;
        std::vector<uint32_t> sizes; // of T(0), T(1), ...
        std::vector<int> list;       // indices of the textures given
        std::vector<int> slots;      // indices expected in the slots, -1 for null
    };
    // In the first case the sizes rank T(1) 500, T(4) 400, T(2) 300 and T(3) 200, which leaves
    // T(0) with 100 no slot. Where sizes tie, the index order in the list must not matter: {0, 2,
    // 1} still gives 2, 1, 0.
    const Case cases[] = {
        {"five distinct: the smallest is dropped", {100, 500, 300, 200, 400}, {0, 1, 2, 3, 4}, {1, 4, 2, 3}},
        {"one texture three times takes one slot", {64}, {0, 0, 0}, {0, -1, -1, -1}},
        {"repeats among others", {10, 20, 30}, {2, 0, 2, 1, 0}, {2, 1, 0, -1}},
        {"equal sizes: the one made later first, wherever it lies", {50, 50, 50}, {0, 2, 1}, {2, 1, 0, -1}},
        {"{B, A, B} of equal size", {7, 7}, {1, 0, 1}, {1, 0, -1, -1}},
        {"empty", {}, {}, {-1, -1, -1, -1}},
        {"six distinct", {6, 5, 4, 3, 2, 1}, {5, 4, 3, 2, 1, 0}, {0, 1, 2, 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The table outlives each case, so sizes left by a longer case are cleared before a
        // shorter one is copied in.
        std::fill(std::begin(gSizes), std::end(gSizes), 0);
        std::copy(c.sizes.begin(), c.sizes.end(), gSizes);
        std::vector<Texture*> list;
        for (int i : c.list)
        {
            list.push_back(T(i));
        }
        // A copy taken before the call, to show any sorting or removal of repeats done in the
        // caller's own array.
        const std::vector<Texture*> given = list;
        DrawableRenderState state;
        state.mFlags = 0xabcu;
        // No case lists T(7), so a slot that the call fails to overwrite or to null shows up in
        // the comparison.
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

TEST_F(DrawableTextureList, LongListsAreHandledWhole)
{
    // More entries than fit the small copy on the stack: every texture eight times over.
    std::fill(std::begin(gSizes), std::end(gSizes), 0);
    for (int i = 0; i < 8; ++i)
    {
        // Multiplying by 3 modulo 8 gives each index a different remainder, so the sizes are 10 to
        // 17 without ties and do not follow index order.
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
    // The low 11 bits start clear and all higher ones set, so the final comparison shows both what
    // the setters wrote and whether they disturbed anything above.
    state.mFlags = 0xfffff800u;
    // Values too wide for their fields are cut to the low bits: 17 (binary 10001) reads back as 1,
    // and 6 (binary 110) below reads back as 2.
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

namespace
{
// Materials made by hand from layers of a lighting mode and an optional texture.
class MaterialTextureListTest : public ::testing::Test
{
protected:
    static constexpr int32_t kUnlitMode = 1;
    static constexpr int32_t kCubicMode = 2;

    // Builds a material with one layer per pair, in the order given; a null texture is allowed.
    // The fixture keeps the material in mMaterials, so the returned pointer is borrowed and good
    // until the test ends.
    Material* MakeMaterial(std::initializer_list<std::pair<int32_t, Texture*>> layers)
    {
        Material* material = new Material();
        mMaterials.emplace_back(material);
        for (const auto& [mode, texture] : layers)
        {
            Material::Layer layer;
            layer.mState.mLightingMode = mode;
            layer.SetTexture(texture);
            // EXPECT is used because the ASSERT macros return without a value and so compile only
            // in functions returning void.
            EXPECT_TRUE(material->InsertLayer(material->GetLayerCount(), layer));
        }
        return material;
    }

    Held<Texture> mA{new Texture()};
    Held<Texture> mB{new Texture()};
    Held<Texture> mC{new Texture()};
    std::vector<Held<Material>> mMaterials;
};
} // namespace

TEST_F(MaterialTextureListTest, OneMaterialGivesItsTexturesOnceAndItsUsability)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> modes;
        std::vector<int> textures; // 0 none, 1 A, 2 B
        bool unusable;
        int distinct;
    };
    // Usability follows the lighting modes alone: one layer that is not unlit is enough, with or
    // without textures, while two textures on unlit layers still leave the material unusable.
    const Case cases[] = {
        {"no texture, no lit layer", {kUnlitMode, kUnlitMode}, {0, 0}, true, 0},
        {"no texture, a lit layer", {kUnlitMode, kCubicMode}, {0, 0}, false, 0},
        {"one texture on three layers", {kCubicMode, kUnlitMode, kUnlitMode}, {1, 1, 1}, false, 1},
        {"two textures", {kUnlitMode, kUnlitMode}, {2, 1}, true, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Material* material = new Material();
        Held<Material> held(material);
        for (size_t i = 0; i < c.modes.size(); ++i)
        {
            Material::Layer layer;
            layer.mState.mLightingMode = c.modes[i];
            layer.SetTexture(c.textures[i] == 1 ? mA.Get() : c.textures[i] == 2 ? mB.Get() : nullptr);
            ASSERT_TRUE(material->InsertLayer(int(i), layer));
        }
        DrawableRenderState state;
        // Starts the bit at the opposite of the expected value, so a call that left it alone would
        // fail.
        state.SetMaterialUnusable(!c.unusable);
        DrawableRenderState::SetFromMaterial(material, state);
        EXPECT_EQ(state.IsSet(DrawableRenderState::kMaterialUnusable), c.unusable);
        int distinct = 0;
        // Counts filled slots, so a texture repeated over several slots would raise the number
        // above the expected one.
        for (Texture* texture : state.mTextures)
        {
            distinct += texture != nullptr ? 1 : 0;
        }
        EXPECT_EQ(distinct, c.distinct);
        // Nothing here sets the sort order, so 7 is what a new state starts with.
        EXPECT_EQ(state.GetSortOrder(), 7u) << "the rest of the flag word stays";
    }
}

// Differs from the list call, where an empty list or one of only nulls does set the bit.
TEST_F(MaterialTextureListTest, ANullMaterialEmptiesTheSlotsAndLeavesTheBit)
{
    DrawableRenderState state;
    state.mTextures[0] = mA.Get();
    state.SetMaterialUnusable(true);
    DrawableRenderState::SetFromMaterial(nullptr, state);
    EXPECT_TRUE(state.IsSet(DrawableRenderState::kMaterialUnusable));
    EXPECT_EQ(state.mTextures[0], nullptr);
}

TEST_F(MaterialTextureListTest, AListIsUsableWhenAnyOfItsMaterialsIs)
{
    Material* unlit = MakeMaterial({{kUnlitMode, mA.Get()}});
    Material* lit = MakeMaterial({{kCubicMode, mB.Get()}, {kUnlitMode, mC.Get()}});
    struct Case
    {
        const char* name;
        std::vector<Material*> list;
        bool unusable;
        int textures;
    };
    // For unlit, null, lit the null is skipped and the slots gather A, B and C, while the one lit
    // material makes the whole list usable.
    const Case cases[] = {
        {"empty", {}, true, 0},
        {"only null entries", {nullptr, nullptr}, true, 0},
        {"unlit, then lit", {unlit, nullptr, lit}, false, 3},
        {"unlit alone", {unlit}, true, 1},
        {"the same material twice", {lit, lit}, false, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DrawableRenderState state;
        state.SetMaterialUnusable(!c.unusable);
        // No case fills more than three slots, so this leftover in the last one must be cleared or
        // the count comes out one too high.
        state.mTextures[3] = mA.Get();
        DrawableRenderState::SetFromMaterials(c.list.data(), int(c.list.size()), state);
        EXPECT_EQ(state.IsSet(DrawableRenderState::kMaterialUnusable), c.unusable);
        int textures = 0;
        for (Texture* texture : state.mTextures)
        {
            textures += texture != nullptr ? 1 : 0;
        }
        EXPECT_EQ(textures, c.textures);
    }
}

TEST_F(MaterialTextureListTest, FiveTexturesOfAMaterialLeaveTheSmallestOut)
{
    // Sizes in graphics memory: 32-bit 8x8 (256), 8-bit 32x32 with its palette (1024 + 1040), 32-bit 16x16 with
    // levels (1024 x 4 / 3), 32-bit 4x4 (64), 32-bit 32x16 (2048).
    struct Form
    {
        int32_t width;
        int32_t height;
        int32_t format;
        int32_t levels;
    };
    // The palette decides the first place: 1024 + 1040 = 2064 just beats the 2048 of the 32x16
    // texture, whereas 1024 alone would rank third.
    const Form forms[] = {{8, 8, PixelFormat::RGBA_8888, 1},
                          {32, 32, PixelFormat::INDEX_8, 1},
                          {16, 16, PixelFormat::RGBA_8888, 2},
                          {4, 4, PixelFormat::RGBA_8888, 1},
                          {32, 16, PixelFormat::RGBA_8888, 1}};
    std::vector<Held<Texture>> textures;
    Material* material = new Material();
    Held<Material> held(material);
    for (const Form& form : forms)
    {
        textures.emplace_back(new Texture());
        // The pieces are empty, so the sizes compared here rest on the dimensions, format and
        // level count.
        textures.back()->SetStreamedForm(SurfaceInfo{form.width, form.height, form.format, 0}, form.levels,
                                         TexturePiece{}, Array<TexturePiece>());
        Material::Layer layer;
        layer.SetTexture(textures.back().Get());
        ASSERT_TRUE(material->InsertLayer(material->GetLayerCount(), layer));
    }
    DrawableRenderState state;
    DrawableRenderState::SetFromMaterial(material, state);
    // By size: 2064, 2048, about 1365 and 256; the 4x4 texture with 64 is the one left out.
    EXPECT_EQ(Slots(state),
              (std::vector<Texture*>{textures[1].Get(), textures[4].Get(), textures[2].Get(), textures[0].Get()}));
}
