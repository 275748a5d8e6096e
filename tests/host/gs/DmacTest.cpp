#include "tests/host/gs/GsPathFixture.h"

#include "host/system/HostSystem.h"

#include <gtest/gtest.h>

using namespace gstest;

namespace
{
constexpr uint32_t Mark(uint32_t value)
{
    return 0x07000000 | value;
}

// Records the MARK values VIF1 decodes, in order.
class MarkRecorder : public Vif1Observer
{
public:
    void OnVifCode(uint32_t code) override
    {
        if ((code >> 24) == 0x07)
        {
            mMarks.push_back(code & 0xFFFF);
        }
    }
    std::vector<uint32_t> mMarks;
};

class DmacTest : public testing::Test
{
protected:
    void SetUp() override
    {
        mPath = MakePath();
        mPath->vif1.SetObserver(&mMarks);
    }
    Dmac& GetDmac() { return mPath->dmac; }
    // A quadword of four MARK codes.
    static void Marks(GuestBuffer& buffer, uint32_t first)
    {
        buffer.Words({Mark(first), Mark(first + 1), Mark(first + 2), Mark(first + 3)});
    }

    std::unique_ptr<Path> mPath;
    MarkRecorder mMarks;
    ReportCapture mReports;
};

std::vector<uint32_t> Sequence(std::initializer_list<std::pair<uint32_t, uint32_t>> runs)
{
    std::vector<uint32_t> result;
    for (auto [first, last] : runs)
    {
        for (uint32_t i = first; i <= last; ++i)
        {
            result.push_back(i);
        }
    }
    return result;
}
} // namespace

// Every tag kind of a source chain, with tag transfer: the tag's two VIF words go to VIF1 before its data; CNT and
// NEXT carry their data behind the tag, REF, REFS and REFE point at it; CALL saves the address after its data (two
// deep) and RET returns there; REFE ends the chain, so the tag after it is never read.
TEST_F(DmacTest, SourceChainTagsInOrder)
{
    GuestBuffer list(1024);
    GuestBuffer blocks(1024);
    // Data blocks: R at 0, S at 16, E at 32.
    blocks.Seek(0);
    Marks(blocks, 100);
    Marks(blocks, 110);
    Marks(blocks, 120);
    // Subchains: sub1 at 256, sub2 at 320, sub3 at 384.
    blocks.Seek(256);
    blocks.Tag(kDmaTagCnt, 0, 0, Mark(30), Mark(31));
    blocks.Tag(kDmaTagRet, 1, 0, Mark(32), Mark(33));
    Marks(blocks, 34);
    blocks.Seek(320);
    blocks.Tag(kDmaTagCall, 0, blocks.Address(384), Mark(40), Mark(41));
    blocks.Tag(kDmaTagRet, 0, 0, Mark(42), Mark(43));
    blocks.Seek(384);
    blocks.Tag(kDmaTagRet, 0, 0, Mark(50), Mark(51));

    list.Tag(kDmaTagCnt, 1, 0, Mark(1), Mark(2));
    Marks(list, 3);
    list.Tag(kDmaTagRef, 1, blocks.Address(0), Mark(7), Mark(8));
    list.Tag(kDmaTagRefs, 1, blocks.Address(16), Mark(9), Mark(10));
    list.Tag(kDmaTagNext, 1, list.Address(512), Mark(11), Mark(12));
    Marks(list, 13);
    list.Seek(512);
    list.Tag(kDmaTagCall, 0, blocks.Address(256), Mark(20), Mark(21));
    list.Tag(kDmaTagCall, 1, blocks.Address(320), Mark(22), Mark(23));
    Marks(list, 24);
    list.Tag(kDmaTagRefe, 1, blocks.Address(32), Mark(52), Mark(53));
    list.Tag(kDmaTagCnt, 0, 0, Mark(999), Mark(999));

    StartVif1Chain(*mPath, list.Address(0));
    std::vector<uint32_t> expected = Sequence({{1, 6},
                                               {7, 8},
                                               {100, 103},
                                               {9, 10},
                                               {110, 113},
                                               {11, 16},
                                               {20, 21},
                                               {30, 37},
                                               {22, 27},
                                               {40, 41},
                                               {50, 51},
                                               {42, 43},
                                               {52, 53},
                                               {120, 123}});
    EXPECT_EQ(mMarks.mMarks, expected);
    EXPECT_EQ(GetDmac().GetErrorCount(), 0u);
    EXPECT_EQ(ReportCapture::Text(), "");

    // The channel ends at the next delivery point: the start bit stays set until then.
    EXPECT_TRUE(GetDmac().IsBusy(DmaChannel::Vif1));
    EXPECT_EQ(GetDmac().ReadStat() & 2, 0u);
    GetDmac().Poll();
    EXPECT_FALSE(GetDmac().IsBusy(DmaChannel::Vif1));
    EXPECT_EQ(GetDmac().ReadStat(), 2u);
    EXPECT_EQ(mPath->registers.mD1Madr, blocks.Address(48));
    EXPECT_EQ(mPath->registers.mD1Chcr & 0x30, 0u);
}

