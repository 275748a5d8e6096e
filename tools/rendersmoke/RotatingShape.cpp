/*
 * Builds a torus once into a vertex array and an index array, then draws it in a pose worked out
 * from the frame number alone. The constructor fills both arrays under write locks; Draw sets
 * camera, matrices, bounds, lights and layer before it issues one triangle strip per ring. The
 * order of the indices and the offsets used in Draw must stay in step, both being built on
 * kRingVertices.
 */
#include "tools/rendersmoke/RotatingShape.h"

#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "render/DrawList.h"
#include "render/RenderPass.h"
#include "render/core/HwLayer.h"
#include "render/vertex/IndexArray.h"
#include "render/vertex/PrimitiveBatch.h"
#include "render/vertex/VertexArray.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr int kRings = 24;
constexpr int kSides = 14;
// A ring's first vertex is repeated at its end so that the strip closes: sides 0 and 14 coincide,
// as do rings 0 and 24.
constexpr int kRingVertices = kSides + 1;
constexpr float kMajorRadius = 1.0f;
constexpr float kMinorRadius = 0.42f;
constexpr float kTwoPi = 6.28318531f;
constexpr float kDistance = 4.2f;
constexpr float kTurnPerFrame = 0.035f;
constexpr float kTiltPerFrame = 0.021f;
constexpr uint32_t kPositionNormalColour = 0xe0;
constexpr uint32_t kIndexKindStrip = 2;
constexpr int32_t kLightingCubicDiffuse = 4;

// The ambient cube's faces (-x, +x, -y, +y, -z, +z) as 0xAARRGGBB.
constexpr uint32_t kAmbientCube[6] = {0xFF3050C0, 0xFFE06030, 0xFF404040, 0xFFA0A0A0, 0xFF203020, 0xFFF0F0D0};
} // namespace

RotatingShape::RotatingShape()
    : mVertices(VertexArray::Create((kRings + 1) * kRingVertices, kPositionNormalColour, 2)),
      mIndices(IndexArray::Create(kRings * 2 * kRingVertices, kIndexKindStrip))
{
    mVertices->Lock(kVertexLockWrite);
    float* positions = reinterpret_cast<float*>(mVertices->GetMappedStream(kVertexStreamPosition));
    float* normals = reinterpret_cast<float*>(mVertices->GetMappedStream(kVertexStreamNormal));
    uint8_t* colours = mVertices->GetMappedStream(kVertexStreamDiffuse);
    for (int ring = 0; ring <= kRings; ++ring)
    {
        float u = kTwoPi * float(ring) / float(kRings);
        for (int side = 0; side <= kSides; ++side)
        {
            float v = kTwoPi * float(side) / float(kSides);
            int i = ring * kRingVertices + side;
            // The normal is the unit direction out from the middle of the tube, and the position
            // is that middle plus kMinorRadius times the normal. Ring 0, side 0 lies at (1.42, 0,
            // 0) with normal (1, 0, 0).
            float nx = std::cos(v) * std::cos(u);
            float ny = std::cos(v) * std::sin(u);
            float nz = std::sin(v);
            float position[3] = {(kMajorRadius + kMinorRadius * std::cos(v)) * std::cos(u),
                                 (kMajorRadius + kMinorRadius * std::cos(v)) * std::sin(u), kMinorRadius * nz};
            float normal[3] = {nx, ny, nz};
            std::memcpy(positions + 3 * i, position, sizeof(position));
            std::memcpy(normals + 3 * i, normal, sizeof(normal));
            // Bands of light and dark around the tube: blue, green, red, alpha.
            uint8_t shade = (ring / 2) % 2 == 0 ? 255 : 170;
            const uint8_t bgra[4] = {shade, shade, shade, 255};
            std::memcpy(colours + 4 * i, bgra, sizeof(bgra));
        }
    }
    mVertices->Unlock(kVertexLockWrite);

    mIndices->Lock(kVertexLockWrite);
    uint16_t* indices = mIndices->GetIndices();
    // Each strip zigzags between one ring and the next: 0, 15, 1, 16 and so on to 14, 29. The
    // highest index, 24 * 15 + 14 = 374, fits 16 bits.
    for (int ring = 0; ring < kRings; ++ring)
    {
        for (int side = 0; side <= kSides; ++side)
        {
            *indices++ = uint16_t(ring * kRingVertices + side);
            *indices++ = uint16_t((ring + 1) * kRingVertices + side);
        }
    }
    mIndices->Unlock(kVertexLockWrite);
}

// Defined here because the header only forward-declares the array classes, and unique_ptr needs
// them complete to delete them.
RotatingShape::~RotatingShape() = default;

void RotatingShape::Draw(int frame, int width, int height) const
{
    RenderPass::SetCamera(kCamera3D);
    Matrix4x4 projection;
    projection.SetPerspectiveFov(50.0f, float(width) / float(height), 0.5f, 50.0f);
    RenderPass::SetProjectionMatrix(projection);
    RenderPass::SetViewMatrix(Matrix4x4::Identity);

    // Turning about its own axis, tilted back and forth, held in front of the camera (which looks along +y).
    Matrix4x4 turn;
    turn.SetRotationZ(kTurnPerFrame * float(frame));
    Matrix4x4 tilt;
    // The tilt swings between 0.4 and 1.6 radians, starting from 1.0.
    tilt.SetRotationX(1.0f + 0.6f * std::sin(kTiltPerFrame * float(frame)));
    Matrix4x4 world = Matrix4x4::Multiply(turn, tilt);
    // Set after the rotations are combined, so the offset itself is not rotated.
    world.SetRow3(3, Vector3(0.0f, kDistance, 0.0f));
    DrawList::SetWorldMatrixScaled(world);
    float extent = kMajorRadius + kMinorRadius;
    // No point is farther than 1.42 from the centre, so this box holds the torus in every pose; y
    // runs from 2.78 to 5.62.
    Box bounds(Vector3(-extent, kDistance - extent, -extent), Vector3(extent, kDistance + extent, extent));
    DrawList::SetObjectBounds(bounds);

    const uint8_t noLights[] = {255};
    DrawList::SetObjectLights(kAmbientCube, bounds, noLights, false, true);
    HwLayer layer(kBlendWrite, 0, 1, kCompareLessEqual, nullptr, 0, 0, 0);
    layer.mLightingMode = kLightingCubicDiffuse;
    DrawList::ApplyBlendMode(layer);
    for (int ring = 0; ring < kRings; ++ring)
    {
        DrawList::DrawIndexedArray(kPrimitiveTriangleStrip, mVertices.get(), mIndices.get(), ring * 2 * kRingVertices,
                                   2 * kRingVertices);
    }
}
