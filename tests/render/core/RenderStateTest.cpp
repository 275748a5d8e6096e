#include "tests/render/core/RendererTestSupport.h"

#include "render/core/GsRegisters.h"
#include "render/core/RendererScratchpad.h"

#include <cstdint>

namespace
{
constexpr uint64_t kWriteAll = 0;
constexpr uint64_t kColourOnlyMask = uint64_t(0xFF000000) << 32;
constexpr uint64_t kAlphaOnlyMask = uint64_t(0x00FFFFFF) << 32;
// A fog colour no mode sets: a mode that leaves the word alone leaves this.
constexpr uint32_t kUntouchedFog = 0x12345678;

// A textured, opaque layer that tests nothing and keeps the highlight function (lighting mode 3).
HwLayer OpaqueLayer(int32_t mode)
{
    HwLayer layer;
    layer.mBlendMode = mode;
    layer.mTextured = 1;
    layer.mLightingMode = kLightingFastOmniPrelit;
    return layer;
}

uint32_t Tcc(const RenderStateBlock& state)
{
    return uint32_t(state.mTex0 >> 34) & 1;
}

uint32_t Tfx(const RenderStateBlock& state)
{
    return uint32_t(state.mTex0 >> 35) & 3;
}

class RenderStateTest : public RendererTest
{
protected:
    void SetUp() override { ASSERT_EQ(HwRenderer::Get()->Init(SmallDisplay()), 1); }

    // Applies the layer on a block whose fog colour is the sentinel.
    static RenderStateBlock& Apply(const HwLayer& layer)
    {
        RenderStateBlock& state = GetRenderStateBlock();
        state.mFogColour = kUntouchedFog;
        HwRenderer::Get()->ApplyBlendMode(layer);
        return state;
    }
};
} // namespace

// Every value 0-25 with fog on, opaque: the ALPHA word, the frame mask, the flags and the fog the mode leaves.
TEST_F(RenderStateTest, EveryBlendModeGivesItsAlphaWordFlagsAndFog)
{
    struct Case
    {
        int32_t mode;
        uint16_t alpha;
        uint64_t frameMask;
        bool doubleColour;
        bool highlight;
        bool destinationAlpha;
        bool fogActive;
        bool fogByColour;
        uint32_t fogColour;
    };
    const Case cases[] = {
        {0, 0x80A8, kWriteAll, false, false, false, true, false, 0x00FFFFFF},
        {1, 0x0089, kWriteAll, false, false, false, true, false, 0xFFFFFFFF},
        {2, 0x0089, kWriteAll, true, false, false, true, false, 0xFF808080},
        {3, 0x8068, kWriteAll, false, false, false, true, false, 0xFF000000},
        {4, 0x8062, kWriteAll, false, false, false, true, false, 0xFF000000},
        {5, 0x0044, kWriteAll, false, false, false, true, false, 0x00FFFFFF},
        // Fogged by colour: the inverse modulation.
        {6, 0x0046, kWriteAll, false, false, false, false, true, 0xFFFFFFFF},
        {7, 0x0089, kWriteAll, true, false, false, false, true, 0xFF808080},
        {8, 0x0048, kWriteAll, false, false, false, true, false, 0xFF000000},
        {9, 0x0042, kWriteAll, false, false, false, true, false, 0xFF000000},
        {10, 0x0046, kWriteAll, false, false, false, false, false, kUntouchedFog},
        {11, 0x006A, kAlphaOnlyMask, false, false, false, false, false, kUntouchedFog},
        {12, 0x0054, kWriteAll, false, false, false, true, false, 0x00FFFFFF},
        {13, 0x0058, kWriteAll, false, false, true, true, false, 0xFF000000},
        {14, 0x0052, kWriteAll, false, false, true, true, false, 0xFF000000},
        {15, 0x0089, kWriteAll, false, false, false, true, false, 0xFFFFFFFF},
        {16, 0x0089, kWriteAll, true, false, false, true, false, 0xFF808080},
        {17, 0x0046, kWriteAll, false, true, false, false, true, 0xFFFFFFFF},
        {18, 0x0089, kWriteAll, true, true, false, false, true, 0xFF808080},
        {19, 0x80A8, kAlphaOnlyMask, false, false, false, false, false, kUntouchedFog},
        {20, 0x80A8, kWriteAll, false, false, false, true, false, kUntouchedFog},
        {21, 0x80A8, kWriteAll, false, false, false, true, false, kUntouchedFog},
        {22, 0x80A8, kWriteAll, false, false, false, true, false, kUntouchedFog},
        {23, 0x80A8, kWriteAll, false, false, false, false, false, kUntouchedFog},
        // Outside the table: drawn as a write, fog left as it is.
        {24, 0x80A8, kWriteAll, false, false, false, true, false, kUntouchedFog},
        {25, 0x80A8, kWriteAll, false, false, false, true, false, kUntouchedFog},
    };
    HwRenderer* renderer = HwRenderer::Get();
    renderer->SetFog(257, 0xFF102030, 10.0f, 100.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        const RenderStateBlock& state = Apply(OpaqueLayer(c.mode));
        EXPECT_EQ(state.mAlpha, c.alpha);
        EXPECT_EQ(state.mFrame & ~uint64_t(0xFFFFFFFF), c.frameMask);
        EXPECT_EQ(renderer->IsDoubleColour(), c.doubleColour);
        EXPECT_EQ(renderer->IsHighlight(), c.highlight);
        EXPECT_EQ(Tfx(state), c.highlight ? 2u : 0u);
        EXPECT_EQ(renderer->IsDestinationAlpha(), c.destinationAlpha);
        EXPECT_EQ(renderer->IsFogActive(), c.fogActive);
        EXPECT_EQ(renderer->IsFogByColour(), c.fogByColour);
        EXPECT_EQ(state.mFogColour, c.fogColour);
        // Opaque and textured: the texture's alpha is used.
        EXPECT_FALSE(renderer->IsColourOnly());
        EXPECT_EQ(Tcc(state), 1u);
    }
}

