#pragma once

#include <cstdint>

// The VU1 modules that decide what of a batch is not drawn and clip what crosses the view planes (module ids 12-20 and
// 68-71). The CULL_MARK_, CLIP_MARK_ and facing-cull routines change the mark bits of the current output buffer, the
// clip word and clip range of q10 and the projector clip matrix; CLIP_TRISTRIP and CLIP_LINE (Vu1Clipper.h) build each
// clipped primitive in a clip buffer and kick it to the GS themselves. They run as host calls inside a VU1 program
// run, on the main thread, and never report: whatever a batch holds, they write only the batch's output buffer, its
// constant block, the projector area and the clip buffers.

// The clip word (q10.x): bits 0-5 the CLIP flags of the planes whose guard band the object crosses, bit 6 an object
// that crosses the view frustum, bits 8-13 a projector pass's clip request (the same planes, against the projector).
constexpr uint32_t kVuClipWordPlanes = 0x003F;
constexpr uint32_t kVuClipWordCrossesFrustum = 0x0040;
constexpr uint32_t kVuClipWordRequest = 0x3F00;
constexpr uint32_t kVuClipWordRequestShift = 8;

// CLIP flag bits (VuClipFlags).
constexpr uint32_t kVuClipPositiveX = 0x01;
constexpr uint32_t kVuClipNegativeX = 0x02;
constexpr uint32_t kVuClipPositiveY = 0x04;
constexpr uint32_t kVuClipNegativeY = 0x08;
constexpr uint32_t kVuClipFar = 0x10;
constexpr uint32_t kVuClipNear = 0x20;
constexpr uint32_t kVuClipAllPlanes = 0x3F;
// The planes a triangle may be clipped against: a triangle that reaches beyond far is dropped instead.
constexpr uint32_t kVuClipMendable = kVuClipAllPlanes & ~kVuClipFar;

// Puts the cull, mark and clip routines behind their host calls. Idempotent.
void RegisterVu1ClipModuleRoutines();
