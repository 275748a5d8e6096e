/*
 * Draws quads, circles and arrows at once through the renderer, and finds the closest point on a
 * segment. The flat quad calls feed one another: DrawQuadTexels works out coordinates for
 * DrawQuad, which passes one colour four times to DrawQuadGradient, which builds the corners for
 * DrawQuadCore. The quad array and the arrow mesh live in the screen state and are refilled by
 * each draw that uses them, while a circle gets an array of its own. Started sets this state up on
 * demand, and the renderer's shutdown hook clears it.
 */
#include "render/screen/Draw2D.h"

#include "render/core/HwRenderer.h"
#include "render/core/HwTexture.h"
#include "render/screen/ScreenState.h"
#include "render/vertex/IndexArray.h"
#include "render/vertex/PrimitiveBatch.h"
#include "render/vertex/VertexArray.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>

namespace
{
// Position, normal, colour and four 2-float texture sets; position and colour alone; position, normal, colour.
constexpr uint32_t kQuadFormat = 0xE4;
constexpr uint32_t kCircleFormat = 0xA0;
constexpr uint32_t kArrowFormat = 0xE0;
constexpr uint32_t kDynamicUsage = 19;
constexpr uint32_t kStaticUsage = 3;
constexpr uint32_t kIndexKindList = 3;

constexpr int32_t kQuadVertices = 4;
constexpr float kScreenDepth = 0.01f;
constexpr int32_t kNoClipping = 0;
constexpr int32_t kClipAllPlanes = 63;

constexpr int kCircleSegments = 32;
constexpr float kCircleStep = 0.19634955f; // pi / 16

constexpr int kArrowSides = 12;
// Three rings of 12 vertices and the tip make 37. Each side takes two shaft triangles, two collar
// triangles and one cone triangle, so there are 5 * 3 * 12 = 180 indices.
constexpr int kArrowVertices = 3 * kArrowSides + 1;
constexpr int kArrowIndices = 5 * 3 * kArrowSides;
constexpr int kArrowTip = 3 * kArrowSides;
constexpr float kArrowSideStep = 0.5235988f; // pi / 6
constexpr float kShaftRadius = 0.1f;
constexpr float kShaftLength = 0.75f;
constexpr float kConeRadius = 0.2f;

// The helpers start on their first draw while a renderer runs, and stop with it; false while none runs.
bool Started()
{
    if (!GetScreenState().mDraw2D.mRenderer && HwRenderer::Get()->IsInitialised())
    {
        Draw2D::Init(HwRenderer::Get());
    }
    return GetScreenState().mDraw2D.mRenderer != nullptr;
}

const Box kInfiniteBox(Vector3(-FLT_MAX, -FLT_MAX, -FLT_MAX), Vector3(FLT_MAX, FLT_MAX, FLT_MAX));

void PutVector3(uint8_t* stream, int index, const Vector3& v)
{
    const float values[3] = {v.x, v.y, v.z};
    // The index counts vertices, and 12 is the bytes of three floats, so vertex 2 starts at byte
    // 24.
    std::memcpy(stream + 12 * index, values, sizeof(values));
}

void PutVector2(uint8_t* stream, int index, const Vector2& v)
{
    const float values[2] = {v.x, v.y};
    std::memcpy(stream + 8 * index, values, sizeof(values));
}

void PutColour(uint8_t* stream, int index, const Colour& c)
{
    // Stored as blue, green, red, alpha: opaque red becomes the bytes 00 00 FF FF.
    const uint8_t bytes[4] = {c.GetBlue(), c.GetGreen(), c.GetRed(), c.GetAlpha()};
    std::memcpy(stream + 4 * index, bytes, sizeof(bytes));
}

// Draws the whole array as a strip with the given clip flags and the caller's object box put back afterwards.
void DrawKeepingBox(VertexArray* array, int32_t type, int32_t clipFlags, const Box* drawBox)
{
    HwRenderer& renderer = *GetScreenState().mDraw2D.mRenderer;
    // A copy, taken before the bounds change, so that the caller's box can be put back. The clip
    // flags are not restored; they stay as set here.
    const Box saved = renderer.GetObjectBounds();
    renderer.SetClipFlags(clipFlags);
    // A null box means the draw uses the bounds already set.
    if (drawBox)
    {
        renderer.SetObjectBounds(*drawBox);
    }
    renderer.DrawArray(type, array, 0, 0);
    renderer.SetObjectBounds(saved);
}

// Builds a unit arrow along +x, from the origin to a tip at x = 1, which DrawArrow then scales and
// turns. Ring 0 starts the shaft, ring 1 ends it and ring 2 is the wider base of the cone at the
// same x. The colours are left to DrawArrow.
void BuildArrowMesh()
{
    GetScreenState().mDraw2D.mArrow.reset(VertexArray::Create(kArrowVertices, kArrowFormat, kStaticUsage));
    GetScreenState().mDraw2D.mArrowIndices.reset(IndexArray::Create(kArrowIndices, kIndexKindList));
    VertexArray& mesh = *GetScreenState().mDraw2D.mArrow;
    mesh.Lock(kVertexLockWrite);
    uint8_t* positions = mesh.GetMappedStream(kVertexStreamPosition);
    uint8_t* normals = mesh.GetMappedStream(kVertexStreamNormal);
    for (int i = 0; i < kArrowSides; ++i)
    {
        const float angle = float(i) * kArrowSideStep;
        const float s = std::sin(angle);
        const float c = std::cos(angle);
        const Vector3 ring(0.0f, s, c);
        PutVector3(positions, i, Vector3(0.0f, kShaftRadius * s, kShaftRadius * c));
        PutVector3(positions, kArrowSides + i, Vector3(kShaftLength, kShaftRadius * s, kShaftRadius * c));
        PutVector3(positions, 2 * kArrowSides + i, Vector3(kShaftLength, kConeRadius * s, kConeRadius * c));
        for (int ringIndex = 0; ringIndex < 3; ++ringIndex)
        {
            // The three rings share the outward direction of their side as normal, so the flat
            // collar has no normals of its own.
            PutVector3(normals, ringIndex * kArrowSides + i, ring);
        }
    }
    PutVector3(positions, kArrowTip, Vector3(1.0f, 0.0f, 0.0f));
    PutVector3(normals, kArrowTip, Vector3(1.0f, 0.0f, 0.0f));
    mesh.Unlock(kVertexLockWrite);

    IndexArray& indices = *GetScreenState().mDraw2D.mArrowIndices;
    indices.Lock(kVertexLockWrite);
    uint16_t* out = indices.GetIndices();
    auto triangle = [&out](int a, int b, int c)
    {
        *out++ = uint16_t(a);
        *out++ = uint16_t(b);
        *out++ = uint16_t(c);
    };
    const int shaftEnd = kArrowSides;
    const int collar = 2 * kArrowSides;
    for (int i = 0; i < kArrowSides; ++i)
    {
        // The last side wraps round to the first: for i = 11, j is 0 and the triangles are (11,
        // 23, 0) and (23, 12, 0).
        const int j = (i + 1) % kArrowSides;
        triangle(i, shaftEnd + i, j);
        triangle(shaftEnd + i, shaftEnd + j, j);
    }
    for (int i = 0; i < kArrowSides; ++i)
    {
        const int j = (i + 1) % kArrowSides;
        // The collar closes the gap between the shaft's end and the wider cone base; for i = 0 the
        // triangles are (24, 25, 12) and (25, 13, 12).
        triangle(collar + i, collar + j, shaftEnd + i);
        triangle(collar + j, shaftEnd + j, shaftEnd + i);
    }
    for (int i = 0; i < kArrowSides; ++i)
    {
        // Each cone triangle joins two neighbouring base vertices to the single tip, vertex 36.
        triangle(collar + i, kArrowTip, collar + (i + 1) % kArrowSides);
    }
    indices.Unlock(kVertexLockWrite);
}

// Any unit vector perpendicular to n.
Vector3 Perpendicular(const Vector3& n)
{
    // Drops the smaller of y and z, so the result has some length for any n that is not zero: (1,
    // 0, 0) gives (0, 1, 0) and (0, 0, 1) gives (-1, 0, 0). A zero n has no perpendicular and must
    // not be passed.
    Vector3 e = std::fabs(n.y) < std::fabs(n.z) ? Vector3(-n.z, 0.0f, n.x) : Vector3(-n.y, n.x, 0.0f);
    e.Normalise();
    return e;
}
} // namespace

