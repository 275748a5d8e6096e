/*
 * Runs the frame cycle on two display lists in main memory and two frame buffers in GS memory,
 * where list i draws into buffer i. BeginFrame opens the list at mDrawIndex, drawing code appends
 * to it through the shared builder, and EndFrame closes and queues it. A list goes from Free to
 * Queued, then Sending, then back to Free; it is started by EndFrame or by the vertical-blank
 * handler, and the DMA completion handler frees it and picks its buffer for display. Init must
 * succeed before any frame, and Shutdown takes the handlers away before it frees the lists. Most
 * of the state is shared through RendererFrame() and the scratchpad, and part of it changes inside
 * interrupt handlers.
 */
#include "render/core/HwRenderer.h"
#include "render/core/RendererContext.h"

#include "base/system/Assert.h"
#include "base/system/DmaWait.h"
#include "base/system/Heap.h"
#include "base/system/Report.h"
#include "base/system/ScratchpadStack.h"
#include "base/system/SystemServices.h"
#include "core/world/RendererFrameCounter.h"
#include "host/gs/GsMemoryLayout.h"
#include "host/system/GuestMemory.h"
#include "host/system/HostSystem.h"
#include "render/core/DisplayListBuilder.h"
#include "render/core/GsMemory.h"
#include "render/core/GsMemoryPages.h"
#include "render/core/GsRegisters.h"
#include "render/core/HwPalette.h"
#include "render/core/HwTexture.h"
#include "render/core/MicroprogramCache.h"
#include "render/core/RenderHardware.h"
#include "render/core/RendererScratchpad.h"
#include "render/core/Vu1ModuleRoutines.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <iterator>
#include <new>

namespace
{
constexpr uint32_t kListAlignment = 256;
// Writers of a frame stop this far before the list's end, so that the frame's end always has room for the GS set-up
// kick (its program upload included) and the tail.
constexpr uint32_t kFrameEndReserve = 1024;
// The head: one CNT tag with 16 NOPs (four quadwords of data).
constexpr uint32_t kListHeadNops = 16;
// A 16-byte tag and 64 bytes of data. It has to match what BeginFrame writes, because EndFrame
// cuts an overflowed list back to this length.
constexpr uint32_t kListHeadBytes = 80;
// The tail: 67 NOPs (two of them in the END tag), FLUSH, FLUSHA, FLUSHE and three NOPs.
constexpr uint32_t kListTailNops = 67;
constexpr uint32_t kListTailEndNops = 3;

constexpr uint64_t kTicksPerSecond = 1000 * kTicksPerMs;
constexpr uint32_t kWhiteBorder = 0xFFFFFF;
constexpr float kPalFieldPeriod = 0.02f;
constexpr float kNtscFieldPeriod = 0.016683351f;
constexpr int32_t kPalRefreshRate = 50;
constexpr int kWaitedVsyncs = 4;

constexpr uint32_t kStripPixels = 32;
constexpr uint32_t kStripUnits = kStripPixels << kGsCoordinateShift;
// GS memory is cleared as one 1024 x 1024 32-bit frame.
constexpr uint32_t kClearedSide = 1024;

} // namespace

