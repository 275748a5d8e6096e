/*
 * Checks an open-addressing hash map down to the slot in which each entry lies. An entry's tag is
 * its key's hash with the top bit set, and the low bits name the home slot; on a collision the
 * entry goes into a following slot, wrapping round the end. Runs stay sorted by home slot and,
 * within one home, by insertion, so layouts can be written out by hand. TestKey lets a test choose
 * the hash, Layout and Slots turn table and expectation into comparable vectors, and ExpectOrdered
 * checks the same rules when random changes make the layout unpredictable.
 */
#include "base/containers/HashMap.h"
#include "base/containers/String.h"

#include <gtest/gtest.h>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
// A key whose hash the test chooses, so that home slots and whole-hash collisions are under control.
struct TestKey
{
    uint32_t hash;
    int id;

    uint32_t GetHash() const { return hash; }
    // Keys may share a whole hash and still differ by id, so the map has to compare keys and
    // cannot stop at the tag.
    bool operator==(const TestKey& other) const { return hash == other.hash && id == other.id; }
};

using TestMap = HashMap<TestKey, int, HashKeyCached>;

// Slot -> key id, -1 for a free slot.
std::vector<int> Layout(const TestMap& map)
{
    std::vector<int> layout;
    for (int slot = 0; slot < map.GetCapacity(); ++slot)
    {
        const TestMap::Entry* entry = map.GetSlotEntry(slot);
        layout.push_back(entry ? entry->GetKey().id : -1);
    }
    return layout;
}

// Builds the layout from the slots of the given ids.
std::vector<int> Slots(int capacity, std::initializer_list<std::pair<int, int>> idAtSlot)
{
    std::vector<int> layout(static_cast<size_t>(capacity), -1);
    for (auto [id, slot] : idAtSlot)
    {
        layout[static_cast<size_t>(slot)] = id;
    }
    return layout;
}

void Insert(TestMap& map, std::initializer_list<TestKey> keys)
{
    for (const TestKey& key : keys)
    {
        // The value id * 10 is what ExpectFindsAll looks for. A failed ASSERT returns from this
        // helper only, not from the calling test.
        ASSERT_NE(map.Insert(key, key.id * 10), nullptr) << key.id;
    }
}

void ExpectFindsAll(const TestMap& map, std::initializer_list<TestKey> keys)
{
    for (const TestKey& key : keys)
    {
        const int* value = map.Find(key);
        ASSERT_NE(value, nullptr) << key.id;
        EXPECT_EQ(*value, key.id * 10);
    }
}

// Checks what fixes the whole layout: every entry is reached from its home slot through occupied slots, the entries of
// a run are ordered by home slot (counting across the end of the block), and entries of one home slot are in the
// order they were inserted.
void ExpectOrdered(const TestMap& map, const std::unordered_map<int, int>& insertedAt)
{
    uint32_t mask = static_cast<uint32_t>(map.GetCapacity()) - 1;
    int used = 0;
    for (uint32_t slot = 0; slot <= mask; ++slot)
    {
        const TestMap::Entry* entry = map.GetSlotEntry(static_cast<int>(slot));
        if (!entry)
        {
            continue;
        }
        ++used;
        ASSERT_EQ(entry->GetTag(), entry->GetKey().hash | 0x80000000u);
        // Unsigned subtraction under the mask counts steps across the end as well: with 16 slots,
        // an entry of home 14 in slot 1 is (1 - 14) & 15 = 3 steps away. The tag's top bit lies
        // outside the mask.
        uint32_t distance = (slot - entry->GetTag()) & mask;
        if (distance == 0)
        {
            continue;
        }
        const TestMap::Entry* previous = map.GetSlotEntry(static_cast<int>((slot - 1) & mask));
        ASSERT_NE(previous, nullptr) << "gap before slot " << slot;
        uint32_t previousDistance = (slot - 1 - previous->GetTag()) & mask;
        // A home slot is slot minus distance, so this says that the previous entry's home is not
        // later than this one's. It also makes the run reach back to the home slot, as each step
        // back lowers the distance by at most one.
        ASSERT_GE(previousDistance + 1, distance) << "slot " << slot << " follows a later home slot";
        if (previousDistance + 1 == distance)
        {
            ASSERT_LT(insertedAt.at(previous->GetKey().id), insertedAt.at(entry->GetKey().id))
                << "same home slot out of insertion order at slot " << slot;
        }
    }
    ASSERT_EQ(used, map.GetCount());
}

