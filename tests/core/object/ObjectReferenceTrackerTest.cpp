/*
 * Checks the ObjectReferenceTracker, one shared table from object addresses to file names that is
 * used through static functions. SetFile enters an object or changes its name, Remove takes it
 * out, and Lookup gives an empty string for what is not there. Create and Destroy make and drop
 * the table itself, and the functions must bear its absence. Two tests make the same random
 * changes to a std::map and compare, with fixed seeds so that a failure comes back on the next
 * run.
 */
#include "core/object/ObjectReferenceTracker.h"

#include "tests/core/CoreTestSupport.h"
#include "tests/core/ObjectTestClasses.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
class ObjectReferenceTrackerTest : public ::testing::Test
{
protected:
    // The tests compare the table's whole count, so each has to begin with a table that exists and
    // is empty.
    WorldStateGuard mWorld;
};

// The tracker never reads through its keys: any address will do.
const CoreObject* FakeObject(uintptr_t address)
{
    return reinterpret_cast<const CoreObject*>(address);
}
} // namespace

TEST_F(ObjectReferenceTrackerTest, LookupOfAnObjectNeverEnteredOrWithoutTrackerIsEmpty)
{
    FxPlain object;
    EXPECT_EQ(ObjectReferenceTracker::Lookup(&object), "");
    ObjectReferenceTracker::SetFile(&object, "levels/a");
    EXPECT_EQ(ObjectReferenceTracker::Lookup(&object), "levels/a");

    // Drops the table with its entries. From here to Create the static functions have no instance
    // to work on and must do nothing.
    ObjectReferenceTracker::Destroy();
    EXPECT_EQ(ObjectReferenceTracker::GetInstance(), nullptr);
    EXPECT_EQ(ObjectReferenceTracker::Lookup(&object), "");
    ObjectReferenceTracker::SetFile(&object, "levels/b"); // nothing to enter it into
    ObjectReferenceTracker::Remove(&object);
    // The new table starts empty: neither the name from before Destroy nor the one set in between
    // comes back.
    ObjectReferenceTracker::Create();
    EXPECT_EQ(ObjectReferenceTracker::Lookup(&object), "");
}

TEST_F(ObjectReferenceTrackerTest, SettingTwiceKeepsOneEntryWithTheSecondName)
{
    FxPlain object;
    ObjectReferenceTracker::SetFile(&object, "first");
    ObjectReferenceTracker::SetFile(&object, "second");
    EXPECT_EQ(ObjectReferenceTracker::GetInstance()->GetCount(), 1);
    EXPECT_EQ(ObjectReferenceTracker::Lookup(&object), "second");
}

TEST_F(ObjectReferenceTrackerTest, DestroyingAnObjectTakesItsEntryOut)
{
    FxPlain* object = new FxPlain();
    ObjectReferenceTracker::SetFile(object, "levels/a");
    // Kept as a bare address, for comparison after the object is gone and never for access.
    const void* address = object;
    // A new object has no references, so the count goes to 1 and back to 0, and it is the Release
    // that destroys it.
    object->AddRef();
    object->Release();
    EXPECT_EQ(ObjectReferenceTracker::GetInstance()->GetCount(), 0);

    // A new object may take the old address; it is not entered until the loader enters it.
    FxPlain* next = new FxPlain();
    // The allocator decides whether the address comes back, so the check is made just in that
    // case.
    if (static_cast<const void*>(next) == address)
    {
        EXPECT_EQ(ObjectReferenceTracker::Lookup(next), "");
    }
    // Never referenced, so no Release would destroy it.
    delete next;
}

TEST_F(ObjectReferenceTrackerTest, ResetForgetsEverything)
{
    FxPlain object;
    ObjectReferenceTracker::SetFile(&object, "levels/a");
    // Empties the table but keeps the instance, unlike Destroy: GetInstance can still be used
    // below.
    ObjectReferenceTracker::Reset();
    EXPECT_EQ(ObjectReferenceTracker::Lookup(&object), "");
    EXPECT_EQ(ObjectReferenceTracker::GetInstance()->GetCount(), 0);
}