namespace
{
// Constructed at static initialisation, as the console's program constructs it.
struct ConstructAtStart
{
    // Builds the objects in their fixed scratchpad places, which no heap call ever frees. The
    // order of static initialisers across source files is not fixed, so another file's initialiser
    // cannot count on this one having run.
    ConstructAtStart()
    {
        new (GetScratchpadRenderer()) HwRenderer();
        std::memset(&GetScratchpadFrameBuilder(), 0, sizeof(DisplayListBuilder));
        GetScratchpadFrameBuilder().mTagKind = kListTagCnt;
        std::memset(&GetRenderStateBlock(), 0, sizeof(RenderStateBlock));
    }
} gConstructAtStart;

// Packs the GS FRAME register. Bits set in the mask are protected from writing, and the mask is
// merged as it is, so it must already stand in the register's upper half.
uint64_t FrameRegister(const RenderTarget& target, uint64_t mask)
{
    return target.GetPage() | uint64_t(target.mBufferWidth) << kGsFrameWidthShift |
           uint64_t(target.mPixelFormat) << kGsFrameFormatShift | mask;
}

// There is one depth buffer for all targets, so the value depends only on whether depth may be
// written. The depth record and the geometry must be filled in before the result means anything.
uint64_t ZbufRegister(bool write)
{
    return RendererFrame().mDepth.GetPage() | uint64_t(RendererFrame().mGeometry.mDepthFormat) << kGsZbufFormatShift |
           (write ? 0 : kGsZbufNoWrite);
}

// Centres the target in the GS's primitive space, so that vertices slightly off screen still have
// valid coordinates. In a space of 4096, a width of 640 starts at (4096 - 640) / 2 = 1728, then
// shifted into fixed point.
uint64_t XyoffsetRegister(int32_t width, int32_t height)
{
    return uint64_t((kGsPrimitiveSpace - uint32_t(width)) / 2) << kGsCoordinateShift |
           uint64_t((kGsPrimitiveSpace - uint32_t(height)) / 2) << (32 + kGsCoordinateShift);
}

uint64_t ScissorRegister(int32_t width, int32_t height)
{
    // The scissor's bounds are inclusive, hence the last column and row rather than the size.
    return GsScissor(0, width - 1, 0, height - 1);
}

// Waits, polling, until the flag reads 0; a second without it is a hang.
void WaitForFlagClear(const volatile uint8_t& flag, const char* unit)
{
    // The flag is volatile because an interrupt handler clears it while this loop runs.
    uint64_t start = UpdateTicks();
    while (flag != 0)
    {
        HostPoll();
        if (UpdateTicks() - start > kTicksPerSecond)
        {
            HaltOnHardwareTimeout(unit);
        }
    }
}

// Clears the flag, which is the change WaitNextVblank polls for.
int SetTemporaryVblank(int, void*)
{
    GetRendererContext().mTemporaryVblank = 0;
    return 0;
}

// Waits for the next vertical blank through a handler of its own (before the renderer's is installed).
void WaitNextVblank()
{
    // Raised before the handler is added: done the other way round, a blank arriving in between
    // would have its clear overwritten and a whole further field would be waited for.
    GetRendererContext().mTemporaryVblank = 1;
    int id = AddVblankStartHandler(SetTemporaryVblank, nullptr);
    WaitForFlagClear(GetRendererContext().mTemporaryVblank, "VBLANK");
    RemoveVblankStartHandler(id);
}

// This handler and DmaCompleteHandler turn the system's plain callbacks into member calls; the
// context pointer is the renderer given at registration, which must outlive the registration.
int VerticalBlankHandler(int, void* context)
{
    static_cast<HwRenderer*>(context)->OnVerticalBlank();
    return 0;
}

void DmaCompleteHandler(void* context)
{
    static_cast<HwRenderer*>(context)->OnDmaComplete();
}

// Runs at the end of a blank. OnVerticalBlank resets the line timer at the start of it, so the
// reading is the blank's length in lines. An index of kVblankSamples means that no samples are
// wanted.
int SampleVblankLength(int, void*)
{
    if (GetRendererContext().mVblankSampleIndex < kVblankSamples)
    {
        GetRendererContext().mVblankSamples[GetRendererContext().mVblankSampleIndex] = uint8_t(ReadLineTimer());
        GetRendererContext().mVblankSampleIndex = GetRendererContext().mVblankSampleIndex + 1;
    }
    return 0;
}

void AllocateDisplayLists(uint32_t size)
{
    for (int i = 0; i < 2; ++i)
    {
        uint8_t* block = static_cast<uint8_t*>(Heap::AllocateAligned(size, kListAlignment));
        // The lists are written through uncached addresses, so the DMA controller finds the words
        // in main memory without a flush for each of them. The end is rounded down to a whole
        // word.
        RendererFrame().mLists[i] = UncachedPtr(block);
        RendererFrame().mListEnds[i] = RendererFrame().mLists[i] + (size & ~3u);
    }
    // Writes back cached lines of the fresh blocks now, so that none of them can land later on top
    // of words written uncached.
    FlushCache(0);
}

void FreeDisplayLists()
{
    for (int i = 0; i < 2; ++i)
    {
        Heap::Free(RendererFrame().mLists[i]);
        RendererFrame().mLists[i] = nullptr;
        RendererFrame().mListEnds[i] = nullptr;
    }
    // The builder would otherwise still point into a freed list.
    GetScratchpadFrameBuilder().mStart = nullptr;
}

// A GIF packet on the GIF channel from the scratchpad: one CNT tag holding a GIF tag and A+D writes, an END tag.
void SendGifRegisters(const uint64_t (*writes)[2], uint32_t count)
{
    // DMA tag, GIF tag, the register writes and the END tag. Two writes make 5 quadwords, with 3
    // of them counted by the first tag and the END tag at packet[8].
    uint32_t qwords = 2 + count + 1;
    uint64_t* packet = static_cast<uint64_t*>(ScratchpadStack::Allocate(qwords * 16));
    packet[0] = uint64_t(kListTagCnt) << kListTagIdShift | (count + 1);
    packet[1] = 0;
    packet[2] = GifTag(count, 1, true);
    packet[3] = kGifRegAd;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Callers give register then value, while an A+D quadword holds the value in its low half
        // and the register number in its high half.
        packet[4 + 2 * i] = writes[i][1];
        packet[5 + 2 * i] = writes[i][0];
    }
    packet[2 * (count + 2)] = uint64_t(kListTagEnd) << kListTagIdShift;
    packet[2 * (count + 2) + 1] = 0;
    StartGifChain(packet);
    // The channel reads straight from the scratchpad, so the packet must stay allocated until the
    // transfer has ended.
    WaitGifDmaIdle();
    WaitVif1AndGifIdle();
    ScratchpadStack::Free(packet, qwords * 16);
}
} // namespace

// Destroys and rebuilds the renderer in the same storage, so its address stays the same. This
// relies on the object having been constructed at static initialisation. The lists and handlers
// kept in RendererFrame() are not touched.
HwRenderer* HwRenderer::Create()
{
    HwRenderer* renderer = GetScratchpadRenderer();
    renderer->~HwRenderer();
    return new (renderer) HwRenderer();
}

HwRenderer* HwRenderer::Get()
{
    return GetScratchpadRenderer();
}

DisplayListBuilder& HwRenderer::GetFrameBuilder()
{
    return GetScratchpadFrameBuilder();
}

uint32_t HwRenderer::GetFoggedPassMask()
{
    return GetScratchpadRenderer()->mFoggedPassMask;
}

FrameState& HwRenderer::GetFrameState()
{
    return RendererFrame().mState;
}

FrameGeometry& HwRenderer::GetFrameGeometry()
{
    return RendererFrame().mGeometry;
}

const uint64_t* HwRenderer::GetGsSetupPacket()
{
    return RendererFrame().mGsSetup;
}

// Sets the object's own fields only. The shared frame record, the lists and the GS are prepared by
// Init.
HwRenderer::HwRenderer()
    : mFlag(0), mViewport{}, mInitialised(0), mInFrame(0), mFrameTime(0), mPreviousFrameTime(0), mCameraMode(kCamera3D),
      mProjection(Matrix4x4::Identity), mView(Matrix4x4::Identity), mWorld(Matrix4x4::Identity),
      mWorldInverse(Matrix4x4::Identity), mWorldView(Matrix4x4::Identity), mViewProjection(Matrix4x4::Identity),
      mObjectBounds(Vector3(0, 0, 0), Vector3(0, 0, 0)), mRenderTarget(nullptr),
      mDistanceScale(1.0f), mReserved{}, mColourWriteMasks{}, mFogMode(0), mFogChanged(0), mFogSuppressed(0),
      mFogColour(0), mFogStart(0), mFogEnd(0), mFoggedPassMask(0),
      mLightCount(0), mGsViewport{}, mScissor{}, mDisplayOffset{}, mFogActive(0), mFogByColour(0), mDoubleColour(0),
      mColourOnly(0), mHighlight(0), mDestinationAlpha(0), mDepthBiasMode(0), mDepthBiasSaved(0), mDepthBiasApplied(0),
      mNestedPasses(0), mDepthMasked(0)
{
}

