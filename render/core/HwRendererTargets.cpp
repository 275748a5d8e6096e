/*
 * Lays out the two colour buffers and the depth buffer from the start of GS memory, creates
 * off-screen targets, and moves drawing from one target to another. SetupFrameRecords has to run
 * first, because GetFrameBuffer hands out pointers to the records it fills and SetRenderTarget
 * takes its size from one of them when given null. A change of target keeps a fixed order, since
 * the viewport reads the target size from the geometry and the screen camera reads the viewport.
 */
#include "render/core/RendererContext.h"

#include "base/system/Report.h"
#include "host/gs/GsMemoryLayout.h"
#include "render/core/DisplayListBuilder.h"
#include "render/core/GsMemory.h"
#include "render/core/GsMemoryPages.h"
#include "render/core/GsRegisters.h"
#include "render/core/RendererScratchpad.h"

#include <cstring>

// The buffers follow each other without gaps, counted in pages and stored as block addresses. At
// 640x448 with 32 bits a page covers 64x32 pixels, so a frame takes 10 * 14 = 140 pages: frame 0
// starts at page 0, frame 1 at page 140 and depth at page 280.
void HwRenderer::SetupFrameRecords()
{
    FrameGeometry& geometry = RendererFrame().mGeometry;
    std::memset(RendererFrame().mFrames, 0, sizeof(RendererFrame().mFrames));
    std::memset(&RendererFrame().mDepth, 0, sizeof(RendererFrame().mDepth));
    std::memset(&geometry, 0, sizeof(geometry));
    int32_t width = mSettings.mWidth;
    int32_t height = mSettings.mHeight;
    int32_t colour = mSettings.mColourBits;
    int32_t depth = mSettings.mDepthBits;
    geometry.mColourFormat = colour == 32 ? 0 : colour == 24 ? 1 : 2;
    // These values are the low bits of the GS depth modes and are ORed onto kGsPsmZ32 below, so 10
    // gives the 16-bit mode PSMZ16S. A setting other than 32 or 24 ends up there.
    geometry.mDepthFormat = depth == 32 ? 0 : depth == 24 ? 1 : 10;
    uint32_t colourPsm = geometry.mColourFormat == 0   ? kGsPsmCt32
                         : geometry.mColourFormat == 1 ? kGsPsmCt24
                                                       : kGsPsmCt16;
    uint32_t colourPages = GsPagesForBuffer(uint32_t(width), uint32_t(height), colourPsm);
    uint32_t depthPsm = kGsPsmZ32 | geometry.mDepthFormat;
    uint32_t depthPages = GsPagesForBuffer(uint32_t(width), uint32_t(height), depthPsm);
    uint32_t log2Width = Log2Ceiling(uint32_t(width));
    uint32_t log2Height = Log2Ceiling(uint32_t(height));
    for (uint32_t i = 0; i < 2; ++i)
    {
        RendererFrame().mFrames[i] = {i * colourPages * kGsBlocksPerPageCount,
                                      RoundUp(uint32_t(width), 64) / 64,
                                      colourPsm,
                                      log2Width,
                                      log2Height,
                                      colourPages,
                                      width,
                                      height};
    }
    // A 24-bit depth buffer is described with the 32-bit format, as it is stored.
    uint32_t depthRecordPsm = geometry.mDepthFormat == 1 ? kGsPsmZ32 : depthPsm;
    RendererFrame().mDepth = {2 * colourPages * kGsBlocksPerPageCount,
                              RoundUp(uint32_t(width), 64) / 64,
                              depthRecordPsm,
                              log2Width,
                              log2Height,
                              depthPages,
                              width,
                              height};
    geometry.mVideoMode = uint32_t(mSettings.mVideoMode);
    geometry.mTargetWidth = width;
    geometry.mTargetHeight = height;
    geometry.mDisplayWidth = width;
    geometry.mDisplayHeight = height;
    geometry.mDisplayFormat = colourPsm;
}

// The answer depends on the parity of mDrawIndex, so a pointer kept while the index changes can
// name the other frame. With mDrawIndex 5, which 0 gives mFrames[1] and which 1 gives mFrames[0].
RenderTarget* HwRenderer::GetFrameBuffer(int which)
{
    uint32_t draw = RendererFrame().mState.mDrawIndex & 1;
    switch (which)
    {
        case 0:
            return &RendererFrame().mFrames[draw];
        case 1:
            return &RendererFrame().mFrames[draw ^ 1];
        case 2:
            return &RendererFrame().mDepth;
        default:
            return nullptr;
    }
}

