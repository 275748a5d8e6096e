/*
 * Draws one primitive with a material's visible layers, its projector slots and an optional
 * closing fog pass as a single cached program. DrawPrimitive reserves scratchpad room for the
 * texture words and calls SetupPasses, which settles the layer mask, clipping, lights, program,
 * textures and pass records in that order, then sends the batches. The program comes from the
 * material's cache or, on a miss, from ComposeProgram. The steps talk through shared renderer
 * state: the clip word, the fog-suppressed flag, the applied layer state and the pass layer list.
 * Words and pass records are indexed alike, layers first and then projector slots, so both lists
 * must keep entries for layers that are not drawn.
 */
#include "render/material/MaterialPasses.h"

#include "base/containers/Array.h"
#include "base/math/Box.h"
#include "base/system/ScratchpadStack.h"
#include "core/world/RendererFrameCounter.h"
#include "render/core/HwRenderer.h"
#include "render/core/LightingRecord.h"
#include "render/core/MicroprogramCache.h"
#include "render/core/ModuleRef.h"
#include "render/core/RendererScratchpad.h"
#include "render/core/TextureBinding.h"
#include "render/core/Vu1Memory.h"
#include "render/core/VuConstantBlock.h"
#include "render/material/Material.h"
#include "render/material/MaterialPrimitiveInfo.h"
#include "render/material/MaterialState.h"
#include "render/texture/Texture.h"
#include "render/vertex/IndexArray.h"
#include "render/vertex/PrimitiveBatch.h"
#include "render/vertex/VertexArray.h"

#include <algorithm>

namespace
{
// The clip word's plane bits.
constexpr uint32_t kClipPlaneMask = 0x3f;
// The lighting byte of an unlit material.
constexpr uint8_t kUnlit = Material::kNoLayer;

// Stands in for a null lights pointer, so the code after DrawPrimitive's first line can take a
// reference without testing it.
const LightingRecord& EmptyLightingRecord()
{
    static const LightingRecord kEmpty;
    return kEmpty;
}

bool IsClosingStateOn(const HwRenderer& renderer)
{
    return (renderer.GetFogMode() & 0xff) != 0;
}

// A plain Write layer: what decides the closing pass and the culling summary.
bool IsPlainWrite(const HwLayer& layer)
{
    return layer.mBlendMode == kBlendWrite && layer.mDistanceFade == 0 && layer.mAlphaValue == 255 &&
           layer.mAlphaCompare == kCompareAlways;
}

// The palette rule of a pass: the alternate palette for the two alpha-multiplying modes, unless the pass is opaque
// (no distance test, alpha 255) and takes no fog from the closing pass.
bool UsesAlternatePalette(const HwLayer& layer, bool noClosingFog)
{
    if (layer.mBlendMode != kBlendLightMapIntensity && layer.mBlendMode != kBlendAlphaMul)
    {
        return false;
    }
    // With alpha 255, no distance fade and no closing fog this gives false, the normal palette;
    // alpha 128 gives true whatever the fog does.
    bool opaque = layer.mDistanceFade == 0 && layer.mAlphaValue == 255;
    return !(opaque && (noClosingFog || layer.mNoFog != 0));
}

// The projector slots that compose a pass (bit s for slot s) and those of them that test back faces.
void ComposedProjectorSlots(const LightingRecord& record, const ProjectorTable* projectors, int passKind,
                            uint32_t& slots, uint32_t& backTests)
{
    // The first empty slot ends the walk, but a slot whose index is not in the table is merely
    // skipped. With a table of 4, slots 9, 2, empty give slots = 2 (bit 1 alone). ComposeProgram
    // walks the record by the same rules, and the two must agree, because these bits stand for its
    // projector passes in the cache key.
    slots = 0;
    backTests = 0;
    if (IsLinePassKind(passKind) || projectors == nullptr)
    {
        return;
    }
    for (int slot = 0; slot < LightingRecord::kSlotCount; ++slot)
    {
        uint8_t index = record.mProjectorSlots[slot];
        if (index == LightingRecord::kEmptySlot)
        {
            break;
        }
        if (const HwLayer* layer = projectors->Find(index))
        {
            slots |= 1u << slot;
            if (layer->mTexCoordSource == kProjectionBackTestSource)
            {
                backTests |= 1u << slot;
            }
        }
    }
}

uint32_t ClipWord()
{
    return GetVuConstantBlock().mWords[kVuQClipWord][0];
}
} // namespace