// A value with a heap payload that counts live instances and notices double destruction.
class Counted
{
public:
    static inline int sLive = 0;

    explicit Counted(int value) : mValue(new int(value)) { ++sLive; }
    Counted(const Counted& other) : mValue(new int(*other.mValue)) { ++sLive; }
    Counted(Counted&& other) noexcept : mValue(other.mValue)
    {
        other.mValue = nullptr;
        ++sLive;
    }
    // Without assignment the map can only move a value by constructing it in the new slot and
    // destroying the old one.
    Counted& operator=(const Counted&) = delete;
    ~Counted()
    {
        EXPECT_EQ(mAlive, kAlive) << "destroyed twice";
        mAlive = 0;
        delete mValue;
        --sLive;
    }

    int Get() const { return mValue ? *mValue : -1; }

private:
    static constexpr uint32_t kAlive = 0xa11fe;
    uint32_t mAlive = kAlive;
    int* mValue;
};

uint32_t HashText(const std::string& text)
{
    return HashBytes(text.data(), static_cast<int>(text.size()), 0);
}

uint32_t TimesThree(uint32_t key)
{
    return key * 3;
}
} // namespace

TEST(HashMap, PoliciesMakeTheTag)
{
    HashMap<uint32_t, int> ids(16);
    uint32_t id = 0x12345678;
    ids.Insert(id, 1);
    uint32_t tag = HashBytes(&id, 4, 0) | 0x80000000u;
    EXPECT_EQ(ids.GetSlot(id), static_cast<int>(tag & 15));
    EXPECT_EQ(ids.GetSlotEntry(ids.GetSlot(id))->GetTag(), tag);

    struct Pair
    {
        uint32_t first;
        uint32_t second;
    };
    // Pair has no hash and no operator== of its own; the default policy hashes its 8 bytes, which
    // are all key data because two uint32_t leave no padding.
    HashMap<Pair, int> pairs(16);
    Pair pair{7, 9};
    pairs.Insert(pair, 2);
    EXPECT_EQ(pairs.GetSlotEntry(pairs.GetSlot(pair))->GetTag(), HashBytes(&pair, 8, 0) | 0x80000000u);
    EXPECT_EQ(pairs.Find(Pair{9, 7}), nullptr);

    HashMap<uint32_t, int, HashKeyFunction<&TimesThree>> integers(16);
    integers.Insert(5, 3);
    EXPECT_EQ(integers.GetSlot(5), 15);
    EXPECT_EQ(integers.GetSlotEntry(15)->GetTag(), 0x8000000fu);
}

TEST(HashMap, StringKeysUseTheCachedHash)
{
    // Starts at two slots, so the seven insertions also carry the names through three growths, to
    // 4, 8 and 16 slots.
    HashMap<String, int, HashKeyCached> names(2, 80);
    const char* texts[] = {"cdrom0:", "appdir:", "source:", "cache:", "mc0:", "mc1:", "host0:"};
    for (int i = 0; i < 7; ++i)
    {
        ASSERT_NE(names.Insert(String(texts[i]), i), nullptr);
    }
    for (int i = 0; i < 7; ++i)
    {
        String name(texts[i]);
        int slot = names.GetSlot(name);
        ASSERT_GE(slot, 0) << texts[i];
        EXPECT_EQ(names.GetSlotEntry(slot)->GetTag(), static_cast<uint32_t>(name.GetHash()) | 0x80000000u);
        EXPECT_EQ(*names.Find(name), i);
    }
    EXPECT_EQ(names.Find(String("CDROM0:")), nullptr); // the comparison is the key's own: case matters
    ASSERT_TRUE(names.Remove(String("appdir:")));
    EXPECT_EQ(names.Find(String("appdir:")), nullptr);
    EXPECT_EQ(names.GetCount(), 6);
}

