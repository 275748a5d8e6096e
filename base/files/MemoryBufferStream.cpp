/*
 * Reads, writes and seeks in one block of memory held as three pointers: its begin, the current
 * position and its end. Writes and a writer's forward seeks go through Grow, which has MoveBlock
 * put the contents into a larger heap block; reads and skips stay inside the block. An address
 * taken from GetBegin() holds only until the next call that may grow, reserve or refill the block.
 */
#include "base/files/MemoryBufferStream.h"

#include "base/system/Heap.h"

#include <cstring>

MemoryBufferStream::MemoryBufferStream(bool writing) : Stream(writing) {}

MemoryBufferStream::MemoryBufferStream(bool writing, void* data, uint32_t size) : Stream(writing)
{
    SetBuffer(data, size);
}

MemoryBufferStream::~MemoryBufferStream() = default;

void MemoryBufferStream::MoveBlock(uint64_t size)
{
    // Position and length are taken as offsets first, because the reallocation may move the block
    // and leave the old pointers useless.
    uint64_t position = static_cast<uint64_t>(mCurrent - mBegin);
    uint64_t length = static_cast<uint64_t>(mEnd - mBegin);
    uint8_t* block;
    if (mHeapBlock)
    {
        block = static_cast<uint8_t*>(Heap::Reallocate(mBegin, size));
    }
    else
    {
        block = static_cast<uint8_t*>(Heap::Allocate(size));
        // A stream without a block has a null mBegin, which must not reach memcpy.
        if (length > 0)
        {
            std::memcpy(block, mBegin, length < size ? length : size);
        }
    }
    if (size > length)
    {
        std::memset(block + length, 0, size - length);
    }
    mHeapBlock = true;
    mBegin = block;
    mCurrent = block + (position < size ? position : size);
    mEnd = block + (length < size ? length : size);
}

void MemoryBufferStream::Reserve(uint32_t size)
{
    if (mHeapBlock && Heap::GetUsableSize(mBegin) >= size)
    {
        return;
    }
    uint64_t length = static_cast<uint64_t>(mEnd - mBegin);
    // Less than the current length would cut off contents, so the larger of the two counts. mEnd
    // stays at the old length: the spare room is capacity, not data.
    MoveBlock(size > length ? size : length);
}

void* MemoryBufferStream::SetBuffer(void* data, uint32_t size)
{
    uint8_t* block = static_cast<uint8_t*>(data);
    // Handing the stream its own block back (Reserve, then SetBuffer) keeps it growable.
    mHeapBlock = mHeapBlock && block == mBegin && block != nullptr;
    if (!block)
    {
        mBegin = mCurrent = mEnd = nullptr;
        return nullptr;
    }
    mBegin = mCurrent = block;
    mEnd = block + size;
    return mEnd;
}

bool MemoryBufferStream::ReadRestOf(Stream& source)
{
    uint64_t position = source.GetPos();
    uint64_t length = source.GetLength();
    uint64_t rest = position < length ? length - position : 0;
    bool fits = rest <= kMaxBlockSize && rest <= Heap::GetFreeMemory();
    if (source.HasError() || !fits)
    {
        mCurrent = mEnd = mBegin;
        return false;
    }
    if (!mHeapBlock || Heap::GetUsableSize(mBegin) < rest)
    {
        // A caller's block is left alone, as Write leaves it; the new block needs no zeroing, the read fills it.
        mBegin = static_cast<uint8_t*>(Heap::Reallocate(mHeapBlock ? mBegin : nullptr, rest > 0 ? rest : 1));
        mHeapBlock = true;
    }
    mCurrent = mBegin;
    mEnd = mBegin + rest;
    // A stream may answer true for a short read and only set its error flag, as Read here does, so
    // both are checked.
    if (rest > 0 && (!source.Read(mBegin, static_cast<uint32_t>(rest)) || source.HasError()))
    {
        mEnd = mBegin;
        return false;
    }
    return true;
}

void MemoryBufferStream::Grow(uint64_t size)
{
    uint64_t length = static_cast<uint64_t>(mEnd - mBegin);
    if (size <= length)
    {
        return;
    }
    // Adds an eighth, so that many small writes do not each move the block: at length 800 a need
    // of 801 gives 900, a need of 1000 gives 1000.
    uint64_t wanted = length * 9 / 8;
    if (wanted < size)
    {
        wanted = size;
    }
    MoveBlock(wanted);
    mEnd = mBegin + wanted;
}

bool MemoryBufferStream::Write(const void* data, uint32_t count)
{
    if (!mWriting)
    {
        return false;
    }
    if (count == 0)
    {
        return true;
    }
    // The sum is made in 64 bits and cannot wrap. Grow may move the block, so the copy takes
    // mCurrent afterwards.
    Grow(static_cast<uint64_t>(mCurrent - mBegin) + count);
    std::memcpy(mCurrent, data, count);
    mCurrent += count;
    return true;
}

bool MemoryBufferStream::Read(void* data, uint32_t count)
{
    uint64_t available = mCurrent < mEnd ? static_cast<uint64_t>(mEnd - mCurrent) : 0;
    uint32_t n = count;
    if (available < count)
    {
        n = static_cast<uint32_t>(available);
        SetError();
    }
    if (n > 0)
    {
        std::memcpy(data, mCurrent, n);
        mCurrent += n;
    }
    return true;
}

bool MemoryBufferStream::Skip(int64_t count)
{
    int64_t position = mCurrent - mBegin;
    int64_t length = mEnd - mBegin;
    // Compared with the room left instead of added first, so a huge count cannot overflow. At
    // position 10 of 100, a count of 200 ends at 100 and one of -20 at 0.
    int64_t target = count > length - position ? length : position + count;
    mCurrent = mBegin + (target < 0 ? 0 : target);
    return true;
}

void MemoryBufferStream::MoveTo(uint64_t position)
{
    uint64_t length = static_cast<uint64_t>(mEnd - mBegin);
    if (position > length)
    {
        // Blocks are addressed with 32-bit sizes; a writer cannot reach further than that.
        if (mWriting && position <= 0xffffffffu)
        {
            Grow(position);
        }
        else
        {
            position = length;
        }
    }
    mCurrent = mBegin + position;
}

uint64_t MemoryBufferStream::Seek(uint64_t position)
{
    MoveTo(position);
    return GetPos();
}

uint64_t MemoryBufferStream::GetPos()
{
    return static_cast<uint64_t>(mCurrent - mBegin);
}

uint64_t MemoryBufferStream::GetLength()
{
    return static_cast<uint64_t>(mEnd - mBegin);
}

bool MemoryBufferStream::Align(uint32_t alignment)
{
    if (alignment <= 1)
    {
        return true;
    }
    // Works for powers of two only: position 13 with alignment 8 gives (13 + 7) & ~7 = 16.
    uint64_t mask = alignment - 1;
    MoveTo((GetPos() + mask) & ~mask);
    return true;
}

bool MemoryBufferStream::IsEOF()
{
    return mCurrent >= mEnd;
}
