/*
 * Turns the callbacks of the DMA controller, VIF1 and the GIF into lines of one growing text. VIF
 * codes are held back in mRunCode and mRunCount so that equal neighbours can share a line; each
 * other event first writes the held run, which keeps the lines in the order the events arrived.
 * Attach registers the trace with the three stages and Detach unhooks it, while TraceChain goes
 * through the whole cycle for a single chain.
 */
#include "tests/support/DmaTrace.h"

#include "base/system/DmaWait.h"

namespace
{
struct RegisterName
{
    uint8_t mAddress;
    const char* mName;
};

const RegisterName kGsRegisterNames[] = {
    {0x00, "PRIM"},      {0x01, "RGBAQ"},     {0x02, "ST"},         {0x03, "UV"},         {0x04, "XYZF2"},
    {0x05, "XYZ2"},      {0x06, "TEX0_1"},    {0x07, "TEX0_2"},     {0x08, "CLAMP_1"},    {0x09, "CLAMP_2"},
    {0x0A, "FOG"},       {0x0C, "XYZF3"},     {0x0D, "XYZ3"},       {0x14, "TEX1_1"},     {0x15, "TEX1_2"},
    {0x16, "TEX2_1"},    {0x17, "TEX2_2"},    {0x18, "XYOFFSET_1"}, {0x19, "XYOFFSET_2"}, {0x1A, "PRMODECONT"},
    {0x1B, "PRMODE"},    {0x1C, "TEXCLUT"},   {0x22, "SCANMSK"},    {0x34, "MIPTBP1_1"},  {0x35, "MIPTBP1_2"},
    {0x36, "MIPTBP2_1"}, {0x37, "MIPTBP2_2"}, {0x3B, "TEXA"},       {0x3D, "FOGCOL"},     {0x3F, "TEXFLUSH"},
    {0x40, "SCISSOR_1"}, {0x41, "SCISSOR_2"}, {0x42, "ALPHA_1"},    {0x43, "ALPHA_2"},    {0x44, "DIMX"},
    {0x45, "DTHE"},      {0x46, "COLCLAMP"},  {0x47, "TEST_1"},     {0x48, "TEST_2"},     {0x49, "PABE"},
    {0x4A, "FBA_1"},     {0x4B, "FBA_2"},     {0x4C, "FRAME_1"},    {0x4D, "FRAME_2"},    {0x4E, "ZBUF_1"},
    {0x4F, "ZBUF_2"},    {0x50, "BITBLTBUF"}, {0x51, "TRXPOS"},     {0x52, "TRXREG"},     {0x53, "TRXDIR"},
    {0x54, "HWREG"},     {0x60, "SIGNAL"},    {0x61, "FINISH"},     {0x62, "LABEL"},
};

const char* const kPathNames[3] = {"PATH1", "PATH2", "PATH3"};
const char* const kFlgNames[4] = {"PACKED", "REGLIST", "IMAGE", "IMAGE"};

const char* PathName(GifPath path)
{
    return kPathNames[uint32_t(path) % 3];
}
} // namespace

DmaTrace::~DmaTrace()
{
    Detach();
}

void DmaTrace::Attach(Dmac& dmac, Vif1& vif1, Gif& gif)
{
    // Lets go of the stages of an earlier Attach, so that none of them keeps pointing at this
    // trace; the text gathered so far stays.
    Detach();
    mDmac = &dmac;
    mVif1 = &vif1;
    mGif = &gif;
    dmac.SetObserver(this);
    vif1.SetObserver(this);
    gif.SetObserver(this);
}

void DmaTrace::Detach()
{
    // Writes the held run first, so that a chain ending in a VIF code does not lose its last line.
    // Testing mDmac alone is enough below, because Attach sets the three pointers together.
    FlushRun();
    if (mDmac)
    {
        mDmac->SetObserver(nullptr);
        mVif1->SetObserver(nullptr);
        mGif->SetObserver(nullptr);
    }
    mDmac = nullptr;
    mVif1 = nullptr;
    mGif = nullptr;
}

const String& DmaTrace::GetText()
{
    FlushRun();
    return mText;
}

void DmaTrace::Clear()
{
    // A held run is dropped along with the text, else codes from before the call would turn up in
    // the next transcript.
    mText.Clear();
    mRunCount = 0;
}

