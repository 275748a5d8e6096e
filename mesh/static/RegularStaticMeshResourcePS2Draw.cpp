/*
 * Turns a mesh and its placement into packet chains on the frame's display list. A single draw
 * sets the transform and lights once, then finds for each batch its layers, visible packets,
 * program and uploads before appending them. Many placements of a mesh with single-packet batches
 * take a shorter path, where a callback supplies the constants of each placement. Both paths work
 * through the renderer's shared constant block and through scratch members that each batch
 * overwrites, so draws must not be nested.
 */
#include "mesh/static/RegularStaticMeshResourcePS2.h"

#include "base/system/Report.h"
#include "core/world/RendererFrameCounter.h"
#include "mesh/drawable/DrawableObject.h"
#include "mesh/drawable/RenderView.h"
#include "mesh/static/ConsoleMeshDraw.h"
#include "mesh/static/StaticMeshPackets.h"
#include "render/DrawList.h"
#include "render/core/DisplayListBuilder.h"
#include "render/core/LightingRecord.h"
#include "render/core/MicroprogramCache.h"
#include "render/core/ModuleRef.h"
#include "render/core/RendererScratchpad.h"
#include "render/core/TextureBinding.h"
#include "render/core/VuConstantBlock.h"
#include "render/material/Material.h"
#include "render/material/MaterialPasses.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr const char* kReportCategory = "Mesh";
// Wraps a program address at the end of micro memory: 0x7F0 + 0x20 is 0x810, which becomes 0x010.
constexpr uint32_t kMicroAddressMask = 0x7FF;
// The renderer's constant quadwords a draw sends: unlit, lit without lights, lit with lights.
constexpr uint32_t kConstantsUnlit = 10;
// The counts are lengths from the start of the constant block, so a longer one includes all of a
// shorter one. A constant at index 10 or later does not reach an unlit draw.
constexpr uint32_t kConstantsLit = 20;
constexpr uint32_t kConstantsLights = 28;

// The box test of SelectVisiblePackets: the quantised box through the loaded clip matrix.
int32_t TestQuantisedBox(const QuantisedBox& box, void* context)
{
    // The context must be the mesh that is drawing, with its clip matrix already set up for this
    // draw.
    return static_cast<RegularStaticMeshResourcePS2*>(context)->ClassifyQuantisedBox(box);
}

// The mesh's quantisation matrix last row and the quantisation quadword, as the draw sends them to 0x0B5.
struct alignas(16) QuantisationQwords
{
    float mOrigin[4];
    uint32_t mScale[4];
};

QuantisationQwords MakeQuantisation(const ConsoleStaticMesh& mesh)
{
    QuantisationQwords q = {};
    const Matrix4x4& matrix = mesh.GetQuantisationMatrix();
    // Elements 12 to 15 are the fourth row, which holds the translation. The scale quadword is
    // copied bit for bit, without conversion.
    std::memcpy(q.mOrigin, &matrix.mElements[12], sizeof(q.mOrigin));
    std::memcpy(q.mScale, mesh.GetQuantisationQuadword(), sizeof(q.mScale));
    return q;
}

StaticMeshBatchUploads BatchUploads(const ConsoleBatchProgram& program)
{
    // Only the program's share is filled in. A normal draw adds constants for the whole batch; an
    // instanced one leaves them to InstanceUploads.
    StaticMeshBatchUploads uploads;
    uploads.mParameters = program.mParameters;
    uploads.mParameterQwords = program.mParameterQwords;
    uploads.mProgramStart = program.mProgramStart;
    return uploads;
}

struct InstanceContext
{
    const StaticMeshResource::Instance* mInstances;
    const uint32_t* mList;
};

// The uploads of placement i: its colour as the first ambient colour, its clip flags and its world matrix.
void InstanceUploads(int index, StaticMeshInstanceUploads& out, void* context)
{
    const InstanceContext& c = *static_cast<const InstanceContext*>(context);
    // With a list of 5, 2 the placement at index 0 is instance 5; without a list the index is used
    // directly.
    const StaticMeshResource::Instance& instance =
        c.mList != nullptr ? c.mInstances[c.mList[index]] : c.mInstances[index];
    constexpr float kColourScale = 128.0f / 255.0f;
    constexpr int kChannelBits = 8;
    constexpr uint32_t kChannelMask = 0xFF;
    VuConstantBlock& block = GetVuConstantBlock();
    for (int channel = 0; channel < 4; ++channel)
    {
        // Channel 0 is the lowest byte. A full byte of 255 becomes 128 rather than 1, and 0x20
        // becomes about 16.
        const uint32_t value = instance.mColor >> (kChannelBits * channel) & kChannelMask;
        block.SetFloat(kVuQAmbientCube, channel, float(value) * kColourScale);
    }
    DrawList::SetClipFlags(int32_t(instance.mClipFlags));
    DrawList::LoadWorldMatrix(instance.mWorldMatrix);
    out.mConstants = block.mWords;
    // Read after the flags and the world matrix are set, so that the word belongs to this
    // placement and not to the one before.
    out.mClipWord = block.mWords[kVuQClipWord][0];
}
} // namespace