// Tag transfer off: the tags' VIF words are not sent, only their data.
TEST_F(DmacTest, ChainWithoutTagTransfer)
{
    GuestBuffer list(256);
    list.Tag(kDmaTagCnt, 1, 0, Mark(1), Mark(2));
    Marks(list, 3);
    list.Tag(kDmaTagEnd, 1, 0, Mark(7), Mark(8));
    Marks(list, 9);
    GetDmac().WriteQwc(DmaChannel::Vif1, 0);
    GetDmac().WriteTadr(DmaChannel::Vif1, list.Address(0));
    GetDmac().WriteChcr(DmaChannel::Vif1, 0x105);
    EXPECT_EQ(mMarks.mMarks, Sequence({{3, 6}, {9, 12}}));
}

// Normal mode sends QWC quadwords from MADR.
TEST_F(DmacTest, NormalModeToVif1)
{
    GuestBuffer data(64);
    Marks(data, 1);
    Marks(data, 5);
    GetDmac().WriteMadr(DmaChannel::Vif1, data.Address(0));
    GetDmac().WriteQwc(DmaChannel::Vif1, 2);
    GetDmac().WriteChcr(DmaChannel::Vif1, 0x101);
    EXPECT_EQ(mMarks.mMarks, Sequence({{1, 8}}));
    EXPECT_EQ(mPath->registers.mD1Madr, data.Address(32));
    EXPECT_EQ(mPath->registers.mD1Qwc, 0u);
}

// Two nested calls are allowed; a third is refused before its words are sent, the chain stops there, D_STAT shows
// the bus error, and the channel still ends at the next delivery point.
TEST_F(DmacTest, ThirdNestedCallIsRefused)
{
    GuestBuffer list(512);
    list.Tag(kDmaTagCall, 0, list.Address(128), Mark(1), Mark(2));
    list.Tag(kDmaTagEnd, 0, 0, Mark(90), Mark(91));
    list.Seek(128);
    list.Tag(kDmaTagCall, 0, list.Address(256), Mark(3), Mark(4));
    list.Seek(256);
    list.Tag(kDmaTagCall, 0, list.Address(384), Mark(5), Mark(6));
    list.Seek(384);
    list.Tag(kDmaTagRet, 0, 0, Mark(7), Mark(8));

    StartVif1Chain(*mPath, list.Address(0));
    EXPECT_EQ(mMarks.mMarks, Sequence({{1, 4}}));
    EXPECT_EQ(GetDmac().GetErrorCount(), 1u);
    EXPECT_NE(ReportCapture::Text().find("third nested call"), std::string::npos) << ReportCapture::Text();
    EXPECT_EQ(GetDmac().ReadStat() & kDmaStatBusError, kDmaStatBusError);
    GetDmac().Poll();
    EXPECT_FALSE(GetDmac().IsBusy(DmaChannel::Vif1));
    GetDmac().WriteStat(kDmaStatBusError | 2);
    EXPECT_EQ(GetDmac().ReadStat(), 0u);
}

// END and a RET with no call to return to end the chain after their data.
TEST_F(DmacTest, EndAndUnmatchedReturnTerminate)
{
    for (uint32_t id : {kDmaTagEnd, kDmaTagRet})
    {
        SCOPED_TRACE(id);
        mMarks.mMarks.clear();
        GuestBuffer list(256);
        list.Tag(id, 1, 0, Mark(1), Mark(2));
        Marks(list, 3);
        list.Tag(kDmaTagCnt, 0, 0, Mark(999), Mark(999));
        StartVif1Chain(*mPath, list.Address(0));
        EXPECT_EQ(mMarks.mMarks, Sequence({{1, 6}}));
        EXPECT_EQ(mPath->registers.mD1Madr, list.Address(32));
    }
    EXPECT_EQ(GetDmac().GetErrorCount(), 0u);
}

