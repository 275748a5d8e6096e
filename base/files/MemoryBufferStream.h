#pragma once

#include "base/files/Stream.h"

#include <cstdint>

// A stream over a block of memory: loaders read a whole file into a block and parse it from there, writers collect
// output in a block that grows. The stream never frees its block; whoever owns it takes it over through GetBegin().
//
// A block handed in by the caller may live anywhere (on the stack, inside another object), so it is never
// reallocated: when a writer outgrows it, the contents move to a new heap block and the caller's block is left
// alone. Only a block this stream allocated itself is grown in place.
class MemoryBufferStream : public Stream
{
public:
    // Blocks are addressed with 32-bit sizes.
    static constexpr uint64_t kMaxBlockSize = 0xffffffffu;

    explicit MemoryBufferStream(bool writing);
    MemoryBufferStream(bool writing, void* data, uint32_t size);
    ~MemoryBufferStream() override;

    // Makes the block a heap block of at least size bytes, keeping its contents, the position and the length.
    void Reserve(uint32_t size);
    // Streams over the given block from its start; returns the address just past it.
    void* SetBuffer(void* data, uint32_t size);
    // Reads everything from the source's position to its end, with one request, into a heap block of this stream
    // (its own block is reused when it is large enough) and streams over it from its start: a loader reads a whole
    // file so, then parses it from memory. False when the source fails (its error flag is set) and when it holds
    // more than a block can address or the heap has free; the stream is then empty. The block is the owner's to free,
    // as any block this stream allocated.
    [[nodiscard]] bool ReadRestOf(Stream& source);

    // False only for a stream that is not writing: a writing stream grows to take the bytes.
    bool Write(const void* data, uint32_t count) override;
    // Copies what is there; a short read sets the error flag but still answers true.
    bool Read(void* data, uint32_t count) override;
    bool Skip(int64_t count) override;
    // A reading stream stops at the end of its block; a writing stream grows its block to reach the position.
    uint64_t Seek(uint64_t position) override;
    uint64_t GetPos() override;
    // For a growing output stream this is the size of the block, not the amount written (that is GetPos()).
    uint64_t GetLength() override;
    // Moves to the next multiple of the alignment without writing anything, within the block as Seek does.
    bool Align(uint32_t alignment) override;
    bool IsEOF() override;

    uint8_t* GetBegin() const { return mBegin; }

private:
    // Makes the block hold at least size bytes for a writer, by the growth rule of Write.
    void Grow(uint64_t size);
    // Replaces the block by a heap block of exactly size bytes, keeping the contents that fit and the position;
    // bytes beyond the old block are zeroed. The length is left to the caller.
    void MoveBlock(uint64_t size);
    // Moves to a position: clamped to the block when reading, growing the block when writing.
    void MoveTo(uint64_t position);

protected:
    // A parser that walks the block itself (the object-file reader, for every field of every object) moves these
    // without a virtual call. It keeps mBegin <= mCurrent <= mEnd, as every operation here does.
    uint8_t* mBegin = nullptr;
    uint8_t* mCurrent = nullptr;
    uint8_t* mEnd = nullptr;

private:
    // The block was allocated by this stream and may be reallocated in place.
    bool mHeapBlock = false;
};
