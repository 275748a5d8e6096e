#include "mesh/skinned/SkinnedMeshResourcePS2.h"

#include "anim/skeletal/Skeleton.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/objectfile/CoreStreamReader.h"
#include "core/streaming/StreamingRequest.h"
#include "core/world/RendererFrameCounter.h"
#include "mesh/skinned/SkinnedMeshRegistration.h"
#include "render/core/DisplayListBuilder.h"
#include "render/core/HwRenderer.h"
#include "render/core/VuConstantBlock.h"
#include "render/material/DrawableRenderState.h"
#include "render/material/Material.h"

namespace
{

int32_t CurrentFrame()
{
    return static_cast<int32_t>(gRendererFrameCounter);
}

RuntimeTypeInfoObject* CreateConsoleSkinnedMesh()
{
    return new SkinnedMeshResourcePS2();
}

bool IsEmptyRect(const IntRect& rect)
{
    return rect.mX0 == rect.mX1 || rect.mY0 == rect.mY1;
}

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
        bind.Add(bones[i].mRestMatrix);
    }
}

} // namespace

DROVMARK_DEFINE_TYPE_RECORD(SkinnedMeshResourcePS2, false)
{
    DROVMARK_TYPE_RECORD_BASE(RegularSkinnedMeshResource);
}

SkinnedMeshResourcePS2::SkinnedMeshResourcePS2()
{
    mData.SetLastDrawnFrame(CurrentFrame() - ConsoleStaticMesh::kFramesInFlight);
}

SkinnedMeshResourcePS2::~SkinnedMeshResourcePS2() = default;

void SkinnedMeshResourcePS2::ReadBinary(CoreStreamReader& reader)
{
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
        if (batch->mMaterial == nullptr || batch->mMaterial != oldObject)
        {
            continue;
        }
        Material* replacement = newObject != nullptr ? RttiCast<Material>(newObject) : nullptr;
        if (replacement != nullptr)
        {
            replacement->AddRef();
        }
        batch->mMaterial->Release();
        batch->mMaterial = replacement;
    }
}

void SkinnedMeshResourcePS2::CollectReferences(Array<CoreObject*>& objects)
{
    RegularSkinnedMeshResource::CollectReferences(objects);
    for (const SkinnedBatch* batch : mData.GetBatches())
    {
        objects.Add(batch->mMaterial);
    }
}

uint32_t SkinnedMeshResourcePS2::GetMemorySize()
{
    return uint32_t(sizeof(*this)) + mData.GetMemorySize();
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
        request->Submit(this);
    }
}

void SkinnedMeshResourcePS2::OnInit(MsgInit& message)
{
    RegularSkinnedMeshResource::OnInit(message);
    Array<Material*> materials;
    CollectMaterials(materials);
    DrawableRenderState::SetFromMaterials(materials.GetData(), materials.GetCount(), mRenderState);
}

void SkinnedMeshResourcePS2::DrawRecord(RenderView*, ::DrawRecord& record)
{
    DisplayListBuilder& builder = HwRenderer::GetFrameBuilder();
    const Matrix4x4* pose = GetBoneMatrices(record);
    if (!mData.IsCached() || builder.GetBytesLeft() <= kMinListBytes || pose == nullptr || mSkeleton == nullptr)
    {
        return;
    }
    HwRenderer* renderer = HwRenderer::Get();
    renderer->SetWorldMatrixScaled(record.mWorldMatrix);
    renderer->SetClipFlags(static_cast<int32_t>(record.mClipFlags));
    renderer->SetScissor(IsEmptyRect(record.mScissor) ? renderer->GetViewport() : record.mScissor);
    if (HwRenderer::ClassifyBox(record.mBounds.mMin, record.mBounds.mMax) == kVuClipWordCulled)
    {
        return;
    }
    renderer->SetObjectBounds(record.mBounds);
    mData.SetLastDrawnFrame(CurrentFrame());

    Array<Matrix4x4> bind;
    GatherBindMatrices(mSkeleton, bind);
    // The pose was computed for the record's skeleton, which has this skeleton's bone layout.
    const int poseCount = mSkeleton->GetBoneCount();
    Material* override = GetMaterialOverride(record);
    for (const SkinnedBatch* batch : mData.GetBatches())
    {
        const Material* material = override != nullptr ? override : batch->mMaterial;
        if (material == nullptr || batch->mChainAddresses == nullptr)
        {
            continue;
        }
        for (int i = 0; i < batch->mElementCount; ++i)
        {
            // An element naming a bone the skeleton lacks is left out; the others still draw.
            (void)AppendSkinnedElement(builder, batch->mChainAddresses[i], mData.GetBoneTable(*batch, i),
                                       batch->mBoneCounts[i], bind.GetData(), bind.GetCount(), pose, poseCount);
        }
    }
}

void InstallSkinnedMeshResourcePS2()
{
    RegularSkinnedMeshResource::StaticClassDescriptor.EnsureRegistered();
    RegularSkinnedMeshResource::StaticClassDescriptor.SetCreateFunction(&CreateConsoleSkinnedMesh,
                                                                        &SkinnedMeshResourcePS2::StaticRttiNode);
    ClassRegistry::RegisterClasses(kSkinnedMeshClasses);
}
