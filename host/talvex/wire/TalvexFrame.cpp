/*
 * Builds length-prefixed frames for sending and cuts a received byte stream back into them.
 * Received bytes may be split anywhere: Append collects them, and Next is called until it stops
 * returning Frame. mStart marks where the first frame not yet taken begins.
 */
#include "host/talvex/wire/TalvexFrame.h"

#include <cstring>

namespace
{
void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void PutU16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}
} // namespace

bool AppendFrame(std::vector<uint8_t>& out, uint16_t kind, uint16_t flags, const uint8_t* payload, size_t size)
{
    if (size > kMaxFramePayloadBytes)
    {
        return false;
    }
    out.reserve(out.size() + kFrameLengthBytes + kFrameHeadBytes + size);
    // The length leaves out its own four bytes: a payload of 10 gives a length of 14 and 18 bytes
    // on the wire.
    PutU32(out, static_cast<uint32_t>(kFrameHeadBytes + size));
    PutU16(out, kind);
    PutU16(out, flags);
    out.insert(out.end(), payload, payload + size);
    return true;
}

void FrameReader::Append(const uint8_t* bytes, size_t size)
{
    // Taken frames are dropped from the front once they are the larger part, so the buffer stays near one frame.
    if (mStart > 0 && mStart >= mBytes.size() / 2)
    {
        mBytes.erase(mBytes.begin(), mBytes.begin() + static_cast<std::ptrdiff_t>(mStart));
        mStart = 0;
    }
    mBytes.insert(mBytes.end(), bytes, bytes + size);
}

FrameReadResult FrameReader::Next(TalvexFrame& frame)
{
    const size_t available = mBytes.size() - mStart;
    if (available < kFrameLengthBytes)
    {
        return FrameReadResult::NeedMore;
    }
    const uint8_t* p = mBytes.data() + mStart;
    const uint32_t length = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    // The length is judged before its bytes are waited for, so a huge one is not buffered. mStart
    // stays put, so a further call refuses the same frame again.
    if (length > kMaxFrameBytes || length < kFrameHeadBytes)
    {
        mRefusedLength = length;
        return FrameReadResult::TooLong;
    }
    // Nothing is consumed here; the next call reads the same length word again.
    if (available < kFrameLengthBytes + length)
    {
        return FrameReadResult::NeedMore;
    }
    frame.mKind = static_cast<uint16_t>(p[4] | p[5] << 8);
    frame.mFlags = static_cast<uint16_t>(p[6] | p[7] << 8);
    frame.mPayload.assign(p + kFrameLengthBytes + kFrameHeadBytes, p + kFrameLengthBytes + length);
    mStart += kFrameLengthBytes + length;
    if (mStart == mBytes.size())
    {
        mBytes.clear();
        mStart = 0;
    }
    return FrameReadResult::Frame;
}
