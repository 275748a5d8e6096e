/*
 * Runs DMA transfers synchronously: a CHCR write with the start bit goes through Run, which moves
 * all the data before the write returns. Data comes from guest memory through DmaHostPtr and goes
 * to VIF1, to the GIF's path 3 or into the scratchpad. The end of a transfer is deferred: Run
 * marks the channel in mPendingEnds, and the next Poll clears the start bit, raises the status bit
 * and calls the completion handler. The register block is a reference shared with its owner, so
 * address, count and mode must be written before CHCR starts the channel. A faulting transfer ends
 * the same way, with the bus error bit set as well.
 */
#include "host/gs/Dmac.h"

#include "host/gs/Gif.h"
#include "host/gs/Vif1.h"
#include "host/gs/registers/HostGsRegisters.h"
#include "host/system/GuestMemory.h"
#include "host/system/HostReport.h"
#include "host/system/HostSystem.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{
// Matches the ten status bits and ten mask bits (0x3FF each) that WriteStat handles.
constexpr uint32_t kChannelCount = 10;

const char* ChannelName(DmaChannel channel)
{
    switch (channel)
    {
        case DmaChannel::Vif1:
            return "VIF1";
        case DmaChannel::Gif:
            return "GIF";
        default:
            return "toSPR";
    }
}

uint32_t ChannelBit(DmaChannel channel)
{
    return 1u << uint32_t(channel);
}

// The DMA address bytes further on, in the same memory; false when that leaves the address space.
bool Advance(uint32_t address, uint64_t bytes, uint32_t& result)
{
    // The flag is set aside and put back, so an advance cannot carry from one memory into the
    // other. The sum is 64-bit so that it cannot wrap before the check. On failure result keeps
    // its old value, which callers that ignore the return value rely on.
    uint32_t flag = address & kDmaScratchpadFlag;
    uint64_t offset = uint64_t(address & ~kDmaScratchpadFlag) + bytes;
    if (offset > ~kDmaScratchpadFlag)
    {
        return false;
    }
    result = flag | uint32_t(offset);
    return true;
}

void PollHook(void* context)
{
    static_cast<Dmac*>(context)->Poll();
}
} // namespace

Dmac::Dmac(HostGsRegisters& registers, Vif1& vif1, Gif& gif) : mRegisters(registers), mVif1(vif1), mGif(gif) {}

// The hook holds a plain pointer to this object, so it must be gone before the object is.
Dmac::~Dmac()
{
    DetachFromHostPoll();
}

// Repeated calls register the hook once; after a failed registration mAttached stays false and a
// later call tries again.
bool Dmac::AttachToHostPoll()
{
    if (mAttached)
    {
        return true;
    }
    mAttached = HostAddPollHook(PollHook, this);
    return mAttached;
}

void Dmac::DetachFromHostPoll()
{
    if (mAttached)
    {
        HostRemovePollHook(PollHook, this);
        mAttached = false;
    }
}

Dmac::ChannelRegisters Dmac::GetRegisters(DmaChannel channel) const
{
    HostGsRegisters& r = mRegisters;
    switch (channel)
    {
        case DmaChannel::Vif1:
            return {&r.mD1Chcr, &r.mD1Madr, &r.mD1Qwc, &r.mD1Tadr, &r.mD1Asr0, &r.mD1Asr1};
        case DmaChannel::Gif:
            return {&r.mD2Chcr, &r.mD2Madr, &r.mD2Qwc, &r.mD2Tadr, &r.mD2Asr0, &r.mD2Asr1};
        default:
            // The scratchpad channel has no TADR, ASR0 or ASR1 here. WriteTadr checks for the
            // null, and Run keeps this channel away from RunChain, which dereferences all three.
            return {&r.mD9Chcr, &r.mD9Madr, &r.mD9Qwc, nullptr, nullptr, nullptr};
    }
}