HwRenderer::~HwRenderer() = default;

namespace
{
// The GS draws and samples at most 2048 pixels a side.
constexpr int32_t kMaxFrameSide = 2048;

// Any colour or depth size other than 32 and 24 is counted as 16 bits. On a GS of 512 pages, a 640
// x 448 buffer of 32 bits takes 10 * 14 = 140 pages, so two of them and a 24-bit depth buffer take
// 420 and fit.
bool FrameSizeFits(const DisplaySettings& settings)
{
    if (settings.mWidth <= 0 || settings.mHeight <= 0 || settings.mWidth > kMaxFrameSide ||
        settings.mHeight > kMaxFrameSide)
    {
        return false;
    }
    const uint32_t colourPsm = settings.mColourBits == 32   ? kGsPsmCt32
                               : settings.mColourBits == 24 ? kGsPsmCt24
                                                            : kGsPsmCt16;
    const uint32_t depthPsm = settings.mDepthBits == 32   ? kGsPsmZ32
                              : settings.mDepthBits == 24 ? kGsPsmZ24
                                                          : kGsPsmZ16S;
    const uint32_t width = uint32_t(settings.mWidth);
    const uint32_t height = uint32_t(settings.mHeight);
    return 2 * GsPagesForBuffer(width, height, colourPsm) + GsPagesForBuffer(width, height, depthPsm) <= kGsPageCount;
}
} // namespace

// Returns 1 when the renderer is ready, or 0 with nothing changed when the size is refused. The
// lists must exist before StartDisplay, which opens a frame on them, and FinishInit comes last
// because it may draw whole frames.
int HwRenderer::Init(const DisplaySettings& settings)
{
    // The two frames and the depth buffer live in GS memory for the renderer's life: a size they do not fit in is
    // refused before anything starts.
    if (!FrameSizeFits(settings))
    {
        ReportUnder("Renderer",
                    "A frame of %dx%d (%d-bit colour, %d-bit depth) does not fit: each side must lie in 1..%d "
                    "and two frames and the depth buffer in the GS's %u pages",
                    settings.mWidth, settings.mHeight, settings.mColourBits, settings.mDepthBits, kMaxFrameSide,
                    kGsPageCount);
        return 0;
    }
    RenderStateBlock& state = GetRenderStateBlock();
    state.mTex0 = 0;
    ResetRenderStateBlock();
    mInitialised = 1;
    gRendererFrameCounter = 0;
    std::memset(RendererFrame().mFrames, 0, sizeof(RendererFrame().mFrames));
    std::memset(&RendererFrame().mDepth, 0, sizeof(RendererFrame().mDepth));
    // The zeroed display width tells the BeginFrame inside StartDisplay that no target size is
    // known yet, so it leaves the scissor alone.
    std::memset(&RendererFrame().mGeometry, 0, sizeof(RendererFrame().mGeometry));
    FreeDisplayLists();
    AllocateDisplayLists(settings.mDisplayListSize);
    RegisterVu1ModuleRoutines();
    MicroprogramCache::UploadResidentModules();
    StartDisplay(settings);
    // By now the renderer's own handler is installed, and it alone clears this flag; the wait
    // shows that blanks reach OnVerticalBlank.
    RendererFrame().mState.mVblankPending = 1;
    WaitForFlagClear(RendererFrame().mState.mVblankPending, "VBLANK");
    FinishInit();
    return 1;
}

