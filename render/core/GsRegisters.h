#pragma once

#include <cstdint>

// The GS registers the renderer writes and the encodings of their fields, as the packet writers build them: A+D
// addresses of the general registers (drawing context 1 only), the privileged display registers, the GIF tag's fields
// and the bit fields of TEST, ALPHA, TEX0, TEX1, FRAME, ZBUF, SCISSOR and the display registers. Plain constants, no
// state; the storage formats (PSM) are the shared table's (host/gs/GsMemoryLayout.h).

// General registers, by their A+D address.
constexpr uint32_t kGsRegPrim = 0x00;
constexpr uint32_t kGsRegRgbaq = 0x01;
constexpr uint32_t kGsRegXyz2 = 0x05;
constexpr uint32_t kGsRegTex0 = 0x06;
constexpr uint32_t kGsRegClamp = 0x08;
constexpr uint32_t kGsRegTex1 = 0x14;
constexpr uint32_t kGsRegXyoffset = 0x18;
constexpr uint32_t kGsRegTexclut = 0x1C;
constexpr uint32_t kGsRegMiptbp1 = 0x34;
constexpr uint32_t kGsRegFogcol = 0x3D;
constexpr uint32_t kGsRegScissor = 0x40;
constexpr uint32_t kGsRegAlpha = 0x42;
constexpr uint32_t kGsRegDthe = 0x45;
constexpr uint32_t kGsRegColclamp = 0x46;
constexpr uint32_t kGsRegTest = 0x47;
constexpr uint32_t kGsRegFba = 0x4A;
constexpr uint32_t kGsRegFrame = 0x4C;
constexpr uint32_t kGsRegZbuf = 0x4E;
constexpr uint32_t kGsRegTrxpos = 0x51;
constexpr uint32_t kGsRegTrxdir = 0x53;

// Privileged registers, at their addresses.
constexpr uint32_t kGsPrivPmode = 0x12000000;
constexpr uint32_t kGsPrivSmode2 = 0x12000020;
constexpr uint32_t kGsPrivDispfb1 = 0x12000070;
constexpr uint32_t kGsPrivDisplay1 = 0x12000080;
constexpr uint32_t kGsPrivDispfb2 = 0x12000090;
constexpr uint32_t kGsPrivDisplay2 = 0x120000A0;
constexpr uint32_t kGsPrivBgcolor = 0x120000E0;

// PMODE: both read circuits on, blended with the fixed alpha 0x80. SMODE2: interlaced, field mode.
constexpr uint64_t kGsPmodeBothCircuitsHalf = 0x8063;
constexpr uint64_t kGsSmode2InterlacedField = 1;
// DISPFB: FBW at bit 9, PSM at bit 15; DBY = 1 reads one line lower.
constexpr uint32_t kGsDispfbWidthShift = 9;
constexpr uint32_t kGsDispfbFormatShift = 15;
constexpr uint64_t kGsDispfbSecondLine = uint64_t(1) << 43;
// DISPLAY: DX, DY, MAGH, DW, DH; the width is counted in video clocks, 2560 across the picture.
constexpr uint32_t kGsDisplayX = 636;
constexpr uint32_t kGsDisplayY = 50;
constexpr uint32_t kGsDisplayYShift = 12;
constexpr uint32_t kGsDisplayMaghShift = 23;
constexpr uint32_t kGsDisplayWidthShift = 32;
constexpr uint32_t kGsDisplayHeightShift = 44;
constexpr uint32_t kGsDisplayClocks = 2560;
constexpr uint32_t kGsDisplayMaxMagh = 15;

// GIF tag, low 64 bits: NLOOP (bits 0-14), EOP, PRE, PRIM, FLG, NREG; the high 64 bits list the registers.
constexpr uint64_t kGifTagEop = 0x8000;
constexpr uint32_t kGifTagPreShift = 46;
constexpr uint32_t kGifTagPrimShift = 47;
constexpr uint64_t kGifTagRegList = uint64_t(1) << 58; // FLG 1
constexpr uint32_t kGifTagNregShift = 60;
// The register descriptor A+D: each quadword is a data word and a register address.
constexpr uint64_t kGifRegAd = 0xE;

// A PACKED tag of nloop loops of nreg registers.
constexpr uint64_t GifTag(uint32_t nloop, uint32_t nreg, bool endOfPacket)
{
    return uint64_t(nloop) | (endOfPacket ? kGifTagEop : 0) | uint64_t(nreg & 0xF) << kGifTagNregShift;
}

// A PACKED tag that also sets PRIM (PRE).
constexpr uint64_t GifTagWithPrim(uint32_t nloop, uint32_t nreg, bool endOfPacket, uint32_t prim)
{
    return GifTag(nloop, nreg, endOfPacket) | uint64_t(1) << kGifTagPreShift | uint64_t(prim) << kGifTagPrimShift;
}

// PRIM: the primitive type and its shading, texture, fog and blending flags.
constexpr uint64_t kGsPrimitiveLine = 1;
constexpr uint64_t kGsPrimitiveLineStrip = 2;
constexpr uint64_t kGsPrimitiveTriangleFan = 5;
constexpr uint64_t kGsPrimitiveSprite = 6;
constexpr uint64_t kGsPrimIip = 0x08;
constexpr uint64_t kGsPrimTme = 0x10;
constexpr uint64_t kGsPrimFge = 0x20;
constexpr uint64_t kGsPrimAbe = 0x40;

