#pragma once

#include <cstdint>

// The render-state block: the GS register values of the current pass, which packet writers copy into their packets
// (three quadwords, read by the RENDERSTATE module as words 0-11 in this order). HwRenderer::ApplyBlendMode turns the
// current layer into it; the frame cycle writes FRAME_1 and ZBUF_1's low word, the texture code TEX0_1's texture
// fields, TEX1's mip bias and the MIPTBP1 words. It lives in the scratchpad for the whole run. Main thread only.
struct alignas(16) RenderStateBlock
{
    // ALPHA_1 selectors (low byte: A in bits 0-1, B, C, D) and FIX (high byte).
    uint16_t mAlpha;
    // Bit 0 clamp in u, bit 2 clamp in v.
    uint8_t mClamp;
    // TEXCLUT to the RENDERSTATE module; not written by the blend state.
    uint8_t mTexclut;
    // 0xAARRGGBB: the colour fogged pixels of the current blend mode fade toward.
    uint32_t mFogColour;
    // Page, width and format; the write mask FBMSK in the upper 32 bits.
    uint64_t mFrame;
    // The blend state owns TCC (bit 34) and TFX (bits 35-36).
    uint64_t mTex0;
    // LCM, MXL, MMAG (bit 5), MMIN (bits 6-8), L.
    uint32_t mTex1;
    uint32_t mTest;
    // MIPTBP1 to the RENDERSTATE module.
    uint32_t mMiptbp1[2];
    // Depth page | depth format << 24.
    uint32_t mZbufLow;
    // Bit 0 ZMSK; bits 4-15 TEX1's mip bias K, which the TEX1 writer moves to bits 32-43.
    uint32_t mZbufHigh;
};
static_assert(sizeof(RenderStateBlock) == 48, "the render-state block is three quadwords");

constexpr uint8_t kRenderStateClampU = 0x01;
constexpr uint8_t kRenderStateClampV = 0x04;
constexpr uint32_t kRenderStateZbufNoWrite = 0x1;
// TEX1 after a reset: MXL 6, MMAG linear, MMIN linear with nearest mip.
constexpr uint32_t kRenderStateTex1Reset = 312;