// The value is stored first because Run reads the mode and the other bits back from the register.
void Dmac::WriteChcr(DmaChannel channel, uint32_t value)
{
    *GetRegisters(channel).mChcr = value;
    if (value & kDmaChcrStart)
    {
        Run(channel);
    }
    else
    {
        // Writing CHCR without the start bit cancels an end not yet polled: no status bit is
        // raised and no handler runs for it.
        mPendingEnds &= ~ChannelBit(channel);
    }
}

void Dmac::WriteMadr(DmaChannel channel, uint32_t value)
{
    *GetRegisters(channel).mMadr = value;
}

void Dmac::WriteQwc(DmaChannel channel, uint32_t value)
{
    *GetRegisters(channel).mQwc = value & 0xFFFF;
}

void Dmac::WriteTadr(DmaChannel channel, uint32_t value)
{
    uint32_t* tadr = GetRegisters(channel).mTadr;
    if (tadr)
    {
        *tadr = value;
    }
}

void Dmac::WriteSadr(uint32_t value)
{
    mRegisters.mD9Sadr = value;
}

void Dmac::WriteStat(uint32_t value)
{
    uint32_t stat = mRegisters.mDStat;
    // Status bits are cleared by writing 1, mask bits are toggled by writing 1, and zeros change
    // nothing. Writing 0x2, for example, clears the status of channel 1 and leaves the other
    // channels and all masks as they were.
    stat &= ~(value & (0x3FF | kDmaStatBusError));
    stat ^= value & (0x3FF << kDmaStatMaskShift);
    mRegisters.mDStat = stat;
}

void Dmac::SetInterruptEnabled(DmaChannel channel, bool enabled)
{
    uint32_t bit = ChannelBit(channel) << kDmaStatMaskShift;
    mRegisters.mDStat = enabled ? mRegisters.mDStat | bit : mRegisters.mDStat & ~bit;
}

// Returns 1 when the call changed the mask and 0 when the interrupt was already enabled;
// DisableInterrupt likewise returns 1 for a change.
int Dmac::EnableInterrupt(DmaChannel channel)
{
    bool was = (mRegisters.mDStat & (ChannelBit(channel) << kDmaStatMaskShift)) != 0;
    SetInterruptEnabled(channel, true);
    return was ? 0 : 1;
}

int Dmac::DisableInterrupt(DmaChannel channel)
{
    bool was = (mRegisters.mDStat & (ChannelBit(channel) << kDmaStatMaskShift)) != 0;
    SetInterruptEnabled(channel, false);
    return was ? 1 : 0;
}

// Resets the whole shared register block, not just the DMA part, and drops handlers and observer.
// The poll hook stays attached.
void Dmac::Reset()
{
    mRegisters = HostGsRegisters{};
    mPendingEnds = 0;
    for (uint32_t channel = 0; channel < kChannelCount; ++channel)
    {
        mHandlers[channel] = nullptr;
        mContexts[channel] = nullptr;
    }
    mObserver = nullptr;
    mErrorCount = 0;
}

uint32_t Dmac::ReadChcr(DmaChannel channel) const
{
    return *GetRegisters(channel).mChcr;
}

uint32_t Dmac::ReadStat() const
{
    return mRegisters.mDStat;
}

bool Dmac::IsBusy(DmaChannel channel) const
{
    return (ReadChcr(channel) & kDmaChcrStart) != 0;
}

void Dmac::SetCompletionHandler(DmaChannel channel, DmaCompletionHandler handler, void* context)
{
    mHandlers[uint32_t(channel)] = handler;
    mContexts[uint32_t(channel)] = context;
}

