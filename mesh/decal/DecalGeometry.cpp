// The geometry of one mark: its square frame, its colour and its triangles in the group's ring, either one triangle
// over the square or the square clipped onto the collision polygons around it.
#include "base/math/Plane.h"
#include "base/math/Quaternion.h"
#include "base/system/SystemServices.h"
#include "core/object/GlobalContext.h"
#include "core/world/CollisionInterface.h"
#include "core/world/WorldNode.h"
#include "mesh/decal/DecalClipping.h"
#include "mesh/decal/DecalInstance.h"
#include "mesh/decal/DecalResource.h"
#include "render/vertex/VertexArray.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr float kTwoPi = 6.2831855f;
constexpr int kPolygonCapacity = 512;
// Only collidables in this group receive clipped marks.
constexpr uint64_t kDecalGroupMask = 0x08000000;
// Polygons facing further away from the mark than this (cosine) receive nothing.
constexpr float kFacingLimit = -0.1f;
// Large marks skip polygons whose plane lies more than this behind the mark's centre.
constexpr float kLargeMarkBehindLimit = 0.5f;
// A mark's vertex count is 8 bits: a clipped mark stops taking polygons there.
constexpr int32_t kMaxMarkVertices = 255;

// Scratch space for one polygon query at a time, shared by the clipped marks. It is made at the
// first clipped build and kept between builds; the next query overwrites the results of the last.
PolygonHitResult* gPolygons = nullptr;

void FreePolygons()
{
    delete[] gPolygons;
    gPolygons = nullptr;
}

PolygonHitResult* PolygonBuffer()
{
    if (gPolygons == nullptr)
    {
        gPolygons = new PolygonHitResult[kPolygonCapacity];
        AddExitCallback(FreePolygons);
    }
    return gPolygons;
}

// A vector of length 0 comes back unchanged instead of being divided by 0, so the result is not a
// unit vector in that case.
Vector3 Normalised(const Vector3& v)
{
    float length = v.Length();
    return length > 0.0f ? v * (1.0f / length) : v;
}

// Writes vertex index of the ring: position, the normal when the ring has normals, the colour and the first texture
// coordinate set when present.
void WriteVertex(VertexArray& ring, int32_t index, const Vector3& position, const Vector3& normal, Colour colour,
                 const Vector2& coordinates)
{
    // The ring must be locked while this runs, as RebuildBatch does around BuildDecal, because the
    // values go straight into the mapped streams.
    size_t at = size_t(index);
    if (uint8_t* p = ring.GetMappedStream(kVertexStreamPosition))
    {
        float values[3] = {position.x, position.y, position.z};
        std::memcpy(p + at * ring.GetElementSize(kVertexStreamPosition), values, sizeof(values));
    }
    if (uint8_t* p = ring.GetMappedStream(kVertexStreamNormal))
    {
        float values[3] = {normal.x, normal.y, normal.z};
        std::memcpy(p + at * ring.GetElementSize(kVertexStreamNormal), values, sizeof(values));
    }
    if (uint8_t* p = ring.GetMappedStream(kVertexStreamDiffuse))
    {
        // Alpha is the last of the four bytes. UpdateFade later rewrites that byte alone and
        // relies on this order.
        uint8_t bytes[4] = {colour.GetBlue(), colour.GetGreen(), colour.GetRed(), colour.GetAlpha()};
        std::memcpy(p + at * ring.GetElementSize(kVertexStreamDiffuse), bytes, sizeof(bytes));
    }
    if (uint8_t* p = ring.GetMappedStream(kVertexStreamTexCoord0))
    {
        uint32_t size = ring.GetElementSize(kVertexStreamTexCoord0);
        float values[2] = {coordinates.x, coordinates.y};
        // A coordinate element smaller than two floats takes only as many bytes as it holds, so
        // the copy never runs into the next vertex.
        std::memcpy(p + at * size, values, std::min<size_t>(size, sizeof(values)));
    }
}

// The next write position after a triangle: whole triangles only, back to 0 at the end.
uint16_t Advance(int32_t write, int32_t ringSize)
{
    // Wrapping as soon as fewer than three vertices are left keeps each triangle in one piece. In
    // a ring of 12, a triangle written at 6 leads to 9, while one written at 9 gives 12, which is
    // past 9 and becomes 0.
    write += DecalInstance::kVerticesPerTriangle;
    return uint16_t(write > ringSize - DecalInstance::kVerticesPerTriangle ? 0 : write);
}
} // namespace

