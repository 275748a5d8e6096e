#pragma once

#include "base/math/Box.h"
#include "base/math/IntRect.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "render/core/LightingRecord.h"
#include "render/vertex/PrimitiveBatch.h"

#include <cstdint>

class IndexArray;
class VertexArray;
struct DisplayListBuilder;
class HwLayer;

// What a drawable calls on the renderer to put itself into the frame's draw list: its transform, bounds and clip
// word, its scissor, its object lights and the frame's light table, the depth bias of decals, and the draw itself
// (a vertex array through a layer, or packets built straight into the frame's list by the console meshes). Each call
// goes to the one renderer context; nothing here opens or closes frames, changes targets or reaches the context's
// frame cycle or GS memory (RenderPass.h opens passes; render/core/HwRenderer.h is the renderer's inside). Main thread
// only, between a pass's BeginFrame and EndFrame unless said otherwise.

class DrawList
{
public:
    DrawList() = delete;

    // The world matrix and its inverse.
    static void SetWorldMatrixScaled(const Matrix4x4& matrix);
    // The world matrix alone; its inverse stays as it was.
    static void LoadWorldMatrix(const Matrix4x4& matrix);
    static void ResetWorldMatrix();
    // Keeps the box and sets the clip word from it (3D) or to 0 (screen space). 1.
    static int SetObjectBounds(const Box& box);
    // The clip word flags | 0x40, or 0 for no flags; returned as stored.
    static int32_t SetClipFlags(int32_t flags);
    // A world-space box against the view: kVuClipWordCulled when wholly outside one plane, else the clip word.
    static int32_t ClassifyBox(const Vector3& minimum, const Vector3& maximum);
    // The same test of a box in any space, given the matrix that takes it to clip space (rows in VU order).
    static int32_t ClassifyBoxThrough(const Vector3& minimum, const Vector3& maximum, const Matrix4x4& toClip);
    // In target pixels, the right and bottom edges excluded.
    static void SetScissor(const IntRect& rect);
    // The current pass's viewport, in target pixels.
    static const IntRect& GetViewport();
    // 1 pulls the depth range slightly toward the viewer (decals over their surface), 0 puts it back. 3D only.
    static void SetDepthBias(int32_t mode);
    // The factor every visible distance and level-of-detail distance is scaled by.
    static float GetDistanceScale();

    // The ambient cube (six 0xAARRGGBB colours, -x, +x, -y, +y, -z, +z), the object's world box and up to four
    // indices of the light table, read until the byte 255.
    static void SetObjectLights(const uint32_t ambient[6], const Box& box, const uint8_t* lights, bool useLights,
                                bool writeAmbient);
    // The ambient cube as colour x scale + offset (0xAARRGGBB colours, bytes as 0..1).
    static void SetObjectLightColors(const uint32_t ambient[6], uint32_t scale, uint32_t offset);
    // The frame's light table: filled by the lighting code before the drawables draw.
    static void SetLight(int index, const HwLightRecord& record);
    static int32_t GetLightCount();
    // Only the low byte of the fog mode counts.
    static int32_t GetFogMode();
    static bool IsFogSuppressed();

    // The layer the next array draw is made with. Types are PrimitiveType values; a range with first below 0 or count
    // 0 or less draws the whole array.
    static void ApplyBlendMode(const HwLayer& layer);
    static void DrawArray(int32_t type, VertexArray* array, int32_t first, int32_t count);
    static void DrawIndexedArray(int32_t type, VertexArray* array, IndexArray* indices, int32_t first, int32_t count);
    // The view matrix in force, and a new one; the view changes nothing in screen space.
    static const Matrix4x4& GetViewMatrix();
    static void SetViewMatrix(const Matrix4x4& matrix);
    // Vertices written straight into the frame's list for the primitive Material::SetupPasses has just prepared: a
    // batch of n vertices, at most the prepared primitive's batch limit (0 when nothing is prepared); every destination
    // is null when the batch cannot start (the list nearly full, n out of range). EndImmediateBatch gives the number
    // of vertices actually written, which must be at least one.
    static uint32_t GetImmediateBatchLimit();
    static BatchDestinations BeginImmediateBatch(uint32_t n);
    static void EndImmediateBatch(uint32_t n);
    // The frame's display list, for drawables that build their packets themselves.
    static DisplayListBuilder& GetFrameBuilder();
};
