/*
 * Cuts a program stream into units (a pack header, an end code or a packet) and passes the wanted
 * payloads to two callbacks. Offer walks the chunk, UnitLength measures the unit at the current
 * position, and Deliver asks PayloadOffset where its data starts. A unit cut off by the end of the
 * chunk waits in mCarry, and mCarryComplete marks one that is whole but not yet taken. After a
 * refusal the caller has to offer the untaken bytes again, starting at the returned count.
 */
#include "sound/movie/ProgramStreamDemuxer.h"

#include "base/system/Report.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr uint8_t kPackId = 0xBA;
constexpr uint8_t kEndId = 0xB9;
constexpr uint8_t kSystemHeaderId = 0xBB;
constexpr uint8_t kPrivateStream1Id = 0xBD;
constexpr uint8_t kPaddingId = 0xBE;
constexpr uint8_t kPrivateStream2Id = 0xBF;
constexpr uint8_t kVideoStream0Id = 0xE0;
constexpr size_t kStartCodeSize = 4;
constexpr size_t kPacketHeaderSize = 6;
constexpr size_t kPack2Size = 14;
constexpr size_t kPack1Size = 12;
constexpr int kMaxStuffing = 16;

// Reads three bytes, so callers first check that as many remain.
bool IsStartCode(const uint8_t* data)
{
    return data[0] == 0 && data[1] == 0 && data[2] == 1;
}

// Offset of the payload within a packet of that length, 0 when its header is damaged.
size_t PayloadOffset(const uint8_t* unit, size_t length)
{
    size_t at = kPacketHeaderSize;
    if (unit[3] == kPaddingId || unit[3] == kPrivateStream2Id)
    {
        return at;
    }
    // Top bits 10 mark the MPEG-2 form. With 5 in byte 8 the payload starts at 6 + 3 + 5 = 14. The
    // sum can exceed the length, which Deliver checks.
    if (length > at && (unit[at] & 0xC0) == 0x80)
    {
        // MPEG-2 packet header: two flag bytes, then the length of the optional fields.
        return length >= at + 3 ? at + 3 + unit[at + 2] : 0;
    }
    // MPEG-1 packet header: stuffing, an optional buffer size, then the time stamps.
    for (int i = 0; i < kMaxStuffing && at < length && unit[at] == 0xFF; ++i)
    {
        ++at;
    }
    if (at < length && (unit[at] & 0xC0) == 0x40)
    {
        at += 2;
    }
    if (at >= length)
    {
        return 0;
    }
    switch (unit[at] & 0xF0)
    {
        case 0x20:
            return at + 5;
        case 0x30:
            return at + 10;
        default:
            return unit[at] == 0x0F ? at + 1 : 0;
    }
}
} // namespace

// A null callback makes Deliver step over that kind of packet.
void ProgramStreamDemuxer::SetCallbacks(Callback video, Callback audio, int audioStream, void* user)
{
    mVideo = video;
    mAudio = audio;
    mAudioStream = audioStream;
    mUser = user;
}

// The callbacks and the audio stream number stay as set.
void ProgramStreamDemuxer::Reset()
{
    mCarry.clear();
    mCarryComplete = false;
    mInDamage = false;
    mResyncs = 0;
}

long ProgramStreamDemuxer::UnitLength(const uint8_t* data, size_t size)
{
    if (size < kStartCodeSize)
    {
        // Fewer than four bytes are compared with as much of 00 00 01 as they cover: 00 00 asks
        // for more, 00 05 is rejected at once.
        static const uint8_t kPrefix[3] = {0, 0, 1};
        return std::memcmp(data, kPrefix, size) == 0 ? 0 : -1;
    }
    if (!IsStartCode(data))
    {
        return -1;
    }
    uint8_t id = data[3];
    if (id == kPackId)
    {
        if (size < kStartCodeSize + 1)
        {
            return 0;
        }
        if ((data[4] & 0xC0) == 0x40)
        {
            // The low three bits of byte 13 count the stuffing after the fixed 14 bytes: 0xFB
            // gives 14 + 3 = 17.
            return size < kPack2Size ? 0 : long(kPack2Size + (data[kPack2Size - 1] & 7));
        }
        return (data[4] & 0xF0) == 0x20 ? long(kPack1Size) : -1;
    }
    if (id == kEndId)
    {
        return long(kStartCodeSize);
    }
    if (id < kSystemHeaderId)
    {
        return -1;
    }
    // The big-endian length counts the bytes after itself: 07 EC is 2028, so the unit is 2034
    // bytes long.
    return size < kPacketHeaderSize ? 0 : long(kPacketHeaderSize + (size_t(data[4]) << 8 | data[5]));
}

