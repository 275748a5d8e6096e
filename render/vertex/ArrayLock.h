#pragma once

#include <cstdint>

// The lock state that vertex and index arrays keep alike: flag bits 0 (read) and 1 (write) set since the last full
// unlock (other bits are the owner's), and a count of each kind of lock. The first lock maps the array's data, the
// unlock that ends the last one unmaps it; locks and unlocks come in pairs with the same flags.
struct ArrayLock
{
    static constexpr uint32_t kRead = 1;
    static constexpr uint32_t kWrite = 2;
    static constexpr uint32_t kBoth = 3;

    uint32_t mFlags;
    int32_t mReadLocks;
    int32_t mWriteLocks;

    // True when the array must map (no lock was held).
    bool Lock(uint32_t flags)
    {
        bool first = (mFlags & kBoth) == 0;
        mReadLocks += (flags & kRead) ? 1 : 0;
        mWriteLocks += (flags & kWrite) ? 1 : 0;
        mFlags |= flags;
        return first;
    }

    // True when the array must unmap (no lock is left); the read and write bits are cleared then.
    bool Unlock(uint32_t flags)
    {
        mReadLocks -= (flags & kRead) ? 1 : 0;
        mWriteLocks -= (flags & kWrite) ? 1 : 0;
        if (mReadLocks != 0 || mWriteLocks != 0)
        {
            return false;
        }
        mFlags &= ~kBoth;
        return true;
    }
};
