#include "tests/support/HeapLeakCheck.h"

#include "base/system/Heap.h"
#include "tests/support/HeapLeakListener.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <thread>
#include <vector>

namespace
{
// A block held in this form is held by nothing the search takes for a pointer: the complement of an address in the
// arena lies far above every block.
uintptr_t Hide(void* block)
{
    return ~reinterpret_cast<uintptr_t>(block);
}

void* Unhide(uintptr_t hidden)
{
    return reinterpret_cast<void*>(~hidden);
}

// Made in a frame that has ended before anything looks, so that no stray copy of the pointer stays in a live frame.
[[gnu::noinline]] uintptr_t MakeHidden(size_t size, const char* text = "")
{
    void* block = Heap::Allocate(size);
    std::memset(block, 0, size);
    std::memcpy(block, text, std::min(size, std::strlen(text)));
    return Hide(block);
}

// The same below a wiped stretch of stack, so that the frames the caller calls next cover wiped words rather than
// the ones that held the pointer.
[[gnu::noinline]] uintptr_t MakeHiddenDeep(size_t size)
{
    volatile uintptr_t wiped[512];
    for (volatile uintptr_t& word : wiped)
    {
        word = 0;
    }
    return MakeHidden(size) ^ wiped[0];
}

// What a case made, to be freed after the search, and which of it must be found leaked. Held without a block of its
// own: whatever the asker holds on its stack counts as leaked.
struct Made
{
    std::array<uintptr_t, 2> mBlocks{};
    std::array<uintptr_t, 2> mLeaked{};
};

// Up to two leaks, in the form the cases hold them, sorted.
std::array<uintptr_t, 2> FindHiddenLeaks(const HeapLeakMark& mark)
{
    std::array<uintptr_t, 2> found{};
    std::vector<Heap::BlockRecord> leaks = mark.FindLeaks();
    EXPECT_LE(leaks.size(), found.size());
    for (size_t i = 0; i < std::min(leaks.size(), found.size()); ++i)
    {
        found[i] = Hide(const_cast<void*>(leaks[i].mBlock));
    }
    std::sort(found.begin(), found.end());
    return found;
}

void* volatile sKept = nullptr;
thread_local void* volatile tKept = nullptr;

class HeapLeakCheck : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!Heap::kTracksBlocks)
        {
            GTEST_SKIP() << "this build keeps no live blocks";
        }
    }
};
} // namespace

TEST_F(HeapLeakCheck, LiveBlocksAreNumberedAndListedOldestFirst)
{
    size_t liveBefore = Heap::GetLiveBlockCount();
    uint64_t mark = Heap::GetNextBlockSerial();
    void* a = Heap::Allocate(10);
    void* b = Heap::Allocate(20);
    void* c = Heap::Allocate(30);
    Heap::Free(b);
    EXPECT_EQ(Heap::GetNextBlockSerial(), mark + 3);
    EXPECT_EQ(Heap::GetLiveBlockCount(), liveBefore + 2);

    Heap::BlockRecord records[4] = {};
    ASSERT_EQ(Heap::GetLiveBlocksSince(mark, records, 4), 2u);
    EXPECT_EQ(records[0].mBlock, a);
    EXPECT_EQ(records[0].mSize, 10u);
    EXPECT_EQ(records[0].mSerial, mark);
    EXPECT_EQ(records[1].mBlock, c);
    EXPECT_EQ(records[1].mSize, 30u);
    EXPECT_EQ(records[1].mSerial, mark + 2);
    // Fewer places than blocks: the oldest are copied, and the answer is still the whole count.
    Heap::BlockRecord one[1] = {};
    EXPECT_EQ(Heap::GetLiveBlocksSince(mark, one, 1), 2u);
    EXPECT_EQ(one[0].mBlock, a);

    // The host's threads' blocks are kept too, and any thread may take a block off the list.
    void* hosted = nullptr;
    std::thread([&hosted] { hosted = Heap::Allocate(40); }).join();
    EXPECT_EQ(Heap::GetLiveBlocksSince(mark, records, 4), 3u);
    EXPECT_EQ(records[2].mBlock, hosted);
    std::thread(
        [a, c, hosted]
        {
            Heap::Free(a);
            Heap::Free(c);
            Heap::Free(hosted);
        })
        .join();
    EXPECT_EQ(Heap::GetLiveBlockCount(), liveBefore);
    EXPECT_EQ(Heap::GetLiveBlocksSince(mark, records, 4), 0u);
}