void Draw2D::Init(HwRenderer* renderer)
{
    GetScreenState().mDraw2D.mRenderer = renderer;
    GetScreenState().mDraw2D.mQuad.reset(VertexArray::Create(kQuadVertices, kQuadFormat, kDynamicUsage));
    // The arrow is only cleared here; the first DrawArrow builds it.
    GetScreenState().mDraw2D.mArrow.reset();
    GetScreenState().mDraw2D.mArrowIndices.reset();
    HwRenderer::AddShutdownHook(&Draw2D::Shutdown);
}

void Draw2D::Shutdown()
{
    // Assigning a fresh state drops the arrays and the renderer pointer together, so a later draw
    // can start the helpers again through Started.
    GetScreenState().mDraw2D = Draw2DState();
}

VertexArray* Draw2D::GetQuadArray()
{
    (void)Started();
    // Null while no renderer is running.
    return GetScreenState().mDraw2D.mQuad.get();
}

VertexArray* Draw2D::GetArrowMesh()
{
    // Null until the first arrow has been drawn, since asking for the mesh does not build it.
    return GetScreenState().mDraw2D.mArrow.get();
}

IndexArray* Draw2D::GetArrowIndices()
{
    return GetScreenState().mDraw2D.mArrowIndices.get();
}

void Draw2D::DrawQuadCore(const Vector3& p0, const Vector3& p1, const Colour& c0, const Colour& c1, const Colour& c2,
                          const Colour& c3, const Vector2& uv0, const Vector2& uv1, const Vector2& uv2,
                          const Vector2& uv3)
{
    if (!Started())
    {
        return;
    }
    VertexArray& quad = *GetScreenState().mDraw2D.mQuad;
    quad.Lock(kVertexLockWrite);
    uint8_t* positions = quad.GetMappedStream(kVertexStreamPosition);
    uint8_t* colours = quad.GetMappedStream(kVertexStreamDiffuse);
    uint8_t* uvs = quad.GetMappedStream(kVertexStreamTexCoord0);
    // A strip: top right, top left, bottom right, bottom left.
    PutVector3(positions, 0, Vector3(p1.x, p0.y, p0.z));
    // For a quad at (10, 20) of 100 by 50, the vertices are (110, 20), (10, 20), (110, 70) and
    // (10, 70).
    PutVector3(positions, 1, p0);
    PutVector3(positions, 2, p1);
    PutVector3(positions, 3, Vector3(p0.x, p1.y, p0.z));
    PutVector2(uvs, 0, uv1);
    PutVector2(uvs, 1, uv0);
    PutVector2(uvs, 2, uv3);
    PutVector2(uvs, 3, uv2);
    // The colours and coordinates come in as top left, top right, bottom left, bottom right, so
    // each pair is swapped to follow the strip's order. Changing the vertex order means changing
    // all three groups.
    PutColour(colours, 0, c1);
    PutColour(colours, 1, c0);
    PutColour(colours, 2, c3);
    PutColour(colours, 3, c2);
    quad.Unlock(kVertexLockWrite);
    // The caller's object box does not describe screen positions, so an unbounded one replaces it
    // for this draw.
    DrawKeepingBox(&quad, kPrimitiveTriangleStrip, kNoClipping, &kInfiniteBox);
}

