/*
 * Checks what drawables share through their base: the packed flags of the render state, sort modes
 * as text, the record added to a draw list, and the values a new part starts with. The setters
 * work through the virtual GetRenderState and SetRenderState, so TestDrawable can accept or refuse
 * a change by what its override answers, and a refusal comes back to the setter's caller as false.
 * The last test stands apart and creates the two cache messages by class name.
 */
#include "mesh/drawable/DrawableObject.h"

#include "core/object/CacheMessages.h"
#include "core/object/ClassRegistry.h"
#include "mesh/MeshLibrary.h"
#include "mesh/drawable/RenderView.h"
#include "tests/mesh/MeshTestSupport.h"
#include "tests/support/RenderHooksGuard.h"

#include <gtest/gtest.h>

namespace
{
// A drawable with a state of its own, or, when fixed, one that refuses every change.
class TestDrawable : public DrawableObject
{
public:
    explicit TestDrawable(bool fixed = false, Box bounds = Box::Unit) : mFixed(fixed), mBounds(bounds) {}

    void Draw(RenderView*) override {}
    void GetBounds(Box& bounds) override { bounds = mBounds; }
    const DrawableRenderState* GetRenderState() const override { return &mState; }
    bool SetRenderState(const DrawableRenderState& state) override
    {
        if (mFixed)
        {
            return false;
        }
        mState = state;
        return true;
    }

    bool mFixed;
    Box mBounds;
    // Open to the tests, which put starting bits straight into it, even on a fixed drawable whose
    // setters would refuse.
    DrawableRenderState mState;
};

// Bits above the defined fields, which every setter must keep.
constexpr uint32_t kHighBits = 0xfff00000u;
} // namespace

TEST(DrawableRenderState, TheDefaultHasSortOrderSevenAndNothingElse)
{
    const DrawableRenderState& state = DrawableRenderState::GetDefault();
    // The sort order takes bits 2 to 5, above the two bits of the sort mode, so order 7 is stored
    // as 28.
    EXPECT_EQ(state.mFlags, 7u << 2);
    EXPECT_EQ(state.GetSortOrder(), 7u);
    EXPECT_EQ(state.GetSortMode(), 0u);
    for (Texture* texture : state.mTextures)
    {
        EXPECT_EQ(texture, nullptr);
    }
}

