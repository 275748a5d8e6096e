/*
 * Carries the typed reads and the padding of a stream on top of the Read, Write, Skip, GetPos and
 * GetLength that derived classes supply. Numbers are read into zeroed bytes and assembled with
 * LoadLittleU32, while lengths found in the data are compared with the bytes that remain before
 * they are used. Failures gather in mError, which stays set, so a caller can do a run of reads and
 * test once at the end.
 */
#include "base/files/Stream.h"

#include "base/containers/String.h"
#include "base/system/ByteOrder.h"

#include <cstring>

Stream::~Stream() = default;

bool Stream::Align(uint32_t alignment)
{
    if (alignment <= 1)
    {
        return true;
    }
    // At position 13 with alignment 8, 13 & 7 is 5 and the pad is 3; at position 16 the pad comes
    // out as 8, a full step, which means already aligned.
    uint32_t pad = alignment - static_cast<uint32_t>(GetPos() & (alignment - 1));
    if (pad == alignment)
    {
        return true;
    }
    return Pad(pad);
}

bool Stream::AlignFrom(uint64_t base, uint32_t alignment)
{
    if (alignment <= 1)
    {
        return true;
    }
    // The unsigned difference wraps when base lies beyond the position, and the mask still gives
    // the right remainder: position 2, base 4, alignment 8 gives 6, so the pad is 2.
    uint32_t pad = alignment - static_cast<uint32_t>((GetPos() - base) & (alignment - 1));
    if (pad == alignment)
    {
        return true;
    }
    return Pad(pad);
}

bool Stream::Pad(uint32_t pad)
{
    if (!mWriting)
    {
        Skip(pad);
        return true;
    }
    static const uint8_t kZeros[64] = {};
    while (pad > 0)
    {
        uint32_t chunk = pad < sizeof(kZeros) ? pad : static_cast<uint32_t>(sizeof(kZeros));
        if (!Write(kZeros, chunk))
        {
            break;
        }
        pad -= chunk;
    }
    return true;
}

bool Stream::Flush()
{
    return true;
}

bool Stream::IsWriting()
{
    return mWriting != 0;
}

bool Stream::IsReading()
{
    return mWriting == 0;
}

Stream& Stream::ReadU8(uint8_t& value)
{
    uint8_t byte = 0;
    Read(&byte, 1);
    value = byte;
    return *this;
}

Stream& Stream::ReadS8(int8_t& value)
{
    uint8_t byte = 0;
    Read(&byte, 1);
    value = static_cast<int8_t>(byte);
    return *this;
}

Stream& Stream::ReadU32(uint32_t& value)
{
    uint8_t bytes[4] = {};
    Read(bytes, 4);
    value = LoadLittleU32(bytes);
    return *this;
}

bool Stream::ReadBoundedU32(uint32_t& value)
{
    uint8_t bytes[4];
    if (GetRemaining() < sizeof(bytes) || !Read(bytes, sizeof(bytes)))
    {
        value = 0;
        return false;
    }
    value = LoadLittleU32(bytes);
    return true;
}

uint64_t Stream::GetRemaining()
{
    uint64_t length = GetLength();
    uint64_t position = GetPos();
    return position < length ? length - position : 0;
}

Stream& Stream::ReadS32(int32_t& value)
{
    uint32_t word = 0;
    ReadU32(word);
    value = static_cast<int32_t>(word);
    return *this;
}

Stream& Stream::ReadFloat(float& value)
{
    uint32_t word = 0;
    ReadU32(word);
    static_assert(sizeof(float) == sizeof(uint32_t));
    std::memcpy(&value, &word, sizeof(value));
    return *this;
}

Stream& Stream::ReadString(String& value)
{
    uint32_t length = 0;
    ReadU32(length);
    value.Clear();
    if (mError)
    {
        return *this;
    }
    if (length == 0)
    {
        return *this;
    }
    // The length comes from the data: never trust it further than the bytes that are really there.
    uint64_t position = GetPos();
    uint64_t size = GetLength();
    // GetPos and GetLength are virtual and may set the error flag themselves, so it is tested
    // before their values are used.
    if (mError)
    {
        return *this;
    }
    uint64_t remaining = size > position ? size - position : 0;
    if (length > remaining || length > 0x7fffffffu)
    {
        SetError();
        return *this;
    }
    int n = static_cast<int>(length);
    char* characters = value.GetBuffer(n);
    Read(characters, length);
    characters[n] = 0;
    value.ReleaseBuffer(n);
    if (mError)
    {
        value.Clear();
    }
    return *this;
}