void Draw2D::DrawQuad(const Colour& colour, float x, float y, float w, float h, float u0, float v0, float u1, float v1)
{
    DrawQuadGradient(colour, colour, colour, colour, x, y, w, h, u0, v0, u1, v1);
}

void Draw2D::DrawQuadGradient(const Colour& topLeft, const Colour& topRight, const Colour& bottomLeft,
                              const Colour& bottomRight, float x, float y, float w, float h, float u0, float v0,
                              float u1, float v1)
{
    DrawQuadCore(Vector3(x, y, kScreenDepth), Vector3(x + w, y + h, kScreenDepth), topLeft, topRight, bottomLeft,
                 bottomRight, Vector2(u0, v0), Vector2(u1, v0), Vector2(u0, v1), Vector2(u1, v1));
}

void Draw2D::DrawQuadTexels(const Colour& colour, float x, float y, float w, float h, float u0, float v0, float sx,
                            float sy)
{
    float u1 = u0;
    float v1 = v0;
    // The size comes from the texture of the renderer's current layer, so that layer must be set
    // before the call.
    const HwTexture* texture = Started() ? GetScreenState().mDraw2D.mRenderer->GetCurrentLayer().mTexture : nullptr;
    if (texture && texture->GetWidth() > 0 && texture->GetHeight() > 0)
    {
        // sx is texels per unit of width: 64 units at a scale of 1 on a texture 256 wide span
        // 0.25. Without a usable texture both ends keep the same coordinate.
        u1 = u0 + sx * w / float(texture->GetWidth());
        v1 = v0 + sy * h / float(texture->GetHeight());
    }
    DrawQuad(colour, x, y, w, h, u0, v0, u1, v1);
}

void Draw2D::DrawQuad3D(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, const Colour& colour)
{
    if (!Started())
    {
        return;
    }
    VertexArray& quad = *GetScreenState().mDraw2D.mQuad;
    quad.Lock(kVertexLockWrite);
    uint8_t* positions = quad.GetMappedStream(kVertexStreamPosition);
    uint8_t* colours = quad.GetMappedStream(kVertexStreamDiffuse);
    // The strip's triangles are (b, c, a) and (c, a, d).
    const Vector3 order[kQuadVertices] = {b, c, a, d};
    for (int i = 0; i < kQuadVertices; ++i)
    {
        PutVector3(positions, i, order[i]);
        PutColour(colours, i, colour);
    }
    quad.Unlock(kVertexLockWrite);
    // The corners are world geometry here, so clipping is on and the caller's object box stays in
    // force. The two triangles share the edge from a to c, so the corners must be given in order
    // round the outline.
    DrawKeepingBox(&quad, kPrimitiveTriangleStrip, kClipAllPlanes, nullptr);
}

