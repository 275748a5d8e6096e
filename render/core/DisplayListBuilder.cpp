/*
 * Writes DMA chains straight into the caller's memory and starts them on the DMA controller. Begin
 * must set the memory first. OpenTag then writes a tag whose count is still zero, the append calls
 * add data behind it, and CloseTag works out the count from the distance written. Kick hands the
 * finished list to StartVif1Chain.
 */
#include "render/core/DisplayListBuilder.h"

#include "base/system/DmaWait.h"
#include "base/system/Report.h"
#include "host/gs/Dmac.h"
#include "host/gs/GraphicsPath.h"
#include "host/system/GuestMemory.h"

#include <cstring>

namespace
{
constexpr uint32_t kQwordBytes = 16;
constexpr uint32_t kWordBytes = 4;
// A tag's quadword count field (bits 0-15).
constexpr uint32_t kTagQwcMask = 0xFFFF;
// CHCR of a source chain to VIF1 with tag transfer, and to the GIF.
constexpr uint32_t kVif1ChainChcr = kDmaChcrStart | kDmaChcrTagTransfer | kDmaChcrChainMode | kDmaChcrDirection;
// Tag transfer is left off for the GIF, which would take the upper half of each tag as data. The
// VIF1 chain needs it, because AppendReference puts VIF codes there.
constexpr uint32_t kGifChainChcr = kDmaChcrStart | kDmaChcrChainMode;

uint8_t* AlignUp(uint8_t* pointer)
{
    uintptr_t value = reinterpret_cast<uintptr_t>(pointer);
    return reinterpret_cast<uint8_t*>((value + kQwordBytes - 1) & ~uintptr_t(kQwordBytes - 1));
}

// The quadword count is cleared so that the channel begins by reading the tag at TADR. CHCR comes
// last because its start bit sets the transfer going.
void StartChain(DmaChannel channel, const void* firstTag, uint32_t chcr)
{
    Dmac& dmac = GraphicsPath::Get().GetDmac();
    dmac.WriteQwc(channel, 0);
    dmac.WriteTadr(channel, DmaAddr(firstTag));
    dmac.WriteChcr(channel, chcr);
}
} // namespace

void DisplayListBuilder::Begin(void* start, uint32_t size)
{
    mStart = static_cast<uint8_t*>(start);
    mWrite = mStart;
    mLimit = mStart + (size & ~(kWordBytes - 1));
    mOpenTag = nullptr;
    mMarkCounter = 0;
    mOverflow = false;
}

// With a null write pointer the next append counts as an overflow, so Begin has to come before
// further use.
void DisplayListBuilder::Reset()
{
    mOpenTag = nullptr;
    mMarkCounter = 0;
    mWrite = nullptr;
    mStart = nullptr;
    mLimit = nullptr;
    mOverflow = false;
}

// One refusal blocks all later appends, even smaller ones that would fit: with 8 bytes left, a
// request for 16 fails and so does a following one for 4. The list therefore never has a hole in
// the middle.
bool DisplayListBuilder::Fits(uint32_t bytes)
{
    if (mOverflow || mWrite == nullptr || uint32_t(mLimit - mWrite) < bytes)
    {
        mOverflow = true;
        return false;
    }
    return true;
}

void DisplayListBuilder::PadToQword()
{
    // Zero words up to the boundary: NOPs to VIF1. A write pointer already on a boundary gets no padding.
    uint8_t* aligned = AlignUp(mWrite);
    // The limit is aligned only to a word, so the next quadword boundary can lie beyond it.
    if (aligned > mLimit)
    {
        mOverflow = true;
        return;
    }
    std::memset(mWrite, 0, size_t(aligned - mWrite));
    mWrite = aligned;
}

bool DisplayListBuilder::StartTagQword()
{
    CloseTag();
    if (mOverflow)
    {
        return false;
    }
    PadToQword();
    return Fits(kQwordBytes);
}

void DisplayListBuilder::OpenTag(uint32_t kind)
{
    OpenTag(kind, ListTagWord(kind));
}

