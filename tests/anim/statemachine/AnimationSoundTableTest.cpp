/*
 * Tests the table that keeps sounds in numbered slots with a use count each. Acquire puts a sound
 * in the lowest free slot with one use, AddUse adds one, and Release takes one away and returns
 * true when that frees the slot. A slot holds one reference to its sound however many uses it has.
 * Three tests walk through fixed cases; the last applies random calls to the table and to a simple
 * model and compares the two after each step.
 */
#include "anim/statemachine/AnimationSoundTable.h"

#include "tests/anim/AnimTestSupport.h"
#include "tests/anim/AnimationFakes.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
class AnimationSoundTableTest : public ::testing::Test
{
protected:
    // The table is static and the tests expect the first Acquire to give slot 0, so each must
    // begin with it empty. As the first member, the guard is destroyed after the sound handles
    // below.
    AnimationSoundTableGuard mTable;
    Held<FakeSound> mFirst{new FakeSound()};
    Held<FakeSound> mSecond{new FakeSound()};
    Held<FakeSound> mThird{new FakeSound()};
};
} // namespace

TEST_F(AnimationSoundTableTest, ReleasingAMiddleSlotFreesItForTheNextAcquire)
{
    EXPECT_EQ(AnimationSoundTable::Acquire(mFirst.Get()), 0);
    EXPECT_EQ(AnimationSoundTable::Acquire(mSecond.Get()), 1);
    EXPECT_EQ(AnimationSoundTable::Acquire(mThird.Get()), 2);
    EXPECT_EQ(mSecond->GetReferenceCount(), 2);
    EXPECT_TRUE(AnimationSoundTable::Release(1));
    // The slot stays in the table, free and without its sound.
    EXPECT_EQ(AnimationSoundTable::GetSlotCount(), 3);
    EXPECT_TRUE(AnimationSoundTable::IsValidSlot(1));
    EXPECT_FALSE(AnimationSoundTable::IsSlotUsed(1));
    EXPECT_EQ(AnimationSoundTable::Get(1), nullptr);
    EXPECT_EQ(mSecond->GetReferenceCount(), 1);
    // The lowest free slot is taken again.
    EXPECT_EQ(AnimationSoundTable::Acquire(mThird.Get()), 1);
    EXPECT_EQ(AnimationSoundTable::Get(1), mThird.Get());
    // One for the fixture and one each for slots 1 and 2: Acquire takes a new slot even for a
    // sound already in the table.
    EXPECT_EQ(mThird->GetReferenceCount(), 3);
}

TEST_F(AnimationSoundTableTest, ReleasingTheLastUsedSlotEmptiesTheTableAndFreesItsBuffer)
{
    int32_t first = AnimationSoundTable::Acquire(mFirst.Get());
    int32_t second = AnimationSoundTable::Acquire(mSecond.Get());
    AnimationSoundTable::AddUse(second);
    // The slot has two uses, one from Acquire and one from AddUse, so the first Release only
    // lowers the count.
    EXPECT_FALSE(AnimationSoundTable::Release(second));
    EXPECT_TRUE(AnimationSoundTable::IsSlotUsed(second));
    EXPECT_TRUE(AnimationSoundTable::Release(second));
    // The free slot at the end is cut off.
    EXPECT_EQ(AnimationSoundTable::GetSlotCount(), 1);
    EXPECT_TRUE(AnimationSoundTable::Release(first));
    EXPECT_EQ(AnimationSoundTable::GetSlotCount(), 0);
    EXPECT_EQ(AnimationSoundTable::GetCapacity(), 0);
    EXPECT_EQ(mFirst->GetReferenceCount(), 1);
    EXPECT_EQ(mSecond->GetReferenceCount(), 1);
}

TEST_F(AnimationSoundTableTest, SlotsOutOfRangeAndFreeSlotsAreIgnored)
{
    AnimationSoundTable::Acquire(mFirst.Get());
    AnimationSoundTable::Acquire(mSecond.Get());
    AnimationSoundTable::Acquire(mThird.Get());
    ASSERT_TRUE(AnimationSoundTable::Release(1));
    for (int32_t slot : {-1, 3, 1000})
    {
        SCOPED_TRACE(slot);
        EXPECT_FALSE(AnimationSoundTable::IsValidSlot(slot));
        EXPECT_FALSE(AnimationSoundTable::IsSlotUsed(slot));
        EXPECT_EQ(AnimationSoundTable::Get(slot), nullptr);
        AnimationSoundTable::AddUse(slot);
        EXPECT_FALSE(AnimationSoundTable::Release(slot));
    }
    // A free slot has no use to give back: releasing it again changes nothing.
    EXPECT_FALSE(AnimationSoundTable::Release(1));
    EXPECT_FALSE(AnimationSoundTable::IsSlotUsed(1));
    EXPECT_EQ(AnimationSoundTable::Acquire(mFirst.Get()), 1);
    EXPECT_EQ(AnimationSoundTable::GetSlotCount(), 3);
}

