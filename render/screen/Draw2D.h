#pragma once

#include "base/image/Colour.h"
#include "base/math/Box.h"
#include "base/math/ShapeTests.h"
#include "base/math/Vector.h"

class HwRenderer;
class IndexArray;
class VertexArray;

// Immediate drawing helpers on top of the renderer: textured or coloured screen-space quads (menus, HUD panels,
// fades, text backgrounds), a quad in world space, a wire circle and a solid arrow for showing directions. Each
// helper fills vertices, hands them to the renderer's array drawing with the renderer's current layer (texture and
// blend state are the caller's) and returns; the one quad array is shared, so helpers are not interleaved. The
// screen-space quads lie at depth 0.01 and are drawn whatever the camera: clipping is off and the object box
// infinite for the draw, and the caller's box is put back. Main thread only.
//
// The ray-triangle test these callers use is IntersectRayTriangle (base/math/ShapeTests.h).

class Draw2D
{
public:
    // Creates the shared quad array and has the renderer's Shutdown call Shutdown; the arrow mesh comes with the first
    // arrow. The helpers call it themselves on their first use while the renderer runs.
    static void Init(HwRenderer* renderer);
    // Deletes the arrays; the helpers draw nothing until the renderer runs again.
    static void Shutdown();

    // p0 top left, p1 bottom right; colours and texture coordinates per corner: top left, top right, bottom left,
    // bottom right.
    static void DrawQuadCore(const Vector3& p0, const Vector3& p1, const Colour& c0, const Colour& c1, const Colour& c2,
                             const Colour& c3, const Vector2& uv0, const Vector2& uv1, const Vector2& uv2,
                             const Vector2& uv3);
    static void DrawQuad(const Colour& colour, float x, float y, float w, float h, float u0, float v0, float u1,
                         float v1);
    static void DrawQuadGradient(const Colour& topLeft, const Colour& topRight, const Colour& bottomLeft,
                                 const Colour& bottomRight, float x, float y, float w, float h, float u0, float v0,
                                 float u1, float v1);
    // sx, sy: texels per pixel of the current layer's texture (one texel stretched when the layer has none).
    static void DrawQuadTexels(const Colour& colour, float x, float y, float w, float h, float u0, float v0, float sx,
                               float sy);
    // A quad in world space, corners a, b, c, d around its edge.
    static void DrawQuad3D(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d,
                           const Colour& colour);
    // A wire circle of 32 segments around `normal`.
    static void DrawCircle(const Vector3& centre, const Vector3& normal, const Colour& colour, float radius);
    // A solid arrow from `from` with its tip at `to`: a shaft of radius 0.1 of its length up to 0.75 of it, then a
    // cone of base radius 0.2. An arrow of length 0 has no direction and draws nothing.
    static void DrawArrow(const Vector3& from, const Vector3& to, const Colour& colour);

    static VertexArray* GetQuadArray();
    static VertexArray* GetArrowMesh();
    static IndexArray* GetArrowIndices();
};

// The point of the segment nearest `point`: its start for an empty segment.
Vector3& ClosestPointOnSegment(Vector3& out, const Segment& segment, const Vector3& point);