void DisplayListBuilder::OpenTag(uint32_t kind, uint64_t tagWord)
{
    if (mOpenTag && kind == kListTagCnt && mTagKind == kListTagCnt)
    {
        return;
    }
    if (!StartTagQword())
    {
        return;
    }
    // Only the lower 8 bytes of the tag quadword are written. The next two words appended fill its
    // upper half, or CloseTag pads it with zeros.
    std::memcpy(mWrite, &tagWord, sizeof(tagWord));
    mOpenTag = mWrite;
    mTagKind = kind;
    mWrite += sizeof(tagWord);
}

void DisplayListBuilder::AppendReference(uint32_t dmaAddress, uint32_t qwords, uint32_t code0, uint32_t code1)
{
    if (!StartTagQword())
    {
        return;
    }
    uint32_t words[4] = {kListTagRef << kListTagIdShift | (qwords & kTagQwcMask), dmaAddress, code0, code1};
    std::memcpy(mWrite, words, sizeof(words));
    // mOpenTag stays null after a REF, so the next EnsureCnt opens a new tag.
    mTagKind = kListTagRef;
    mWrite += sizeof(words);
}

void DisplayListBuilder::CloseTag()
{
    if (!mOpenTag)
    {
        return;
    }
    PadToQword();
    if (!mOverflow)
    {
        uint32_t word;
        std::memcpy(&word, mOpenTag, sizeof(word));
        // The tag's own quadword is not counted: 48 bytes from tag to write pointer give 3 - 1 =
        // 2. The OR relies on a tag word whose count bits were zero when it was opened.
        word |= (uint32_t(mWrite - mOpenTag) / kQwordBytes - 1) & kTagQwcMask;
        std::memcpy(mOpenTag, &word, sizeof(word));
    }
    mOpenTag = nullptr;
}

void DisplayListBuilder::AppendWord(uint32_t word)
{
    if (Fits(kWordBytes))
    {
        std::memcpy(mWrite, &word, sizeof(word));
        mWrite += sizeof(word);
    }
}

void DisplayListBuilder::AppendQword(const void* sixteenBytes)
{
    AppendQwords(sixteenBytes, 1);
}

void DisplayListBuilder::AppendQwords(const void* data, uint32_t qwords)
{
    uint32_t bytes = qwords * kQwordBytes;
    if (Fits(bytes))
    {
        std::memcpy(mWrite, data, bytes);
        mWrite += bytes;
    }
}

void DisplayListBuilder::AppendDataCode(uint32_t code)
{
    // From offset 4 in a quadword, two NOPs go to 4 and 8 and the code lands at 12. The overflow
    // test ends the loop when the write pointer can no longer move.
    while (!mOverflow && (reinterpret_cast<uintptr_t>(mWrite) & (kQwordBytes - 1)) != kQwordBytes - kWordBytes)
    {
        AppendWord(kVifNop);
    }
    AppendWord(code);
}

uint8_t* DisplayListBuilder::Reserve(uint32_t bytes)
{
    if (!Fits(bytes))
    {
        return nullptr;
    }
    uint8_t* at = mWrite;
    mWrite += bytes;
    return at;
}

void DisplayListBuilder::AppendMark()
{
    AppendWord(kVifMark | (mMarkCounter++ & 0xFFFF));
}

// Does not close the open tag, so the caller closes its END tag first; otherwise that tag's count
// is still unpatched.
bool DisplayListBuilder::Kick(const char* what)
{
    if (mOverflow)
    {
        ReportUnder("Renderer", "The %s packet does not fit in its %u bytes; it is not sent", what,
                    uint32_t(mLimit - mStart));
        return false;
    }
    StartVif1Chain(mStart);
    return true;
}

void StartVif1Chain(const void* firstTag)
{
    StartChain(DmaChannel::Vif1, firstTag, kVif1ChainChcr);
}

void StartGifChain(const void* firstTag)
{
    WaitGifDmaIdle();
    StartChain(DmaChannel::Gif, firstTag, kGifChainChcr);
}