// Below full alpha, or with a distance fade, the write-like modes blend; the texture's alpha is then ignored unless
// an alpha test needs it, and an untextured layer never has one.
TEST_F(RenderStateTest, TranslucentLayersBlendAndDropTheTextureAlphaOnlyWithoutAnAlphaTest)
{
    struct Case
    {
        int32_t mode;
        uint8_t alphaValue;
        int32_t distanceFade;
        int32_t alphaCompare;
        uint8_t textured;
        uint16_t alpha;
        bool colourOnly;
    };
    const Case cases[] = {
        {0, 255, 0, kCompareAlways, 1, 0x80A8, false},
        {0, 254, 0, kCompareAlways, 1, 0x0044, true},
        {0, 255, 1, kCompareAlways, 1, 0x0044, true},
        {0, 254, 0, kCompareGreater, 1, 0x0044, false},
        {0, 254, 0, kCompareGreater, 0, 0x0044, true},
        {3, 128, 0, kCompareAlways, 1, 0x0048, true},
        {3, 128, 0, kCompareLess, 1, 0x0048, false},
        {4, 128, 0, kCompareAlways, 1, 0x0042, true},
        {24, 128, 0, kCompareAlways, 1, 0x0044, true},
        {25, 255, 3, kCompareAlways, 1, 0x0044, true},
        // Modes without a translucent variant keep their word and the texture's alpha.
        {5, 128, 0, kCompareAlways, 1, 0x0044, false},
        {8, 128, 0, kCompareAlways, 1, 0x0048, false},
        {6, 128, 0, kCompareAlways, 1, 0x0046, false},
        {6, 255, 0, kCompareAlways, 1, 0x0089, false},
        {1, 128, 0, kCompareAlways, 0, 0x0089, true},
    };
    HwRenderer* renderer = HwRenderer::Get();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " alpha " << int(c.alphaValue) << " fade "
                                        << c.distanceFade << " compare " << c.alphaCompare << " textured "
                                        << int(c.textured));
        HwLayer layer = OpaqueLayer(c.mode);
        layer.mAlphaValue = c.alphaValue;
        layer.mDistanceFade = c.distanceFade;
        layer.mAlphaCompare = c.alphaCompare;
        layer.mTextured = c.textured;
        const RenderStateBlock& state = Apply(layer);
        EXPECT_EQ(state.mAlpha, c.alpha);
        EXPECT_EQ(renderer->IsColourOnly(), c.colourOnly);
        EXPECT_EQ(Tcc(state), c.colourOnly ? 0u : 1u);
    }
}

// Write-mask and glow write only alpha when the layer writes alpha, and nothing when it does not.
TEST_F(RenderStateTest, AlphaOnlyModesWriteNothingWhenTheLayerKeepsAlpha)
{
    struct Case
    {
        int32_t mode;
        uint8_t alphaWrite;
        uint64_t frameMask;
    };
    const Case cases[] = {
        {0, 1, kWriteAll},       {0, 0, kColourOnlyMask},
        {11, 1, kAlphaOnlyMask}, {11, 0, ~uint64_t(0xFFFFFFFF)},
        {19, 1, kAlphaOnlyMask}, {19, 0, ~uint64_t(0xFFFFFFFF)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " alpha write " << int(c.alphaWrite));
        HwLayer layer = OpaqueLayer(c.mode);
        layer.mAlphaWrite = c.alphaWrite;
        const RenderStateBlock& state = Apply(layer);
        EXPECT_EQ(state.mFrame & ~uint64_t(0xFFFFFFFF), c.frameMask);
        // The frame's page, width and format stay.
        EXPECT_EQ(uint32_t(state.mFrame), uint32_t(HwRenderer::GetGsSetupPacket()[2]));
    }
}