// Brings the display hardware to a known state and ends with the first frame queued. Both
// transfers are waited out and the old handlers removed first, because the handlers read and
// change the indices and list states that are reset next.
void HwRenderer::StartDisplay(const DisplaySettings& settings)
{
    FrameState& frame = RendererFrame().mState;
    WaitVif1DmaIdle();
    WaitVif1AndGifIdle();
    if (RendererFrame().mVblankHandler > 0)
    {
        RemoveVblankStartHandler(RendererFrame().mVblankHandler);
        RendererFrame().mVblankHandler = 0;
    }
    if (HasVif1DmaHandler())
    {
        (void)DisableVif1DmaInterrupt();
        SetVif1DmaHandler(nullptr, nullptr);
    }

    // StartDmaTransfer flips mDmaIndex before it sends. Starting from 1, the first list sent is 0,
    // the one drawn first.
    frame.mDrawIndex = 0;
    frame.mDmaIndex = 1;
    frame.mListState[0] = ListState::Free;
    frame.mListState[1] = ListState::Free;
    mSettings = settings;
    // Opens list 0 so that set-up code below has a list to append to; the EndFrame near the end of
    // this method closes it.
    BeginFrame();

    // All of GS memory to 0: one 32-bit frame at page 0, drawn with one sprite, right after a blank.
    constexpr uint64_t kClearedCorner = kClearedSide << kGsCoordinateShift;
    // 1024 x 1024 pixels of 4 bytes are the GS's whole 4 MB. The two XYZ2 writes are opposite
    // corners of the sprite, and the frame width is given in units of 64 pixels.
    const uint64_t clearMemory[][2] = {
        {kGsRegTest, kGsTestDepthAlways},
        {kGsRegFrame, uint64_t(kClearedSide / 64) << kGsFrameWidthShift},
        {kGsRegZbuf, kGsZbufNoWrite},
        {kGsRegRgbaq, 0},
        {kGsRegPrim, kGsPrimitiveSprite},
        {kGsRegXyoffset, 0},
        {kGsRegScissor, GsScissor(0, kClearedSide - 1, 0, kClearedSide - 1)},
        {kGsRegXyz2, 0},
        {kGsRegXyz2, kClearedCorner | kClearedCorner << 16},
    };
    WaitNextVblank();
    SendGifRegisters(clearMemory, std::size(clearMemory));

    WaitNextVblank();
    ResetGsDisplay(mSettings.mVideoMode != 0);
    // Any refresh rate other than 50 is timed as NTSC, about 59.94 fields a second.
    frame.mFieldPeriod = mSettings.mRefreshRate == kPalRefreshRate ? kPalFieldPeriod : kNtscFieldPeriod;
    const uint64_t transferReset[][2] = {{kGsRegTrxpos, 0}, {kGsRegTrxdir, 0}};
    SendGifRegisters(transferReset, std::size(transferReset));

    // VIF1's double buffering and masks, and a zero quadword at VU1 address 0 (the first output base word).
    constexpr uint32_t kInitChainBytes = 8 * 16;
    void* chain = ScratchpadStack::Allocate(kInitChainBytes);
    DisplayListBuilder init;
    std::memset(&init, 0, sizeof(init));
    init.Begin(chain, kInitChainBytes);
    init.OpenTag(kListTagCnt);
    init.AppendWord(kVifItop0);
    init.AppendWord(kVifBase0);
    init.AppendWord(kVifOffsetSecondBuffer);
    init.AppendWord(kVifStmask);
    // The data word of the STMASK before it, not a code of its own: VIF1 would take the next code
    // as the mask if this were dropped.
    init.AppendWord(0);
    init.AppendWord(kVifStmod0);
    init.AppendDataCode(VifUnpackV4_32(1, kVifUnpackUnsigned));
    const ParameterQword zero = {};
    init.AppendQword(&zero);
    init.CloseTag();
    init.OpenTag(kListTagEnd);
    init.AppendWord(kVifFlusha);
    init.CloseTag();
    WaitVif1DmaIdle();
    // EndFrame and the vertical-blank handler send no list while this is 0; OnDmaComplete raises
    // it again.
    Vif1TransferDone = 0;
    GetFrameBuilder().mVu1Buffer = 0;
    WriteGsPrivileged(kGsPrivBgcolor, 0);
    ClearVif1DmaStatus();
    if (init.Kick("VIF1 start-up"))
    {
        // The chain lies in the scratchpad block freed next, so it must have been read completely.
        WaitVif1DmaIdle();
    }
    ScratchpadStack::Free(chain, kInitChainBytes);
    if (!HasVif1DmaHandler())
    {
        SetVif1DmaHandler(DmaCompleteHandler, this);
    }
    (void)EnableVif1DmaInterrupt();

    // Reduced before mMaxDepth is worked out and the frame records are set up, so both see 24
    // bits.
    if (mSettings.mDepthBits == 32)
    {
        mSettings.mDepthBits = 24;
    }
    // Slightly below the format's full range: 24 bits give 16775538 of 16777216, and 16 bits give
    // 65529 of 65536. The product is taken in double because a float cannot hold such values with
    // a fraction.
    frame.mMaxDepth = uint32_t(double(uint64_t(1) << mSettings.mDepthBits) * 0.9999);
    SetupFrameRecords();

    // A placeholder that differs from null, so that the next call finds another target current
    // than the one it is given.
    mRenderTarget = &GetRendererContext().mInvalidTarget;
    SetRenderTarget(nullptr);
    constexpr float kNear = 0.1f;
    constexpr float kFar = 1.0f;
    mProjection.SetOrthographic(-1.0f, 1.0f, -1.0f, 1.0f, kNear, kFar);
    ResetViewAndWorld();

    BuildClearPacket();
    bool sixteen = RendererFrame().mGeometry.mColourFormat == 2;
    bool thirtyTwo = RendererFrame().mGeometry.mColourFormat == 0;
    // A set mask bit blocks writing, so 0 lets everything through. The partial masks are used for
    // formats 0 and 2, the 32- and 16-bit ones; a 24-bit frame stores no alpha to keep apart, and
    // all its masks are 0.
    mColourWriteMasks[uint32_t(ColourWrite::All)] = 0;
    mColourWriteMasks[uint32_t(ColourWrite::ColourOnly)] = thirtyTwo || sixteen ? kGsFrameWriteColourOnly : 0;
    mColourWriteMasks[uint32_t(ColourWrite::AlphaOnly)] = thirtyTwo || sixteen ? kGsFrameWriteAlphaOnly : 0;

    // Texture memory gets what follows the depth buffer. SetupFrameRecords must have placed the
    // buffers by now, with the depth buffer above both frames.
    GsMemory::Init(RendererFrame().mDepth.GetPage() + RendererFrame().mDepth.mOwnedPages);
    CreateStandardPalettes();
    InstallTextureBinding();
    RenderStateBlock& state = GetRenderStateBlock();
    state.mFrame = FrameRegister(RendererFrame().mFrames[0], 0);
    uint64_t zbuf = ZbufRegister(true);
    state.mZbufLow = uint32_t(zbuf);
    state.mZbufHigh = uint32_t(zbuf >> 32);

    frame.mShownIndex = 0;
    // Installed only when the geometry, the frame records and mShownIndex are set, since the
    // handler programs the display from them at the next blank.
    RendererFrame().mVblankHandler = AddVblankStartHandler(VerticalBlankHandler, this);
    EndFrame();
    // Needs the handler just installed, which restarts the line timer at each blank.
    MeasureVblankLength();
}

