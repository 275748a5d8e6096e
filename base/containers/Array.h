#pragma once

#include "base/system/Assert.h"
#include "base/system/Heap.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// The one container of the engine: a growable, contiguous array. It owns its buffer, never what its elements point
// to. Only SetCount (and Add, Append, Insert through it) grows with a margin; everything else allocates exactly.
//
// Plain element types (pointers, numbers, small records) are moved and compared as raw bytes. Element types with
// constructors (String) are constructed when they come into use and destroyed when they leave it, so that no
// reference is ever lost or counted twice.
//
// Indexes, counts and ranges are the caller's to keep inside the array; the checking builds assert them (Assert.h).
// A pointer just past the last element is GetData() + GetCount() or end(), never &array[GetCount()].
template <typename T>
class Array
{
    static constexpr bool kPlain = std::is_trivially_copyable_v<T>;
    static_assert(alignof(T) <= 16, "the heap aligns array buffers to 16 bytes");

public:
    Array() = default;

    Array(int count, const T& fill)
    {
        DROVMARK_ASSERT(count >= 0);
        Reserve(count);
        for (int i = 0; i < count; ++i)
        {
            new (&mData[i]) T(fill);
        }
        mCount = count;
    }

    Array(const Array& other) { Assign(other); }
    Array& operator=(const Array& other)
    {
        Assign(other);
        return *this;
    }

    Array(Array&& other) noexcept
        : mCount(std::exchange(other.mCount, 0)), mCapacity(std::exchange(other.mCapacity, 0)),
          mData(std::exchange(other.mData, nullptr))
    {
    }
    // Hands over the source's buffer. An empty source empties this array and keeps its buffer, as assignment does.
    Array& operator=(Array&& other) noexcept
    {
        if (other.mCount == 0)
        {
            Clear(true);
        }
        else if (this != &other)
        {
            Clear(false);
            mCount = std::exchange(other.mCount, 0);
            mCapacity = std::exchange(other.mCapacity, 0);
            mData = std::exchange(other.mData, nullptr);
        }
        return *this;
    }

    ~Array()
    {
        DestroyRange(0, mCount);
        Heap::Free(mData);
    }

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
    T& GetLast()
    {
        DROVMARK_ASSERT(mCount > 0);
        return mData[mCount - 1];
    }
    const T& GetLast() const
    {
        DROVMARK_ASSERT(mCount > 0);
        return mData[mCount - 1];
    }

    T* begin() { return mData; }
    T* end() { return mData + mCount; }
    const T* begin() const { return mData; }
    const T* end() const { return mData + mCount; }

    // Reallocates to exactly n slots. Elements beyond n are destroyed first.
    void SetCapacity(int n)
    {
        DROVMARK_ASSERT(n >= 0);
        if (n < mCount)
        {
            DestroyRange(n, mCount);
            mCount = n;
        }
        if constexpr (kPlain)
        {
            if (n == 0)
            {
                Heap::Free(mData);
                mData = nullptr;
            }
            else
            {
                mData = static_cast<T*>(Heap::Reallocate(mData, sizeof(T) * static_cast<size_t>(n)));
            }
        }
        else
        {
            T* fresh = n ? static_cast<T*>(Heap::Allocate(sizeof(T) * static_cast<size_t>(n))) : nullptr;
            for (int i = 0; i < mCount; ++i)
            {
                new (&fresh[i]) T(std::move(mData[i]));
                mData[i].~T();
            }
            Heap::Free(mData);
            mData = fresh;
        }
        mCapacity = n;
    }

    void Reserve(int n)
    {
        if (mCapacity < n)
        {
            SetCapacity(n);
        }
    }

    // Sets the count, growing with a margin of an eighth plus two. New plain slots are left as they are; new
    // elements of other types are default-constructed.
    void SetCount(int n)
    {
        DROVMARK_ASSERT(n >= 0);
        if (mCapacity < n)
        {
            SetCapacity(n + n / 8 + 2);
        }
        if (n > mCount)
        {
            ConstructRange(mCount, n, false);
        }
        else
        {
            DestroyRange(n, mCount);
        }
        mCount = n;
    }

    // As SetCount, but exact and with new slots zeroed.
    void Resize(int n)
    {
        DROVMARK_ASSERT(n >= 0);
        if (n > mCount)
        {
            Reserve(n);
            ConstructRange(mCount, n, true);
        }
        else
        {
            DestroyRange(n, mCount);
        }
        mCount = n;
    }

    void Clear(bool keepBuffer)
    {
        DestroyRange(0, mCount);
        mCount = 0;
        if (!keepBuffer)
        {
            Heap::Free(mData);
            mData = nullptr;
            mCapacity = 0;
        }
    }

