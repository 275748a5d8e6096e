// The maths routines that later subsystems call per vertex and per object: vector operations, matrix products,
// transforms and inverses, quaternion interpolation and conversion, box, sphere and plane tests, segment and triangle
// intersection, frustum culling and the vector-unit-0 routines. Each benchmark runs one routine over a fixed set of
// random inputs (the same at every run); the rates are the routine's calls per second.

#include "base/math/Box.h"
#include "base/math/ConvexVolume.h"
#include "base/math/Matrix.h"
#include "base/math/Plane.h"
#include "base/math/Quaternion.h"
#include "base/math/ShapeTests.h"
#include "base/math/Vector.h"
#include "base/math/ViewFrustum.h"
#include "base/math/Vu0.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <functional>
#include <random>
#include <tuple>
#include <vector>

namespace
{
// Inputs per data set: enough to leave the branch predictor no pattern, few enough to stay in the first-level cache
// for the small types.
constexpr int kCount = 1024;
// Objects lie in a cube of this half size around the origin, where the view frustum's eye stands.
constexpr float kWorldHalfSize = 200.0f;
// Vertices lie in a cube of this half size around their model's origin.
constexpr float kModelHalfSize = 10.0f;
constexpr uint32_t kSeed = 20040505;

struct Triangle
{
    Vector3 v0;
    Vector3 v1;
    Vector3 v2;
};

// An animation key: a quaternion's components stored as n in 0-65534, standing for n / 32767 - 1.
struct QuantisedKey
{
    uint16_t q[4];
};

class Inputs
{
public:
    Inputs() : mEngine(kSeed) {}

    float Uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(mEngine); }
    float Parameter() { return Uniform(0.0f, 1.0f); }
    Vector3 Point(float half) { return Vector3(Uniform(-half, half), Uniform(-half, half), Uniform(-half, half)); }
    Vector3 Vertex() { return Point(kModelHalfSize); }
    Vector4 Vertex4() { return Vector4(Vertex(), 1.0f); }
    Vector3 Direction()
    {
        Vector3 d = Point(1.0f);
        while (d.LengthSquared() < 0.01f)
        {
            d = Point(1.0f);
        }
        return d.Normalise();
    }
    Quaternion Rotation()
    {
        Quaternion q;
        q.FromAxisAngle(Direction(), Uniform(-3.14159f, 3.14159f));
        return q;
    }
    QuantisedKey Key()
    {
        const Quaternion q = Rotation();
        auto quantise = [](float f) { return uint16_t((f + 1.0f) * 32767.0f); };
        return QuantisedKey{{quantise(q.x), quantise(q.y), quantise(q.z), quantise(q.w)}};
    }
    Matrix3x3 Rotation3x3()
    {
        Matrix3x3 m;
        Rotation().ToMatrix3x3(m);
        return m;
    }
    // A rotation, a uniform scale and a translation: the transform of an object or a bone.
    Matrix4x4 Affine()
    {
        Matrix4x4 m;
        Matrix4x4::Compose(Rotation(), m, Vector3::One * Uniform(0.5f, 2.0f), Point(kWorldHalfSize));
        return m;
    }
    Matrix4x3 Packed()
    {
        Matrix4x3 m;
        m.FromMatrix4x4(Affine());
        return m;
    }
    Box Bounds()
    {
        const Vector3 centre = Point(kWorldHalfSize);
        const Vector3 half(Uniform(0.5f, 8.0f), Uniform(0.5f, 8.0f), Uniform(0.5f, 8.0f));
        return Box(centre - half, centre + half);
    }
    Sphere Ball() { return Sphere(Point(kWorldHalfSize), Uniform(0.5f, 8.0f)); }
    Vector4 Plane() { return Vector4(Direction(), Uniform(-kWorldHalfSize, kWorldHalfSize)); }
    // Short segments, as the collision queries of moving objects and bullets make.
    Segment ShortSegment()
    {
        const Vector3 start = Point(kWorldHalfSize);
        return Segment(start, start + Direction() * Uniform(1.0f, 40.0f));
    }
    Triangle SmallTriangle() { return Triangle{Point(1.0f), Point(1.0f), Point(1.0f)}; }
    // Starting among the small triangles in random directions: some hit, most miss, as in a collision query.
    Ray RayNearOrigin() { return Ray(Point(2.0f), Direction()); }

    // kCount values of one kind.
    template <typename Make>
    auto Many(Make make)
    {
        std::vector<decltype(std::invoke(make, *this))> values;
        values.reserve(kCount);
        for (int i = 0; i < kCount; ++i)
        {
            values.push_back(std::invoke(make, *this));
        }
        return values;
    }

private:
    std::mt19937 mEngine;
};

