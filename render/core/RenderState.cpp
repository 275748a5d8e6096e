/*
 * Turns a material layer into the GS register values of the render-state block and the matching
 * flags of the renderer. ApplyBlendMode drives it: it copies the layer, settles fog first, because
 * the fog outcome can change the blend equation, then takes the blend word and its flags from
 * GetBlendModeState and merges them with the layer's masks and tests. Fields shared with other
 * writers are changed by mask and OR, so the frame address, the texture address and the mip bias
 * survive. A few modes override the stored copy of the layer, and this has to happen before the
 * depth values are encoded.
 */
#include "render/core/RenderState.h"

#include "render/core/GsRegisters.h"
#include "render/core/HwRenderer.h"
#include "render/core/RendererScratchpad.h"

namespace
{
// (A - B) x C + D, with FIX.
constexpr uint16_t AlphaWord(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t fix = 0)
{
    // Two bits for each selector, from A in bits 0-1 up to D in bits 6-7, and FIX in the high
    // byte. With the GS encoding (source 0, destination 1) kAlphaBlend is 0 | 1 << 2 | 0 << 4 | 1
    // << 6 = 0x44.
    return uint16_t(a | b << 2 | c << 4 | d << 6 | fix << 8);
}

// The GS uses the same codes for colours in A, B and D and for alphas in C, so kCs equals kAs and
// kCd equals kAd; the two sets of names only keep the equations below readable.
constexpr uint32_t kCs = kGsBlendSource;
constexpr uint32_t kCd = kGsBlendDestination;
constexpr uint32_t kZero = kGsBlendZero;
constexpr uint32_t kAs = kGsBlendSource;
constexpr uint32_t kAd = kGsBlendDestination;
constexpr uint32_t kFix = kGsBlendFix;

constexpr uint16_t kAlphaBlend = AlphaWord(kCs, kCd, kAs, kCd);                        // (Cs - Cd) As + Cd
constexpr uint16_t kAlphaSource = AlphaWord(kCs, kZero, kFix, kZero, kGsAlphaFixOne);  // Cs
constexpr uint16_t kAlphaModulate = AlphaWord(kCd, kZero, kAs, kZero);                 // Cd As
constexpr uint16_t kAlphaAdd = AlphaWord(kCs, kZero, kAs, kCd);                        // Cs As + Cd
constexpr uint16_t kAlphaAddOpaque = AlphaWord(kCs, kZero, kFix, kCd, kGsAlphaFixOne); // Cs + Cd
constexpr uint16_t kAlphaSub = AlphaWord(kZero, kCs, kAs, kCd);                        // Cd - Cs As
constexpr uint16_t kAlphaSubOpaque = AlphaWord(kZero, kCs, kFix, kCd, kGsAlphaFixOne); // Cd - Cs
constexpr uint16_t kAlphaInverseModulate = AlphaWord(kZero, kCd, kAs, kCd);            // Cd (1 - As)
// A and B are both zero, so the product vanishes whatever FIX is and the destination colour comes
// through.
constexpr uint16_t kAlphaKeep = AlphaWord(kZero, kZero, kFix, kCd);                    // Cd
constexpr uint16_t kAlphaMaskedBlend = AlphaWord(kCs, kCd, kAd, kCd);                  // (Cs - Cd) Ad + Cd
constexpr uint16_t kAlphaMaskedAdd = AlphaWord(kCs, kZero, kAd, kCd);                  // Cs Ad + Cd
constexpr uint16_t kAlphaMaskedSub = AlphaWord(kZero, kCs, kAd, kCd);                  // Cd - Cs Ad

// Fog colours that leave a mode's result as it would be unfogged: a separate fog pass adds the real fog colour.
constexpr uint32_t kFogToWhiteClear = 0x00FFFFFF;
constexpr uint32_t kFogToWhite = 0xFFFFFFFF;
// A 2x multiply doubles the colour, so its neutral value is half intensity rather than white.
constexpr uint32_t kFogToOne2x = 0xFF808080;
constexpr uint32_t kFogToBlack = 0xFF000000;

// The ALPHA word of a blend mode, and the flags it sets, for a layer that is (translucent) or is not.
struct BlendModeState
{
    uint16_t mAlpha;
    // The texture's alpha is ignored when the layer's alpha compare is "always" (modes 0, 3, 4 and those outside the
    // table, translucent only).
    bool mColourOnlyWhenAlwaysPasses;
    bool mDoubleColour;
    bool mHighlight;
    bool mDestinationAlpha;
    // Only the frame's alpha is written.
    bool mAlphaOnly;
};

// The GS alpha test of a layer's alpha compare; anything unknown always passes.
uint32_t AlphaTestOf(int32_t compare)
{
    switch (compare)
    {
        case kCompareNever:
            return kGsAlphaNever;
        case kCompareLess:
            return kGsAlphaLess;
        case kCompareEqual:
            return kGsAlphaEqual;
        case kCompareLessEqual:
            return kGsAlphaLessEqual;
        case kCompareGreater:
            return kGsAlphaGreater;
        case kCompareNotEqual:
            return kGsAlphaNotEqual;
        case kCompareGreaterEqual:
            return kGsAlphaGreaterEqual;
        default:
            return kGsAlphaAlways;
    }
}

// Depth is stored reversed (near is large), so "less" becomes GREATER.
uint32_t DepthTestOf(int32_t compare)
{
    switch (compare)
    {
        case kCompareNever:
            return kGsDepthNever;
        case kCompareLess:
            return kGsDepthGreater;
        case kCompareLessEqual:
            return kGsDepthGreaterEqual;
        // The GS has no depth test for equal, not equal, greater or greater-or-equal in reversed
        // depth, so those compares pass here along with unknown values.
        default:
            return kGsDepthAlways;
    }
}

// Gives the MMAG and MMIN bits of TEX1. Modes 0 and 1 leave MMAG clear, which magnifies with the
// nearest texel; modes 3 to 6 share one setting; a value outside 0-6 clears both fields.
uint32_t FilterBitsOf(int32_t filterMode)
{
    switch (filterMode)
    {
        case 0:
            return kGsMinNearest << kGsTex1MinShift;
        case 1:
            return kGsMinNearestMipNearest << kGsTex1MinShift;
        case 2:
            return kGsTex1MagLinear | kGsMinLinear << kGsTex1MinShift;
        case 3:
        case 4:
        case 5:
        case 6:
            return kGsTex1MagLinear | kGsMinLinearMipNearest << kGsTex1MinShift;
        default:
            return 0;
    }
}

// The fog a mode allows and the colour it fades toward; modes outside the table change nothing.
void ApplyModeFog(int32_t mode, bool& fog, bool& fogByColour, uint32_t& fogColour)
{
    switch (mode)
    {
        case kBlendWrite:
        case kBlendAlphaBlend:
        case kBlendMaskedWrite:
            fogColour = kFogToWhiteClear;
            break;
        case kBlendMul:
        case kBlendLightMapColor:
            fogColour = kFogToWhite;
            break;
        case kBlendMul2x:
        case kBlendLightMapColor2x:
            fogColour = kFogToOne2x;
            break;
        case kBlendAdd:
        case kBlendSub:
        case kBlendAlphaAdd:
        case kBlendAlphaSub:
        case kBlendMaskedAdd:
        case kBlendMaskedSub:
            fogColour = kFogToBlack;
            break;
        // Ordinary fog is turned off for these modes and fogByColour is raised in its place. For
        // the two modes without 2x, GetBlendModeState then picks Cd (1 - As) even when the layer
        // is opaque.
        case kBlendAlphaMul:
        case kBlendLightMapIntensity:
            fogByColour = true;
            fog = false;
            fogColour = kFogToWhite;
            break;
        case kBlendAlphaMul2x:
        case kBlendLightMapIntensity2x:
            fogByColour = true;
            fog = false;
            fogColour = kFogToOne2x;
            break;
        // The fog colour is not written here, so the block keeps the one an earlier layer left,
        // while mFogActive becomes 0.
        case kBlendUnnamed10:
        case kBlendWriteMask:
        case kBlendGlow:
        case kBlendProjectiveShadow:
            fog = false;
            break;
        default:
            break;
    }
}
// Depends on the layer only through translucent, and on fog only through fogByColour, which must
// therefore be final. Flags a case doesn't set stay false from the zero initialisation.
BlendModeState GetBlendModeState(int32_t blendMode, bool translucent, bool fogByColour)
{
    BlendModeState state = {};
    switch (blendMode)
    {
        case kBlendMul:
        case kBlendLightMapColor:
            state.mAlpha = kAlphaModulate;
            break;
        case kBlendMul2x:
        case kBlendLightMapColor2x:
            state.mAlpha = kAlphaModulate;
            state.mDoubleColour = true;
            break;
        case kBlendAdd:
            state.mAlpha = translucent ? kAlphaAdd : kAlphaAddOpaque;
            state.mColourOnlyWhenAlwaysPasses = translucent;
            break;
        case kBlendSub:
            state.mAlpha = translucent ? kAlphaSub : kAlphaSubOpaque;
            state.mColourOnlyWhenAlwaysPasses = translucent;
            break;
        case kBlendAlphaBlend:
            state.mAlpha = kAlphaBlend;
            break;
        case kBlendAlphaMul:
        case kBlendLightMapIntensity:
            state.mAlpha = fogByColour || translucent ? kAlphaInverseModulate : kAlphaModulate;
            state.mHighlight = blendMode == kBlendLightMapIntensity;
            break;
        case kBlendAlphaMul2x:
        case kBlendLightMapIntensity2x:
            state.mAlpha = kAlphaModulate;
            state.mDoubleColour = true;
            state.mHighlight = blendMode == kBlendLightMapIntensity2x;
            break;
        case kBlendAlphaAdd:
            state.mAlpha = kAlphaAdd;
            break;
        case kBlendAlphaSub:
            state.mAlpha = kAlphaSub;
            break;
        case kBlendUnnamed10:
            state.mAlpha = kAlphaInverseModulate;
            break;
        case kBlendWriteMask:
            state.mAlpha = kAlphaKeep;
            state.mAlphaOnly = true;
            break;
        case kBlendMaskedWrite:
            state.mAlpha = kAlphaMaskedBlend;
            break;
        case kBlendMaskedAdd:
            state.mAlpha = kAlphaMaskedAdd;
            state.mDestinationAlpha = true;
            break;
        case kBlendMaskedSub:
            state.mAlpha = kAlphaMaskedSub;
            state.mDestinationAlpha = true;
            break;
        case kBlendGlow:
            state.mAlpha = kAlphaSource;
            state.mAlphaOnly = true;
            break;
        case kBlendProjectiveShadow:
            state.mAlpha = kAlphaSource;
            break;
        default:
            // Write, the bump modes and every value outside the table.
            state.mAlpha = translucent ? kAlphaBlend : kAlphaSource;
            state.mColourOnlyWhenAlwaysPasses = translucent;
            break;
    }
    return state;
}
} // namespace

