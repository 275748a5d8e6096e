/*
 * A thread moves queued sound data from main memory, IOP memory or generated silence into sound
 * memory, through three buffers that overlap fetching, DMA and completion. sAddSPURequest puts a
 * request in sRings; the thread takes it in Choose, gives it a Stage for its progress, and passes
 * each piece through Fetch, CompleteFetch, Start and Finish, which reports by the request's tag
 * and releases it. The queue is shared under requestQueueSema, while stages and buffers belong to
 * the thread alone once it runs. sStartTransferThread has to come before the first request, since
 * it clears the rings.
 */
#include "iop/sound/SoundTransfers.h"

#include "iop/sound/ChorlapState.h"
#include "iop/sound/SoundEvents.h"
#include "iop/sound/SpuAccess.h"

#include <string.h>

namespace Chorlap
{
namespace
{
// TransferThread names buffers 0 to 2 outright in its steps, so this count cannot change without
// rewriting them.
constexpr int kPipelineBuffers = 3;
constexpr uint8_t kBufferFill = 2;
constexpr uint32_t kIdlePollMicroseconds = 500;
constexpr uint32_t kWaitPollMicroseconds = 100;
// Has to match kStreamBuffers in SoundStreams.h, which sizes the area: a larger count here would
// let StreamDestination return addresses past its end.
constexpr uint32_t kStreamBufferCount = 12;
// The flag bytes the thread writes into a stream chunk: loop start and repeat at the first block of a first half,
// loop end and repeat at the last block of a second half.
constexpr uint32_t kFirstBlockFlag = 1;
// Byte 1 of the last 16-byte block; with halves of 2048 bytes that is 2048 - 16 + 1 = 2033.
constexpr uint32_t kLastBlockFlag = kStreamHalfBytes - 16 + 1;
constexpr uint8_t kLoopStartRepeat = 6;
constexpr uint8_t kLoopEndRepeat = 3;
constexpr int kChannelFirst = 0;
constexpr int kChannelSecond = 1;

// Progress of one request, which can have pieces in several buffers at once. A null request marks
// a free stage. Both counts run from the start of the request, and sent never passes fetched.
struct Stage
{
    TransferRequest* request;
    uint32_t fetched;
    uint32_t sent;
    bool failed;
};

struct PipelineBuffer
{
    uint8_t* bytes;
    Stage* stage;
    // The stage's fetched total up to and including this buffer's piece, not the number of bytes
    // in this buffer.
    uint32_t ready;
};

TransferRings sRings;
Stage sStages[kPipelineBuffers];
PipelineBuffer sBuffers[kPipelineBuffers];
// The stage taken last, from which Choose goes on cutting pieces until its request is fully
// fetched, failed or cancelled.
Stage* sCurrentStage = nullptr;
int sNextStage = 0;
uint32_t sStreamArea = 0;

bool IsStream(const TransferRequest& request)
{
    return (request.control & kTransferStream) != 0;
}

uint32_t SizeOf(const TransferRequest& request)
{
    return request.control & kTransferSizeMask;
}

// A stream's control word holds buffer numbers in its low bits, the second one four bits above the
// first, so SizeOf means nothing for a stream and callers test IsStream first.
uint32_t SecondBuffer(const TransferRequest& request)
{
    return (request.control >> 4) & kTransferBufferMask;
}

bool HasSecondChannel(const TransferRequest& request)
{
    return SecondBuffer(request) != kTransferNoBuffer;
}

bool IsIdle()
{
    for (const PipelineBuffer& buffer : sBuffers)
    {
        if (buffer.stage && buffer.stage->request)
        {
            return false;
        }
    }
    SemaLock lock(gModule.requestQueueSema);
    return sRings.IsEmpty();
}

void WaitForChannel(int channel)
{
    while (!SpuTransferDone(channel))
    {
        Kernel()->DelayThread(kWaitPollMicroseconds);
    }
}

// Starts a voice transfer once the channel's previous one has finished; false when the range was refused.
bool StartDma(int channel, const uint8_t* source, uint32_t destination, uint32_t size)
{
    // The test and the start happen with interrupts suspended, so nothing can take the channel
    // between them. They are resumed before the delay, because a thread cannot sleep while they
    // are off.
    for (;;)
    {
        int state = 0;
        Kernel()->CpuSuspendIntr(&state);
        if (SpuTransferDone(channel))
        {
            bool started = SpuStartTransfer(channel, source, destination, size);
            Kernel()->CpuResumeIntr(state);
            return started;
        }
        Kernel()->CpuResumeIntr(state);
        Kernel()->DelayThread(kWaitPollMicroseconds);
    }
}

void Choose(PipelineBuffer& buffer)
{
    Stage* current = sCurrentStage;
    if (current && current->request && !IsStream(*current->request) && !current->failed &&
        current->request->cancelled == 0 && current->fetched < SizeOf(*current->request))
    {
        buffer.stage = current;
        return;
    }
    TransferRequest* request = nullptr;
    {
        SemaLock lock(gModule.requestQueueSema);
        request = sRings.Take();
    }
    if (!request)
    {
        buffer.stage = nullptr;
        return;
    }
    // Reusing stages in rotation is sound because at most two other buffers are occupied here: by
    // the time the rotation returns to a stage, the buffer with its last piece has been through
    // Finish.
    Stage& stage = sStages[sNextStage];
    sNextStage = (sNextStage + 1) % kPipelineBuffers;
    stage = {request, 0, 0, false};
    sCurrentStage = &stage;
    buffer.stage = &stage;
}

void Fetch(PipelineBuffer& buffer)
{
    Choose(buffer);
    buffer.ready = 0;
    Stage* stage = buffer.stage;
    if (!stage)
    {
        return;
    }
    TransferRequest& request = *stage->request;
    if (request.cancelled != 0 || stage->failed)
    {
        return;
    }
    int32_t length;
    if (IsStream(request))
    {
        // A stream is fetched whole in one go, the second channel's half directly behind the
        // first's, so kTransferPiece must be at least two halves.
        length = int32_t(HasSecondChannel(request) ? 2 * kStreamHalfBytes : kStreamHalfBytes);
    }
    else
    {
        uint32_t size = SizeOf(request);
        // An empty request fetches nothing, yet keeps its stage, so that Finish still reports and
        // releases it.
        if (size == 0)
        {
            return;
        }
        uint32_t rest = size - stage->fetched;
        length = int32_t(rest < kTransferPiece ? rest : kTransferPiece);
    }
    if (length <= 0)
    {
        Kernel()->Printf("SPU request: Illegal length %d!\n", int(length));
        return;
    }
    uint32_t from = request.source + stage->fetched;
    switch (SourceOf(request))
    {
        case kTransferFromMainMemory:
        {
            int result;
            while ((result = Kernel()->SifGetOtherData(buffer.bytes, from, uint32_t(length))) == IOP_ERROR_BUSY)
            {
                Kernel()->DelayThread(kIdlePollMicroseconds);
            }
            if (result < 0)
            {
                Kernel()->Printf("SPU request: Source 0x%x (%d bytes) is outside main memory!\n", from, int(length));
                stage->failed = true;
                return;
            }
            break;
        }
        case kTransferFromIopMemory:
        {
            const void* source = Kernel()->IopPointer(from, uint32_t(length));
            if (!source)
            {
                Kernel()->Printf("SPU request: Source 0x%x (%d bytes) is outside IOP memory!\n", from, int(length));
                stage->failed = true;
                return;
            }
            memcpy(buffer.bytes, source, size_t(length));
            break;
        }
        case kTransferFromSilence:
            memset(buffer.bytes, 0, size_t(length));
            for (int32_t at = 0; at < length; at += 16)
            {
                // For silence the source field is no address: its low byte becomes the flag byte
                // of each 16-byte block.
                buffer.bytes[at + 1] = uint8_t(request.source);
            }
            break;
        default:
            Kernel()->Printf("SPU streamrequest : Illegal source type!\n");
            stage->failed = true;
            return;
    }
    stage->fetched += uint32_t(length);
}

// Must run before the next buffer's Fetch advances the stage's total. With pieces of size P, the
// first buffer records P; the next Fetch raises fetched to 2P, and Start still sends P - 0 bytes
// from the first.
void CompleteFetch(PipelineBuffer& buffer)
{
    // Main-memory copies are done when the copy call returns.
    buffer.ready = buffer.stage ? buffer.stage->fetched : 0;
}

// The sound memory address of a stream buffer's half, 0 for a buffer number outside the stream area.
uint32_t StreamDestination(uint32_t buffer, bool secondHalf)
{
    // Zero doubles as the refusal value, so an area address of 0 means no area is set. With
    // 4096-byte buffers, the second half of buffer 3 lies at offset 3 * 4096 + 2048 = 14336.
    if (buffer >= kStreamBufferCount || sStreamArea == 0)
    {
        return 0;
    }
    return sStreamArea + buffer * kStreamBufferBytes + (secondHalf ? kStreamHalfBytes : 0);
}

void Start(PipelineBuffer& buffer)
{
    Stage* stage = buffer.stage;
    if (!stage || !stage->request || buffer.ready == stage->sent)
    {
        return;
    }
    TransferRequest& request = *stage->request;
    uint32_t bytes = buffer.ready - stage->sent;
    if (request.cancelled != 0 || stage->failed)
    {
        // Dropped bytes count as sent, though no DMA is started for them.
        stage->sent += bytes;
        return;
    }
    if (IsStream(request))
    {
        bool secondHalf = (request.control & kTransferSecondHalf) != 0;
        uint32_t channels = HasSecondChannel(request) ? 2 : 1;
        uint32_t buffers[2] = {request.control & kTransferBufferMask, SecondBuffer(request)};
        for (uint32_t c = 0; c < channels; ++c)
        {
            uint8_t* block = buffer.bytes + c * kStreamHalfBytes;
            if (secondHalf)
            {
                block[kLastBlockFlag] = kLoopEndRepeat;
            }
            else
            {
                block[kFirstBlockFlag] = kLoopStartRepeat;
            }
            uint32_t destination = StreamDestination(buffers[c], secondHalf);
            if (destination == 0 ||
                !StartDma(c == 0 ? kChannelFirst : kChannelSecond, block, destination, kStreamHalfBytes))
            {
                Kernel()->Printf("SPU request: Stream buffer %u is not in the stream area!\n", buffers[c]);
                stage->failed = true;
            }
        }
    }
    else
    {
        uint32_t destination = request.destination + stage->sent;
        // The room left is taken by subtraction only after destination is known to be within sound
        // memory, so it cannot wrap below zero.
        if (destination < request.destination || destination > kSpuMemorySize || bytes > kSpuMemorySize - destination ||
            !StartDma(kChannelFirst, buffer.bytes, destination, bytes))
        {
            Kernel()->Printf("SPU request: Destination 0x%x (%u bytes) is outside sound memory!\n", destination, bytes);
            stage->failed = true;
        }
    }
    stage->sent += bytes;
}

void Finish(PipelineBuffer& buffer)
{
    Stage* stage = buffer.stage;
    if (!stage || !stage->request)
    {
        return;
    }
    TransferRequest& request = *stage->request;
    // Waited for even when the request failed or was cancelled: the next step fetches into this
    // buffer, which a running DMA would still be reading.
    WaitForChannel(kChannelFirst);
    if (IsStream(request) && HasSecondChannel(request))
    {
        WaitForChannel(kChannelSecond);
    }
    buffer.stage = nullptr;
    // More pieces follow, so only the buffer is given up and the stage stays. A request of two
    // pieces returns here after the first and is completed after the second.
    if (!IsStream(request) && stage->sent < SizeOf(request) && !stage->failed && request.cancelled == 0)
    {
        return;
    }
    // A cancelled request reports nothing and leaves its flag byte as it was. A failed one sends
    // kResourceError or, with kTagClearByte, clears the byte just as a success does.
    if (request.cancelled == 0)
    {
        uint32_t value = request.tag & kTagValueMask;
        switch (request.tag & kTagKindMask)
        {
            case kTagResourceReady:
                gPS2SendEEResourceUpdate(value,
                                         stage->failed ? SoundProtocol::kResourceError : SoundProtocol::kResourceReady);
                break;
            case kTagClearByte:
                if (uint8_t* flag = static_cast<uint8_t*>(Kernel()->IopPointer(value, 1)))
                {
                    *flag = 0;
                }
                break;
            default:
                break;
        }
    }
    TransferRings::Release(&request);
    if (sCurrentStage == stage)
    {
        sCurrentStage = nullptr;
    }
    // A request that ends early (failed or cancelled) may still have pieces in the other buffers: they go with it, so
    // that no buffer acts on the stage once it holds another request.
    for (PipelineBuffer& other : sBuffers)
    {
        if (other.stage == stage)
        {
            other.stage = nullptr;
            other.ready = 0;
        }
    }
    *stage = {};
}

// One step of the pipeline: buffer a's fetch completes and its DMA starts, buffer b is fetched, buffer c finishes.
void Step(int a, int b, int c)
{
    // Finish has to precede Start: sent then covers only the pieces up to buffer c. Were buffer a
    // started first, its last piece would already count as sent, and the request would be reported
    // complete while that DMA was running.
    CompleteFetch(sBuffers[a]);
    Fetch(sBuffers[b]);
    Finish(sBuffers[c]);
    Start(sBuffers[a]);
}

void TransferThread(void*)
{
    int state = 0;
    for (;;)
    {
        switch (state)
        {
            case 0:
                while (IsIdle())
                {
                    Kernel()->DelayThread(kIdlePollMicroseconds);
                }
                state = 1;
                break;
            case 1:
                Step(2, 0, 1);
                // Idle means that no buffer holds a request, so the rotation can restart at state
                // 1 whichever state it stopped in.
                state = IsIdle() ? 0 : 2;
                break;
            case 2:
                Step(0, 1, 2);
                state = IsIdle() ? 0 : 3;
                break;
            default:
                Step(1, 2, 0);
                state = IsIdle() ? 0 : 1;
                break;
        }
    }
}
} // namespace

bool sStartTransferThread()
{
    if (gModule.transferThread > 0)
    {
        return true;
    }
    IopThreadParam param = {0x2000000, TransferThread, 46, 4096, "Chorlap transfers"};
    int thread = Kernel()->CreateThread(&param);
    if (thread < 0)
    {
        return false;
    }
    CreateSemaOnce(gModule.requestQueueSema, "sRequestQueue");
    uint8_t* memory = static_cast<uint8_t*>(Kernel()->AllocSysMemory(0, kPipelineBuffers * kTransferPiece, nullptr));
    if (!memory)
    {
        // transferThread is still unset here, so a later call tries the whole setup again.
        Kernel()->DeleteThread(thread);
        return false;
    }
    memset(memory, kBufferFill, kPipelineBuffers * kTransferPiece);
    for (int i = 0; i < kPipelineBuffers; ++i)
    {
        sBuffers[i] = {memory + i * kTransferPiece, nullptr, 0};
        sStages[i] = {};
    }
    sCurrentStage = nullptr;
    sNextStage = 0;
    sRings.Clear();
    gModule.transferThread = thread;
    // Started last, because the thread uses the semaphore, buffers and rings at once.
    Kernel()->StartThread(thread, nullptr);
    return true;
}

// The thread is not woken: when idle it notices the request at its next poll, about 500
// microseconds later at most. The result is that of the ring's Add, so callers must check it.
bool sAddSPURequest(const TransferRequest& request)
{
    SemaLock lock(gModule.requestQueueSema);
    return sRings.Add(request);
}

// The thread looks at a request's cancelled field again in Choose, Fetch, Start and Finish, so
// work stops at the next of these; a DMA already running is waited out.
void sCancelSPURequest(uint32_t tag)
{
    SemaLock lock(gModule.requestQueueSema);
    sRings.Cancel(tag);
}

// Passing 0 withdraws the area: stream requests that reach Start afterwards fail instead of
// writing to sound memory.
void SetStreamArea(uint32_t address)
{
    sStreamArea = address;
}

uint32_t GetStreamArea()
{
    return sStreamArea;
}
} // namespace Chorlap
