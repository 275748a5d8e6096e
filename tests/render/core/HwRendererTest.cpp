#include "tests/render/core/RendererTestSupport.h"

#include "base/system/Heap.h"
#include "host/gs/GsMemoryLayout.h"
#include "host/system/HostDisplay.h"
#include "render/core/DisplayListBuilder.h"
#include "render/core/GsRegisters.h"
#include "render/core/HwRendererFrame.h"
#include "tests/support/DmaTrace.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The pixel as RGBA8 bytes in a word (red lowest).
uint32_t ReadPixel(const RenderTarget& target, int x, int y)
{
    uint8_t rgba[4] = {};
    EXPECT_TRUE(GraphicsPath::Get().GetGs().ReadImageAtBlock(target.mGsBlock, target.mBufferWidth, target.mPixelFormat,
                                                             x, y, 1, 1, rgba));
    uint32_t value;
    std::memcpy(&value, rgba, 4);
    return value;
}
} // namespace

TEST(RendererFrameSize, Log2CeilingHoldsForEveryValue)
{
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0, 0},
        {1, 0},
        {2, 1},
        {3, 2},
        {448, 9},
        {1024, 10},
        {1025, 11},
        {0x80000000u, 31},
        {0x80000001u, 32},
        {0xFFFFFFFFu, 32},
    };
    for (const auto& [value, log] : cases)
    {
        EXPECT_EQ(Log2Ceiling(value), log) << value;
    }
}

// Two frames and the depth buffer stay in GS memory while the renderer runs: a size they cannot fit in, or a side
// outside 1..2048, is refused before anything starts, and the renderer can then be started at a size that fits.
TEST_F(RendererTest, RefusesAFrameSizeItCannotHold)
{
    struct Case
    {
        int32_t mWidth;
        int32_t mHeight;
        int32_t mColourBits;
        int mResult;
    };
    const Case cases[] = {
        {-5, -5, 32, 0},
        {0, 64, 32, 0},
        {128, 0, 32, 0},
        {100000, 100000, 32, 0},
        {INT32_MAX, 1, 32, 0},
        {4096, 32, 32, 0},
        // 10 x 14 pages a buffer: 420 of the 512.
        {640, 448, 32, 1},
        // 16 x 16 pages a buffer.
        {1024, 512, 32, 0},
        // 16 x 8 pages a colour buffer, 16 x 16 the depth buffer: all 512 pages.
        {1024, 512, 16, 1},
        {1024, 1024, 16, 0},
        {2048, 32, 32, 1},
    };
    HwRenderer* renderer = HwRenderer::Get();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mWidth) + "x" + std::to_string(c.mHeight) + " at " +
                     std::to_string(c.mColourBits));
        SystemReportCapture::Clear();
        EXPECT_EQ(renderer->Init(SmallDisplay(c.mWidth, c.mHeight, c.mColourBits)), c.mResult);
        EXPECT_EQ(SystemReportCapture::Contains("does not fit"), c.mResult == 0);
        if (renderer->IsInitialised())
        {
            renderer->Shutdown();
        }
    }
    ASSERT_EQ(renderer->Init(SmallDisplay()), 1);
}

TEST_F(RendererTest, ClearedFrameHoldsTheClearColour)
{
    HwRenderer* renderer = HwRenderer::Get();
    ASSERT_EQ(renderer->Init(SmallDisplay()), 1);
    renderer->BeginFrame();
    RenderTarget* drawn = renderer->GetFrameBuffer(0);
    renderer->Clear(1, 0xFF204080, 1, 1.0f);
    renderer->EndFrame();
    SettleFrames();
    EXPECT_EQ(ReadPixel(*drawn, 0, 0) & 0xFFFFFF, 0x804020u);
    EXPECT_EQ(ReadPixel(*drawn, 127, 63) & 0xFFFFFF, 0x804020u);
    EXPECT_EQ(GraphicsPath::Get().GetVif1().GetErrorCount(), 0u);
    EXPECT_EQ(GraphicsPath::Get().GetDmac().GetErrorCount(), 0u);
    EXPECT_EQ(GraphicsPath::Get().GetGs().GetErrorCount(), 0u);
    for (const std::string& report : SystemReportCapture::Reports())
    {
        ADD_FAILURE() << report;
    }
}