// Prepares the GIF packet that Clear patches and sends: one tag with five register writes, then a
// tag with a list of sprite corners. The screen is covered by sprites 32 pixels wide. Clear
// depends on the positions used here: FRAME's value is packet[4], ZBUF's packet[6], RGBAQ's
// packet[8], and the corners start at packet[14].
void HwRenderer::BuildClearPacket()
{
    FrameState& frame = RendererFrame().mState;
    Heap::Free(frame.mClearPacket);
    int32_t width = mSettings.mWidth;
    int32_t height = mSettings.mHeight;
    uint32_t strips = uint32_t(width) / kStripPixels;
    // Seven quadwords of tags and registers, then one for each strip's two corners: a width of 640
    // gives 20 strips and 432 bytes.
    uint32_t size = 112 + 16 * strips;
    uint64_t* packet = static_cast<uint64_t*>(Heap::AllocateAligned(size, 16));
    std::memset(packet, 0, size);
    packet[0] = GifTag(5, 1, false);
    packet[1] = kGifRegAd;
    const uint32_t registers[5] = {kGsRegTest, kGsRegFrame, kGsRegZbuf, kGsRegRgbaq, kGsRegPrim};
    for (uint32_t i = 0; i < 5; ++i)
    {
        packet[2 + 2 * i] = 0;
        packet[3 + 2 * i] = registers[i];
    }
    packet[2] = kGsTestDepthAlways;
    packet[10] = kGsPrimitiveSprite;
    packet[12] = GifTag(2 * strips, 1, true) | kGifTagRegList;
    packet[13] = kGsRegXyz2;
    uint32_t x0 = (kGsPrimitiveSpace - uint32_t(width)) / 2 << kGsCoordinateShift;
    uint32_t y0 = (kGsPrimitiveSpace - uint32_t(height)) / 2 << kGsCoordinateShift;
    uint32_t y1 = y0 + (uint32_t(height) << kGsCoordinateShift);
    for (uint32_t i = 0; i < strips; ++i)
    {
        uint32_t left = x0 + kStripUnits * i;
        packet[14 + 2 * i] = left | uint64_t(y0) << 16;
        // The right edge stops one coordinate step short of the next strip's left edge, so
        // neighbouring strips do not overlap, while the last pixel column is still covered.
        packet[15 + 2 * i] = (left + kStripUnits - 1) | uint64_t(y1) << 16;
    }
    frame.mClearPacket = reinterpret_cast<uint8_t*>(packet);
    frame.mClearPacketSize = size;
    frame.mClearStrips = strips;
    // No depth in the range 0 to 1 equals this, so the first Clear that writes depth has to store
    // its Z in the corners.
    frame.mClearedDepth = -1.0f;
}

// Measures how many lines a blank lasts, for EndFrame's decision whether a list can still be
// started within the current one.
void HwRenderer::MeasureVblankLength()
{
    int id = AddVblankEndHandler(SampleVblankLength, nullptr);
    StartLineTimer();
    // Sampling stays off until one full blank start has gone by; the timer has then been reset by
    // OnVerticalBlank, and the first sample is not a reading from an arbitrary starting point.
    GetRendererContext().mVblankSampleIndex = kVblankSamples;
    WaitForVblank();
    GetRendererContext().mVblankSampleIndex = 0;
    uint64_t start = UpdateTicks();
    while (GetRendererContext().mVblankSampleIndex < kVblankSamples)
    {
        HostPoll();
        if (UpdateTicks() - start > kTicksPerSecond)
        {
            HaltOnHardwareTimeout("VBLANK");
        }
    }
    RemoveVblankEndHandler(id);
    // The median is kept, so a few samples taken late do not shift the result.
    std::sort(GetRendererContext().mVblankSamples, GetRendererContext().mVblankSamples + kVblankSamples);
    RendererFrame().mState.mVblankLength = GetRendererContext().mVblankSamples[kVblankSamples / 2];
}

// Only OnVerticalBlank clears the flag, so the renderer's handler must be installed; otherwise
// this ends in the timeout.
void HwRenderer::WaitForVblank()
{
    RendererFrame().mState.mVblankPending = 1;
    WaitForFlagClear(RendererFrame().mState.mVblankPending, "VBLANK");
}

void HwRenderer::FinishInit()
{
    ResetLights();
    SetViewport(GetRenderTargetRect());
    SetDepthBias(0);
    ApplyBlendMode(HwLayer::GetDefault());
    if (mSettings.mClearAtStart)
    {
        constexpr uint32_t kOpaqueBlack = 0xFF000000;
        // Frames alternate between the two buffers, so three cleared frames reach both of them.
        for (int i = 0; i < 3; ++i)
        {
            BeginFrame();
            Clear(1, kOpaqueBlack, 1, 1.0f);
            EndFrame();
            StampFrameTime();
        }
    }
    ResetViewAndWorld();
}

// Opens the frame, or a nested pass when one is already open. Each result of 1 needs its own
// EndFrame; after a 0 there must be none, as it would close an outer level.
int HwRenderer::BeginFrame()
{
    FrameState& frame = RendererFrame().mState;
    if (mInFrame)
    {
        if (mNestedPasses == kMaxNestedPasses)
        {
            // One more would wrap the count to zero, and the pass's EndFrame would then close the frame itself.
            ReportUnder("Renderer", "Too many nested passes (%u): BeginFrame refused", unsigned(kMaxNestedPasses));
            return 0;
        }
        // Rewinding here would lose everything the frame drew before the pass.
        ++mNestedPasses;
        SetScissorBounds(0, 0, RendererFrame().mGeometry.mTargetWidth, RendererFrame().mGeometry.mTargetHeight);
        return 1;
    }
    mInFrame = 1;
    // The list may still be queued or read by the DMA channel, and rewinding it then would
    // overwrite commands not yet sent.
    WaitForListFree(frame.mDrawIndex);
    uint32_t index = frame.mDrawIndex;
    DisplayListBuilder& builder = GetFrameBuilder();
    uint32_t size = uint32_t(RendererFrame().mListEnds[index] - RendererFrame().mLists[index]);
    // Drawing code gets the list without the reserve; EndFrame lifts the limit to the real end. A
    // list no longer than the reserve leaves no room at all, rather than a wrapped size.
    builder.Begin(RendererFrame().mLists[index], size > kFrameEndReserve ? size - kFrameEndReserve : 0);
    builder.OpenTag(kListTagCnt);
    for (uint32_t i = 0; i < kListHeadNops; ++i)
    {
        builder.AppendWord(kVifNop);
    }
    builder.CloseTag();
    if (RendererFrame().mGeometry.mDisplayWidth != 0)
    {
        SetScissorBounds(0, 0, RendererFrame().mGeometry.mTargetWidth, RendererFrame().mGeometry.mTargetHeight);
    }
    return 1;
}