void RegularStaticMeshResourcePS2::SetupClipMatrix(const Matrix4x4& quantisation)
{
    const VuConstantBlock& block = GetVuConstantBlock();
    Matrix4x4 toClip;
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            toClip.mElements[4 * row + column] = block.GetFloat(kVuQClipMatrix + uint32_t(row), column);
        }
    }
    // The quantisation is the left factor and so applies first: a quantised corner goes to object
    // space and from there to clip space.
    mQuantisedToClip = Matrix4x4::Multiply(quantisation, toClip);
}

int32_t RegularStaticMeshResourcePS2::ClassifyQuantisedBox(const QuantisedBox& box) const
{
    // The corners stay in quantised units and are only converted to float, since the matrix
    // already contains the quantisation. The matrix is stale unless SetupClipMatrix ran for this
    // draw.
    const Vector3 minimum(float(box.mMin[0]), float(box.mMin[1]), float(box.mMin[2]));
    const Vector3 maximum(float(box.mMax[0]), float(box.mMax[1]), float(box.mMax[2]));
    return DrawList::ClassifyBoxThrough(minimum, maximum, mQuantisedToClip);
}

ComposedProgram* RegularStaticMeshResourcePS2::FindProgram(Material& material, uint64_t key,
                                                           const LightingRecord& lights,
                                                           const ProjectorTable* projectors)
{
    return FindConsoleMeshProgram(material, key, kConsoleStaticMeshSelector, lights, projectors);
}

DisplayListBuilder* RegularStaticMeshResourcePS2::BeginDraw()
{
    if (!mData.IsCached())
    {
        return nullptr;
    }
    // Stamped before the builder is asked for, so a mesh turned away by a nearly full list still
    // counts as drawn this frame. An uncached mesh keeps its old stamp.
    mData.SetLastDrawnFrame(int32_t(gRendererFrameCounter));
    return GetConsoleDrawBuilder();
}

void RegularStaticMeshResourcePS2::DrawRecord(RenderView* view, ::DrawRecord& record)
{
    if (!mData.IsCached())
    {
        return;
    }
    // Slot 0 alone decides, so used slots have to start at the front: a record with only slot 1
    // filled draws without projectors.
    if (GetConsoleDrawLights(record).mProjectorSlots[0] != LightingRecord::kEmptySlot)
    {
        DrawRecordWithProjectors(view, record);
        return;
    }
    DrawBatches(record, ConsoleProjectors(), nullptr);
}

void RegularStaticMeshResourcePS2::DrawRecordWithProjectors(RenderView* view, ::DrawRecord& record)
{
    // Without the frame's projector table no slot names a projector: the record draws its layer passes only.
    const ProjectorTable* table = view != nullptr ? view->mProjectors : nullptr;
    DrawBatches(record, ScanConsoleProjectors(GetConsoleDrawLights(record), table), table);
}

