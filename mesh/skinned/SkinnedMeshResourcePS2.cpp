/*
 * Draws skinned meshes through the PlayStation 2's vector unit and looks after the streamed data
 * they are drawn from. ReadBinary loads the batches into mData, StreamStep and Relocate pass cache
 * events and memory moves on to it, and DrawRecord draws nothing until that data is cached. A draw
 * first settles the transform, lights, projectors and constants shared by the batches, then picks
 * a program for each batch and appends its elements to the display list. Each draw also stamps the
 * current frame in mData, and the streaming calls pass it the current frame too.
 */
#include "mesh/skinned/SkinnedMeshResourcePS2.h"

#include "anim/skeletal/Skeleton.h"
#include "base/containers/Counted.h"
#include "core/object/GlobalContext.h"
#include "core/objectfile/CoreStreamReader.h"
#include "core/streaming/StreamingRequest.h"
#include "core/world/RendererFrameCounter.h"
#include "mesh/drawable/RenderView.h"
#include "render/DrawList.h"
#include "render/core/DisplayListBuilder.h"
#include "render/core/LightingRecord.h"
#include "render/core/MicroprogramCache.h"
#include "render/core/RendererScratchpad.h"
#include "render/core/VuConstantBlock.h"
#include "render/material/DrawableRenderState.h"
#include "render/material/Material.h"
#include "render/material/MaterialPasses.h"

namespace
{

// Signed, so that the constructor's subtraction can go below zero early on: frame 1 less 2 frames
// in flight would give -1.
int32_t CurrentFrame()
{
    return static_cast<int32_t>(gRendererFrameCounter);
}

RuntimeTypeInfoObject* CreateConsoleSkinnedMesh()
{
    return new SkinnedMeshResourcePS2();
}

// Keeps a microprogram address within 11 bits, 0 to 2047.
constexpr uint32_t kMicroAddressMask = 0x7FF;
// The renderer's constant quadwords a skinned draw sends: unlit (up to the clip word), lit without lights, lit with
// lights.
constexpr uint32_t kSkinnedConstantsUnlit = 11;
constexpr uint32_t kSkinnedConstantsLit = 20;
constexpr uint32_t kSkinnedConstantsLights = 28;

// The bind matrices of the skeleton's bones, gathered once per draw.
void GatherBindMatrices(const Skeleton* skeleton, Array<Matrix4x4>& bind)
{
    bind.Clear(false);
    if (skeleton == nullptr)
    {
        return;
    }
    const Array<StaticBone>& bones = skeleton->GetBones();
    for (int i = 0; i < skeleton->GetBoneCount(); ++i)
    {
        // Added in bone order, so that bind[i] and the pose's matrix i belong to the same bone.
        bind.Add(bones[i].mRestMatrix);
    }
}

} // namespace

// Only a type record: objects of this class are created through RegularSkinnedMeshResource's
// descriptor once the create function is installed.
DROVMARK_DEFINE_TYPE_RECORD(SkinnedMeshResourcePS2, false)
{
    DROVMARK_TYPE_RECORD_BASE(RegularSkinnedMeshResource);
}

SkinnedMeshResourcePS2::SkinnedMeshResourcePS2()
{
    // A new mesh starts as if last drawn kFramesInFlight frames ago, so it does not pass for one
    // that a frame in flight still uses.
    mData.SetLastDrawnFrame(CurrentFrame() - ConsoleMeshRecord::kFramesInFlight);
}

SkinnedMeshResourcePS2::~SkinnedMeshResourcePS2() = default;

void SkinnedMeshResourcePS2::ReadBinary(CoreStreamReader& reader)
{
    // The base class's data comes first in the stream, so these two reads must keep their order.
    RegularSkinnedMeshResource::ReadBinary(reader);
    ConsoleStaticMeshReaderSource source(reader, this);
    // A refused record has been reported and leaves the mesh empty: it draws nothing.
    (void)mData.Read(source);
}

void SkinnedMeshResourcePS2::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    RegularSkinnedMeshResource::ReplaceReferences(oldObject, newObject);
    if (oldObject == newObject)
    {
        return;
    }
    for (SkinnedBatch* batch : mData.GetBatches())
    {
        // The null test matters when oldObject is null: without it, batches that have no material
        // would match and be given newObject.
        if (batch->mMaterial == nullptr || batch->mMaterial != oldObject)
        {
            continue;
        }
        // A new object that is null or not a Material clears the batch's material; DrawRecord then
        // skips the batch unless the record carries an override.
        ResetCounted(batch->mMaterial, newObject != nullptr ? RttiCast<Material>(newObject) : nullptr);
    }
}

void SkinnedMeshResourcePS2::CollectReferences(Array<CoreObject*>& objects)
{
    RegularSkinnedMeshResource::CollectReferences(objects);
    for (const SkinnedBatch* batch : mData.GetBatches())
    {
        // One entry per batch, so a shared material appears repeatedly and a batch without one
        // adds null; CollectMaterials is the filtered list.
        objects.Add(batch->mMaterial);
    }
}