TEST(HashMap, KeysOfOneHomeSlotRunAcrossTheEndOfTheBlock)
{
    // 80 percent of 16 is 12.8, so the 12 keys of this test stay below the growing point.
    TestMap map(16, 80);
    for (int i = 0; i < 11; ++i)
    {
        // Different hashes with the same home slot, and whole-hash collisions.
        Insert(map, {TestKey{13u + 16u * static_cast<uint32_t>(i % 4), i}});
    }
    // A key homed at slot 0 passes the entries that wrapped around and goes behind them.
    Insert(map, {TestKey{0, 100}});
    EXPECT_EQ(map.GetCapacity(), 16);
    EXPECT_EQ(Layout(map), (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10, 100, -1, -1, -1, -1, 0, 1, 2}));
    for (int i = 0; i < 11; ++i)
    {
        EXPECT_EQ(map.GetSlot(TestKey{13u + 16u * static_cast<uint32_t>(i % 4), i}), (13 + i) & 15) << i;
    }
    EXPECT_EQ(map.Find(TestKey{13, 1}), nullptr); // same home, same hash as key 0, other key
    EXPECT_EQ(map.Find(TestKey{14, 1}), nullptr);
}

// The entries of a run stay ordered by home slot also where the run wraps: a key homed at the last slot goes in front
// of the entries homed at slot 0, so that a later removal cannot strand it behind a free slot.
TEST(HashMap, WrappedRunKeepsHomeOrder)
{
    TestMap map(16, 80);
    TestKey a{14, 1}, b{14, 2}, c{0, 3}, d{15, 4}, e{15, 5};
    // b already holds slot 15, the home of d, so d takes slot 0 and pushes c on to slot 1.
    Insert(map, {a, b, c, d});
    EXPECT_EQ(Layout(map), Slots(16, {{1, 14}, {2, 15}, {4, 0}, {3, 1}}));
    // The gap in slot 15 is closed: d returns to its home slot and c to slot 0.
    ASSERT_TRUE(map.Remove(b));
    EXPECT_EQ(Layout(map), Slots(16, {{1, 14}, {4, 15}, {3, 0}}));
    ExpectFindsAll(map, {a, c, d});
    Insert(map, {e});
    EXPECT_EQ(Layout(map), Slots(16, {{1, 14}, {4, 15}, {5, 0}, {3, 1}}));
    ExpectFindsAll(map, {a, c, d, e});
}

TEST(HashMap, GrowsWhenTheInsertionReachesTheLoadLimit)
{
    struct Case
    {
        int capacity;
        uint16_t maxLoadPercent;
        int growingInsertion;
    };
    // The insertion that brings the count to maxLoadPercent of the capacity doubles the table. For
    // 8 slots at 80 percent, 6 keys are 75 percent and the 7th makes 87.5; at 75 percent the 6th
    // already meets the limit. Even at 100 percent the 16th key grows the table of 16, so it does
    // not stay completely full.
    for (Case c : {Case{8, 80, 7}, Case{8, 75, 6}, Case{2, 80, 2}, Case{16, 100, 16}, Case{4, 50, 2}, Case{1, 80, 1}})
    {
        TestMap map(c.capacity, c.maxLoadPercent);
        for (int i = 1; i <= c.growingInsertion; ++i)
        {
            ASSERT_EQ(map.GetCapacity(), c.capacity);
            Insert(map, {TestKey{static_cast<uint32_t>(i * 5), i}});
        }
        EXPECT_EQ(map.GetCapacity(), c.capacity * 2) << c.capacity << " at " << c.maxLoadPercent << "%";
        for (int i = 1; i <= c.growingInsertion; ++i)
        {
            EXPECT_NE(map.Find(TestKey{static_cast<uint32_t>(i * 5), i}), nullptr);
        }
    }
}