void Draw2D::DrawCircle(const Vector3& centre, const Vector3& normal, const Colour& colour, float radius)
{
    if (!Started())
    {
        return;
    }
    const Vector3 e = Perpendicular(normal);
    Vector3 f = Vector3::Cross(normal, e);
    // Both axes are made unit length, so the normal may have any length except zero without
    // changing the radius.
    f.Normalise();
    const Vector3 eScaled = e * radius;
    const Vector3 fScaled = f * radius;
    std::unique_ptr<VertexArray> circle(VertexArray::Create(kCircleSegments + 1, kCircleFormat, kDynamicUsage));
    circle->Lock(kVertexLockWrite);
    uint8_t* positions = circle->GetMappedStream(kVertexStreamPosition);
    uint8_t* colours = circle->GetMappedStream(kVertexStreamDiffuse);
    for (int k = 0; k <= kCircleSegments; ++k)
    {
        // The last vertex repeats the first, closing the strip.
        const float t = float(k % kCircleSegments) * kCircleStep;
        // The circle starts at centre + f * radius and reaches centre + e * radius after a quarter
        // turn, at k = 8.
        PutVector3(positions, k, centre + eScaled * std::sin(t) + fScaled * std::cos(t));
        PutColour(colours, k, colour);
    }
    circle->Unlock(kVertexLockWrite);
    GetScreenState().mDraw2D.mRenderer->SetClipFlags(kClipAllPlanes);
    GetScreenState().mDraw2D.mRenderer->DrawArray(kPrimitiveLineStrip, circle.get(), 0, 0);
}

void Draw2D::DrawArrow(const Vector3& from, const Vector3& to, const Colour& colour)
{
    const Vector3 d = to - from;
    const float length = d.Length();
    // Written as a negated comparison so that a NaN length is turned away along with zero, before
    // the division below.
    if (!(length > 0.0f) || !Started())
    {
        return;
    }
    if (!GetScreenState().mDraw2D.mArrow)
    {
        BuildArrowMesh();
    }
    VertexArray& mesh = *GetScreenState().mDraw2D.mArrow;
    mesh.Lock(kVertexLockWrite);
    uint8_t* colours = mesh.GetMappedStream(kVertexStreamDiffuse);
    // One mesh serves every arrow, so its colours are rewritten each time.
    for (int i = 0; i < kArrowVertices; ++i)
    {
        PutColour(colours, i, colour);
    }
    mesh.Unlock(kVertexLockWrite);

    // Rows are the images of the unit axes: x along the arrow, y and z across it, each scaled by the length.
    const Vector3 forward = d * (1.0f / length);
    const Vector3 side = Perpendicular(forward);
    const Vector3 up = Vector3::Cross(forward, side);
    Matrix4x4 arrow = Matrix4x4::Identity;
    // Scaling by the length puts the tip, at x = 1, exactly on the end point. The thickness grows
    // too: an arrow 10 long has a shaft radius of 1 and a cone radius of 2.
    arrow.SetRow3(0, forward * length);
    arrow.SetRow3(1, side * length);
    arrow.SetRow3(2, up * length);
    arrow.SetRow3(3, from);
    HwRenderer& renderer = *GetScreenState().mDraw2D.mRenderer;
    const Matrix4x4 saved = renderer.GetWorld();
    // The arrow's matrix applies first and the caller's world after it, so from and to are in the
    // caller's space. The saved copy is set again after the draw.
    renderer.SetWorldMatrixScaled(arrow * saved);
    renderer.SetClipFlags(kClipAllPlanes);
    renderer.DrawIndexedArray(kPrimitiveTriangleList, &mesh, GetScreenState().mDraw2D.mArrowIndices.get(), 0, 0);
    renderer.SetWorldMatrixScaled(saved);
}

Vector3& ClosestPointOnSegment(Vector3& out, const Segment& segment, const Vector3& point)
{
    const Vector3 d = segment.mEnd - segment.mStart;
    // This is the projection times the segment's length, so it is compared with the squared length
    // and divided only when the point falls between the ends.
    const float t = Vector3::Dot(point - segment.mStart, d);
    const float lengthSquared = d.LengthSquared();
    // Also covers a segment of no length, where t is 0, so the division below is not reached with
    // a zero divisor.
    if (t <= 0.0f)
    {
        out = segment.mStart;
    }
    else if (lengthSquared <= t)
    {
        out = segment.mEnd;
    }
    else
    {
        // From (0, 0, 0) to (10, 0, 0) with the point (4, 3, 0), t is 40 and the squared length
        // 100, so the result is (4, 0, 0).
        out = segment.mStart + d * (t / lengthSquared);
    }
    return out;
}
