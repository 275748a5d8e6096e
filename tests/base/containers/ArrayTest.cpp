/*
 * Drives Array through growth, insertion, removal, copying, moving and clearing, and compares
 * contents, counts and exact capacities. Plain int arrays show the capacity rules and, through the
 * data pointer, whether the buffer stayed in place. The Counted element shows whether elements are
 * constructed and destroyed one for one, through a live count shared by its instances that the
 * ArrayOfCounted fixture resets and checks. The last two tests walk the bounds checks from both
 * sides: just outside they must abort, just inside they must stay silent.
 */
#include "base/containers/Array.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// An element with a heap-owned payload that counts its live instances and notices being destroyed twice, so that
// leaks, double destruction and bitwise copies of it show up (the sanitizer build also sees the payload).
class Counted
{
public:
    static inline int sLive = 0;

    Counted() : Counted(0) {}
    Counted(int value) : mValue(new int(value)) { ++sLive; }
    Counted(const Counted& other) : mValue(new int(*other.mValue)) { ++sLive; }
    // The source stays a live object with a null payload and is counted until its own destructor
    // runs, so a move raises the count just as a copy does.
    Counted(Counted&& other) noexcept : mValue(other.mValue)
    {
        other.mValue = nullptr;
        ++sLive;
    }
    Counted& operator=(const Counted& other)
    {
        // Without this test a self-assignment would free the payload and then read it.
        if (this != &other)
        {
            delete mValue;
            mValue = new int(*other.mValue);
        }
        return *this;
    }
    Counted& operator=(Counted&& other) noexcept
    {
        // The old payload goes to the source, whose destructor frees it; both objects stay alive,
        // so the count does not change.
        std::swap(mValue, other.mValue);
        return *this;
    }
    ~Counted()
    {
        // mAlive holds kAlive from construction until the first destruction sets it to 0, so a
        // second run over the same object fails here.
        EXPECT_EQ(mAlive, kAlive) << "destroyed twice";
        mAlive = 0;
        delete mValue;
        --sLive;
    }
    bool operator==(const Counted& other) const { return Get() == other.Get(); }

    int Get() const { return mValue ? *mValue : -1; }

private:
    static constexpr uint32_t kAlive = 0xa11fe;
    uint32_t mAlive = kAlive;
    int* mValue;
};

std::vector<int> Values(const Array<Counted>& array)
{
    std::vector<int> values;
    for (const Counted& element : array)
    {
        values.push_back(element.Get());
    }
    return values;
}

std::vector<int> Values(const Array<int>& array)
{
    return std::vector<int>(array.begin(), array.end());
}

class ArrayOfCounted : public ::testing::Test
{
protected:
    void SetUp() override { Counted::sLive = 0; }
    // Runs after the test body has returned and its local arrays are destroyed, so the count must
    // be back at 0.
    void TearDown() override { EXPECT_EQ(Counted::sLive, 0) << "elements leaked or destroyed twice"; }
};
} // namespace

TEST(Array, GrowsByAnEighthPlusTwo)
{
    Array<int> array;
    std::vector<int> capacities;
    for (int i = 0; i < 48; ++i)
    {
        int before = array.GetCapacity();
        array.Add(i);
        if (array.GetCapacity() != before)
        {
            capacities.push_back(array.GetCapacity());
        }
    }
    // When the new count n no longer fits, the capacity becomes n + n/8 + 2 with integer division:
    // 1 gives 3, 4 gives 6, 10 gives 10 + 1 + 2 = 13, and 41 gives 41 + 5 + 2 = 48.
    EXPECT_EQ(capacities, (std::vector<int>{3, 6, 9, 13, 17, 22, 27, 33, 40, 48}));
}

TEST(Array, SetCountGrowsWithTheMarginOthersExactly)
{
    struct Case
    {
        int count;
        int capacity;
    };
    // The same margin as for Add, taken from the requested count: 16 + 2 + 2 = 20 and 100 + 12 + 2
    // = 114.
    for (Case c : {Case{1, 3}, Case{3, 5}, Case{8, 11}, Case{16, 20}, Case{100, 114}})
    {
        Array<int> array;
        array.SetCount(c.count);
        EXPECT_EQ(array.GetCount(), c.count);
        EXPECT_EQ(array.GetCapacity(), c.capacity) << c.count;
    }

    Array<int> reserved;
    reserved.Reserve(7);
    reserved.Reserve(3);
    EXPECT_EQ(reserved.GetCapacity(), 7);
    EXPECT_EQ(reserved.GetCount(), 0);

    Array<int> filled(4, 9);
    EXPECT_EQ(filled.GetCapacity(), 4);
    EXPECT_EQ(Values(filled), (std::vector<int>{9, 9, 9, 9}));

    // Within the capacity nothing moves.
    Array<int> array;
    array.SetCount(8);
    const int* data = array.GetData();
    array.SetCount(11);
    array.SetCount(2);
    EXPECT_EQ(array.GetData(), data);
    EXPECT_EQ(array.GetCapacity(), 11);
}

