/*
 * Prepares what a console mesh batch needs before its packets are written: renderer state, then a
 * resident microprogram with its textures and parameters. The transform, scissor and object lights
 * go straight into DrawList. The layer mask and the scanned projector byte supply parts of the
 * 64-bit program key, and FindConsoleMeshProgram looks that key up in the material's cache or
 * composes a program from its bits. PrepareConsoleBatch takes that program and fills a
 * ConsoleBatchProgram, which is usable only when it returns true.
 */
#include "mesh/static/ConsoleMeshDraw.h"

#include "core/world/RendererFrameCounter.h"
#include "mesh/drawable/DrawableObject.h"
#include "render/DrawList.h"
#include "render/core/DisplayListBuilder.h"
#include "render/core/LightingRecord.h"
#include "render/core/MicroprogramCache.h"
#include "render/core/Vu1ClipModules.h"
#include "render/material/Material.h"
#include "render/material/MaterialPasses.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr uint32_t kMicroAddressMask = 0x7FF;
constexpr uint32_t kFogModeMask = 0xFF;
} // namespace

DisplayListBuilder* GetConsoleDrawBuilder()
{
    DisplayListBuilder& builder = DrawList::GetFrameBuilder();
    // The comparison is strict: with exactly 0xC800 bytes left the result is null.
    return builder.GetBytesLeft() > kConsoleDrawListReserve ? &builder : nullptr;
}

void SetConsoleDrawTransform(const DrawRecord& record)
{
    DrawList::SetWorldMatrixScaled(record.mWorldMatrix);
    DrawList::SetClipFlags(int32_t(record.mClipFlags));
    const IntRect& scissor = record.mScissor;
    // One pair of equal edges is enough, so a rectangle with width but no height also selects the
    // viewport.
    const bool whole = scissor.mX0 == scissor.mX1 || scissor.mY0 == scissor.mY1;
    DrawList::SetScissor(whole ? DrawList::GetViewport() : scissor);
}

bool SetConsoleDrawLights(const DrawRecord& record, const LightingRecord& lights, bool lit, bool directionalLights,
                          bool materialLightColors)
{
    if (!lit)
    {
        return false;
    }
    uint8_t slots[LightingRecord::kSlotCount];
    // The call below gets a local copy, so the shared lighting record keeps its slots whatever
    // happens to the array.
    std::memcpy(slots, lights.mLightSlots, sizeof(slots));
    DrawList::SetObjectLights(lights.mAmbient, record.mBounds, slots, directionalLights, !materialLightColors);
    // A lit mesh without directional lights has its ambient light set above, yet still returns
    // false. The count is read after that call so that it reflects what the call changed.
    return directionalLights && DrawList::GetLightCount() != 0;
}

bool IsConsoleDrawFogOn()
{
    // Only the low byte of the mode counts: 0x100 reads as off, 0x101 as on.
    return (DrawList::GetFogMode() & kFogModeMask) != 0 && !DrawList::IsFogSuppressed();
}

const LightingRecord& GetConsoleDrawLights(const DrawRecord& record)
{
    // Static because a reference to it is returned and must outlive the call.
    static const LightingRecord kNone;
    return record.mLightInfo != nullptr ? *record.mLightInfo : kNone;
}

uint32_t GetConsoleDrawAllLayers(const Material& material)
{
    const int count = std::min(material.GetLayerCount(), Material::kMaxLayers);
    // Three layers give (1 << 3) - 1 = 7, and none gives 0.
    return (1u << count) - 1;
}

uint32_t GetConsoleDrawLayerMask(const Material& material, const Box& bounds)
{
    // The AND drops enabled bits beyond the layer count: 0xFF on a two-layer material becomes 3.
    return material.mFirstFadingLayer == Material::kNoLayer
               ? (material.mEnabledLayers & GetConsoleDrawAllLayers(material))
               : material.GetLayerMask(bounds);
}

