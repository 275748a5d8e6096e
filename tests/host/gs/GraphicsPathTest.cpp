#include "host/gs/GraphicsPath.h"

#include "host/gs/registers/HostGsRegisters.h"
#include "host/system/HostDisplayClock.h"
#include "host/system/HostInterrupts.h"
#include "host/system/HostSystem.h"
#include "tests/host/gs/GsPathFixture.h"
#include "tests/host/gs/GsTestSupport.h"
#include "tests/support/GlobalStateGuards.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace
{
constexpr int kWidth = 64;
constexpr int kHeight = 8;

// The program's path, reset before and after, in virtual time.
class GraphicsPathTest : public testing::Test
{
protected:
    void SetUp() override { GraphicsPath::Get().Reset(); }
    void TearDown() override { GraphicsPath::Get().Reset(); }

    // Fills the 64 x 8 buffer at the page with one colour.
    static void FillBuffer(Gs& gs, uint32_t page, uint32_t rgba)
    {
        std::vector<uint32_t> pixels(kWidth * kHeight, rgba);
        Upload(gs, page * kGsBlocksPerPage, 1, kGsPsmCt32, kWidth, kHeight, pixels.data(), pixels.size() * 4);
    }
    static uint64_t Dispfb1(uint32_t page) { return page | 1u << 9 | uint64_t(kGsPsmCt32) << 15; }

    // The vertical-blank-start handler flips to the second buffer, as the renderer's does.
    static int Flip(int, void*)
    {
        GraphicsPath::Get().GetGs().WritePrivileged(kGsDispfb1, Dispfb1(1));
        ++sFlips;
        return 0;
    }

    static void PollUntilField(uint64_t field)
    {
        while (HostGetFieldCount() < field)
        {
            HostPoll();
        }
        HostPoll();
    }

    TimeGuard mTime;
    static int sFlips;
};

int GraphicsPathTest::sFlips = 0;
} // namespace

// Headless, the path writes the shown frame as a PNG at each field's start, after the handlers of the blank have
// run: the picture is the buffer the handler flipped to.
TEST_F(GraphicsPathTest, PresentsTheShownFrameAtEachBlankStartHeadless)
{
    GraphicsPath& path = GraphicsPath::Get();
    Gs& gs = path.GetGs();
    FillBuffer(gs, 0, 0x80102030);
    FillBuffer(gs, 1, 0x80405060);
    gs.WritePrivileged(kGsPmode, 0x1);
    gs.WritePrivileged(kGsDispfb1, Dispfb1(0));
    gs.WritePrivileged(kGsDisplay1, uint64_t(15) << 23 | uint64_t(16 * kWidth - 1) << 32 | uint64_t(kHeight - 1) << 44);
    char folder[] = "/tmp/graphics_path_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    path.GetOutput().SetDumpFolder(folder);
    sFlips = 0;
    HostAddIntcHandler(HostIntcCause::VblankStart, Flip, nullptr);
    HostEnableIntc(HostIntcCause::VblankStart);

    // The clock's first field began at Reset, before the handler was there: it shows the first buffer.
    HostPoll();
    EXPECT_EQ(path.GetOutput().GetPresentedCount(), 1u);
    PollUntilField(HostGetFieldCount() + 1);
    EXPECT_EQ(sFlips, 1);
    EXPECT_EQ(path.GetOutput().GetPresentedCount(), 2u);
    const uint32_t expected[] = {0xFF102030, 0xFF405060};
    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(frame);
        std::string name = std::string(folder) + "/frame_00000" + std::to_string(frame) + ".png";
        GsPicture picture;
        ASSERT_TRUE(GsReadPng(name.c_str(), picture));
        EXPECT_EQ(picture.mWidth, kWidth);
        EXPECT_EQ(picture.mHeight, kHeight);
        EXPECT_EQ(PixelAt(picture, 3, 3), expected[frame]);
        unlink(name.c_str());
    }
    rmdir(folder);
}

// The path's DMA controller works on the register block the main program reads, and ends its transfers at HostPoll;
// the GS's reset chooses the display's rate; Reset removes handlers and turns the display off.
TEST_F(GraphicsPathTest, OnePathOnTheProgramsRegistersFollowingTheVideoStandard)
{
    GraphicsPath& path = GraphicsPath::Get();
    EXPECT_EQ(&path, &GraphicsPath::Get());
    EXPECT_EQ(&path.GetGif(), &path.GetGs().GetGif());
    gstest::GuestBuffer list(64);
    list.Tag(kDmaTagEnd, 0, 0, 0x07000003, 0);
    path.GetDmac().WriteQwc(DmaChannel::Vif1, 0);
    path.GetDmac().WriteTadr(DmaChannel::Vif1, list.Address(0));
    path.GetDmac().WriteChcr(DmaChannel::Vif1, 0x145);
    EXPECT_EQ(gHostGsRegisters.mD1Chcr & kDmaChcrStart, kDmaChcrStart);
    HostPoll();
    EXPECT_EQ(gHostGsRegisters.mD1Chcr & kDmaChcrStart, 0u);
    EXPECT_EQ(path.GetVif1().GetMark(), 3u);

    EXPECT_EQ(HostGetVideoStandard(), HostVideoStandard::Ntsc);
    path.GetGs().ResetGraph(true, false, true);
    HostPoll();
    EXPECT_EQ(HostGetVideoStandard(), HostVideoStandard::Pal);
    uint64_t start = HostGetFieldStartCycle(0);
    EXPECT_EQ(HostGetFieldStartCycle(1), start + 5898240u);

    HostAddIntcHandler(HostIntcCause::VblankStart, Flip, nullptr);
    EXPECT_EQ(path.GetDmac().EnableInterrupt(DmaChannel::Vif1), 1);
    path.Reset();
    EXPECT_EQ(HostEnableIntc(HostIntcCause::VblankStart), 1);
    sFlips = 0;
    PollUntilField(HostGetFieldCount() + 1);
    EXPECT_EQ(sFlips, 0);
    EXPECT_EQ(path.GetDmac().EnableInterrupt(DmaChannel::Vif1), 1);
    EXPECT_EQ(HostGetVideoStandard(), HostVideoStandard::Ntsc);
    EXPECT_EQ(path.GetGs().ReadPrivileged(kGsPmode), 0u);
}