// The frame starts in the space the mark was recorded in and goes through the bone, if there is
// one, into the target's space. The unclipped path stays there; the light colour and the clipped
// path need world space as well. A result of 0 can also mean that nothing was built.
int32_t DecalInstance::BuildDecal(RenderView* view, DecalBatch& batch, int32_t index)
{
    DecalEntry& entry = batch.mEntries[index];
    if (entry.HasGeometry() || mResource == nullptr || batch.GetVertexArray() == nullptr)
    {
        return 0;
    }
    const Vector3 n = entry.mNormal;
    // One stored random number gives both values, so a rebuild repeats the same mark. The size is
    // half the square's side: with sizes from 0.2 to 0.4 and mRandom 0.5, the mark is turned by
    // half a circle and reaches 0.3 to each side.
    float angle = entry.mRandom * kTwoPi;
    float size = mResource->mMinSize + entry.mRandom * (mResource->mMaxSize - mResource->mMinSize);

    // The square's frame: two axes in the surface turned by the mark's angle about the normal.
    Quaternion turn;
    turn.FromAxisAngle(n, angle);
    Vector3 tangent =
        std::fabs(n.y) < std::fabs(n.z) ? Normalised(Vector3(-n.z, 0.0f, n.x)) : Normalised(Vector3(-n.y, n.x, 0.0f));
    Vector3 b;
    Quaternion::Rotate(b, turn, tangent);
    Vector3 a = Vector3::Cross(b, n);
    Matrix4x3 frame;
    frame.SetRow(0, a);
    frame.SetRow(1, b);
    frame.SetRow(2, n);
    frame.SetRow(3, entry.mPosition);
    if (entry.mBone != DecalEntry::kNoBone && batch.mBoneSource != nullptr && entry.mBone >= 0 &&
        entry.mBone < batch.mBoneSource->mBoneCount)
    {
        Matrix4x3 bone;
        bone.FromMatrix4x4(batch.mBoneSource->mBoneMatrices[entry.mBone]);
        // Vectors are rows, so the left factor applies first: from the mark to the bone's space,
        // then to the target's space.
        frame = frame * bone;
    }

    Box box(Vector3(-size, -size, -size), Vector3(size, size, size));
    box.Transform(frame);
    Matrix4x4 world = Matrix4x4::Identity;
    Box worldBox = box;
    Matrix4x3 worldFrame = frame;
    if (batch.mTarget != nullptr)
    {
        world = batch.mTarget->GetWorldTransform();
        worldBox.Transform(world);
        Matrix4x3 world4x3;
        world4x3.FromMatrix4x4(world);
        worldFrame = frame * world4x3;
    }

    Colour colour(kUnlitColour);
    if (sLightColourHook != nullptr)
    {
        colour = sLightColourHook(view, worldBox, Normalised(worldFrame.GetRow(2)));
    }
    constexpr float kFullAlpha = 255.0f;
    float alpha = entry.mFade * kFullAlpha;
    // The clamp comes before the cast, since a float beyond the range of uint8_t has no defined
    // result. A mark that fades in is written with alpha 0 here.
    colour.SetAlpha(alpha > 0.0f ? uint8_t(std::min(alpha, kFullAlpha)) : 0);

    if (!mResource->mClipDecal)
    {
        return BuildUnclipped(batch, index, frame, size, colour);
    }
    return BuildClipped(batch, index, worldFrame, worldBox, world, size, angle, colour);
}

int32_t DecalInstance::BuildUnclipped(DecalBatch& batch, int32_t index, const Matrix4x3& frame, float size,
                                      Colour colour)
{
    int32_t removed = 0;
    if (!batch.MakeRoom(kVerticesPerTriangle, index, removed))
    {
        return removed;
    }
    // The marks removed from the front have moved this one down. The reference is taken only after
    // that, as an earlier one would name a different entry.
    index -= removed;
    DecalEntry& entry = batch.mEntries[index];
    VertexArray& ring = *batch.GetVertexArray();
    // One triangle whose [0, 1] square of coordinates is the mark's square; the clamped layers repeat the border
    // texels over the rest.
    const Vector2 corners[kVerticesPerTriangle] = {{-size, -size}, {3.0f * size, -size}, {-size, 3.0f * size}};
    // The coordinates grow by 1 over each side of 2 * size. The square's far corner (size, size)
    // lies exactly on the slanted edge, where x + y = 2 * size, and gets (1, 1).
    const Vector2 coordinates[kVerticesPerTriangle] = {{0.0f, 0.0f}, {2.0f, 0.0f}, {0.0f, 2.0f}};
    int32_t write = batch.mWritePosition;
    for (int k = 0; k < kVerticesPerTriangle; ++k)
    {
        Vector3 position = frame.TransformPoint(Vector3(corners[k].x, corners[k].y, 0.0f));
        WriteVertex(ring, write + k, position, entry.mNormal, colour, coordinates[k]);
    }
    entry.mFirstVertex = uint16_t(write);
    entry.mVertexCount = kVerticesPerTriangle;
    batch.mWritePosition = Advance(write, ring.GetVertexCount());
    return removed;
}