// A chain that loops is stopped by the bound on its tags, or on its data, with a report; it does not hang.
TEST_F(DmacTest, LoopingChainsAreStopped)
{
    GuestBuffer list(64);
    list.Tag(kDmaTagNext, 0, list.Address(0));
    StartVif1Chain(*mPath, list.Address(0));
    EXPECT_EQ(GetDmac().GetErrorCount(), 1u);
    EXPECT_NE(ReportCapture::Text().find("more than 1048576 tags"), std::string::npos) << ReportCapture::Text();
    GetDmac().Poll();
    EXPECT_FALSE(GetDmac().IsBusy(DmaChannel::Vif1));

    // Fewer tags, each with a megabyte of NOPs.
    ReportCapture::Text().clear();
    GuestBuffer nops(size_t(0xFFFF) * 16);
    GuestBuffer bigLoop(64);
    bigLoop.Tag(kDmaTagRef, 0xFFFF, nops.Address(0));
    bigLoop.Tag(kDmaTagNext, 0, bigLoop.Address(0));
    StartVif1Chain(*mPath, bigLoop.Address(0));
    EXPECT_EQ(GetDmac().GetErrorCount(), 2u);
    EXPECT_NE(ReportCapture::Text().find("more than 4194304 quadwords"), std::string::npos) << ReportCapture::Text();
}

struct BadChain
{
    const char* mName;
    // Fills the list and returns the tag address to start at.
    uint32_t (*mBuild)(GuestBuffer& list);
    const char* mReport;
};

// Addresses outside guest memory or off a quadword, as a tag address or as a tag's data, stop the chain with a
// report; nothing is read from outside.
TEST_F(DmacTest, BadAddressesStopTheChain)
{
    const BadChain kBad[] = {
        {"tag outside guest memory", [](GuestBuffer&) { return 0x0FF00000u; }, "tag address 0FF00000 is outside"},
        {"null tag address", [](GuestBuffer&) { return 0u; }, "tag address 00000000 is outside"},
        {"tag off a quadword", [](GuestBuffer& list) { return list.Address(4); }, "not on a quadword"},
        {"tag beyond the scratchpad", [](GuestBuffer&) { return 0x80004000u; }, "tag address 80004000 is outside"},
        {"REF outside",
         [](GuestBuffer& list)
         {
             list.Tag(kDmaTagRef, 1, 0x0FFFFFF0);
             return list.Address(0);
         },
         "data at 0FFFFFF0 + 1 quadwords is outside"},
        {"REF past the arena's end",
         [](GuestBuffer& list)
         {
             uint32_t end = kGuestHeapBase + uint32_t(Heap::GetArenaSize());
             list.Tag(kDmaTagRef, 2, end - 16);
             return list.Address(0);
         },
         "+ 2 quadwords is outside"},
        {"REF data off a quadword",
         [](GuestBuffer& list)
         {
             list.Tag(kDmaTagRef, 1, list.Address(40));
             return list.Address(0);
         },
         "is not on a quadword"},
        {"NEXT into nowhere",
         [](GuestBuffer& list)
         {
             list.Tag(kDmaTagNext, 0, 0x0FF00000);
             return list.Address(0);
         },
         "tag address 0FF00000 is outside"},
        {"CNT past the scratchpad's end",
         [](GuestBuffer&)
         {
             uint8_t* spr = GetScratchpad();
             uint32_t tag[4] = {kDmaTagCnt << 28 | 2, 0, 0, 0};
             std::memcpy(spr + 0x3FF0, tag, 16);
             return SprDmaAddr(spr + 0x3FF0);
         },
         "data at 80004000 + 2 quadwords is outside"},
        {"scratchpad REF past its end",
         [](GuestBuffer& list)
         {
             list.Tag(kDmaTagRef, 2, kDmaScratchpadFlag | 0x3FF0);
             return list.Address(0);
         },
         "data at 80003FF0 + 2 quadwords is outside"},
    };
    for (const BadChain& bad : kBad)
    {
        SCOPED_TRACE(bad.mName);
        ReportCapture::Text().clear();
        mMarks.mMarks.clear();
        GuestBuffer list(256);
        uint32_t start = bad.mBuild(list);
        uint32_t errors = GetDmac().GetErrorCount();
        StartVif1Chain(*mPath, start);
        EXPECT_EQ(GetDmac().GetErrorCount(), errors + 1);
        EXPECT_NE(ReportCapture::Text().find(bad.mReport), std::string::npos) << ReportCapture::Text();
        EXPECT_NE(GetDmac().ReadStat() & kDmaStatBusError, 0u);
        GetDmac().Poll();
        EXPECT_FALSE(GetDmac().IsBusy(DmaChannel::Vif1));
        GetDmac().WriteStat(0xFFFF);
    }
}