// Runs body(i) for every input index and counts the calls.
template <typename Body>
void RunOverInputs(benchmark::State& state, Body body)
{
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
        {
            body(i);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

// The makers of a benchmark's inputs, one per argument of its routine.
template <typename... Make>
std::tuple<Make...> From(Make... make)
{
    return {make...};
}

// op(a[i], b[i], ..., out[i]) over inputs a, b, ... made by the makers.
template <typename Out, typename... Make, typename Op>
void Run(benchmark::State& state, std::tuple<Make...> makers, Op op)
{
    Inputs in;
    // Braces make the inputs in the makers' order.
    const auto inputs = std::apply([&](auto... make) { return std::tuple{in.Many(make)...}; }, makers);
    std::vector<Out> out(kCount);
    RunOverInputs(state, [&](int i) { std::apply([&](const auto&... a) { op(a[i]..., out[i]); }, inputs); });
}

// One value made first, then op(value, a, out) over inputs made by makeA: one matrix for many vertices.
template <typename Out, typename Fixed, typename MakeA, typename Op>
void RunWithFixed(benchmark::State& state, Fixed (Inputs::*makeFixed)(), MakeA makeA, Op op)
{
    Inputs in;
    const Fixed fixed = (in.*makeFixed)();
    const auto a = in.Many(makeA);
    std::vector<Out> out(kCount);
    RunOverInputs(state, [&](int i) { op(fixed, a[i], out[i]); });
}

// Vectors.

void VectorNormalise(benchmark::State& state)
{
    Run<Vector3>(state, From(&Inputs::Vertex), [](const Vector3& v, Vector3& out) { (out = v).Normalise(); });
}
BENCHMARK(VectorNormalise);

// A triangle's normal and its facing: the cross product of two edges and a dot product with the view direction.
void VectorCrossDot(benchmark::State& state)
{
    Run<float>(state, From(&Inputs::Vertex, &Inputs::Vertex),
               [](const Vector3& a, const Vector3& b, float& out)
               { out = Vector3::Dot(Vector3::Cross(a, b), Vector3::UnitY); });
}
BENCHMARK(VectorCrossDot);

// Matrices.

void Matrix4x4Multiply(benchmark::State& state)
{
    Run<Matrix4x4>(state, From(&Inputs::Affine, &Inputs::Affine),
                   [](const Matrix4x4& a, const Matrix4x4& b, Matrix4x4& out) { out = Matrix4x4::Multiply(a, b); });
}
BENCHMARK(Matrix4x4Multiply);

void Matrix4x3MultiplyPacked(benchmark::State& state)
{
    Run<Matrix4x3>(state, From(&Inputs::Packed, &Inputs::Packed),
                   [](const Matrix4x3& a, const Matrix4x3& b, Matrix4x3& out)
                   { out = Matrix4x3::MultiplyPacked(a, b); });
}
BENCHMARK(Matrix4x3MultiplyPacked);

void Matrix3x3Multiply(benchmark::State& state)
{
    Run<Matrix3x3>(state, From(&Inputs::Rotation3x3, &Inputs::Rotation3x3),
                   [](const Matrix3x3& a, const Matrix3x3& b, Matrix3x3& out) { out = Matrix3x3::Multiply(a, b); });
}
BENCHMARK(Matrix3x3Multiply);

void Matrix4x4TransformPoint(benchmark::State& state)
{
    RunWithFixed<Vector3>(state, &Inputs::Affine, &Inputs::Vertex,
                          [](const Matrix4x4& m, const Vector3& p, Vector3& out) { out = m.TransformPoint(p); });
}
BENCHMARK(Matrix4x4TransformPoint);

void Matrix4x4TransformVector4(benchmark::State& state)
{
    RunWithFixed<Vector4>(state, &Inputs::Affine, &Inputs::Vertex4,
                          [](const Matrix4x4& m, const Vector4& p, Vector4& out) { out = m.Transform(p); });
}
BENCHMARK(Matrix4x4TransformVector4);

void Matrix4x3TransformPoint(benchmark::State& state)
{
    RunWithFixed<Vector3>(state, &Inputs::Packed, &Inputs::Vertex,
                          [](const Matrix4x3& m, const Vector3& p, Vector3& out) { out = m.TransformPoint(p); });
}
BENCHMARK(Matrix4x3TransformPoint);

void Matrix4x4InverseAffine(benchmark::State& state)
{
    Run<Matrix4x4>(state, From(&Inputs::Affine), [](const Matrix4x4& m, Matrix4x4& out) { out.InverseAffine(m); });
}
BENCHMARK(Matrix4x4InverseAffine);

void Matrix4x4Inverse(benchmark::State& state)
{
    Run<Matrix4x4>(state, From(&Inputs::Affine), [](const Matrix4x4& m, Matrix4x4& out) { out.Inverse(m); });
}
BENCHMARK(Matrix4x4Inverse);

void Matrix4x3InverseAffine(benchmark::State& state)
{
    Run<Matrix4x3>(state, From(&Inputs::Packed), [](const Matrix4x3& m, Matrix4x3& out) { out.InverseAffine(m); });
}
BENCHMARK(Matrix4x3InverseAffine);

// Quaternions: per bone and per key.

void QuaternionMultiply(benchmark::State& state)
{
    Run<Quaternion>(state, From(&Inputs::Rotation, &Inputs::Rotation),
                    [](const Quaternion& a, const Quaternion& b, Quaternion& out) { out = a * b; });
}
BENCHMARK(QuaternionMultiply);

void QuaternionSlerp(benchmark::State& state)
{
    Run<Quaternion>(state, From(&Inputs::Rotation, &Inputs::Rotation, &Inputs::Parameter),
                    [](const Quaternion& a, const Quaternion& b, float t, Quaternion& out)
                    { out.Slerp(a, b, t, 0.001f); });
}
BENCHMARK(QuaternionSlerp);

void QuaternionSlerpFast(benchmark::State& state)
{
    Run<Quaternion>(state, From(&Inputs::Rotation, &Inputs::Rotation, &Inputs::Parameter),
                    [](const Quaternion& a, const Quaternion& b, float t, Quaternion& out) { out.SlerpFast(a, b, t); });
}
BENCHMARK(QuaternionSlerpFast);

void QuaternionSlerpQuantised(benchmark::State& state)
{
    Run<Quaternion>(state, From(&Inputs::Key, &Inputs::Key, &Inputs::Parameter),
                    [](const QuantisedKey& a, const QuantisedKey& b, float t, Quaternion& out)
                    { out.SlerpQuantised(a.q, b.q, t); });
}
BENCHMARK(QuaternionSlerpQuantised);

void QuaternionToMatrix(benchmark::State& state)
{
    Run<Matrix3x3>(state, From(&Inputs::Rotation), [](const Quaternion& q, Matrix3x3& out) { q.ToMatrix3x3(out); });
}
BENCHMARK(QuaternionToMatrix);

// A bone's rotation and translation into its matrix.
void QuaternionCompose(benchmark::State& state)
{
    Run<Matrix4x4>(state, From(&Inputs::Rotation, &Inputs::Vertex),
                   [](const Quaternion& q, const Vector3& t, Matrix4x4& out)
                   { Matrix4x4::Compose(q, out, Vector3::One, t); });
}
BENCHMARK(QuaternionCompose);

void QuaternionRotate(benchmark::State& state)
{
    RunWithFixed<Vector3>(state, &Inputs::Rotation, &Inputs::Vertex,
                          [](const Quaternion& q, const Vector3& v, Vector3& out) { Quaternion::Rotate(out, q, v); });
}
BENCHMARK(QuaternionRotate);

// Boxes, spheres and planes: per object.

void BoxTransform(benchmark::State& state)
{
    Run<Box>(state, From(&Inputs::Bounds, &Inputs::Affine),
             [](const Box& box, const Matrix4x4& m, Box& out)
             {
                 out = box;
                 out.Transform(m);
             });
}
BENCHMARK(BoxTransform);

void SphereIntersectsBox(benchmark::State& state)
{
    Run<uint8_t>(state, From(&Inputs::Ball, &Inputs::Bounds),
                 [](const Sphere& sphere, const Box& box, uint8_t& out) { out = Sphere::IntersectsBox(sphere, box); });
}
BENCHMARK(SphereIntersectsBox);

void SphereIntersectsPlane(benchmark::State& state)
{
    Run<uint8_t>(state, From(&Inputs::Ball, &Inputs::Plane),
                 [](const Sphere& sphere, const Vector4& plane, uint8_t& out)
                 { out = Sphere::IntersectsPlane(sphere, plane); });
}
BENCHMARK(SphereIntersectsPlane);

void PlaneToLocal(benchmark::State& state)
{
    Run<Vector4>(state, From(&Inputs::Plane, &Inputs::Packed),
                 [](const Vector4& plane, const Matrix4x3& m, Vector4& out) { TransformPlaneToLocal(plane, m, out); });
}
BENCHMARK(PlaneToLocal);

// Segments and triangles: per collision query.

void BoxIntersectSegment(benchmark::State& state)
{
    Run<SegmentHit>(state, From(&Inputs::Bounds, &Inputs::ShortSegment),
                    [](const Box& box, const Segment& segment, SegmentHit& out)
                    { Box::IntersectSegment(box, segment, &out, nullptr); });
}
BENCHMARK(BoxIntersectSegment);

void BoxOverlapsSegment(benchmark::State& state)
{
    Run<uint8_t>(state, From(&Inputs::Bounds, &Inputs::ShortSegment),
                 [](const Box& box, const Segment& segment, uint8_t& out)
                 { out = Box::OverlapsSegment(box, segment); });
}
BENCHMARK(BoxOverlapsSegment);

void SphereIntersectSegment(benchmark::State& state)
{
    Run<SegmentHit>(state, From(&Inputs::Ball, &Inputs::ShortSegment),
                    [](const Sphere& sphere, const Segment& segment, SegmentHit& out)
                    { Sphere::IntersectSegment(sphere, segment, &out, nullptr); });
}
BENCHMARK(SphereIntersectSegment);

void RayTriangle(benchmark::State& state)
{
    Run<float>(state, From(&Inputs::RayNearOrigin, &Inputs::SmallTriangle),
               [](const Ray& ray, const Triangle& triangle, float& out)
               {
                   float t = 0.0f;
                   float u = 0.0f;
                   float v = 0.0f;
                   out = IntersectRayTriangle(ray, triangle.v0, triangle.v1, triangle.v2, t, u, v) ? t : -1.0f;
               });
}
BENCHMARK(RayTriangle);

// Frustum culling: the default camera's clip volume against objects spread around the eye.

ConvexVolume MakeClipVolume()
{
    ConvexVolume volume;
    ViewFrustum frustum = ViewFrustum::Default;
    frustum.mFar = 2.0f * kWorldHalfSize;
    ConvexVolume::Build(volume, frustum);
    return volume;
}

void FrustumClassifyBox(benchmark::State& state)
{
    const ConvexVolume volume = MakeClipVolume();
    Run<int>(state, From(&Inputs::Bounds), [&](const Box& box, int& out) { out = volume.ClassifyBox(box, ~0u); });
}
BENCHMARK(FrustumClassifyBox);

// Through the corner-test cache, as the renderer culls.
void FrustumIntersectsBox(benchmark::State& state)
{
    ConvexVolume volume = MakeClipVolume();
    Run<uint8_t>(state, From(&Inputs::Bounds), [&](const Box& box, uint8_t& out) { out = volume.IntersectsBox(box); });
}
BENCHMARK(FrustumIntersectsBox);

void FrustumClassifySphere(benchmark::State& state)
{
    const ConvexVolume volume = MakeClipVolume();
    Run<int>(state, From(&Inputs::Ball),
             [&](const Sphere& sphere, int& out) { out = volume.ClassifySphere(sphere, ~0u); });
}
BENCHMARK(FrustumClassifySphere);

// Vector-unit-0 routines not timed above.

void Vu0BoxClipCodes(benchmark::State& state)
{
    Matrix4x4 toClip;
    ViewFrustum::Default.GetMatrix(toClip, ViewOrientation | ViewPosition | ViewProjection);
    Run<int>(state, From(&Inputs::Bounds),
             [&](const Box& box, int& out)
             {
                 int all = 0;
                 int any = 0;
                 int guard = 0;
                 BoxClipCodes(box.mMin, box.mMax, toClip, 0.5f, 0.5f, all, any, guard);
                 out = all + any + guard;
             });
}
BENCHMARK(Vu0BoxClipCodes);

void Vu0NormaliseRows3(benchmark::State& state)
{
    Run<Matrix4x4>(state, From(&Inputs::Affine),
                   [](const Matrix4x4& m, Matrix4x4& out)
                   {
                       Vector4 a = m.GetRow(0);
                       Vector4 b = m.GetRow(1);
                       Vector4 c = m.GetRow(2);
                       NormaliseRows3(a, b, c);
                       out.SetRow(0, a);
                       out.SetRow(1, b);
                       out.SetRow(2, c);
                   });
}
BENCHMARK(Vu0NormaliseRows3);

void Vu0InverseAffineInto(benchmark::State& state)
{
    Run<Matrix4x4>(state, From(&Inputs::Affine), [](const Matrix4x4& m, Matrix4x4& out) { m.InverseAffineInto(out); });
}
BENCHMARK(Vu0InverseAffineInto);

} // namespace