bool ProgramStreamDemuxer::Deliver(const uint8_t* unit, size_t length)
{
    uint8_t id = unit[3];
    bool video = id == kVideoStream0Id && mVideo;
    bool audio = id == kPrivateStream1Id && mAudio;
    if (!video && !audio)
    {
        return true;
    }
    size_t payload = PayloadOffset(unit, length);
    if (payload == 0 || payload > length)
    {
        ReportUnder("movie", "a damaged packet header of stream 0x%02X was skipped", id);
        // True lets Offer move past the packet; false would make it come back on the next offer.
        return true;
    }
    uint32_t size = uint32_t(length - payload);
    if (video)
    {
        return size == 0 || mVideo(unit + payload, size, mUser) != 0;
    }
    // The size test comes first because the stream number is read from the payload itself.
    if (size == 0 || unit[payload] != mAudioStream)
    {
        return true;
    }
    return mAudio(unit + payload, size, mUser) != 0;
}

size_t ProgramStreamDemuxer::Offer(const uint8_t* data, size_t size)
{
    size_t taken = 0;
    if (!mCarry.empty() && !mCarryComplete)
    {
        // Complete the carried unit from the front of this chunk.
        for (;;)
        {
            long length = UnitLength(mCarry.data(), mCarry.size());
            if (length < 0)
            {
                // Not a unit after all: its few bytes are dropped and the chunk is searched afresh.
                taken = 0;
                mCarry.clear();
                break;
            }
            if (length > 0 && mCarry.size() >= size_t(length))
            {
                mCarryComplete = true;
                break;
            }
            if (taken == size)
            {
                return size;
            }
            // While the length is unknown, bytes are added singly, so the carry cannot run into
            // the following unit. Once it is known, the rest is copied in one step.
            size_t want = length > 0 ? size_t(length) - mCarry.size() : 1;
            size_t step = std::min(want, size - taken);
            mCarry.insert(mCarry.end(), data + taken, data + taken + step);
            taken += step;
        }
    }
    if (mCarryComplete)
    {
        if (!Deliver(mCarry.data(), mCarry.size()))
        {
            // The bytes copied to the carry count as taken, so the caller does not offer them
            // twice.
            return taken;
        }
        mCarry.clear();
        mCarryComplete = false;
    }
    while (taken < size)
    {
        const uint8_t* unit = data + taken;
        size_t left = size - taken;
        long length = UnitLength(unit, left);
        if (length < 0)
        {
            if (!mInDamage)
            {
                ReportUnder("movie", "damaged stream data skipped up to the next start code");
                ++mResyncs;
            }
            mInDamage = true;
            // Starting at 1 leaves the rejected position behind, even when it holds a start code
            // with an unusable id.
            size_t next = 1;
            while (next + 2 < left && !IsStartCode(unit + next))
            {
                ++next;
            }
            // Fewer than three bytes left: they may begin a start code, so they wait for the next chunk.
            taken += next;
            if (next + 2 >= left)
            {
                mCarry.assign(data + taken, data + size);
                return size;
            }
            continue;
        }
        if (length == 0 || size_t(length) > left)
        {
            mCarry.assign(unit, unit + left);
            return size;
        }
        mInDamage = false;
        if (!Deliver(unit, size_t(length)))
        {
            // Unlike a carried unit, this one is not copied: it stays in the caller's data, at the
            // returned count.
            return taken;
        }
        taken += size_t(length);
    }
    return taken;
}
