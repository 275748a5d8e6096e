#include "tests/render/vertex/BatchTestSupport.h"

#include "render/core/RendererScratchpad.h"
#include "render/core/VertexComponent.h"
#include "render/core/VuBufferState.h"
#include "render/core/VuModuleTable.h"

#include <bit>
#include <string>
#include <vector>

namespace
{
using M = VuModuleId;

std::vector<VuModuleId> Modules(const ModuleList& list, int from = 0)
{
    std::vector<VuModuleId> modules;
    for (int i = from; i < list.GetCount(); ++i)
    {
        modules.push_back(list[i].GetModule());
    }
    return modules;
}

std::string Names(const std::vector<VuModuleId>& modules)
{
    std::string text;
    for (VuModuleId module : modules)
    {
        text += std::string(text.empty() ? "" : " ") + GetVuModuleInfo(module).mName;
    }
    return text;
}

const ModuleRef* Find(const ModuleList& list, VuModuleId module, int from = 0)
{
    for (int i = from; i < list.GetCount(); ++i)
    {
        if (list[i].GetModule() == module)
        {
            return &list[i];
        }
    }
    return nullptr;
}

// A textured layer drawn plainly: coordinate set 0, unlit, no vertex alpha, opaque WRITE.
HwLayer TexturedUnlitLayer()
{
    HwLayer layer(kBlendWrite, 0, 1, kCompareLessEqual, nullptr, 4, 0, 0);
    layer.mTextured = 1;
    layer.mLightingMode = 0;
    layer.mVertexAlphaSource = 0;
    return layer;
}

struct PassOptions
{
    int mSelector = 5;
    bool mLights = false;
    bool mVertexColour = true;
    uint8_t mAnimated = 0;
    bool mCullingLayers = false;
    bool mClipping = false;
    uint8_t mLayerIndex = 0;
};

class ModuleSelectionTest : public BatchTest
{
protected:
    ModuleSelectionTest()
    {
        StartRenderer();
        mRenderer->SetCamera(kCamera3D);
    }

    // Applies the layer and composes its pass; the modules this pass appended.
    std::vector<VuModuleId> Pass(const HwLayer& layer, int pass, const PassOptions& options = PassOptions())
    {
        mRenderer->ApplyBlendMode(layer);
        int start = mList.GetCount();
        mRenderer->ComposeLayerPass(mList, options.mLights, options.mVertexColour, options.mAnimated, options.mSelector,
                                    options.mCullingLayers, options.mClipping, false, options.mLayerIndex, pass);
        mLastStart = start;
        return Modules(mList, start);
    }

    const ModuleRef* FindInLastPass(VuModuleId module) const { return Find(mList, module, mLastStart); }

    HwRenderer* mRenderer = HwRenderer::Get();
    ModuleList mList;
    int mLastStart = 0;
};

float FloatWord(const ParameterQword& q, int field)
{
    return std::bit_cast<float>(q.mWords[field]);
}
} // namespace

TEST_F(ModuleSelectionTest, TexturedStripPassComposesTheEightModules)
{
    EXPECT_EQ(Names(Pass(TexturedUnlitLayer(), 0)),
              Names({M::Init, M::InitLegacyTriangleStrip, M::Stq0, M::LightUnlit, M::AlphaDiv2, M::CullMarkTristrip,
                     M::RenderState, M::Draw}));
    EXPECT_EQ(mList.GetLast().mParameterKind, kParameterKindDrawTextured);
    EXPECT_EQ(FindInLastPass(M::RenderState)->mParameterKind, kParameterKindRenderState);
    EXPECT_EQ(FindInLastPass(M::RenderState)->mParameterCount, 3);
    // Positions, texture coordinates and the vertex colour's place in the list.
    EXPECT_EQ(mList[1].mComponents[0], ComponentId(VertexComponent::XyzObj));
    EXPECT_EQ(mList[2].mComponents[0], ComponentId(VertexComponent::Stq0));
}

