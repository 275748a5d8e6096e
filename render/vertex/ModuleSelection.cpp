// The module composers: which modules a layer pass, a projector pass and a fog
// pass need, in execution order, given what the two VU1 output buffers already
// hold (VuBufferState). Members of HwRenderer, which read its current layer,
// its flags and its render-state block.

#include "render/core/HwRenderer.h"
#include "render/core/ModuleRef.h"
#include "render/core/RendererScratchpad.h"
#include "render/core/VertexComponent.h"
#include "render/core/VuBufferState.h"

#include <cmath>
#include <cstring>
#include <iterator>

namespace
{
// References a layer pass may append: the list grows once per pass.
constexpr int kComposeLayerPassReserve = 20;
// Composer selectors: static meshes, and those that draw lines.
constexpr int kSelectorStatic = 1;
// Selectors count from 1 and are also used, less one, as indices into kStarts in ComposeStart, so
// 3 and 4 must stay the line strip and line list entries there.
constexpr int kSelectorLineStrip = 3;
constexpr int kSelectorLineList = 4;

// Texture-coordinate sources.
constexpr int32_t kSourceEnvironment = 8;
constexpr int32_t kSourceReflectionKind3 = 9;
constexpr int32_t kSourceReflectionKind2 = 10;
constexpr int32_t kSourceProjection = 11;
constexpr int32_t kSourceAngular = 12;
constexpr int32_t kSourceDirectional = 13;
constexpr int32_t kSourceFirstFree = 14;
constexpr int32_t kSourceSecondFree = 15;
constexpr int32_t kSourceBacktest = 17;
// Codes 12 and 13 stand apart from the codes 1 to 9 that ComposeTextureCoordinates records for
// vertex sets and computed sources, so a buffer marked with one of them does not match a request
// for those.
constexpr uint32_t kCoordinateFirstFree = 12;
constexpr uint32_t kCoordinateSecondFree = 13;

constexpr int32_t kCullMode1 = 1;
constexpr int32_t kCullMode2 = 2;
constexpr uint32_t kGlowTexturedAlpha = 0x80;
constexpr uint32_t kGlowAlphaBit = 0x80;
// This is compared with a squared length, so it means a vector shorter than 1e-6.
constexpr float kTinyLengthSquared = 1e-12f;
constexpr uint32_t kOpaque = 255;

// The render-state templates: the block's twelve words, changed per pass kind.
constexpr uint32_t kTemplateWords = 12;
constexpr uint32_t kTemplateAlphaByte3Mask = 0x00FFFFFF;
// The mask applies to the upper word of the 64-bit register, so register bit 34 is bit 2 here:
// bits 2 to 4 give 0x1C.
constexpr uint32_t kTemplateTex0HighMask = 0x1C;        // TCC and TFX, bits 34-36
constexpr uint32_t kTemplateTex1FilterMask = 0x1E0;     // MMAG and MMIN, bits 5-8
constexpr uint32_t kTemplateTestDepthOnly = 0x00050002; // depth test GEQUAL, alpha test off
constexpr uint32_t kTemplateNoDepthWrite = 1;
constexpr uint32_t kTemplateFogAlpha = 0x0044; // (Cs - Cd) As + Cd, FIX 0
constexpr uint32_t kTemplateClampByteMask = 0x00FF0000;

// Selects which words of the block AddRenderState keeps, clears or forces.
enum class TemplateKind
{
    Layer,
    Projector,
    Fog,
};

bool IsLineSelector(int selector)
{
    return selector == kSelectorLineStrip || selector == kSelectorLineList;
}

// A module list that the composers append to.
class Composer
{
public:
    // Holds the list by reference, so the list must outlive the composer. The argument is the
    // default for each module added without one of its own.
    Composer(ModuleList& list, uint8_t argument) : mList(list), mArgument(argument) {}

