/*
 * Plays ADPCM files in two stages: file reads fill a transfer buffer half by half, and rows of one
 * chunk per channel go from it into two-half buffers in sound memory that the voices circle
 * through. A resource is registered, may be prebuffered, and is then started on an instance; after
 * that sUpdateStreams moves it on tick by tick. Commands and ticks share the record under
 * UpdateADPCMSema. Reads in flight still write into the record and its buffer, so both are
 * released once the completion words show that the reads are over.
 */
#include "iop/sound/SoundStreams.h"

#include "iop/sound/ChorlapState.h"
#include "iop/sound/QuilletAccess.h"
#include "iop/sound/SoundEvents.h"
#include "iop/sound/SoundMemory.h"
#include "iop/sound/SoundTransfers.h"
#include "iop/sound/SoundVoices.h"
#include "iop/sound/SpuAccess.h"

#include <string.h>

using namespace SoundProtocol;

// One stream resource's record, allocated from the file module's memory (so that the file module can write its
// completion words and the transfer thread clear the in-flight flags by I/O processor address).
struct StreamRecord
{
    // kMagic while the record is live and kFreedMagic once it is freed; IsValid tells the two
    // apart.
    uint32_t magic;
    uint16_t resource;
    // 0 while no instance plays the stream.
    uint16_t instance;
    uint32_t file;
    uint32_t media;
    uint32_t dataOffset;
    // Bytes of data for all channels together.
    uint32_t size;
    uint16_t rate;
    uint8_t groups;
    uint8_t channels;
    uint16_t state;
    uint16_t flags;
    // Bytes of the data requested so far. It moves on when a read is accepted, not when it
    // finishes.
    uint32_t filePosition;
    // Offset in the transfer buffer of the row being sent or sent next. It moves on after the
    // row's transfers are done, so a half counts as used up only when nothing reads from it any
    // more.
    uint32_t consume;
    // Offset in the data of the row at consume; it advances together with consume but wraps at the
    // data size instead of the buffer size.
    uint32_t playPosition;
    // An I/O processor address when kOwnBuffer is set, otherwise an address in main memory.
    uint32_t buffer;
    uint32_t bufferSize;
    // Positive while the read is in flight, 0 when it is done, negative when it failed. Volatile
    // because the file module writes it.
    volatile int32_t readA;
    // Same meaning, for the second read of a half in which a loop goes back to the data start.
    volatile int32_t readB;
    // One byte per channel pair, 1 from queueing until the transfer clears it.
    volatile uint8_t inFlight[4];
    // One slot number per channel into sBufferOwners, kNoBuffer when none is held.
    uint8_t buffers[8];
    // The instance a deferred detached event names: the one stopped (or whose start was aborted) while reads were in
    // flight, so that the main program closes its file and frees its transfer buffer then.
    uint16_t detachInstance;
    // Bytes moved into sound memory since the start, up to both halves.
    uint32_t sent;
    StreamRecord* previous;
    StreamRecord* next;
};