TEST_F(ModuleSelectionTest, TranslucentAlphaModulatesInPlaceOfHalving)
{
    HwLayer layer = TexturedUnlitLayer();
    layer.mBlendMode = kBlendAlphaBlend;
    layer.mAlphaValue = 128;
    EXPECT_EQ(Names(Pass(layer, 0)), Names({M::Init, M::InitLegacyTriangleStrip, M::Stq0, M::LightUnlit,
                                            M::AlphaModulate, M::CullMarkTristrip, M::RenderState, M::Draw}));
    const ModuleRef* modulate = FindInLastPass(M::AlphaModulate);
    ASSERT_EQ(modulate->mParameterCount, 1);
    EXPECT_EQ(modulate->mParameterKind, kParameterKindCopy);
    EXPECT_FLOAT_EQ(FloatWord(modulate->mParameters[0], 3), 128.0f / 510.0f);
}

// An untextured pass ignores the texture's alpha (colour only): alpha 255 needs no scaling module.
TEST_F(ModuleSelectionTest, UntexturedPassesNeedNoAlphaScaling)
{
    HwLayer layer = TexturedUnlitLayer();
    layer.mTextured = 0;
    EXPECT_EQ(Names(Pass(layer, 0)), Names({M::Init, M::InitLegacyTriangleStrip, M::LightUnlit, M::CullMarkTristrip,
                                            M::RenderState, M::Draw}));
    EXPECT_EQ(mList.GetLast().mParameterKind, kParameterKindDrawUntextured);
}

TEST_F(ModuleSelectionTest, LinePassesMarkAndClipAsLinesAndDrawColourOnly)
{
    HwLayer layer = TexturedUnlitLayer();
    layer.mCullMode = 1;
    PassOptions options;
    options.mSelector = 4;
    options.mClipping = true;
    options.mCullingLayers = true;
    std::vector<VuModuleId> modules = Pass(layer, 0, options);
    EXPECT_EQ(Names(modules), Names({M::Init, M::InitLegacyLineList, M::CullMarkLine, M::ClipMarkLine, M::Stq0,
                                     M::LightUnlit, M::RenderState, M::ClipLine, M::Draw}));
    EXPECT_TRUE(mRenderer->IsColourOnly());
}

TEST_F(ModuleSelectionTest, ScreenSpaceAppendsNoMarksAndNoClipping)
{
    mRenderer->SetCamera(kCameraScreen);
    PassOptions options;
    options.mClipping = true;
    EXPECT_EQ(
        Names(Pass(TexturedUnlitLayer(), 0, options)),
        Names({M::Init, M::InitLegacyTriangleStrip, M::Stq0, M::LightUnlit, M::AlphaDiv2, M::RenderState, M::Draw}));
}

TEST_F(ModuleSelectionTest, ProjectiveShadowComposesOnlyStartShadowStateAndDraw)
{
    HwLayer layer = TexturedUnlitLayer();
    layer.mBlendMode = kBlendProjectiveShadow;
    EXPECT_EQ(Names(Pass(layer, 0)),
              Names({M::Init, M::InitLegacyTriangleStrip, M::LightShadow, M::RenderState, M::Draw}));
    EXPECT_EQ(mList.GetLast().mParameterKind, kParameterKindDrawUntextured);
}

TEST_F(ModuleSelectionTest, PassOneStartsWithAPositionCopyForPassOne)
{
    PassOptions options;
    options.mLayerIndex = 3;
    Pass(TexturedUnlitLayer(), 0, options);
    std::vector<VuModuleId> modules = Pass(TexturedUnlitLayer(), 1, options);
    ASSERT_FALSE(modules.empty());
    EXPECT_EQ(modules[0], M::CopyXyzw);
    EXPECT_EQ(mList[mLastStart].mArgument, 1);
    EXPECT_EQ(mList.GetLast().mArgument, 3);
}

// What one buffer holds is copied from it by the next pass and left alone by the pass after, which writes it again.
TEST_F(ModuleSelectionTest, LaterLayersReuseWhatTheBuffersHold)
{
    HwLayer layer = TexturedUnlitLayer();
    layer.mLightingMode = 2;
    layer.mVertexAlphaSource = 1;
    Pass(layer, 0);
    EXPECT_EQ(Names(Pass(layer, 1)),
              Names({M::CopyXyzw, M::CopyStq, M::CopyRgb, M::CopyAlpha, M::RenderState, M::Draw}));
    EXPECT_EQ(Names(Pass(layer, 2)), Names({M::RenderState, M::Draw}));
}