    ModuleRef& Add(VuModuleId module) { return Add(module, mArgument); }
    ModuleRef& Add(VuModuleId module, uint8_t argument)
    {
        // The list grows first so that GetLast is the new entry, which Init then fills in place.
        // Callers finish with the returned reference before they add the next module.
        mList.SetCount(mList.GetCount() + 1);
        ModuleRef::Init(mList.GetLast(), module, argument);
        return mList.GetLast();
    }
    // Components are appended in the order given, after the module's entry exists in the list.
    ModuleRef& Add(VuModuleId module, std::initializer_list<VertexComponent> components)
    {
        ModuleRef& reference = Add(module);
        for (VertexComponent component : components)
        {
            reference.AddComponent(ComponentId(component));
        }
        return reference;
    }

private:
    ModuleList& mList;
    uint8_t mArgument;
};

// Appends to the parameters already present and drops whatever exceeds kModuleRefMaxParameters. An
// empty list sets the kind alone, which is how modules without template values are marked.
void SetParameters(ModuleRef& reference, uint8_t kind, std::initializer_list<ParameterQword> templates)
{
    reference.mParameterKind = kind;
    for (const ParameterQword& qword : templates)
    {
        if (reference.mParameterCount < kModuleRefMaxParameters)
        {
            reference.mParameters[reference.mParameterCount++] = qword;
        }
    }
}

// Builds the pass's template from a copy of the renderer's block, so the edits below leave the
// block itself unchanged for later passes. Words that no kind needs are cleared first, then the
// texture, blend and depth words are adjusted by kind.
void AddRenderState(Composer& composer, TemplateKind kind)
{
    uint32_t words[kTemplateWords];
    static_assert(sizeof(words) == sizeof(RenderStateBlock), "the block is the template's twelve words");
    std::memcpy(words, &GetRenderStateBlock(), sizeof(words));
    words[0] &= kTemplateAlphaByte3Mask;
    words[2] = 0;
    words[8] = 0;
    words[9] = 0;
    words[10] = 0;
    if (kind == TemplateKind::Fog)
    {
        // Fog keeps just byte 2 of the first word and puts its own blend in the low half:
        // 0x00345678 becomes 0x00340044. The texture words are cleared because the fog pass is
        // drawn untextured.
        words[0] = (words[0] & kTemplateClampByteMask) | kTemplateFogAlpha;
        words[3] = 0;
        words[4] = 0;
        words[5] = 0;
        words[6] = 0;
    }
    else
    {
        // Of the texture words only the function bits and the filter bits survive; all other bits
        // of words 4 to 6 are zero in the template.
        words[4] = 0;
        words[5] &= kTemplateTex0HighMask;
        words[6] &= kTemplateTex1FilterMask;
    }
    if (kind == TemplateKind::Layer)
    {
        // A layer keeps the block's own test word and its own choice about depth writes. The other
        // kinds replace both words below, so they test against the depth buffer but do not change
        // it.
        words[11] &= kTemplateNoDepthWrite;
    }
    else
    {
        words[7] = kTemplateTestDepthOnly;
        words[11] = kTemplateNoDepthWrite;
    }
    ModuleRef& reference = composer.Add(VuModuleId::RenderState);
    // Twelve 32-bit words make 48 bytes, which is exactly three quadwords; the static_assert above
    // catches a block that changes size.
    ParameterQword templates[3];
    std::memcpy(templates, words, sizeof(templates));
    SetParameters(reference, kParameterKindRenderState, {templates[0], templates[1], templates[2]});
}

// The texture-coordinate modules of sources 0-3 (and those that fall back to
// set 0).
struct SetModules
{
    VuModuleId mPlain;
    VuModuleId mDeformation;
    VertexComponent mComponent;
};
// Indexed by set number, so row n must name the modules and component of set n.
constexpr SetModules kSetModules[4] = {
    {VuModuleId::Stq0, VuModuleId::Stq0Deformation, VertexComponent::Stq0},
    {VuModuleId::Stq1, VuModuleId::Stq1Deformation, VertexComponent::Stq1},
    {VuModuleId::Stq2, VuModuleId::Stq2Deformation, VertexComponent::Stq2},
    {VuModuleId::Stq3, VuModuleId::Stq3Deformation, VertexComponent::Stq3},
};

// The comparison with the identity is exact: a scale of 0.9999 counts as deforming, as does a NaN.
// No transform at all counts as none, and the pass may then reuse plain coordinates.
bool HasDeformingTransform(const HwLayer& layer)
{
    const SharedCoordinateTransform* transform = layer.GetCoordinateTransform();
    if (!transform)
    {
        return false;
    }
    const float identity[6] = {1, 0, 0, 1, 0, 0};
    for (int i = 0; i < 6; ++i)
    {
        if (transform->mValues[i] != identity[i])
        {
            return true;
        }
    }
    return false;
}

// Returns a reference, to the shared identity when the layer has no matrix, so callers need no
// null test. The layer's matrix must stay alive while the reference is in use.
const Matrix4x4& TextureMatrixOf(const HwLayer& layer)
{
    const SharedTextureMatrix* matrix = layer.GetTextureMatrix();
    return matrix ? matrix->mMatrix : Matrix4x4::Identity;
}

// Compares bytes, not values. Matrices that differ only in the sign of a zero count as different,
// which costs an extra module but cannot cause a wrong reuse.
bool SameMatrix(const Matrix4x4& a, const Matrix4x4& b)
{
    return std::memcmp(&a, &b, sizeof(Matrix4x4)) == 0;
}

// Gets the layer's coordinates into the current buffer in the cheapest way: nothing when the
// record says they are there, a copy when the other buffer has them, otherwise the module that
// computes them. The record must be updated on each path, because the next passes decide from it.
void ComposeTextureCoordinates(Composer& composer, const HwLayer& layer, uint8_t animatedTransform)
{
    VuBufferState& current = VuBufferState::Current();
    const VuBufferState& previous = VuBufferState::Previous();
    int32_t source = layer.mTexCoordSource;
    // Sources 8 to 15 are handled further down; all others are taken as vertex sets. Source 2 uses
    // set 2 and code 3, while -1, 5 and 17 use set 0 and code 1.
    if (source < kSourceEnvironment || source > kSourceSecondFree)
    {
        // A vertex set: 0-3 their own, the rest set 0.
        uint32_t set = source >= 0 && source <= 3 ? uint32_t(source) : 0;
        const SetModules& modules = kSetModules[set];
        uint32_t code = set + 1;
        // Deformed coordinates are computed anew in each pass that wants them. The record holds a
        // flag and not the transform, so two passes with different transforms could not be told
        // apart.
        if (animatedTransform != 0 || HasDeformingTransform(layer))
        {
            SetParameters(composer.Add(modules.mDeformation, {modules.mComponent}), kParameterKindTextureTransform, {});
            current.SetCoordinates(code, true);
            return;
        }
        if (current.GetCoordinateCode() == code && !current.IsDeformed())
        {
            return;
        }
        // A deformed buffer cannot stand in for the plain set even though both carry the same
        // code, hence the second test.
        if (previous.GetCoordinateCode() == code && !previous.IsDeformed())
        {
            composer.Add(VuModuleId::CopyStq);
        }
        else
        {
            composer.Add(modules.mPlain, {modules.mComponent});
        }
        current.SetCoordinates(code, false);
        return;
    }
    // No module is added for these two sources. The code is still recorded so that a later pass
    // does not take the buffer for one of the other coordinate kinds.
    if (source == kSourceFirstFree || source == kSourceSecondFree)
    {
        current.SetCoordinates(source == kSourceFirstFree ? kCoordinateFirstFree : kCoordinateSecondFree, false);
        return;
    }

    uint32_t code = 0;
    bool projection = source == kSourceProjection;
    const Matrix4x4& matrix = TextureMatrixOf(layer);
    // The lambda captures code by reference, so the switch below must assign it before holds is
    // called. For projection the code alone does not identify the result, so the matrices must
    // agree too.
    auto holds = [&](const VuBufferState& state)
    { return state.GetCoordinateCode() == code && (!projection || SameMatrix(state.mProjection, matrix)); };
    switch (source)
    {
        case kSourceEnvironment:
            code = 7;
            break;
        case kSourceReflectionKind3:
            code = 8;
            break;
        case kSourceReflectionKind2:
            code = 9;
            break;
        case kSourceProjection:
            code = VuBufferState::kCoordinateProjection;
            break;
        case kSourceAngular:
            code = 5;
            break;
        // Only the directional source gets here: of 8 to 15, the two free sources have returned
        // and the other five have cases above.
        default:
            code = 6;
            break;
    }
    if (!holds(current))
    {
        if (holds(previous))
        {
            composer.Add(VuModuleId::CopyStq);
        }
        else
        {
            switch (source)
            {
                case kSourceEnvironment:
                    SetParameters(composer.Add(VuModuleId::StqEnvy, {VertexComponent::Normal}),
                                  kParameterKindReflection, {});
                    break;
                case kSourceReflectionKind3:
                case kSourceReflectionKind2:
                    // Both reflection kinds share one module and differ in the parameter kind;
                    // their separate codes keep one from being reused as the other.
                    SetParameters(
                        composer.Add(VuModuleId::StqReflection, {VertexComponent::Normal, VertexComponent::XyzObj}),
                        source == kSourceReflectionKind3 ? kParameterKindReflection : kParameterKindAngular, {});
                    break;
                case kSourceProjection:
                    SetParameters(composer.Add(VuModuleId::StqProjection, {VertexComponent::XyzObj}),
                                  kParameterKindProjection, {});
                    break;
                case kSourceAngular:
                    composer.Add(VuModuleId::StqAngular1D, {VertexComponent::Normal, VertexComponent::XyzObj});
                    break;
                default:
                {
                    const float* p = layer.mCoordinateParameters;
                    float lengthSquared = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
                    // Scales the direction to unit length: (3, 0, 4) has squared length 25 and
                    // becomes (0.6, 0, 0.8). A vector too short to normalise goes through
                    // unscaled, which avoids a division by zero.
                    float scale = lengthSquared < kTinyLengthSquared ? 1.0f : 1.0f / std::sqrt(lengthSquared);
                    SetParameters(composer.Add(VuModuleId::StqDirectional1D, {VertexComponent::Normal}),
                                  kParameterKindDirection,
                                  {ParameterQword::FromFloats(p[0] * scale, p[1] * scale, p[2] * scale, 0.0f)});
                    break;
                }
            }
        }
    }
    current.SetCoordinates(code, false);
    if (projection)
    {
        // Keeps a copy of the matrix for the comparison in holds when a later pass asks for a
        // projection.
        current.mProjection = matrix;
    }
}

// One lighting mode: the module to run with and without lights, the vertex components it reads,
// and the colour and alpha codes that describe what it leaves in the buffer.
struct LightingRow
{
    uint32_t mColourCode;
    VuModuleId mWithLights;
    VuModuleId mWithoutLights;
    bool mPrelit;  // reads DIFFUSE
    bool mNormals; // reads NORMAL
    // When false, ComposeColour runs the module again instead of copying the other buffer's
    // colour.
    bool mCopyAllowed;
    // Lighting writes alpha as well. Code 2 is also the code of vertex alpha source 1, so after
    // mode 1 a pass with that source can find its alpha in place and add no alpha module.
    uint32_t mAlphaCode;
};

// Double-sided lighting has its own colour codes, 4 against 3 and 7 against 6, so that a buffer
// lit one way is not reused for the other. Mode 0 and unknown modes give the unlit row.
LightingRow GetLightingRow(int32_t mode, bool doubleSided)
{
    switch (mode)
    {
        case 1:
            return {2, VuModuleId::LightPrelit, VuModuleId::LightPrelit, true, false, false, 2};
        case 2:
        {
            VuModuleId module = doubleSided ? VuModuleId::LightCubicDs : VuModuleId::LightCubic;
            return {doubleSided ? 4u : 3u, module, module, false, true, true, 1};
        }
        case 3:
            // With no lights present this mode runs the plain prelit module, while the recorded
            // colour code stays 5 either way.
            return {5, VuModuleId::LightFastOmniPrelit, VuModuleId::LightPrelit, true, false, true, 2};
        case 4:
        {
            VuModuleId module = doubleSided ? VuModuleId::LightCubicDiffuseDs : VuModuleId::LightCubicDiffuse;
            return {doubleSided ? 7u : 6u, module, module, true, true, true, 1};
        }
        case 5:
            return {8, VuModuleId::LightWithSingleColor, VuModuleId::LightJustSingleColor, false, false, true, 1};
        default:
            return {1, VuModuleId::LightUnlit, VuModuleId::LightUnlit, false, false, false, 1};
    }
}

// The alpha source of a pass: its module, the components it reads, its template
// and its alpha code (0: none).
struct AlphaSource
{
    VuModuleId mModule;
    uint32_t mCode;
};

// The code identifies the alpha held in a buffer. An unknown source gives code 0, on which
// ComposeAlphaSource returns without adding a module.
AlphaSource GetAlphaSource(int32_t vertexAlphaSource)
{
    switch (vertexAlphaSource)
    {
        case 0:
            return {VuModuleId::AlphaNone, VuBufferState::kAlphaNone};
        case 1:
            return {VuModuleId::AlphaVtxColor, 2};
        case 2:
            return {VuModuleId::AlphaAngular1D, 3};
        case 3:
            return {VuModuleId::AlphaAngular1D, 4};
        case 4:
        case 5:
        case 6:
        case 7:
            // Sources 4 to 7 map to four consecutive modules and to codes 6 to 9: source 5 gives
            // AlphaVtxAlpha0 plus 1 and code 7. The enumerators must stay consecutive for this.
            return {VuModuleId(uint32_t(VuModuleId::AlphaVtxAlpha0) + uint32_t(vertexAlphaSource - 4)),
                    uint32_t(vertexAlphaSource + 2)};
        default:
            return {VuModuleId::AlphaNone, 0};
    }
}

void AddAlphaSourceModule(Composer& composer, int32_t vertexAlphaSource, const AlphaSource& source)
{
    switch (vertexAlphaSource)
    {
        case 0:
            composer.Add(VuModuleId::AlphaNone);
            break;
        case 1:
            composer.Add(VuModuleId::AlphaVtxColor, {VertexComponent::Diffuse});
            break;
        case 2:
        case 3:
        {
            // Sources 2 and 3 run the same module and differ only in the template, which is why
            // they have separate codes.
            ModuleRef& reference = composer.Add(source.mModule, {VertexComponent::XyzObj, VertexComponent::Normal});
            SetParameters(reference, kParameterKindCopy,
                          {vertexAlphaSource == 2 ? ParameterQword::FromFloats(1.0f, 0, 0, 0)
                                                  : ParameterQword::FromFloats(-1.0f, 0, 0, 1.0f)});
            break;
        }
        // Only sources 4 to 7 get here, since the caller has already returned for unknown ones.
        // Source 6 reads the component two after Alpha0, so the alpha components must be
        // consecutive as well.
        default:
        {
            VertexComponent alpha = VertexComponent(ComponentId(VertexComponent::Alpha0) + (vertexAlphaSource - 4));
            composer.Add(source.mModule, {alpha});
            break;
        }
    }
}
} // namespace

