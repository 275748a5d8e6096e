#include "base/system/Heap.h"
#include "host/system/GuestMemory.h"
#include "host/system/HostReport.h"
#include "tests/support/HostReportCapture.h"

#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
bool InArena(const void* pointer)
{
    auto address = reinterpret_cast<uintptr_t>(pointer);
    auto start = reinterpret_cast<uintptr_t>(Heap::GetArenaStart());
    return address >= start && address < start + Heap::GetArenaSize();
}

int FailQuietly(size_t)
{
    return 0;
}

// Lets requests fail with null for the test's lifetime, as the block pool does around its requests.
class FailingHandlers
{
public:
    FailingHandlers()
        : mOutOfMemory(SetOutOfMemoryHandler(FailQuietly)), mAllocationFailure(SetAllocationFailureHandler(FailQuietly))
    {
    }
    ~FailingHandlers()
    {
        SetOutOfMemoryHandler(mOutOfMemory);
        SetAllocationFailureHandler(mAllocationFailure);
    }

private:
    HeapFailureHandler mOutOfMemory;
    HeapFailureHandler mAllocationFailure;
};

// How the heap ends a program: fuzzer builds abort, so that the fuzzer keeps the input.
#if defined(DROVMARK_FUZZ)
const auto kEndedForLackOfMemory = testing::KilledBySignal(SIGABRT);
#else
const auto kEndedForLackOfMemory = testing::ExitedWithCode(1);
#endif

void DropReport(const char*) {}
} // namespace

TEST(Heap, ArenaIsAWholeNumberOfSegmentsAndItsAddressesStayBelowTheAliasBits)
{
    EXPECT_EQ(Heap::GetArenaSize() % Heap::kArenaGranule, 0u);
    EXPECT_LE(Heap::GetArenaSize(), Heap::kMaxArenaSize);
    EXPECT_LT(kGuestHeapBase + Heap::GetArenaSize(), 0x10000000u);
    // Too late now, and never a size mimalloc would round up or one that reaches the alias bits.
    EXPECT_FALSE(Heap::SetArenaSize(Heap::kArenaGranule));
    EXPECT_FALSE(Heap::SetArenaSize(Heap::kMaxArenaSize + Heap::kArenaGranule));
}

TEST(Heap, GuestAddressesRoundTrip)
{
    void* block = Heap::Allocate(100);
    uint32_t address = GuestAddr(block);
    EXPECT_GE(address, kGuestHeapBase);
    EXPECT_LT(address, 0x10000000u);
    EXPECT_EQ(HostPtr(address, 100), block);
    EXPECT_EQ(HostPtr(address + 40, 60), static_cast<uint8_t*>(block) + 40);
    Heap::Free(block);

    EXPECT_EQ(GuestAddr(nullptr), 0u);
    EXPECT_EQ(HostPtr(0, 16), nullptr);
    EXPECT_EQ(GuestAddr(Heap::GetArenaStart()), kGuestHeapBase);

    uint8_t* scratchpad = GetScratchpad();
    EXPECT_EQ(GuestAddr(scratchpad + 0x123), kGuestScratchpadBase + 0x123);
    EXPECT_EQ(HostPtr(kGuestScratchpadBase + 0x123, 16), scratchpad + 0x123);
}

