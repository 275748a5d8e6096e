#pragma once

#include <cstdint>

class String;

// The byte stream that loaders read through and a few writers write through. The error flag is sticky: once a
// failure has been seen, callers test it after a run of reads instead of after each one. Typed reads take the
// processor's little-endian order; there is no byte swapping.
class Stream
{
public:
    explicit Stream(bool writing = false) : mWriting(writing ? 1 : 0) {}
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    virtual ~Stream();

    // A failed transfer sets the sticky error flag (HasError), which is what readers test after a run of reads.
    virtual bool Write(const void* data, uint32_t count) = 0;
    virtual bool Read(void* data, uint32_t count) = 0;
    virtual bool Skip(int64_t count) = 0;
    virtual uint64_t Seek(uint64_t position) = 0;
    virtual uint64_t GetPos() = 0;
    virtual uint64_t GetLength() = 0;
    // Pads to the next multiple of a power-of-two alignment: zero bytes when writing, skipped bytes when reading.
    virtual bool Align(uint32_t alignment);
    // As Align, counting from base instead of from the start of the stream.
    virtual bool AlignFrom(uint64_t base, uint32_t alignment);
    virtual bool Flush();
    virtual bool IsWriting();
    virtual bool IsReading();
    virtual bool IsEOF() = 0;

    Stream& ReadU8(uint8_t& value);
    Stream& ReadS8(int8_t& value);
    Stream& ReadU32(uint32_t& value);
    Stream& ReadS32(int32_t& value);
    Stream& ReadFloat(float& value);
    // A word counted against what the stream still holds, for streams that may answer a short read with success:
    // false (and 0) when fewer than four bytes remain or the read fails.
    [[nodiscard]] bool ReadBoundedU32(uint32_t& value);
    // The bytes between the position and the end; 0 past the end.
    uint64_t GetRemaining();
    // A 32-bit length, then that many characters without a terminator. A length larger than what the stream still
    // holds is refused: the error flag is set, the string is left empty and nothing is read. A failed read also
    // leaves it empty.
    Stream& ReadString(String& value);

    bool HasError() const { return mError != 0; }
    void SetError() { mError = 1; }

protected:
    // Pads by pad bytes (1 .. alignment - 1) in the stream's direction.
    bool Pad(uint32_t pad);

    uint8_t mWriting = 0;
    uint8_t mError = 0;
};
