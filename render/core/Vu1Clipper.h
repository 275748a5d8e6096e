#pragma once

#include "host/gs/Vu1.h"

#include <cstdint>

// CLIP_TRISTRIP and CLIP_LINE: between a pass's RENDERSTATE and its DRAW, they clip the triangles (segments) that the
// CLIP_MARK modules marked against the view planes (and, in projector passes, the projector's) and send each piece to
// the GS as its own packet, a triangle fan (a line) with the upper tag word that DRAW's parameter quadword carries for
// them. They read that quadword at vi02 without advancing, keep vi15 and end the fog-layer alpha state of the pass.
// Host calls inside a VU1 program run, on the main thread.
//
// A clipped polygon is built in a clip buffer: 1 + 4 quadwords per vertex. The 33-quadword buffer of passes without
// projector requests holds 8 vertices, as many as five view planes can make of a triangle; a stored clip word may
// still name all six, and a projector pass clips against up to twelve planes, so a polygon with more vertices than
// its buffer holds is dropped (not drawn) rather than written past the buffer. The projector buffers hold 12 vertices:
// the 53rd quadword of the second one is the batch's first parameter quadword, which later batches may reuse.
constexpr uint32_t kVuClipPolygonQwordsPerVertex = 4;
constexpr uint32_t kVuViewClipMaxVertices = 8;
constexpr uint32_t kVuProjectorClipMaxVertices = 12;

// A projector pass's clipped polygons are drawn 0.5 % deeper (nearer under the greater-wins depth test), so that they
// win against the surface the layer passes drew.
constexpr float kVuProjectorClipDepthScale = 1.005f;

void VuClipTristrip(Vu1& vu);
void VuClipLine(Vu1& vu);