// A VIF command at the end of a called chain takes its data from the VIF words of the caller's next tag: the packet
// contract of stored mesh chains. The UNPACK there (V2-16, one element, to TOPS + 0x1EE) leaves the caller's first
// word in x of that quadword, and the caller's second word starts the program on it.
TEST_F(DmacTest, CalledChainTakesItsLastDataFromTheCallersTag)
{
    static std::vector<std::pair<uint32_t, uint32_t>> seen;
    seen.clear();
    Vu1::RegisterHostCall(4030, [](Vu1& vu) { seen.emplace_back(vu.GetTop(), vu.Data(vu.GetTop() + 0x1EE).w[0]); });
    mPath->vu1.SetInstruction(0, VuHostCallWord(4030), kVuUpperNop | kVuUpperEBit);
    mPath->vu1.SetInstruction(1, kVuLowerNop, kVuUpperNop);

    GuestBuffer packet(128);
    packet.Tag(kDmaTagCnt, 1, 0, 0, 0x6C01C000);
    packet.Words({1, 2, 3, 4});
    packet.Tag(kDmaTagRet, 0, 0, 0, 0x6501C1EE);

    GuestBuffer list(256);
    list.Tag(kDmaTagCnt, 0, 0, 0x03000000, 0x02000200);
    list.Tag(kDmaTagCall, 0, packet.Address(0), 0, 0);
    list.Tag(kDmaTagCnt, 0, 0, 0x2A, 0x14000000);
    list.Tag(kDmaTagCall, 0, packet.Address(0), 0, 0);
    list.Tag(kDmaTagEnd, 0, 0, 0x15, 0x14000000);
    StartVif1Chain(*mPath, list.Address(0));

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (std::pair<uint32_t, uint32_t>(0, 0x2A)));
    EXPECT_EQ(seen[1], (std::pair<uint32_t, uint32_t>(0x200, 0x15)));
    const Qword& q = mPath->vu1.Data(0x3EE);
    EXPECT_EQ(q.w[1], 0u);
    EXPECT_EQ(mPath->vu1.Data(0x200).w[3], 4u);
    EXPECT_TRUE(mPath->vif1.IsIdle());
    EXPECT_EQ(GetDmac().GetErrorCount(), 0u);
}

namespace
{
int sCompletions = 0;
Dmac* sRestartOn = nullptr;
uint32_t sRestartTag = 0;

void CountCompletion(DmaChannel channel, void*)
{
    EXPECT_EQ(channel, DmaChannel::Vif1);
    ++sCompletions;
    // A handler that waits delivers nothing further: the console does not nest these interrupts.
    HostPoll();
    if (sRestartOn)
    {
        Dmac* dmac = sRestartOn;
        sRestartOn = nullptr;
        dmac->WriteQwc(DmaChannel::Vif1, 0);
        dmac->WriteTadr(DmaChannel::Vif1, sRestartTag);
        dmac->WriteChcr(DmaChannel::Vif1, 0x145);
    }
}
} // namespace

