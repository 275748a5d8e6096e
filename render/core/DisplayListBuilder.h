#pragma once

#include <cstdint>

// The writer that every packet of the renderer goes through: DMA tags and VIF1 codes with their data, appended to a
// display list in main memory (the frame's list, or a small local packet in the scratchpad's packet area). One tag
// is open at a time; closing it patches its quadword count. Main thread only.
//
// The builder never writes past its limit: an append that does not fit sets the overflow flag and writes nothing,
// and nothing more is written until the builder is pointed at a list again. The frame's end checks the flag (and
// reports the overflow); a local packet that overflowed is not sent.

// DMA tag IDs the renderer writes (bits 28-30 of a tag).
constexpr uint32_t kListTagCnt = 1;
constexpr uint32_t kListTagRef = 3;
constexpr uint32_t kListTagCall = 5;
constexpr uint32_t kListTagEnd = 7;
constexpr uint32_t kListTagIdShift = 28;
// Set in every CNT and END tag the builder opens (and in re-opened tags but REF and CALL).
constexpr uint64_t kListTagMark = uint64_t(1) << 63;

// VIF codes the renderer emits (bits 24-30 command, 16-23 NUM, 0-15 immediate).
constexpr uint32_t kVifNop = 0x00000000;
constexpr uint32_t kVifStcycl44 = 0x01000404; // cycle 4, write 4: before every parameter UNPACK
constexpr uint32_t kVifOffsetSecondBuffer = 0x02000200;
constexpr uint32_t kVifBase0 = 0x03000000;
constexpr uint32_t kVifItop0 = 0x04000000;
constexpr uint32_t kVifStmod0 = 0x05000000;
constexpr uint32_t kVifMark = 0x07000000;
constexpr uint32_t kVifFlushe = 0x10000000;
constexpr uint32_t kVifFlush = 0x11000000;
constexpr uint32_t kVifFlusha = 0x13000000;
constexpr uint32_t kVifMscal = 0x14000000;
constexpr uint32_t kVifStmask = 0x20000000;
constexpr uint32_t kVifMpg = 0x4A000000;
constexpr uint32_t kVifDirect = 0x50000000;
constexpr uint32_t kVifUnpackV4_32 = 0x6C000000;
// UNPACK immediate bits: unsigned, and relative to the current VU1 buffer.
constexpr uint32_t kVifUnpackUnsigned = 0x4000;
constexpr uint32_t kVifUnpackAddTops = 0x8000;
// The VU1 buffer word flips between the two halves of VU1 data memory at every program call.
constexpr uint32_t kVu1BufferFlip = 0x200;
constexpr uint32_t kVuMicroAddressMask = 0x7FF;

// MPG of count instructions (1..256; 256 is written as 0) to the micro address.
constexpr uint32_t VifMpg(uint32_t count, uint32_t address)
{
    return kVifMpg | (count & 0xFF) << 16 | (address & kVuMicroAddressMask);
}
constexpr uint32_t VifMscal(uint32_t address)
{
    return kVifMscal | (address & 0xFFFF);
}
constexpr uint32_t VifDirect(uint32_t qwords)
{
    return kVifDirect | (qwords & 0xFFFF);
}
constexpr uint32_t VifUnpackV4_32(uint32_t qwords, uint32_t immediate)
{
    return kVifUnpackV4_32 | (qwords & 0xFF) << 16 | (immediate & 0xFFFF);
}

// The tag quadword's low 64 bits for a tag of the kind that the builder opens.
constexpr uint64_t ListTagWord(uint32_t kind)
{
    uint64_t word = uint64_t(kind) << kListTagIdShift;
    return kind == kListTagRef || kind == kListTagCall ? word : word | kListTagMark;
}

struct DisplayListBuilder
{
    // The tag quadword currently open, null when none.
    uint8_t* mOpenTag;
    // The ID of the open (or last opened) tag.
    uint32_t mTagKind;
    // The next value a MARK code carries.
    uint32_t mMarkCounter;
    uint8_t* mWrite;
    uint8_t* mStart;
    uint8_t* mLimit;
    // The frame builder's: 0 or kVu1BufferFlip, the VU1 buffer that the next program call will see.
    uint32_t mVu1Buffer;
    // Set by an append that did not fit.
    bool mOverflow;

    // Points the builder at a list of size bytes (the limit is rounded down to a word): nothing open, MARK 0.
    void Begin(void* start, uint32_t size);
    // Start, write pointer, limit and the open tag to null, MARK 0, the overflow flag cleared (the kind is kept).
    void Reset();

    // Opens a tag of the kind with its 64-bit tag word (ListTagWord for CNT and END). Opening a CNT while a CNT is
    // open writes nothing; otherwise the open tag is closed first.
    void OpenTag(uint32_t kind);
    void OpenTag(uint32_t kind, uint64_t tagWord);
    // A REF tag: QWC quadwords at the DMA address, with the two VIF codes in the tag. It is closed already.
    void AppendReference(uint32_t dmaAddress, uint32_t qwords, uint32_t code0, uint32_t code1);
    // Makes sure a CNT tag is open.
    void EnsureCnt() { OpenTag(kListTagCnt); }
    // Closes the open tag, if any: pads the last quadword with NOPs and patches the tag's quadword count.
    void CloseTag();

    void AppendWord(uint32_t word);
    void AppendQword(const void* sixteenBytes);
    void AppendQwords(const void* data, uint32_t qwords);
    // Pads with NOPs so that the next word (a code followed by quadword data) ends a quadword, then writes it.
    void AppendDataCode(uint32_t code);
    // MARK with the next counter value.
    void AppendMark();
    // Room for bytes (a multiple of 4) at the write position, for the caller to fill; null when it does not fit.
    uint8_t* Reserve(uint32_t bytes);

    bool HasOverflowed() const { return mOverflow; }
    uint32_t GetBytesLeft() const { return mWrite && mLimit > mWrite ? uint32_t(mLimit - mWrite) : 0; }
    uint32_t GetBytesWritten() const { return uint32_t(mWrite - mStart); }

    // Starts a VIF1 chain DMA at the builder's start and waits until the channel has taken it; false (reported,
    // nothing sent) when the packet overflowed.
    [[nodiscard]] bool Kick(const char* what);

private:
    bool Fits(uint32_t bytes);
    // Closes the open tag and makes room for a tag quadword on a boundary; false when it does not fit.
    bool StartTagQword();
    void PadToQword();
};

// Starts a source chain on the VIF1 channel (tag transfer on) or the GIF channel, at a tag in main memory or the
// scratchpad: the DMA address helpers decide which. The GIF channel is started only after its previous transfer.
void StartVif1Chain(const void* firstTag);
void StartGifChain(const void* firstTag);