// Quads share the program kind of triangle strips and differ from them in the pass kind. The pass
// kinds 4 and 3 of the two line types are the values IsLinePassKind tests, so renumbering them
// here alone would give lines projector passes.
MaterialPassKinds GetMaterialPassKinds(int32_t primitiveType)
{
    switch (primitiveType)
    {
        case kPrimitiveLineList:
            return {1, 4};
        case kPrimitiveLineStrip:
            return {2, 3};
        case kPrimitiveTriangleList:
            return {3, 6};
        case kPrimitiveTriangleStrip:
            return {4, 5};
        case kPrimitiveQuadList:
        case kPrimitiveQuadStrip:
            return {4, 7};
        default:
            return {4, 0};
    }
}

int Material::DrawPrimitive(const MaterialPrimitiveInfo& primitive, const Box& objectBox,
                            const ProjectorTable* projectors, const LightingRecord* lights)
{
    const LightingRecord& record = lights != nullptr ? *lights : EmptyLightingRecord();
    VertexArray* vertices = primitive.mVertexArray;
    if (vertices == nullptr)
    {
        return 0;
    }
    const int projectorSlots = record.CountProjectorSlots();
    const int wordCount = GetLayerCount() + projectorSlots;
    const uint32_t bytes = uint32_t(wordCount) * sizeof(DrawPair);
    DrawPair* words = static_cast<DrawPair*>(ScratchpadStack::Allocate(bytes));
    // The same byte count rounded up, as the result reports it; the mask form needs kRounding to
    // be a power of two. Were it 16, 40 bytes would count as 48. The result is this figure even
    // when SetupPasses decides to draw nothing.
    const uint32_t used = (bytes + ScratchpadStack::kRounding - 1) & ~(ScratchpadStack::kRounding - 1);
    const bool vertexColour = (vertices->GetFormat() & kVertexFormatDiffuse) != 0;
    if (SetupPasses(primitive.mPrimitiveType, vertices->GetFormat(), objectBox, projectors, record, vertexColour, words,
                    projectorSlots) != 0)
    {
        int32_t first = std::max(primitive.mFirst, 0);
        int32_t count = primitive.mCount;
        // A negative first element asks for the whole primitive: it starts at 0 and takes its
        // count from the index array, or from the vertex array when there is no index array.
        if (primitive.mFirst < 0)
        {
            count =
                primitive.mIndexArray != nullptr ? primitive.mIndexArray->GetIndexCount() : vertices->GetVertexCount();
        }
        HwRenderer::Get()->EmitPrimitiveBatches(primitive.mPrimitiveType, vertices, primitive.mIndexArray, first,
                                                count);
    }
    // The pass records are dropped only after the batches are sent, since PreparePrimitive was
    // given a pointer into this list.
    GetMaterialState().mPassLayers.Clear(true);
    ScratchpadStack::Free(words, bytes);
    return int(used);
}

bool Material::ClipToBounds(const Box& bounds)
{
    HwRenderer* renderer = HwRenderer::Get();
    if (renderer->GetCameraMode() == kCameraScreen)
    {
        return true;
    }
    int32_t classified = HwRenderer::ClassifyBox(bounds.mMin, bounds.mMax);
    if (classified == kVuClipWordCulled)
    {
        return false;
    }
    // Just the six plane bits go into the clip flags. SetupPasses reads them back through ClipWord
    // to choose a clipping program, so this has to run before the key is made.
    renderer->SetClipFlags(int32_t(uint32_t(classified) & kClipPlaneMask));
    return true;
}