// Unlit and prelit colours are cheap to compute again: they are never copied.
TEST_F(ModuleSelectionTest, UnlitAndPrelitColoursAreNeverCopied)
{
    for (int32_t mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        HwLayer layer = TexturedUnlitLayer();
        layer.mLightingMode = mode;
        Pass(layer, 0);
        std::vector<VuModuleId> second = Pass(layer, 1);
        EXPECT_NE(FindInLastPass(mode == 0 ? M::LightUnlit : M::LightPrelit), nullptr) << Names(second);
        EXPECT_EQ(FindInLastPass(M::CopyRgb), nullptr) << Names(second);
        // The third pass writes the first buffer again, which holds the colour already.
        EXPECT_EQ(Names(Pass(layer, 2)), Names({M::RenderState, M::Draw}));
    }
}

TEST_F(ModuleSelectionTest, ProjectedCoordinatesFollowTheTextureMatrix)
{
    HwLayer layer = TexturedUnlitLayer();
    layer.mTexCoordSource = 11;
    Matrix4x4 first = Matrix4x4::Identity;
    first(3, 0) = 2.0f;
    Matrix4x4 second = first;
    second(3, 1) = 5.0f;
    layer.ShareTextureMatrix(HwLayer::CreateTextureMatrix(first));
    Pass(layer, 0);
    ASSERT_NE(FindInLastPass(M::StqProjection), nullptr);
    EXPECT_EQ(FindInLastPass(M::StqProjection)->mParameterKind, kParameterKindProjection);
    std::vector<VuModuleId> copied = Pass(layer, 1);
    EXPECT_EQ(copied[1], M::CopyStq) << Names(copied);
    // The first buffer holds coordinates of the first matrix: a changed matrix computes them again.
    layer.ShareTextureMatrix(HwLayer::CreateTextureMatrix(second));
    std::vector<VuModuleId> changed = Pass(layer, 2);
    EXPECT_NE(FindInLastPass(M::StqProjection), nullptr) << Names(changed);
    // The same matrix again in the other buffer: copied.
    std::vector<VuModuleId> again = Pass(layer, 3);
    EXPECT_EQ(FindInLastPass(M::StqProjection), nullptr) << Names(again);
    EXPECT_NE(FindInLastPass(M::CopyStq), nullptr) << Names(again);
}

TEST_F(ModuleSelectionTest, DeformedCoordinatesAreComputedOnEveryPass)
{
    PassOptions animated;
    animated.mAnimated = 1;
    HwLayer transformed = TexturedUnlitLayer();
    const float shift[6] = {1, 0, 0, 1, 0.5f, 0};
    transformed.ShareCoordinateTransform(HwLayer::CreateCoordinateTransform(shift));
    HwLayer identity = TexturedUnlitLayer();
    const float none[6] = {1, 0, 0, 1, 0, 0};
    identity.ShareCoordinateTransform(HwLayer::CreateCoordinateTransform(none));
    for (int pass = 0; pass < 3; ++pass)
    {
        SCOPED_TRACE(pass);
        Pass(TexturedUnlitLayer(), pass, animated);
        ASSERT_NE(FindInLastPass(M::Stq0Deformation), nullptr);
        EXPECT_EQ(FindInLastPass(M::Stq0Deformation)->mParameterKind, kParameterKindTextureTransform);
    }
    mList.Clear(true);
    Pass(transformed, 0);
    EXPECT_NE(FindInLastPass(M::Stq0Deformation), nullptr);
    // An identity transform deforms nothing.
    Pass(identity, 0);
    EXPECT_NE(FindInLastPass(M::Stq0), nullptr);
    EXPECT_EQ(FindInLastPass(M::Stq0Deformation), nullptr);
}