const char* DmaTrace::GetGsRegisterName(uint32_t address)
{
    for (const RegisterName& entry : kGsRegisterNames)
    {
        if (entry.mAddress == address)
        {
            return entry.mName;
        }
    }
    return nullptr;
}

String DmaTrace::TraceChain(Dmac& dmac, Vif1& vif1, Gif& gif, DmaChannel channel, uint32_t tagAddress)
{
    DmaTrace trace;
    trace.Attach(dmac, vif1, gif);
    // The CHCR write starts the channel, so QWC and TADR have to be set before it; the zero count
    // leaves no transfer pending ahead of the first tag.
    dmac.WriteQwc(channel, 0);
    dmac.WriteTadr(channel, tagAddress);
    uint32_t chcr = kDmaChcrChainMode | kDmaChcrStart;
    if (channel == DmaChannel::Vif1)
    {
        chcr |= kDmaChcrDirection | kDmaChcrTagTransfer;
    }
    dmac.WriteChcr(channel, chcr);
    dmac.Poll();
    trace.Detach();
    return trace.GetText();
}

void DmaTrace::FlushRun()
{
    if (mRunCount == 0)
    {
        return;
    }
    String code = VifCodeToString(mRunCode);
    mText.AppendFormat("  VIF %s", code.GetText());
    if (mRunCount > 1)
    {
        mText.AppendFormat("  (x%u)", mRunCount);
    }
    mText += "\n";
    mRunCount = 0;
}

void DmaTrace::OnDmaTag(DmaChannel channel, uint32_t address, uint64_t tag, uint32_t, uint32_t)
{
    FlushRun();
    String text = DmaTagToString(tag);
    mText.AppendFormat("DMA %08X %s", address, text.GetText());
    // Bits 28 to 30 hold the tag's ID and the upper word its address: 0x0022018020000000 gives ID
    // 2 and address 00220180.
    if (((tag >> 28) & 7) == kDmaTagNext)
    {
        mText.AppendFormat(", NEXT=%08X", uint32_t(tag >> 32));
    }
    if (channel == DmaChannel::Gif)
    {
        mText += " (GIF)";
    }
    mText += "\n";
}

void DmaTrace::OnDmaFault(DmaChannel, const char* text)
{
    FlushRun();
    mText.AppendFormat("! DMA %s\n", text);
}

void DmaTrace::OnVifCode(uint32_t code)
{
    if (mRunCount > 0 && code == mRunCode)
    {
        ++mRunCount;
        return;
    }
    FlushRun();
    mRunCode = code;
    mRunCount = 1;
}

void DmaTrace::OnGifTag(GifPath path, const GifTagInfo& tag)
{
    FlushRun();
    // A count of 0 stands for 16 registers. Each register takes four bits of REGS, so for 3 the
    // mask is 0xFFF and three digits are printed; 16 goes round the mask, since shifting a 64-bit
    // value by 64 is undefined.
    uint32_t nreg = tag.mNreg == 0 || tag.mNreg > 16 ? 16 : tag.mNreg;
    uint64_t regs = nreg == 16 ? tag.mRegs : tag.mRegs & ((uint64_t(1) << (4 * nreg)) - 1);
    mText.AppendFormat("    GIF %s tag NLOOP=%u%s PRE=%d PRIM=%03X %s NREG=%u REGS=%0*llX\n", PathName(path),
                       tag.mNloop, tag.mEop ? " EOP" : "", tag.mPre ? 1 : 0, tag.mPrim & 0x7FF, kFlgNames[tag.mFlg & 3],
                       nreg, int(nreg), static_cast<unsigned long long>(regs));
}

void DmaTrace::OnGifRegister(GifPath, uint32_t address, uint64_t value)
{
    FlushRun();
    // An address without a table entry, such as 0x0B, is printed as "? (0B)" with its value.
    const char* name = GetGsRegisterName(address);
    mText.AppendFormat("      %s (%02X) = %016llX\n", name ? name : "?", address,
                       static_cast<unsigned long long>(value));
}

void DmaTrace::OnGifImage(GifPath, uint32_t qwords)
{
    FlushRun();
    mText.AppendFormat("      IMAGE %u qwords\n", qwords);
}

void DmaTrace::OnGifError(GifPath path, const char* text)
{
    FlushRun();
    mText.AppendFormat("! GIF %s %s\n", PathName(path), text);
}
