/*
 * Builds and reads messages in one heap array that each stream owns alone. Appends all end in
 * AppendBytes, which grows the array through Reserve, while reads advance a separate position and
 * leave the bytes in place. FromReceived turns delivered bytes into a filled stream whose reading
 * starts after the header.
 */
#include "online/session/MessageStream.h"

#include <cstring>

MessageStream::MessageStream(const MessageStream& other)
{
    *this = other;
}

MessageStream& MessageStream::operator=(const MessageStream& other)
{
    if (this == &other)
    {
        return *this;
    }
    // An empty source gives a null array and capacity 0. The copy is made before the old array is
    // freed, so a throwing allocation leaves this stream unchanged.
    uint8_t* bytes = other.mCount > 0 ? new uint8_t[other.mCount] : nullptr;
    if (bytes)
    {
        std::memcpy(bytes, other.mBytes, static_cast<size_t>(other.mCount));
    }
    delete[] mBytes;
    mBytes = bytes;
    mCount = other.mCount;
    mCapacity = other.mCount;
    mReadPosition = other.mReadPosition;
    return *this;
}

MessageStream::~MessageStream()
{
    delete[] mBytes;
}

// Moves the bytes in use to a new array. The capacity must not be below mCount, or the copy would
// run past the new array.
void MessageStream::Reserve(int capacity)
{
    auto* bytes = new uint8_t[capacity];
    if (mCount > 0)
    {
        std::memcpy(bytes, mBytes, static_cast<size_t>(mCount));
    }
    delete[] mBytes;
    mBytes = bytes;
    mCapacity = capacity;
}

// The source must not point into this stream's own array, because Reserve frees that array in the
// middle of the loop.
void MessageStream::AppendBytes(const void* source, int n)
{
    const auto* p = static_cast<const uint8_t*>(source);
    for (int i = 0; i < n; ++i)
    {
        if (mCount == mCapacity)
        {
            // From empty the capacity goes 2, 4, 6, 8, 11; without the + 2 a small buffer would
            // not grow at all.
            Reserve(mCount + mCount / 8 + 2);
        }
        mBytes[mCount++] = p[i];
    }
}

void MessageStream::AppendInt32(int32_t value)
{
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    AppendBytes(bytes, 4);
}

void MessageStream::AppendFloat(float value)
{
    int32_t bits;
    std::memcpy(&bits, &value, 4);
    AppendInt32(bits);
}

void MessageStream::AppendString(const char* text)
{
    AppendBytes(text, static_cast<int>(std::strlen(text)) + 1);
}

bool MessageStream::ReadString(String& text)
{
    const int left = BytesLeft();
    const uint8_t* at = left > 0 ? mBytes + mReadPosition : nullptr;
    const void* nul = at ? std::memchr(at, 0, static_cast<size_t>(left)) : nullptr;
    if (!nul)
    {
        text.Clear();
        // A read position already set beyond the end stays where it is.
        mReadPosition = mCount > mReadPosition ? mCount : mReadPosition;
        return false;
    }
    const int length = static_cast<int>(static_cast<const uint8_t*>(nul) - at);
    text.Assign(reinterpret_cast<const char*>(at), length);
    mReadPosition += length + 1;
    return true;
}

int MessageStream::ReadBytes(void* destination, int n)
{
    int copied = n < BytesLeft() ? n : BytesLeft();
    if (copied <= 0)
    {
        return 0;
    }
    std::memcpy(destination, mBytes + mReadPosition, static_cast<size_t>(copied));
    mReadPosition += copied;
    return copied;
}

int MessageStream::WriteBytesAt(const void* source, int n, int position)
{
    if (position < 0 || position >= mCount || n <= 0)
    {
        return 0;
    }
    // With 10 bytes in use, writing 4 at position 8 changes 2 and returns 2; mCount and the read
    // position stay as they are.
    const int written = n < mCount - position ? n : mCount - position;
    std::memcpy(mBytes + position, source, static_cast<size_t>(written));
    return written;
}

bool MessageStream::FromReceived(const uint8_t* bytes, int delivered, MessageStream& stream, int& length)
{
    length = 0;
    if (!bytes || delivered < kMessageHeaderBytes)
    {
        return false;
    }
    const int32_t word = static_cast<int32_t>(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                                              uint32_t(bytes[3]) << 24);
    // The word is signed, so one with its top bit set is negative and fails the lower bound.
    if (word < kMessageHeaderBytes || word > delivered)
    {
        return false;
    }
    length = word;
    MessageStream made;
    made.Reserve(word);
    // Readers never look at the length word: the stream's first four bytes are left as zeros.
    std::memset(made.mBytes, 0, 4);
    std::memcpy(made.mBytes + 4, bytes + 4, static_cast<size_t>(word - 4));
    made.mCount = word;
    made.mReadPosition = kMessageHeaderBytes;
    // The caller's stream changes only here, after the checks passed; the assignment copies the
    // bytes, and the temporary then frees its own array.
    stream = made;
    return true;
}