TEST_F(ModuleSelectionTest, GlowTakesTheFixedAlphaOrFullAlphaWhenTextured)
{
    for (uint8_t textured : {0, 1})
    {
        SCOPED_TRACE(int(textured));
        HwLayer layer = TexturedUnlitLayer();
        layer.mBlendMode = kBlendGlow;
        layer.mTextured = textured;
        layer.mFixedAlpha = 0x40;
        Pass(layer, 0);
        const ModuleRef* fixed = FindInLastPass(M::AlphaFixed);
        ASSERT_NE(fixed, nullptr);
        EXPECT_EQ(fixed->mParameterKind, kParameterKindCopy);
        EXPECT_EQ(fixed->mParameters[0].mWords[3], textured ? 0x80u : 0xC0u);
        EXPECT_EQ(FindInLastPass(M::AlphaDiv2), nullptr);
    }
}

TEST_F(ModuleSelectionTest, WithoutVertexColourTheCurrentLayerIsDrawnWithoutIt)
{
    HwLayer layer = TexturedUnlitLayer();
    layer.mLightingMode = 4;
    layer.mVertexAlphaSource = 1;
    PassOptions options;
    options.mVertexColour = false;
    std::vector<VuModuleId> modules = Pass(layer, 0, options);
    EXPECT_NE(FindInLastPass(M::LightCubic), nullptr) << Names(modules);
    EXPECT_EQ(FindInLastPass(M::AlphaVtxColor), nullptr) << Names(modules);
    EXPECT_EQ(mRenderer->GetCurrentLayer().mLightingMode, 2);
    EXPECT_EQ(mRenderer->GetCurrentLayer().mVertexAlphaSource, 0);
    layer.mLightingMode = 3;
    Pass(layer, 0, options);
    EXPECT_EQ(mRenderer->GetCurrentLayer().mLightingMode, 2);
    layer.mLightingMode = 1;
    Pass(layer, 0, options);
    EXPECT_EQ(mRenderer->GetCurrentLayer().mLightingMode, 0);
}

// Facing culling by the cull modes of passes 0, 1 and 2: the module each pass appends for it, if any. A buffer
// culled for the wanted mode is copied from; a buffer culled for the other mode is flipped.
TEST_F(ModuleSelectionTest, FacingCullingCullsFlipsCopiesAndClears)
{
    struct Case
    {
        std::vector<int32_t> mCullModes;
        std::vector<VuModuleId> mModules;
    };
    constexpr VuModuleId kNone = M::Init;
    const Case cases[] = {
        {{1}, {M::CullCw}},
        {{2}, {M::CullCcw}},
        {{5}, {M::CullCcw}},
        {{0}, {kNone}},
        // Pass 1 copies pass 0's culled positions: culled for mode 1 already.
        {{1, 1}, {M::CullCw, kNone}},
        {{1, 2}, {M::CullCw, M::CullFlip}},
        {{2, 1}, {M::CullCcw, M::CullFlip}},
        // Mode 5 acts like 2 except that it leaves vertices culled for mode 1 as they are.
        {{1, 5}, {M::CullCw, kNone}},
        // No culling wanted: the marks are cleared.
        {{1, 0}, {M::CullCw, M::CullClear}},
        // Pass 2 writes pass 0's buffer (culled for 1) while pass 1's buffer is culled for 2.
        {{1, 2, 2}, {M::CullCw, M::CullFlip, M::CopyCulling}},
        {{1, 2, 1}, {M::CullCw, M::CullFlip, kNone}},
        // Pass 1 clears its buffer; pass 2 wants no culling and its own buffer is culled: the cleared one is copied.
        {{1, 0, 0}, {M::CullCw, M::CullClear, M::CopyXyzw}},
    };
    constexpr VuModuleId kCulling[] = {M::CullCw, M::CullCcw, M::CullFlip, M::CullClear, M::CopyCulling};
    for (const Case& c : cases)
    {
        std::string trace;
        for (int32_t mode : c.mCullModes)
        {
            trace += std::to_string(mode) + " ";
        }
        SCOPED_TRACE(trace);
        mList.Clear(true);
        PassOptions options;
        options.mCullingLayers = true;
        for (size_t pass = 0; pass < c.mCullModes.size(); ++pass)
        {
            HwLayer layer = TexturedUnlitLayer();
            layer.mCullMode = c.mCullModes[pass];
            std::vector<VuModuleId> modules = Pass(layer, int(pass), options);
            VuModuleId found = kNone;
            for (VuModuleId module : modules)
            {
                for (VuModuleId culling : kCulling)
                {
                    found = module == culling ? module : found;
                }
                // A position copy after the marks (not the one that starts pass 1) clears as well.
                if (module == M::CopyXyzw && pass != 1)
                {
                    found = module;
                }
            }
            EXPECT_EQ(Names({found}), Names({c.mModules[pass]})) << "pass " << pass << ": " << Names(modules);
        }
    }
}

