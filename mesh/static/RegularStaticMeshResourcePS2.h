#pragma once

#include "mesh/static/ConsoleStaticMesh.h"
#include "mesh/static/StaticMeshResources.h"

#include <cstdint>

// The regular static mesh as the console holds it: precompiled packet chains in memory blocks (ConsoleStaticMesh)
// that come with the object-file record or are streamed later into the block pool. Once installed it replaces the
// regular mesh everywhere: objects made under the regular mesh's class name are of this class, which answers that
// class's descriptor, attributes and message handlers. Main thread only.
class RegularStaticMeshResourcePS2 : public RegularStaticMeshResource
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(RegularStaticMeshResourcePS2)

public:
    RegularStaticMeshResourcePS2();
    ~RegularStaticMeshResourcePS2() override;

    // The record's blocks, batches, flags and quantisation after the attributes.
    void ReadBinary(CoreStreamReader& reader) override;
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;
    void CollectReferences(Array<CoreObject*>& objects) override;

    // The object and its blocks.
    uint32_t GetMemorySize() override;
    bool IsStreamable() override { return true; }
    bool IsDataLoaded() override { return mData.IsCached(); }
    // The streaming manager's cache events, served from the memory of the mesh's class.
    bool StreamStep(int phase, Array<ReadChunk>* chunks, uint32_t size) override;
    int32_t Relocate(const MemoryMove& move) override;
    void CollectMaterials(Array<Material*>& materials) override;
    void Prefetch(StreamingRequest* request, const Matrix4x4& world, const Box& worldBounds) override;
    // The attribute defaults, then the render state from the batches' materials.
    void OnInit(MsgInit& message) override;

    ConsoleStaticMesh& GetData() { return mData; }

private:
    ConsoleStaticMesh mData;
};

// Makes the console mesh the regular mesh's class (its create function) and registers the static mesh classes. Runs
// once at start-up, before any object file is read.
void InstallConsoleStaticMesh();