namespace Chorlap
{
namespace
{
constexpr uint32_t kMagic = 0xfeed1d;
constexpr uint32_t kFreedMagic = 0xdeadfeed;
constexpr uint8_t kNoBuffer = 15;
constexpr uint32_t kMaxChannels = 8;
constexpr uint32_t kChunkBytes = kStreamHalfBytes; // per channel
// Samples in one channel's chunk: 2048 bytes are 128 blocks of 16 bytes, and 128 times 28 samples
// makes 3584.
constexpr uint32_t kSamplesPerChunk = 3584;
constexpr uint32_t kPositionMask = 0x0fffffff;
constexpr uint32_t kDeadlineFactor = 1750;
constexpr uint32_t kDeadlineMax = 0xffff;
constexpr uint32_t kLevelMax = 255;
constexpr uint32_t kShutdownPollMicroseconds = 1000;
constexpr uint32_t kShutdownPolls = 5000;

// State bits.
constexpr uint16_t kPlaying = 1;
// Set until both halves of the sound-memory buffers have been queued once and the voices are keyed
// on.
constexpr uint16_t kStarting = 2;
// Silence has been queued behind the last row; the stream stops when the voice reaches it.
constexpr uint16_t kEnding = 4;
constexpr uint16_t kDetachPending = 8;
constexpr uint16_t kFreeWhenDone = 16;

// Flag bits.
constexpr uint16_t kStereo = 1;
constexpr uint16_t kLoop = 2;
constexpr uint16_t kEffect = 4;
constexpr uint16_t kOwnBuffer = 8;
// Which half of the transfer buffer the current or next file read fills.
constexpr uint16_t kNextReadSecond = 16;
// Which half of the sound-memory buffers the next row goes to; flipped with every row queued.
constexpr uint16_t kNextRefillSecond = 32;
constexpr uint16_t kTransfersInFlight = 64;
constexpr uint16_t kReadInFlight = 256;

enum class Read
{
    FirstHalf,
    SecondHalf,
    Whole,
};

StreamRecord* sHead = nullptr;
StreamRecord* sTail = nullptr;
StreamRecord* sBufferOwners[kStreamBuffers];
uint32_t sStreamArea = 0;
// A single request block serves every read, because the file module copies it on acceptance.
QuilletReadRequest sRequest;

bool IsValid(const StreamRecord* s)
{
    return s && s->magic == kMagic;
}

bool ReadsInFlight(const StreamRecord& s)
{
    return s.readA > 0 || s.readB > 0;
}

uint32_t ChunkBytes(const StreamRecord& s)
{
    return s.channels * kChunkBytes;
}

uint32_t EndPosition(const StreamRecord& s)
{
    // Length in samples per channel. At 28 samples per 16-byte block, 65536 bytes in two channels
    // give 57344. The product is formed in 64 bits, as a large file would overflow 32.
    return uint32_t(uint64_t(s.size) * kAdpcmBlockSamples / (uint64_t(s.channels) * kAdpcmBlockBytes));
}

uint32_t BufferAddress(uint8_t buffer)
{
    return sStreamArea + buffer * kStreamBufferBytes;
}

void Append(StreamRecord* s)
{
    // New records join at the tail; in an empty list the same assignment sets the head.
    s->previous = sTail;
    s->next = nullptr;
    (sTail ? sTail->next : sHead) = s;
    sTail = s;
}

void Unlink(StreamRecord* s)
{
    (s->previous ? s->previous->next : sHead) = s->next;
    (s->next ? s->next->previous : sTail) = s->previous;
    s->previous = nullptr;
    s->next = nullptr;
}

void ReleaseOwnBuffer(StreamRecord& s)
{
    if (s.flags & kOwnBuffer)
    {
        QuilletFree(Kernel()->IopPointer(s.buffer, s.bufferSize));
        s.flags &= ~kOwnBuffer;
        s.buffer = 0;
        s.bufferSize = 0;
    }
}

void GiveBackBuffers(StreamRecord& s)
{
    for (uint8_t& buffer : s.buffers)
    {
        // The owner is compared too, so a slot that belongs to another stream is left alone. Every
        // entry ends as kNoBuffer, which makes a second call harmless.
        if (buffer < kStreamBuffers && sBufferOwners[buffer] == &s)
        {
            sBufferOwners[buffer] = nullptr;
        }
        buffer = kNoBuffer;
    }
}

// Unlinks the record, gives its memory back and tells the main program the resource is released.
void FreeRecord(StreamRecord* s)
{
    // Copied first, because the record's memory is gone by the time the event is sent.
    uint32_t resource = s->resource;
    Unlink(s);
    if (IsResourceHandle(resource) && gModule.resources[resource].stream == s)
    {
        gModule.resources[resource].stream = nullptr;
    }
    s->magic = kFreedMagic;
    s->state = 0;
    QuilletFree(s);
    SendResourceReleased(resource);
}

// The record of a resource, created on first use. Only a resource set up as a stream (channels and rate known, no
// sample in sound memory) gets one.
StreamRecord* RecordOf(uint32_t resource)
{
    ResourceRecord& r = gModule.resources[resource];
    if (r.stream)
    {
        return r.stream;
    }
    if (r.address != 0 || r.channels == 0 || r.channels > kMaxChannels || r.rate == 0 || r.size == 0)
    {
        return nullptr;
    }
    auto* s = static_cast<StreamRecord*>(QuilletAlloc(sizeof(StreamRecord), kQuilletKindRecord));
    if (!s)
    {
        Kernel()->Printf("sSetupADPCMStream: Error: Out of IOP memory while reserving streaming structure!!\n");
        return nullptr;
    }
    *s = {};
    s->magic = kMagic;
    s->resource = uint16_t(resource);
    s->size = r.size;
    s->rate = r.rate;
    bool stereo = (r.flags & kResourceStereo) != 0;
    // A stereo group plays two channels, so four stereo channels make two groups; otherwise each
    // channel is a group of its own.
    s->groups = uint8_t(stereo ? r.channels / 2 : r.channels);
    s->channels = r.channels;
    s->flags = uint16_t((stereo ? kStereo : 0) | ((r.flags & kResourceEffect) ? kEffect : 0));
    for (uint8_t& buffer : s->buffers)
    {
        buffer = kNoBuffer;
    }
    Append(s);
    r.stream = s;
    return s;
}

uint32_t Deadline(const StreamRecord& s, uint64_t bytes)
{
    // The playing time of the bytes in milliseconds, since a byte holds 1.75 samples: 8192 bytes
    // in two channels at 48000 Hz give 149. The result is capped because the request has 16 bits
    // for it.
    uint64_t milliseconds = bytes * kDeadlineFactor / (uint64_t(s.rate) * s.channels);
    return milliseconds < kDeadlineMax ? uint32_t(milliseconds) : kDeadlineMax;
}

bool SendRead(StreamRecord& s, uint32_t deadline, uint32_t position, uint32_t count, uint32_t destination,
              volatile int32_t& completion)
{
    uint32_t kind = (s.flags & kOwnBuffer) ? kQuilletToIopMemory : kQuilletToMainMemory;
    sRequest.control = (kind << 16) | deadline;
    sRequest.media = s.media;
    sRequest.file = s.file;
    sRequest.offset = s.dataOffset + position;
    sRequest.count = count;
    sRequest.destination = destination;
    sRequest.completion = Kernel()->IopAddress(const_cast<int32_t*>(&completion));
    // Set before the request goes out, so that a read finishing at once is not marked as in flight
    // again afterwards. A refused read is put back to 0, or the stream would wait for it without
    // end.
    completion = int32_t(count);
    if (QuilletRead(sRequest) == 0)
    {
        completion = 0;
        return false;
    }
    return true;
}

// Zeroes bytes of the module's own transfer buffer (ADPCM silence); a main-memory buffer is the main program's.
void ClearOwnBuffer(StreamRecord& s, uint32_t address, uint32_t bytes)
{
    if ((s.flags & kOwnBuffer) == 0 || bytes == 0)
    {
        return;
    }
    if (void* at = Kernel()->IopPointer(address, bytes))
    {
        memset(at, 0, bytes);
    }
}

bool RequestRead(StreamRecord& s, Read which)
{
    // The two completion words can follow one request at a time, so a new one has to wait for
    // both.
    if (ReadsInFlight(s))
    {
        return false;
    }
    uint32_t half = s.bufferSize / 2;
    uint32_t remaining = s.size > s.filePosition ? s.size - s.filePosition : 0;
    uint32_t room = which == Read::Whole ? s.bufferSize : half;
    uint32_t count = remaining < room ? remaining : room;
    uint32_t destination = s.buffer + (which == Read::SecondHalf ? half : 0);
    // Bytes between the playing row and the end of what has been requested, which set the
    // deadline. When the file position has already looped, the data size is added: position 4096,
    // row 90112 and size 100000 give 13984. A prebuffer starts with both equal, so its deadline is
    // 0.
    uint64_t ahead = s.filePosition >= s.playPosition ? s.filePosition - s.playPosition
                                                      : uint64_t(s.filePosition) + s.size - s.playPosition;
    uint32_t deadline = Deadline(s, ahead);
    if (count > 0)
    {
        if (!SendRead(s, deadline, s.filePosition, count, destination, s.readA))
        {
            return false;
        }
        s.filePosition += count;
    }
    // What the data leaves of the room plays as silence where the buffer is the module's own: the end of a short
    // last row, or the whole room once the data has run out.
    ClearOwnBuffer(s, destination + count, room - count);
    if ((s.flags & kLoop) && s.filePosition >= s.size && which != Read::Whole)
    {
        // The half goes on from the data start, which begins a whole row after a short last row so that every
        // channel's chunk keeps its place in the row.
        s.filePosition = 0;
        uint32_t row = ChunkBytes(s);
        // Rounded up to whole rows. With two channels (rows of 4096), a half of 16384 and 5000
        // bytes left, the first read takes 5000, filled becomes 8192, and the second read puts
        // 8192 bytes from the data start behind it. The silence has to be written before that
        // read, as both cover the same bytes.
        uint32_t filled = (count + row - 1) / row * row;
        uint32_t rest = half > filled ? half - filled : 0;
        if (rest > 0)
        {
            uint32_t next = Deadline(s, ahead + rest);
            if (SendRead(s, next, 0, rest, destination + filled, s.readB))
            {
                s.filePosition = rest;
            }
        }
    }
    return true;
}

bool SetUpBuffer(StreamRecord& s, uint32_t buffer, uint32_t size, uint32_t start)
{
    if (ReadsInFlight(s))
    {
        return false;
    }
    uint32_t block = 2 * ChunkBytes(s);
    // The buffer must hold an even number of rows so that each half starts on a row; with two
    // channels a block is 8192 bytes and 20000 rounds down to 16384.
    uint32_t rounded = size / block * block;
    if (rounded == 0)
    {
        Kernel()->Printf("Error: Cannot prebuffer sample, the buffer size (%d) is not block-aligned (2*2048*%d)\n",
                         int(size), int(s.channels));
        return false;
    }
    // A buffer larger than the data holds it in whole rows: the refill moves whole rows, and a short last row must
    // not send bytes from beyond the buffer.
    uint64_t rows = (uint64_t(s.size) + ChunkBytes(s) - 1) / ChunkBytes(s) * ChunkBytes(s);
    // With 10000 bytes in two channels three rows suffice, so 16384 shrinks to 12288. The whole
    // data is then in the buffer after the first read, and no half has to be read again.
    rounded = rounded < rows ? rounded : uint32_t(rows);
    s.consume = 0;
    s.flags &= ~kNextRefillSecond;
    s.sent = 0;
    // The start is in samples and is rounded down to a whole row: in one channel 8000 lies in row
    // 2, which begins at byte 4096. The top four bits are not part of the position.
    uint32_t position = (start & kPositionMask) / kSamplesPerChunk * ChunkBytes(s);
    // A start beyond the data plays from its beginning.
    s.filePosition = s.playPosition = position < s.size ? position : 0;
    if (buffer != 0)
    {
        ReleaseOwnBuffer(s);
        s.buffer = buffer;
        // A buffer passed in belongs to the main program, so kOwnBuffer stays clear and it is
        // never freed here.
        s.bufferSize = rounded;
    }
    else if (!(s.flags & kOwnBuffer) || s.bufferSize != rounded)
    {
        ReleaseOwnBuffer(s);
        void* memory = QuilletAlloc(rounded, kQuilletKindBuffer);
        if (!memory)
        {
            return false;
        }
        s.buffer = Kernel()->IopAddress(memory);
        s.bufferSize = rounded;
        s.flags |= kOwnBuffer;
    }
    s.flags &= ~(kNextReadSecond | kReadInFlight);
    if (!RequestRead(s, Read::Whole))
    {
        ReleaseOwnBuffer(s);
        return false;
    }
    // The read of the whole buffer is booked as one of the second half. When it finishes, Update
    // flips the flag to the first half, which it reads again once consume has passed it.
    s.flags |= kNextReadSecond | kReadInFlight;
    return true;
}

// Stops a stream: its voices, its transfers, its buffers; with release its transfer buffer goes (once the reads are
// over); with report the main program hears of the stop.
void Stop(StreamRecord& s, bool report, bool release)
{
    // A record that only waits for its reads (a pending detach or free) has nothing to stop, and keeps what it waits
    // for.
    if ((s.state & (kPlaying | kStarting | kEnding)) == 0)
    {
        return;
    }
    uint32_t instance = s.instance;
    // The playing bits go and a pending detach or free stays, so Update still finishes those.
    s.state &= kDetachPending | kFreeWhenDone;
    if (IsInstanceHandle(instance))
    {
        const InstanceRecord& record = gModule.instances[instance];
        // The voices are stopped while the instance record still names them; the stopped event
        // below clears it.
        if (record.firstVoices != kNoVoices || record.secondVoices != kNoVoices)
        {
            SemaLock lock(gModule.spuSema);
            for (uint32_t g = 0; g < s.groups && g < kVoiceGroups; ++g)
            {
                StopGroup(instance, g);
            }
        }
    }
    if (s.flags & kTransfersInFlight)
    {
        // Queued transfers are withdrawn by the tag QueueChunk gave them, before the sound-memory
        // buffers go back to the pool where another stream could take them. Three channels make
        // two pairs.
        for (uint32_t pair = 0; pair < (s.channels + 1u) / 2; ++pair)
        {
            sCancelSPURequest(kTagClearByte + Kernel()->IopAddress(const_cast<uint8_t*>(&s.inFlight[pair])));
            s.inFlight[pair] = 0;
        }
        s.flags &= ~kTransfersInFlight;
    }
    GiveBackBuffers(s);
    ResourceRecord& resource = gModule.resources[s.resource];
    resource.address = 0;
    bool detachPending = false;
    if (release)
    {
        if (ReadsInFlight(s))
        {
            // The file module may still write into the transfer buffer, so its release and the
            // detached event are left to Update.
            s.state |= kDetachPending;
            s.detachInstance = uint16_t(instance);
            detachPending = true;
        }
        else
        {
            ReleaseOwnBuffer(s);
        }
    }
    if (report)
    {
        gPS2SendEEInstanceStopped(instance, s.resource);
        if (!detachPending)
        {
            gPS2SendEEInstanceDetach(instance, s.resource);
        }
        gPS2SendEEResourceUsedSPUMemory(s.resource, 0);
        SendInstancePosition(instance, EndPosition(s));
    }
    s.instance = 0;
}

// Reports a start that failed. The stopped event goes out at once; the detached event waits for
// reads in flight, since it tells the main program that it may give up the file and buffer.
// Without a record there is nothing to wait for.
void Abort(StreamRecord* s, uint32_t resource, uint32_t instance)
{
    gPS2SendEEInstanceStopped(instance, resource);
    if (s)
    {
        if (ReadsInFlight(*s))
        {
            s->state = kDetachPending;
            s->detachInstance = uint16_t(instance);
            return;
        }
        s->state = 0;
        ReleaseOwnBuffer(*s);
    }
    gPS2SendEEInstanceDetach(instance, resource);
}

// Sends one row, two channels per request, into the half that the voices are not playing. With
// three channels the second request carries channel 2 alone and names no second buffer.
void QueueChunk(StreamRecord& s)
{
    bool secondHalf = (s.flags & kNextRefillSecond) != 0;
    TransferSource source = (s.flags & kOwnBuffer) ? kTransferFromIopMemory : kTransferFromMainMemory;
    for (uint32_t c = 0; c < s.channels; c += 2)
    {
        uint32_t second = c + 1 < s.channels ? s.buffers[c + 1] : kTransferNoBuffer;
        TransferRequest request = {s.buffer + s.consume + c * kChunkBytes, sStreamArea,
                                   StreamTransferWord2(s.buffers[c], second, secondHalf, source),
                                   kTagClearByte + Kernel()->IopAddress(const_cast<uint8_t*>(&s.inFlight[c / 2])), 0};
        // Marked before the request is queued, so that a transfer that finishes at once does not
        // have its clearing overwritten. If the queue refuses it the mark is taken back, as nobody
        // would clear it.
        s.inFlight[c / 2] = 1;
        if (!sAddSPURequest(request))
        {
            s.inFlight[c / 2] = 0;
            Kernel()->Printf("sUpdateADPCMBufferSPU: Error: Could not add SPU request for stream!\n");
        }
    }
    s.flags |= kTransfersInFlight;
    s.flags ^= kNextRefillSecond;
    s.sent += ChunkBytes(s);
}

// Fills the next half with silence, so that nothing stale sounds between the end of the data and
// the tick that stops the voices. These requests carry no completion byte, because the stream
// waits for the voice to arrive and not for the transfer.
void QueueSilence(StreamRecord& s)
{
    bool secondHalf = (s.flags & kNextRefillSecond) != 0;
    for (uint32_t c = 0; c < s.channels; c += 2)
    {
        uint32_t second = c + 1 < s.channels ? s.buffers[c + 1] : kTransferNoBuffer;
        TransferRequest request = {0, sStreamArea,
                                   StreamTransferWord2(s.buffers[c], second, secondHalf, kTransferFromSilence), 0, 0};
        if (!sAddSPURequest(request))
        {
            Kernel()->Printf("sUpdateADPCMBufferSPU: Error: Could not add SPU silent request for stream!\n");
        }
    }
    s.state |= kEnding;
    s.flags ^= kNextRefillSecond;
}

// One tick of one stream; answers false when the record was freed.
bool Update(StreamRecord& s)
{
    // Comes before the free below: a resource freed during a read has both bits set, and the
    // detached event needs the record.
    if (s.state & kDetachPending)
    {
        if (ReadsInFlight(s))
        {
            return true;
        }
        ReleaseOwnBuffer(s);
        gPS2SendEEInstanceDetach(s.detachInstance, s.resource);
        s.detachInstance = 0;
        s.state &= ~kDetachPending;
        if (s.state == 0)
        {
            return true;
        }
    }
    if (s.state & kFreeWhenDone)
    {
        FreeRecord(&s);
        return false;
    }

    // File side: keep the half of the transfer buffer behind the consume position read.
    if (s.filePosition < s.size || ((s.flags & kLoop) && s.bufferSize < s.size))
    {
        bool second = (s.flags & kNextReadSecond) != 0;
        uint32_t half = s.bufferSize / 2;
        // A half may be read again once consume has left it. With a buffer of 16384, consume at
        // 8192 opens the first half, and its wrap to 0 opens the second.
        if ((!second && s.consume >= half) || (second && s.consume < half))
        {
            if (!(s.flags & kReadInFlight))
            {
                if (RequestRead(s, second ? Read::SecondHalf : Read::FirstHalf))
                {
                    s.flags |= kReadInFlight;
                }
            }
            else if (s.readA <= 0 && s.readB <= 0)
            {
                if (s.readA != 0 || s.readB != 0)
                {
                    Kernel()->Printf(second ? "sUpdateADPCMStream: File request for second buffer half failed!\n"
                                            : "sUpdateADPCMStream: File request for first buffer half failed!\n");
                    s.readA = 0;
                    s.readB = 0;
                }
                else
                {
                    // The first tick after a successful read turns to the other half, and the
                    // condition above then holds back the next request until that half is used up.
                    s.flags ^= kNextReadSecond;
                }
                s.flags &= ~kReadInFlight;
            }
        }
    }

    // Sound-memory side.
    uint32_t chunk = ChunkBytes(s);
    // A loop that fits into both halves needs no refill after they have been queued once; the
    // voices go round in sound memory by themselves.
    if ((s.flags & kLoop) && s.size <= 2 * chunk && s.sent >= 2 * chunk)
    {
        return true;
    }
    int32_t offset = 0;
    // Before key-on there is no voice address to go by, so the first two rows follow each other as
    // soon as the reads and transfers allow.
    if (s.state & kStarting)
    {
        if (ReadsInFlight(s))
        {
            return true;
        }
    }
    else
    {
        // The first voice of group 0 stands for all channels, which were given the same pitch and
        // keyed on together.
        uint8_t voice = VoiceOf(gModule.instances[s.instance].firstVoices, 0);
        uint32_t address = 0;
        if (voice < kSpuVoiceCount)
        {
            SemaLock lock(gModule.spuSema);
            address = SpuGetVoiceAddress(voice);
        }
        // How far the voice is into the half that is not refilled next. With 2048-byte halves and
        // the first one due, a voice at buffer offset 2304 gives 256 and the refill goes ahead; at
        // 1024 it gives -1024, meaning that the voice is still in the half to be overwritten, and
        // the tick ends.
        offset =
            int32_t(address - BufferAddress(s.buffers[0])) - ((s.flags & kNextRefillSecond) ? 0 : int32_t(kChunkBytes));
        if (offset < 0 || offset >= int32_t(kChunkBytes))
        {
            return true;
        }
    }
    // Reached when the voice has entered the silent half, so the last row has been played in full.
    if (s.state & kEnding)
    {
        Stop(s, true, true);
        return true;
    }
    // Sent before playPosition moves on: at this point it still names the row the voice has just
    // entered.
    SendInstancePosition(s.instance, uint32_t((uint64_t(s.playPosition) + uint32_t(offset)) * kAdpcmBlockSamples /
                                              (uint64_t(s.channels) * kAdpcmBlockBytes)));
    if (s.flags & kTransfersInFlight)
    {
        for (uint32_t pair = 0; pair < (s.channels + 1u) / 2; ++pair)
        {
            // A pair still under way ends the tick; the next tick tries again, and the positions
            // move on only for a complete row.
            if (s.inFlight[pair] != 0)
            {
                return true;
            }
        }
        s.flags &= ~kTransfersInFlight;
        s.consume += chunk;
        s.playPosition += chunk;
    }
    if (s.consume >= s.bufferSize)
    {
        s.consume = 0;
    }
    // Tested after the row was counted, so at the end of the data silence follows the last row,
    // while a loop begins again with its first.
    if (s.playPosition >= s.size)
    {
        if (!(s.flags & kLoop))
        {
            QueueSilence(s);
            return true;
        }
        s.playPosition = 0;
    }
    bool toSecondHalves = (s.flags & kNextRefillSecond) != 0;
    QueueChunk(s);
    // Key-on waits for the second row. By then the first half is known to be in sound memory, and
    // the second has the playing time of one half to arrive.
    if (toSecondHalves && (s.state & kStarting))
    {
        s.state = uint16_t((s.state & ~kStarting) | kPlaying);
        SemaLock lock(gModule.spuSema);
        for (uint32_t g = 0; g < s.groups; ++g)
        {
            KeyOnGroup(s.instance, g);
        }
    }
    return true;
}

// A stream command's resource with a usable record, or null (with the record message where the protocol has one).
StreamRecord* ValidRecordOf(uint32_t resource)
{
    if (!IsResourceHandle(resource))
    {
        return nullptr;
    }
    StreamRecord* s = gModule.resources[resource].stream;
    return IsValid(s) ? s : nullptr;
}
} // namespace

// Needs sInitSPUMemory to have run, because that call forgets every block and this one allocates
// the area shared by all streams.
void StreamsSetUp()
{
    CreateSemaOnce(gModule.updateAdpcmSema, "UpdateADPCM");
    sHead = nullptr;
    sTail = nullptr;
    for (StreamRecord*& owner : sBufferOwners)
    {
        owner = nullptr;
    }
    sStreamArea = sAllocSPUMemory(kStreamAreaBytes);
    SetStreamArea(sStreamArea);
}

// Ends every stream in turn. Each pass takes the head off the list, by freeing it or by unlinking
// it, so the loop finishes. The semaphore is held for the stop but not during the wait, which
// lasts at most 5000 polls of 1000 microseconds, about five seconds per stream.
void StreamsShutDown()
{
    while (sHead)
    {
        StreamRecord* s = sHead;
        {
            SemaLock lock(gModule.updateAdpcmSema);
            Stop(*s, true, true);
        }
        uint32_t polls = 0;
        while (ReadsInFlight(*s) && polls < kShutdownPolls)
        {
            Kernel()->DelayThread(kShutdownPollMicroseconds);
            ++polls;
        }
        if (ReadsInFlight(*s))
        {
            // The file module would still write into the record: it is left where it is, not freed.
            Kernel()->Printf("sShutdownADPCMStreams: Error: File reads of resource %d never finished!\n",
                             int(s->resource));
            Unlink(s);
            continue;
        }
        ReleaseOwnBuffer(*s);
        FreeRecord(s);
    }
    if (sStreamArea != 0)
    {
        (void)sFreeSPUMemory(sStreamArea);
        sStreamArea = 0;
        SetStreamArea(0);
    }
}

void sUpdateStreams()
{
    SemaLock lock(gModule.updateAdpcmSema);
    for (StreamRecord* s = sHead; s;)
    {
        // Read beforehand, because Update may free the record.
        StreamRecord* next = s->next;
        if (s->state != 0)
        {
            Update(*s);
        }
        s = next;
    }
}

uint32_t gPS2SetupADPCMStream(const LoadPayload& payload)
{
    uint32_t resource = payload.resource;
    if (!IsResourceHandle(resource))
    {
        Kernel()->Printf("gPS2SetupADPCMStream: Error: Illegal resource handle supplied!! (%d, max=%d)", int(resource),
                         int(kResourceCount));
        return kStreamRefused;
    }
    SemaLock lock(gModule.updateAdpcmSema);
    ResourceRecord& record = gModule.resources[resource];
    // A resource with a sample in sound memory or with a stream record has to be freed before it
    // can be registered again.
    if (record.address != 0 || record.stream)
    {
        Kernel()->Printf("gPS2SetupADPCMStream: Error: Resource handle supplied is not available!! (%d)",
                         int(resource));
        gPS2SendEEResourceUpdate(resource, kResourceError);
        return kStreamRefused;
    }
    // What a stream file's header says reaches divisions and the eight buffer slots: refused unless it makes sense.
    uint32_t channels = payload.channels;
    if (channels == 0 || channels > kMaxChannels || payload.tracks == 0 || payload.rate == 0 || payload.size == 0)
    {
        Kernel()->Printf("gPS2SetupADPCMStream: Error: Stream %d has %u channels, %u tracks, rate %u and %u bytes!\n",
                         int(resource), channels, unsigned(payload.tracks), unsigned(payload.rate), payload.size);
        gPS2SendEEResourceUpdate(resource, kResourceError);
        return kStreamRefused;
    }
    // Integer division: four channels in two tracks are two per track and count as stereo; two
    // channels in two tracks give 1 / 2 = 0 and are separate mono voices.
    bool stereo = channels / payload.tracks / 2 >= 1;
    record = {nullptr,
              0,
              payload.size,
              payload.rate,
              uint8_t((payload.effect != 0 ? kResourceEffect : 0) | (stereo ? kResourceStereo : 0)),
              uint8_t(channels)};
    gPS2SendEEResourceUpdate(resource, kResourceReady);
    return kStreamRegistered;
}

uint32_t gPS2PrebufferADPCMStream(const PrebufferPayload& payload)
{
    uint32_t resource = payload.resource;
    if (!IsResourceHandle(resource))
    {
        Kernel()->Printf("gPS2PrebufferADPCMStream: Error: Illegal resource handle supplied!! (%d, max=%d)\n",
                         int(resource), int(kResourceCount));
        return kPrebufferRefused;
    }
    SemaLock lock(gModule.updateAdpcmSema);
    StreamRecord* s = RecordOf(resource);
    // A stream that is playing, starting or waiting for old reads still needs its buffer, so it
    // cannot be prebuffered.
    if (!s || !IsValid(s) || s->state != 0)
    {
        return kPrebufferRefused;
    }
    if (payload.size == 0)
    {
        // Releasing the prebuffer: the buffer goes once no read of it is in flight.
        if (ReadsInFlight(*s))
        {
            return kPrebufferRefused;
        }
        ReleaseOwnBuffer(*s);
        return kPrebufferAccepted;
    }
    s->file = payload.file;
    s->media = payload.media;
    s->dataOffset = payload.offset;
    return SetUpBuffer(*s, payload.buffer, payload.size, payload.start) ? kPrebufferAccepted : kPrebufferRefused;
}

void gPS2StartADPCMStream(const StartStreamPayload& payload)
{
    uint32_t instance = payload.instance;
    uint32_t resource = payload.resource;
    if (!IsInstanceHandle(instance))
    {
        Abort(nullptr, resource, instance);
        Kernel()->Printf("gPS2StartADPCMStream: Error: Illegal instance handle:%d\n", int(instance));
        return;
    }
    if (!IsResourceHandle(resource))
    {
        Abort(nullptr, resource, instance);
        Kernel()->Printf("gPS2StartADPCMStream: Error: Illegal resource handle:%d\n", int(resource));
        return;
    }
    SemaLock lock(gModule.updateAdpcmSema);
    StreamRecord* s = RecordOf(resource);
    if (!s)
    {
        if (gModule.resources[resource].stream == nullptr && gModule.resources[resource].channels != 0 &&
            gModule.resources[resource].address == 0)
        {
            // Out of memory for the record: dropped with the record's message, no event.
            return;
        }
        Abort(nullptr, resource, instance);
        Kernel()->Printf("gPS2StartADPCMStream: Error: Not a valid stream resource!\n");
        return;
    }
    if (!IsValid(s) || (s->state & kFreeWhenDone))
    {
        Abort(nullptr, resource, instance);
        Kernel()->Printf("gPS2StartADPCMStream: Error: Not a valid stream resource!\n");
        return;
    }
    // The transfer buffer is kept, as the new start may use it again. A stop is reported only if
    // another instance was playing; a restart on the same instance goes unreported.
    Stop(*s, s->instance != instance, false);
    // Otherwise a stop queued for an earlier use of the handle could reach the main program after
    // this start and seem to end it.
    RemovePendingStops(instance);
    if (s->state & kDetachPending)
    {
        if (ReadsInFlight(*s))
        {
            // Reads of the stopped stream are still in flight: its transfer buffer cannot be set up again yet.
            gModule.instances[instance].resource = uint16_t(resource);
            Abort(s, resource, instance);
            return;
        }
        // The reads are over but the update has not yet sent the deferred detach: it goes now, before the buffer is
        // set up anew.
        ReleaseOwnBuffer(*s);
        gPS2SendEEInstanceDetach(s->detachInstance, resource);
        s->detachInstance = 0;
        s->state &= ~kDetachPending;
    }
    InstanceRecord& instanceRecord = gModule.instances[instance];
    instanceRecord.resource = uint16_t(resource);
    s->file = payload.file;
    s->media = payload.media;
    s->dataOffset = payload.offset;

    uint32_t taken = 0;
    // Takes the first free sound-memory buffer for each channel. If the pool runs out part way,
    // those already taken go back and the start is aborted.
    for (uint32_t c = 0; c < s->channels; ++c)
    {
        for (uint32_t b = 0; b < kStreamBuffers; ++b)
        {
            if (!sBufferOwners[b])
            {
                sBufferOwners[b] = s;
                s->buffers[c] = uint8_t(b);
                ++taken;
                break;
            }
        }
    }
    if (taken < s->channels)
    {
        GiveBackBuffers(*s);
        Abort(s, resource, instance);
        return;
    }
    bool voices = true;
    {
        SemaLock spu(gModule.spuSema);
        // Allocation begins with no voices, not with numbers left over from an earlier use of the
        // instance.
        instanceRecord.firstVoices = kNoVoices;
        instanceRecord.secondVoices = kNoVoices;
        for (uint32_t g = 0; g < s->groups && voices; ++g)
        {
            voices = AllocGroup(instance, g, true);
        }
        if (!voices)
        {
            ReturnVoices(instance);
        }
    }
    if (!voices)
    {
        GiveBackBuffers(*s);
        Abort(s, resource, instance);
        return;
    }
    // Comes after buffers and voices are secured, so a start without them issues no file read. On
    // failure both are given back before the abort is reported.
    if (!SetUpBuffer(*s, payload.buffer, payload.bufferSize, payload.start))
    {
        {
            SemaLock spu(gModule.spuSema);
            ReturnVoices(instance);
        }
        GiveBackBuffers(*s);
        Abort(s, resource, instance);
        return;
    }
    {
        SemaLock spu(gModule.spuSema);
        uint32_t pitch = SpuPitch(payload.pitch, s->rate);
        bool stereo = (s->flags & kStereo) != 0;
        for (uint32_t g = 0; g < s->groups; ++g)
        {
            uint8_t first = VoiceOf(instanceRecord.firstVoices, g);
            uint8_t second = VoiceOf(instanceRecord.secondVoices, g);
            uint32_t pair = payload.pairs[g];
            // In stereo, group 1 plays buffers 2 and 3 on its two voices; in mono it plays buffer
            // 1 on both.
            uint32_t firstBuffer = BufferAddress(s->buffers[stereo ? 2 * g : g]);
            VoiceRecord& v = Voice(first);
            v.owner = instance;
            v.pitch = pitch;
            // A stereo voice carries one side, and the second voice below takes the other. In mono
            // the first voice has both sides, and the second repeats the same buffer for the
            // effect at the wet volume.
            v.volume = stereo ? pair & kVolumeLeftMask : pair & kVolumePairMask;
            // The loop address equals the start, so the voice circles through both halves while
            // Update refills the one it is not in.
            v.start = v.loop = firstBuffer;
            v.effectOnly = 0;
            v.effectTime = 0;
            if (second < kSpuVoiceCount)
            {
                VoiceRecord& w = Voice(second);
                w.owner = instance;
                w.pitch = pitch;
                w.effectTime = 0;
                if (stereo)
                {
                    w.volume = pair & kVolumeRightMask;
                    w.start = w.loop = BufferAddress(s->buffers[2 * g + 1]);
                    w.effectOnly = 0;
                }
                else
                {
                    w.volume = payload.wet & kVolumePairMask;
                    w.start = w.loop = firstBuffer;
                    w.effectOnly = 1;
                }
            }
        }
    }
    gModule.resources[resource].address = sStreamArea;
    // Set after the buffer was read, which is early enough because a read of the whole buffer does
    // not wrap.
    s->flags = uint16_t(payload.loop ? (s->flags | kLoop) : (s->flags & ~kLoop));
    s->instance = uint16_t(instance);
    gPS2SendEEResourceUsedSPUMemory(resource, s->channels * kStreamBufferBytes);
    // The last step, still under the semaphore, so the update thread first sees the stream when it
    // is complete.
    s->state = kStarting;
}

void gPS2AdjustStream(const SetStreamParamsPayload& payload)
{
    uint32_t instance = payload.instance;
    if (!IsInstanceHandle(instance))
    {
        Kernel()->Printf("gPS2AdjustStream: Error: sanity check failed. instance:%d\n", int(instance));
        return;
    }
    const InstanceRecord& record = gModule.instances[instance];
    uint32_t resource = record.resource;
    // An instance whose stop has been queued has resource 0 and no voices, so a late adjustment is
    // dropped without a message.
    if (!IsResourceHandle(resource))
    {
        if (record.firstVoices != kNoVoices && record.secondVoices != kNoVoices)
        {
            Kernel()->Printf("gPS2AdjustStream: Error: sanity check failed. resource:%d, instance:%d\n", int(resource),
                             int(instance));
        }
        return;
    }
    SemaLock lock(gModule.updateAdpcmSema);
    StreamRecord* s = ValidRecordOf(resource);
    if (!s)
    {
        Kernel()->Printf("gPS2AdjustStream: Error: No stream pointer found in resource handle!!\n");
        return;
    }
    SemaLock spu(gModule.spuSema);
    uint32_t pitch = SpuPitch(payload.pitch, s->rate);
    for (uint32_t g = 0; g < s->groups && g < kVoiceGroups; ++g)
    {
        SetGroupPitch(instance, g, pitch);
        SetGroupVolumes(instance, g, payload.pairs[g], payload.wet);
    }
}

void FreeStream(uint32_t resource)
{
    if (resource == 0 || resource >= kResourceCount)
    {
        return;
    }
    ResourceRecord& record = gModule.resources[resource];
    if (!record.stream)
    {
        SendResourceReleased(resource);
        return;
    }
    SemaLock lock(gModule.updateAdpcmSema);
    StreamRecord* s = record.stream;
    if (!IsValid(s))
    {
        return;
    }
    Stop(*s, true, true);
    if ((s->state & kDetachPending) || ReadsInFlight(*s))
    {
        // With both bits set, Update first sends the detached event and then frees the record. For
        // a prebuffer that was never started the instance is 0, and no detached event is queued.
        s->state |= kDetachPending | kFreeWhenDone;
        return;
    }
    ReleaseOwnBuffer(*s);
    FreeRecord(s);
}

void ReportStreamLevel(uint32_t resource)
{
    SemaLock lock(gModule.updateAdpcmSema);
    StreamRecord* s = ValidRecordOf(resource);
    if (!s)
    {
        return;
    }
    uint32_t level;
    if ((s->flags & kLoop) && s->bufferSize >= s->size)
    {
        level = kLevelMax;
    }
    else if (s->bufferSize == 0)
    {
        level = 0;
    }
    else
    {
        uint64_t ahead = s->filePosition >= s->playPosition ? s->filePosition - s->playPosition : 0;
        // Share of the buffer still ahead of the playing row, on a scale to 255: 8192 bytes ahead
        // in a buffer of 16384 give 127.
        level = uint32_t(ahead * kLevelMax / s->bufferSize) & 0xff;
    }
    SendInstanceLevel(s->instance, level);
}

// Unlike FreeStream this keeps the record, so the resource can be started again without a new
// registration.
void StopStreamOf(uint32_t resource)
{
    SemaLock lock(gModule.updateAdpcmSema);
    StreamRecord* s = ValidRecordOf(resource);
    if (s)
    {
        Stop(*s, true, true);
    }
}
} // namespace Chorlap