// Primitive coordinates: 12.4 fixed point in a 4096 x 4096 space, each frame centred in it.
constexpr uint32_t kGsPrimitiveSpace = 4096;
constexpr uint32_t kGsCoordinateShift = 4;

// TEST: alpha test enable, method and reference, depth test enable and method.
constexpr uint32_t kGsTestAte = 1;
constexpr uint32_t kGsTestAtstShift = 1;
constexpr uint32_t kGsTestArefShift = 4;
constexpr uint32_t kGsTestZte = uint32_t(1) << 16;
constexpr uint32_t kGsTestZtstShift = 17;
constexpr uint32_t kGsTestZtstMask = uint32_t(3) << kGsTestZtstShift;
enum GsAlphaTest : uint32_t
{
    kGsAlphaNever = 0,
    kGsAlphaAlways = 1,
    kGsAlphaLess = 2,
    kGsAlphaLessEqual = 3,
    kGsAlphaEqual = 4,
    kGsAlphaGreaterEqual = 5,
    kGsAlphaGreater = 6,
    kGsAlphaNotEqual = 7,
};
enum GsDepthTest : uint32_t
{
    kGsDepthNever = 0,
    kGsDepthAlways = 1,
    kGsDepthGreaterEqual = 2,
    kGsDepthGreater = 3,
};
// The depth test on and always passing, nothing else tested.
constexpr uint32_t kGsTestDepthAlways = kGsTestZte | kGsDepthAlways << kGsTestZtstShift;

// ALPHA: the selectors A, B, C, D (two bits each) and FIX (0x80 = 1.0). A, B, D: 0 source colour, 1 destination
// colour, 2 zero; C: 0 source alpha, 1 destination alpha, 2 FIX.
constexpr uint32_t kGsBlendSource = 0;
constexpr uint32_t kGsBlendDestination = 1;
constexpr uint32_t kGsBlendZero = 2;
constexpr uint32_t kGsBlendFix = 2;
constexpr uint32_t kGsAlphaFixOne = 0x80;

// TEX0: the block address TBP0, TBW (in 64-pixel units), PSM, the log2 sizes TW and TH, TCC (use the texture's
// alpha), TFX (the texture function), the palette's block address CBP and CLD (load the palette).
constexpr uint64_t kGsTex0BlockMask = 0x3FFF;
constexpr uint32_t kGsTex0WidthShift = 14;
constexpr uint32_t kGsTex0FormatShift = 20;
constexpr uint32_t kGsTex0Log2WidthShift = 26;
constexpr uint32_t kGsTex0Log2HeightShift = 30;
constexpr uint32_t kGsTex0PaletteShift = 37;
constexpr uint64_t kGsTex0LoadClut = uint64_t(1) << 61;
constexpr uint32_t kGsTex0TccShift = 34;
constexpr uint32_t kGsTex0TfxShift = 35;
constexpr uint64_t kGsTex0TccTfxMask = uint64_t(7) << kGsTex0TccShift;
constexpr uint32_t kGsTfxModulate = 0;
constexpr uint32_t kGsTfxHighlight = 2;

// TEX1 low word: MMAG (bit 5) and MMIN (bits 6-8) are the filter bits.
constexpr uint32_t kGsTex1FilterMask = 0x1E0;
constexpr uint32_t kGsTex1MagLinear = 0x020;
constexpr uint32_t kGsTex1MinShift = 6;
enum GsMinFilter : uint32_t
{
    kGsMinNearest = 0,
    kGsMinLinear = 1,
    kGsMinNearestMipNearest = 2,
    kGsMinLinearMipNearest = 4,
};

// FRAME: FBW at bit 16, PSM at bit 24, the write mask FBMSK in the upper 32 bits (a set bit keeps the frame's bit).
constexpr uint32_t kGsFrameWidthShift = 16;
constexpr uint32_t kGsFrameFormatShift = 24;
constexpr uint32_t kGsFrameMaskShift = 32;
constexpr uint64_t kGsFrameMaskHalf = uint64_t(0xFFFFFFFF) << kGsFrameMaskShift;
// The colour-write masks in their 32-bit form, which the GS also applies to 16-bit frames by their packed bits
// (alpha bit 31, colour bits 3-7, 11-15, 19-23).
constexpr uint64_t kGsFrameWriteNothing = kGsFrameMaskHalf;
constexpr uint64_t kGsFrameWriteColourOnly = uint64_t(0xFF000000) << kGsFrameMaskShift;
constexpr uint64_t kGsFrameWriteAlphaOnly = uint64_t(0x00FFFFFF) << kGsFrameMaskShift;

// ZBUF: PSM at bit 24, ZMSK (no depth write) at bit 32.
constexpr uint32_t kGsZbufFormatShift = 24;
constexpr uint64_t kGsZbufNoWrite = uint64_t(1) << 32;

// SCISSOR: four 11-bit fields, the last column and row included.
constexpr uint32_t kGsScissorFieldMask = 0x7FF;
constexpr uint64_t GsScissor(int32_t x0, int32_t x1, int32_t y0, int32_t y1)
{
    return uint64_t(uint32_t(x0) & kGsScissorFieldMask) | uint64_t(uint32_t(x1) & kGsScissorFieldMask) << 16 |
           uint64_t(uint32_t(y0) & kGsScissorFieldMask) << 32 | uint64_t(uint32_t(y1) & kGsScissorFieldMask) << 48;
}