RenderTarget* HwRenderer::CreateRenderTarget(const RenderTargetDescription& description)
{
    uint32_t psm;
    switch (description.mSurfaceFormat)
    {
        case 5:
        case 6:
            psm = kGsPsmCt32;
            break;
        case 13:
        case 14:
            psm = kGsPsmCt24;
            break;
        case 7:
        case 17:
            psm = kGsPsmCt16;
            break;
        default:
            return nullptr;
    }
    if (description.mWidth <= 0 || description.mHeight <= 0 || description.mWidth > 2048 || description.mHeight > 2048)
    {
        return nullptr;
    }
    // Rounding to 64 keeps width / 64 exact, and the record holds the rounded size: a request for
    // 100x50 yields a 128x64 target with logarithms 7 and 6.
    uint32_t width = RoundUp(uint32_t(description.mWidth), 64);
    uint32_t height = RoundUp(uint32_t(description.mHeight), 32);
    uint32_t start = GsMemory::AllocateRenderTarget(int(width), int(height), psm);
    if (start == kGsRenderTargetRefused)
    {
        return nullptr;
    }
    uint32_t pages = GsPagesForBuffer(width, height, psm);
    RenderTarget* target = new RenderTarget();
    *target = {start / kGsHeapAddressPerPage * kGsBlocksPerPageCount,
               width / 64,
               psm,
               Log2Ceiling(width),
               Log2Ceiling(height),
               pages,
               int32_t(width),
               int32_t(height)};
    return target;
}

void HwRenderer::DestroyRenderTarget(RenderTarget* target, int flags)
{
    if (!target)
    {
        return;
    }
    if (target->mOwnedPages)
    {
        // Targets stack in GS memory; one freed out of order stays stacked (its pages are lost until the targets
        // above it go) rather than letting the texture heaps grow over a live target.
        const GsHeap& targets = GsMemory::GetHeap(kGsHeapTargets);
        uint32_t end = (target->GetPage() + target->mOwnedPages) * kGsHeapAddressPerPage;
        // FreeRenderTarget is told a size and a format but no address, so this test has to prove
        // that the target is the last of the stack. A target at page 300 with 20 pages passes when
        // the heap's limit is at page 320.
        if (targets.mLimit == end)
        {
            GsMemory::FreeRenderTarget(target->mWidth, target->mHeight, target->mPixelFormat);
        }
        else
        {
            ReportUnder("Renderer", "A render target at page %u was freed before the targets above it",
                        target->GetPage());
        }
        // Zero marks the pages as given up, so a second call on a record that was kept (bit 0 of
        // flags clear) does not free them again.
        target->mOwnedPages = 0;
    }
    if (flags & 1)
    {
        delete target;
    }
}

int HwRenderer::SetRenderTarget(RenderTarget* target)
{
    if (target == mRenderTarget)
    {
        return 1;
    }
    mRenderTarget = target;
    const RenderTarget& selected = target ? *target : *GetFrameBuffer(0);
    RendererFrame().mGeometry.mTargetWidth = selected.mWidth;
    RendererFrame().mGeometry.mTargetHeight = selected.mHeight;
    // The draws' render state (written per draw, ProgramParameters.cpp) and the ZBUF of the set-up below follow the
    // new target's depth rule; the render-state block keeps the layer's own, which composed programs are made from.
    mDepthMasked = target && target != &RendererFrame().mFrames[0] && target != &RendererFrame().mFrames[1] ? 1 : 0;
    WriteGsSetup(selected, GetRenderStateBlock().mFrame & kGsFrameWriteNothing);
    DisplayListBuilder& builder = GetFrameBuilder();
    // Without an open display list nothing is queued here. With one, FLUSHA makes the VIF wait for
    // the running microprogram and the GIF transfers before it goes on to later list data.
    if (builder.mStart)
    {
        SendGsSetup();
        builder.EnsureCnt();
        builder.AppendWord(kVifFlusha);
    }
    SetViewportBounds(0, 0, selected.mWidth, selected.mHeight);
    int32_t mode = mCameraMode;
    // SetCamera returns at once for the mode already set, so the mode is first swapped for
    // kCameraRefresh. Otherwise the screen matrix would keep the size of the previous viewport.
    mCameraMode = kCameraRefresh;
    SetCamera(mode);
    return 1;
}

IntRect HwRenderer::GetRenderTargetRect() const
{
    if (mRenderTarget && mRenderTarget != &GetRendererContext().mInvalidTarget)
    {
        return {0, 0, mRenderTarget->mWidth, mRenderTarget->mHeight};
    }
    return {0, 0, mSettings.mWidth, mSettings.mHeight};
}