void Dmac::Poll()
{
    // Taken and cleared before any handler runs, so a transfer started by a handler ends in the
    // next Poll, not in this one.
    uint32_t ending = mPendingEnds;
    mPendingEnds = 0;
    for (uint32_t channel = 0; channel < kChannelCount; ++channel)
    {
        if (ending & (1u << channel))
        {
            *GetRegisters(DmaChannel(channel)).mChcr &= ~kDmaChcrStart;
            mRegisters.mDStat |= 1u << channel;
        }
    }
    // A second pass, so that the first handler already sees the state of every channel that ended.
    // The status is read afresh for each channel because a handler may change masks or status
    // bits. A status bit that is masked or has no handler stays set for the program to read, and
    // is delivered by a later Poll once both are there.
    for (uint32_t channel = 0; channel < kChannelCount; ++channel)
    {
        uint32_t stat = mRegisters.mDStat;
        bool raised = (stat & (1u << channel)) && (stat & (1u << (channel + kDmaStatMaskShift)));
        if (raised && mHandlers[channel])
        {
            mRegisters.mDStat &= ~(1u << channel);
            mHandlers[channel](DmaChannel(channel), mContexts[channel]);
        }
    }
}

// Returns false so that callers can report and fail in one statement. The text is cut to 255
// characters and lives on this stack frame, so an observer that keeps it must copy it.
bool Dmac::Fault(DmaChannel channel, const char* format, ...)
{
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    ++mErrorCount;
    HostReport("DMA %s: %s; the transfer is stopped", ChannelName(channel), text);
    if (mObserver)
    {
        mObserver->OnDmaFault(channel, text);
    }
    return false;
}

void Dmac::Run(DmaChannel channel)
{
    ChannelRegisters r = GetRegisters(channel);
    uint32_t chcr = *r.mChcr;
    uint32_t mode = chcr & kDmaChcrModeMask;
    bool ok;
    if (channel == DmaChannel::ToScratchpad)
    {
        // Tested before the mode, since the copy does its own mode check.
        ok = CopyToScratchpad();
    }
    else if (channel == DmaChannel::Vif1 && !(chcr & kDmaChcrDirection))
    {
        ok = Fault(channel, "transfers from VIF1 to memory are not supported (CHCR %08X)", chcr);
    }
    else if (mode == 0)
    {
        ok = Transfer(channel, *r.mMadr, *r.mQwc);
        if (ok)
        {
            // MADR and QWC are left as a finished transfer leaves them: 4 quadwords from 0x1000
            // give MADR 0x1040 and QWC 0.
            Advance(*r.mMadr, uint64_t(*r.mQwc) * 16, *r.mMadr);
            *r.mQwc = 0;
        }
    }
    else if (mode == kDmaChcrChainMode)
    {
        ok = RunChain(channel, r);
    }
    else
    {
        ok = Fault(channel, "unsupported transfer mode (CHCR %08X)", chcr);
    }
    // Done after a fault too, so that the receiving side is told the transfer is over.
    EndSource(channel);
    if (!ok)
    {
        mRegisters.mDStat |= kDmaStatBusError;
    }
    // Set even when the transfer failed, so that a program waiting for the channel sees it end.
    // Two starts before one Poll share this bit and give a single completion.
    mPendingEnds |= ChannelBit(channel);
}

void Dmac::EndSource(DmaChannel channel)
{
    if (channel == DmaChannel::Vif1)
    {
        mVif1.EndTransfer();
    }
    else if (channel == DmaChannel::Gif)
    {
        mGif.EndPath(GifPath::Path3);
    }
}

bool Dmac::Transfer(DmaChannel channel, uint32_t address, uint32_t qwords)
{
    // An empty transfer succeeds before its address is looked at, so a tag without data may carry
    // any address.
    if (qwords == 0)
    {
        return true;
    }
    if (address & 15)
    {
        return Fault(channel, "data address %08X is not on a quadword", address);
    }
    const void* data = DmaHostPtr(address, size_t(qwords) * 16);
    if (!data)
    {
        return Fault(channel, "data at %08X + %u quadwords is outside guest memory", address, qwords);
    }
    if (channel == DmaChannel::Vif1)
    {
        if (!mVif1.Write(static_cast<const uint32_t*>(data), size_t(qwords) * 4))
        {
            return Fault(channel, "VIF1 refused the data at %08X", address);
        }
        return true;
    }
    mGif.WritePath3(static_cast<const Qword*>(data), qwords);
    return true;
}

