// A mesh BSP over 100,000 triangles of about a metre scattered through a 100 m square, 10 m high slab (the packer's
// record, as the data build writes it), asked random short segments, spheres and swept spheres of the sizes movement
// and shots ask. Items per second are queries per second on one thread.

#include "collision/trees/MeshBSP.h"
#include "tools/collpack/CollisionPacker.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr int kTriangles = 100000;
constexpr int kQueries = 10000;
constexpr float kHalfWidth = 50.0f;
constexpr float kHeight = 10.0f;

struct Scene
{
    Scene()
    {
        std::mt19937 random(5);
        std::uniform_real_distribution<float> across(-kHalfWidth, kHalfWidth);
        std::uniform_real_distribution<float> up(0.0f, kHeight);
        std::uniform_real_distribution<float> spread(-0.5f, 0.5f);
        // The packer runs on a thread of its own: the build machine's tool is not bound by the console's memory, and
        // the host's other threads allocate outside the engine's arena.
        std::vector<uint8_t> bytes;
        std::thread pack(
            [&]()
            {
                std::vector<collpack::MeshPolygon> soup;
                while (int(soup.size()) < kTriangles)
                {
                    collpack::Vec3 c{across(random), across(random), up(random)};
                    auto corner = [&]() {
                        return collpack::Vec3{c.x + spread(random), c.y + spread(random), c.z + spread(random)};
                    };
                    collpack::Vec3 a = corner();
                    collpack::Vec3 b = corner();
                    soup.push_back(collpack::MakeTriangle(a, b, corner()));
                }
                std::vector<uint32_t> words = collpack::BuildMeshBSPRecord(soup);
                bytes.resize(words.size() * sizeof(uint32_t));
                std::memcpy(bytes.data(), words.data(), bytes.size());
            });
        pack.join();
        size_t consumed = 0;
        tree = new MeshBSP();
        tree->AddRef();
        loaded = tree->ReadRecord(bytes.data(), bytes.size(), consumed);
        std::uniform_real_distribution<float> step(-1.0f, 1.0f);
        for (int i = 0; i < kQueries; ++i)
        {
            Vector3 from(across(random), across(random), up(random));
            starts.push_back(from);
            ends.push_back(from + Vector3(step(random), step(random), step(random)));
        }
    }

    MeshBSP* tree = nullptr;
    bool loaded = false;
    std::vector<Vector3> starts;
    std::vector<Vector3> ends;
};

Scene& GetScene()
{
    static Scene scene;
    return scene;
}

void MeshBSPShortSegments(benchmark::State& state)
{
    Scene& scene = GetScene();
    int hits = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kQueries; ++i)
        {
            hits += scene.tree->QuerySegment(Segment(scene.starts[size_t(i)], scene.ends[size_t(i)]), nullptr, 0);
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueries);
    state.counters["loaded"] = scene.loaded ? 1 : 0;
}
BENCHMARK(MeshBSPShortSegments);

void MeshBSPSpheres(benchmark::State& state)
{
    Scene& scene = GetScene();
    HitResultObject records[8];
    int hits = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kQueries; ++i)
        {
            hits += scene.tree->QuerySphere(Sphere(scene.starts[size_t(i)], 0.5f), records, 8);
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueries);
}
BENCHMARK(MeshBSPSpheres);

void MeshBSPSweptSpheres(benchmark::State& state)
{
    Scene& scene = GetScene();
    HitResultSweptObject record;
    int hits = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kQueries; ++i)
        {
            hits += scene.tree->SweepSphere(scene.starts[size_t(i)], scene.ends[size_t(i)], &record, 0.5f) ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueries);
}
BENCHMARK(MeshBSPSweptSpheres);
} // namespace