namespace
{
// One layer pass being composed: the list, the two buffer records, the current layer and what the caller said.
struct LayerPass
{
    HwRenderer& mRenderer;
    // Not const: the colour and alpha steps rewrite the layer's modes when vertex colour is
    // missing.
    HwLayer& mLayer;
    Composer& mComposer;
    // The records of the buffer this pass writes and of the other one. Both are taken after
    // Exchange has swapped them.
    VuBufferState& mCurrent;
    VuBufferState& mPrevious;
    int mPass;
    bool mLines;
    bool mCamera3d;
    bool mNeedsClipping;
};

// The start modules of pass 0 (and the position copy that starts pass 1); true when the pass is complete (a
// projective shadow).
bool ComposeStart(LayerPass& p, int selector, bool multiPass)
{
    if (p.mPass == 1)
    {
        p.mComposer.Add(VuModuleId::CopyXyzw, 1);
        // The record has to follow the copy, so that the position and culling tests of later steps
        // see what the buffer now holds.
        p.mCurrent.TakeUpperWord(p.mPrevious);
        return false;
    }
    if (p.mPass != 0)
    {
        return false;
    }
    // Forgets what earlier work left in the buffers; otherwise a pass could skip a module on the
    // strength of another mesh's data.
    VuBufferState::ResetBoth();
    p.mComposer.Add(multiPass ? VuModuleId::InitMulti3Plus : VuModuleId::Init, 0);
    if (!multiPass)
    {
        constexpr VuModuleId kStarts[] = {VuModuleId::InitStatic,
                                          VuModuleId::InitSkinned,
                                          VuModuleId::InitLegacyLineStrip,
                                          VuModuleId::InitLegacyLineList,
                                          VuModuleId::InitLegacyTriangleStrip,
                                          VuModuleId::InitLegacyTriangleList,
                                          VuModuleId::InitLegacyQuadList};
        // The selector picks the start by position, 1 being InitStatic and 7 InitLegacyQuadList.
        // Any other value adds no start module.
        if (selector >= 1 && selector <= int(std::size(kStarts)))
        {
            p.mComposer.Add(kStarts[selector - 1], 0).AddComponent(ComponentId(VertexComponent::XyzObj));
        }
        // Lines get their marks here, right after the start module; ComposeLayerPass adds the
        // triangle strip marks after the alpha step.
        if (p.mLines && p.mCamera3d)
        {
            p.mComposer.Add(VuModuleId::CullMarkLine, 0);
            if (p.mNeedsClipping)
            {
                p.mComposer.Add(VuModuleId::ClipMarkLine, 0);
            }
        }
    }
    else if (selector == kSelectorStatic)
    {
        p.mComposer.Add(VuModuleId::TransStatic, 0).AddComponent(ComponentId(VertexComponent::XyzObj));
    }
    p.mCurrent.SetCullingState(VuBufferState::kCullMarksCleared);
    p.mCurrent.SetPositions(true);
    // A projective shadow needs no coordinates, alpha, fog or culling steps, so its whole pass is
    // completed here and true tells the caller to add nothing more.
    if (p.mLayer.mBlendMode != kBlendProjectiveShadow)
    {
        return false;
    }
    p.mComposer.Add(VuModuleId::LightShadow);
    AddRenderState(p.mComposer, TemplateKind::Layer);
    p.mComposer.Add(VuModuleId::Draw).mParameterKind = kParameterKindDrawUntextured;
    return true;
}

// The lighting module, or a copy of the other buffer's colour; true when the colour was copied.
bool ComposeColour(LayerPass& p, bool lightsPresent, bool vertexColour)
{
    HwLayer& layer = p.mLayer;
    // Without vertex colour the prelit modes fall back in place: the current layer keeps the mode it is drawn with.
    if (!vertexColour)
    {
        if (layer.mLightingMode == 1)
        {
            layer.mLightingMode = 0;
        }
        else if (layer.mLightingMode == 3 || layer.mLightingMode == 4)
        {
            layer.mLightingMode = 2;
        }
    }
    // The frame register holds its write mask in the upper 32 bits; the lower half, with buffer
    // address and format, is dropped before the comparison.
    uint64_t frameMask = GetRenderStateBlock().mFrame & ~0xFFFFFFFFull;
    if (frameMask == p.mRenderer.GetColourWriteMask(ColourWrite::AlphaOnly))
    {
        // The pass writes alpha only.
        return false;
    }
    // Must follow the fallback above, which may have changed the mode that selects the row.
    LightingRow row = GetLightingRow(layer.mLightingMode, layer.mDoubleSidedLighting != 0);
    VuBufferState& current = p.mCurrent;
    const VuBufferState& previous = p.mPrevious;
    // Colour that has been multiplied by alpha is no longer the plain lighting result, so neither
    // buffer may supply it for reuse.
    if (current.GetColourCode() == row.mColourCode && !current.IsColourTimesAlpha())
    {
        return false;
    }
    if (row.mCopyAllowed && previous.GetColourCode() == row.mColourCode && !previous.IsColourTimesAlpha())
    {
        p.mComposer.Add(VuModuleId::CopyRgb);
        current.SetColourCode(previous.GetColourCode());
        return true;
    }
    ModuleRef& reference = p.mComposer.Add(lightsPresent ? row.mWithLights : row.mWithoutLights);
    if (row.mNormals)
    {
        reference.AddComponent(ComponentId(VertexComponent::Normal));
    }
    if (row.mPrelit)
    {
        reference.AddComponent(ComponentId(VertexComponent::Diffuse));
    }
    current.SetColourCode(row.mColourCode);
    // The module has written fresh alpha, so everything recorded about the old alpha is reset.
    // Without this the alpha step would take a fade, fog or scale for applied that is gone.
    current.SetAlphaCode(row.mAlphaCode);
    current.SetAlphaScale(VuBufferState::kScaleAsProduced);
    current.SetAlphaValue(kOpaque);
    current.SetFadeApplied(false);
    current.SetFogAlphaApplied(false);
    current.SetColourTimesAlpha(false);
    return false;
}

// What the pass wants of alpha: the layer's value, distance fade, fog by colour, colour times alpha, and the scale.
struct AlphaWish
{
    uint32_t mValue;
    bool mFade;
    bool mFogAlpha;
    bool mColourTimesAlpha;
    uint32_t mScale;
};

// Gathers the pass's alpha needs from the layer and the renderer's flags before anything is
// emitted. The fog condition must match the one in ComposeFog, because reuse of a buffer is judged
// by it here and the fog is applied there.
AlphaWish WantedAlpha(const LayerPass& p)
{
    const HwRenderer& renderer = p.mRenderer;
    AlphaWish wish;
    wish.mValue = p.mLayer.mAlphaValue;
    wish.mFade = p.mLayer.mDistanceFade != 0;
    wish.mFogAlpha = renderer.IsFogByColour() && renderer.GetFogMode() != 0 && !renderer.IsFogSuppressed();
    // Multiplying colour by alpha is worthwhile only when something makes alpha differ from fully
    // opaque: a fade, a layer value below 255, or fog.
    wish.mColourTimesAlpha = renderer.IsDestinationAlpha() && (wish.mFade || wish.mValue != kOpaque || wish.mFogAlpha);
    bool doubled = renderer.IsDoubleColour();
    bool colourOnly = renderer.IsColourOnly();
    if (wish.mColourTimesAlpha || (doubled && colourOnly))
    {
        wish.mScale = VuBufferState::kScaleDoubled;
    }
    else if (doubled || colourOnly)
    {
        wish.mScale = VuBufferState::kScaleAsProduced;
    }
    else
    {
        // The GS blends with 128 as one, so alpha in the range 0 to 255 is halved by default. One
        // of the two flags leaves it as produced, and both together, or colour times alpha, double
        // it.
        wish.mScale = VuBufferState::kScaleHalved;
    }
    return wish;
}

// The alpha source: nothing when this buffer holds it, a copy when the other one does, else its module.
void ComposeAlphaSource(LayerPass& p, const AlphaWish& wish, bool colourCopied)
{
    // Highlight overrides whatever alpha source the layer names.
    bool highlight = p.mRenderer.IsHighlight();
    AlphaSource source = highlight ? AlphaSource{VuModuleId::AlphaIntensity, VuBufferState::kAlphaIntensity}
                                   : GetAlphaSource(p.mLayer.mVertexAlphaSource);
    uint32_t code = source.mCode;
    if (code == 0)
    {
        return;
    }
    VuBufferState& current = p.mCurrent;
    const VuBufferState& previous = p.mPrevious;
    bool intensity = code == VuBufferState::kAlphaIntensity;
    // Alpha still at its produced scale fits too, because ComposeAlphaScaling can bring it to the
    // wanted one. Likewise, in valueFits, 255 means that no layer value has been multiplied in
    // yet.
    auto scaleFits = [&wish](const VuBufferState& state)
    { return state.GetAlphaScale() == wish.mScale || state.GetAlphaScale() == VuBufferState::kScaleAsProduced; };
    auto valueFits = [&wish](const VuBufferState& state)
    { return state.GetAlphaValue() == wish.mValue || state.GetAlphaValue() == kOpaque; };
    // A fade or fog already multiplied in cannot be taken out again. Intensity alpha may carry a
    // fade if the pass wants one; alpha from any other source is reused only without a fade.
    bool present = current.GetAlphaCode() == code && scaleFits(current) &&
                   (intensity ? current.IsFadeApplied() == wish.mFade : !current.IsFadeApplied()) &&
                   current.IsFogAlphaApplied() == wish.mFogAlpha && valueFits(current);
    if (present)
    {
        return;
    }
    // Looser than the test above: a fade or fog that the other buffer lacks can still be added
    // after the copy, so only an unwanted one rules the copy out.
    bool copyable = code <= VuBufferState::kAlphaIntensity && previous.GetAlphaCode() == code && scaleFits(previous) &&
                    (intensity ? !previous.IsFadeApplied() || wish.mFade : !previous.IsFadeApplied()) &&
                    (!previous.IsFogAlphaApplied() || wish.mFogAlpha) && valueFits(previous);
    // No alpha is worth copying only along with the colour it belongs to, or with fog applied to it.
    if (copyable && code == VuBufferState::kAlphaNone)
    {
        copyable = colourCopied || (previous.IsFogAlphaApplied() && wish.mFogAlpha);
    }
    if (copyable)
    {
        p.mComposer.Add(VuModuleId::CopyAlpha);
        current.SetAlphaCode(code);
        // The copied alpha brings its history along; the scaling, fade and fog steps read these
        // fields to decide what is still to be done.
        current.SetAlphaScale(previous.GetAlphaScale());
        current.SetAlphaValue(previous.GetAlphaValue());
        current.SetFadeApplied(previous.IsFadeApplied());
        current.SetFogAlphaApplied(previous.IsFogAlphaApplied());
        return;
    }
    if (highlight)
    {
        p.mComposer.Add(VuModuleId::AlphaIntensity);
    }
    else
    {
        AddAlphaSourceModule(p.mComposer, p.mLayer.mVertexAlphaSource, source);
    }
    current.SetAlphaCode(code);
    // The new module's output has had no scale, layer value, fade or fog applied, and the record
    // must say so before the next steps look at it.
    current.SetAlphaScale(VuBufferState::kScaleAsProduced);
    current.SetAlphaValue(kOpaque);
    current.SetFadeApplied(false);
    current.SetFogAlphaApplied(false);
}

// Adds the module that brings alpha to the wanted scale and layer value. It leaves the record
// alone; ComposeAlpha writes both values there afterwards.
void ComposeAlphaScaling(LayerPass& p, const AlphaWish& wish)
{
    const VuBufferState& current = p.mCurrent;
    // An opaque layer value needs no multiplication, so only the scale may change, and the module
    // is left out if the buffer already has that scale.
    if (wish.mValue == kOpaque)
    {
        if (wish.mScale == VuBufferState::kScaleDoubled && current.GetAlphaScale() != VuBufferState::kScaleDoubled)
        {
            p.mComposer.Add(VuModuleId::AlphaMul2);
        }
        else if (wish.mScale == VuBufferState::kScaleHalved && current.GetAlphaScale() != VuBufferState::kScaleHalved)
        {
            p.mComposer.Add(VuModuleId::AlphaDiv2);
        }
    }
    else if (current.GetAlphaValue() != wish.mValue)
    {
        // Value and scale are merged into one factor. A layer value of 102 gives 0.8 when doubled,
        // 0.4 as produced and 0.2 when halved.
        float k = wish.mScale == VuBufferState::kScaleDoubled      ? 2.0f / 255.0f
                  : wish.mScale == VuBufferState::kScaleAsProduced ? 1.0f / 255.0f
                                                                   : 1.0f / 510.0f;
        SetParameters(p.mComposer.Add(VuModuleId::AlphaModulate), kParameterKindCopy,
                      {ParameterQword::FromFloats(0, 0, 0, float(wish.mValue) * k)});
    }
}

// Glow takes a fixed alpha; every other pass an alpha source, then the scale and value the pass wants.
void ComposeAlpha(LayerPass& p, bool vertexColour, bool colourCopied)
{
    HwLayer& layer = p.mLayer;
    // The source is changed in the layer itself, so the layer keeps it after this pass.
    if (!vertexColour && layer.mVertexAlphaSource == 1)
    {
        layer.mVertexAlphaSource = 0;
    }
    if (p.mLines)
    {
        // Must come before WantedAlpha, which reads this flag to choose the scale.
        p.mRenderer.SetColourOnly(true);
    }
    AlphaWish wish = WantedAlpha(p);
    VuBufferState& current = p.mCurrent;
    if (layer.mBlendMode == kBlendGlow)
    {
        uint32_t fixed = layer.mTextured ? kGlowTexturedAlpha : layer.mFixedAlpha;
        // The record holds the value without the extra bit, and the comparison uses the same form.
        // A fixed alpha of 0x20 is sent as 0xA0 and recorded as 0x20.
        if (current.GetAlphaCode() != VuBufferState::kAlphaFixed || current.GetFixedAlpha() != fixed)
        {
            SetParameters(p.mComposer.Add(VuModuleId::AlphaFixed), kParameterKindCopy,
                          {ParameterQword{{0, 0, 0, fixed | kGlowAlphaBit}}});
            current.SetAlphaCode(VuBufferState::kAlphaFixed);
            current.SetFixedAlpha(fixed);
        }
    }
    else
    {
        ComposeAlphaSource(p, wish, colourCopied);
        ComposeAlphaScaling(p, wish);
    }
    // Both branches end here, so the next pass compares against the value and scale this pass
    // asked for.
    current.SetAlphaValue(wish.mValue);
    current.SetAlphaScale(wish.mScale);

    if (!wish.mFade)
    {
        current.SetFadeApplied(false);
    }
    else if (!current.IsFadeApplied())
    {
        // Distance fade 3 uses the double range parameters; any other nonzero setting uses the
        // single range.
        constexpr int32_t kFadeBoth = 3;
        SetParameters(p.mComposer.Add(VuModuleId::AlphaFadeRange, {VertexComponent::XyzObj}),
                      layer.mDistanceFade == kFadeBoth ? kParameterKindDoubleFadeRange : kParameterKindFadeRange, {});
        current.SetFadeApplied(true);
    }
    if (wish.mColourTimesAlpha)
    {
        p.mComposer.Add(VuModuleId::RgbXAlpha);
        // Marks the colour as altered, which stops later passes from reusing or copying it as a
        // plain lighting result.
        current.SetColourTimesAlpha(true);
    }
}

void ComposeFog(LayerPass& p)
{
    HwRenderer& renderer = p.mRenderer;
    VuBufferState& current = p.mCurrent;
    const VuBufferState& previous = p.mPrevious;
    // The mask collects one bit per fogged pass. Pass 0 starts it from zero and later passes add
    // to it, so fog in passes 0 and 2 gives 1 | 4 = 5. Passes must therefore be composed from 0
    // upwards.
    uint32_t mask = p.mPass == 0 ? 0 : HwRenderer::GetFoggedPassMask();
    bool fogOn = renderer.GetFogMode() != 0 && !renderer.IsFogSuppressed();
    if (renderer.IsFogActive() && fogOn)
    {
        // A pass number past the mask's 32 bits has no bit: it is drawn, not fogged by the GS.
        if (p.mPass >= 0 && p.mPass < 32)
        {
            mask |= 1u << p.mPass;
        }
        if (!current.HasFog())
        {
            if (previous.HasFog())
            {
                p.mComposer.Add(VuModuleId::CopyFogging);
                // The record takes over the other buffer's culling state with the copy, and
                // ComposeFacingCulling, which runs next, starts from that state.
                current.SetCullingState(previous.GetCullingState());
            }
            else
            {
                p.mComposer.Add(renderer.IsFogChanged() ? VuModuleId::FogRangeBased : VuModuleId::FogDepthBased);
            }
            current.SetFog(true);
        }
    }
    renderer.SetFoggedPassMask(mask);

    // Fog by colour works through alpha and does not depend on IsFogActive, so it is handled apart
    // from the fog above.
    bool fogAlpha = renderer.IsFogByColour() && fogOn;
    if (fogAlpha && !current.IsFogAlphaApplied())
    {
        p.mComposer.Add(VuModuleId::AlphaFog);
    }
    current.SetFogAlphaApplied(fogAlpha);
}

// Culls facing triangles for the layer's cull mode, reusing a buffer culled for it already; a pass that wants no
// culling clears the marks of a culled buffer.
void ComposeFacingCulling(LayerPass& p, bool cullingLayers)
{
    VuBufferState& current = p.mCurrent;
    uint32_t state = current.GetCullingState();
    uint32_t before = p.mPrevious.GetCullingState();
    int32_t mode = p.mLayer.mCullMode;
    if (cullingLayers && mode != 0 && !p.mLines)
    {
        // If the other buffer is already culled for the wanted mode its result is copied;
        // otherwise the given module does the work. Either way the record takes the target state.
        auto cull = [&](uint32_t target, VuModuleId module)
        {
            p.mComposer.Add(before == target ? VuModuleId::CopyCulling : module);
            current.SetCullingState(target);
        };
        // Starting from cleared marks, mode 1 culls clockwise and any other nonzero mode
        // counter-clockwise.
        if (state == VuBufferState::kCullMarksCleared)
        {
            if (mode == kCullMode1)
            {
                cull(VuBufferState::kCulledMode1, VuModuleId::CullCw);
            }
            else
            {
                cull(VuBufferState::kCulledMode2, VuModuleId::CullCcw);
            }
        }
        else if (state == VuBufferState::kCulledMode1 && mode == kCullMode2)
        {
            cull(VuBufferState::kCulledMode2, VuModuleId::CullFlip);
        }
        else if (state == VuBufferState::kCulledMode2 && mode == kCullMode1)
        {
            cull(VuBufferState::kCulledMode1, VuModuleId::CullFlip);
        }
        return;
    }
    // Only a buffer that was culled for a facing has anything to undo.
    if (state != VuBufferState::kCulledMode1 && state != VuBufferState::kCulledMode2)
    {
        return;
    }
    // If the other buffer's marks are clear, copying its positions restores them and TakeUpperWord
    // updates the record to match; otherwise the marks are cleared in place.
    if (before == VuBufferState::kCullMarksCleared)
    {
        p.mComposer.Add(VuModuleId::CopyXyzw);
        current.TakeUpperWord(p.mPrevious);
    }
    else
    {
        p.mComposer.Add(VuModuleId::CullClear);
        current.SetCullingState(VuBufferState::kCullMarksCleared);
    }
}
} // namespace

