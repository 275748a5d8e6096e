#pragma once

#include "mesh/static/ConsoleStaticMesh.h"

#include <cstdint>

struct DisplayListBuilder;

// The display-list packets of a console static mesh draw. The stored chains are never copied or read: each is called
// by address, and the tag after the call carries the packet's clip flags (which the chain's last code unpacks into
// vector-unit memory) and the program start. Per batch the program's parameter quadwords are sent, and per draw the
// renderer's constants and the quantisation twice at most (once into each half of the double-buffered vector-unit
// memory). Main thread only.

// One packet to draw and the planes it must be clipped against.
struct VisiblePacket
{
    uint16_t mClipFlags = 0;
    uint16_t mPacketIndex = 0;
};

// What the packets of one batch send besides the chains.
struct StaticMeshBatchUploads
{
    // The composed program's parameter quadwords of the batch.
    const void* mParameters = nullptr;
    uint32_t mParameterQwords = 0;
    // The renderer's constant block: its first mConstantQwords quadwords go to the vector unit.
    const void* mConstants = nullptr;
    uint32_t mConstantQwords = 0;
    // The quantisation matrix's last row and the quantisation quadword.
    const void* mQuantisation = nullptr;
    // The six ambient-cube quadwords, sent on their own when the mesh uploads light colours per material.
    const void* mAmbientCube = nullptr;
    bool mMaterialLightColors = false;
    // The batch's relocated chain addresses, by packet index.
    const uint32_t* mPacketAddresses = nullptr;
    // The program start (MSCAL with the program's resident address).
    uint32_t mProgramStart = 0;
};

// A box test of a batch or packet in quantised coordinates: -1 outside the view, else the clip flags (0 inside).
using QuantisedBoxTest = int32_t (*)(const QuantisedBox& box, void* context);

// The batch's packets to draw, in packet order, with their clip flags; their flags ORed into clipUnion. Without
// clipping every packet is drawn unclipped. With clipping a batch of kWholeBatchTestPackets or more is tested as a
// whole first: outside draws nothing, wholly inside draws every packet unclipped; otherwise each packet is tested.
// Returns the count written to visible (room for the batch's packet count).
int SelectVisiblePackets(const StaticMeshBatch& batch, bool clipping, QuantisedBoxTest test, void* context,
                         VisiblePacket* visible, uint32_t& clipUnion);
constexpr int kWholeBatchTestPackets = 4;

// Appends the packets of one batch of a single draw; uploads counts the constant-block uploads of the whole draw.
void AppendStaticMeshBatch(DisplayListBuilder& builder, const StaticMeshBatchUploads& draw,
                           const VisiblePacket* visible, int count, int& uploads);

// The projector pass of a batch: its own parameter quadwords (the projector slots' layers and textures) and its program
// start (the program's second entry), which runs in the other half of vector-unit memory on what the first pass left
// there.
struct StaticMeshProjectorPass
{
    const void* mParameters = nullptr;
    uint32_t mParameterQwords = 0;
    uint32_t mProgramStart = 0;
};

// Appends the packets of one batch drawn with a projector pass: each packet is called once and started twice, first
// with the layer passes and then, with the clip flags unpacked again for the other half, with the projector pass.
// uploads counts the constant-block uploads of the whole draw, as for AppendStaticMeshBatch; the buffer word is left
// as it was (two starts per packet).
void AppendStaticMeshProjectorBatch(DisplayListBuilder& builder, const StaticMeshBatchUploads& draw,
                                    const StaticMeshProjectorPass& projectorPass, const VisiblePacket* visible,
                                    int count, int& uploads);

// One placement of an instanced draw: its constant block (with its colour as the first ambient colour and its
// transform loaded) and the renderer's clip word for it.
struct StaticMeshInstanceUploads
{
    const void* mConstants = nullptr;
    uint32_t mClipWord = 0;
};

// Appends an instanced draw of a one-packet batch: the packet is called for the first two placements (one per half of
// vector-unit memory) and then only restarted with new constants through the program's third entry (restartStart).
// instanceAt fills the uploads of placement i.
void AppendStaticMeshInstances(DisplayListBuilder& builder, const StaticMeshBatchUploads& draw, uint32_t restartStart,
                               int instanceCount,
                               void (*instanceAt)(int index, StaticMeshInstanceUploads& out, void* context),
                               void* context, int& uploads);