int Material::SetupPasses(int32_t primitiveType, uint32_t vertexFormat, const Box& objectBox,
                          const ProjectorTable* projectors, const LightingRecord& lights, bool vertexColour,
                          DrawPair* words, int projectorSlots)
{
    HwRenderer* renderer = HwRenderer::Get();
    // Three layers give (1 << 3) - 1 = 7, which trims the default all-ones enable mask to the
    // layers that exist. The cap at 16 keeps the mask within the key's low 16 bits; no layers give
    // 0 and nothing is drawn.
    const uint32_t layerBits = (1u << std::min(GetLayerCount(), kMaxLayers)) - 1;
    // The bounds matter to the mask only when some layer fades with distance, so other materials
    // skip the test per layer.
    uint32_t mask = mFirstFadingLayer == kNoLayer ? (mEnabledLayers & layerBits) : GetLayerMask(objectBox);
    if (mask == 0)
    {
        return 0;
    }
    if (!ClipToBounds(objectBox))
    {
        return 0;
    }

    bool dynamicLights = false;
    // The light count is read after SetObjectLights has run for this object; keep that order, as
    // the answer goes into the key and selects the lit program.
    if (mFirstLitLayer != kUnlit)
    {
        HwRenderer::SetObjectLights(lights.mAmbient, objectBox, lights.mLightSlots, mLitLayers != 0, true);
        HwRenderer::SetObjectLightColors(lights.mAmbient, mDiffuseColour.GetValue(), mAmbientColour.GetValue());
        dynamicLights = mLitLayers != 0 && renderer->GetLightCount() != 0;
    }

    const MaterialPassKinds kinds = GetMaterialPassKinds(primitiveType);
    const bool needsClipping = (ClipWord() & kClipPlaneMask) != 0;
    const bool closingState = IsClosingStateOn(*renderer) && !renderer->IsFogSuppressed();
    uint32_t flags = 0;
    flags |= dynamicLights ? MaterialProgramKey::kDynamicLights : 0;
    flags |= needsClipping ? MaterialProgramKey::kNeedsClipping : 0;
    flags |= closingState ? MaterialProgramKey::kClosingPass : 0;
    flags |= vertexColour ? MaterialProgramKey::kVertexColour : 0;
    uint32_t projectorPasses = 0;
    uint32_t backTests = 0;
    ComposedProjectorSlots(lights, projectors, kinds.mPassKind, projectorPasses, backTests);
    // Example: mask 5, a primitive type of value 3, flags 0x120 (clipping and vertex colour),
    // projector slots 0 and 1 with a back-face test on slot 1. The type gives 3 + 2 = 5, the flag
    // field 0x125, the slot bits 3 and 2, and the key 0x2301250005. Whatever changes the composed
    // modules between draws has to show in this key.
    const uint64_t key = MaterialProgramKey::Make(mask, primitiveType, flags, projectorPasses, backTests);

    bool programClosing = false;
    ComposedProgram* program = mProgramCache.Find(key);
    if (program != nullptr)
    {
        program->mLastUseFrame = gRendererFrameCounter;
        // A hit skips ComposeProgram, which would have reported the closing pass, so the same
        // condition is worked out again for the palette choice.
        programClosing = closingState && NeedsClosingPass(mask);
    }
    else
    {
        ModuleList list;
        ComposeProgram(mask, list, programClosing, dynamicLights, vertexColour, needsClipping, kinds.mPassKind, lights,
                       projectors, 0);
        program = MicroprogramCache::FindOrBuild(list, 0, kinds.mProgramKind, 0);
        // A failed build is not cached, so the next draw with this key composes again.
        if (program == nullptr)
        {
            return 0;
        }
        program->mLastUseFrame = gRendererFrameCounter;
        mProgramCache.Add(key, program);
    }

    // A layer texture that is not ready drops the whole primitive for this draw, not just its
    // layer. The program is already cached by then.
    if (!PrepareLayerTextures(mask, words, projectors, lights, programClosing))
    {
        return 0;
    }
    const int wordCount = GetLayerCount() + projectorSlots;
    GetTextureBindingOperations().mMakeResident(words, wordCount);

    // The records the passes name: every layer, every projector slot, and the closing pass's index.
    const int layerCount = GetLayerCount();
    // The closing pass names record passes + 1, at most layerCount + 1, so there must be at least
    // layerCount + 2 records. Three drawn layers and one projector give max(4, 5) = 5, and the
    // closing pass uses index 4.
    const int recordCount = std::max(layerCount + projectorSlots, layerCount + 2);
    Array<HwLayer>& passLayers = GetMaterialState().mPassLayers;
    passLayers.Clear(true);
    passLayers.Reserve(recordCount);
    for (int i = 0; i < layerCount; ++i)
    {
        // Layers outside the mask are added too, because a pass names its record by layer index,
        // not by pass number.
        passLayers.Add(mLayers[i].mState);
    }
    for (int slot = 0; slot < projectorSlots; ++slot)
    {
        const HwLayer* layer = projectors != nullptr ? projectors->Find(lights.mProjectorSlots[slot]) : nullptr;
        // A slot without a projector gets a default record, which keeps later slots at layerCount
        // + slot.
        passLayers.Add(layer != nullptr ? *layer : HwLayer());
    }
    while (passLayers.GetCount() < recordCount)
    {
        passLayers.Add(HwLayer());
    }
    return renderer->PreparePrimitive(primitiveType, vertexFormat, passLayers.GetData(), sizeof(HwLayer), program,
                                      words, uint32_t(wordCount), 0.0f)
               ? 1
               : 0;
}