// Appends one layer pass to the list. The order of the steps matters: each reads the buffer
// records as the step before left them, and the list is the execution order.
void HwRenderer::ComposeLayerPass(ModuleList& list, bool lightsPresent, bool vertexColour, uint8_t animatedTransform,
                                  int selector, bool cullingLayers, bool needsClipping, bool multiPass,
                                  uint8_t layerIndex, int pass)
{
    list.Reserve(list.GetCount() + kComposeLayerPassReserve);
    // Must come before Current and Previous are read below, since it decides which buffer this
    // pass writes.
    VuBufferState::Exchange();
    Composer composer(list, layerIndex);
    LayerPass p = {*this,
                   mLayer,
                   composer,
                   VuBufferState::Current(),
                   VuBufferState::Previous(),
                   pass,
                   IsLineSelector(selector),
                   mCameraMode != kCameraScreen,
                   needsClipping};
    if (ComposeStart(p, selector, multiPass))
    {
        return;
    }
    if (mLayer.mTextured)
    {
        ComposeTextureCoordinates(composer, mLayer, animatedTransform);
    }
    // Whether the colour was copied is passed on because the alpha step copies an absent alpha
    // mainly to accompany a copied colour.
    bool colourCopied = ComposeColour(p, lightsPresent, vertexColour);
    ComposeAlpha(p, vertexColour, colourCopied);
    if (pass == 0 && p.mCamera3d && !p.mLines)
    {
        composer.Add(VuModuleId::CullMarkTristrip, 0);
        if (needsClipping)
        {
            composer.Add(VuModuleId::ClipMarkTristrip, 0);
        }
    }
    // Fog goes before culling because copying the fog changes the recorded culling state that the
    // culling step tests.
    ComposeFog(p);
    ComposeFacingCulling(p, cullingLayers);
    if (multiPass)
    {
        // With several passes the module goes in without a template; a single pass carries the
        // layer's edited render state with it.
        composer.Add(VuModuleId::RenderState);
    }
    else
    {
        AddRenderState(composer, TemplateKind::Layer);
    }
    if (p.mCamera3d && needsClipping)
    {
        composer.Add(p.mLines ? VuModuleId::ClipLine : VuModuleId::ClipTristrip);
    }
    composer.Add(VuModuleId::Draw).mParameterKind =
        mLayer.mTextured ? kParameterKindDrawTextured : kParameterKindDrawUntextured;
}