TEST_F(AnimationSoundTableTest, RandomUseMatchesAReferenceModel)
{
    // The model: per slot the sound and the uses.
    struct Slot
    {
        FakeSound* sound;
        int uses;
    };
    std::vector<Slot> model;
    FakeSound* sounds[] = {mFirst.Get(), mSecond.Get(), mThird.Get()};
    std::mt19937 random(51u);
    int emptied = 0;
    for (int step = 0; step < 4000; ++step)
    {
        // Releases a little more often than the rest, so that the table grows and empties again.
        int action = std::uniform_int_distribution<int>(0, 4)(random);
        action = action > 2 ? 2 : action;
        // The range reaches one past each end: with three slots it is -1 to 3, so invalid slots
        // are tried as well.
        int32_t slot = std::uniform_int_distribution<int32_t>(-1, static_cast<int32_t>(model.size()))(random);
        if (action == 0)
        {
            FakeSound* sound = sounds[std::uniform_int_distribution<int>(0, 2)(random)];
            size_t expected = 0;
            // Finds the lowest free slot, or the end when none is free: uses of 1, 0, 2 give slot
            // 1.
            while (expected < model.size() && model[expected].uses != 0)
            {
                ++expected;
            }
            if (expected == model.size())
            {
                model.push_back({nullptr, 0});
            }
            model[expected] = {sound, 1};
            ASSERT_EQ(AnimationSoundTable::Acquire(sound), static_cast<int32_t>(expected));
        }
        else if (action == 1)
        {
            if (slot >= 0 && slot < static_cast<int32_t>(model.size()))
            {
                // Only the range is checked, so a free slot gets a use too: it goes from 0 to 1
                // with a null sound, and Acquire passes over it until that use is released.
                ++model[static_cast<size_t>(slot)].uses;
            }
            AnimationSoundTable::AddUse(slot);
        }
        else
        {
            bool freed = false;
            if (slot >= 0 && slot < static_cast<int32_t>(model.size()) && model[static_cast<size_t>(slot)].uses > 0)
            {
                Slot& entry = model[static_cast<size_t>(slot)];
                if (--entry.uses == 0)
                {
                    entry.sound = nullptr;
                    freed = true;
                    // Every free slot at the end is cut, not just this one: with uses 2, 0, 1,
                    // releasing slot 2 leaves one slot. Free slots in the middle stay, so the
                    // numbers of the others do not move.
                    while (!model.empty() && model.back().uses == 0)
                    {
                        model.pop_back();
                    }
                }
            }
            ASSERT_EQ(AnimationSoundTable::Release(slot), freed);
        }
        ASSERT_EQ(AnimationSoundTable::GetSlotCount(), static_cast<int>(model.size()));
        // Each sound starts at 1 for the fixture's handle; every slot holding it adds one,
        // whatever its uses.
        int references[3] = {1, 1, 1};
        for (size_t i = 0; i < model.size(); ++i)
        {
            ASSERT_EQ(AnimationSoundTable::IsSlotUsed(static_cast<int32_t>(i)), model[i].uses > 0) << "slot " << i;
            ASSERT_EQ(AnimationSoundTable::Get(static_cast<int32_t>(i)), model[i].sound) << "slot " << i;
            for (int s = 0; s < 3; ++s)
            {
                references[s] += model[i].sound == sounds[s] ? 1 : 0;
            }
        }
        for (int s = 0; s < 3; ++s)
        {
            ASSERT_EQ(sounds[s]->GetReferenceCount(), references[s]);
        }
        if (model.empty())
        {
            ASSERT_EQ(AnimationSoundTable::GetCapacity(), 0);
            ++emptied;
        }
    }
    // Makes sure the run did reach the empty table. The counter grows on each step that ends with
    // it empty, so staying empty adds to it as well.
    EXPECT_GT(emptied, 10);
}
