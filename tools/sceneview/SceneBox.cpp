/*
 * Builds a box's vertices once and draws them wherever a matrix puts them, so boxes of one size
 * and tint can share a vertex array. MakeSceneBox hands the array to its caller, which owns it and
 * passes it to DrawSceneBox with a world matrix and world-space bounds. For a box of size 1,
 * SegmentBoxMatrix can supply the matrix and UnitBoxBounds the bounds to match.
 */
#include "tools/sceneview/SceneBox.h"

#include "lighting/LightingManager.h"
#include "render/DrawList.h"
#include "render/core/HwLayer.h"
#include "render/vertex/PrimitiveBatch.h"
#include "render/vertex/VertexArray.h"

#include <cmath>
#include <cstring>

namespace
{
// Vertex format: position, normal, colour.
constexpr uint32_t kPositionNormalColour = 0xe0;
constexpr int32_t kLightingCubic = 2;
constexpr int kFaceCount = 6;
constexpr int kVerticesPerFace = 6;
constexpr float kShortestSegment = 1e-4f;
} // namespace

VertexArray* MakeSceneBox(float size, const uint8_t tint[4])
{
    static constexpr float kNormals[kFaceCount][3] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                                      {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
    // A corner belongs to three faces with different normals, so no vertex is shared: six faces of
    // six vertices make 36.
    VertexArray* box = VertexArray::Create(kFaceCount * kVerticesPerFace, kPositionNormalColour, 2);
    box->Lock(kVertexLockWrite);
    float* positions = reinterpret_cast<float*>(box->GetMappedStream(kVertexStreamPosition));
    float* normals = reinterpret_cast<float*>(box->GetMappedStream(kVertexStreamNormal));
    uint8_t* colours = box->GetMappedStream(kVertexStreamDiffuse);
    const float half = 0.5f * size;
    int v = 0;
    for (const auto& n : kNormals)
    {
        const Vector3 normal(n[0], n[1], n[2]);
        // Two axes across the face, chosen so that u x w points along the normal.
        const Vector3 u =
            std::fabs(normal.z) > 0.5f ? Vector3(normal.z, 0, 0) : Vector3::Cross(Vector3(0, 0, 1), normal);
        // The z faces take u from the x axis because their cross product with z would be zero. For
        // the normal (1, 0, 0), u is (0, 1, 0) and w is (0, 0, 1).
        const Vector3 w = Vector3::Cross(normal, u);
        const Vector3 centre = normal * half;
        const Vector3 corners[4] = {centre - u * half - w * half, centre + u * half - w * half,
                                    centre + u * half + w * half, centre - u * half + w * half};
        // Both triangles run the same way round, with the cross product of their edges along the
        // normal.
        const int order[kVerticesPerFace] = {0, 1, 2, 0, 2, 3};
        for (int index : order)
        {
            std::memcpy(positions + 3 * v, &corners[index].x, sizeof(float) * 3);
            std::memcpy(normals + 3 * v, &normal.x, sizeof(float) * 3);
            std::memcpy(colours + 4 * v, tint, 4);
            ++v;
        }
    }
    box->Unlock(kVertexLockWrite);
    return box;
}

void DrawSceneBox(VertexArray* box, const Matrix4x4& world, const Box& bounds, LightingManager* lighting)
{
    HwLayer layer(kBlendWrite, 0, 1, kCompareLessEqual, nullptr, 0, 0, 0);
    layer.mLightingMode = kLightingCubic;
    // With no lighting manager the record stays as constructed, and its ambient and light slots
    // are still what SetObjectLights gets.
    LightingRecord record;
    if (lighting != nullptr)
    {
        record = lighting->LightBounds(bounds, false, nullptr);
    }
    DrawList::SetWorldMatrixScaled(world);
    DrawList::SetObjectBounds(bounds);
    DrawList::SetObjectLights(record.mAmbient, bounds, record.mLightSlots, false, true);
    DrawList::ApplyBlendMode(layer);
    DrawList::DrawArray(kPrimitiveTriangleList, box, 0, 0);
}

Matrix4x4 SegmentBoxMatrix(const Vector3& from, const Vector3& to, float thickness)
{
    Vector3 along = to - from;
    const float length = along.Length();
    Matrix4x4 world = Matrix4x4::Identity;
    if (length < kShortestSegment)
    {
        world.SetRow3(0, Vector3(thickness, 0, 0));
        world.SetRow3(1, Vector3(0, thickness, 0));
        world.SetRow3(2, Vector3(0, 0, thickness));
        world.SetRow3(3, from);
        return world;
    }
    along = along * (1.0f / length);
    // Any axis across the segment will do: the one least like it gives the best-conditioned cross product.
    const Vector3 helper = std::fabs(along.z) < 0.9f ? Vector3(0, 0, 1) : Vector3(1, 0, 0);
    // With either helper this product is at least about 0.44 long, the root of 1 - 0.9 * 0.9, so
    // the division below never meets zero.
    Vector3 across = Vector3::Cross(helper, along);
    across = across * (1.0f / across.Length());
    const Vector3 third = Vector3::Cross(along, across);
    world.SetRow3(0, across * thickness);
    world.SetRow3(1, third * thickness);
    // From (0, 0, 0) to (0, 0, 2) this row is (0, 0, 2) and the centre in row 3 is (0, 0, 1).
    world.SetRow3(2, along * length);
    world.SetRow3(3, (from + to) * 0.5f);
    return world;
}

Box UnitBoxBounds(const Matrix4x4& world)
{
    Box bounds(Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f));
    bounds.Transform(world);
    return bounds;
}