// The layers are walked in draw order and the last one with a say decides. A plain Write layer
// answers by its own fog setting, replacing what lower layers said, and a
// kBlendLightMapIntensity2x layer answers yes. Two plain Write layers, the upper with mNoFog set,
// give false. When the mask has culling layers, plain Write layers have no say.
bool Material::NeedsClosingPass(uint32_t mask) const
{
    if (mask == 0)
    {
        return false;
    }
    const bool cullingSummary = HasCullingLayers(mask);
    bool answer = false;
    for (int i = 0; i < GetLayerCount() && i < kMaxLayers; ++i)
    {
        if ((mask & (1u << i)) == 0)
        {
            continue;
        }
        const HwLayer& layer = mLayers[i].mState;
        if (!cullingSummary && IsPlainWrite(layer))
        {
            answer = layer.mNoFog == 0;
        }
        if (layer.mBlendMode == kBlendLightMapIntensity2x)
        {
            answer = true;
        }
    }
    return answer;
}

int Material::ComposeProgram(uint32_t mask, ModuleList& list, bool& closingPass, bool lights, bool vertexColour,
                             bool needsClipping, int passKind, const LightingRecord& record,
                             const ProjectorTable* projectors, int instancedPart)
{
    closingPass = false;
    if (mask == 0)
    {
        return 0;
    }
    HwRenderer* renderer = HwRenderer::Get();
    if (IsClosingStateOn(*renderer) && !renderer->IsFogSuppressed() && NeedsClosingPass(mask))
    {
        // Fog stays suppressed while the layer and projector passes are composed, as the closing
        // pass brings it. An early return added below must clear the flag again, or later draws
        // would see fog as suppressed.
        renderer->SetFogSuppressed(true);
        closingPass = true;
    }
    const bool cullingSummary = HasCullingLayers(mask);
    const int layerCount = GetLayerCount();
    int passes = 0;
    bool allCullTwo = true;
    bool allCullOne = true;
    for (int i = 0; i < layerCount && i < kMaxLayers; ++i)
    {
        if ((mask & (1u << i)) == 0)
        {
            continue;
        }
        const Layer& layer = mLayers[i];
        allCullTwo = allCullTwo && layer.mState.mCullMode == 2;
        allCullOne = allCullOne && layer.mState.mCullMode == 1;
        // ComposeLayerPass is not handed the layer, so its state has to be applied to the renderer
        // first. Mask 5 composes layers 0 and 2 as passes 0 and 1.
        layer.Apply();
        renderer->ComposeLayerPass(list, lights, vertexColour, layer.mAnimatedTransform, passKind, cullingSummary,
                                   needsClipping, instancedPart != 0, uint8_t(i), passes);
        ++passes;
    }
    if (!IsLinePassKind(passKind) && projectors != nullptr)
    {
        for (int slot = 0; slot < LightingRecord::kSlotCount; ++slot)
        {
            uint8_t index = record.mProjectorSlots[slot];
            if (index == LightingRecord::kEmptySlot)
            {
                break;
            }
            const HwLayer* layer = projectors->Find(index);
            if (layer == nullptr)
            {
                continue;
            }
            renderer->ApplyBlendMode(*layer);
            renderer->ComposeProjectorPass(list, needsClipping, slot, uint8_t(layerCount + slot));
        }
    }
    if (closingPass)
    {
        // True when the drawn layers all have cull mode 1 or all have cull mode 2: modes 1, 1 give
        // true, modes 1, 2 give false. Projector passes do not count.
        const bool uniformCulling = allCullTwo ? !allCullOne : allCullOne;
        renderer->ComposeFogPass(list, needsClipping, uniformCulling, passKind, uint8_t(passes + 1));
        renderer->SetFogSuppressed(false);
    }
    return passes;
}

