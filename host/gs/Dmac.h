#pragma once

#include <cstdint>

class Gif;
class Vif1;
struct HostGsRegisters;

// The DMA channels of the graphics path; the value is the channel's number (its bit in D_STAT).
enum class DmaChannel : uint8_t
{
    Vif1 = 1,
    Gif = 2,
    ToScratchpad = 9,
};

// CHCR bits.
constexpr uint32_t kDmaChcrDirection = 0x1; // from memory to the peripheral
constexpr uint32_t kDmaChcrChainMode = 0x4; // MOD = 1: source chain
constexpr uint32_t kDmaChcrModeMask = 0xC;
constexpr uint32_t kDmaChcrStackShift = 4; // ASP, bits 4-5
constexpr uint32_t kDmaChcrTagTransfer = 0x40;
constexpr uint32_t kDmaChcrTagInterrupt = 0x80;
constexpr uint32_t kDmaChcrStart = 0x100;

// D_STAT bits.
constexpr uint32_t kDmaStatBusError = 0x8000;
constexpr uint32_t kDmaStatMaskShift = 16;

// DMA tag IDs (bits 28-30 of a tag).
constexpr uint32_t kDmaTagRefe = 0;
constexpr uint32_t kDmaTagCnt = 1;
constexpr uint32_t kDmaTagNext = 2;
constexpr uint32_t kDmaTagRef = 3;
constexpr uint32_t kDmaTagRefs = 4;
constexpr uint32_t kDmaTagCall = 5;
constexpr uint32_t kDmaTagRet = 6;
constexpr uint32_t kDmaTagEnd = 7;

// The most a chain may walk before it is taken for a loop and stopped: no frame's list comes near either.
constexpr uint32_t kDmaMaxTagsPerChain = 1u << 20;
constexpr uint64_t kDmaMaxQwordsPerChain = uint64_t(1) << 22;

// Called at a delivery point once a channel's transfer has ended and its interrupt is enabled in D_STAT.
using DmaCompletionHandler = void (*)(DmaChannel channel, void* context);

// Watches the DMA controller (the display-list tracer).
class DmacObserver
{
public:
    virtual ~DmacObserver() = default;
    // A tag read at a DMA address (bit 31: scratchpad): its low 64 bits and the two words above them.
    virtual void OnDmaTag(DmaChannel channel, uint32_t address, uint64_t tag, uint32_t word2, uint32_t word3) = 0;
    virtual void OnDmaFault(DmaChannel channel, const char* text) = 0;
};

// The DMA controller's channels to VIF1 (normal or source chain mode, tag transfer), to the GIF (normal or source
// chain mode, PATH3) and to the scratchpad (normal mode). A transfer runs to its end when its CHCR is written with
// the start bit; its end (the start bit clearing, the D_STAT bit, the completion handler) shows only at the next
// delivery point (Poll, run at every HostPoll once attached).
//
// Every tag, address and count is checked against guest memory before it is used: a bad one (outside the arena or
// the scratchpad, not on a quadword, a CALL beyond the two saved return addresses, an unknown tag ID, more tags or
// data than a chain may have) is reported, stops the transfer and sets the bus-error bit of D_STAT; the channel then
// ends as if the transfer were done, so that nothing waits for ever.
class Dmac
{
public:
    // The channels' registers and D_STAT live in the register block.
    Dmac(HostGsRegisters& registers, Vif1& vif1, Gif& gif);
    ~Dmac();
    Dmac(const Dmac&) = delete;
    Dmac& operator=(const Dmac&) = delete;

    // Register writes. Writing CHCR with the start bit starts the channel; writing it without clears a pending end
    // (the channel stops without its interrupt).
    void WriteChcr(DmaChannel channel, uint32_t value);
    void WriteMadr(DmaChannel channel, uint32_t value);
    void WriteQwc(DmaChannel channel, uint32_t value);
    void WriteTadr(DmaChannel channel, uint32_t value);
    // The scratchpad channel's destination: an offset in the scratchpad (the scratchpad flag may be set).
    void WriteSadr(uint32_t value);
    // D_STAT: a 1 clears a channel's end bit (0-9) or the bus-error bit; a 1 in bits 16-25 flips the channel's
    // interrupt enable.
    void WriteStat(uint32_t value);
    // The kernel's enabling and disabling of a channel's interrupt: sets or clears its enable bit in D_STAT.
    void SetInterruptEnabled(DmaChannel channel, bool enabled);
    // The same as the kernel's calls answer: 1 when the call changed the state, 0 when it was so already.
    int EnableInterrupt(DmaChannel channel);
    int DisableInterrupt(DmaChannel channel);

    // Registers cleared, no transfer pending, handlers and observer removed; stays attached to HostPoll.
    void Reset();

    uint32_t ReadChcr(DmaChannel channel) const;
    uint32_t ReadStat() const;
    // True from the start until the delivery point that ends it.
    bool IsBusy(DmaChannel channel) const;

    // The console kernel's DMA interrupt handler of a channel (one per channel; null removes it). The channel's bit
    // in D_STAT is cleared before the handler runs.
    void SetCompletionHandler(DmaChannel channel, DmaCompletionHandler handler, void* context);

    // Delivery point: ends the transfers that finished (start bit cleared, D_STAT bit set), then runs the handlers
    // of enabled channels whose bit is set. A transfer started by a handler ends at the next delivery point.
    void Poll();

    // Makes every HostPoll call Poll (the console's own controller; tests may). False when HostPoll takes no more.
    [[nodiscard]] bool AttachToHostPoll();
    void DetachFromHostPoll();

    void SetObserver(DmacObserver* observer) { mObserver = observer; }

    // Faults since construction.
    uint32_t GetErrorCount() const { return mErrorCount; }

private:
    struct ChannelRegisters
    {
        uint32_t* mChcr;
        uint32_t* mMadr;
        uint32_t* mQwc;
        uint32_t* mTadr;
        uint32_t* mAsr0;
        uint32_t* mAsr1;
    };

    ChannelRegisters GetRegisters(DmaChannel channel) const;
    void Run(DmaChannel channel);
    bool RunChain(DmaChannel channel, const ChannelRegisters& r);
    bool Transfer(DmaChannel channel, uint32_t address, uint32_t qwords);
    bool CopyToScratchpad();
    bool Fault(DmaChannel channel, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void EndSource(DmaChannel channel);

    HostGsRegisters& mRegisters;
    Vif1& mVif1;
    Gif& mGif;
    DmacObserver* mObserver = nullptr;
    DmaCompletionHandler mHandlers[10] = {};
    void* mContexts[10] = {};
    // Channels whose transfer has run and whose end awaits the next delivery point (bit = channel number).
    uint32_t mPendingEnds = 0;
    bool mAttached = false;
    uint32_t mErrorCount = 0;
};
