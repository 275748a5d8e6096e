#pragma once

#include <cstdint>

// What the VU1 modules share in VU1 data memory: the map of a batch's half, the output vertex format and its mark
// bits. Addresses are quadwords, taken modulo the 1024 of the data memory; "TOPS + a" is in the half that the batch
// was unpacked into (0 or 512).

constexpr uint32_t kVu1MemoryQwords = 1024;
constexpr uint32_t kVu1HalfQwords = 512;

// The two output buffers, at absolute addresses; the w word of absolute quadword 0 names the current one.
constexpr uint32_t kVu1OutputBuffer0 = 0;
constexpr uint32_t kVu1OutputBuffer1 = 512;
constexpr uint32_t kVu1OutputBufferQwords = 181;
constexpr uint32_t kVu1OutputBaseWordAddress = 0; // its w word
// A vertex is three quadwords from base + 1: STQ, RGBA, XYZF.
constexpr uint32_t kVu1OutputVertexQwords = 3;
constexpr uint32_t kVu1OutputStq = 1;
constexpr uint32_t kVu1OutputRgba = 2;
constexpr uint32_t kVu1OutputXyzf = 3;
constexpr uint32_t kVu1MaxBatchVertices = 60;

// Offsets from TOPS.
constexpr uint32_t kVu1Components = 0x0B5; // vertex component data, up to 226 quadwords
constexpr uint32_t kVu1ComponentQwords = 226;
constexpr uint32_t kVu1ProjectorSave = 0x14A;   // copy of q10
constexpr uint32_t kVu1ProjectorMatrix = 0x14B; // four rows
constexpr uint32_t kVu1ProjectorClipBuffer0 = 0x14F;
constexpr uint32_t kVu1ProjectorClipBuffer1 = 0x184;
constexpr uint32_t kVu1ProjectorClipBufferQwords = 53;
constexpr uint32_t kVu1ClipBuffer = 0x197; // also the render-state packet of a program in the other half
constexpr uint32_t kVu1ClipBufferQwords = 33;
constexpr uint32_t kVu1Parameters = 0x1B8; // up to 42 quadwords
constexpr uint32_t kVu1ParameterQwords = 42;
constexpr uint32_t kVu1Header0 = 0x1E2;   // BatchHeader H0
constexpr uint32_t kVu1Header1 = 0x1E3;   // BatchHeader H1
constexpr uint32_t kVu1Constants = 0x1E4; // q0-q27
constexpr uint32_t kVu1ConstantQwords = 28;

// The constant block's quadwords that the modules read or own, as offsets from kVu1Constants (qN = TOPS + 0x1E4 + N).
constexpr uint32_t kVuQViewport = 0;        // q0: centre x, y, depth offset, depth scale
constexpr uint32_t kVuQViewportSize = 1;    // q1: display size / 4096 (x, y), half viewport width and height (z, w)
constexpr uint32_t kVuQFogRamp = 2;         // q2
constexpr uint32_t kVuQClipMatrix = 4;      // q4-q7: object to clip, rows in VU order
constexpr uint32_t kVuQCamera = 8;          // q8: camera in object space; w the fog-state word
constexpr uint32_t kVuQRowLengths = 9;      // q9: world-view row lengths; w the object light count
constexpr uint32_t kVuQClipWord = 10;       // q10: clip word x, clip range y, z, w
constexpr uint32_t kVuQAmbientCube = 11;    // q11-q16: -x, +x, -y, +y, -z, +z
constexpr uint32_t kVuQWorldRows = 17;      // q17-q19
constexpr uint32_t kVuQLightColours = 20;   // q20-q23
constexpr uint32_t kVuQLightPositions = 24; // q24-q27

// q10's words: the clip word, then the clip range: the smallest and the largest 3j of the vertices j marked for
// clipping, and the smallest XYZ_OBJ offset + j + 3 among them. The empty clip range: y = w = 1024, z = 0.
constexpr uint32_t kVuClipWordField = 0;
constexpr uint32_t kVuClipRangeFirstField = 1;
constexpr uint32_t kVuClipRangeLastField = 2;
constexpr uint32_t kVuClipRangePositionsField = 3;
constexpr uint32_t kVuNoClippedVertex = 1024;

// q8.w, the fog-state word: 0 without distance fog, kVuFogStateLayer while a fog layer recomputes alpha from the
// distance, kVuFogStateRange while F comes from the distance. Only the distance-fog state outlives the pass.
constexpr uint32_t kVuFogStateField = 3;
constexpr uint32_t kVuFogStateLayer = 1;
constexpr uint32_t kVuFogStateRange = 2;

// Mark bits: the low 16 bits of an output vertex's XYZF w word.
constexpr uint32_t kVuMarkAdc = 0x8000;           // the GS draws no primitive ending here
constexpr uint32_t kVuMarkViewClip = 0x4000;      // drawn by the clipping module instead of DRAW
constexpr uint32_t kVuMarkProjectorClip = 0x2000; // clipped to the projector frustum
constexpr uint32_t kVuMarkFacingCull = 0x1000;
constexpr uint32_t kVuMarkFogMask = 0x0FF0; // F in bits 4-11: 255 no fog, 0 the fog colour
constexpr uint32_t kVuMarkFogShift = 4;
constexpr uint32_t kVuMarkProjectorCulled = 0x0001;
constexpr uint32_t kVuMarkCullBits = 0xF000;

// A plain cut: ADC alone among bits 12-15 (a strip start, a list separator, a view-culled triangle).
constexpr bool VuIsPlainCut(uint32_t marks)
{
    return (marks & kVuMarkCullBits) == kVuMarkAdc;
}

// The registers that carry state from module to module.
constexpr uint32_t kVuRegParameters = 2;    // vi02: parameter pointer
constexpr uint32_t kVuRegTops = 3;          // vi03: TOPS
constexpr uint32_t kVuRegLink = 15;         // vi15: return link
constexpr uint32_t kVuRegScreenMatrix = 28; // vf28-vf31: the screen matrix S
