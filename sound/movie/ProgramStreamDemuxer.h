#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The demultiplexer of ".pss" movies: an MPEG-1 or MPEG-2 program stream, offered in chunks as it is read. Pack
// headers (MPEG-1 and MPEG-2 forms), system headers, padding and streams nobody asked for are stepped over; the
// payload of each video packet of stream 0 (0xE0) goes to the video callback, and that of each private-stream-1
// packet (0xBD) whose first payload byte is the chosen audio stream number goes to the audio callback, 4-byte
// sub-header included.
//
// A callback answers 1 to take a payload or 0 to refuse it: the demultiplexer then stops and keeps the packet, and the
// next offer delivers it again first. A packet that crosses the end of a chunk is carried over to the next one. Bytes
// that are not a start code where one is due (a damaged pack) are skipped up to the next start code, reported once
// per run of them.
class ProgramStreamDemuxer
{
public:
    using Callback = int (*)(const uint8_t* data, uint32_t size, void* user);

    void SetCallbacks(Callback video, Callback audio, int audioStream, void* user);
    // Forgets a carried or refused packet.
    void Reset();
    // Demultiplexes what it can of the bytes; answers how many it took (kept in its carry buffer counts as taken).
    // Less than size only when a callback refused.
    size_t Offer(const uint8_t* data, size_t size);
    // Counts of damaged places skipped since the last Reset, for tests and reports.
    uint32_t GetResyncCount() const { return mResyncs; }

private:
    // Length of the whole unit at data (header and payload), 0 when more bytes are needed to tell, -1 when data does
    // not start a unit.
    static long UnitLength(const uint8_t* data, size_t size);
    // Hands a complete unit to its callback; false when the callback refused it.
    bool Deliver(const uint8_t* unit, size_t length);

    Callback mVideo = nullptr;
    Callback mAudio = nullptr;
    int mAudioStream = 0;
    void* mUser = nullptr;
    std::vector<uint8_t> mCarry;
    // The carried unit is complete and waits for its callback to take it.
    bool mCarryComplete = false;
    bool mInDamage = false;
    uint32_t mResyncs = 0;
};
