#pragma once

#include <atomic>
#include <cstdint>

// A number that tells when an object of one kind was made: each construction takes the next of the kind's own count,
// starting at 1, so that 0 can stand for "none". Orders that must come out the same on every run, whatever the
// allocator did (the draw order of the render queue, the texture slots of a render state), compare these instead of
// addresses. A copy is another object and takes a number of its own; assignment leaves an object's number alone, so
// no two objects of a kind share one. 64 bits do not wrap within any run.
template <typename Kind>
class CreationSerial
{
public:
    CreationSerial() : mValue(Take()) {}
    CreationSerial(const CreationSerial&) : mValue(Take()) {}
    CreationSerial& operator=(const CreationSerial&) { return *this; }

    uint64_t Get() const { return mValue; }

private:
    static uint64_t Take() { return sNext.fetch_add(1, std::memory_order_relaxed); }

    static inline std::atomic<uint64_t> sNext{1};
    uint64_t mValue;
};