// Draws a projector over geometry whose positions are already in a buffer. It brings the current
// buffer to a plain state, with positions, no facing culling and unlit colour with halved alpha,
// then adds the projector's coordinates and marks.
void HwRenderer::ComposeProjectorPass(ModuleList& list, bool needsClipping, int projector, uint8_t argument)
{
    VuBufferState::Exchange();
    VuBufferState& current = VuBufferState::Current();
    const VuBufferState& previous = VuBufferState::Previous();
    const HwLayer& layer = mLayer;
    Composer composer(list, argument);
    // The projector set-up is needed once, before the first projector; the later ones build on it.
    if (projector == 0)
    {
        composer.Add(VuModuleId::InitProjectors, 0);
    }
    if (!current.HasPositions())
    {
        composer.Add(VuModuleId::CopyXyzw);
        current.TakeUpperWord(previous);
    }
    // A mesh culled by an earlier layer must have its marks cleared, by copying from a clean
    // buffer where possible, so that the projector can apply marks of its own.
    uint32_t state = current.GetCullingState();
    if (state == VuBufferState::kCulledMode1 || state == VuBufferState::kCulledMode2)
    {
        if (previous.GetCullingState() == VuBufferState::kCullMarksCleared)
        {
            composer.Add(VuModuleId::CopyXyzw);
            current.TakeUpperWord(previous);
        }
        else
        {
            composer.Add(VuModuleId::CullClear);
            current.SetCullingState(VuBufferState::kCullMarksCleared);
        }
    }
    // The buffer is kept only if every trace of an earlier pass is absent: lighting, another
    // scale, fade, fog and backtest alpha. Otherwise one module rewrites colour and alpha together
    // and the record is reset to match.
    bool unlitHalved = current.GetColourCode() == VuBufferState::kColourUnlit &&
                       current.GetAlphaScale() == VuBufferState::kScaleHalved && !current.IsFadeApplied() &&
                       !current.IsFogAlphaApplied() && !current.IsBacktestAlphaApplied() &&
                       (current.GetAlphaValue() == kOpaque || current.GetAlphaValue() == layer.mAlphaValue);
    if (!unlitHalved)
    {
        composer.Add(VuModuleId::CombineLightUnlitAlphaDiv2);
        current.SetColourCode(VuBufferState::kColourUnlit);
        current.SetAlphaCode(VuBufferState::kAlphaNone);
        current.SetAlphaScale(VuBufferState::kScaleHalved);
        current.SetAlphaValue(kOpaque);
        current.SetFadeApplied(false);
        current.SetFogAlphaApplied(false);
        current.SetBacktestAlphaApplied(false);
    }
    if (layer.mTexCoordSource == kSourceBacktest)
    {
        const float* p = layer.mCoordinateParameters;
        SetParameters(
            composer.Add(VuModuleId::StqProjectionBacktestAlpha, {VertexComponent::XyzObj, VertexComponent::Normal}),
            kParameterKindBacktestAlpha,
            {ParameterQword::FromFloats(p[0], p[1], p[2], float(layer.mAlphaValue) / 255.0f)});
        // Makes the unlit test above fail for the next projector that gets this buffer, so its
        // alpha is rebuilt.
        current.SetBacktestAlphaApplied(true);
    }
    else
    {
        SetParameters(composer.Add(VuModuleId::StqProjection, {VertexComponent::XyzObj}), kParameterKindProjection, {});
    }
    // Marks from an earlier projector in this buffer are removed first, so that they do not carry
    // over to this one.
    if (current.HasProjectorMarks())
    {
        composer.Add(VuModuleId::CullMarkProjectorClear);
    }
    SetParameters(composer.Add(VuModuleId::CullMarkProjector), kParameterKindProjectorMarks, {});
    current.SetProjectorMarks(true);
    if (needsClipping)
    {
        composer.Add(VuModuleId::ClipMarkProjector);
    }
    AddRenderState(composer, TemplateKind::Projector);
    if (needsClipping)
    {
        composer.Add(VuModuleId::ClipTristrip);
    }
    composer.Add(VuModuleId::Draw).mParameterKind = kParameterKindDrawTextured;
}