TEST(Heap, HostPtrRefusesAddressesAndRangesOutsideGuestMemory)
{
    uint32_t end = kGuestHeapBase + uint32_t(Heap::GetArenaSize());
    uint8_t* arenaEnd = Heap::GetArenaStart() + Heap::GetArenaSize();
    // The last bytes and the empty range at the end are in; anything running past is not.
    EXPECT_EQ(HostPtr(end - 16, 16), arenaEnd - 16);
    EXPECT_EQ(HostPtr(end, 0), arenaEnd);
    EXPECT_EQ(GuestAddr(arenaEnd), end);

    struct Case
    {
        uint32_t address;
        size_t size;
    };
    const Case refused[] = {
        {kGuestHeapBase - 1, 1},
        {0x10, 4},
        {end - 16, 17},
        {end, 1},
        {end + 0x1000, 4},
        {kGuestHeapBase, size_t(-1)},
        {kGuestScratchpadBase - 4, 8},
        {kGuestScratchpadBase + kScratchpadSize - 8, 9},
        {kGuestScratchpadBase + kScratchpadSize, 1},
        {0xFFFFFFF0, 0x20},
        {0x20100000, 4},
    };
    for (const Case& c : refused)
    {
        HostReportCapture capture;
        EXPECT_EQ(HostPtr(c.address, c.size), nullptr) << std::hex << c.address << " + " << c.size;
        EXPECT_EQ(HostReportCapture::Reports().size(), 1u) << std::hex << c.address;
    }

    HostReportCapture capture;
    int onStack = 0;
    EXPECT_EQ(GuestAddr(&onStack), 0u);
    EXPECT_EQ(GuestAddr(arenaEnd + 1), 0u);
    EXPECT_EQ(HostReportCapture::Reports().size(), 2u);
}

TEST(Heap, DmaAddressesOfArenaAndScratchpad)
{
    void* block = Heap::Allocate(64);
    EXPECT_EQ(DmaAddr(block), GuestAddr(block));
    EXPECT_EQ(DmaHostPtr(DmaAddr(block), 64), block);
    EXPECT_EQ(UncachedPtr(static_cast<int*>(block)), block);
    Heap::Free(block);

    uint8_t* scratchpad = GetScratchpad();
    EXPECT_EQ(SprDmaAddr(scratchpad + 0x3F0), 0x800003F0u);
    EXPECT_EQ(DmaAddr(scratchpad + 0x3F0), 0x800003F0u);
    EXPECT_EQ(DmaHostPtr(0x800003F0u, 16), scratchpad + 0x3F0);

    HostReportCapture capture;
    EXPECT_EQ(DmaHostPtr(0x80003FF8u, 16), nullptr);
    EXPECT_EQ(DmaHostPtr(0x80100000u, 4), nullptr);
    int onStack = 0;
    EXPECT_EQ(SprDmaAddr(&onStack), 0u);
    EXPECT_EQ(HostReportCapture::Reports().size(), 3u);
}

TEST(Heap, AlignedAllocationUpTo4096)
{
    for (size_t alignment = 1; alignment <= 4096; alignment *= 2)
    {
        for (size_t size : {size_t(1), size_t(24), alignment + 1, size_t(5000)})
        {
            void* block = Heap::AllocateAligned(size, alignment);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % std::max<size_t>(alignment, 16), 0u)
                << alignment << " " << size;
            EXPECT_GE(Heap::GetUsableSize(block), size);
            std::memset(block, 0xA5, size);
            Heap::Free(block);
        }
    }
    // Plain blocks are 16-byte aligned whatever their size, as the arrays rely on.
    for (size_t size : {size_t(0), size_t(8), size_t(24), size_t(40), size_t(100)})
    {
        void* block = Heap::Allocate(size);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << size;
        EXPECT_GE(Heap::GetUsableSize(block), size);
        Heap::Free(block);
    }
}

TEST(Heap, ReallocateKeepsContents)
{
    auto* block = static_cast<uint8_t*>(Heap::Reallocate(nullptr, 40));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 40; ++i)
    {
        block[i] = uint8_t(i * 7);
    }
    for (size_t size : {size_t(24), size_t(4000), size_t(300000), size_t(32)})
    {
        block = static_cast<uint8_t*>(Heap::Reallocate(block, size));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
        EXPECT_GE(Heap::GetUsableSize(block), size);
        for (int i = 0; i < 24; ++i)
        {
            ASSERT_EQ(block[i], uint8_t(i * 7)) << size;
        }
    }
    Heap::Free(block);
    Heap::Free(nullptr);
}

