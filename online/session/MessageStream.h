#pragma once

#include "base/containers/String.h"

#include <cstdint>

// The byte buffer in which application messages are built and read: bytes in use, bytes allocated, the bytes and a
// read position. Reads and overwrites never pass the bytes in use, and the stream never grows but by appending.
// A message on the wire: bytes 0 to 3 its total length (these four included), bytes 4 to 7 its event code, then the
// payload, little-endian. Main thread.

class MessageStream
{
public:
    MessageStream() = default;
    MessageStream(const MessageStream& other); // exactly the other's count of bytes, and its read position
    MessageStream& operator=(const MessageStream& other);
    ~MessageStream();

    // Appends one byte at a time; a full buffer grows to count + count / 8 + 2.
    void AppendBytes(const void* source, int n);
    void AppendInt32(int32_t value);
    void AppendFloat(float value);
    // The text and its NUL.
    void AppendString(const char* text);

    // Reads the NUL-terminated text at the read position and moves past it and its NUL. A text whose NUL does not
    // come before the end of the bytes in use is refused: the text is left empty, the read position moves to the
    // end, and the result is false.
    bool ReadString(String& text);
    // Copies up to n bytes from the read position, stopping at the end of the bytes in use; the count copied.
    int ReadBytes(void* destination, int n);
    // Overwrites up to n bytes from the position, stopping at the end of the bytes in use; the count written.
    int WriteBytesAt(const void* source, int n, int position);

    int GetCount() const { return mCount; }
    int GetCapacity() const { return mCapacity; }
    const uint8_t* GetBytes() const { return mBytes; }
    int GetReadPosition() const { return mReadPosition; }
    void SetReadPosition(int position) { mReadPosition = position; }
    int BytesLeft() const { return mReadPosition < mCount ? mCount - mReadPosition : 0; }

    // A received message as the component delivered it: its length word is bounded by the bytes delivered. A message
    // under 8 bytes, or whose length word is under 8 or over what was delivered, is refused (false, the stream
    // untouched). Otherwise the stream holds exactly the length word's bytes, its read position at 8; the length word
    // itself is what the receiver gives back to the component as consumed.
    static bool FromReceived(const uint8_t* bytes, int delivered, MessageStream& stream, int& length);

private:
    void Reserve(int capacity);

    int mCount = 0;
    int mCapacity = 0;
    uint8_t* mBytes = nullptr;
    int mReadPosition = 0;
};

constexpr int kMessageHeaderBytes = 8;
// The session component's message type of application messages.
constexpr int kApplicationMessageType = 64;