// Follows the tags from TADR until one ends the chain, a tag interrupt stops it or a fault occurs.
// TADR moves on only after a tag is fully handled, so after a fault in the loop it names the tag
// where the chain stopped.
bool Dmac::RunChain(DmaChannel channel, const ChannelRegisters& r)
{
    uint32_t& chcr = *r.mChcr;
    uint32_t stack = (chcr >> kDmaChcrStackShift) & 3;
    if (stack > 2)
    {
        return Fault(channel, "the call stack pointer in CHCR %08X is beyond 2", chcr);
    }
    // Return addresses are worked on in this copy, indexed by the stack depth, and written back to
    // ASR0 and ASR1 after the loop.
    uint32_t returns[2] = {*r.mAsr0, *r.mAsr1};
    bool tagTransfer = channel == DmaChannel::Vif1 && (chcr & kDmaChcrTagTransfer);
    uint64_t total = 0;
    bool ok = true;

    // A count left in QWC is sent from MADR before the first tag.
    if (*r.mQwc != 0)
    {
        ok = Transfer(channel, *r.mMadr, *r.mQwc);
        total = *r.mQwc;
        *r.mQwc = 0;
    }

    uint32_t address = *r.mTadr;
    for (uint32_t tags = 0; ok; ++tags)
    {
        // The quadword limit alone would not stop a loop of tags that carry no data.
        if (tags == kDmaMaxTagsPerChain)
        {
            ok = Fault(channel, "more than %u tags in one chain (a loop?); stopped at %08X", kDmaMaxTagsPerChain,
                       address);
            break;
        }
        if (address & 15)
        {
            ok = Fault(channel, "tag address %08X is not on a quadword", address);
            break;
        }
        const uint8_t* tagBytes = static_cast<const uint8_t*>(DmaHostPtr(address, 16));
        if (!tagBytes)
        {
            ok = Fault(channel, "tag address %08X is outside guest memory", address);
            break;
        }
        uint64_t tag;
        uint32_t words[2];
        std::memcpy(&tag, tagBytes, sizeof(tag));
        std::memcpy(words, tagBytes + 8, sizeof(words));
        if (mObserver)
        {
            mObserver->OnDmaTag(channel, address, tag, words[0], words[1]);
        }
        // A tag whose low word is 0x30000004 and high word 0x00100000 gives 4 quadwords, id 3 and
        // address 0x00100000.
        uint32_t qwords = uint32_t(tag & 0xFFFF);
        uint32_t id = uint32_t(tag >> 28) & 7;
        uint32_t tagAddress = uint32_t(tag >> 32);
        // chcr is a reference, so this changes the register itself: the upper half shows the
        // latest tag's bits 16-31, the lower half is kept.
        chcr = (chcr & 0xFFFF) | (uint32_t(tag) & 0xFFFF0000);

        uint32_t after = 0;
        if (!Advance(address, 16, after))
        {
            ok = Fault(channel, "tag at %08X ends the address space", address);
            break;
        }
        // By default both the data and the next tag lie right behind this tag; the cases change
        // what differs. A CNT tag at 0x1000 with 4 quadwords has its data at 0x1010 and the next
        // tag at 0x1050.
        uint32_t data = after;
        uint32_t next = after;
        bool end = false;
        switch (id)
        {
            case kDmaTagRefe:
                data = tagAddress;
                end = true;
                break;
            case kDmaTagCnt:
                if (!Advance(after, uint64_t(qwords) * 16, next))
                {
                    ok = Fault(channel, "data of the tag at %08X ends the address space", address);
                }
                break;
            case kDmaTagNext:
                next = tagAddress;
                break;
            case kDmaTagRef:
            case kDmaTagRefs:
                data = tagAddress;
                break;
            case kDmaTagCall:
                // There are two return slots, so this check also keeps returns[stack] in bounds.
                // The address pushed is the one behind the call's own data.
                if (stack == 2)
                {
                    ok = Fault(channel, "CALL at %08X would be a third nested call", address);
                }
                else if (!Advance(after, uint64_t(qwords) * 16, returns[stack]))
                {
                    ok = Fault(channel, "data of the tag at %08X ends the address space", address);
                }
                else
                {
                    ++stack;
                    next = tagAddress;
                }
                break;
            case kDmaTagRet:
                // A return with nothing on the stack ends the chain, after its data is sent.
                if (stack == 0)
                {
                    end = true;
                }
                else
                {
                    next = returns[--stack];
                }
                break;
            default: // kDmaTagEnd
                end = true;
                break;
        }
        if (!ok)
        {
            break;
        }
        // The tag's upper two words must reach VIF1 ahead of the data they precede.
        if (tagTransfer && !mVif1.Write(words, 2))
        {
            ok = Fault(channel, "VIF1 refused the tag at %08X", address);
            break;
        }
        if (!Transfer(channel, data, qwords))
        {
            ok = false;
            break;
        }
        total += qwords;
        if (total > kDmaMaxQwordsPerChain)
        {
            ok = Fault(channel, "more than %llu quadwords in one chain (a loop?); stopped after the tag at %08X",
                       static_cast<unsigned long long>(kDmaMaxQwordsPerChain), address);
            break;
        }
        Advance(data, uint64_t(qwords) * 16, *r.mMadr);
        *r.mTadr = next;
        // Bit 31 of the tag stops the chain when CHCR allows it; TADR already names the next tag.
        if (end || ((tag & 0x80000000u) && (chcr & kDmaChcrTagInterrupt)))
        {
            break;
        }
        address = next;
    }
    *r.mAsr0 = returns[0];
    *r.mAsr1 = returns[1];
    // The depth goes back into CHCR to match the ASR values just stored, after a fault as well.
    chcr = (chcr & ~(3u << kDmaChcrStackShift)) | stack << kDmaChcrStackShift;
    return ok;
}

