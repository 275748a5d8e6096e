// Collision trees from outside: whatever the bytes hold, the reader takes them or refuses them with a report, and a
// tree that was taken answers a few queries of every kind without leaving its arrays, looping or leaking. The first
// byte chooses the reader; the last bytes, read as floats, place the query shapes (NaN and infinities included).

#include "base/files/MemoryBufferStream.h"
#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "base/system/ConsoleSystem.h"
#include "collision/spatial/OrientedBox.h"
#include "collision/trees/AABBTree.h"
#include "collision/trees/MeshBSP.h"
#include "fuzz/FuzzHeapLeaks.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
constexpr size_t kLargestInput = 0x10000;

int Quiet(const char*, const char*, int, int, int)
{
    return 0;
}
// The shape floats taken from the input's end.
constexpr int kShapeFloats = 8;
constexpr int kRecords = 8;

enum Reader : uint8_t
{
    kReaderAABBTree = 0,
    kReaderMeshBSP = 1,
    kReaderCount = 2,
};

struct Shapes
{
    Vector3 mA;
    Vector3 mB;
    float mRadius = 0.5f;
};

Shapes ReadShapes(const uint8_t* data, size_t size, const Box& bounds)
{
    Shapes shapes;
    shapes.mA = bounds.mMin;
    shapes.mB = bounds.mMax;
    if (size >= sizeof(float) * kShapeFloats)
    {
        float f[kShapeFloats];
        std::memcpy(f, data + size - sizeof(f), sizeof(f));
        shapes.mA = Vector3(f[0], f[1], f[2]);
        shapes.mB = Vector3(f[3], f[4], f[5]);
        shapes.mRadius = f[6];
    }
    return shapes;
}

void QueryTree(AABBTree& tree, const Shapes& shapes)
{
    // Only a crash, a read outside the records or a leak is a finding: the answers are not looked at.
    HitResultLine lines[kRecords];
    HitResultObject objects[kRecords];
    HitResultSweptObject swept;
    PolygonHitResult polygons[2];
    Segment segment(shapes.mA, shapes.mB);
    tree.QuerySegment(segment, lines, kRecords);
    tree.QuerySegment(segment, nullptr, 0);
    CollisionBlockerCache cache;
    tree.TestSegmentCached(cache, segment);
    tree.TestSegmentCached(cache, segment);
    Sphere sphere(shapes.mA, shapes.mRadius);
    tree.QuerySphere(sphere, objects, kRecords);
    tree.SweepSphere(shapes.mA, shapes.mB, &swept, shapes.mRadius);
    tree.SweepSphere(shapes.mA, shapes.mB, nullptr, shapes.mRadius);
    Matrix3x3 axes(shapes.mRadius, 0, 0, 0, 1, 0, 0, 0.5f, 2);
    tree.SweepEllipsoid(shapes.mA, shapes.mB, axes, &swept);
    Matrix4x3 ellipsoid(shapes.mRadius, 0, 0, 0, 1, 0, 0, 0.5f, 2, shapes.mA.x, shapes.mA.y, shapes.mA.z);
    tree.QueryEllipsoid(ellipsoid, objects, kRecords);
    OrientedBox box;
    box.mCentre = shapes.mA;
    box.mHalfExtents = Vector3(1, 2, shapes.mRadius);
    tree.QueryOrientedBox(box, objects, kRecords);
    Box around(shapes.mA - Vector3(1, 1, 1), shapes.mA + Vector3(1, 1, 1));
    tree.QueryPolygonsInBox(around, polygons, 2);
    CollisionCandidateStream stream;
    if (tree.GatherPolygons(around, stream))
    {
        stream.Rewind();
        tree.QuerySphereGathered(stream, sphere, objects, kRecords);
        stream.Rewind();
        tree.SweepSphereGathered(stream, shapes.mA, shapes.mB, &swept, shapes.mRadius);
    }
    uint32_t histogram[4] = {};
    tree.CountMaterials(histogram, 4);
}

void QueryBSP(const MeshBSP& bsp, const Shapes& shapes)
{
    // Only a crash, a read outside the records or a leak is a finding: the answers are not looked at.
    HitResultLine lines[kRecords];
    HitResultObject objects[kRecords];
    HitResultSweptObject swept;
    Segment segment(shapes.mA, shapes.mB);
    bsp.QuerySegment(segment, lines, kRecords);
    bsp.QuerySegment(segment, nullptr, 0);
    CollisionBlockerCache cache;
    bsp.TestSegment(cache, segment);
    Sphere sphere(shapes.mA, shapes.mRadius);
    bsp.QuerySphere(sphere, objects, kRecords);
    bsp.QuerySphere(sphere, nullptr, 0);
    bsp.SweepSphere(shapes.mA, shapes.mB, &swept, shapes.mRadius);
    bsp.SweepSphere(shapes.mA, shapes.mB, nullptr, shapes.mRadius);
    Matrix3x3 axes(shapes.mRadius, 0, 0, 0, 1, 0, 0, 0.5f, 2);
    bsp.SweepEllipsoid(shapes.mA, shapes.mB, axes, &swept);
    Matrix4x3 ellipsoid(shapes.mRadius, 0, 0, 0, 1, 0, 0, 0.5f, 2, shapes.mA.x, shapes.mA.y, shapes.mA.z);
    bsp.QueryEllipsoid(ellipsoid, objects, kRecords);
    bsp.QueryEllipsoid(ellipsoid, nullptr, 0);
    OrientedBox box;
    box.mCentre = shapes.mA;
    box.mHalfExtents = Vector3(1, 2, shapes.mRadius);
    bsp.QueryOrientedBox(box, objects, kRecords);
    bsp.QueryOrientedBox(box, nullptr, 0);
    uint32_t histogram[4] = {};
    bsp.CountMaterials(histogram, 4);
}

int RunInput(AABBTree& tree, MeshBSP& bsp, const uint8_t* data, size_t size)
{
    if (size < 1)
    {
        return 0;
    }
    switch (data[0] % kReaderCount)
    {
        case kReaderAABBTree:
        {
            // The image is copied so that the stream has a block of its own, as a load block would be.
            std::vector<uint8_t> image(data + 1, data + size);
            MemoryBufferStream stream(false, image.data(), uint32_t(image.size()));
            if (tree.Read(stream))
            {
                QueryTree(tree, ReadShapes(data, size, tree.GetBounds()));
            }
            tree.Clear();
            break;
        }
        case kReaderMeshBSP:
        {
            size_t consumed = 0;
            if (bsp.ReadRecord(data + 1, size - 1, consumed))
            {
                // Shapes from the end of the input, or around the first node's sphere.
                Box around = Box::Empty;
                if (!bsp.GetNodes().IsEmpty())
                {
                    const MeshBSPNode& root = bsp.GetNodes()[0];
                    Vector3 reach(root.mRadius, root.mRadius, root.mRadius);
                    around = Box(root.mCentre - reach, root.mCentre + reach);
                }
                QueryBSP(bsp, ReadShapes(data, size, around));
            }
            bsp.Clear();
            break;
        }
        default:
            break;
    }
    return 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kLargestInput)
    {
        return 0;
    }
    // Made once, outside the leak check: the system object and the classes' own registrations live for the whole
    // run. Refusals are reported through the system object, which keeps them quiet.
    static AABBTree* tree = []
    {
        CreateSystem();
        gSystem->mReportToMessageBox = 1;
        gSystem->mMessageFunction = Quiet;
        return new AABBTree();
    }();
    static MeshBSP* bsp = new MeshBSP();
    return RunCheckingHeapLeaks([&] { return RunInput(*tree, *bsp, data, size); });
}
