#include "tests/support/HeapLeakCheck.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <link.h>
#include <new>
#include <pthread.h>

namespace
{
// The search keeps its own records on the C library's heap, so that it changes nothing of what it searches.
template <typename T>
struct CHeapAllocator
{
    using value_type = T;
    CHeapAllocator() = default;
    template <typename U>
    CHeapAllocator(const CHeapAllocator<U>&)
    {
    }
    T* allocate(size_t count)
    {
        void* memory = std::malloc(count * sizeof(T));
        if (!memory)
        {
            throw std::bad_alloc();
        }
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, size_t) { std::free(memory); }
    bool operator==(const CHeapAllocator&) const { return true; }
};

template <typename T>
using CHeapVector = std::vector<T, CHeapAllocator<T>>;

struct Range
{
    uintptr_t mStart;
    uintptr_t mEnd;
};

// Live blocks sorted by address, and which of them the search has reached.
class BlockMap
{
public:
    BlockMap()
    {
        // A few more than counted: nothing should allocate in between, but a host thread might.
        mBlocks.resize(Heap::GetLiveBlockCount() + kSlack);
        for (;;)
        {
            size_t count = Heap::GetLiveBlocksSince(0, mBlocks.data(), mBlocks.size());
            if (count <= mBlocks.size())
            {
                mBlocks.resize(count);
                break;
            }
            mBlocks.resize(count + kSlack);
        }
        std::sort(mBlocks.begin(), mBlocks.end(),
                  [](const Heap::BlockRecord& a, const Heap::BlockRecord& b) { return a.mBlock < b.mBlock; });
        mStarts.reserve(mBlocks.size());
        for (const Heap::BlockRecord& block : mBlocks)
        {
            mStarts.push_back(reinterpret_cast<uintptr_t>(block.mBlock));
        }
        mReached.assign(mBlocks.size(), false);
        for (const Heap::BlockRecord& block : mBlocks)
        {
            Range& arena = Heap::Contains(block.mBlock) ? mGuestRange : mHostRange;
            auto start = reinterpret_cast<uintptr_t>(block.mBlock);
            arena.mEnd = arena.mStart == UINTPTR_MAX ? start + block.mSize : std::max(arena.mEnd, start + block.mSize);
            arena.mStart = std::min(arena.mStart, start);
        }
    }

    // Marks the block the word points into (or just past), if any and not yet reached, and queues it.
    void Reach(uintptr_t word)
    {
        if (mStarts.empty() || word < mStarts.front())
        {
            return;
        }
        size_t index = size_t(std::upper_bound(mStarts.begin(), mStarts.end(), word) - mStarts.begin()) - 1;
        if (word > mStarts[index] + mBlocks[index].mSize || mReached[index])
        {
            return;
        }
        mReached[index] = true;
        mQueue.push_back(index);
    }

    // Reads memory the sanitizer may have poisoned: static data has red zones between globals, stacks between locals.
    // Tens of megabytes of static data pass through here for every search, so the loop only compares: most words
    // point nowhere near either arena.
    __attribute__((no_sanitize("address", "undefined"))) void ReachFrom(const Range& range)
    {
        const Range guest = mGuestRange;
        const Range host = mHostRange;
        uintptr_t start = (range.mStart + sizeof(uintptr_t) - 1) & ~(sizeof(uintptr_t) - 1);
        for (uintptr_t at = start; at + sizeof(uintptr_t) <= range.mEnd; at += sizeof(uintptr_t))
        {
            uintptr_t word = *reinterpret_cast<const uintptr_t*>(at);
            if (word - guest.mStart <= guest.mEnd - guest.mStart || word - host.mStart <= host.mEnd - host.mStart)
            {
                Reach(word);
            }
        }
    }

    // Follows the blocks reached so far, and the ones they reach, until none is left.
    void FollowAll()
    {
        while (!mQueue.empty())
        {
            size_t index = mQueue.back();
            mQueue.pop_back();
            uintptr_t start = mStarts[index];
            ReachFrom(Range{start, start + mBlocks[index].mSize});
        }
    }

