// The AABB tree of a level's static mesh: 100,352 triangles of a rolling terrain over 500 m x 500 m, packed as the
// data build packs meshes, asked 100,000 random short segments (a metre or two, as movement and ground probes are),
// spheres and swept spheres near the ground. Items per second are queries per second on one thread.

#include "base/files/MemoryBufferStream.h"
#include "collision/trees/AABBTree.h"
#include "tools/collpack/CollisionPacker.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
// Builds one terrain mesh with its tree and one fixed set of queries, then times three kinds of
// query over them. The first benchmark to ask for the scene pays for generating, packing and
// loading it before its timed loop starts, and later ones reuse it. Each timed iteration runs the
// whole query set once, and the hits are summed so that a mean per query can be reported beside
// the time.
constexpr int kGrid = 224; // 224 x 224 quads, two triangles each
constexpr float kCell = 500.0f / float(kGrid);
constexpr int kQueries = 100000;

// Gives both the mesh vertices and the heights the queries start from, so the queries follow the
// ground when the terrain is changed. The result stays within 3.5 of zero.
float Height(float x, float y)
{
    return 3.0f * std::sin(x * 0.05f) * std::cos(y * 0.07f) + 0.5f * std::sin(x * 0.9f + y * 0.4f);
}

struct Scene
{
    Scene()
    {
        std::vector<collpack::MeshPolygon> triangles;
        for (int i = 0; i < kGrid; ++i)
        {
            for (int j = 0; j < kGrid; ++j)
            {
                float x0 = float(i) * kCell, y0 = float(j) * kCell, x1 = x0 + kCell, y1 = y0 + kCell;
                collpack::Vec3 a{x0, y0, Height(x0, y0)}, b{x1, y0, Height(x1, y0)}, c{x1, y1, Height(x1, y1)},
                    d{x0, y1, Height(x0, y1)};
                // The two triangles share the diagonal from a to c, and both run counterclockwise
                // seen from above.
                triangles.push_back(collpack::MakeTriangle(a, b, c, uint16_t(i % 4)));
                triangles.push_back(collpack::MakeTriangle(a, c, d, uint16_t(j % 4)));
            }
        }
        std::vector<uint8_t> image = collpack::BuildAABBTreeImage(triangles, collpack::TreeOptions());
        // The stream is handed the storage of image, so the vector must stay alive and unresized
        // until the read is done.
        MemoryBufferStream stream(false, image.data(), uint32_t(image.size()));
        loaded = tree->Read(stream);
        std::mt19937 random(5);
        std::uniform_real_distribution<float> place(0.0f, 500.0f);
        std::uniform_real_distribution<float> lift(-1.0f, 2.0f);
        std::uniform_real_distribution<float> step(-1.0f, 1.0f);
        for (int i = 0; i < kQueries; ++i)
        {
            float x = place(random), y = place(random);
            Vector3 at(x, y, Height(x, y) + lift(random));
            // The end is at most 1 m away in x and in y and 2 m in z, so no segment is longer than
            // sqrt(1 + 1 + 4), about 2.45 m.
            Vector3 to = at + Vector3(step(random), step(random), 2.0f * step(random));
            segments.push_back(Segment(at, to));
            spheres.push_back(Sphere(at, 0.5f));
        }
    }

    AABBTree* tree = new AABBTree();
    bool loaded = false;
    std::vector<Segment> segments;
    std::vector<Sphere> spheres;
};

Scene& GetScene()
{
    // Initialised on the first call only: the library may call a benchmark function several times
    // while it settles the iteration count, and the mesh is not packed again for each.
    static Scene* scene = new Scene();
    return *scene;
}

void ShortSegments(benchmark::State& state)
{
    Scene& scene = GetScene();
    if (!scene.loaded)
    {
        state.SkipWithError("the tree did not load");
        return;
    }
    HitResultLine hits[4];
    size_t found = 0;
    for (auto _ : state)
    {
        for (const Segment& segment : scene.segments)
        {
            found += size_t(scene.tree->QuerySegment(segment, hits, 4));
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueries);
    // The sum runs over all iterations, so it is divided by them too: 60,000 hits in 2 iterations
    // give 60,000 / 200,000 = 0.3 per segment.
    state.counters["hits"] = double(found) / double(state.iterations() * kQueries);
    state.counters["nodes"] = scene.tree->GetNodeCount();
}
BENCHMARK(ShortSegments)->Unit(benchmark::kMillisecond);

void Spheres(benchmark::State& state)
{
    Scene& scene = GetScene();
    HitResultObject hits[8];
    size_t found = 0;
    for (auto _ : state)
    {
        for (const Sphere& sphere : scene.spheres)
        {
            found += size_t(scene.tree->QuerySphere(sphere, hits, 8));
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueries);
    state.counters["hits"] = double(found) / double(state.iterations() * kQueries);
}
BENCHMARK(Spheres)->Unit(benchmark::kMillisecond);

void SweptSpheres(benchmark::State& state)
{
    Scene& scene = GetScene();
    HitResultSweptObject hit;
    size_t found = 0;
    for (auto _ : state)
    {
        for (const Segment& segment : scene.segments)
        {
            // A sweep adds one or nothing, so the counter is the share of sweeps that hit, from 0
            // to 1.
            found += scene.tree->SweepSphere(segment.mStart, segment.mEnd, &hit, 0.5f) ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueries);
    state.counters["hits"] = double(found) / double(state.iterations() * kQueries);
}
BENCHMARK(SweptSpheres)->Unit(benchmark::kMillisecond);
} // namespace