uint32_t SkinnedMeshResourcePS2::GetMemorySize()
{
    return kRecordBytes + mData.GetMemorySize();
}

bool SkinnedMeshResourcePS2::StreamStep(int phase, Array<ReadChunk>* chunks, uint32_t)
{
    StreamingManagerCacheMemory cache(gGlobalContext.mStreamingManager, this);
    return mData.HandleCacheEvent(cache, phase, chunks, CurrentFrame());
}

int32_t SkinnedMeshResourcePS2::Relocate(const MemoryMove& move)
{
    return mData.Relocate(move, CurrentFrame());
}

void SkinnedMeshResourcePS2::CollectMaterials(Array<Material*>& materials)
{
    for (const SkinnedBatch* batch : mData.GetBatches())
    {
        if (batch->mMaterial != nullptr && materials.Find(batch->mMaterial) < 0)
        {
            materials.Add(batch->mMaterial);
        }
    }
}

void SkinnedMeshResourcePS2::Prefetch(StreamingRequest* request, const Matrix4x4&, const Box&, const void*)
{
    if (request != nullptr)
    {
        // Placement and pose play no part in the request, which concerns the mesh's data as a
        // whole.
        request->Submit(this);
    }
}

void SkinnedMeshResourcePS2::OnInit(MsgInit& message)
{
    RegularSkinnedMeshResource::OnInit(message);
    // The shared render state is derived from the batch materials, each counted once however many
    // batches use it.
    Array<Material*> materials;
    CollectMaterials(materials);
    DrawableRenderState::SetFromMaterials(materials.GetData(), materials.GetCount(), mRenderState);
}