TEST(Array, ResizeIsExactAndZeroesNewElements)
{
    Array<int> array;
    array.Resize(5);
    EXPECT_EQ(Values(array), (std::vector<int>{0, 0, 0, 0, 0}));
    // With SetCount's margin this would be 5 + 0 + 2 = 7.
    EXPECT_EQ(array.GetCapacity(), 5);

    array.Resize(2);
    EXPECT_EQ(array.GetCount(), 2);
    EXPECT_EQ(array.GetCapacity(), 5);

    // Slots that held values before are zeroed again when they come back into use.
    array[0] = 7;
    array.SetCount(5);
    // Leaves non-zero values in slots 2 and 3, which Resize(2) drops from use and Resize(4) has to
    // zero again; slot 0 stays in use and keeps its 7.
    array[2] = 3;
    array[3] = 4;
    array.Resize(2);
    array.Resize(4);
    EXPECT_EQ(Values(array), (std::vector<int>{7, 0, 0, 0}));
    EXPECT_EQ(array.GetCapacity(), 5);
}

TEST(Array, FindAndContains)
{
    Array<int> empty;
    EXPECT_EQ(empty.Find(0), -1);
    EXPECT_FALSE(empty.Contains(0));

    Array<int> array;
    for (int value : {4, 8, 4, 15})
    {
        array.Add(value);
    }
    EXPECT_EQ(array.Find(4), 0);
    EXPECT_EQ(array.Find(15), 3);
    EXPECT_EQ(array.Find(16), -1);
    EXPECT_TRUE(array.Contains(8));
    EXPECT_FALSE(array.Contains(0));
}