// Growth puts the wrapped entries behind the old end, then moves every entry to its place for the new mask; entries
// that keep their home slot keep their order.
TEST(HashMap, GrowthPlacesEntriesForTheNewMask)
{
    TestMap map(8, 80);
    TestKey a{6, 1}, b{14, 2}, c{7, 3}, d{15, 4}, e{22, 5}, f{0, 6}, g{3, 7};
    // Under mask 7 the homes are 6, 6, 7, 7, 6 and 0. e comes fifth but goes in right behind b, in
    // slot 0, pushing c and d on to slots 1 and 2.
    Insert(map, {a, b, c, d, e, f});
    EXPECT_EQ(Layout(map), (std::vector<int>{5, 3, 4, 6, -1, -1, 1, 2}));
    int* stored = map.FindOrInsert(g, 70); // g moves from slot 4 to slot 3 as the table grows
    ASSERT_EQ(map.GetCapacity(), 16);
    EXPECT_EQ(stored, map.Find(g));
    EXPECT_EQ(*stored, 70);
    // Under mask 15 the hashes 14 and 15 get home slots of their own, while 22 still shares slot 6
    // with a. So e takes slot 7, and c, whose home that is, lies in slot 8.
    EXPECT_EQ(Layout(map), Slots(16, {{6, 0}, {7, 3}, {1, 6}, {5, 7}, {3, 8}, {2, 14}, {4, 15}}));
    ExpectFindsAll(map, {a, b, c, d, e, f, g});

    // A run that still wraps under the new mask.
    TestMap wrapping(4, 80);
    TestKey p{3, 1}, q{7, 2}, r{7, 3}, s{2, 4};
    Insert(wrapping, {p, q, s});
    EXPECT_EQ(Layout(wrapping), (std::vector<int>{2, -1, 4, 1}));
    // The fourth key passes 80 percent of 4 slots. q and r both have home slot 7 under the new
    // mask, so r wraps round to slot 0.
    Insert(wrapping, {r});
    ASSERT_EQ(wrapping.GetCapacity(), 8);
    EXPECT_EQ(Layout(wrapping), Slots(8, {{3, 0}, {4, 2}, {1, 3}, {2, 7}}));
}

TEST(HashMap, RemovingTheFirstOfOneHomeSlot)
{
    TestMap map(16, 80);
    TestKey k1{5, 1}, k2{21, 2}, k3{5, 3}, x{6, 4}, y{9, 5};
    Insert(map, {k1, k2, k3, x, y});
    EXPECT_EQ(Layout(map), Slots(16, {{1, 5}, {2, 6}, {3, 7}, {4, 8}, {5, 9}}));
    // k2, k3 and x each move one slot back. y lies in its own home slot, 9, and ends the shift: in
    // slot 8 it would be in front of the place where its search starts.
    ASSERT_TRUE(map.Remove(k1));
    EXPECT_FALSE(map.Remove(k1));
    EXPECT_EQ(map.GetCount(), 4);
    EXPECT_EQ(Layout(map), Slots(16, {{2, 5}, {3, 6}, {4, 7}, {5, 9}}));
    ExpectFindsAll(map, {k2, k3, x, y});
    EXPECT_EQ(map.Find(k1), nullptr);
    // Coming back, k1 is the newest of its home slot and goes behind k3, ahead of x.
    Insert(map, {k1});
    EXPECT_EQ(Layout(map), Slots(16, {{2, 5}, {3, 6}, {1, 7}, {4, 8}, {5, 9}}));
    ExpectFindsAll(map, {k1, k2, k3, x, y});
}

TEST(HashMap, RemovingInsideAWrappedRun)
{
    TestKey a{14, 1}, b{14, 2}, c{14, 3}, d{14, 4}, e{1, 5}, f{3, 6};
    struct Case
    {
        TestKey removed;
        std::vector<int> layout;
    };
    // a to d share home slot 14 and fill 14, 15, 0 and 1; e, homed at 1, is pushed to 2, and f is
    // at home in 3. Removing one of a to d brings e back to slot 1, while f never moves.
    const Case cases[] = {
        {a, Slots(16, {{2, 14}, {3, 15}, {4, 0}, {5, 1}, {6, 3}})},
        {b, Slots(16, {{1, 14}, {3, 15}, {4, 0}, {5, 1}, {6, 3}})},
        {c, Slots(16, {{1, 14}, {2, 15}, {4, 0}, {5, 1}, {6, 3}})},
        {d, Slots(16, {{1, 14}, {2, 15}, {3, 0}, {5, 1}, {6, 3}})},
        {e, Slots(16, {{1, 14}, {2, 15}, {3, 0}, {4, 1}, {6, 3}})},
        {f, Slots(16, {{1, 14}, {2, 15}, {3, 0}, {4, 1}, {5, 2}})},
    };
    for (const Case& testCase : cases)
    {
        TestMap map(16, 80);
        Insert(map, {a, b, c, d, e, f});
        ASSERT_EQ(Layout(map), Slots(16, {{1, 14}, {2, 15}, {3, 0}, {4, 1}, {5, 2}, {6, 3}}));
        ASSERT_TRUE(map.Remove(testCase.removed));
        EXPECT_EQ(Layout(map), testCase.layout) << "removed " << testCase.removed.id;
        for (const TestKey& key : {a, b, c, d, e, f})
        {
            EXPECT_EQ(map.Contains(key), !(key == testCase.removed)) << key.id;
        }
    }
}