void HwRenderer::ResetRenderStateBlock()
{
    RenderStateBlock& state = GetRenderStateBlock();
    state.mTex1 = kRenderStateTex1Reset;
    // Keeps the depth write mask in bit 0 and drops everything above it, which sets the mip bias
    // in bits 4-15 to zero.
    state.mZbufHigh &= kRenderStateZbufNoWrite;
}

void HwRenderer::ApplyBlendMode(const HwLayer& layer)
{
    // The overrides further down change this stored copy and never the caller's layer.
    mLayer = layer;
    HwLayer& current = mLayer;
    RenderStateBlock& state = GetRenderStateBlock();

    bool fog = current.mNoFog == 0 && mFogMode != 0 && mFogSuppressed == 0;
    bool fogByColour = false;
    if (fog)
    {
        ApplyModeFog(current.mBlendMode, fog, fogByColour, state.mFogColour);
    }
    mFogActive = fog ? 1 : 0;
    mFogByColour = fogByColour ? 1 : 0;

    // An alpha of 255 without distance fade counts as opaque; 254, or any fade, selects the
    // translucent equations.
    bool translucent = current.mAlphaValue < 255 || current.mDistanceFade != 0;
    BlendModeState mode = GetBlendModeState(current.mBlendMode, translucent, fogByColour);
    // An untextured pass never has a texture alpha to use.
    bool colourOnly =
        current.mTextured == 0 || (mode.mColourOnlyWhenAlwaysPasses && current.mAlphaCompare == kCompareAlways);
    // A set FBMSK bit protects that bit of the frame buffer, so masks combine by OR: the
    // alpha-only mask below adds protection and never lifts what the layer already asked for.
    uint64_t frameMask =
        current.mAlphaWrite ? GetColourWriteMask(ColourWrite::All) : GetColourWriteMask(ColourWrite::ColourOnly);
    if (mode.mAlphaOnly)
    {
        frameMask |= GetColourWriteMask(ColourWrite::AlphaOnly);
    }
    // Only the mask half is replaced; page, width and format belong to the frame cycle.
    state.mFrame = (state.mFrame & ~kGsFrameMaskHalf) | frameMask;
    state.mAlpha = mode.mAlpha;
    if (current.mBlendMode == kBlendAlphaMul2x || current.mBlendMode == kBlendLightMapIntensity2x)
    {
        current.mAlphaValue = 255;
        current.mDistanceFade = 0;
    }
    else if (current.mBlendMode == kBlendProjectiveShadow)
    {
        // Must come before ZBUF and TEST are built below, as both read these two fields from the
        // stored layer.
        current.mDepthCompare = kCompareAlways;
        current.mDepthWrite = 0;
    }
    // The mode alone is not enough: every other lighting mode falls back to modulate.
    bool highlight = mode.mHighlight && current.mLightingMode == kLightingFastOmniPrelit;
    mColourOnly = colourOnly ? 1 : 0;
    mDoubleColour = mode.mDoubleColour ? 1 : 0;
    mHighlight = highlight ? 1 : 0;
    mDestinationAlpha = mode.mDestinationAlpha ? 1 : 0;

    // With TCC at 0 the GS takes alpha from the vertex and ignores the texture's. An additive
    // layer with alpha 128 and compare "always" is translucent, so it blends with Cs As + Cd and
    // TCC 0; with any other compare TCC is 1, because the alpha test needs the texture's alpha.
    uint64_t tccTfx = uint64_t(colourOnly ? 0 : 1) << kGsTex0TccShift |
                      uint64_t(highlight ? kGsTfxHighlight : kGsTfxModulate) << kGsTex0TfxShift;
    state.mTex0 = (state.mTex0 & ~kGsTex0TccTfxMask) | tccTfx;
    state.mZbufHigh =
        (state.mZbufHigh & ~kRenderStateZbufNoWrite) | (current.mDepthWrite ? 0 : kRenderStateZbufNoWrite);

    uint32_t alphaTest = AlphaTestOf(current.mAlphaCompare);
    // The whole word is rebuilt, so no bit of the previous pass stays. The reference is halved
    // because GS alpha counts 128 as one: 255 becomes 127 and 128 becomes 64. Depth testing is
    // enabled even for "always", which is expressed by ZTST instead; the alpha test is enabled
    // only when it can reject something.
    state.mTest = (alphaTest != kGsAlphaAlways ? kGsTestAte : 0) | alphaTest << kGsTestAtstShift |
                  uint32_t(current.mAlphaReference / 2) << kGsTestArefShift | kGsTestZte |
                  DepthTestOf(current.mDepthCompare) << kGsTestZtstShift;

    if (current.mTextured == 0)
    {
        // Clamp and filter keep the values of the last textured layer, since an untextured pass
        // samples nothing.
        return;
    }
    state.mClamp =
        uint8_t((current.mClampU != 0 ? kRenderStateClampU : 0) | (current.mClampV != 0 ? kRenderStateClampV : 0));
    state.mTex1 = (state.mTex1 & ~kGsTex1FilterMask) | FilterBitsOf(current.mFilterMode);
}