TEST(Array, InsertAndRemove)
{
    Array<int> array;
    array.Insert(0, 2); // into an empty array
    array.Insert(0, 1); // at the front
    array.Insert(2, 4); // at the count: appends
    array.Insert(2, 3); // in the middle
    array.Insert(array.GetCount(), 5);
    EXPECT_EQ(Values(array), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(array.GetCapacity(), 6); // grown like Add: 3, then 6

    int capacity = array.GetCapacity();
    array.RemoveAt(array.GetCount() - 1);
    EXPECT_EQ(Values(array), (std::vector<int>{1, 2, 3, 4}));
    array.RemoveAt(0);
    EXPECT_EQ(Values(array), (std::vector<int>{2, 3, 4}));
    array.RemoveAt(1);
    EXPECT_EQ(Values(array), (std::vector<int>{2, 4}));
    EXPECT_EQ(array.GetCapacity(), capacity);
}

TEST(Array, RemoveRangeKeepsOrderAndReturnsTheCount)
{
    struct Case
    {
        int index;
        int count;
        std::vector<int> rest;
    };
    // Each array starts as 0 to 5; the cases take the range from the front, the middle and the
    // end, then the whole array, then nothing.
    const Case cases[] = {
        {0, 2, {2, 3, 4, 5}}, {2, 3, {0, 1, 5}}, {4, 2, {0, 1, 2, 3}}, {0, 6, {}}, {3, 0, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases)
    {
        Array<int> array;
        for (int i = 0; i < 6; ++i)
        {
            array.Add(i);
        }
        // RemoveRange returns how many elements remain, not how many it removed.
        EXPECT_EQ(array.RemoveRange(c.index, c.count), static_cast<int>(c.rest.size()));
        EXPECT_EQ(Values(array), c.rest) << c.index << "+" << c.count;
        EXPECT_EQ(array.GetCapacity(), 6); // removing never reallocates
    }
}

TEST(Array, Append)
{
    Array<int> array;
    Array<int> other;
    for (int i = 0; i < 3; ++i)
    {
        array.Add(i);
        other.Add(10 + i);
    }
    array.Append(other);
    EXPECT_EQ(Values(array), (std::vector<int>{0, 1, 2, 10, 11, 12}));
    EXPECT_EQ(array.GetCapacity(), 8); // SetCount(6) grows with the margin

    array.Append(Array<int>());
    EXPECT_EQ(array.GetCount(), 6);

    // The source is the target itself: 12 elements do not fit in 8, so the buffer moves during the
    // call, and only the 6 elements counted before the growth may be copied.
    array.Append(array);
    EXPECT_EQ(Values(array), (std::vector<int>{0, 1, 2, 10, 11, 12, 0, 1, 2, 10, 11, 12}));
}

TEST(Array, Assign)
{
    Array<int> array;
    for (int i = 0; i < 5; ++i)
    {
        array.Add(i);
    }
    const int* data = array.GetData();

    Array<int>& self = array;
    array = self;
    EXPECT_EQ(Values(array), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(array.GetData(), data);

    // An empty source keeps the target's buffer.
    array = Array<int>();
    EXPECT_EQ(array.GetCount(), 0);
    EXPECT_EQ(array.GetCapacity(), 6);
    EXPECT_EQ(array.GetData(), data);

    Array<int> source(7, 3);
    array = source;
    EXPECT_EQ(Values(array), (std::vector<int>(7, 3)));
    EXPECT_EQ(array.GetCapacity(), 7); // exact, not with the margin
    EXPECT_TRUE(array == source);
    source[6] = 4;
    EXPECT_FALSE(array == source);
    source.RemoveAt(6);
    EXPECT_FALSE(array == source);
}

TEST(Array, ClearKeepsOrReleasesTheBuffer)
{
    Array<int> array;
    for (int i = 0; i < 4; ++i)
    {
        array.Add(i);
    }
    const int* data = array.GetData();
    array.Clear(true);
    EXPECT_EQ(array.GetCount(), 0);
    EXPECT_EQ(array.GetCapacity(), 6);
    for (int i = 0; i < 6; ++i)
    {
        array.Add(i);
    }
    EXPECT_EQ(array.GetData(), data); // refilling up to the capacity allocates nothing

    array.Clear(false);
    EXPECT_EQ(array.GetCount(), 0);
    EXPECT_EQ(array.GetCapacity(), 0);
    EXPECT_EQ(array.GetData(), nullptr);
}

TEST(Array, FillWords)
{
    uint32_t words[6] = {};
    // The end pointer is exclusive: words 1 to 4 are filled, and the zeros on either side would
    // show an overrun.
    Array<uint32_t>::FillWords(words + 1, words + 5, 0xdeadbeef);
    EXPECT_EQ(words[0], 0u);
    for (int i = 1; i < 5; ++i)
    {
        EXPECT_EQ(words[i], 0xdeadbeefu);
    }
    EXPECT_EQ(words[5], 0u);
}

TEST(Array, AddsAnElementOfItsOwnWhileGrowing)
{
    Array<int> array;
    array.Add(41);
    for (int i = 0; i < 20; ++i)
    {
        // The argument refers into the buffer that the call may reallocate or shift, so its value
        // has to be secured before the elements move.
        array.Add(array[0]);
        array.Insert(0, array[array.GetCount() - 1]);
    }
    EXPECT_EQ(Values(array), (std::vector<int>(41, 41)));
}

TEST_F(ArrayOfCounted, GrowthInsertRemoveAssignClear)
{
    {
        Array<Counted> array;
        for (int i = 0; i < 40; ++i) // several reallocations
        {
            array.Add(Counted(i));
        }
        EXPECT_EQ(Counted::sLive, 40);
        // Forty elements fill the capacity of 40 exactly, so this call has to reallocate while its
        // argument lies in the old buffer.
        array.Add(array[0]); // an element of its own while the buffer moves
        array.Insert(0, array[40]);
        array.Insert(array.GetCount(), Counted(99));
        array.Insert(3, Counted(-3));
        EXPECT_EQ(array.GetCount(), 44);
        EXPECT_EQ(Counted::sLive, 44);
        std::vector<int> expected = {0, 0, 1, -3};
        for (int i = 2; i < 40; ++i)
        {
            expected.push_back(i);
        }
        expected.push_back(0);
        expected.push_back(99);
        EXPECT_EQ(Values(array), expected);

        array.RemoveAt(3);
        array.RemoveAt(array.GetCount() - 1);
        // From 0, 0, 1, 2, ..., 39, 0 this takes out the 0 to 9 at indexes 1 to 10, leaving 0, 10,
        // ..., 39, 0: 42 - 10 = 32 elements.
        EXPECT_EQ(array.RemoveRange(1, 10), 32);
        EXPECT_EQ(Counted::sLive, 32);
        EXPECT_EQ(array[0].Get(), 0);
        EXPECT_EQ(array[1].Get(), 10);
        EXPECT_EQ(array.Find(Counted(11)), 2);

        Array<Counted> copy(array);
        EXPECT_TRUE(copy == array);
        EXPECT_EQ(Counted::sLive, 64);
        Array<Counted>& self = copy;
        copy = self;
        EXPECT_EQ(Counted::sLive, 64);
        Array<Counted> small(3, Counted(5));
        copy = small;
        EXPECT_EQ(Values(copy), (std::vector<int>{5, 5, 5}));
        // These are array, copy and small: the assignment must have destroyed the 29 surplus
        // elements of copy.
        EXPECT_EQ(Counted::sLive, 32 + 3 + 3);

        array.Resize(35); // new elements constructed
        array.SetCount(30);
        EXPECT_EQ(Counted::sLive, 30 + 3 + 3);
        array.Clear(true);
        EXPECT_EQ(Counted::sLive, 6);
        array.Add(Counted(1));
        array.Clear(false);
        EXPECT_EQ(Counted::sLive, 6);
    }
    EXPECT_EQ(Counted::sLive, 0);
}

TEST_F(ArrayOfCounted, MovedArrayHandsOverItsElements)
{
    Array<Counted> array;
    for (int i = 0; i < 5; ++i)
    {
        array.Add(Counted(i));
    }
    Array<Counted> moved(std::move(array));
    EXPECT_EQ(Counted::sLive, 5);
    EXPECT_EQ(Values(moved), (std::vector<int>{0, 1, 2, 3, 4}));
    Array<Counted> target;
    target.Add(Counted(7));
    target = std::move(moved);
    // Only the 5 elements now in target are alive: its former element, the 7, was destroyed by the
    // assignment instead of being swapped into moved.
    EXPECT_EQ(Counted::sLive, 5);
    EXPECT_EQ(Values(target), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(ArrayDeathTest, IndexesAndRangesOutsideTheArrayAreCaught)
{
    // The cases index outside the array on purpose, so they make sense only when the asserts are
    // compiled in to stop them.
    if (!kAssertsEnabled)
    {
        GTEST_SKIP() << "this build does not check";
    }
    struct Case
    {
        const char* name;
        std::function<void(Array<int>&)> misuse;
    };
    const Case cases[] = {
        {"index below zero", [](Array<int>& a) { a[-1] = 0; }},
        {"index at the count", [](Array<int>& a) { a[a.GetCount()] = 0; }},
        {"read through a const view", [](Array<int>& a) { (void)static_cast<const Array<int>&>(a)[3]; }},
        {"last of an empty array",
         [](Array<int>& a)
         {
             a.Clear(true);
             (void)a.GetLast();
         }},
        {"insert past the end", [](Array<int>& a) { a.Insert(a.GetCount() + 1, 0); }},
        {"remove at the count", [](Array<int>& a) { a.RemoveAt(a.GetCount()); }},
        {"range running past the end", [](Array<int>& a) { a.RemoveRange(1, a.GetCount()); }},
        {"negative count", [](Array<int>& a) { a.SetCount(-1); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The statement runs in a child process, which must die with an assertion message from
        // Array.h; the test itself goes on to the next case.
        EXPECT_DEATH(
            {
                Array<int> array(3, 7);
                c.misuse(array);
            },
            "Array\\.h:[0-9]+: assertion failed");
    }
}

TEST(Array, EveryInRangeEdgeIsAllowed)
{
    // The edges just inside the checks above: none of them may fire.
    Array<int> array(3, 7);
    array[0] = 1;
    array[2] = 3;
    array.Insert(array.GetCount(), 4);
    array.Insert(0, 0);
    EXPECT_EQ(array.GetLast(), 4);
    // The array is 0, 1, 7, 3, 4 here; index 1 plus 4 ends exactly at the count of 5. The next
    // call shows that an index equal to the count is allowed for an empty range.
    EXPECT_EQ(array.RemoveRange(1, 4), 1);
    array.RemoveRange(1, 0);
    array.SetCount(0);
    EXPECT_EQ(array.begin(), array.end());
}