void SkinnedMeshResourcePS2::DrawRecord(RenderView* view, ::DrawRecord& record)
{
    const Matrix4x4* pose = GetBoneMatrices(record);
    DisplayListBuilder* builder = GetConsoleDrawBuilder();
    // Tested before any draw state is touched, so a mesh still streaming in leaves the transform,
    // the lights and the last-drawn frame as they were.
    if (!mData.IsCached() || builder == nullptr || pose == nullptr || mSkeleton == nullptr)
    {
        return;
    }
    SetConsoleDrawTransform(record);
    if (DrawList::ClassifyBox(record.mBounds.mMin, record.mBounds.mMax) == kVuClipWordCulled)
    {
        return;
    }
    DrawList::SetObjectBounds(record.mBounds);
    // Stamped only after the cull test, so a mesh out of view does not count as drawn.
    mData.SetLastDrawnFrame(CurrentFrame());
    const LightingRecord& lights = GetConsoleDrawLights(record);
    const bool lightsOn = SetConsoleDrawLights(record, lights, mData.IsLit(), mData.HasDirectionalLights(),
                                               mData.HasMaterialLightColors());
    const ProjectorTable* projectorTable = view != nullptr ? view->mProjectors : nullptr;
    const ConsoleProjectors projectors = ScanConsoleProjectors(lights, projectorTable);

    VuConstantBlock& block = GetVuConstantBlock();
    const uint32_t clipWord = block.mWords[kVuQClipWord][0];
    uint32_t drawFlags = ConsoleProgramKey::kSkinned;
    // Either source is enough: a box that needs no clipping by its own clip word still gets the
    // clipping program when a projector requests it.
    drawFlags |=
        ((clipWord | projectors.mClipRequests) & kConsoleClipPlaneFlags) != 0 ? ConsoleProgramKey::kClipping : 0;
    drawFlags |= IsConsoleDrawFogOn() ? ConsoleProgramKey::kFog : 0;
    // The three counts are prefixes of one constant block, as the upload starts at its first
    // quadword. A lit mesh without lights sends 20 and leaves out the 8 further quadwords that a
    // mesh with lights needs.
    const uint32_t constants =
        !mData.IsLit() ? kSkinnedConstantsUnlit : (lightsOn ? kSkinnedConstantsLights : kSkinnedConstantsLit);

    Array<Matrix4x4> bind;
    GatherBindMatrices(mSkeleton.Get(), bind);
    // The pose was computed for the record's skeleton, which has this skeleton's bone layout.
    const int poseCount = mSkeleton->GetBoneCount();
    Material* override = GetMaterialOverride(record);
    SkinnedUploadCounts counts;
    for (const SkinnedBatch* batch : mData.GetBatches())
    {
        // The override wins even for a batch that has no material of its own, which then draws as
        // well.
        Material* material = override != nullptr ? override : batch->mMaterial;
        if (material == nullptr || batch->mChainAddresses == nullptr)
        {
            continue;
        }
        const uint32_t mask = GetConsoleDrawLayerMask(*material, record.mBounds);
        if (mask == 0)
        {
            continue;
        }
        // Starts again from the shared flags, so that bits set for one batch do not carry over
        // into the next.
        uint32_t flags = drawFlags;
        const bool litLayers = material->mLitLayers != 0 && material->mFirstLitLayer != Material::kNoLayer;
        // Needs both lit layers in the material and at least one light; with a light count of 0 a
        // lit material gets a program without directional lights.
        flags |= litLayers && DrawList::GetLightCount() != 0 ? ConsoleProgramKey::kDirectionalLights : 0;
        flags |= batch->mFlag ? ConsoleProgramKey::kBatchExtra : 0;
        const uint64_t key = ConsoleProgramKey::Make(mask, flags, projectors.mKeyByte);
        const ProjectorTable* passProjectors = projectors.mCount > 0 ? projectorTable : nullptr;
        ComposedProgram* program =
            FindConsoleMeshProgram(*material, key, kConsoleSkinnedMeshSelector, lights, passProjectors);
        // PrepareConsoleBatch fills mProgram, which the uploads below and WriteSecondPass read, so
        // nothing may use it before this call has succeeded.
        if (program == nullptr || !PrepareConsoleBatch(*material, mask, *program, lights, passProjectors, mProgram))
        {
            continue;
        }
        SkinnedBatchUploads uploads;
        uploads.mParameters = mProgram.mParameters;
        uploads.mParameterQwords = mProgram.mParameterQwords;
        uploads.mProgramStart = mProgram.mProgramStart;
        // The second pass is for projectors and needs a program with a second entry. When its
        // parameters cannot be written the whole batch is left out, first pass included.
        if (projectors.mCount > 0 && program->mSecondEntry != 0 && !WriteSecondPass(*program, projectors, uploads))
        {
            continue;
        }
        // Repeated per batch because the diffuse and ambient colours come from the batch's
        // material; otherwise those of the batch before would remain.
        if (mData.HasMaterialLightColors())
        {
            DrawList::SetObjectLightColors(lights.mAmbient, material->mDiffuseColour.GetValue(),
                                           material->mAmbientColour.GetValue());
        }
        uploads.mConstants = block.mWords;
        uploads.mConstantQwords = constants;
        uploads.mAmbientCube = block.mWords[kVuQAmbientCube];
        uploads.mMaterialLightColors = mData.HasMaterialLightColors();
        // The counts live across the whole mesh, but each batch brings its own parameters, so this
        // one starts again at zero.
        counts.mParameters = 0;
        for (int i = 0; i < batch->mElementCount; ++i)
        {
            // An element naming a bone the skeleton lacks is left out; the others still draw.
            if (AppendSkinnedElement(*builder, batch->mChainAddresses[i], mData.GetBoneTable(*batch, i),
                                     batch->mBoneCounts[i], bind.GetData(), bind.GetCount(), pose, poseCount))
            {
                // Uploads are added only for an element that was really appended, which keeps the
                // two in step.
                AppendSkinnedElementUploads(*builder, uploads, counts);
            }
        }
    }
}

// Writes the projector pass's parameters into the member buffer and points the uploads at it. The
// next call writes over the same buffer, so the uploads hold good only until then. The textures
// come from mProgram, which must already be prepared for this batch.
bool SkinnedMeshResourcePS2::WriteSecondPass(const ComposedProgram& program, const ConsoleProjectors& projectors,
                                             SkinnedBatchUploads& uploads)
{
    const uint32_t textureCount = uint32_t(mProgram.mTextures.GetCount());
    if (!ComposedProgram::WriteStaticMeshParameters(
            program, mSecondParameters, kSecondParameterCapacity, projectors.mLayers, projectors.mQwords,
            uint32_t(projectors.mCount), mProgram.mTextures.GetData(), textureCount, uploads.mSecondParameterQwords))
    {
        return false;
    }
    uploads.mSecondParameters = mSecondParameters;
    // The second entry is relative to where the program was loaded, so the start is added, the sum
    // wrapped to 11 bits and the result merged into the MSCAL command. A start of 0x700 and an
    // entry of 0x180 add up to 0x880, which wraps to 0x080.
    uploads.mSecondStart = kVifMscal | ((mProgram.mProgramStart + program.mSecondEntry) & kMicroAddressMask);
    return true;
}

void InstallSkinnedMeshResourcePS2()
{
    // The descriptor is registered before its create function is replaced. From then on, creating
    // a RegularSkinnedMeshResource through it yields a SkinnedMeshResourcePS2, so this has to run
    // before any such mesh is created.
    RegularSkinnedMeshResource::StaticClassDescriptor.EnsureRegistered();
    RegularSkinnedMeshResource::StaticClassDescriptor.SetCreateFunction(&CreateConsoleSkinnedMesh,
                                                                        &SkinnedMeshResourcePS2::StaticRttiNode);
}