// A frame with no drawing: the head, the scissor of the whole target and the next frame's GS set-up through the
// direct-kick program (resident from the frames of the start-up), the tail.
TEST_F(RendererTest, EmptyFrameListIsHeadScissorSetupAndTail)
{
    HwRenderer* renderer = HwRenderer::Get();
    ASSERT_EQ(renderer->Init(SmallDisplay()), 1);
    SettleFrames();
    GraphicsPath& path = GraphicsPath::Get();
    DmaTrace trace;
    trace.Attach(path.GetDmac(), path.GetVif1(), path.GetGif());
    renderer->BeginFrame();
    renderer->EndFrame();
    SettleFrames();
    std::string text = trace.GetText().GetText();
    // The list's address depends on the heap: compare from the first tag's text on.
    std::string expected = R"(DMAcnt, QWC=0004
  VIF 00000000 - NOP  (x18)
DMA ........ DMAcnt, QWC=0004
  VIF 01000404 - STCYCL,   CL=4 WL=4
  VIF 6C03C0B5 - UNPACK, Usigned, Unmasked, ADDR=TOPS+0B5, SIZE=03, FORMAT=V4-32
  VIF 140003E7 - MSCAL,    ADDR=03E7
    GIF PATH1 tag NLOOP=1 EOP PRE=0 PRIM=000 PACKED NREG=1 REGS=E
      SCISSOR_1 (40) = 003F0000007F0000
  VIF 00000000 - NOP  (x3)
DMA ........ DMAcnt, QWC=000C
  VIF 01000404 - STCYCL,   CL=4 WL=4
  VIF 6C0BC0B5 - UNPACK, Usigned, Unmasked, ADDR=TOPS+0B5, SIZE=0B, FORMAT=V4-32
  VIF 140003E7 - MSCAL,    ADDR=03E7
    GIF PATH1 tag NLOOP=8 PRE=0 PRIM=000 PACKED NREG=1 REGS=E
      FRAME_1 (4C) = 0000000000020004
      ZBUF_1 (4E) = 0000000001000008
      XYOFFSET_1 (18) = 00007E0000007C00
      SCISSOR_1 (40) = 003F0000007F0000
      TEST_1 (47) = 0000000000030000
      FBA_1 (4A) = 0000000000000000
      COLCLAMP (46) = 0000000000000001
      DTHE (45) = 0000000000000000
    GIF PATH1 tag NLOOP=0 EOP PRE=0 PRIM=000 PACKED NREG=16 REGS=0000000000000000
  VIF 00000000 - NOP  (x3)
DMA ........ DMAend, QWC=0012
  VIF 00000000 - NOP  (x67)
  VIF 11000000 - FLUSH
  VIF 13000000 - FLUSHA
  VIF 10000000 - FLUSHE
  VIF 00000000 - NOP  (x4)
)";
    ASSERT_GT(text.size(), 13u);
    text = text.substr(13);
    for (size_t at = text.find("DMA "); at != std::string::npos; at = text.find("DMA ", at + 1))
    {
        text.replace(at + 4, 8, "........");
    }
    EXPECT_EQ(text, expected);
}

TEST_F(RendererTest, FrameBuffersSwapAndOnlyThreeExist)
{
    HwRenderer* renderer = HwRenderer::Get();
    ASSERT_EQ(renderer->Init(SmallDisplay()), 1);
    RenderTarget* drawn = renderer->GetFrameBuffer(0);
    RenderTarget* other = renderer->GetFrameBuffer(1);
    EXPECT_NE(drawn, other);
    EXPECT_NE(renderer->GetFrameBuffer(2), nullptr);
    EXPECT_EQ(renderer->GetFrameBuffer(3), nullptr);
    EXPECT_EQ(renderer->GetFrameBuffer(-1), nullptr);
    renderer->BeginFrame();
    renderer->EndFrame();
    EXPECT_EQ(renderer->GetFrameBuffer(0), other);
    EXPECT_EQ(renderer->GetFrameBuffer(1), drawn);
    // Frame buffer 1 follows frame buffer 0, the depth buffer follows both.
    EXPECT_EQ(renderer->GetFrameBuffer(2)->GetPage(), 2 * 4u);
}

