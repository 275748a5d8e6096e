#pragma once

// The two rings of requests for the sound module's transfer thread: ring A holds stream requests, ring B every other
// one, 256 slots each; the thread always empties ring A first. A slot stays busy from the moment it is queued until the
// thread is done with it (or it is cancelled while it waits), so a slot the pipeline still works on is never reused.
//
// Cancelling reaches a request wherever it is: one still waiting is taken out; one the pipeline has already taken is
// marked, and the thread neither starts another transfer for it nor sends its completion. Freed sound memory is thus
// never written by a transfer started after the free, and no late ready event reaches a handle that was reused.
//
// Plain data, no locking: requesters hold the ring semaphore; the thread clears busy on its own (one word).

#include <stdint.h>

// Word 2 of a request.
constexpr uint32_t kTransferSizeMask = 0x0fffffff;
constexpr uint32_t kTransferBufferMask = 0xf;   // stream: the first channel's buffer (bits 0-3), the second's (4-7)
constexpr uint32_t kTransferNoBuffer = 0xf;     // no second channel
constexpr uint32_t kTransferSecondHalf = 0x100; // stream: the second halves of the buffers
constexpr uint32_t kTransferBusy = 0x10000000;
constexpr uint32_t kTransferSourceShift = 29;
constexpr uint32_t kTransferSourceMask = 0x3;
constexpr uint32_t kTransferStream = 0x80000000;

enum TransferSource : uint32_t
{
    kTransferFromSilence = 0,
    kTransferFromMainMemory = 1,
    kTransferFromIopMemory = 2,
};

// Word 3: what happens when the request is done.
constexpr uint32_t kTagKindMask = 0xc0000000;
constexpr uint32_t kTagResourceReady = 0x40000000; // + resource handle: a ready event for it
constexpr uint32_t kTagClearByte = 0x80000000;     // + an I/O processor address: that byte becomes 0
constexpr uint32_t kTagValueMask = 0x3fffffff;

struct TransferRequest
{
    uint32_t source;      // an address; for silence, the flag byte written into every ADPCM block
    uint32_t destination; // sound memory; a stream request names its buffers in word 2 instead
    uint32_t control;     // word 2
    uint32_t tag;         // word 3
    // Set by a cancel once the pipeline has taken the request.
    uint32_t cancelled;
};

inline uint32_t TransferWord2(uint32_t size, TransferSource source)
{
    return (size & kTransferSizeMask) | (uint32_t(source) << kTransferSourceShift);
}

inline uint32_t StreamTransferWord2(uint32_t firstBuffer, uint32_t secondBuffer, bool secondHalf, TransferSource source)
{
    return kTransferStream | (uint32_t(source) << kTransferSourceShift) | (secondHalf ? kTransferSecondHalf : 0) |
           ((secondBuffer & kTransferBufferMask) << 4) | (firstBuffer & kTransferBufferMask);
}

inline TransferSource SourceOf(const TransferRequest& request)
{
    return TransferSource((request.control >> kTransferSourceShift) & kTransferSourceMask);
}

class TransferRings
{
public:
    static constexpr uint32_t kSlots = 256;

    void Clear();
    // Queues a copy of the request (busy set). False when its ring is full or the slot to fill is still busy.
    [[nodiscard]] bool Add(const TransferRequest& request);
    // Cancels every busy request with the tag, waiting or taken.
    void Cancel(uint32_t tag);
    // The next waiting request, from ring A before ring B, skipping cancelled ones; null when none waits. The read
    // index moves past every slot looked at.
    TransferRequest* Take();
    // Both rings have nothing waiting.
    bool IsEmpty() const;

    // The thread is done with a taken request: its slot may be reused.
    static void Release(TransferRequest* request) { request->control &= ~kTransferBusy; }

private:
    struct Ring
    {
        TransferRequest slots[kSlots];
        uint8_t read;
        uint8_t write;
    };

    static bool InRingA(uint32_t control) { return (control & kTransferStream) != 0; }
    static TransferRequest* TakeFrom(Ring& ring);
    static void CancelIn(Ring& ring, uint32_t tag);

    Ring mA = {};
    Ring mB = {};
};