TEST(HashMap, InsertFindOrInsertIterationAndClear)
{
    TestMap map(8, 80);
    TestKey key{3, 1};
    EXPECT_EQ(map.Find(key), nullptr); // nothing allocated yet
    EXPECT_FALSE(map.Remove(key));
    EXPECT_EQ(map.begin(), map.end());

    int* value = map.Insert(key, 10);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, 10);
    EXPECT_EQ(map.Insert(key, 11), nullptr);
    EXPECT_EQ(*map.Find(key), 10);

    bool inserted = true;
    EXPECT_EQ(*map.FindOrInsert(key, 12, &inserted), 10);
    EXPECT_FALSE(inserted);
    for (int i = 2; i <= 7; ++i) // the last one grows the table; the pointer is to the moved entry
    {
        int* added = map.FindOrInsert(TestKey{static_cast<uint32_t>(i * 7), i}, i * 10, &inserted);
        EXPECT_TRUE(inserted);
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(*added, i * 10);
        EXPECT_EQ(added, map.Find(TestKey{static_cast<uint32_t>(i * 7), i}));
    }
    EXPECT_EQ(map.GetCapacity(), 16);

    std::vector<int> visited;
    for (TestMap::Entry& entry : map)
    {
        visited.push_back(entry.GetKey().id);
        // Writes through the iterator's reference, so key 2 must read 20 + 1 = 21 below.
        entry.GetValue() += 1;
    }
    std::vector<int> layout = Layout(map);
    std::erase(layout, -1);
    EXPECT_EQ(visited, layout); // slot order
    EXPECT_EQ(*map.Find(TestKey{14, 2}), 21);

    map.Clear();
    EXPECT_EQ(map.GetCount(), 0);
    EXPECT_EQ(map.GetCapacity(), 16);
    EXPECT_EQ(map.Find(key), nullptr);
    const TestMap& constant = map;
    EXPECT_EQ(constant.begin(), constant.end());
    Insert(map, {key});
    EXPECT_EQ(*constant.Find(key), 10);
}

TEST(HashMap, KeyOrValueFromTheTableItself)
{
    // Key i holds i + 1, the next key to insert, so the entries form a chain and each key argument
    // is a reference to a value in the table. Read only after the shift or growth, it could name
    // another entry's value or freed memory.
    HashMap<uint32_t, uint32_t> map(2, 80);
    map.Insert(0, 1);
    for (uint32_t i = 0; i < 100; ++i)
    {
        // The arguments refer into the block that the insertion shifts and grows.
        const uint32_t& next = *map.Find(i);
        ASSERT_NE(map.Insert(next, next + 1), nullptr);
    }
    for (uint32_t i = 0; i <= 100; ++i)
    {
        ASSERT_NE(map.Find(i), nullptr);
        EXPECT_EQ(*map.Find(i), i + 1);
    }
}