// Appends a separate fog pass over geometry already transformed, taking positions from the other
// buffer where needed. With uniform culling the pass keeps the culling of the layers; without it
// the marks are cleared.
void HwRenderer::ComposeFogPass(ModuleList& list, bool needsClipping, bool uniformCulling, int selector,
                                uint8_t argument)
{
    // Returns before Exchange, so without fog the two buffer records keep their roles and the list
    // is unchanged.
    if (mFogMode == 0)
    {
        return;
    }
    VuBufferState::Exchange();
    VuBufferState& current = VuBufferState::Current();
    const VuBufferState& previous = VuBufferState::Previous();
    Composer composer(list, argument);
    // With uniform culling, differing states mean that this buffer is not culled as the last pass
    // was, so its positions and marks are replaced by that pass's.
    if (!current.HasPositions() || (uniformCulling && current.GetCullingState() != previous.GetCullingState()))
    {
        composer.Add(VuModuleId::CopyXyzw);
        current.TakeUpperWord(previous);
    }
    if (current.HasProjectorMarks())
    {
        composer.Add(VuModuleId::CullMarkProjectorClear);
        current.SetProjectorMarks(false);
    }
    SetParameters(composer.Add(mFogChanged ? VuModuleId::FogLayerRangeBased : VuModuleId::FogLayerDepthBased),
                  kParameterKindFogColour, {});
    if (!uniformCulling && current.GetCullingState() != VuBufferState::kCullMarksCleared)
    {
        composer.Add(VuModuleId::CullClear);
        current.SetCullingState(VuBufferState::kCullMarksCleared);
    }
    AddRenderState(composer, TemplateKind::Fog);
    if (needsClipping)
    {
        composer.Add(IsLineSelector(selector) ? VuModuleId::ClipLine : VuModuleId::ClipTristrip);
    }
    composer.Add(VuModuleId::Draw).mParameterKind = kParameterKindDrawUntextured;
}