    void Add(const T& value)
    {
        if (mCount < mCapacity)
        {
            new (&mData[mCount]) T(value);
            ++mCount;
            return;
        }
        // The value may live inside this array's own buffer, which the growth below may move.
        T copy(value);
        Grow(mCount + 1);
        new (&mData[mCount]) T(std::move(copy));
        ++mCount;
    }

    void Append(const Array& other)
    {
        if (&other == this)
        {
            Array copy(other);
            Append(copy);
            return;
        }
        int old = mCount;
        Grow(mCount + other.mCount);
        CopyInto(mData + old, other.mData, other.mCount);
        mCount = old + other.mCount;
    }

    // Index equal to the count appends.
    void Insert(int index, const T& value)
    {
        DROVMARK_ASSERT(index >= 0 && index <= mCount);
        T copy(value);
        Grow(mCount + 1);
        if constexpr (kPlain)
        {
            std::memmove(static_cast<void*>(mData + index + 1), mData + index,
                         sizeof(T) * static_cast<size_t>(mCount - index));
            std::memcpy(static_cast<void*>(mData + index), &copy, sizeof(T));
        }
        else
        {
            if (index == mCount)
            {
                new (&mData[mCount]) T(std::move(copy));
            }
            else
            {
                new (&mData[mCount]) T(std::move(mData[mCount - 1]));
                for (int i = mCount - 1; i > index; --i)
                {
                    mData[i] = std::move(mData[i - 1]);
                }
                mData[index] = std::move(copy);
            }
        }
        ++mCount;
    }

    void RemoveAt(int index) { RemoveRange(index, 1); }

    int RemoveRange(int index, int n)
    {
        DROVMARK_ASSERT(index >= 0 && n >= 0 && n <= mCount - index);
        if constexpr (kPlain)
        {
            std::memmove(static_cast<void*>(mData + index), mData + index + n,
                         sizeof(T) * static_cast<size_t>(mCount - index - n));
        }
        else
        {
            for (int i = index; i + n < mCount; ++i)
            {
                mData[i] = std::move(mData[i + n]);
            }
            DestroyRange(mCount - n, mCount);
        }
        mCount -= n;
        return mCount;
    }

    void Assign(const Array& other)
    {
        if (&other == this)
        {
            return;
        }
        Clear(true);
        Reserve(other.mCount);
        CopyInto(mData, other.mData, other.mCount);
        mCount = other.mCount;
    }

    bool operator==(const Array& other) const
    {
        if (mCount != other.mCount)
        {
            return false;
        }
        for (int i = 0; i < mCount; ++i)
        {
            if (!Same(mData[i], other.mData[i]))
            {
                return false;
            }
        }
        return true;
    }

    int Find(const T& value) const
    {
        for (int i = 0; i < mCount; ++i)
        {
            if (Same(mData[i], value))
            {
                return i;
            }
        }
        return -1;
    }

    bool Contains(const T& value) const { return Find(value) >= 0; }

    // Stores value in every word of [first, last).
    static void FillWords(uint32_t* first, uint32_t* last, uint32_t value)
    {
        for (; first < last; ++first)
        {
            *first = value;
        }
    }

private:
    static bool Same(const T& a, const T& b)
    {
        if constexpr (kPlain)
        {
            return std::memcmp(&a, &b, sizeof(T)) == 0;
        }
        else
        {
            return a == b;
        }
    }

    void Grow(int needed)
    {
        if (mCapacity < needed)
        {
            SetCapacity(needed + needed / 8 + 2);
        }
    }

    void ConstructRange(int from, int to, bool zero)
    {
        if constexpr (kPlain)
        {
            if (zero && to > from)
            {
                std::memset(static_cast<void*>(mData + from), 0, sizeof(T) * static_cast<size_t>(to - from));
            }
        }
        else
        {
            for (int i = from; i < to; ++i)
            {
                new (&mData[i]) T();
            }
        }
    }

    void DestroyRange(int from, int to)
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
        {
            for (int i = from; i < to; ++i)
            {
                mData[i].~T();
            }
        }
        (void)from;
        (void)to;
    }

    static void CopyInto(T* target, const T* source, int n)
    {
        if constexpr (kPlain)
        {
            if (n > 0)
            {
                std::memcpy(static_cast<void*>(target), source, sizeof(T) * static_cast<size_t>(n));
            }
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                new (&target[i]) T(source[i]);
            }
        }
    }

    int mCount = 0;
    int mCapacity = 0;
    T* mData = nullptr;
};