void RegularStaticMeshResourcePS2::DrawBatches(const ::DrawRecord& record, const ConsoleProjectors& projectors,
                                               const ProjectorTable* table)
{
    DisplayListBuilder* builder = BeginDraw();
    if (builder == nullptr)
    {
        return;
    }
    // The transform comes first because the clip word and the clip matrix are read back from the
    // constant block further down.
    SetConsoleDrawTransform(record);
    const LightingRecord& lights = GetConsoleDrawLights(record);
    const bool lightsOn = SetConsoleDrawLights(record, lights, mData.IsLit(), mData.HasDirectionalLights(),
                                               mData.HasMaterialLightColors());
    VuConstantBlock& block = GetVuConstantBlock();
    const bool clipping = block.mWords[kVuQClipWord][0] != 0;
    // The matrix product is made only when the view asks for clipping, and once for all batches,
    // as they share the mesh's quantisation.
    if (clipping)
    {
        SetupClipMatrix(mData.GetQuantisationMatrix());
    }
    const bool fog = IsConsoleDrawFogOn();
    const uint32_t constants = !mData.IsLit() ? kConstantsUnlit : (lightsOn ? kConstantsLights : kConstantsLit);
    const QuantisationQwords quantisation = MakeQuantisation(mData);
    // Null unless a projector was counted, so below this pointer alone tells whether a projector
    // pass is wanted.
    const ProjectorTable* passProjectors = projectors.mCount > 0 ? table : nullptr;
    // Declared outside the loop so that one running value passes through the append calls of all
    // batches instead of starting again with each.
    int uploads = 0;
    for (StaticMeshBatch* batch : mData.GetBatches())
    {
        if (batch->mMaterial == nullptr || batch->mPacketCount == 0)
        {
            continue;
        }
        Material& material = *batch->mMaterial;
        const uint32_t mask = GetConsoleDrawLayerMask(material, record.mBounds);
        if (mask == 0)
        {
            continue;
        }
        // Room for every packet of the batch, the most that can be visible. The array is a member,
        // so its storage is reused.
        mVisible.SetCount(batch->mPacketCount);
        // A projector that clips to its frustum makes the program clip even where the view does not ask for it.
        uint32_t clipUnion = projectors.mClipRequests;
        const int visible =
            SelectVisiblePackets(*batch, clipping, TestQuantisedBox, this, mVisible.GetData(), clipUnion);
        if (visible == 0)
        {
            continue;
        }
        // Decided per batch from the collected flags, not from the view: a batch whose visible
        // packets need no clip plane gets the program without clipping, unless a projector asked
        // for it.
        uint32_t flags = (clipUnion & kConsoleClipPlaneFlags) != 0 ? kKeyClipping : 0;
        flags |= fog ? kKeyFog : 0;
        // Lights that are on do not matter to a material without lit layers, so such a batch
        // shares the program it has when they are off.
        flags |= lightsOn && material.mLitLayers != 0 ? kKeyDirectionalLights : 0;
        flags |= (batch->mKeyByte & StaticMeshBatch::kKeyByteExtraFlag) != 0 ? kKeyBatchExtra : 0;
        const uint64_t key = ConsoleProgramKey::Make(mask, flags, projectors.mKeyByte);
        ComposedProgram* program = FindProgram(material, key, lights, passProjectors);
        // A failure here costs this batch only; the others still draw.
        if (program == nullptr || !PrepareConsoleBatch(material, mask, *program, lights, passProjectors, mProgram))
        {
            continue;
        }
        StaticMeshProjectorPass projectorPass;
        // Must follow PrepareConsoleBatch, because the projector pass uses the program start and
        // the textures that it left in mProgram.
        const bool projected = passProjectors != nullptr && WriteProjectorPass(*program, projectors, projectorPass);
        if (passProjectors != nullptr && !projected)
        {
            // The program keyed for the projectors expects its projector half to run: the layer passes draw with the
            // plain key's program instead.
            ReportDroppedProjectorPass();
            // The projector byte is 0 here, while layers and flags stay the same. The second
            // preparation refills mProgram, whose contents still belong to the projector program.
            const uint64_t plainKey = ConsoleProgramKey::Make(mask, flags, 0);
            program = FindProgram(material, plainKey, lights, nullptr);
            if (program == nullptr || !PrepareConsoleBatch(material, mask, *program, lights, nullptr, mProgram))
            {
                continue;
            }
        }
        // Taken only now because the fallback above may have replaced mProgram.
        StaticMeshBatchUploads draw = BatchUploads(mProgram);
        if (mData.HasMaterialLightColors())
        {
            // These colours depend on the batch's material, so they are set again for each batch,
            // before its uploads are appended.
            DrawList::SetObjectLightColors(lights.mAmbient, material.mDiffuseColour.GetValue(),
                                           material.mAmbientColour.GetValue());
        }
        // Points into the shared block rather than at a copy, so the batch must be appended before
        // the next one changes the block.
        draw.mConstants = block.mWords;
        draw.mConstantQwords = constants;
        draw.mQuantisation = &quantisation;
        draw.mAmbientCube = block.mWords[kVuQAmbientCube];
        draw.mMaterialLightColors = mData.HasMaterialLightColors();
        draw.mPacketAddresses = batch->mPacketAddresses;
        if (projected)
        {
            AppendStaticMeshProjectorBatch(*builder, draw, projectorPass, mVisible.GetData(), visible, uploads);
        }
        else
        {
            AppendStaticMeshBatch(*builder, draw, mVisible.GetData(), visible, uploads);
        }
    }
}

bool RegularStaticMeshResourcePS2::WriteProjectorPass(const ComposedProgram& program,
                                                      const ConsoleProjectors& projectors, StaticMeshProjectorPass& out)
{
    // A second entry of 0 means that the program has no projector half; the test stops there and
    // writes no parameters.
    if (program.mSecondEntry == 0 || !ComposedProgram::WriteStaticMeshParameters(
                                         program, mProjectorParameters, kProjectorParameterCapacity, projectors.mLayers,
                                         projectors.mQwords, uint32_t(projectors.mCount), mProgram.mTextures.GetData(),
                                         uint32_t(mProgram.mTextures.GetCount()), out.mParameterQwords))
    {
        return false;
    }
    out.mParameters = mProjectorParameters;
    // The mask keeps just the address bits of the sum before the start command is put in. A
    // program at 0x100 with its second entry at 0x40 starts this pass at 0x140.
    out.mProgramStart = kVifMscal | ((mProgram.mProgramStart + program.mSecondEntry) & kMicroAddressMask);
    return true;
}

