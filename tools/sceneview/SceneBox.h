#pragma once

#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"

#include <cstdint>

class LightingManager;
class VertexArray;

// The lit boxes the sample scene draws its moving things with (crates, the walking figure's body, the ragdoll's
// limbs). MakeSceneBox gives a box of the edge about the origin, every vertex tinted (blue, green, red, alpha);
// DrawSceneBox draws one into the frame begun where the world matrix (row vectors, scale allowed) puts it, lit by the
// lighting manager (if any) over the bounds. Main thread only.
VertexArray* MakeSceneBox(float size, const uint8_t tint[4]);
void DrawSceneBox(VertexArray* box, const Matrix4x4& world, const Box& bounds, LightingManager* lighting);

// The world matrix that stretches a unit box along the segment from one point to another, with the given thickness
// across it; a segment too short to have a direction gives a cube of the thickness at its start.
Matrix4x4 SegmentBoxMatrix(const Vector3& from, const Vector3& to, float thickness);
// The bounds of the unit box about the origin under the matrix.
Box UnitBoxBounds(const Matrix4x4& world);