// The end of a transfer is seen only at a delivery point: the start bit, the D_STAT bit and the handler (when the
// channel's interrupt is enabled) change at HostPoll, never during the start.
TEST_F(DmacTest, CompletionInterruptOnlyAtHostPoll)
{
    sCompletions = 0;
    GuestBuffer list(64);
    list.Tag(kDmaTagEnd, 0, 0, Mark(1), 0);
    Dmac& dmac = GetDmac();
    ASSERT_TRUE(dmac.AttachToHostPoll());
    dmac.SetCompletionHandler(DmaChannel::Vif1, CountCompletion, nullptr);
    dmac.SetInterruptEnabled(DmaChannel::Vif1, true);

    StartVif1Chain(*mPath, list.Address(0));
    EXPECT_EQ(mMarks.mMarks.size(), 1u);
    EXPECT_EQ(sCompletions, 0);
    EXPECT_TRUE(dmac.IsBusy(DmaChannel::Vif1));
    HostPoll();
    EXPECT_EQ(sCompletions, 1);
    EXPECT_FALSE(dmac.IsBusy(DmaChannel::Vif1));
    EXPECT_EQ(dmac.ReadStat() & 2, 0u);
    HostPoll();
    EXPECT_EQ(sCompletions, 1);

    // Interrupt disabled: the D_STAT bit is set, no handler; enabling it raises the interrupt at the next poll.
    dmac.SetInterruptEnabled(DmaChannel::Vif1, false);
    StartVif1Chain(*mPath, list.Address(0));
    HostPoll();
    EXPECT_EQ(sCompletions, 1);
    EXPECT_EQ(dmac.ReadStat() & 2, 2u);
    dmac.WriteStat(1u << 17);
    EXPECT_EQ(dmac.ReadStat() & (1u << 17), 1u << 17);
    EXPECT_EQ(sCompletions, 1);
    HostPoll();
    EXPECT_EQ(sCompletions, 2);

    // A transfer started by the handler ends at the following delivery point, not the current one.
    sRestartOn = &dmac;
    sRestartTag = list.Address(0);
    StartVif1Chain(*mPath, list.Address(0));
    HostPoll();
    EXPECT_EQ(sCompletions, 3);
    EXPECT_TRUE(dmac.IsBusy(DmaChannel::Vif1));
    HostPoll();
    EXPECT_EQ(sCompletions, 4);

    // Writing CHCR without the start bit stops the channel: no interrupt.
    StartVif1Chain(*mPath, list.Address(0));
    dmac.WriteChcr(DmaChannel::Vif1, 0);
    HostPoll();
    EXPECT_EQ(sCompletions, 4);

    // Detached, HostPoll no longer reaches it.
    dmac.DetachFromHostPoll();
    StartVif1Chain(*mPath, list.Address(0));
    HostPoll();
    EXPECT_EQ(sCompletions, 4);
    EXPECT_TRUE(dmac.IsBusy(DmaChannel::Vif1));
}

// The kernel's enable and disable of a channel's interrupt answer 1 only when they changed it (the renderer's frame
// watchdog tells by it whether it was the one to enable the interrupt); the channels are apart.
TEST_F(DmacTest, InterruptEnableAnswersWhetherItChangedTheState)
{
    struct Step
    {
        const char* mName;
        DmaChannel mChannel;
        bool mEnable;
        int mResult;
    };
    const Step steps[] = {
        {"disable while disabled", DmaChannel::Vif1, false, 0},
        {"enable", DmaChannel::Vif1, true, 1},
        {"enable again", DmaChannel::Vif1, true, 0},
        {"other channel", DmaChannel::Gif, true, 1},
        {"disable", DmaChannel::Vif1, false, 1},
        {"disable again", DmaChannel::Vif1, false, 0},
    };
    Dmac& dmac = GetDmac();
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.mName);
        EXPECT_EQ(step.mEnable ? dmac.EnableInterrupt(step.mChannel) : dmac.DisableInterrupt(step.mChannel),
                  step.mResult);
        EXPECT_EQ((dmac.ReadStat() >> (kDmaStatMaskShift + uint32_t(step.mChannel))) & 1, step.mEnable ? 1u : 0u);
    }
}