// Lays the square flat on each polygon near the mark, cuts it there and writes what is left as
// triangles. This happens in world space, and each point then goes back into the target's space
// because Draw applies the target's transform. A mark that no polygon takes stays without
// geometry, and UpdateFade drops it.
int32_t DecalInstance::BuildClipped(DecalBatch& batch, int32_t index, const Matrix4x3& worldFrame, const Box& worldBox,
                                    const Matrix4x4& world, float size, float angle, Colour colour)
{
    CollisionInterface* collision = gGlobalContext.mCollisionInterface;
    if (collision == nullptr)
    {
        return 0;
    }
    PolygonHitResult* polygons = PolygonBuffer();
    CollisionGroupFilter filter(kDecalGroupMask, 0);
    int count = collision->QueryPolygons(worldBox, polygons, kPolygonCapacity, filter);
    count = std::min(count, kPolygonCapacity);

    Matrix4x4 inverse = Matrix4x4::Identity;
    if (batch.mTarget != nullptr)
    {
        inverse.Inverse(world);
    }
    const Vector3 centre = worldFrame.GetTranslation();
    const Vector3 normal = Normalised(worldFrame.GetRow(2));
    const float cosine = std::cos(angle);
    const float sine = std::sin(angle);
    const Vector2 square[4] = {{-size, -size}, {size, -size}, {size, size}, {-size, size}};
    const Vector2 squareCoordinates[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};

    VertexArray& ring = *batch.GetVertexArray();
    int32_t start = batch.mWritePosition;
    int32_t write = start;
    int32_t written = 0;
    int32_t removedTotal = 0;
    Array<Vector2> subject;
    Array<Vector2> coordinates;
    for (int p = 0; p < count; ++p)
    {
        const PolygonHitResult& polygon = polygons[p];
        Vector3 planeNormal(polygon.mPlane.x, polygon.mPlane.y, polygon.mPlane.z);
        float planeDistance = polygon.mPlane.w;
        if (polygon.mPoints.GetCount() < 3 || Vector3::Dot(normal, planeNormal) < kFacingLimit)
        {
            continue;
        }
        Vector3 t1;
        Vector3 t2;
        MakeTangentBasis(planeNormal, t1, t2);
        float distance = Vector3::Dot(planeNormal, centre) + planeDistance;
        // Points on the plane satisfy planeNormal . x + planeDistance = 0, so this is the centre
        // dropped at a right angle onto the plane.
        Vector3 foot = t1 * Vector3::Dot(t1, centre) + t2 * Vector3::Dot(t2, centre) - planeNormal * planeDistance;
        float depth = (foot - centre).Length();
        if (distance >= 0.0f)
        {
            depth = -depth;
        }
        // The limit serves twice, as the size from which a mark counts as large and as the allowed
        // distance. A mark of size 0.6 skips a plane it lies 0.7 behind; one of size 0.4 does not.
        if (size >= kLargeMarkBehindLimit && distance < 0.0f &&
            Vector3::Dot(foot - centre, planeNormal) > kLargeMarkBehindLimit)
        {
            continue;
        }
        // Sliding the centre along the mark's normal by its distance from the plane folds the
        // square around edges. For a mark on a floor, 0.3 in front of a wall, depth is -0.3: on
        // the wall the square is centred 0.3 below the floor, so its picture runs on upwards from
        // the corner.
        Vector3 moved = centre + normal * depth;
        Vector2 centre2(Vector3::Dot(t1, moved), Vector3::Dot(t2, moved));
        subject.Clear(true);
        coordinates.Clear(true);
        for (int k = 0; k < 4; ++k)
        {
            const Vector2& c = square[k];
            subject.Add(Vector2(c.x * cosine - c.y * sine + centre2.x, c.x * sine + c.y * cosine + centre2.y));
            coordinates.Add(squareCoordinates[k]);
        }
        if (!ClipDecalPolygon(subject, coordinates, polygon.mPoints))
        {
            continue;
        }
        int32_t triangles = subject.GetCount() - 2;
        int32_t vertices = kVerticesPerTriangle * triangles;
        // 255 vertices are 85 triangles. The polygons written so far stay in the mark; this one
        // and those after it are left out.
        if (written + vertices > kMaxMarkVertices)
        {
            break;
        }
        if (batch.FreeVertexCount() < vertices)
        {
            int32_t removed = 0;
            // Passing the mark's own index as the limit means that only older marks can go, never
            // the one being built.
            if (!batch.MakeRoom(vertices, index, removed))
            {
                break;
            }
            removedTotal += removed;
            index -= removed;
        }
        DecalEntry& entry = batch.mEntries[index];
        auto place = [&](int i)
        {
            Vector3 onPlane = t1 * subject[i].x + t2 * subject[i].y - planeNormal * planeDistance;
            return inverse.TransformPoint(onPlane);
        };
        for (int32_t i = 0; i < triangles; ++i)
        {
            // The clipped polygon is convex, so a fan from its first point covers it: four points
            // give the triangles 0, 1, 2 and 0, 2, 3.
            const int corner[kVerticesPerTriangle] = {0, i + 1, i + 2};
            for (int k = 0; k < kVerticesPerTriangle; ++k)
            {
                WriteVertex(ring, write + k, place(corner[k]), entry.mNormal, colour, coordinates[corner[k]]);
            }
            written += kVerticesPerTriangle;
            write = Advance(write, ring.GetVertexCount());
        }
        // Stored after each polygon and not once at the end, because FreeVertexCount finds the
        // ring's start and end through these fields when the next polygon asks for room.
        entry.mFirstVertex = uint16_t(start);
        entry.mVertexCount = uint8_t(written);
        batch.mWritePosition = uint16_t(write);
    }
    return removedTotal;
}