    std::vector<Heap::BlockRecord> Unreached(uint64_t sinceSerial) const
    {
        std::vector<Heap::BlockRecord> leaks;
        for (size_t i = 0; i < mBlocks.size(); ++i)
        {
            if (!mReached[i] && mBlocks[i].mSerial >= sinceSerial)
            {
                leaks.push_back(mBlocks[i]);
            }
        }
        std::sort(leaks.begin(), leaks.end(),
                  [](const Heap::BlockRecord& a, const Heap::BlockRecord& b) { return a.mSerial < b.mSerial; });
        return leaks;
    }

private:
    static constexpr size_t kSlack = 64;

    // From the first block to just past the last one of each arena; while an arena has none, a range no pointer
    // falls in.
    Range mGuestRange{UINTPTR_MAX, UINTPTR_MAX};
    Range mHostRange{UINTPTR_MAX, UINTPTR_MAX};
    CHeapVector<Heap::BlockRecord> mBlocks;
    CHeapVector<uintptr_t> mStarts;
    CHeapVector<bool> mReached;
    CHeapVector<size_t> mQueue;
};

// The writable data of the program and of every library loaded, and the calling thread's thread-local data of each.
int AddModuleRanges(dl_phdr_info* info, size_t, void* context)
{
    auto* ranges = static_cast<CHeapVector<Range>*>(context);
    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type == PT_LOAD && (header.p_flags & PF_W))
        {
            uintptr_t start = info->dlpi_addr + header.p_vaddr;
            ranges->push_back(Range{start, start + header.p_memsz});
        }
        else if (header.p_type == PT_TLS && info->dlpi_tls_data)
        {
            auto start = reinterpret_cast<uintptr_t>(info->dlpi_tls_data);
            ranges->push_back(Range{start, start + header.p_memsz});
        }
    }
    return 0;
}

} // namespace

HeapLeakMark::HeapLeakMark() : mLiveBlocks(Heap::GetLiveBlockCount()), mNextSerial(Heap::GetNextBlockSerial()) {}

size_t HeapLeakMark::GetGrowth() const
{
    size_t now = Heap::GetLiveBlockCount();
    return now > mLiveBlocks ? now - mLiveBlocks : 0;
}

std::vector<Heap::BlockRecord> HeapLeakMark::FindLeaks() const
{
    if (GetGrowth() == 0)
    {
        return {};
    }
    BlockMap blocks;
    CHeapVector<Range> roots;
    dl_iterate_phdr(AddModuleRanges, &roots);
    // Values kept with pthread_setspecific live in the thread's descriptor, which is in none of the ranges above. The
    // C library answers null for a key that was never made.
    CHeapVector<uintptr_t> keyValues;
    for (pthread_key_t key = 0; key < PTHREAD_KEYS_MAX; ++key)
    {
        keyValues.push_back(reinterpret_cast<uintptr_t>(pthread_getspecific(key)));
    }
    auto keys = reinterpret_cast<uintptr_t>(keyValues.data());
    roots.push_back(Range{keys, keys + keyValues.size() * sizeof(uintptr_t)});

    for (const Range& range : roots)
    {
        blocks.ReachFrom(range);
    }
    blocks.FollowAll();
    return blocks.Unreached(mNextSerial);
}

std::string HeapLeakMark::Describe(const std::vector<Heap::BlockRecord>& leaks)
{
    std::string text;
    char line[64];
    for (size_t i = 0; i < std::min(leaks.size(), kListedLeaks); ++i)
    {
        const Heap::BlockRecord& leak = leaks[i];
        std::snprintf(line, sizeof(line), "\n  block %llu, %zu bytes:", static_cast<unsigned long long>(leak.mSerial),
                      leak.mSize);
        text += line;
        const auto* bytes = static_cast<const uint8_t*>(leak.mBlock);
        size_t shown = std::min(leak.mSize, kShownBytes);
        for (size_t j = 0; j < shown; ++j)
        {
            std::snprintf(line, sizeof(line), " %02x", bytes[j]);
            text += line;
        }
        text += "  \"";
        for (size_t j = 0; j < shown; ++j)
        {
            char c = char(bytes[j]);
            text += c >= ' ' && c < 127 ? c : '.';
        }
        text += "\"";
    }
    if (leaks.size() > kListedLeaks)
    {
        text += "\n  and " + std::to_string(leaks.size() - kListedLeaks) + " more";
    }
    return text;
}
