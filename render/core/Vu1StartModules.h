#pragma once

#include "render/core/Vu1ModuleBatch.h"

#include <cstdint>

// The routines of the VU1 start, copy, render-state and draw modules: INIT and its entries, the legacy array
// initialisations, INIT_STATIC, TRANS_STATIC, INIT_SKINNED, INIT_PROJECTORS (both entries), INIT_MULTI3PLUS, the
// COPY_ modules, RENDERSTATE and DRAW. They run on the main thread inside a VU1 program start, on the VU1 they are
// handed, and keep every effect on data memory that later modules and later program starts read: the output base
// word, the positions and normals rewritten in place, the copies into the other half.
//
// The per-vertex steps below are the ones the combined modules repeat in their single walk.

// Puts the routines behind their host calls (and INIT_PROJECTORS' second entry behind its own).
void RegisterVu1StartModuleRoutines();

// INIT_LEGACY_TRIANGLE_STRIP for one vertex: projection, q, and the cut on vertices 0 and 1.
void VuProjectTriangleStripVertex(const Vu1ModuleBatch& batch, uint32_t vertex);

// INIT_STATIC: the quantisation of the batch, read once; Vertex dequantises one vertex in place and projects it.
class VuStaticDequantiser
{
public:
    explicit VuStaticDequantiser(const Vu1ModuleBatch& batch);
    void Vertex(const Vu1ModuleBatch& batch, uint32_t vertex) const;

private:
    VuVector mOrigin;
    VuVector mScale;
    // The screen matrix with the scale folded into its rows and the origin into its translation.
    VuVector mMatrix[4];
};

// The copies from the other output buffer, one vertex each.
void VuCopyXyzwVertex(const Vu1ModuleBatch& batch, uint32_t vertex);
void VuCopyStqVertex(const Vu1ModuleBatch& batch, uint32_t vertex);
void VuCopyRgbVertex(const Vu1ModuleBatch& batch, uint32_t vertex);