// Clear (0, c, 0, d) masks every colour and depth write and leaves the depth words alone; the same depth twice
// rewrites them once.
TEST_F(RendererTest, ClearMasksWritesAndRewritesDepthOnlyWhenItChanges)
{
    HwRenderer* renderer = HwRenderer::Get();
    ASSERT_EQ(renderer->Init(SmallDisplay()), 1);
    FrameState& frame = HwRenderer::GetFrameState();
    auto words = [&frame]() { return reinterpret_cast<uint64_t*>(frame.mClearPacket); };
    renderer->BeginFrame();
    renderer->Clear(1, 0xFF000000, 1, 0.5f);
    uint64_t z = words()[14] >> 32;
    EXPECT_EQ(z, uint64_t(frame.mMaxDepth * 0.5));
    EXPECT_EQ(words()[4] >> 32, 0u);
    EXPECT_EQ(words()[6] >> 32 & 1, 0u);

    renderer->Clear(0, 0xFF123456, 0, 0.25f);
    EXPECT_EQ(words()[14] >> 32, z);
    EXPECT_EQ(words()[4] >> 32, 0xFFFFFFFFu);
    EXPECT_EQ(words()[6] >> 32 & 1, 1u);
    EXPECT_EQ(words()[8], 0x563412u);

    // A marker in the depth words survives a clear with the same depth.
    words()[15] = (words()[15] & 0xFFFFFFFF) | uint64_t(0xABCDE) << 32;
    renderer->Clear(1, 0, 1, 0.5f);
    EXPECT_EQ(words()[15] >> 32, 0xABCDEu);
    renderer->Clear(1, 0, 1, 1.0f);
    EXPECT_EQ(words()[15] >> 32, 0u);
    renderer->EndFrame();
}

TEST_F(RendererTest, SettingTheCurrentTargetDoesNothingAndNullSelectsTheDrawnFrame)
{
    HwRenderer* renderer = HwRenderer::Get();
    ASSERT_EQ(renderer->Init(SmallDisplay()), 1);
    RenderTargetDescription description = {100, 50, 5, {}};
    RenderTarget* target = renderer->CreateRenderTarget(description);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->mWidth, 128);
    EXPECT_EQ(target->mHeight, 64);

    renderer->BeginFrame();
    DisplayListBuilder& builder = HwRenderer::GetFrameBuilder();
    EXPECT_EQ(renderer->SetRenderTarget(target), 1);
    uint32_t written = builder.GetBytesWritten();
    EXPECT_EQ(renderer->SetRenderTarget(target), 1);
    EXPECT_EQ(builder.GetBytesWritten(), written);
    EXPECT_EQ(renderer->GetRenderTargetRect().mX1, 128);
    EXPECT_EQ(HwRenderer::GetFrameGeometry().mTargetHeight, 64);
    // The set-up packet's FRAME_1 names the target's page.
    EXPECT_EQ(HwRenderer::GetGsSetupPacket()[2] & 0x1FF, target->GetPage());

    EXPECT_EQ(renderer->SetRenderTarget(nullptr), 1);
    EXPECT_GT(builder.GetBytesWritten(), written);
    EXPECT_EQ(HwRenderer::GetGsSetupPacket()[2] & 0x1FF, renderer->GetFrameBuffer(0)->GetPage());
    IntRect rect = renderer->GetRenderTargetRect();
    EXPECT_EQ(rect.mX1, 128);
    EXPECT_EQ(rect.mY1, 64);
    renderer->EndFrame();
    HwRenderer::DestroyRenderTarget(target, 1);
}

TEST_F(RendererTest, DepthOf32BitsIsUsedAs24)
{
    HwRenderer* renderer = HwRenderer::Get();
    DisplaySettings settings = SmallDisplay();
    settings.mDepthBits = 32;
    ASSERT_EQ(renderer->Init(settings), 1);
    EXPECT_EQ(renderer->GetSettings().mDepthBits, 24);
    EXPECT_EQ(HwRenderer::GetFrameState().mMaxDepth, uint32_t((1 << 24) * 0.9999));
    EXPECT_EQ(HwRenderer::GetFrameGeometry().mDepthFormat, 1u);
    EXPECT_EQ(renderer->GetFrameBuffer(2)->mPixelFormat, 0x30u);
}