void RegularStaticMeshResourcePS2::ReportDroppedProjectorPass()
{
    if (mReportedDroppedProjectorPass)
    {
        return;
    }
    // The flag belongs to the mesh and is not cleared here, so a mesh that fails in every frame
    // reports once, and another mesh still gets its own report.
    mReportedDroppedProjectorPass = true;
    ReportUnder(kReportCategory, "A static mesh's projector pass cannot be drawn; its layer passes draw without it");
}

bool RegularStaticMeshResourcePS2::CanDrawInstanced()
{
    for (const StaticMeshBatch* batch : mData.GetBatches())
    {
        // One batch with two packets is enough to rule instancing out for the whole mesh. A mesh
        // without batches passes and then draws nothing.
        if (batch->mPacketCount > 1)
        {
            return false;
        }
    }
    return true;
}

void RegularStaticMeshResourcePS2::DrawInstances(RenderView* view, const Instance* instances, int count)
{
    if (!CanDrawInstanced())
    {
        // The base class's way of drawing placements takes over when the packets cannot be shared.
        StaticMeshResource::DrawInstances(view, instances, count);
        return;
    }
    DrawInstanced(instances, count, nullptr);
}

void RegularStaticMeshResourcePS2::DrawInstanceList(RenderView* view, const Instance* instances,
                                                    const uint32_t* indices, int count)
{
    if (!CanDrawInstanced())
    {
        StaticMeshResource::DrawInstanceList(view, instances, indices, count);
        return;
    }
    DrawInstanced(instances, count, indices);
}

void RegularStaticMeshResourcePS2::DrawInstanced(const Instance* instances, int count, const uint32_t* list)
{
    // With no placements BeginDraw is not called, so the mesh is not marked as drawn.
    DisplayListBuilder* builder = count > 0 ? BeginDraw() : nullptr;
    if (builder == nullptr)
    {
        return;
    }
    const bool fog = IsConsoleDrawFogOn();
    const QuantisationQwords quantisation = MakeQuantisation(mData);
    // Instanced draws take no lights from a record; each placement's colour stands in as the
    // ambient term.
    const LightingRecord kNoLights;
    // Lives on this call's stack and is read by InstanceUploads through the context pointer, so it
    // is valid only until this function returns.
    InstanceContext context = {instances, list};
    int uploads = 0;
    for (StaticMeshBatch* batch : mData.GetBatches())
    {
        if (batch->mMaterial == nullptr || batch->mPacketCount == 0)
        {
            continue;
        }
        Material& material = *batch->mMaterial;
        const uint32_t mask = GetConsoleDrawAllLayers(material);
        // Clipping is part of the key whatever the view needs, because one program serves all
        // placements and each brings its own clip word.
        uint32_t flags = kKeyInstanced | kKeyClipping | (fog ? kKeyFog : 0);
        flags |= (batch->mKeyByte & StaticMeshBatch::kKeyByteExtraFlag) != 0 ? kKeyBatchExtra : 0;
        // Widened before the shift so that no flag bit is lost: flags of 0x5 give 0x5FFFF. The key
        // names all layers, while the preparation below gets the material's own mask.
        const uint64_t key = uint64_t(kAllLayersKeyMask) | uint64_t(flags) << 16;
        ComposedProgram* program = FindProgram(material, key, kNoLights);
        // Without a third entry the packet left in memory cannot be restarted for further
        // placements, so the batch is skipped.
        if (program == nullptr || program->mThirdEntry == 0 ||
            !PrepareConsoleBatch(material, mask, *program, kNoLights, nullptr, mProgram))
        {
            continue;
        }
        StaticMeshBatchUploads draw = BatchUploads(mProgram);
        // Start command for the placements after the first two: the program's address plus its
        // third entry, wrapped like the projector pass's start.
        const uint32_t restart = kVifMscal | ((draw.mProgramStart + program->mThirdEntry) & kMicroAddressMask);
        draw.mQuantisation = &quantisation;
        draw.mPacketAddresses = batch->mPacketAddresses;
        // No box test is made on this path; all placements passed in are handed on, so culling has
        // to happen before the call.
        AppendStaticMeshInstances(*builder, draw, restart, count, InstanceUploads, &context, uploads);
    }
}