// The alpha compares 0-7 map to the GS methods, with the test off for "always"; the depth compares run reversed.
TEST_F(RenderStateTest, TestWordEncodesTheLayerCompares)
{
    struct Case
    {
        int32_t alphaCompare;
        uint8_t reference;
        int32_t depthCompare;
        uint32_t test;
    };
    const Case cases[] = {
        // ATE | ATST << 1 | AREF << 4 | ZTE | ZTST << 17
        {kCompareNever, 0, kCompareNever, 0x00001 | 0 << 1 | 0x10000 | 0 << 17},
        {kCompareLess, 10, kCompareLess, 0x00001 | 2 << 1 | 5 << 4 | 0x10000 | 3 << 17},
        {kCompareEqual, 0, kCompareLessEqual, 0x00001 | 4 << 1 | 0x10000 | 2 << 17},
        {kCompareLessEqual, 0, 2, 0x00001 | 3 << 1 | 0x10000 | 1 << 17},
        {kCompareGreater, 255, kCompareAlways, 0x00001 | 6 << 1 | 127 << 4 | 0x10000 | 1 << 17},
        {kCompareNotEqual, 1, 4, 0x00001 | 7 << 1 | 0 << 4 | 0x10000 | 1 << 17},
        {kCompareGreaterEqual, 128, -1, 0x00001 | 5 << 1 | 64 << 4 | 0x10000 | 1 << 17},
        {kCompareAlways, 200, kCompareLessEqual, 1 << 1 | 100 << 4 | 0x10000 | 2 << 17},
        {8, 0, kCompareLessEqual, 1 << 1 | 0x10000 | 2 << 17},
        {-3, 0, kCompareLessEqual, 1 << 1 | 0x10000 | 2 << 17},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "alpha " << c.alphaCompare << " depth " << c.depthCompare);
        HwLayer layer = OpaqueLayer(kBlendWrite);
        layer.mAlphaCompare = c.alphaCompare;
        layer.mAlphaReference = c.reference;
        layer.mDepthCompare = c.depthCompare;
        EXPECT_EQ(Apply(layer).mTest, c.test);
    }
}

// The projective shadow draws over everything and leaves the depth buffer alone, whatever the layer asked; the
// current layer keeps the forced values.
TEST_F(RenderStateTest, ProjectiveShadowForcesAnAlwaysPassingTestWithoutDepthWrites)
{
    HwRenderer* renderer = HwRenderer::Get();
    HwLayer layer = OpaqueLayer(kBlendProjectiveShadow);
    layer.mDepthCompare = kCompareLess;
    layer.mDepthWrite = 1;
    const RenderStateBlock& state = Apply(layer);
    EXPECT_EQ(state.mTest >> 17 & 3, uint32_t(kGsDepthAlways));
    EXPECT_EQ(state.mZbufHigh & 1, 1u);
    EXPECT_EQ(renderer->GetCurrentLayer().mDepthCompare, kCompareAlways);
    EXPECT_EQ(renderer->GetCurrentLayer().mDepthWrite, 0);

    layer.mBlendMode = kBlendWrite;
    EXPECT_EQ(Apply(layer).mZbufHigh & 1, 0u);
    EXPECT_EQ(state.mTest >> 17 & 3, uint32_t(kGsDepthGreater));
}

// The 2x light-map and alpha-modulation modes draw opaque: the current layer loses its alpha value and fade.
TEST_F(RenderStateTest, DoubledModulationModesMakeTheCurrentLayerOpaque)
{
    for (int32_t mode : {kBlendAlphaMul2x, kBlendLightMapIntensity2x})
    {
        SCOPED_TRACE(mode);
        HwLayer layer = OpaqueLayer(mode);
        layer.mAlphaValue = 100;
        layer.mDistanceFade = 2;
        Apply(layer);
        const HwLayer& current = HwRenderer::Get()->GetCurrentLayer();
        EXPECT_EQ(current.mAlphaValue, 255);
        EXPECT_EQ(current.mDistanceFade, 0);
    }
    HwLayer layer = OpaqueLayer(kBlendAlphaMul);
    layer.mAlphaValue = 100;
    Apply(layer);
    EXPECT_EQ(HwRenderer::Get()->GetCurrentLayer().mAlphaValue, 100);
}

