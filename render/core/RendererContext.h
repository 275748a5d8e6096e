#pragma once

#include "render/core/GsMemory.h"
#include "render/core/HwPalette.h"
#include "render/core/HwRenderer.h"
#include "render/core/HwRendererFrame.h"
#include "render/core/MicroprogramCacheState.h"
#include "render/core/PrimitiveBatchState.h"
#include "render/core/VuBufferState.h"

#include <cstdint>

// The renderer context's state beside the HwRenderer record in the scratchpad, in one place: the frame cycle, the
// vertical-blank measurement, the VIF1 completion handler, GS memory and the standard palettes in it, the
// microprogram cache, the VU1 output buffers' contents, the array-drawing batch and the fast-path switches. One
// instance, constant-initialised (so it is whole before any static constructor runs), reached through
// GetRendererContext. The services above render/core never see it: they call HwRenderer and the narrow headers. Main
// thread and the handlers at delivery points only.

// Vertical blanks timed at start-up to learn the blank's length in lines.
constexpr int32_t kVblankSamples = 9;

class ProgramTable;

struct GsMemoryState
{
    GsHeap mHeaps[kGsHeapCount];
    bool mStarted;
    HwTexture* mUseList;
    uint32_t mUploads;
    uint64_t mUploadedBytes;
};

struct RendererContext
{
    FrameGlobals mFrame{};
    // What the current target is set to before the first SetRenderTarget, so that it never equals the one asked for.
    RenderTarget mInvalidTarget{};

    // Set while start-up waits for a blank through a handler of its own; then the line timer at each of the first
    // blanks (the index runs to kVblankSamples, where measuring stops).
    volatile uint8_t mTemporaryVblank{};
    uint8_t mVblankSamples[kVblankSamples]{};
    volatile int32_t mVblankSampleIndex = kVblankSamples;

    // Called when a VIF1 DMA transfer completes.
    void (*mVif1Handler)(void*){};
    void* mVif1Context{};

    MicroprogramCacheState mMicroprograms{};
    // The cache's programs by key; made on first use, freed by MicroprogramCache::Reset. Raw because the context is
    // constant-initialised and lives past the heap's tests for leaks: the owner is Reset, not the context.
    ProgramTable* mPrograms{};
    // Programs removed from the cache since start: a holder of a program compares it to know its pointer is stale.
    uint32_t mProgramRemovals{};
    // The fused VU1 modules (one module for a common pair); off for the differential tests.
    bool mFusedModules = true;

    // What each VU1 output buffer holds after the passes composed so far; the composers exchange the two at every
    // pass.
    VuBufferState mVuBuffers[2] = {{0, Matrix4x4::Identity, 0}, {0, Matrix4x4::Identity, 0}};
    uint8_t mCurrentVuBuffer{};

    PrimitiveBatchState mBatch{};
    ReusedComposition mReuse{};
    // Whole runs of positions and normals of a draw without indices go with one copy.
    bool mBulkCopy = true;
    // An array draw whose composition would read what the one before read takes that one's program.
    bool mProgramReuse = true;

    GsMemoryState mGsMemory{};
    HwPalette* mStandardPalettes[size_t(StandardPalette::Count)]{};
};

RendererContext& GetRendererContext();

inline FrameGlobals& RendererFrame()
{
    return GetRendererContext().mFrame;
}

inline MicroprogramCacheState& RendererMicroprograms()
{
    return GetRendererContext().mMicroprograms;
}