// A list becomes free in OnDmaComplete, so a disabled interrupt would make this wait endless.
// After one second the interrupt is enabled again, with a wait for the transfer if that call does
// not return 1; after two seconds without a free list it is a hang.
void HwRenderer::WaitForListFree(uint32_t index)
{
    const FrameState& frame = RendererFrame().mState;
    uint64_t start = UpdateTicks();
    while (frame.mListState[index] != ListState::Free)
    {
        HostPoll();
        uint64_t waited = UpdateTicks() - start;
        if (waited > kTicksPerSecond && EnableVif1DmaInterrupt() != 1)
        {
            WaitVif1TransferDone();
        }
        if (waited > 2 * kTicksPerSecond && frame.mListState[index] != ListState::Free)
        {
            HaltOnHardwareTimeout("VIF1");
        }
    }
}

// Fills the packet that points the GS at a target, with offset and scissor for its full size.
// EndFrame puts it at the end of a list for the other buffer, so the next list starts with its
// target already selected.
void HwRenderer::WriteGsSetup(const RenderTarget& target, uint64_t frameMask)
{
    uint64_t* packet = RendererFrame().mGsSetup;
    uint64_t xyoffset = XyoffsetRegister(target.mWidth, target.mHeight);
    uint64_t scissor = ScissorRegister(target.mWidth, target.mHeight);
    uint64_t frameRegister = FrameRegister(target, frameMask);
    // Depth writing needs both the render state's permission and no temporary mask.
    uint64_t zbuf = ZbufRegister((GetRenderStateBlock().mZbufHigh & kRenderStateZbufNoWrite) == 0 && !mDepthMasked);
    const uint64_t writes[kSetupRegisters][2] = {
        {kGsRegFrame, frameRegister},     {kGsRegZbuf, zbuf}, {kGsRegXyoffset, xyoffset}, {kGsRegScissor, scissor},
        {kGsRegTest, kGsTestDepthAlways}, {kGsRegFba, 0},     {kGsRegColclamp, 1},        {kGsRegDthe, 0},
    };
    packet[0] = GifTag(kSetupRegisters, 1, false);
    packet[1] = kGifRegAd;
    for (uint32_t i = 0; i < kSetupRegisters; ++i)
    {
        packet[2 + 2 * i] = writes[i][1];
        packet[3 + 2 * i] = writes[i][0];
    }
    // An empty tag whose only use is its end-of-packet mark, which the first tag leaves out.
    packet[2 * (kSetupQwords - 1)] = GifTag(0, 0, true);
    packet[2 * (kSetupQwords - 1) + 1] = 0;
    RendererFrame().mScreenXyoffset = xyoffset;
    RendererFrame().mScreenScissor = scissor;
    RenderStateBlock& state = GetRenderStateBlock();
    state.mFrame = frameRegister;
    // Only the low half is stored. The no-write flag sits in the high half, and copying it would
    // turn the temporary mDepthMasked into lasting render state.
    state.mZbufLow = uint32_t(zbuf);
}

void HwRenderer::SendGsSetup()
{
    MicroprogramCache::KickProgram(GetFrameBuilder(), RendererFrame().mGsSetup, kSetupQwords);
}

// Closes a nested pass, or completes the frame: GS set-up for the next buffer, tail, cache flush,
// queueing and, if the moment allows, an immediate start.
void HwRenderer::EndFrame()
{
    if (mNestedPasses != 0)
    {
        // The pass's drawing stays in the frame's list, ahead of what samples it; the GS runs the list in order.
        --mNestedPasses;
        return;
    }
    FrameState& frame = RendererFrame().mState;
    DisplayListBuilder& builder = GetFrameBuilder();
    mInFrame = 0;
    uint32_t index = frame.mDrawIndex;
    // The colour write mask in force is carried over to the other buffer, so a frame change does
    // not alter it.
    uint64_t mask = GetRenderStateBlock().mFrame & kGsFrameWriteNothing;
    WriteGsSetup(RendererFrame().mFrames[index ^ 1], mask);

    // A list that overflowed is cut back to its head, so that what is sent is a whole list: the frame shows
    // nothing new, and the border and the report say why.
    bool overflowed = builder.HasOverflowed();
    if (overflowed)
    {
        // The cut leaves the closed head tag in place, and no tag may count as open, because the
        // one that was open lies in the part thrown away.
        builder.mWrite = builder.mStart + kListHeadBytes;
        builder.mOpenTag = nullptr;
        builder.mOverflow = false;
    }
    // From here on the reserve kept back by BeginFrame may be used, for the set-up and the tail.
    builder.mLimit = RendererFrame().mListEnds[index];
    SendGsSetup();
    builder.CloseTag();
    builder.OpenTag(kListTagEnd);
    for (uint32_t i = 0; i < kListTailNops; ++i)
    {
        builder.AppendWord(kVifNop);
    }
    // The flushes hold VIF1 until VU1 and the GIF paths have finished, so no code of the next list
    // is taken while this frame is still being drawn.
    builder.AppendWord(kVifFlush);
    builder.AppendWord(kVifFlusha);
    builder.AppendWord(kVifFlushe);
    for (uint32_t i = 0; i < kListTailEndNops; ++i)
    {
        builder.AppendWord(kVifNop);
    }
    builder.CloseTag();
    // The DMA channel reads main memory, not the processor's cache, so cached data has to be
    // written back before the list can start.
    FlushCache(0);
    if (overflowed || builder.HasOverflowed())
    {
        SetBorderColour(kWhiteBorder);
        ReportUnder("Renderer", "Overwrite display list memory -> CRASH!");
    }

    // From this point the vertical-blank handler may start the list at any moment, so it has to be
    // complete.
    frame.mListState[index] = ListState::Queued;
    builder.Reset();
    // Sends at once if the beam is still inside the blank and the previous list is done. With a
    // blank of 22 lines, a timer reading of 10 starts the list here, while 100 leaves it to
    // OnVerticalBlank.
    if (ReadLineTimer() <= frame.mVblankLength && Vif1TransferDone)
    {
        // Must come before the transfer: the new list draws into the buffer that was on screen
        // until now.
        ShowFrame();
        StartDmaTransfer();
    }
    MicroprogramCache::EvictUnused(mSettings.mMicroprogramBudget);
    frame.mDrawIndex = index ^ 1;
    // On wrapping, the counter goes to 1 and never holds 0 here.
    gRendererFrameCounter = gRendererFrameCounter + 1 == 0 ? 1 : gRendererFrameCounter + 1;
    GsMemory::RankFrameTextures();
}

