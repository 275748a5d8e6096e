/*
 * Connects the console mesh data to object loading, reference tracking, streaming and class
 * creation. Loading fills the data's batches, and initialisation derives the render state from the
 * materials those batches hold at that moment, so the materials must be in place first. Cache
 * events and memory moves are handed to the data together with the current renderer frame, the
 * same counter that drawing stamps on the mesh.
 */
#include "mesh/static/RegularStaticMeshResourcePS2.h"

#include "base/containers/Counted.h"
#include "core/object/GlobalContext.h"
#include "core/objectfile/CoreStreamReader.h"
#include "core/streaming/StreamingRequest.h"
#include "core/world/RendererFrameCounter.h"
#include "mesh/static/ConsoleStaticMeshSource.h"
#include "render/material/DrawableRenderState.h"
#include "render/material/Material.h"

namespace
{

int32_t CurrentFrame()
{
    return static_cast<int32_t>(gRendererFrameCounter);
}

RuntimeTypeInfoObject* CreateConsoleMesh()
{
    return new RegularStaticMeshResourcePS2();
}

} // namespace

DROVMARK_DEFINE_TYPE_RECORD(RegularStaticMeshResourcePS2, false)
{
    DROVMARK_TYPE_RECORD_BASE(RegularStaticMeshResource);
}

RegularStaticMeshResourcePS2::RegularStaticMeshResourcePS2()
{
    // Dated back by the frames in flight, so a mesh that has never been drawn does not pass for
    // one that a pending frame still uses.
    mData.SetLastDrawnFrame(CurrentFrame() - ConsoleMeshRecord::kFramesInFlight);
}

RegularStaticMeshResourcePS2::~RegularStaticMeshResourcePS2() = default;

void RegularStaticMeshResourcePS2::ReadBinary(CoreStreamReader& reader)
{
    // The base class goes first because its attributes precede the mesh's part in the same stream.
    RegularStaticMeshResource::ReadBinary(reader);
    ConsoleStaticMeshReaderSource source(reader, this);
    // A refused record has been reported and leaves the mesh empty: it draws nothing.
    (void)mData.Read(source);
}

void RegularStaticMeshResourcePS2::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    RegularStaticMeshResource::ReplaceReferences(oldObject, newObject);
    if (oldObject == newObject)
    {
        return;
    }
    for (StaticMeshBatch* batch : mData.GetBatches())
    {
        if (batch->mMaterial != oldObject)
        {
            continue;
        }
        // If the new object is null or the cast yields null, the batch is left without a material
        // and the draws skip it.
        ResetCounted(batch->mMaterial, newObject != nullptr ? RttiCast<Material>(newObject) : nullptr);
    }
}

void RegularStaticMeshResourcePS2::CollectReferences(Array<CoreObject*>& objects)
{
    RegularStaticMeshResource::CollectReferences(objects);
    for (const StaticMeshBatch* batch : mData.GetBatches())
    {
        // A batch without a material adds a null entry here, whereas CollectMaterials leaves it
        // out. A material used by two batches is listed twice in both.
        objects.Add(batch->mMaterial);
    }
}

uint32_t RegularStaticMeshResourcePS2::GetMemorySize()
{
    return kRecordBytes + mData.GetMemorySize();
}

bool RegularStaticMeshResourcePS2::StreamStep(int phase, Array<ReadChunk>* chunks, uint32_t)
{
    // Built afresh for each event, so anything that has to last from one phase to the next must be
    // kept in the mesh data.
    StreamingManagerCacheMemory cache(gGlobalContext.mStreamingManager, this);
    return mData.HandleCacheEvent(cache, phase, chunks, CurrentFrame());
}

int32_t RegularStaticMeshResourcePS2::Relocate(const MemoryMove& move)
{
    return mData.Relocate(move, CurrentFrame());
}

void RegularStaticMeshResourcePS2::CollectMaterials(Array<Material*>& materials)
{
    for (const StaticMeshBatch* batch : mData.GetBatches())
    {
        if (batch->mMaterial != nullptr)
        {
            materials.Add(batch->mMaterial);
        }
    }
}

void RegularStaticMeshResourcePS2::Prefetch(StreamingRequest* request, const Matrix4x4&, const Box&)
{
    if (request != nullptr)
    {
        // The request already carries its importance and priority, so the transform and the box
        // are not needed; without a request nothing happens.
        request->Submit(this);
    }
}

void RegularStaticMeshResourcePS2::OnInit(MsgInit& message)
{
    RegularStaticMeshResource::OnInit(message);
    Array<Material*> materials;
    mData.CollectMaterials(materials);
    DrawableRenderState::SetFromMaterials(materials.GetData(), materials.GetCount(), mRenderState);
}

void InstallConsoleStaticMesh()
{
    // The descriptor is registered before its create function is replaced. Objects made through
    // the regular class afterwards are console meshes, while those that already exist keep their
    // class.
    RegularStaticMeshResource::StaticClassDescriptor.EnsureRegistered();
    RegularStaticMeshResource::StaticClassDescriptor.SetCreateFunction(&CreateConsoleMesh,
                                                                       &RegularStaticMeshResourcePS2::StaticRttiNode);
}
