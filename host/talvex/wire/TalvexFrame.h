#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The frames of the lobby middleware's wire, spoken by the client library (host/talvex) and the server (talvexd):
// a u32 length, then a u16 kind, a u16 flags word and the payload, all little-endian. The length counts the kind, the
// flags and the payload. A frame longer than kMaxFrameBytes is never read: the reader stops at its length word and
// the connection is to be dropped. Nothing here allocates more than one frame's bytes, and nothing trusts a length
// before it is checked. Any thread; a reader belongs to one connection.

constexpr uint32_t kFrameLengthBytes = 4;
constexpr uint32_t kFrameHeadBytes = 4; // kind and flags
constexpr uint32_t kMaxFrameBytes = 65536;
constexpr uint32_t kMaxFramePayloadBytes = kMaxFrameBytes - kFrameHeadBytes;

struct TalvexFrame
{
    uint16_t mKind = 0;
    uint16_t mFlags = 0;
    std::vector<uint8_t> mPayload;
};

// Appends one frame to the output; false (nothing appended) when the payload is over kMaxFramePayloadBytes.
bool AppendFrame(std::vector<uint8_t>& out, uint16_t kind, uint16_t flags, const uint8_t* payload, size_t size);

enum class FrameReadResult
{
    Frame,    // a whole frame was taken
    NeedMore, // the bytes so far end inside a frame
    TooLong,  // the next frame's length is over kMaxFrameBytes or under the kind and flags: drop the connection
};

// Gathers a connection's bytes and cuts them into frames.
class FrameReader
{
public:
    void Append(const uint8_t* bytes, size_t size);
    FrameReadResult Next(TalvexFrame& frame);
    // The length word of the frame refused with TooLong.
    uint32_t RefusedLength() const { return mRefusedLength; }
    size_t BufferedBytes() const { return mBytes.size() - mStart; }

private:
    std::vector<uint8_t> mBytes;
    size_t mStart = 0;
    uint32_t mRefusedLength = 0;
};
