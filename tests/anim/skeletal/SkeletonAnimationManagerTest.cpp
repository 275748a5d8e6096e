/*
 * Exercises the manager's store of track records, where equal contents share one copy. Helpers
 * build records byte by byte, and Share plays the loader: it looks for an equal record first and
 * otherwise allocates, copies and enters a new one. The tests then read the counts of pages, large
 * blocks, slots and shared tracks, and finally compare the store with a plain map under random
 * input.
 */
#include "anim/skeletal/SkeletonAnimationManager.h"

#include "anim/skeletal/KeyTrack.h"
#include "tests/anim/skeletal/SkeletalTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <string>

namespace
{
// A 10-byte transform record: one packed quaternion and one 10/10/10 translation, with the given words.
std::string SmallRecord(uint32_t rotation, uint32_t translation, uint8_t headerB = 0x0c)
{
    // Two header bytes and two words make the 10 bytes. Words go in lowest byte first: 0x12345678
    // becomes 78 56 34 12.
    std::string bytes;
    bytes += static_cast<char>(5 << 3);
    bytes += static_cast<char>(headerB);
    for (uint32_t word : {rotation, translation})
    {
        for (int i = 0; i < 4; ++i)
        {
            bytes += static_cast<char>(word >> (8 * i));
        }
    }
    return bytes;
}

// A record of 16-bit times and quantised quaternion keys, 8 + 10 n bytes.
std::string KeyedRecord(int n)
{
    std::string bytes;
    bytes += static_cast<char>(1 | 2 << 3);
    bytes += static_cast<char>(1 << 3);
    // The key count is split, the low seven bits here and the rest in the next byte. For 900 these
    // are 4, stored as 0x84, and 7, as 7 x 128 + 4 = 900.
    bytes += static_cast<char>(0x80 | (n & 127));
    bytes += static_cast<char>(n >> 7);
    bytes += std::string(4 + 10 * static_cast<size_t>(n), '\x11');
    return bytes;
}

const uint8_t* Bytes(const std::string& record)
{
    return reinterpret_cast<const uint8_t*>(record.data());
}

// The loader's side: an equal stored record, else a stored copy entered for the next loads.
const uint8_t* Share(SkeletonAnimationManager& manager, const std::string& record)
{
    // The search gets no length, so the record's own header must tell its size.
    if (const uint8_t* stored = manager.FindSharedTrack(Bytes(record)))
    {
        return stored;
    }
    uint8_t* copy = manager.AllocateTrackMemory(static_cast<uint32_t>(record.size()));
    EXPECT_NE(copy, nullptr);
    // The bytes go in before the record is entered, because entries are found by their content.
    std::memcpy(copy, record.data(), record.size());
    manager.AddSharedTrack(copy);
    return copy;
}

class SkeletonAnimationManagerTest : public ::testing::Test
{
protected:
    // Declared before the manager, so it is constructed first and destroyed last.
    AnimObjectStateGuard mWorld;
    Held<SkeletonAnimationManager> mManager{new SkeletonAnimationManager()};
};
} // namespace

TEST_F(SkeletonAnimationManagerTest, AByteIdenticalTrackIsStoredOnce)
{
    std::string first = SmallRecord(0x12345678u, 0x0abcdef0u);
    // A separate string with its own buffer: a match must come from the bytes, not the address.
    std::string second = first;
    const uint8_t* a = Share(*mManager.Get(), first);
    const uint8_t* b = Share(*mManager.Get(), second);
    EXPECT_EQ(a, b);
    ASSERT_EQ(mManager->GetPageCount(), 1);
    EXPECT_EQ(mManager->GetPageRecordCount(0), 1);
    EXPECT_EQ(mManager->GetSharedTrackCount(), 1);

    // A spare bit of the header still tells records apart.
    const uint8_t* c = Share(*mManager.Get(), SmallRecord(0x12345678u, 0x0abcdef0u, 0x2c));
    EXPECT_NE(c, a);
    EXPECT_EQ(mManager->GetPageRecordCount(0), 2);
    EXPECT_EQ(c, a + first.size()) << "records are packed one after another in the page";
}

