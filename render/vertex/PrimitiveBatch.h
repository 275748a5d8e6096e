#pragma once

#include "render/core/PrimitiveBatchState.h"
#include "render/core/TextureBinding.h"

#include <cstdint>

class HwLayer;
struct ComposedProgram;

// A draw of a vertex array (optionally through an index array) cut into batches for one half of VU1 data memory:
// HwRenderer::PreparePrimitive chooses the program and the batch limits, HwRenderer::EmitPrimitiveBatches converts
// the vertices straight into the frame's display list batch by batch (HwRenderer::BeginPrimitiveBatch reserves a
// batch: parameters and constants while a buffer half still lacks them, the header, one UNPACK per component and the
// program call). The state of the draw in progress is one global record; main thread only.
//
// Draws stop where the display list has 51,200 bytes or fewer left; a draw whose ranges or indices fall outside its
// arrays, or whose program reads a component the vertex array lacks, is reported and draws nothing.

// The draw call's primitive type.
enum PrimitiveType : int32_t
{
    kPrimitiveLineList = 1,
    kPrimitiveLineStrip = 2,
    kPrimitiveTriangleList = 3,
    kPrimitiveTriangleStrip = 4,
    kPrimitiveTriangleFan = 5,
    // Quads as 0 1 2 3: vertices 2 and 3 of each quad are exchanged before upload.
    kPrimitiveQuadList = 6,
    // Quads already in strip order.
    kPrimitiveQuadStrip = 7,
};

// What a primitive type makes of a program's per-batch maximum M: the batch limit L, the step from one batch's first
// vertex to the next one's, the draw mode the program is built for and the composer's selector.
struct PrimitiveTypeRow
{
    uint32_t mBatchLimit;
    uint32_t mStep;
    uint32_t mInitKind;
    int32_t mSelector;
};
PrimitiveTypeRow GetPrimitiveTypeRow(int32_t type, uint32_t maximum);
// M for a program reading that many components: 226 component quadwords, at most 60 vertices.
uint32_t GetBatchMaximum(uint32_t components);

// Where a batch's component data goes in the display list; all null when the batch could not be started.
struct BatchDestinations
{
    uint8_t* mPosition;
    uint8_t* mNormal;
    uint8_t* mDiffuse;
    // STQ0 or STQ0&1.
    uint8_t* mFirstPair;
    // STQ2 or STQ2&3.
    uint8_t* mSecondPair;
};

PrimitiveBatchState& GetPrimitiveBatchState();

// Draws without indices copy their positions and normals into the list in one piece per batch; off, they go vertex by
// vertex as indexed draws do (the same bytes). Returns the setting before.
bool SetPrimitiveBatchBulkCopy(bool enabled);
// Array draws take the program of the array draw before when everything its composition reads is unchanged (the
// current layer, the render-state block, the renderer's flags, the primitive type, lights, colour and clipping); off,
// every draw composes its program and looks it up. The programs and the state left behind are the same. Returns the
// setting before.
bool SetPrimitiveBatchProgramReuse(bool enabled);

// The display list must keep this much free for a draw (or a batch) to start.
constexpr uint32_t kDrawListReserve = 51200;

// VU1 data of a batch, relative to its buffer half.
constexpr uint32_t kBatchHeaderQwords = 2;
constexpr uint32_t kBatchConstantQwords = 11;
constexpr uint32_t kBatchConstantQwordsLit = 20;
constexpr uint32_t kBatchConstantQwordsLights = 28;
// The parameter area holds 42 quadwords; the scratch buffer the parameters are written to first is as large.
constexpr uint32_t kBatchParameterQwords = 42;