TEST_F(ObjectReferenceTrackerTest, RemovalKeepsTheOthersFindable)
{
    // Addresses whose hashes share home slots: the entries of the first of them are removed, then the rest are
    // looked up, through growths and removals in runs.
    std::map<uintptr_t, std::string> reference;
    std::mt19937 random(7);
    for (int i = 0; i < 600; ++i)
    {
        // Addresses lie 16 apart, as real objects might: a draw of 3 gives 0x10030. With 600 draws
        // from 4096 some may repeat, and then the later name replaces the earlier one in both
        // tables.
        uintptr_t address = 0x10000 + static_cast<uintptr_t>(random() % 4096) * 16;
        std::string file = "file" + std::to_string(i);
        ObjectReferenceTracker::SetFile(FakeObject(address), file.c_str());
        reference[address] = file;
    }
    // Compared with the map's size and not with 600, since repeated addresses share an entry.
    ASSERT_EQ(ObjectReferenceTracker::GetInstance()->GetCount(), static_cast<int>(reference.size()));
    int step = 0;
    for (auto it = reference.begin(); it != reference.end();)
    {
        // Takes out the entries 0, 3, 6 and so on in address order, about a third of them, and
        // leaves their neighbours in place.
        if (step++ % 3 != 0)
        {
            ++it;
            continue;
        }
        // Must come before the erase, which ends the life of the key read here.
        ObjectReferenceTracker::Remove(FakeObject(it->first));
        it = reference.erase(it);
    }
    // Below the range entered above, so it cannot be in the table, and the count must not move.
    ObjectReferenceTracker::Remove(FakeObject(0x8)); // never entered
    EXPECT_EQ(ObjectReferenceTracker::GetInstance()->GetCount(), static_cast<int>(reference.size()));
    for (const auto& [address, file] : reference)
    {
        EXPECT_EQ(ObjectReferenceTracker::Lookup(FakeObject(address)), file.c_str()) << std::hex << address;
    }
}

TEST_F(ObjectReferenceTrackerTest, KeyHashIsTheIntegerHashOfTheAddress)
{
    // The address fits into 32 bits, so this key holds all of it.
    uint32_t key = 0x12345670;
    EXPECT_EQ(ObjectReferenceTracker::HashObject(FakeObject(0x12345670)), HashObjectAddress(&key));
}

TEST_F(ObjectReferenceTrackerTest, EntriesOfOneHomeSlotStayFindableWhenTheFirstGoes)
{
    // Three entries fill a table of four slots to 75 percent: all three share a home slot there.
    std::vector<uintptr_t> addresses;
    for (uintptr_t address = 0x1000; addresses.size() < 3; address += 16)
    {
        // In a table of four slots the low two bits of the hash choose the home slot. Hashes such
        // as 5, 9 and 13 all give 1 and so collide.
        if ((ObjectReferenceTracker::HashObject(FakeObject(address)) & 3) == 1)
        {
            addresses.push_back(address);
        }
    }
    for (size_t i = 0; i < addresses.size(); ++i)
    {
        ObjectReferenceTracker::SetFile(FakeObject(addresses[i]), String(static_cast<int>(i)));
    }
    // The other two found their home slot taken and were placed elsewhere. A lookup must still
    // reach them once that slot is free.
    ObjectReferenceTracker::Remove(FakeObject(addresses[0]));
    EXPECT_EQ(ObjectReferenceTracker::Lookup(FakeObject(addresses[0])), "");
    EXPECT_EQ(ObjectReferenceTracker::Lookup(FakeObject(addresses[1])), "1");
    EXPECT_EQ(ObjectReferenceTracker::Lookup(FakeObject(addresses[2])), "2");
}

TEST_F(ObjectReferenceTrackerTest, EachEntryKeepsItsFileNameThroughRandomChanges)
{
    // Entries share names, change them and go, so names fall out of use and come back.
    const char* names[] = {"levels/a", "levels/b", "LEVELS/A", "menus/main", ""};
    std::map<uintptr_t, std::string> reference;
    std::mt19937 random(3);
    for (int step = 0; step < 5000; ++step)
    {
        SCOPED_TRACE(step);
        // Just 64 addresses for 5000 steps, so the same ones are entered, renamed and removed
        // again and again.
        uintptr_t address = 0x20000 + static_cast<uintptr_t>(random() % 64) * 16;
        if (random() % 3 == 0)
        {
            // The address may not be there at all. Then both this and the erase do nothing, and
            // the counts still agree.
            ObjectReferenceTracker::Remove(FakeObject(address));
            reference.erase(address);
        }
        else
        {
            // Two of the names differ in case alone. An object entered with the empty name still
            // counts as an entry, although Lookup answers the same as for a missing one.
            const char* name = names[random() % std::size(names)];
            ObjectReferenceTracker::SetFile(FakeObject(address), name);
            reference[address] = name;
        }
        ASSERT_EQ(ObjectReferenceTracker::GetInstance()->GetCount(), static_cast<int>(reference.size()));
        // Looks at all 64 addresses after each step, so a change that harms another entry shows at
        // the step that made it.
        for (uintptr_t other = 0x20000; other < 0x20000 + 64 * 16; other += 16)
        {
            auto found = reference.find(other);
            ASSERT_EQ(ObjectReferenceTracker::Lookup(FakeObject(other)),
                      found != reference.end() ? found->second.c_str() : "")
                << std::hex << other;
        }
    }
}