TEST_F(SkeletonAnimationManagerTest, LargeRecordsGetBlocksOfTheirOwnAndFullPagesANewOne)
{
    std::string large = KeyedRecord(900);
    ASSERT_EQ(KeyTrack::GetSize(Bytes(large)), 9008u);
    Share(*mManager.Get(), large);
    EXPECT_EQ(mManager->GetLargeBlockCount(), 1);
    EXPECT_EQ(mManager->GetPageCount(), 0);

    std::string big = KeyedRecord(700); // 7008 bytes: a page each, as two do not fit in one
    Share(*mManager.Get(), big);
    std::string other = big;
    // One changed byte keeps this record from being shared with the first, which would leave a
    // single page.
    other.back() = '\x22';
    Share(*mManager.Get(), other);
    EXPECT_EQ(mManager->GetPageCount(), 2);
    Share(*mManager.Get(), SmallRecord(1, 2));
    EXPECT_EQ(mManager->GetPageRecordCount(0), 2) << "a small record fills the first page with room";
}

TEST_F(SkeletonAnimationManagerTest, TheSetDoublesAtEightyPercent)
{
    EXPECT_EQ(mManager->GetSlotCapacity(), 2);
    Share(*mManager.Get(), SmallRecord(1, 1));
    // One record in two slots is 1 x 100 / 2 = 50, still below 80.
    EXPECT_EQ(mManager->GetSlotCapacity(), 2);
    Share(*mManager.Get(), SmallRecord(2, 2));
    EXPECT_EQ(mManager->GetSlotCapacity(), 4) << "2 x 100 / 2 reaches 80";
}

TEST_F(SkeletonAnimationManagerTest, RemovingAllObjectsEmptiesTheStore)
{
    std::string record = SmallRecord(7, 8);
    for (uint32_t i = 0; i < 5; ++i)
    {
        Share(*mManager.Get(), SmallRecord(i, i));
    }
    Share(*mManager.Get(), record);
    Share(*mManager.Get(), KeyedRecord(900));
    mManager->RemoveAllObjects();
    EXPECT_EQ(mManager->FindSharedTrack(Bytes(record)), nullptr);
    EXPECT_EQ(mManager->GetSlotCapacity(), 2);
    EXPECT_EQ(mManager->GetLargeBlockCount(), 0);
    EXPECT_EQ(mManager->GetPageCount(), 0);
    Share(*mManager.Get(), record);
    EXPECT_EQ(mManager->GetPageCount(), 1) << "the next small record opens a new page";
}

// Random records from a small pool, shared as loads would: each distinct content is stored once and always found, as a
// map from content to the first stored copy says.
TEST_F(SkeletonAnimationManagerTest, SharingMatchesAReferenceModel)
{
    std::mt19937 random(2024);
    // 41 values for each word give 1681 possible small records for about 2570 draws, so repeats
    // are certain.
    std::uniform_int_distribution<uint32_t> word(0, 40);
    std::uniform_int_distribution<int> keys(1, 60);
    std::map<std::string, const uint8_t*> model;
    for (int step = 0; step < 3000; ++step)
    {
        std::string record = (step % 7 == 0) ? KeyedRecord(keys(random)) : SmallRecord(word(random), word(random));
        if (step % 7 == 0)
        {
            record.back() = static_cast<char>(word(random));
        }
        const uint8_t* stored = Share(*mManager.Get(), record);
        // For a content seen before, emplace leaves the entry as it was, so the comparison is with
        // the first stored copy.
        auto [entry, inserted] = model.emplace(record, stored);
        ASSERT_EQ(stored, entry->second) << step;
        ASSERT_EQ(std::memcmp(stored, record.data(), record.size()), 0);
        ASSERT_EQ(mManager->GetSharedTrackCount(), static_cast<int>(model.size()));
    }
    // Looks each record up again after all the growth of the set: its address must still be the
    // one first returned.
    for (const auto& [record, stored] : model)
    {
        ASSERT_EQ(mManager->FindSharedTrack(Bytes(record)), stored);
    }
}