TEST(Heap, FreeMemoryFallsWhenAllocatingAndRisesAfterFreeing)
{
    size_t before = Heap::GetFreeMemory();
    EXPECT_LE(before, Heap::GetArenaSize());
    void* block = Heap::Allocate(3 << 20);
    size_t during = Heap::GetFreeMemory();
    EXPECT_LE(during + (3 << 20), before);
    Heap::Free(block);
    EXPECT_GE(Heap::GetFreeMemory(), during + (3 << 20));
}

TEST(Heap, FailureHandlersLetRequestsFailWithNull)
{
    {
        FailingHandlers failing;
        EXPECT_EQ(Heap::Allocate(Heap::GetArenaSize() + 1), nullptr);
        EXPECT_EQ(Heap::AllocateAligned(size_t(-1) - 8, 64), nullptr);
        HostReportCapture capture;
        EXPECT_EQ(Heap::AllocateAligned(64, 48), nullptr);
        EXPECT_EQ(HostReportCapture::Reports().size(), 1u);

        // A failed reallocation leaves the block alone.
        auto* block = static_cast<uint8_t*>(Heap::Allocate(16));
        block[15] = 0x5A;
        EXPECT_EQ(Heap::Reallocate(block, Heap::GetArenaSize()), nullptr);
        EXPECT_EQ(block[15], 0x5A);
        Heap::Free(block);
    }
    // Each setter hands back what it replaced; null puts the default back.
    HeapFailureHandler original = SetOutOfMemoryHandler(FailQuietly);
    EXPECT_EQ(SetOutOfMemoryHandler(nullptr), FailQuietly);
    EXPECT_EQ(SetOutOfMemoryHandler(nullptr), original);
    original = SetAllocationFailureHandler(FailQuietly);
    EXPECT_EQ(SetAllocationFailureHandler(nullptr), FailQuietly);
    EXPECT_EQ(SetAllocationFailureHandler(nullptr), original);
}

namespace
{
int sAllocatingHookCalls = 0;

// A report hook that needs the heap, as a capture keeping the text does, and meets the same shortage.
void AllocatingHook(const char*)
{
    ++sAllocatingHookCalls;
    EXPECT_EQ(Heap::Allocate(Heap::GetArenaSize() + 1), nullptr);
}
} // namespace

TEST(Heap, AShortageMetWhileReportingAShortageGoesToStandardErrorOnce)
{
    // Only the allocation failure is quiet: the shortage reports take their default road.
    HeapFailureHandler failure = SetAllocationFailureHandler(FailQuietly);
    HostReportHook previous = HostSetReportHook(AllocatingHook);
    sAllocatingHookCalls = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Heap::Allocate(Heap::GetArenaSize() + 1), nullptr);
    const std::string written = testing::internal::GetCapturedStderr();
    HostSetReportHook(previous);
    SetAllocationFailureHandler(failure);
    EXPECT_EQ(sAllocatingHookCalls, 1);
    EXPECT_NE(written.find("(while reporting a shortage)"), std::string::npos) << written;
    // The next shortage is reported through the hook again.
    HostReportCapture capture;
    FailingHandlers failing;
    SetOutOfMemoryHandler(nullptr);
    EXPECT_EQ(Heap::Allocate(Heap::GetArenaSize() + 1), nullptr);
    EXPECT_EQ(HostReportCapture::Reports().size(), 1u);
}

TEST(HeapDeathTest, ExhaustionEndsTheProgramWithTheSizeAskedAndTheHeapsState)
{
    // The program's last words reach the standard error stream even where the report path has been silenced.
    const std::string arena = std::to_string(Heap::GetArenaSize());
    const std::string asked = std::to_string(Heap::GetArenaSize() + 1);
    const std::string state = "out of memory: " + asked +
                              " bytes asked for; the largest free block has [0-9]+ bytes, and [0-9]+ of the arena's " +
                              arena + " bytes are in use; the program ends";
    EXPECT_EXIT(
        {
            HostSetReportHook(DropReport);
            static_cast<void>(Heap::Allocate(Heap::GetArenaSize() + 1));
        },
        kEndedForLackOfMemory, "Heap: " + state);
    char* volatile kept = nullptr;
    EXPECT_EXIT(
        {
            HostSetReportHook(DropReport);
            kept = new char[Heap::GetArenaSize() + 1];
        },
        kEndedForLackOfMemory, "Heap: " + state);
    delete[] kept;
    // A new-expression that a replaced handler let fail cannot return null either.
    EXPECT_EXIT(
        {
            SetOutOfMemoryHandler(FailQuietly);
            kept = new char[Heap::GetArenaSize() + 1];
        },
        kEndedForLackOfMemory, "operator new: " + state);
}