// Fog is computed once per buffer: pass 1 takes it with the positions it copies, a later pass copies it from the
// other buffer. The fogged-pass mask has a bit per fogged pass.
TEST_F(ModuleSelectionTest, FoggedPassesComputeFogOnceAndMarkThePassMask)
{
    mRenderer->SetFog(257, 0xFF808080, 1.0f, 10.0f);
    HwLayer fogged = TexturedUnlitLayer();
    HwLayer unfogged = fogged;
    unfogged.mBlendMode = kBlendWriteMask;
    Pass(fogged, 0);
    EXPECT_NE(FindInLastPass(M::FogRangeBased), nullptr);
    EXPECT_EQ(HwRenderer::GetFoggedPassMask(), 1u);
    Pass(fogged, 1);
    EXPECT_EQ(FindInLastPass(M::FogRangeBased), nullptr);
    EXPECT_EQ(HwRenderer::GetFoggedPassMask(), 3u);

    mList.Clear(true);
    Pass(unfogged, 0);
    EXPECT_EQ(HwRenderer::GetFoggedPassMask(), 0u);
    Pass(fogged, 1);
    EXPECT_NE(FindInLastPass(M::FogRangeBased), nullptr);
    Pass(fogged, 2);
    EXPECT_NE(FindInLastPass(M::CopyFogging), nullptr);
    EXPECT_EQ(HwRenderer::GetFoggedPassMask(), 6u);
    // A pass past the mask's 32 bits still composes; it has no bit to set.
    Pass(fogged, 40);
    EXPECT_EQ(HwRenderer::GetFoggedPassMask(), 6u);
    // A layer that asks for no fog, and a pass 0 that starts a new program, clear the mask.
    fogged.mNoFog = 1;
    Pass(fogged, 0);
    EXPECT_EQ(HwRenderer::GetFoggedPassMask(), 0u);
}

TEST_F(ModuleSelectionTest, ProjectorPassesProjectMarkAndDrawTextured)
{
    Pass(TexturedUnlitLayer(), 0);
    int start = mList.GetCount();
    HwLayer projector = TexturedUnlitLayer();
    projector.mBlendMode = kBlendMul;
    mRenderer->ApplyBlendMode(projector);
    mRenderer->ComposeProjectorPass(mList, true, 0, 6);
    EXPECT_EQ(Names(Modules(mList, start)),
              Names({M::InitProjectors, M::CopyXyzw, M::CombineLightUnlitAlphaDiv2, M::StqProjection,
                     M::CullMarkProjector, M::ClipMarkProjector, M::RenderState, M::ClipTristrip, M::Draw}));
    EXPECT_EQ(Find(mList, M::CullMarkProjector, start)->mParameterKind, kParameterKindProjectorMarks);
    EXPECT_EQ(Find(mList, M::StqProjection, start)->mArgument, 6);
    EXPECT_EQ(mList.GetLast().mParameterKind, kParameterKindDrawTextured);
    // The second projector writes the layer pass's buffer: unlit and halved already, no marks yet.
    start = mList.GetCount();
    mRenderer->ComposeProjectorPass(mList, false, 1, 7);
    EXPECT_EQ(Names(Modules(mList, start)), Names({M::StqProjection, M::CullMarkProjector, M::RenderState, M::Draw}));
    // The third writes the first projector's buffer, whose marks are cleared first. Its back-test form carries the
    // coordinate parameters and alpha.
    projector.mTexCoordSource = 17;
    projector.mAlphaValue = 51;
    projector.mCoordinateParameters[0] = 0.5f;
    mRenderer->ApplyBlendMode(projector);
    start = mList.GetCount();
    mRenderer->ComposeProjectorPass(mList, false, 2, 8);
    EXPECT_EQ(Names(Modules(mList, start)), Names({M::StqProjectionBacktestAlpha, M::CullMarkProjectorClear,
                                                   M::CullMarkProjector, M::RenderState, M::Draw}));
    const ModuleRef* backtest = Find(mList, M::StqProjectionBacktestAlpha, start);
    EXPECT_EQ(backtest->mParameterKind, kParameterKindBacktestAlpha);
    EXPECT_FLOAT_EQ(FloatWord(backtest->mParameters[0], 0), 0.5f);
    EXPECT_FLOAT_EQ(FloatWord(backtest->mParameters[0], 3), 0.2f);
}

