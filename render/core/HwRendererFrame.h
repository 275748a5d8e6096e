#pragma once

#include "render/core/HwRenderer.h"

#include <bit>
#include <cstdint>

// The frame-cycle state the renderer's own files share (HwRenderer.cpp, HwRendererTargets.cpp): the frame state and
// geometry, the frame records, the GS set-up packet and the display lists. Held by the renderer context
// (RendererContext.h); nothing outside render/core includes it; other code reaches these through HwRenderer's
// accessors. Main thread and the handlers at delivery points only.

// The set-up packet: a GIF tag without end-of-packet, eight A+D writes, then an empty tag that ends the packet.
constexpr uint32_t kSetupRegisters = 8;
constexpr uint32_t kSetupQwords = 1 + kSetupRegisters + 1;

struct FrameGlobals
{
    FrameState mState;
    FrameGeometry mGeometry;
    RenderTarget mFrames[2];
    RenderTarget mDepth;
    alignas(16) uint64_t mGsSetup[2 * kSetupQwords];
    // XYOFFSET_1 and SCISSOR_1 of the current target, for screen-space passes.
    uint64_t mScreenXyoffset;
    uint64_t mScreenScissor;
    uint8_t* mLists[2];
    uint8_t* mListEnds[2];
    int mVblankHandler;
    int mVblankEndHandler;
    void (*mShutdownHooks[kMaxShutdownHooks])();
    uint32_t mShutdownHookCount;
};

inline uint32_t RoundUp(uint32_t value, uint32_t unit)
{
    return (value + unit - 1) / unit * unit;
}

// The smallest n with 2^n >= value, for every value: 0 for 0 and 1, 32 above 2^31.
inline uint32_t Log2Ceiling(uint32_t value)
{
    return value <= 1 ? 0 : uint32_t(std::bit_width(value - 1));
}