// Sends the list that follows the last one sent. Returns false, with indices and states unchanged,
// if the channel is still busy. It is called from EndFrame and from the vertical-blank handler.
bool HwRenderer::StartDmaTransfer()
{
    FrameState& frame = RendererFrame().mState;
    if (IsVif1DmaBusy())
    {
        // Started twice, the channel would walk the new list from the middle of the old one: the list stays queued
        // and the vertical-blank handler starts it once the channel is free.
        ReportUnder("Renderer", "Attempting to start a new DMA transfer while the old one is still in progress!");
        return false;
    }
    // The index, the list state, the done flag and the start must change together as far as the
    // handlers can see. Interrupts are enabled again only if they were on before, which keeps the
    // call usable inside a handler.
    bool enabled = DisableInterrupts();
    frame.mDmaIndex ^= 1;
    frame.mListState[frame.mDmaIndex] = ListState::Sending;
    Vif1TransferDone = 0;
    ClearVif1DmaStatus();
    StartVif1Chain(RendererFrame().mLists[frame.mDmaIndex]);
    if (enabled)
    {
        EnableInterrupts();
    }
    return true;
}

// Restarts the line timer first, so later readings count from this blank, then switches buffers,
// releases waiters and starts a list that EndFrame left queued.
void HwRenderer::OnVerticalBlank()
{
    FrameState& frame = RendererFrame().mState;
    ResetLineTimer();
    // Done ahead of StartDmaTransfer, so that the buffer the next list draws into is no longer
    // displayed.
    ShowFrame();
    frame.mVblankPending = 0;
    frame.mFieldCounter = frame.mFieldCounter + 1;
    if (Vif1TransferDone && frame.mListState[frame.mDmaIndex ^ 1] == ListState::Queued)
    {
        StartDmaTransfer();
    }
}

// Frees the list just read and names its buffer as the one to show. The display registers are not
// written here; that waits for ShowFrame, during a blank, so the picture does not change halfway
// down the screen.
void HwRenderer::OnDmaComplete()
{
    FrameState& frame = RendererFrame().mState;
    CancelVif1Stall();
    frame.mListState[frame.mDmaIndex] = ListState::Free;
    frame.mShownIndex = frame.mDmaIndex;
    Vif1TransferDone = 1;
}

void HwRenderer::ShowFrame()
{
    const FrameGeometry& geometry = RendererFrame().mGeometry;
    const RenderTarget& buffer = RendererFrame().mFrames[RendererFrame().mState.mShownIndex & 1];
    // The lower bounds protect the arithmetic below: width is a divisor, and the second circuit's
    // height is height - 2.
    uint32_t width = uint32_t(std::max(geometry.mDisplayWidth, 1));
    uint32_t height = uint32_t(std::max(geometry.mDisplayHeight, 2));
    uint64_t dispfb = buffer.GetPage() | uint64_t(RoundUp(width, 64) / 64) << kGsDispfbWidthShift |
                      uint64_t(geometry.mDisplayFormat) << kGsDispfbFormatShift;
    // The magnification field has four bits: narrow displays take the largest, with the width it gives.
    uint32_t magh = std::min(kGsDisplayClocks / width - 1, kGsDisplayMaxMagh);
    uint64_t display = uint64_t(kGsDisplayX + uint32_t(mDisplayOffset[0])) |
                       uint64_t(kGsDisplayY + uint32_t(mDisplayOffset[1])) << kGsDisplayYShift |
                       uint64_t(magh) << kGsDisplayMaghShift | uint64_t((magh + 1) * width - 1) << kGsDisplayWidthShift;
    WriteGsPrivileged(kGsPrivPmode, kGsPmodeBothCircuitsHalf);
    WriteGsPrivileged(kGsPrivSmode2, kGsSmode2InterlacedField);
    WriteGsPrivileged(kGsPrivDispfb1, dispfb);
    // The second circuit reads from one line further down and is one line shorter, so it ends on
    // the same last line. Mixed half and half, the two average neighbouring lines, which softens
    // interlace flicker.
    WriteGsPrivileged(kGsPrivDispfb2, dispfb | kGsDispfbSecondLine);
    WriteGsPrivileged(kGsPrivDisplay1, display | uint64_t(height - 1) << kGsDisplayHeightShift);
    WriteGsPrivileged(kGsPrivDisplay2, display | uint64_t(height - 2) << kGsDisplayHeightShift);
}

