#pragma once

#include "mesh/skinned/ConsoleSkinnedMesh.h"
#include "mesh/skinned/SkinnedMeshResource.h"
#include "mesh/static/ConsoleMeshDraw.h"
#include "render/core/LightingRecord.h"

#include <cstdint>

// The regular skinned mesh as the console holds it: precompiled element chains with their bone tables in memory
// blocks (ConsoleSkinnedMesh) that come with the object-file record or are streamed later into the block pool. Once
// installed it replaces the regular skinned mesh everywhere: objects made under that class name are of this class,
// which answers that class's descriptor, attributes and message handlers.
//
// A draw chooses per batch (with the record's material override, if any) the layers to draw and the program for the
// material and the draw's features (lights, clipping, fog, projectors), makes the textures and the program resident,
// and sends per element a call of its chain, its bone matrices computed from the record's pose and the skeleton's bind
// matrices, the parameters and constants until both halves of vector-unit memory hold them, and the program start
// (two with projectors). Elements naming a bone the drawing skeleton or the pose does not have are skipped. Main
// thread only.
class SkinnedMeshResourcePS2 : public RegularSkinnedMeshResource
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(SkinnedMeshResourcePS2)

public:
    // A draw needs more than this much room left in the frame's display list.
    static constexpr uint32_t kMinListBytes = kConsoleDrawListReserve;

    SkinnedMeshResourcePS2();
    ~SkinnedMeshResourcePS2() override;

    // The record's blocks, batches and flags after the attributes.
    void ReadBinary(CoreStreamReader& reader) override;
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;
    void CollectReferences(Array<CoreObject*>& objects) override;

    // The console record's size plus the blocks: the streaming budget counts what the mesh costs on the console, so a
    // level fits the same budget whatever this build's record holds.
    static constexpr uint32_t kRecordBytes = 96;
    uint32_t GetMemorySize() override;
    bool IsStreamable() override { return true; }
    bool IsDataLoaded() override { return mData.IsCached(); }
    bool StreamStep(int phase, Array<ReadChunk>* chunks, uint32_t size) override;
    int32_t Relocate(const MemoryMove& move) override;
    // Each batch material once.
    void CollectMaterials(Array<Material*>& materials) override;
    void Prefetch(StreamingRequest* request, const Matrix4x4& world, const Box& worldBounds,
                  const void* poseData) override;
    void DrawRecord(RenderView* view, ::DrawRecord& record) override;
    // The attribute defaults, then the render state from the batches' materials.
    void OnInit(MsgInit& message) override;

    ConsoleSkinnedMesh& GetData() { return mData; }

private:
    // The projector pass's parameters and program start; false skips the batch.
    [[nodiscard]] bool WriteSecondPass(const ComposedProgram& program, const ConsoleProjectors& projectors,
                                       SkinnedBatchUploads& uploads);

    ConsoleSkinnedMesh mData;
    // Reused between draws.
    ConsoleBatchProgram mProgram;
    static constexpr uint32_t kSecondParameterCapacity = ConsoleBatchProgram::kParameterCapacity;
    ParameterQword mSecondParameters[kSecondParameterCapacity];
};

// Makes the console skinned mesh the regular skinned mesh's class (its create function). The skinned meshes'
// registration (mesh/skinned/SkinnedMeshLibrary.h) runs it before it registers the skinned mesh classes.
void InstallSkinnedMeshResourcePS2();
