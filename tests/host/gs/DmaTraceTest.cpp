/*
 * Checks the text that DmaTrace writes while a DMA chain runs through the DMAC, VIF1 and the GIF.
 * Each test builds a list in guest memory, traces it from its first tag and compares the whole
 * transcript, so spacing and order count too. A small VU1 program, whose work is done by a host
 * function, supplies the PATH1 traffic.
 */
#include "tests/host/gs/GsPathFixture.h"

#include "tests/support/DmaTrace.h"

#include <gtest/gtest.h>

using namespace gstest;

namespace
{
constexpr uint32_t kKickCall = 4050;

// Kicks a one-register PACKED packet (PRIM = sprite) built at TOP.
void KickPrim(Vu1& vu)
{
    uint32_t top = vu.GetTop();
    // The tag's low word holds NLOOP 1 and the EOP bit, the next NREG 1 in PACKED form, and
    // register E means address and data: the quadword after it carries the value 6 and, in its
    // third word, the register address 0, PRIM.
    vu.Data(top) = {{0x00008001, 0x10000000, 0xE, 0}};
    vu.Data(top + 1) = {{6, 0, 0x00, 0}};
    vu.Xgkick(top);
}
} // namespace

// A list with every kind of traffic: DIRECT register and image packets on PATH2, a program start whose kick reaches
// PATH1, a REF, runs of NOPs folded, and the end.
TEST(DmaTrace, TranscriptOfAList)
{
    auto path = MakePath();
    // The image has no transfer set up: the GS reports and drops it, which is no concern of the transcript.
    ReportCapture reports;
    Vu1::RegisterHostCall(kKickCall, KickPrim);
    // The E bit ends the program only after one more instruction has run, which is why a pair of
    // NOPs follows at address 1.
    path->vu1.SetInstruction(0, VuHostCallWord(kKickCall), kVuUpperNop | kVuUpperEBit);
    path->vu1.SetInstruction(1, kVuLowerNop, kVuUpperNop);

    GuestBuffer image(32);
    image.Words({0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10, 1, 2, 3, 4});
    GuestBuffer list(512);
    list.Tag(kDmaTagCnt, 3, 0, 0, 0);
    // The tag's two empty VIF words and the three zeros here make the run of five NOPs. They also
    // put DIRECT in the last word, so its two quadwords start on a quadword boundary.
    list.Words({0, 0, 0, 0x50000002});
    list.Words({0x00008001, 0x10000000, 0xE, 0});
    list.Words({0x00000140, 0x01000000, 0x4C, 0});
    list.Tag(kDmaTagCnt, 1, 0, 0, 0x50000001);
    // This GIF tag announces two quadwords of IMAGE data but is the only data of its DIRECT. The
    // pixels come with the DIRECT in the REF tag below, so the GIF has to keep its state between
    // the two. An NREG field of 0 stands for 16, as the transcript shows.
    list.Words({0x00008002, 0x08000000, 0, 0});
    list.Tag(kDmaTagRef, 2, image.Address(0), 0, 0x50000002);
    // The tag has no data; its own VIF words set BASE to 0 and start the program at address 0, so
    // the PATH1 packet appears beneath MSCAL.
    list.Tag(kDmaTagCnt, 0, 0, 0x03000000, 0x14000000);
    list.Tag(kDmaTagEnd, 0, 0, 0x13000000, 0);

    String text = DmaTrace::TraceChain(path->dmac, path->vif1, path->gif, DmaChannel::Vif1, list.Address(0));
    // Addresses are filled in at run time. The tags lie at 0, at 64 (16 bytes of tag and 48 of
    // data), at 96 (16 and 16), at 112, because a REF keeps its data elsewhere, and at 128.
    char expected[2048];
    std::snprintf(expected, sizeof(expected),
                  "DMA %08X DMAcnt, QWC=0003\n"
                  "  VIF 00000000 - NOP  (x5)\n"
                  "  VIF 50000002 - DIRECT,   SIZE=0002\n"
                  "    GIF PATH2 tag NLOOP=1 EOP PRE=0 PRIM=000 PACKED NREG=1 REGS=E\n"
                  "      FRAME_1 (4C) = 0100000000000140\n"
                  "DMA %08X DMAcnt, QWC=0001\n"
                  "  VIF 00000000 - NOP\n"
                  "  VIF 50000001 - DIRECT,   SIZE=0001\n"
                  "    GIF PATH2 tag NLOOP=2 EOP PRE=0 PRIM=000 IMAGE NREG=16 REGS=0000000000000000\n"
                  "DMA %08X DMAref, ADDR=%08X, QWC=0002\n"
                  "  VIF 00000000 - NOP\n"
                  "  VIF 50000002 - DIRECT,   SIZE=0002\n"
                  "      IMAGE 2 qwords\n"
                  "DMA %08X DMAcnt, QWC=0000\n"
                  "  VIF 03000000 - BASE,     BASE=0000 (0)\n"
                  "  VIF 14000000 - MSCAL,    ADDR=0000\n"
                  "    GIF PATH1 tag NLOOP=1 EOP PRE=0 PRIM=000 PACKED NREG=1 REGS=E\n"
                  "      PRIM (00) = 0000000000000006\n"
                  "DMA %08X DMAend, QWC=0000\n"
                  "  VIF 13000000 - FLUSHA\n"
                  "  VIF 00000000 - NOP\n",
                  list.Address(0), list.Address(64), list.Address(96), image.Address(0), list.Address(112),
                  list.Address(128));
    EXPECT_STREQ(text.GetText(), expected);
    EXPECT_EQ(path->gif.GetErrorCount(), 0u);
    EXPECT_EQ(path->vif1.GetErrorCount(), 0u);
    EXPECT_EQ(path->dmac.GetErrorCount(), 0u);
}

// Faults are part of the transcript; the GIF channel's tags are marked.
TEST(DmaTrace, FaultsAndGifChannel)
{
    auto path = MakePath();
    ReportCapture reports;
    GuestBuffer list(64);
    // The NEXT tag itself is good and gets its line; the fault comes when the tag it points to is
    // fetched.
    list.Tag(kDmaTagNext, 0, 0x0FF00000);
    String text = DmaTrace::TraceChain(path->dmac, path->vif1, path->gif, DmaChannel::Gif, list.Address(0));
    char expected[256];
    std::snprintf(expected, sizeof(expected),
                  "DMA %08X DMAnext, QWC=0000, NEXT=0FF00000 (GIF)\n"
                  "! DMA tag address 0FF00000 is outside guest memory\n",
                  list.Address(0));
    EXPECT_STREQ(text.GetText(), expected);
}

TEST(DmaTrace, RegisterNames)
{
    EXPECT_STREQ(DmaTrace::GetGsRegisterName(0x06), "TEX0_1");
    EXPECT_STREQ(DmaTrace::GetGsRegisterName(0x53), "TRXDIR");
    // An address with no register gives null, so a caller must test the name before printing it.
    EXPECT_EQ(DmaTrace::GetGsRegisterName(0x0B), nullptr);
}