TEST_F(ModuleSelectionTest, FogPassesNeedFogAndCopyPositionsIntoTheirBuffer)
{
    const VuBufferState* current = &VuBufferState::Current();
    Pass(TexturedUnlitLayer(), 0);
    current = &VuBufferState::Current();
    int start = mList.GetCount();
    mRenderer->ComposeFogPass(mList, true, false, 5, 2);
    EXPECT_EQ(mList.GetCount(), start);
    EXPECT_EQ(&VuBufferState::Current(), current);

    mRenderer->SetFog(257, 0xFF0000FF, 1.0f, 10.0f);
    mRenderer->ComposeFogPass(mList, true, false, 3, 2);
    EXPECT_EQ(Names(Modules(mList, start)),
              Names({M::CopyXyzw, M::FogLayerRangeBased, M::RenderState, M::ClipLine, M::Draw}));
    EXPECT_EQ(Find(mList, M::FogLayerRangeBased, start)->mParameterKind, kParameterKindFogColour);
    EXPECT_EQ(mList.GetLast().mParameterKind, kParameterKindDrawUntextured);
}

// The RENDERSTATE templates: the render-state block's words as the pass kind wants them.
TEST_F(ModuleSelectionTest, RenderStateTemplatesKeepWhatThePassNeedsOfTheBlock)
{
    mRenderer->SetFog(257, 0xFF0000FF, 1.0f, 10.0f);
    HwLayer layer = TexturedUnlitLayer();
    mRenderer->ApplyBlendMode(layer);
    RenderStateBlock& block = GetRenderStateBlock();
    const uint32_t words[12] = {0xAB12C480, 0x00FFFFFF, 0x11111111, 0x22222222, 0x33333333, 0x4444445F,
                                0x555555FF, 0x66666666, 0x77777777, 0x88888888, 0x99999999, 0xAAAAAAAB};
    std::memcpy(&block, words, sizeof(words));
    mRenderer->ComposeLayerPass(mList, false, true, 0, 5, false, false, false, 0, 0);
    mRenderer->ComposeProjectorPass(mList, false, 0, 0);
    mRenderer->ComposeFogPass(mList, false, false, 5, 0);
    std::vector<const ModuleRef*> states;
    for (const ModuleRef& reference : mList)
    {
        if (reference.GetModule() == M::RenderState)
        {
            states.push_back(&reference);
        }
    }
    ASSERT_EQ(states.size(), 3u);
    const uint32_t expected[3][12] = {
        // Layer: byte 3 of word 0 cleared, FRAME low, TEX0 but TCC and TFX, the unused words and ZBUF low cleared,
        // TEX1 only its filters, ZBUF high only ZMSK.
        {0x0012C480, 0x00FFFFFF, 0, 0x22222222, 0, 0x1C, 0x1E0, 0x66666666, 0, 0, 0, 1},
        // Projector: as the layer, depth test only and no depth write.
        {0x0012C480, 0x00FFFFFF, 0, 0x22222222, 0, 0x1C, 0x1E0, 0x00050002, 0, 0, 0, 1},
        // Fog: blend toward the fog colour over what is drawn, the clamp byte kept, writing everything.
        {0x00120044, 0x00FFFFFF, 0, 0, 0, 0, 0, 0x00050002, 0, 0, 0, 1},
    };
    for (int s = 0; s < 3; ++s)
    {
        SCOPED_TRACE(s);
        uint32_t got[12];
        std::memcpy(got, states[size_t(s)]->mParameters, sizeof(got));
        EXPECT_EQ(std::vector<uint32_t>(got, got + 12), std::vector<uint32_t>(expected[s], expected[s] + 12));
    }
}