// The display's magnification: 640 pixels give MAGH 3 and DW 2559; 128 pixels would need 19, which the 4-bit field
// cannot hold: 15, and the width that gives.
TEST_F(RendererTest, DisplayMagnificationFitsItsField)
{
    struct Case
    {
        int32_t width;
        uint64_t magh;
        uint64_t dw;
    } cases[] = {{640, 3, 2559}, {512, 4, 2559}, {128, 15, 2047}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width);
        HwRenderer* renderer = HwRenderer::Create();
        ASSERT_EQ(renderer->Init(SmallDisplay(c.width, 64)), 1);
        renderer->ShowFrame();
        uint64_t display = GraphicsPath::Get().GetGs().ReadPrivileged(0x12000080);
        EXPECT_EQ(display >> 23 & 0xF, c.magh);
        EXPECT_EQ(display >> 32 & 0xFFF, c.dw);
        EXPECT_EQ(display >> 44 & 0x7FF, 63u);
        EXPECT_EQ((GraphicsPath::Get().GetGs().ReadPrivileged(0x120000A0) >> 44) & 0x7FF, 62u);
        renderer->Shutdown();
        MicroprogramCache::Reset();
    }
}

TEST_F(RendererTest, FrameCounterSkipsZero)
{
    HwRenderer* renderer = HwRenderer::Get();
    ASSERT_EQ(renderer->Init(SmallDisplay()), 1);
    gRendererFrameCounter = 0xFFFFFFFF;
    renderer->BeginFrame();
    renderer->EndFrame();
    EXPECT_EQ(gRendererFrameCounter, 1u);
}

// A frame loop paced by WaitForFrameShown runs one frame per vertical blank: each wait returns once the frame's list
// has completed and a blank has put its buffer, holding its picture, on the display.
TEST_F(RendererTest, WaitForFrameShownShowsEachFrameAtTheNextBlank)
{
    HwRenderer* renderer = HwRenderer::Get();
    ASSERT_EQ(renderer->Init(SmallDisplay()), 1);
    SettleFrames();
    FrameState& frame = HwRenderer::GetFrameState();
    constexpr uint32_t kFrames = 10;
    constexpr uint64_t kPageMask = (uint64_t(1) << kGsDispfbWidthShift) - 1;
    const uint32_t fieldsBefore = frame.mFieldCounter;
    for (uint32_t i = 0; i < kFrames; ++i)
    {
        SCOPED_TRACE(i);
        renderer->BeginFrame();
        const uint32_t list = frame.mDrawIndex;
        const RenderTarget* drawn = renderer->GetFrameBuffer(0);
        // Blue steps with the frame, so a stale buffer shows.
        renderer->Clear(1, 0xFF000000 | (i + 1), 1, 1.0f);
        renderer->EndFrame();
        renderer->StampFrameTime();
        renderer->WaitForFrameShown();
        EXPECT_TRUE(frame.mListState[list] == ListState::Free);
        EXPECT_EQ(GraphicsPath::Get().GetGs().ReadPrivileged(kGsPrivDispfb1) & kPageMask, drawn->GetPage());
        EXPECT_EQ(ReadPixel(*drawn, 0, 0) & 0xFFFFFFu, (i + 1) << 16);
    }
    // A frame ended outside the blank waits for the next one to start its list, and is shown a blank later.
    const uint32_t fields = frame.mFieldCounter - fieldsBefore;
    EXPECT_GE(fields, kFrames);
    EXPECT_LE(fields, kFrames + 1);
}

// A frame that outgrows its list writes nothing past it: the list sent is cut back to a whole one, the border turns
// white and the report says so.
TEST_F(RendererTest, OverflowingFrameIsReportedAndSentWhole)
{
    HwRenderer* renderer = HwRenderer::Get();
    ASSERT_EQ(renderer->Init(SmallDisplay()), 1);
    SettleFrames();
    SystemReportCapture::Clear();
    renderer->BeginFrame();
    DisplayListBuilder& builder = HwRenderer::GetFrameBuilder();
    // Past the list's end lies the heap's red zone: the sanitizer build catches any write there.
    uint8_t* end = builder.mStart + renderer->GetSettings().mDisplayListSize;
    builder.EnsureCnt();
    for (int i = 0; i < 20000; ++i)
    {
        builder.AppendWord(kVifNop);
    }
    EXPECT_TRUE(builder.HasOverflowed());
    EXPECT_LE(builder.mWrite, end);
    renderer->EndFrame();
    SettleFrames();
    EXPECT_EQ(HostGetBorderColour(), 0xFFFFFFu);
    EXPECT_TRUE(SystemReportCapture::Contains("Overwrite display list memory -> CRASH!"));
    EXPECT_EQ(GraphicsPath::Get().GetVif1().GetErrorCount(), 0u);
    EXPECT_EQ(GraphicsPath::Get().GetDmac().GetErrorCount(), 0u);
}

