#pragma once

#include "render/core/DisplayListBuilder.h"
#include "render/core/HwRenderer.h"

#include <cstdint>

// Where the renderer's hot state lies in the scratchpad: after the packet area that the scratchpad stack hands out,
// the renderer object, the VU1 constant block, the render-state block and the frame's display-list builder, each on
// a quadword. The offsets follow from the records' sizes on this host.

struct alignas(16) RenderStateBlock
{
    // ALPHA_1 selectors (low byte) and FIX (high byte).
    uint16_t mAlpha;
    // Bit 0 clamp in u, bit 2 clamp in v.
    uint8_t mClamp;
    uint8_t mUnused0;
    uint32_t mFogColour;
    uint64_t mFrame;
    uint64_t mTex0;
    uint32_t mTex1;
    uint32_t mTest;
    uint8_t mUnused1[8];
    uint32_t mZbufLow;
    // Bit 0 ZMSK; bits 4-15 the mip bias K.
    uint32_t mZbufHigh;
};
static_assert(sizeof(RenderStateBlock) == 48, "the render-state block is three quadwords");

constexpr uint32_t kVuConstantQwords = 28;

struct alignas(16) VuConstantBlock
{
    uint32_t mWords[kVuConstantQwords][4];
};

// The four records, in the scratchpad.
HwRenderer* GetScratchpadRenderer();
VuConstantBlock& GetVuConstantBlock();
RenderStateBlock& GetRenderStateBlock();
DisplayListBuilder& GetScratchpadFrameBuilder();
