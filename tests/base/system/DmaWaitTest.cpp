/*
 * Puts the VIF1 and GIF registers into a chosen state by hand, calls a wait and looks at what it
 * did. A unit left busy must end the process with exit code 1 after about a second, so those tests
 * run the wait in a child process through EXPECT_EXIT and compare the console output afterwards.
 * An idle unit must let the wait return within the test's own process, without spending cycles.
 * The registers and Vif1TransferDone are globals, so the fixture clears them around each of its
 * tests. The two text tests use no fixture, as they only turn numbers into strings.
 */
#include "base/system/DmaWait.h"

#include "base/system/ConsoleSystem.h"
#include "base/system/Timer.h"
#include "host/gs/registers/HostGsRegisters.h"
#include "host/system/HostSystem.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/GlobalStateGuards.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace
{
class DmaWaitTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Zeroed registers mean that both units are idle, so a case sets just the bits it is
        // about. Vif1TransferDone at 0 means the opposite, a transfer still pending, and the
        // transfer flag case relies on that to time out.
        gHostGsRegisters = {};
        Vif1TransferDone = 0;
    }
    void TearDown() override
    {
        gHostGsRegisters = {};
        Vif1TransferDone = 0;
    }

    TimeGuard mTime;
};

// Set in the child process just before the wait and read there by PrintWaitTime, which is a plain
// function and cannot capture it. The parent's copy stays 0.
uint64_t sWaitStart = 0;

// Installed as the system's message function, so the unused parameters are there to match its
// signature. It runs when the limit has passed and prints the ticks since sWaitStart. The flush
// gets the line out before the process ends.
int PrintWaitTime(const char*, const char*, int, int, int)
{
    std::printf("waited %llu\n", static_cast<unsigned long long>(UpdateTicks() - sWaitStart));
    std::fflush(stdout);
    return 0;
}

struct TimeoutCase
{
    const char* what;
    // Runs in the child right before the wait. It is empty where the state left by SetUp already
    // counts as busy.
    void (*busy)();
    void (*wait)();
    // The whole expected output, so an additional or missing line fails as well. The border colour
    // goes with the unit: 0x00FF00 for VIF1, 0x00FFFF for the GIF.
    const char* report;
};

// WaitVif1AndGifIdle has two entries because it can time out on either unit and must name the one
// that is still busy. In the FIFO entry the register holds 0xF0FFF03F, of which the mask
// 0x1F000FC0 leaves just 0x10000000.
const TimeoutCase kTimeouts[] = {
    {"VIF1 DMA", [] { gHostGsRegisters.mD1Chcr = 0x100; }, WaitVif1DmaIdle,
     "(SetBorderColour) 0x00FF00\n(HaltOnHardwareTimeout) VIF1 did not become idle within a second (GIF tag 00000001 "
     "00000002 00000003 00000004)\n"},
    {"GIF DMA", [] { gHostGsRegisters.mD2Chcr = 0x1FF; }, WaitGifDmaIdle,
     "(SetBorderColour) 0x00FFFF\n(HaltOnHardwareTimeout) GIF did not become idle within a second (GIF tag 00000001 "
     "00000002 00000003 00000004)\n"},
    {"VIF1 waiting for the GIF", [] { gHostGsRegisters.mVif1Stat = 0x8; }, WaitVif1AndGifIdle,
     "(SetBorderColour) 0x00FF00\n(HaltOnHardwareTimeout) VIF1 did not become idle within a second (GIF tag 00000001 "
     "00000002 00000003 00000004)\n"},
    // Only the FIFO count is left busy: every bit of the mask counts.
    {"GIF FIFO", [] { gHostGsRegisters.mGifStat = 0x10000000 | 0xE0000000 | 0x00FFF03F; }, WaitVif1AndGifIdle,
     "(SetBorderColour) 0x00FFFF\n(HaltOnHardwareTimeout) GIF did not become idle within a second (GIF tag 00000001 "
     "00000002 00000003 00000004)\n"},
    {"VIF1 transfer flag", [] {}, WaitVif1TransferDone,
     "(SetBorderColour) 0x00FF00\n(HaltOnHardwareTimeout) VIF1 did not become idle within a second (GIF tag 00000001 "
     "00000002 00000003 00000004)\n"},
};
} // namespace

