/*
 * Exercises a stack allocator over the scratchpad that falls back to the heap. Blocks are given
 * back in reverse order with the size they were last given, and each test must end with nothing in
 * use, which the fixture checks. ScratchArray is tested on top of it, including its move to the
 * heap when it outgrows the stack.
 */
#include "base/system/ScratchpadStack.h"

#include "host/system/GuestMemory.h"

#include <gtest/gtest.h>

namespace
{

class ScratchpadStackTest : public testing::Test
{
protected:
    void SetUp() override { ScratchpadStack::Reset(); }
    void TearDown() override { EXPECT_EQ(ScratchpadStack::GetUsed(), 0u); }
};

} // namespace

TEST_F(ScratchpadStackTest, BlocksAreRoundedAndStackedFromTheStart)
{
    // Sizes round up to 16 bytes: 1 takes 16 and 17 takes 32, so the second block starts at 16 and
    // 48 bytes are used.
    void* first = ScratchpadStack::Allocate(1);
    void* second = ScratchpadStack::Allocate(17);
    EXPECT_EQ(first, GetScratchpad());
    EXPECT_EQ(second, GetScratchpad() + 16);
    EXPECT_EQ(ScratchpadStack::GetUsed(), 48u);
    EXPECT_TRUE(ScratchpadStack::Contains(second));
    // A request for nothing gets null and takes no space, so it needs no Free.
    EXPECT_EQ(ScratchpadStack::Allocate(0), nullptr);
    ScratchpadStack::Free(second, 17);
    ScratchpadStack::Free(first, 1);
}

TEST_F(ScratchpadStackTest, WhatDoesNotFitBelowTheLimitComesFromTheHeap)
{
    void* most = ScratchpadStack::Allocate(ScratchpadStack::kLimit - 32);
    void* last = ScratchpadStack::Allocate(32);
    EXPECT_TRUE(ScratchpadStack::Contains(last));
    EXPECT_EQ(ScratchpadStack::GetUsed(), ScratchpadStack::kLimit);
    // The stack is exactly full, so even one byte goes to the heap. Free still takes it back
    // through the same call.
    void* spilled = ScratchpadStack::Allocate(1);
    EXPECT_FALSE(ScratchpadStack::Contains(spilled));
    EXPECT_TRUE(Heap::Contains(spilled));
    ScratchpadStack::Free(spilled, 1);
    ScratchpadStack::Free(last, 32);
    ScratchpadStack::Free(most, ScratchpadStack::kLimit - 32);
    // The bytes above the limit are not the stack's.
    EXPECT_FALSE(ScratchpadStack::Contains(GetScratchpad() + ScratchpadStack::kLimit));
}

TEST_F(ScratchpadStackTest, GrowingInPlaceThenOntoTheHeap)
{
    void* below = ScratchpadStack::Allocate(100);
    auto* top = static_cast<uint8_t*>(ScratchpadStack::Allocate(16));
    top[0] = 42;
    // The 100 bytes below occupy 112. As the topmost block, this one can extend without moving,
    // which gives 112 + 4000.
    EXPECT_EQ(ScratchpadStack::Grow(top, 16, 4000), top);
    EXPECT_EQ(ScratchpadStack::GetUsed(), 112u + 4000u);
    auto* moved = static_cast<uint8_t*>(ScratchpadStack::Grow(top, 4000, 20000));
    EXPECT_FALSE(ScratchpadStack::Contains(moved));
    EXPECT_EQ(moved[0], 42);
    // Its stack space was given back.
    EXPECT_EQ(ScratchpadStack::GetUsed(), 112u);
    // A block already on the heap can grow again and keeps its contents.
    moved = static_cast<uint8_t*>(ScratchpadStack::Grow(moved, 20000, 30000));
    EXPECT_EQ(moved[0], 42);
    ScratchpadStack::Free(moved, 30000);
    ScratchpadStack::Free(below, 100);
}

TEST_F(ScratchpadStackTest, ScratchArraysReleaseInReverseOrder)
{
    {
        ScratchArray<uint32_t> outer(10);
        // Declared last and so destroyed first, which is the order the stack needs. Its 3000
        // entries of 8 bytes come to 24000 bytes, too many to stay beside the outer array.
        ScratchArray<uint64_t> inner;
        for (uint64_t i = 0; i < 3000; ++i)
        {
            inner.Add(i);
        }
        // The inner array outgrew the stack and left it.
        EXPECT_FALSE(ScratchpadStack::Contains(inner.GetData()));
        EXPECT_TRUE(ScratchpadStack::Contains(outer.GetData()));
        EXPECT_EQ(inner[2999], 2999u);
        // The last element, 2999, moves into the freed place, so order is not kept.
        inner.RemoveSwap(0);
        EXPECT_EQ(inner[0], 2999u);
        EXPECT_EQ(inner.GetCount(), 2999);
    }
    EXPECT_EQ(ScratchpadStack::GetUsed(), 0u);
}

TEST_F(ScratchpadStackTest, ScratchArrayIndexesOutsideTheCountAreCaught)
{
    if (!kAssertsEnabled)
    {
        GTEST_SKIP() << "this build does not check";
    }
    // Index 1 lies within the 8 reserved entries but past the count of 1: the check is against the
    // count. The statement runs in a child process, so the parent's stack stays empty for
    // TearDown.
    EXPECT_DEATH(
        {
            ScratchArray<uint32_t> list(8);
            list.Add(1);
            list[1] = 2;
        },
        "assertion failed: index >= 0 && index < mCount");
    EXPECT_DEATH(
        {
            ScratchArray<uint32_t> list(8);
            list.RemoveSwap(0);
        },
        "assertion failed: index >= 0 && index < mCount");
}
