#pragma once

#include "base/system/Heap.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What a piece of work (a test, one fuzz input) leaked on the engine's heap: a mark is taken before the work and asked
// once the work is over. The sanitizer's leak checker scans the arenas as roots and never sees a block inside them;
// this check covers them. Only the sanitizer and fuzzer builds keep what it needs (Heap::kTracksBlocks); elsewhere a
// mark finds no leak.
//
// A block is leaked when it was made since the mark, is still live, and is reached by no pointer from the program's
// static data, the asking thread's thread-local data and thread-specific values, or a block so reached. A block kept
// by a static on purpose (a table made on first use, a cache of the test framework) is no leak, whichever work made it
// first. A pointer may point anywhere inside a block or just past its end, as containers' do.
//
// Stacks are not searched: when the work is over, nothing of it is left on the stack but stale words of frames that
// have ended, which would hide leaks at random. So what the asker itself still holds in a local counts as leaked. Nor
// are other threads' stacks and thread-local data (the host's threads must have ended or hold nothing then), the C
// library's heap (engine code keeps no block there) or guest addresses (a block held only by its 32-bit guest
// address would be leaked at once).
//
// The search runs only when more blocks are live than at the mark: most work leaves the count as it found it, and a
// block freed for each one made (a table that grew, a state that a guard put back) leaves it too. Work that frees an
// older block and leaks a new one therefore passes; the price of a check cheap enough for every test and every input.
class HeapLeakMark
{
public:
    // Leaks listed by Describe; the count of the rest is given.
    static constexpr size_t kListedLeaks = 8;
    // Bytes of each leaked block shown.
    static constexpr size_t kShownBytes = 16;

    HeapLeakMark();

    // Blocks live now beyond those live at the mark; 0 when there are no more.
    size_t GetGrowth() const;
    // The blocks made since the mark that nothing reaches, oldest first; none when the count did not grow.
    std::vector<Heap::BlockRecord> FindLeaks() const;
    // One line per leak, up to kListedLeaks: its number, its size and its first bytes.
    static std::string Describe(const std::vector<Heap::BlockRecord>& leaks);

private:
    size_t mLiveBlocks;
    uint64_t mNextSerial;
};