ComposedProgram* FindConsoleMeshProgram(Material& material, uint64_t key, int selector, const LightingRecord& lights,
                                        const ProjectorTable* projectors)
{
    // On a hit the selector, lights and projectors are not looked at, so the key must differ
    // wherever they would change the composition.
    ComposedProgram* program = material.GetProgramCache().Find(key);
    if (program == nullptr)
    {
        // Undoes ConsoleProgramKey::Make: key 0x200A00003 gives flags 0xA0 (clipping and
        // instanced) and layer mask 3. Its projector byte, 2, is not unpacked here.
        const uint32_t flags = uint32_t(key >> ConsoleProgramKey::kFlagsShift) & 0xFFFF;
        const uint32_t mask = uint32_t(key & 0xFFFF);
        const bool directional = (flags & ConsoleProgramKey::kDirectionalLights) != 0;
        const bool extra = (flags & ConsoleProgramKey::kBatchExtra) != 0;
        const bool clipping = (flags & ConsoleProgramKey::kClipping) != 0;
        ModuleList list;
        bool closing = false;
        material.ComposeProgram(mask, list, closing, directional, extra, clipping, selector, lights, projectors, 0);
        if ((flags & ConsoleProgramKey::kInstanced) != 0)
        {
            // The list and the closing flag carry over from the first call, so this part continues
            // where that one stopped.
            material.ComposeProgram(mask, list, closing, directional, extra, clipping, selector, lights, projectors, 1);
        }
        program = MicroprogramCache::FindOrBuild(list, 0, kConsoleMeshDrawMode, key);
        if (program == nullptr)
        {
            // A failure is not entered in the material's cache, so the next draw with this key
            // tries to build again.
            return nullptr;
        }
        material.GetProgramCache().Add(key, program);
    }
    program->mLastUseFrame = gRendererFrameCounter;
    return program;
}

bool PrepareConsoleBatch(Material& material, uint32_t mask, ComposedProgram& program, const LightingRecord& lights,
                         const ProjectorTable* projectors, ConsoleBatchProgram& out)
{
    const int layerCount = material.GetLayerCount();
    // Two layers and one projector slot make three words. Without a projector table the record's
    // slots add none.
    const int wordCount = layerCount + (projectors != nullptr ? lights.CountProjectorSlots() : 0);
    // At least one element is kept so that GetData has storage behind it; wordCount itself may
    // still be 0 below.
    out.mTextures.SetCount(std::max(wordCount, 1));
    if (!material.PrepareLayerTextures(mask, out.mTextures.GetData(), projectors, lights, false))
    {
        return false;
    }
    GetTextureBindingOperations().mMakeResident(out.mTextures.GetData(), wordCount);
    const uint32_t address = MicroprogramCache::MakeResident(program);
    if (address == kVuNotResident)
    {
        return false;
    }
    // The state sits inside a larger Material::Layer, so the writer is given that type's size as
    // the step from one layer to the next. Layer 0 is not touched when there are no layers.
    const HwLayer* layerBase = layerCount > 0 ? &material.GetLayer(0).mState : nullptr;
    if (!ComposedProgram::WriteParameters(program, out.mParameters, ConsoleBatchProgram::kParameterCapacity, layerBase,
                                          uint32_t(sizeof(Material::Layer)), out.mTextures.GetData(),
                                          uint32_t(wordCount), out.mParameterQwords, DrawList::GetDistanceScale()))
    {
        return false;
    }
    // The mask keeps address bits above the low 11 out of the command bits.
    out.mProgramStart = kVifMscal | (address & kMicroAddressMask);
    return true;
}

ConsoleProjectors ScanConsoleProjectors(const LightingRecord& lights, const ProjectorTable* table)
{
    ConsoleProjectors out;
    if (table == nullptr)
    {
        return out;
    }
    for (int slot = 0; slot < LightingRecord::kSlotCount; ++slot)
    {
        const uint8_t index = lights.mProjectorSlots[slot];
        if (index == LightingRecord::kEmptySlot)
        {
            break;
        }
        const HwLayer* layer = table->Find(index);
        out.mLayers[slot] = layer;
        ParameterQword qword = ParameterQword::FromFloats(-1.0f, -1.0f, 2.0f, 0.0f);
        // The fourth component is replaced by raw integer bits, not by a float.
        qword.mWords[3] = layer != nullptr && layer->GetClipVolume() != nullptr ? kVuClipWordRequest : 0;
        out.mQwords[slot] = qword;
        out.mClipRequests |= qword.mWords[3];
        if (layer != nullptr && layer->mTexCoordSource == kProjectionBackTestSource)
        {
            out.mKeyByte |= 1u << (ConsoleProgramKey::kProjectorKindShift + slot);
        }
        // A slot whose projector was not found still counts, which keeps slot numbers and
        // quadwords in step.
        out.mCount = slot + 1;
    }
    // Two used slots, the second testing back faces, give 0x20 | 2 = 0x22.
    out.mKeyByte |= uint32_t(out.mCount);
    return out;
}