TEST_F(RenderStateTest, HighlightNeedsTheFastOmniPrelitLighting)
{
    HwLayer layer = OpaqueLayer(kBlendLightMapIntensity);
    layer.mLightingMode = 1;
    const RenderStateBlock& state = Apply(layer);
    EXPECT_FALSE(HwRenderer::Get()->IsHighlight());
    EXPECT_EQ(Tfx(state), 0u);
}

// Fog off, suppressed, or refused by the layer: the fog colour word stays and fog is off for every mode.
TEST_F(RenderStateTest, WithoutFogNoModeTouchesTheFogColour)
{
    HwRenderer* renderer = HwRenderer::Get();
    for (int pass = 0; pass < 3; ++pass)
    {
        SCOPED_TRACE(pass);
        renderer->SetFog(pass == 0 ? 0 : 257, 0xFF000000, 0.0f, 10.0f);
        renderer->SetFogSuppressed(pass == 1);
        for (int32_t mode = 0; mode <= 25; ++mode)
        {
            SCOPED_TRACE(mode);
            HwLayer layer = OpaqueLayer(mode);
            layer.mNoFog = pass == 2 ? 1 : 0;
            EXPECT_EQ(Apply(layer).mFogColour, kUntouchedFog);
            EXPECT_FALSE(renderer->IsFogActive());
            EXPECT_FALSE(renderer->IsFogByColour());
        }
    }
}

// Clamping and filtering follow the layer only when it is textured; the other TEX1 bits and the mip bias stay.
TEST_F(RenderStateTest, TexturedLayersSetClampAndFilterAndUntexturedOnesLeaveThem)
{
    struct Case
    {
        int32_t filterMode;
        uint32_t filterBits;
    };
    const Case cases[] = {{0, 0x000}, {1, 0x080}, {2, 0x060}, {3, 0x120},
                          {4, 0x120}, {6, 0x120}, {7, 0x000}, {-1, 0x000}};
    RenderStateBlock& state = GetRenderStateBlock();
    state.mZbufHigh = 0x5A0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.filterMode);
        state.mTex1 = 0xFFFFFFFF;
        HwLayer layer = OpaqueLayer(kBlendWrite);
        layer.mFilterMode = c.filterMode;
        layer.mClampU = c.filterMode & 1;
        layer.mClampV = c.filterMode & 2;
        Apply(layer);
        EXPECT_EQ(state.mTex1, (0xFFFFFFFF & ~0x1E0u) | c.filterBits);
        EXPECT_EQ(state.mClamp, (c.filterMode & 1 ? 1 : 0) | (c.filterMode & 2 ? 4 : 0));
        EXPECT_EQ(state.mZbufHigh, 0x5A0u);
    }

    state.mTex1 = 0x1234;
    state.mClamp = 5;
    HwLayer untextured = OpaqueLayer(kBlendWrite);
    untextured.mTextured = 0;
    untextured.mFilterMode = 0;
    Apply(untextured);
    EXPECT_EQ(state.mTex1, 0x1234u);
    EXPECT_EQ(state.mClamp, 5);
    EXPECT_EQ(Tcc(state), 0u);
    EXPECT_TRUE(HwRenderer::Get()->IsColourOnly());
}

TEST_F(RenderStateTest, ResettingTheBlockKeepsOnlyTheDepthWriteMask)
{
    RenderStateBlock& state = GetRenderStateBlock();
    state.mTex1 = 0;
    state.mZbufHigh = 0xFFF1;
    HwRenderer::ResetRenderStateBlock();
    EXPECT_EQ(state.mTex1, 312u);
    EXPECT_EQ(state.mZbufHigh, 1u);
}

// A frame's state reset applies the screen-space layer: additive, no depth test or write, never fogged.
TEST_F(RenderStateTest, ResetRenderStateAppliesTheScreenSpaceLayer)
{
    HwRenderer* renderer = HwRenderer::Get();
    renderer->SetFog(257, 0, 0.0f, 1.0f);
    renderer->ResetRenderState();
    const RenderStateBlock& state = GetRenderStateBlock();
    EXPECT_EQ(state.mAlpha, 0x8068);
    EXPECT_EQ(state.mTest, uint32_t(kGsTestDepthAlways) | 1 << 1);
    EXPECT_EQ(state.mZbufHigh & 1, 1u);
    EXPECT_FALSE(renderer->IsFogActive());
    EXPECT_EQ(renderer->GetCurrentLayer().mCullMode, 0);
    EXPECT_EQ(renderer->GetCameraMode(), kCameraScreen);
}
