// The collision world of a level: 10,000 collision instances (boxes and spheres of a few metres, half of them turned
// about z) spread over a square kilometre, asked 100,000 random segment and sphere queries through the instances'
// transform objects and the resources' shape tests. Items per second are queries per second on one thread.

#include "base/math/Matrix.h"
#include "collision/resources/CollisionResourceBox.h"
#include "collision/resources/CollisionResourceSphere.h"
#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionWorld.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{

// Fills one collision world with random shapes, then times segment queries, line tests, sphere
// queries and sphere sweeps against it. The world and its query set are built once, on the first
// request and outside the timed loops, and shared by the benchmarks. Each benchmark sums what it
// finds over its iterations and hands the sum to Report. The shapes and the queries draw from one
// seeded generator in turn, so a change to the number or order of draws for the shapes changes the
// queries as well.
constexpr int kInstances = 10000;
constexpr int kQueries = 100000;
constexpr float kWorldHalf = 500.0f;
constexpr int kMaxHits = 8;

struct World
{
    World()
    {
        std::mt19937 random(2);
        std::uniform_real_distribution<float> position(-kWorldHalf, kWorldHalf);
        std::uniform_real_distribution<float> height(0.0f, 20.0f);
        std::uniform_real_distribution<float> size(0.25f, 4.0f);
        std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
        // This reference is not released: the world lives as long as the process, as does the
        // object GetWorld returns.
        world->AddRef();
        for (int i = 0; i < kInstances; ++i)
        {
            CollisionResource* shape;
            // The two tests on i combine so that each kind of shape is turned half the time. Of
            // every four instances, 0 is a turned box, 1 a turned sphere, 2 an unturned box and 3
            // an unturned sphere.
            if (i % 2 == 0)
            {
                auto* box = new CollisionResourceBox();
                // These are half extents about the shape's own origin, so the full sides run from
                // 0.5 to 8 m.
                Vector3 half(size(random), size(random), size(random));
                box->SetLocalBounds(Box(-half, half));
                shape = box;
            }
            else
            {
                auto* ball = new CollisionResourceSphere();
                ball->SetRadius(size(random), kAttributeReasonChange);
                shape = ball;
            }
            auto* instance = new CollisionInstance();
            instance->SetResource(shape, kAttributeReasonDefault);
            Matrix4x4 placement = Matrix4x4::Identity;
            if (i % 4 < 2)
            {
                placement.SetRotationZ(angle(random));
            }
            Matrix4x4 at = Matrix4x4::Identity;
            at.SetTranslation(Vector3(position(random), position(random), height(random)));
            instance->SetLocalTransform(placement * at);
            instance->SetChanged();
            world->Add(instance);
        }
        // One rebuild after the last instance is added, not one per instance, and before any query
        // is timed.
        world->Rebuild();
        for (int i = 0; i < kQueries; ++i)
        {
            Vector3 from(position(random), position(random), height(random));
            std::uniform_real_distribution<float> reach(-30.0f, 30.0f);
            // Up to 30 m either way in x and y but only 6 m in z, which keeps the segments fairly
            // flat; the longest is about 43 m.
            segments.push_back(Segment(from, from + Vector3(reach(random), reach(random), reach(random) * 0.2f)));
            // Pushed in step with the segment, so equal indices share a starting point.
            // InstanceSphereSweeps relies on this pairing.
            spheres.push_back(Sphere(from, size(random)));
        }
    }

    CollisionWorld* world = new CollisionWorld();
    std::vector<Segment> segments;
    std::vector<Sphere> spheres;
};

World& GetWorld()
{
    static World* world = new World();
    return *world;
}

void Report(benchmark::State& state, size_t found)
{
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueries);
    // A mean per query over all iterations: 50,000 found in 5 iterations is 50,000 / 500,000 =
    // 0.1. For the line tests and sweeps, which add at most one each, it is the share that hit.
    state.counters["found"] = double(found) / double(state.iterations() * kQueries);
}

// Segments, with max hits 0 (any), 1 (nearest) and 8 (all hits, sorted along the segment).
void InstanceSegmentQueries(benchmark::State& state)
{
    World& w = GetWorld();
    int maxHits = int(state.range(0));
    // Sized for the largest argument registered below; a larger one needs a larger kMaxHits, since
    // maxHits is passed on unchecked.
    HitResultLine hits[kMaxHits];
    size_t found = 0;
    for (auto _ : state)
    {
        for (const Segment& segment : w.segments)
        {
            found += size_t(w.world->QueryLine(segment, hits, maxHits, gDefaultCollisionFilter));
        }
    }
    Report(state, found);
}
BENCHMARK(InstanceSegmentQueries)->Arg(0)->Arg(1)->Arg(kMaxHits)->Unit(benchmark::kMillisecond);

void InstanceLineTests(benchmark::State& state)
{
    World& w = GetWorld();
    // One cache serves the whole run, carried from segment to segment and from one iteration to
    // the next. Neighbouring segments start at unrelated random places, so the run does not show
    // the cost of repeating a similar line.
    CollisionBlockerCache cache;
    size_t found = 0;
    for (auto _ : state)
    {
        for (const Segment& segment : w.segments)
        {
            found += w.world->TestLine(cache, segment, gDefaultCollisionFilter) ? 1 : 0;
        }
    }
    Report(state, found);
}
BENCHMARK(InstanceLineTests)->Unit(benchmark::kMillisecond);

void InstanceSphereQueries(benchmark::State& state)
{
    World& w = GetWorld();
    HitResultObject hits[kMaxHits];
    size_t found = 0;
    for (auto _ : state)
    {
        for (const Sphere& sphere : w.spheres)
        {
            found += size_t(w.world->QuerySphere(sphere, hits, kMaxHits, gDefaultCollisionFilter));
        }
    }
    Report(state, found);
}
BENCHMARK(InstanceSphereQueries)->Unit(benchmark::kMillisecond);

// Each sphere of the query set moved along the segment that starts at its centre; the nearest contact is kept.
void InstanceSphereSweeps(benchmark::State& state)
{
    World& w = GetWorld();
    HitResultSweptObject hit;
    size_t found = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kQueries; ++i)
        {
            // The radius is a quarter of the paired sphere's, so the moving spheres measure from
            // about 0.06 to 1 m.
            const Segment& move = w.segments[size_t(i)];
            found += w.world->SweepSphere(move.mStart, move.mEnd, &hit, gDefaultCollisionFilter,
                                          w.spheres[size_t(i)].mRadius * 0.25f)
                         ? 1
                         : 0;
        }
    }
    Report(state, found);
}
BENCHMARK(InstanceSphereSweeps)->Unit(benchmark::kMillisecond);

} // namespace