TEST(Heap, AFailedRequestIsReportedWithTheLargestBlockThatCouldBeHad)
{
    // Every other 1 MiB block of a full arena freed: half the arena is free, but in pieces too small for the request.
    std::vector<void*> blocks;
    {
        FailingHandlers failing;
        for (void* block = Heap::Allocate(1 << 20); block; block = Heap::Allocate(1 << 20))
        {
            blocks.push_back(block);
        }
    }
    for (size_t i = 0; i < blocks.size(); i += 2)
    {
        Heap::Free(blocks[i]);
        blocks[i] = nullptr;
    }
    const size_t asked = size_t(8) << 20;
    ASSERT_GT(Heap::GetFreeMemory(), asked);

    HeapFailureHandler previous = SetAllocationFailureHandler(FailQuietly);
    size_t largest = 0;
    {
        HostReportCapture capture;
        EXPECT_EQ(Heap::Allocate(asked), nullptr);
        ASSERT_EQ(HostReportCapture::Reports().size(), 1u);
        const std::string& report = HostReportCapture::Reports()[0];
        const std::string prefix =
            "Heap: out of memory: " + std::to_string(asked) + " bytes asked for; the largest free block has ";
        ASSERT_EQ(report.compare(0, prefix.size(), prefix), 0) << report;
        largest = std::stoull(report.substr(prefix.size()));
        EXPECT_NE(report.find(" of the arena's " + std::to_string(Heap::GetArenaSize()) + " bytes are in use"),
                  std::string::npos)
            << report;
    }
    SetAllocationFailureHandler(previous);
    // The figure is the truth: a block of that size can be had, and it is smaller than what was asked.
    EXPECT_LT(largest, asked);
    EXPECT_GE(largest, size_t(1) << 20);
    void* block = Heap::Allocate(largest);
    EXPECT_NE(block, nullptr);
    Heap::Free(block);
    for (void* kept : blocks)
    {
        Heap::Free(kept);
    }
}

TEST(Heap, NeverGoesBeyondTheArena)
{
    FailingHandlers failing;
    std::vector<void*> blocks;
    // Fill the arena with 1 MiB blocks until it refuses; every block must be inside.
    for (;;)
    {
        void* block = Heap::Allocate(1 << 20);
        if (!block)
        {
            break;
        }
        ASSERT_TRUE(InArena(block));
        blocks.push_back(block);
        ASSERT_LE(blocks.size(), Heap::GetArenaSize() >> 20);
    }
    EXPECT_GT(blocks.size(), (Heap::GetArenaSize() >> 20) / 2);
    EXPECT_LT(Heap::GetFreeMemory(), size_t(64) << 20);
    for (void* block : blocks)
    {
        Heap::Free(block);
    }
    void* block = Heap::Allocate(1 << 20);
    EXPECT_NE(block, nullptr);
    Heap::Free(block);
}

TEST(Heap, RefusesToFreeWhatItDidNotAllocate)
{
    HostReportCapture capture;
    int onStack = 0;
    Heap::Free(&onStack);
    EXPECT_EQ(Heap::GetUsableSize(&onStack), 0u);
    EXPECT_EQ(Heap::Reallocate(&onStack, 8), nullptr);
    EXPECT_EQ(HostReportCapture::Reports().size(), 3u);
}

