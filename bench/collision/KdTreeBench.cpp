// The kd-tree of a level: 10,000 objects of a few metres spread over a square kilometre, asked 100,000 random box and
// segment queries of the sizes the game asks (movement boxes, shots a few tens of metres long), and rebuilt. Items
// per second are queries per second on one thread.

#include "base/system/ScratchpadStack.h"
#include "collision/spatial/KdTree.h"
#include "collision/spatial/KdTreeQuery.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{

// Puts random boxes into one kd-tree and times segment queries, box queries and the rebuilding of
// the tree itself. The scene is made on the first request, outside the timed loops, and the
// benchmarks share it. The query benchmarks go through the whole query set in each iteration,
// while Rebuild does a single rebuild of the shared tree.
constexpr int kObjects = 10000;
constexpr int kQueries = 100000;
constexpr float kWorldHalf = 500.0f;

struct Scene
{
    Scene()
    {
        std::mt19937 random(1);
        std::uniform_real_distribution<float> position(-kWorldHalf, kWorldHalf);
        std::uniform_real_distribution<float> height(0.0f, 20.0f);
        std::uniform_real_distribution<float> size(0.5f, 8.0f);
        // Sized in full before the first insertion, because the tree is given the address of each
        // element; growing the vector later could move the elements and leave those addresses
        // dangling.
        objects.resize(kObjects);
        for (KdTreeObject& object : objects)
        {
            Vector3 min(position(random), position(random), height(random));
            tree.Insert(&object, Box(min, min + Vector3(size(random), size(random), size(random))));
        }
        tree.Rebuild();
        for (int i = 0; i < kQueries; ++i)
        {
            Vector3 at(position(random), position(random), height(random));
            float extent = size(random);
            // The query box is half as high as it is wide: an extent of 6 gives 6 x 6 x 3 m.
            boxes.push_back(Box(at, at + Vector3(extent, extent, extent * 0.5f)));
            std::uniform_real_distribution<float> reach(-30.0f, 30.0f);
            segments.push_back(Segment(at, at + Vector3(reach(random), reach(random), reach(random) * 0.2f)));
        }
    }
    // Empties the tree while the objects inserted into it still exist.
    ~Scene() { tree.Clear(); }

    std::vector<KdTreeObject> objects;
    KdTree tree;
    std::vector<Box> boxes;
    std::vector<Segment> segments;
};

Scene& GetScene()
{
    static Scene* scene = new Scene();
    return *scene;
}

void SegmentQueries(benchmark::State& state)
{
    Scene& scene = GetScene();
    size_t found = 0;
    for (auto _ : state)
    {
        for (const Segment& segment : scene.segments)
        {
            // A fresh query object for each segment keeps the counts apart, and its construction
            // is part of the measured time.
            KdTreeSegmentQuery query;
            scene.tree.QuerySegment(segment, query);
            found += size_t(query.GetCount());
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueries);
    state.counters["found"] = double(found) / double(state.iterations() * kQueries);
}
BENCHMARK(SegmentQueries)->Unit(benchmark::kMillisecond);

void BoxQueries(benchmark::State& state)
{
    Scene& scene = GetScene();
    // One array is reused for all the boxes, so the timing does not include making a new one for
    // each query.
    Array<KdTreeObject*> out;
    size_t found = 0;
    for (auto _ : state)
    {
        for (const Box& box : scene.boxes)
        {
            scene.tree.QueryBox(box, out);
            found += size_t(out.GetCount());
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueries);
    state.counters["found"] = double(found) / double(state.iterations() * kQueries);
}
BENCHMARK(BoxQueries)->Unit(benchmark::kMillisecond);

void Rebuild(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (auto _ : state)
    {
        // Nothing is moved, added or removed between iterations, so each one rebuilds from the
        // same 10,000 boxes.
        scene.tree.Rebuild();
    }
    state.counters["nodes"] = scene.tree.GetNodeCount();
}
BENCHMARK(Rebuild)->Unit(benchmark::kMillisecond);

} // namespace