// Started while the channel is still busy, a list would be walked twice at once: it is reported and stays queued,
// and the vertical blank starts it once the channel is free.
TEST_F(RendererTest, BusyChannelLeavesTheListQueued)
{
    HwRenderer* renderer = HwRenderer::Get();
    ASSERT_EQ(renderer->Init(SmallDisplay()), 1);
    SettleFrames();
    SystemReportCapture::Clear();
    renderer->BeginFrame();
    FrameState& frame = HwRenderer::GetFrameState();
    uint32_t list = frame.mDrawIndex;
    // Something else keeps the channel busy: a one-tag chain started and not yet ended.
    uint64_t* chain = static_cast<uint64_t*>(Heap::AllocateAligned(16, 16));
    chain[0] = uint64_t(kListTagEnd) << kListTagIdShift;
    chain[1] = 0;
    StartVif1Chain(chain);
    renderer->EndFrame();
    ASSERT_TRUE(frame.mListState[list] == ListState::Queued);
    uint32_t dmaIndex = frame.mDmaIndex;
    EXPECT_FALSE(renderer->StartDmaTransfer());
    EXPECT_EQ(frame.mDmaIndex, dmaIndex);
    EXPECT_TRUE(frame.mListState[list] == ListState::Queued);
    EXPECT_TRUE(SystemReportCapture::Contains("Attempting to start a new DMA transfer"));
    SettleFrames();
    EXPECT_TRUE(frame.mListState[list] == ListState::Free);
    Heap::Free(chain);
}

// On a 16-bit frame the colour-only mask keeps the alpha bit and the alpha-only mask the colour bits.
TEST_F(RendererTest, ColourWriteMasksActOnA16BitFrame)
{
    HwRenderer* renderer = HwRenderer::Get();
    ASSERT_EQ(renderer->Init(SmallDisplay(128, 64, 16)), 1);
    RenderTarget* frame = renderer->GetFrameBuffer(0);
    ASSERT_EQ(frame->mPixelFormat, 2u);
    Gs& gs = GraphicsPath::Get().GetGs();
    auto fill = [&](uint64_t mask, uint32_t rgba)
    {
        gs.WriteRegister(0x4C, frame->GetPage() | uint64_t(frame->mBufferWidth) << 16 | uint64_t(2) << 24 | mask);
        gs.WriteRegister(0x47, 0);
        gs.WriteRegister(0x4E, uint64_t(1) << 32 | renderer->GetFrameBuffer(2)->GetPage());
        gs.WriteRegister(0x40, uint64_t(127) << 16 | uint64_t(63) << 48);
        gs.WriteRegister(0x18, 0);
        gs.WriteRegister(0x00, 6);
        gs.WriteRegister(0x01, rgba);
        gs.WriteRegister(0x05, 0);
        gs.WriteRegister(0x05, uint64_t(128 << 4) | uint64_t(64 << 4) << 16);
        gs.Flush();
    };
    auto pixel = [&]()
    {
        uint8_t rgba[4];
        EXPECT_TRUE(gs.ReadImageAtBlock(frame->mGsBlock, frame->mBufferWidth, 2, 5, 5, 1, 1, rgba));
        return std::vector<uint32_t>{rgba[0], rgba[1], rgba[2], rgba[3] != 0};
    };
    fill(0, 0x00000000);
    fill(renderer->GetColourWriteMask(ColourWrite::ColourOnly), 0x80F8F8F8);
    EXPECT_EQ(pixel(), (std::vector<uint32_t>{0xF8, 0xF8, 0xF8, 0}));
    fill(renderer->GetColourWriteMask(ColourWrite::AlphaOnly), 0x80000000);
    EXPECT_EQ(pixel(), (std::vector<uint32_t>{0xF8, 0xF8, 0xF8, 1}));
}