bool Dmac::CopyToScratchpad()
{
    DmaChannel channel = DmaChannel::ToScratchpad;
    HostGsRegisters& r = mRegisters;
    if (r.mD9Chcr & kDmaChcrModeMask)
    {
        return Fault(channel, "only normal mode is supported (CHCR %08X)", r.mD9Chcr);
    }
    uint32_t qwords = r.mD9Qwc;
    // SADR is accepted with or without the scratchpad flag; the flag is added back for the lookup
    // below.
    uint32_t offset = r.mD9Sadr & ~kDmaScratchpadFlag;
    if (qwords == 0)
    {
        return true;
    }
    if ((r.mD9Madr & 15) || (offset & 15))
    {
        return Fault(channel, "source %08X or destination %08X is not on a quadword", r.mD9Madr, r.mD9Sadr);
    }
    if (r.mD9Madr & kDmaScratchpadFlag)
    {
        return Fault(channel, "source %08X is the scratchpad itself", r.mD9Madr);
    }
    size_t bytes = size_t(qwords) * 16;
    const void* source = DmaHostPtr(r.mD9Madr, bytes);
    void* destination = DmaHostPtr(kDmaScratchpadFlag | offset, bytes);
    if (!source || !destination)
    {
        return Fault(channel, "copy of %u quadwords from %08X to scratchpad offset %04X leaves guest memory", qwords,
                     r.mD9Madr, offset);
    }
    std::memmove(destination, source, bytes);
    // Both addresses move past the copied data, so a new start with just a fresh QWC continues
    // from there.
    r.mD9Madr += uint32_t(bytes);
    r.mD9Sadr += uint32_t(bytes);
    r.mD9Qwc = 0;
    return true;
}