TEST_F(DmaWaitTest, AWaitThatOutlastsItsLimitReportsTheUnitAndFails)
{
    for (const TimeoutCase& c : kTimeouts)
    {
        SCOPED_TRACE(c.what);
        ConsoleCapture console;
        // The child changes its own copy of the registers, so every case starts from the cleared
        // state. The four tag words differ so that the report also proves their order. The empty
        // pattern accepts whatever is on stderr; the text is checked through the capture below.
        EXPECT_EXIT(
            {
                gHostGsRegisters.mGifTag[0] = 1;
                gHostGsRegisters.mGifTag[1] = 2;
                gHostGsRegisters.mGifTag[2] = 3;
                gHostGsRegisters.mGifTag[3] = 4;
                c.busy();
                c.wait();
            },
            testing::ExitedWithCode(1), "");
        EXPECT_EQ(console.Take(), c.report);
    }
}

TEST_F(DmaWaitTest, TheTimeoutGoesThroughTheSystemReportWhenThereIsOne)
{
    ConsoleCapture console;
    // With a system present and mReportToMessageBox at 0, the output has the same form as without
    // a system. The tag words are zero because nothing sets them after SetUp.
    EXPECT_EXIT(
        {
            CreateSystem();
            gSystem->mReportToMessageBox = 0;
            gHostGsRegisters.mD1Chcr = 0x100;
            WaitVif1DmaIdle();
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EQ(console.Take(),
              "(SetBorderColour) 0x00FF00\n(HaltOnHardwareTimeout) VIF1 did not become idle within a second (GIF tag "
              "00000000 00000000 00000000 00000000)\n");
}

TEST_F(DmaWaitTest, TheTimeLimitIsOneSecondOnTheTickCounter)
{
    // The report, sent to a message function, tells how long the wait lasted. The cycle counter wraps meanwhile.
    ConsoleCapture console;
    // From 0xFFFFFF00 the 32-bit counter wraps after 256 cycles, long before the second is over.
    // UpdateTicks has to run after the counter is set and before the wait, or the start would not
    // belong to the new count.
    EXPECT_EXIT(
        {
            CreateSystem();
            gSystem->mReportToMessageBox = 1;
            gSystem->mMessageFunction = PrintWaitTime;
            HostSetCycleCounter(0xFFFFFF00);
            sWaitStart = UpdateTicks();
            gHostGsRegisters.mD2Chcr = 0x100;
            WaitGifDmaIdle();
        },
        testing::ExitedWithCode(1), "");
    std::string output = console.Take();
    size_t at = output.find("waited ");
    // Without this stop a missing message would go on with npos + 7, which wraps to 6, and parse a
    // number from the wrong place.
    ASSERT_NE(at, std::string::npos) << output;
    uint64_t waited = std::stoull(output.substr(at + 7));
    // The limit has to be passed, not just reached, and the wait may notice that at most one poll
    // late.
    EXPECT_GT(waited, 1000 * kTicksPerMs);
    EXPECT_LE(waited, 1000 * kTicksPerMs + kHostPollCycles);
}

TEST_F(DmaWaitTest, AnIdleUnitReturnsAtOnceWithoutReadingTheTimer)
{
    // UpdateTicks takes note of the count 1000. The 5000 cycles added afterwards are not yet in
    // gTickCounter, so a wait that read the timer would change it.
    HostSetCycleCounter(1000);
    UpdateTicks();
    TickCounter before = gTickCounter;
    HostAdvanceCycles(5000);

    // Every bit except the tested one is set, here and in the registers below. A wait that looked
    // at a bit outside its mask would run into its limit and end the test process.
    gHostGsRegisters.mD2Chcr = ~0x100u;
    WaitGifDmaIdle();
    gHostGsRegisters.mD1Chcr = ~0x100u;
    WaitVif1DmaIdle();
    gHostGsRegisters.mVif1Stat = ~0x8u;
    gHostGsRegisters.mGifStat = ~0x1F000FC0u;
    WaitVif1AndGifIdle();

    EXPECT_EQ(gTickCounter.mTicks, before.mTicks);
    EXPECT_EQ(gTickCounter.mLastCount, before.mLastCount);
    // 1000 + 5000: the three waits spent no cycles on polling.
    EXPECT_EQ(HostReadCycleCounter(), 6000u);
}

// WaitVif1DmaIdle sets the flag itself once it finds the channel idle. WaitVif1TransferDone then
// returns without polling, which the unchanged cycle counter shows.
TEST_F(DmaWaitTest, AnIdleVif1ChannelMarksTheTransferDone)
{
    Vif1TransferDone = 0;
    WaitVif1DmaIdle();
    EXPECT_EQ(Vif1TransferDone, 1);
    uint32_t cycles = HostReadCycleCounter();
    WaitVif1TransferDone();
    EXPECT_EQ(HostReadCycleCounter(), cycles);
}

TEST(DmaWait, VifCodeTexts)
{
    struct Case
    {
        uint32_t code;
        const char* text;
    };
    // The top byte is the command, and its highest bit adds [I], except on illegal codes. Traced
    // for 0x7F10C3FF: command 0x7F is a masked UNPACK whose low four bits give V4-5, and 10 is the
    // size. In C3FF, bit 15 adds TOPS, bit 14 selects the unsigned text and the low ten bits are
    // the address 3FF. OFFSET and ITOP keep ten bits too, so FFFF prints as 03FF and 0400 as 0000.
    const Case cases[] = {
        {0x01000404, "01000404 - STCYCL,   CL=4 WL=4"},
        {0x6C020000, "6C020000 - UNPACK, Signed, Unmasked, ADDR=000, SIZE=02, FORMAT=V4-32"},
        {0x6C028000, "6C028000 - UNPACK, Signed, Unmasked, ADDR=TOPS+000, SIZE=02, FORMAT=V4-32"},
        {0xEC020000, "EC020000 - UNPACK[I], Signed, Unmasked, ADDR=000, SIZE=02, FORMAT=V4-32"},
        {0x7F10C3FF, "7F10C3FF - UNPACK, Usigned, Masked, ADDR=TOPS+3FF, SIZE=10, FORMAT=V4-5"},
        {0x60FF0001, "60FF0001 - UNPACK, Signed, Unmasked, ADDR=001, SIZE=FF, FORMAT=S-32"},
        {0x61000000, "61000000 - UNPACK, Signed, Unmasked, ADDR=000, SIZE=00, FORMAT=S-16"},
        {0x62000000, "62000000 - UNPACK, Signed, Unmasked, ADDR=000, SIZE=00, FORMAT=S-8"},
        {0x63000000, "63000000 - UNPACK, Signed, Unmasked, ADDR=000, SIZE=00, FORMAT=Illegal"},
        {0x64000000, "64000000 - UNPACK, Signed, Unmasked, ADDR=000, SIZE=00, FORMAT=V2-32"},
        {0x65000000, "65000000 - UNPACK, Signed, Unmasked, ADDR=000, SIZE=00, FORMAT=V2-16"},
        {0x66000000, "66000000 - UNPACK, Signed, Unmasked, ADDR=000, SIZE=00, FORMAT=V2-8"},
        {0x67000000, "67000000 - UNPACK, Signed, Unmasked, ADDR=000, SIZE=00, FORMAT=Illegal"},
        {0x68000000, "68000000 - UNPACK, Signed, Unmasked, ADDR=000, SIZE=00, FORMAT=V3-32"},
        {0x69000000, "69000000 - UNPACK, Signed, Unmasked, ADDR=000, SIZE=00, FORMAT=V3-16"},
        {0x6A000000, "6A000000 - UNPACK, Signed, Unmasked, ADDR=000, SIZE=00, FORMAT=V3-8"},
        {0x6B000000, "6B000000 - UNPACK, Signed, Unmasked, ADDR=000, SIZE=00, FORMAT=Illegal"},
        {0x6D000000, "6D000000 - UNPACK, Signed, Unmasked, ADDR=000, SIZE=00, FORMAT=V4-16"},
        {0x6E000000, "6E000000 - UNPACK, Signed, Unmasked, ADDR=000, SIZE=00, FORMAT=V4-8"},
        {0x00000000, "00000000 - NOP"},
        {0x80000000, "80000000 - NOP[I]"},
        {0x8100FF01, "8100FF01 - STCYCL[I],   CL=1 WL=255"},
        {0x0200FFFF, "0200FFFF - OFFSET,   OFFSET=03FF (1023)"},
        {0x03000010, "03000010 - BASE,     BASE=0010 (16)"},
        {0x04000400, "04000400 - ITOP,     ITOPS=0000 (0)"},
        {0x05000000, "05000000 - STMOD,    MODE=Normal"},
        {0x05000001, "05000001 - STMOD,    MODE=Offset"},
        {0x05000002, "05000002 - STMOD,    MODE=Delta"},
        {0x05000007, "05000007 - STMOD,    MODE=Illegal"},
        {0x06008000, "06008000 - MSKPATH3, MASK=1"},
        {0x06007FFF, "06007FFF - MSKPATH3, MASK=0"},
        {0x0700ABCD, "0700ABCD - MARK,     MARK=ABCD"},
        {0x10000000, "10000000 - FLUSHE"},
        {0x11000000, "11000000 - FLUSH"},
        {0x13000000, "13000000 - FLUSHA"},
        {0x14000012, "14000012 - MSCAL,    ADDR=0012"},
        {0x15000034, "15000034 - MSCALF,   ADDR=0034"},
        {0x17000000, "17000000 - MSCNT"},
        {0x20000000, "20000000 - STMASK"},
        {0x30000000, "30000000 - STROW"},
        {0x31000000, "31000000 - STCOL"},
        {0xCA200100, "CA200100 - MPG[I],      ADDR=0100, SIZE=20 (32)"},
        {0x50001234, "50001234 - DIRECT,   SIZE=1234"},
        {0x51000008, "51000008 - DIRECTHL, SIZE=0008"},
        {0x08000000, "08000000 - Illegal"},
        {0x12000000, "12000000 - Illegal"},
        {0x88000000, "88000000 - Illegal"},
        {0x5F000000, "5F000000 - Illegal"},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(VifCodeToString(c.code).GetText(), c.text);
    }
}

TEST(DmaWait, DmaTagTexts)
{
    struct Case
    {
        uint64_t tag;
        const char* text;
    };
    // The low 16 bits are QWC, bits 26 and 27 PCE, bits 28 to 30 the kind of tag and bit 31 IRQ.
    // The upper half holds the address, with its top bit meaning SPR. So 0xFFFFFFF04000FFFF has
    // kind 4, refs, and FFFFFFF0 splits into SPR and 7FFFFFF0. A PCE of 0 prints nothing, as in
    // the first entry.
    const Case cases[] = {
        {0x0000000010000004ull, "DMAcnt, QWC=0004"},
        // A next tag carries the address of the next tag, which is not printed.
        {0x0012345620000001ull, "DMAnext, QWC=0001"},
        {0x0012345600000010ull, "DMArefe, ADDR=00123456, QWC=0010"},
        {0x8012345630000002ull, "DMAref, ADDR=00123456 (SPR), QWC=0002"},
        {0xFFFFFFF04000FFFFull, "DMArefs, ADDR=7FFFFFF0 (SPR), QWC=FFFF"},
        {0x0000100050000003ull, "DMAcall, ADDR=00001000, QWC=0003"},
        {0x0000100060000000ull, "DMAret, QWC=0000"},
        {0x00001000F0000000ull, "DMAend, QWC=0000 (IRQ)"},
        {0x0000000014000000ull, "DMAcnt, QWC=0000 PCE=ERROR"},
        {0x0000000018000000ull, "DMAcnt, QWC=0000 PCE=Disabled"},
        {0x000000009C000000ull, "DMAcnt, QWC=0000 (IRQ) PCE=Enabled"},
        // Bits outside the fields are ignored.
        {0x0000000003FF0000ull, "DMArefe, ADDR=00000000, QWC=0000"},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(DmaTagToString(c.tag).GetText(), c.text);
    }
}