// Patches the prepared packet and appends it to the current list, so a frame must be open. Without
// a packet it does nothing. Colour is written for any non-zero writeColour, but depth only when
// writeDepth is exactly 1.
void HwRenderer::Clear(int writeColour, uint32_t colour, int writeDepth, float depth)
{
    FrameState& frame = RendererFrame().mState;
    uint64_t* packet = reinterpret_cast<uint64_t*>(frame.mClearPacket);
    if (!packet)
    {
        return;
    }
    if (writeDepth == 1 && depth != frame.mClearedDepth)
    {
        // Depth is stored reversed: 0 becomes mMaxDepth and 1 becomes 0. With 24 bits, 0.5 gives
        // 8387769.
        uint64_t z = uint32_t(double(frame.mMaxDepth) * (1.0 - double(depth)));
        for (uint32_t i = 0; i < 2 * frame.mClearStrips; ++i)
        {
            // The low half holds the corner's X and Y and is kept; only Z above it is replaced.
            // The corners keep their Z between calls, so an unchanged depth skips the loop.
            packet[14 + i] = (packet[14 + i] & 0xFFFFFFFF) | z << 32;
        }
        frame.mClearedDepth = depth;
    }
    const RenderTarget& target = mRenderTarget ? *mRenderTarget : *GetFrameBuffer(0);
    packet[4] = FrameRegister(target, writeColour ? 0 : kGsFrameWriteNothing);
    packet[6] = ZbufRegister(writeDepth == 1);
    // Reorders blue-first to red-first: 0xFF204060 becomes 0x604020. The colour's alpha is not
    // passed on, so the sprites carry alpha 0.
    packet[8] = (colour >> 16 & 0xFF) | (colour >> 8 & 0xFF) << 8 | uint64_t(colour & 0xFF) << 16;
    MicroprogramCache::KickProgram(GetFrameBuilder(), packet, frame.mClearPacketSize / 16);
}

void HwRenderer::ResetRenderState()
{
    // Bounds over the whole float range enclose any object, until real ones are set.
    mObjectBounds = Box(Vector3(-FLT_MAX, -FLT_MAX, -FLT_MAX), Vector3(FLT_MAX, FLT_MAX, FLT_MAX));
    SetCamera(kCameraScreen);
    SetDepthBias(0);
    ResetLights();
    ApplyBlendMode(HwLayer::GetScreenSpaceDefault());
}

void HwRenderer::StampFrameTime()
{
    mPreviousFrameTime = mFrameTime;
    mFrameTime = mFrameTimer.GetElapsedMs();
}

void HwRenderer::WaitForFrameShown()
{
    DROVMARK_ASSERT(!mInFrame);
    // EndFrame moved the draw index on: the other list is the one it queued. Once that list has completed, the
    // vertical-blank handler shows its buffer at the next blank.
    WaitForListFree(RendererFrame().mState.mDrawIndex ^ 1);
    WaitForVblank();
}

void HwRenderer::WaitForVSyncs()
{
    for (int i = 0; i < kWaitedVsyncs; ++i)
    {
        WaitForVblank();
        WaitVif1DmaIdle();
        WaitVif1AndGifIdle();
        // The counter moves on although nothing is drawn, so whatever is aged by it sees four
        // frames pass.
        gRendererFrameCounter = gRendererFrameCounter + 1 == 0 ? 1 : gRendererFrameCounter + 1;
    }
}

// Registering a hook twice keeps one entry, so a service may do so at each start. When the table
// is full the assertion reports it, and without assertions the hook is dropped rather than written
// past the end.
void HwRenderer::AddShutdownHook(void (*hook)())
{
    for (uint32_t i = 0; i < RendererFrame().mShutdownHookCount; ++i)
    {
        if (RendererFrame().mShutdownHooks[i] == hook)
        {
            return;
        }
    }
    DROVMARK_ASSERT(RendererFrame().mShutdownHookCount < kMaxShutdownHooks);
    if (RendererFrame().mShutdownHookCount < kMaxShutdownHooks)
    {
        RendererFrame().mShutdownHooks[RendererFrame().mShutdownHookCount++] = hook;
    }
}

void HwRenderer::RunShutdownHooks()
{
    // A hook may start its service again only after the next Init, so the list is emptied before they run.
    void (*hooks[kMaxShutdownHooks])();
    const uint32_t count = RendererFrame().mShutdownHookCount;
    // Hooks run from this copy in the order they were added. One registered by a running hook goes
    // into the emptied table and is not called in this round.
    std::copy(RendererFrame().mShutdownHooks, RendererFrame().mShutdownHooks + count, hooks);
    RendererFrame().mShutdownHookCount = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        hooks[i]();
    }
}

// Takes the renderer down in dependency order. The hooks run first, while the lists, the palettes
// and GS memory still exist, and both handlers are gone before the lists are freed, as a blank
// could otherwise start a list in released memory.
void HwRenderer::Shutdown()
{
    WaitVif1DmaIdle();
    RunShutdownHooks();
    if (RendererFrame().mVblankHandler > 0)
    {
        RemoveVblankStartHandler(RendererFrame().mVblankHandler);
        RendererFrame().mVblankHandler = 0;
    }
    if (HasVif1DmaHandler())
    {
        (void)DisableVif1DmaInterrupt();
        SetVif1DmaHandler(nullptr, nullptr);
    }
    FreeDisplayLists();
    GetFrameBuilder().Reset();
    MicroprogramCache::EvictUnused(0);
    Heap::Free(RendererFrame().mState.mClearPacket);
    // With the pointer cleared, a later Clear returns early instead of patching freed memory.
    RendererFrame().mState.mClearPacket = nullptr;
    ReleaseStandardPalettes();
    GsMemory::Reset();
    mInitialised = 0;
}