// The GIF channel: a chain without tag transfer feeds PATH3 (the start-up packets come this way, from the
// scratchpad); normal mode too.
TEST_F(DmacTest, GifChannelFeedsPath3)
{
    uint8_t* spr = GetScratchpad();
    const uint32_t packet[] = {
        kDmaTagCnt << 28 | 2,
        0,
        0,
        0, // CNT, 2 quadwords
        0x00008001,
        0x10000000,
        0xE,
        0, // GIF tag: NLOOP 1, EOP, A+D
        0x3000,
        0,
        0x53,
        0, // TRXDIR = 0x3000
        kDmaTagEnd << 28,
        0,
        0,
        0, // END
    };
    std::memcpy(spr + 0x100, packet, sizeof(packet));
    Dmac& dmac = GetDmac();
    dmac.WriteQwc(DmaChannel::Gif, 0);
    dmac.WriteTadr(DmaChannel::Gif, SprDmaAddr(spr + 0x100));
    dmac.WriteChcr(DmaChannel::Gif, 0x104);
    auto registers = mPath->recorder.Registers(GifPath::Path3);
    ASSERT_EQ(registers.size(), 1u);
    EXPECT_EQ(registers[0], (std::pair<uint32_t, uint64_t>(0x53, 0x3000)));
    dmac.Poll();
    EXPECT_FALSE(dmac.IsBusy(DmaChannel::Gif));
    EXPECT_EQ(dmac.ReadStat(), 4u);

    GuestBuffer data(64);
    data.Words({0x00008001, 0x10000000, 0xE, 0, 0x77, 0, 0x51, 0});
    dmac.WriteMadr(DmaChannel::Gif, data.Address(0));
    dmac.WriteQwc(DmaChannel::Gif, 2);
    dmac.WriteChcr(DmaChannel::Gif, 0x100);
    registers = mPath->recorder.Registers(GifPath::Path3);
    ASSERT_EQ(registers.size(), 2u);
    EXPECT_EQ(registers[1], (std::pair<uint32_t, uint64_t>(0x51, 0x77)));
    EXPECT_TRUE(mPath->recorder.Registers(GifPath::Path2).empty());

    // Normal mode from the scratchpad, at the address the guest-memory helper gives.
    const uint32_t words[] = {0x00008001, 0x10000000, 0xE, 0, 0x99, 0, 0x51, 0};
    std::memcpy(spr + 0x200, words, sizeof(words));
    dmac.WriteMadr(DmaChannel::Gif, SprDmaAddr(spr + 0x200));
    dmac.WriteQwc(DmaChannel::Gif, 2);
    dmac.WriteChcr(DmaChannel::Gif, 0x100);
    registers = mPath->recorder.Registers(GifPath::Path3);
    ASSERT_EQ(registers.size(), 3u);
    EXPECT_EQ(registers[2], (std::pair<uint32_t, uint64_t>(0x51, 0x99)));
    EXPECT_EQ(dmac.GetErrorCount(), 0u);
}

// The copy to the scratchpad: QWC quadwords from MADR to the scratchpad offset SADR; copies that would leave the
// scratchpad, or read outside guest memory, are refused and write nothing.
TEST_F(DmacTest, CopyToScratchpad)
{
    GuestBuffer source(64);
    for (uint32_t i = 0; i < 12; ++i)
    {
        source.Word(0xC0DE0000 + i);
    }
    uint8_t* spr = GetScratchpad();
    std::memset(spr + 0x200, 0, 64);
    Dmac& dmac = GetDmac();
    dmac.WriteMadr(DmaChannel::ToScratchpad, source.Address(0));
    dmac.WriteQwc(DmaChannel::ToScratchpad, 3);
    dmac.WriteSadr(0x200);
    dmac.WriteChcr(DmaChannel::ToScratchpad, 0x100);
    EXPECT_EQ(std::memcmp(spr + 0x200, source.Data(), 48), 0);
    EXPECT_EQ(mPath->registers.mD9Sadr, 0x230u);
    EXPECT_EQ(mPath->registers.mD9Qwc, 0u);
    dmac.Poll();
    EXPECT_EQ(dmac.ReadStat(), 1u << 9);
    EXPECT_EQ(GetDmac().GetErrorCount(), 0u);

    uint8_t before[16];
    std::memcpy(before, spr + 0x3FF0, 16);
    dmac.WriteMadr(DmaChannel::ToScratchpad, source.Address(0));
    dmac.WriteQwc(DmaChannel::ToScratchpad, 2);
    dmac.WriteSadr(0x3FF0);
    dmac.WriteChcr(DmaChannel::ToScratchpad, 0x100);
    EXPECT_EQ(GetDmac().GetErrorCount(), 1u);
    EXPECT_EQ(std::memcmp(before, spr + 0x3FF0, 16), 0);

    dmac.WriteMadr(DmaChannel::ToScratchpad, 0x0FFFFF00);
    dmac.WriteQwc(DmaChannel::ToScratchpad, 1);
    dmac.WriteSadr(0x0);
    dmac.WriteChcr(DmaChannel::ToScratchpad, 0x100);
    EXPECT_EQ(GetDmac().GetErrorCount(), 2u);
    EXPECT_NE(ReportCapture::Text().find("DMA toSPR"), std::string::npos);
}