TEST(DrawableObject, SettersChangeOnlyTheirFieldThroughTheRenderState)
{
    struct Case
    {
        const char* name;
        // Each row fills one of the two member pointers and leaves the other null; the loop picks
        // the setter by which one is set.
        bool (DrawableObject::*setInt)(int32_t);
        bool (DrawableObject::*setBool)(bool);
        int32_t value;
        uint32_t expectedLowBits; // starting from sort order 0, mode 0, no flags
    };
    // Values too large for their field are cut, not refused: 17 is 10001 in binary and leaves 1 in
    // four bits, 7 is 111 and leaves 3 in two bits.
    const Case cases[] = {
        {"sort order 17 keeps its low four bits", &DrawableObject::SetSortOrder, nullptr, 17, 1u << 2},
        {"sort order 15", &DrawableObject::SetSortOrder, nullptr, 15, 15u << 2},
        {"sort mode 7 keeps its low two bits", &DrawableObject::SetSortMode, nullptr, 7, 3u},
        {"prelit", nullptr, &DrawableObject::SetPrelit, 1, 1u << 6},
        {"cast dynamic shadows", nullptr, &DrawableObject::SetStateBit7, 1, 1u << 7},
        {"cast static shadows", nullptr, &DrawableObject::SetStateBit8, 1, 1u << 8},
        {"receives dynamic shadows", nullptr, &DrawableObject::SetStateBit9, 1, 1u << 9},
        {"material unusable", nullptr, &DrawableObject::SetStateBit10, 1, 1u << 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestDrawable drawable;
        // With the high bits set and the lower fields clear, a setter that overwrites the whole
        // word loses the high bits, and one that strays into a neighbouring field leaves an extra
        // low bit.
        drawable.mState.mFlags = kHighBits;
        // The inner parentheses are required, since a call binds more tightly than the .*
        // operator.
        const bool stored = c.setInt ? (drawable.*c.setInt)(c.value) : (drawable.*c.setBool)(c.value != 0);
        EXPECT_TRUE(stored);
        EXPECT_EQ(drawable.mState.mFlags, kHighBits | c.expectedLowBits);
        if (c.setBool)
        {
            // And back off, the other bits untouched.
            EXPECT_TRUE((drawable.*c.setBool)(false));
            EXPECT_EQ(drawable.mState.mFlags, kHighBits);
        }
    }
}

TEST(DrawableObject, SettersOnAFixedStateChangeNothingAndAnswerFalse)
{
    TestDrawable drawable(true);
    // Sort order 5, stored as 20. The order, mode and bits tried below all differ from it, so a
    // write that got past the refusal would show in the last check.
    drawable.mState.mFlags = 0x5u << 2;
    EXPECT_FALSE(drawable.SetSortOrder(3));
    EXPECT_FALSE(drawable.SetSortMode(1));
    EXPECT_FALSE(drawable.SetPrelit(true));
    EXPECT_FALSE(drawable.SetStateBit7(true));
    EXPECT_FALSE(drawable.SetStateBit10(true));
    EXPECT_EQ(drawable.mState.mFlags, 0x5u << 2);
}

TEST(SortModeText, NamesCompareWithoutCaseOverTheWholeText)
{
    struct Case
    {
        const char* text;
        bool accepted;
        int32_t mode;
    };
    // "Back" and "BackToFron" would pass a comparison that stops at the end of the text,
    // "BackToFrontX" one that stops at the end of the name. " Off" shows that leading blanks are
    // not trimmed.
    const Case cases[] = {
        {"Off", true, 0},         {"FrontToBack", true, 1}, {"BackToFront", true, 2}, {"backtofront", true, 2},
        {"FRONTTOBACK", true, 1}, {"off", true, 0},         {"Back", false, 0},       {"BackToFrontX", false, 0},
        {"BackToFron", false, 0}, {"", false, 0},           {" Off", false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // No mode has the value -5, so a refused text that still wrote something, even 0, would be
        // noticed.
        int32_t mode = -5;
        EXPECT_EQ(SortModeFromText(String(c.text), mode), c.accepted);
        EXPECT_EQ(mode, c.accepted ? c.mode : -5) << "a refused text leaves the output as it was";
    }
}

TEST(SortModeText, OnlyTheThreeModesHaveAText)
{
    const char* const names[] = {"Off", "FrontToBack", "BackToFront"};
    for (int32_t mode = 0; mode < 3; ++mode)
    {
        String text;
        EXPECT_TRUE(SortModeToText(mode, text));
        EXPECT_EQ(text, String(names[mode]));
    }
    for (int32_t mode : {3, -1, 7})
    {
        SCOPED_TRACE(mode);
        String text("kept");
        EXPECT_FALSE(SortModeToText(mode, text));
        EXPECT_EQ(text, String("kept"));
    }
}

TEST(DrawableObject, TheBaseAppendsOneRecordWithItsBoundsAndNothingElse)
{
    TestDrawable first(false, Box(Vector3(1, 2, 3), Vector3(4, 5, 6)));
    TestDrawable invalid(false, Box::Empty);
    Array<DrawRecord> records;
    RenderView view;
    // Both drawables append to the same array, so the second call must add after the first record
    // and not replace it.
    first.AddToDrawList(&view, records);
    invalid.AddToDrawList(&view, records);
    ASSERT_EQ(records.GetCount(), 2);

    const DrawRecord& a = records[0];
    EXPECT_EQ(a.mDrawable, &first) << "the earlier record survives the array's growth";
    EXPECT_EQ(a.mResource, nullptr);
    EXPECT_EQ(a.mBounds.mMin, Vector3(1, 2, 3));
    EXPECT_EQ(a.mBounds.mMax, Vector3(4, 5, 6));
    EXPECT_EQ(a.mLightInfo, nullptr);
    for (void* word : a.mUserWords)
    {
        EXPECT_EQ(word, nullptr);
    }
    EXPECT_EQ(a.mClipFlags, 63u);
    // The four edges joined by OR give 0 only if each of them is 0.
    EXPECT_EQ(a.mScissor.mX0 | a.mScissor.mY0 | a.mScissor.mX1 | a.mScissor.mY1, 0);

    // Invalid bounds stay the invalid box.
    EXPECT_EQ(records[1].mDrawable, &invalid);
    EXPECT_FALSE(records[1].mBounds.IsValid());
    EXPECT_EQ(records[1].mBounds.mMin, Box::Empty.mMin);
    EXPECT_EQ(records[1].mBounds.mMax, Box::Empty.mMax);
}

TEST(DrawableObject, APartStartsWithTagZeroAndEmptyLightSlots)
{
    TestDrawable drawable;
    EXPECT_EQ(drawable.GetTag(), 0u);
    const LightingRecord& light = drawable.GetLightInfo();
    for (uint32_t ambient : light.mAmbient)
    {
        EXPECT_EQ(ambient, 0u);
    }
    for (int i = 0; i < LightingRecord::kSlotCount; ++i)
    {
        // An empty slot reads 255, not 0, so clearing the record with zeros would not give this
        // starting state.
        EXPECT_EQ(light.mLightSlots[i], 255);
        EXPECT_EQ(light.mProjectorSlots[i], 255);
    }
    // The drawable lives on the stack here, so the 16-byte boundary has to come from the alignment
    // of the types and not from an allocator.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&light) % 16, 0u);
    EXPECT_TRUE(drawable.IsVisible());
    // Squaring 1e30 in float overflows, as 1e60 is far beyond the largest float of about 3.4e38;
    // the base must answer yes all the same.
    EXPECT_TRUE(drawable.IsInVisibleRange(Vector3(1e30f, 0, 0)));
}

TEST(CacheMessages, BothAreMadeByNameAsPlainMessages)
{
    // The guards are set up before RegisterMesh and outlast the loop, so they span the
    // registration and every object made from it.
    MeshWorldStateGuard guard;
    RenderHooksGuard hooks;
    CreateFunctionGuard createFunction;
    RegisterMesh();
    for (const char* name : {"MsgPrecache", "MsgFreeCache"})
    {
        SCOPED_TRACE(name);
        ClassDescriptor* descriptor = ClassRegistry::FindClass(name);
        ASSERT_NE(descriptor, nullptr);
        EXPECT_EQ(descriptor->GetParent(), &MsgBase::StaticClassDescriptor);
        // The caller owns the new message, hence the delete at the end of the loop body.
        RuntimeTypeInfoObject* made = descriptor->Create();
        ASSERT_NE(made, nullptr);
        // Equality with the descriptor found by name shows that the object is of exactly that
        // class, not merely of a related one.
        EXPECT_EQ(made->GetClassDescriptor(), descriptor);
        EXPECT_NE(RttiCast<MsgBase>(made), nullptr);
        delete made;
    }
}
