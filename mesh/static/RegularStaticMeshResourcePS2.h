#pragma once

#include "mesh/static/ConsoleMeshDraw.h"
#include "mesh/static/ConsoleStaticMesh.h"
#include "mesh/static/StaticMeshPackets.h"
#include "mesh/static/StaticMeshResources.h"
#include "render/core/ModuleRef.h"
#include "render/core/TextureBinding.h"

#include <cstdint>

struct ComposedProgram;
struct LightingRecord;
struct ProjectorTable;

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

    // The console record's size plus the blocks: the streaming budget counts what the mesh costs on the console, so a
    // level fits the same budget whatever this build's record holds.
    static constexpr uint32_t kRecordBytes = 208;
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

    // Program key flags (bits 16-31 of the 64-bit key; the layer mask is bits 0-15).
    static constexpr uint32_t kKeyDirectionalLights = ConsoleProgramKey::kDirectionalLights;
    static constexpr uint32_t kKeyClipping = ConsoleProgramKey::kClipping;
    static constexpr uint32_t kKeyFog = ConsoleProgramKey::kFog;
    static constexpr uint32_t kKeyInstanced = ConsoleProgramKey::kInstanced;
    static constexpr uint32_t kKeyBatchExtra = ConsoleProgramKey::kBatchExtra;
    // The layer mask of instanced programs: every layer.
    static constexpr uint32_t kAllLayersKeyMask = 0xFFFF;
    // The draw mode static mesh programs are built for.
    static constexpr uint32_t kStaticMeshDrawMode = kConsoleMeshDrawMode;

    // Draws the record: per batch the layers to draw, the packets in view, the program for the material and the
    // draw's features, the textures and parameters, then the stored chains called one after another with a program
    // start after each. An uncached mesh or a nearly full display list draws nothing.
    void DrawRecord(RenderView* view, ::DrawRecord& record) override;
    // The same draw with a projector pass after the layer passes of each packet, for the projectors the record's
    // projector slots name in the view's projector table. Reached through DrawRecord when the record's first
    // projector slot is used.
    virtual void DrawRecordWithProjectors(RenderView* view, ::DrawRecord& record);
    // True when no batch has more than one packet: placements then share the packets left in vector-unit memory.
    bool CanDrawInstanced() override;
    // Instanced when CanDrawInstanced, else one record per placement.
    void DrawInstances(RenderView* view, const Instance* instances, int count) override;
    void DrawInstanceList(RenderView* view, const Instance* instances, const uint32_t* indices, int count) override;
    // The program of the key from the material's program cache, or composed, built and entered there.
    ComposedProgram* FindProgram(Material& material, uint64_t key, const LightingRecord& lights,
                                 const ProjectorTable* projectors = nullptr);
    // Loads the quantised-to-clip matrix (the quantisation times the renderer's object-to-clip matrix) for the box
    // tests of this draw.
    void SetupClipMatrix(const Matrix4x4& quantisation);
    // A quantised box against the view through the loaded matrix: -1 outside, else its clip flags (0 inside).
    int32_t ClassifyQuantisedBox(const QuantisedBox& box) const;

private:
    // Each placement (the listed ones, in list order, when list is not null): the packet is called for the first two
    // and restarted through the program's third entry with new constants for the others.
    void DrawInstanced(const Instance* instances, int count, const uint32_t* list);
    // The record's batches; with used projector slots (and the frame's table) each batch also gets its projector pass.
    void DrawBatches(const ::DrawRecord& record, const ConsoleProjectors& projectors, const ProjectorTable* table);
    // The projector pass's parameters and program start; false when the program has none or they cannot be written.
    [[nodiscard]] bool WriteProjectorPass(const ComposedProgram& program, const ConsoleProjectors& projectors,
                                          StaticMeshProjectorPass& out);
    // Reports, the first time only, that a batch drew without the projector pass its record asked for.
    void ReportDroppedProjectorPass();
    // Marks the mesh drawn this frame; the frame's builder, or null when the mesh is not cached or the list is nearly
    // full (nothing is drawn then).
    DisplayListBuilder* BeginDraw();

    ConsoleStaticMesh mData;
    Matrix4x4 mQuantisedToClip;
    // Reused between draws.
    Array<VisiblePacket> mVisible;
    ConsoleBatchProgram mProgram;
    static constexpr uint32_t kProjectorParameterCapacity = ConsoleBatchProgram::kParameterCapacity;
    ParameterQword mProjectorParameters[kProjectorParameterCapacity];
    bool mReportedDroppedProjectorPass = false;
};

// Makes the console mesh the regular mesh's class (its create function). The mesh library's registration
// (mesh/MeshLibrary.h) runs it before it registers the static mesh classes.
void InstallConsoleStaticMesh();
