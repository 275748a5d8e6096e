#pragma once

#include "base/system/Assert.h"
#include "base/system/Heap.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

// The program's stack allocator in the processor's 16 KB scratchpad: short-lived work lists live there instead of on
// the heap. Blocks are rounded up to 16 bytes and the stack may grow up to kLimit bytes from the scratchpad's first
// byte (the bytes above belong to other uses); a request that does not fit comes from the heap instead. A block is
// told apart by its address: inside the stack's bytes it is a scratchpad block, anywhere else a heap block.
//
// Scratchpad blocks are strictly last in, first out: only the topmost block may grow in place or be freed. Main
// thread only.
class ScratchpadStack
{
public:
    static constexpr uint32_t kLimit = 14848;
    static constexpr uint32_t kRounding = 16;

    // Puts the top back at the scratchpad's first byte (at program start; tests between cases).
    static void Reset();

    // A block of at least size bytes, from the stack when it fits, else from the heap. Null for size 0.
    [[nodiscard]] static void* Allocate(uint32_t size);
    // Makes the block hold newSize bytes, keeping its first oldSize bytes. The topmost scratchpad block grows in place
    // while it fits below the limit; otherwise it moves to the heap and its stack space is given back. A heap block is
    // reallocated. A null block allocates.
    [[nodiscard]] static void* Grow(void* block, uint32_t oldSize, uint32_t newSize);
    // Gives the block back: a scratchpad block lowers the top by its rounded size, a heap block is freed.
    static void Free(void* block, uint32_t size);

    static bool Contains(const void* block);
    // Bytes of the stack in use.
    static uint32_t GetUsed();

private:
    static uint32_t Round(uint32_t size) { return (size + kRounding - 1) & ~(kRounding - 1); }
    // The block's space given back when it is the topmost one; a report otherwise (a freeing order fault).
    static void Pop(void* block, uint32_t size);

    static uint32_t mTop;
};

// A growable array of plain records whose buffer comes from the scratchpad stack when it fits (ScratchpadStack):
// the work lists of one operation. Arrays made one after another must be released in the reverse order, which their
// scopes do when they are locals; only the array made last may grow while others are alive above it.
template <typename T>
class ScratchArray
{
    static_assert(std::is_trivially_copyable_v<T>, "scratch arrays hold plain records");
    static_assert(alignof(T) <= ScratchpadStack::kRounding, "scratch blocks are aligned to 16 bytes");

public:
    ScratchArray() = default;
    explicit ScratchArray(int capacity) { Reserve(capacity); }
    ~ScratchArray() { Release(); }
    ScratchArray(const ScratchArray&) = delete;
    ScratchArray& operator=(const ScratchArray&) = delete;

    int GetCount() const { return mCount; }
    int GetCapacity() const { return mCapacity; }
    bool IsEmpty() const { return mCount == 0; }
    T* GetData() { return mData; }
    const T* GetData() const { return mData; }
    T& operator[](int index)
    {
        DROVMARK_ASSERT(index >= 0 && index < mCount);
        return mData[index];
    }
    const T& operator[](int index) const
    {
        DROVMARK_ASSERT(index >= 0 && index < mCount);
        return mData[index];
    }
    T* begin() { return mData; }
    T* end() { return mData + mCount; }

    void Reserve(int capacity)
    {
        if (capacity <= mCapacity)
        {
            return;
        }
        mData = static_cast<T*>(ScratchpadStack::Grow(mData, Bytes(mCapacity), Bytes(capacity)));
        mCapacity = capacity;
    }

    void Add(const T& value)
    {
        if (mCount == mCapacity)
        {
            T copy = value;
            Reserve(mCapacity + mCapacity / 2 + 8);
            mData[mCount++] = copy;
            return;
        }
        mData[mCount++] = value;
    }

    // Drops the element, the last one taking its place.
    void RemoveSwap(int index)
    {
        DROVMARK_ASSERT(index >= 0 && index < mCount);
        mData[index] = mData[mCount - 1];
        --mCount;
    }

    void SetCount(int count)
    {
        DROVMARK_ASSERT(count >= 0);
        Reserve(count);
        mCount = count;
    }

    // Gives the buffer back; the array is empty afterwards.
    void Release()
    {
        if (mData)
        {
            ScratchpadStack::Free(mData, Bytes(mCapacity));
        }
        mData = nullptr;
        mCount = 0;
        mCapacity = 0;
    }

private:
    static uint32_t Bytes(int count) { return static_cast<uint32_t>(sizeof(T)) * static_cast<uint32_t>(count); }

    int mCount = 0;
    int mCapacity = 0;
    T* mData = nullptr;
};