// Fills the words to the end even after finding a missing hardware texture, and reports that
// through the result. Projector textures never hold the draw back: a slot without one gets an
// empty word.
bool Material::PrepareLayerTextures(uint32_t mask, DrawPair* words, const ProjectorTable* projectors,
                                    const LightingRecord& record, bool programClosing) const
{
    const HwRenderer* renderer = HwRenderer::Get();
    const TextureBindingOperations& textures = GetTextureBindingOperations();
    const bool closingOff = !IsClosingStateOn(*renderer);
    const bool closingRunning = renderer->IsFogSuppressed();
    bool ready = true;
    const int layerCount = GetLayerCount();
    for (int i = 0; i < layerCount; ++i)
    {
        const Layer& layer = mLayers[i];
        Texture* texture = layer.GetTexture();
        // The limit is tested before the shift, so a longer layer list cannot shift past the width
        // of the mask. Undrawn layers still get an empty word to keep the indices in step.
        if (i >= kMaxLayers || (mask & (1u << i)) == 0 || texture == nullptr)
        {
            words[i] = DrawPair{nullptr, nullptr};
            continue;
        }
        HwTexture* hardware = texture->GetHwTexture();
        if (hardware == nullptr)
        {
            ready = false;
        }
        // ComposeProgram has already cleared the suppressed flag by now, so programClosing carries
        // the news that this program ends in a closing pass.
        textures.mPrepareDrawPair(words[i], hardware,
                                  UsesAlternatePalette(layer.mState, closingOff || closingRunning || programClosing));
    }
    for (int slot = 0; slot < LightingRecord::kSlotCount; ++slot)
    {
        uint8_t index = record.mProjectorSlots[slot];
        if (index == LightingRecord::kEmptySlot)
        {
            break;
        }
        const HwLayer* layer = projectors != nullptr ? projectors->Find(index) : nullptr;
        DrawPair& word = words[layerCount + slot];
        if (layer == nullptr || layer->mTexture == nullptr)
        {
            word = DrawPair{nullptr, nullptr};
            continue;
        }
        textures.mPrepareDrawPair(word, layer->mTexture, UsesAlternatePalette(*layer, closingOff || closingRunning));
    }
    return ready;
}

// The cast is unchecked: a caller that passes anything but a ProjectorTable or null here gets
// undefined behaviour.
int DrawMaterialPasses(Material& material, const MaterialPrimitiveInfo& primitive, const Box& bounds,
                       const void* projectors, const LightingRecord* lights)
{
    return material.DrawPrimitive(primitive, bounds, static_cast<const ProjectorTable*>(projectors), lights);
}