TEST_F(HeapLeakCheck, LeakedBlocksAreThoseNothingReaches)
{
    pthread_key_t key;
    ASSERT_EQ(pthread_key_create(&key, nullptr), 0);

    struct Case
    {
        const char* mName;
        std::function<Made()> mMake;
    };
    const Case cases[] = {
        {"dropped",
         []
         {
             uintptr_t block = MakeHidden(24);
             return Made{{block}, {block}};
         }},
        {"kept in static data",
         []
         {
             uintptr_t block = MakeHidden(24);
             sKept = Unhide(block);
             return Made{{block}, {}};
         }},
        {"kept through a block kept in static data",
         []
         {
             uintptr_t outer = MakeHidden(32);
             uintptr_t inner = MakeHidden(8);
             *static_cast<void**>(Unhide(outer)) = Unhide(inner);
             sKept = Unhide(outer);
             return Made{{outer, inner}, {}};
         }},
        {"kept by a pointer into its middle",
         []
         {
             uintptr_t block = MakeHidden(100);
             sKept = static_cast<char*>(Unhide(block)) + 50;
             return Made{{block}, {}};
         }},
        {"kept by a pointer just past its end",
         []
         {
             uintptr_t block = MakeHidden(100);
             sKept = static_cast<char*>(Unhide(block)) + 100;
             return Made{{block}, {}};
         }},
        {"kept in thread-local data",
         []
         {
             uintptr_t block = MakeHidden(24);
             tKept = Unhide(block);
             return Made{{block}, {}};
         }},
        {"kept as a thread-specific value",
         [key]
         {
             uintptr_t block = MakeHidden(24);
             pthread_setspecific(key, Unhide(block));
             return Made{{block}, {}};
         }},
        {"reached only from a leaked block",
         []
         {
             uintptr_t outer = MakeHidden(32);
             uintptr_t inner = MakeHidden(8);
             *static_cast<void**>(Unhide(outer)) = Unhide(inner);
             return Made{{outer, inner}, {outer, inner}};
         }},
        {"a cycle that nothing reaches",
         []
         {
             uintptr_t first = MakeHidden(16);
             uintptr_t second = MakeHidden(16);
             *static_cast<void**>(Unhide(first)) = Unhide(second);
             *static_cast<void**>(Unhide(second)) = Unhide(first);
             return Made{{first, second}, {first, second}};
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        HeapLeakMark mark;
        Made made = c.mMake();
        std::sort(made.mLeaked.begin(), made.mLeaked.end());
        EXPECT_EQ(FindHiddenLeaks(mark), made.mLeaked);

        sKept = nullptr;
        tKept = nullptr;
        pthread_setspecific(key, nullptr);
        for (uintptr_t block : made.mBlocks)
        {
            if (block)
            {
                Heap::Free(Unhide(block));
            }
        }
        EXPECT_TRUE(mark.FindLeaks().empty());
    }
    pthread_key_delete(key);
}

TEST_F(HeapLeakCheck, TheDescriptionGivesEachLeaksNumberSizeAndFirstBytes)
{
    HeapLeakMark mark;
    uintptr_t hidden = MakeHidden(40, "leaked!\n");
    std::vector<Heap::BlockRecord> leaks = mark.FindLeaks();
    ASSERT_EQ(leaks.size(), 1u);
    std::string expected = "\n  block " + std::to_string(leaks[0].mSerial) +
                           ", 40 bytes: 6c 65 61 6b 65 64 21 0a 00 00 00 00 00 00 00 00  \"leaked!.........\"";
    EXPECT_EQ(HeapLeakMark::Describe(leaks), expected);

    // Past the listed ones only their count is given.
    std::vector<Heap::BlockRecord> many(HeapLeakMark::kListedLeaks + 3, leaks[0]);
    std::string text = HeapLeakMark::Describe(many);
    EXPECT_EQ(text.substr(text.size() - 13), "\n  and 3 more");
    Heap::Free(Unhide(hidden));
}

TEST_F(HeapLeakCheck, ATestThatLeaksFailsWithTheLeakNamed)
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    HeapLeakListener listener;
    uintptr_t hidden = 0;
    EXPECT_NONFATAL_FAILURE(
        {
            listener.OnTestStart(*test);
            hidden = MakeHiddenDeep(24);
            listener.OnTestEnd(*test);
        },
        "The test leaked 1 block of the heap:\n  block ");
    Heap::Free(Unhide(hidden));

    // A test that leaves what it made reachable passes.
    listener.OnTestStart(*test);
    sKept = Unhide(MakeHidden(24));
    listener.OnTestEnd(*test);
    Heap::Free(sKept);
    sKept = nullptr;
}