TEST(HashMap, AgreesWithAReferenceUnderRandomChanges)
{
    struct Scheme
    {
        const char* name;
        uint32_t (*hash)(int id);
        int capacity;
        uint16_t maxLoadPercent;
    };
    // In "five hashes" 32 ids share each whole hash, so only the key comparison tells them apart.
    // In "homes at the end" the low bits count down from all ones, so runs wrap. In "few low bits"
    // the id enters from bit 12 up, which leaves three home slots although the whole hashes
    // differ.
    const Scheme schemes[] = {
        {"spread", [](int id) { return HashBytes(&id, 4, 0); }, 2, 80},
        {"five hashes", [](int id) { return static_cast<uint32_t>(id % 5) * 0x01000001u; }, 1, 80},
        {"homes at the end", [](int id) { return 0x7fffffffu - static_cast<uint32_t>(id % 9); }, 4, 100},
        {"few low bits", [](int id) { return static_cast<uint32_t>(id % 3) + (static_cast<uint32_t>(id) << 12); }, 2,
         50},
    };
    for (const Scheme& scheme : schemes)
    {
        SCOPED_TRACE(scheme.name);
        std::mt19937 random(1234);
        TestMap map(scheme.capacity, scheme.maxLoadPercent);
        std::unordered_map<int, int> reference;
        // A removed id leaves an old number here, which does not matter: ExpectOrdered looks up
        // only ids in the table, and a new insertion overwrites the number.
        std::unordered_map<int, int> insertedAt;
        int serial = 0;
        for (int step = 0; step < 3000; ++step)
        {
            int id = static_cast<int>(random() % 160);
            TestKey key{scheme.hash(id), id};
            int action = static_cast<int>(random() % 10);
            if (action < 5)
            {
                bool present = reference.count(id) != 0;
                int* stored = map.Insert(key, step);
                ASSERT_EQ(stored == nullptr, present) << "step " << step;
                if (!present)
                {
                    reference[id] = step;
                    insertedAt[id] = serial++;
                }
            }
            else if (action < 6)
            {
                bool inserted = false;
                int* stored = map.FindOrInsert(key, step, &inserted);
                ASSERT_EQ(inserted, reference.count(id) == 0);
                if (inserted)
                {
                    reference[id] = step;
                    insertedAt[id] = serial++;
                }
                ASSERT_EQ(*stored, reference[id]);
            }
            else
            {
                ASSERT_EQ(map.Remove(key), reference.erase(id) == 1) << "step " << step;
            }
            ASSERT_EQ(map.GetCount(), static_cast<int>(reference.size()));
            // All 160 ids are looked up after each step, so a change that hides or alters some
            // other entry fails at once.
            for (int other = 0; other < 160; ++other)
            {
                const int* found = map.Find(TestKey{scheme.hash(other), other});
                auto expected = reference.find(other);
                if (expected == reference.end())
                {
                    ASSERT_EQ(found, nullptr) << "step " << step << " key " << other;
                }
                else
                {
                    ASSERT_NE(found, nullptr) << "step " << step << " key " << other;
                    ASSERT_EQ(*found, expected->second);
                }
            }
            ExpectOrdered(map, insertedAt);
            // An ASSERT that fails inside ExpectOrdered leaves only that function, so the loop has
            // to stop here.
            if (HasFatalFailure())
            {
                FAIL() << "step " << step;
            }
        }
    }
}

TEST(HashMap, NonTrivialKeysAndValuesAreMovedAndDestroyedOnce)
{
    Counted::sLive = 0;
    {
        // Short strings live inside the string object, so a bytewise move of one would leave it pointing at the slot
        // it came from.
        HashMap<std::string, Counted, HashKeyFunction<&HashText>> map(2, 80);
        for (int i = 0; i < 200; ++i)
        {
            ASSERT_NE(map.Insert(std::to_string(i), Counted(i)), nullptr);
        }
        EXPECT_EQ(Counted::sLive, 200);
        for (int i = 0; i < 200; i += 2)
        {
            ASSERT_TRUE(map.Remove(std::to_string(i)));
        }
        EXPECT_EQ(Counted::sLive, 100);
        // The refused value is a temporary and dies with the statement, so the count stays at 100.
        EXPECT_EQ(map.Insert("1", Counted(-1)), nullptr);
        EXPECT_EQ(Counted::sLive, 100);
        for (int i = 0; i < 200; ++i)
        {
            const Counted* value = map.Find(std::to_string(i));
            if (i % 2)
            {
                ASSERT_NE(value, nullptr);
                EXPECT_EQ(value->Get(), i);
            }
            else
            {
                EXPECT_EQ(value, nullptr);
            }
        }
        map.Clear();
        EXPECT_EQ(Counted::sLive, 0);
        for (int i = 0; i < 50; ++i)
        {
            // These keys are too long for the usual inline storage of a string and own heap
            // memory; the number at the end keeps them distinct, as the letter repeats after 26.
            map.Insert(std::string(40, static_cast<char>('a' + i % 26)) + std::to_string(i), Counted(i));
        }
        EXPECT_EQ(Counted::sLive, 50);
    }
    EXPECT_EQ(Counted::sLive, 0);
}