TEST(Heap, OperatorNewLandsInTheArena)
{
    auto* value = new int(7);
    EXPECT_TRUE(InArena(value));
    EXPECT_NE(GuestAddr(value), 0u);
    delete value;

    struct alignas(256) Wide
    {
        char bytes[300];
    };
    auto* wide = new Wide[3];
    EXPECT_TRUE(InArena(wide));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 256, 0u);
    delete[] wide;

    auto* quiet = new (std::nothrow) char[10];
    EXPECT_TRUE(InArena(quiet));
    delete[] quiet;

    // Allocations made inside the C++ library's own code come here too.
    std::ostringstream stream;
    stream << std::string(1000, 'x');
    std::string text = stream.str();
    EXPECT_TRUE(InArena(text.data()));
}

TEST(Heap, OtherThreadsAllocateOutsideTheArenaAndBlocksMayBeFreedOnAnyThread)
{
    void* mainBlock = Heap::Allocate(100);
    ASSERT_TRUE(InArena(mainBlock));
    std::thread([mainBlock] { Heap::Free(mainBlock); }).join();

    std::vector<void*> blocks(64);
    std::thread maker(
        [&blocks]
        {
            for (size_t i = 0; i < blocks.size(); ++i)
            {
                blocks[i] = Heap::Allocate(16 << i % 12);
                std::memset(blocks[i], int(i), 16);
            }
        });
    maker.join();
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        ASSERT_FALSE(InArena(blocks[i]));
        EXPECT_EQ(static_cast<uint8_t*>(blocks[i])[15], uint8_t(i));
        if (i % 2)
        {
            blocks[i] = Heap::Reallocate(blocks[i], 100000);
            EXPECT_EQ(static_cast<uint8_t*>(blocks[i])[15], uint8_t(i));
        }
    }
    std::thread freer(
        [&blocks]
        {
            for (size_t i = 0; i < blocks.size(); i += 2)
            {
                Heap::Free(blocks[i]);
            }
        });
    freer.join();
    for (size_t i = 1; i < blocks.size(); i += 2)
    {
        Heap::Free(blocks[i]);
    }
}

#if defined(DROVMARK_SANITIZE)
TEST(HeapDeathTest, OverrunByOneByteIsCaught)
{
    EXPECT_DEATH(
        {
            auto* block = static_cast<volatile uint8_t*>(Heap::Allocate(13));
            block[13] = 1;
        },
        "AddressSanitizer");
    EXPECT_DEATH(
        {
            auto* block = static_cast<volatile uint8_t*>(Heap::AllocateAligned(64, 64));
            static_cast<void>(block[-1]);
        },
        "AddressSanitizer");
}

TEST(HeapDeathTest, UseAfterFreeIsCaught)
{
    EXPECT_DEATH(
        {
            auto* block = static_cast<volatile uint8_t*>(Heap::Allocate(100));
            Heap::Free(const_cast<uint8_t*>(block));
            block[50] = 1;
        },
        "AddressSanitizer");
    EXPECT_DEATH(
        {
            int* volatile value = new int(1);
            delete value;
            delete value;
        },
        "not a live heap block \\(freed before\\)");
}
#endif

TEST(Heap, ABlockLargerThanASegmentMayLieWhereReleasedBlocksLay)
{
    // Larger than a segment, so that mimalloc's records of it run past the segment's first 64 KiB.
    const size_t large = size_t(64) << 20;
    if (Heap::GetArenaSize() < 2 * large)
    {
        GTEST_SKIP() << "the arena is too small";
    }
    // Every part of the arena once held a small block, poisoned since its release in the sanitizer build.
    std::vector<void*> blocks;
    {
        FailingHandlers failing;
        for (void* block = Heap::Allocate(60000); block; block = Heap::Allocate(60000))
        {
            blocks.push_back(block);
        }
    }
    for (void* block : blocks)
    {
        Heap::Free(block);
    }
    auto* block = static_cast<uint8_t*>(Heap::Allocate(large));
    ASSERT_NE(block, nullptr);
    block[0] = 1;
    block[large - 1] = 2;
    Heap::Free(block);
}
