// The level effects' work per drawn view on the CPU: 2,000 raindrops stepped in the view box, 1,000 grass instances
// gathered by the culling walk (their matrices built and each tested against the view volume) and 8 light trails of
// 16 recorded positions written into their ribbons; each alone and all three together (target: under 0.5 ms).

#include "base/containers/Counted.h"
#include "base/math/Matrix.h"
#include "base/math/Random.h"
#include "core/object/MsgBase.h"
#include "effects/EffectsLibrary.h"
#include "effects/grass/Grass.h"
#include "effects/rain/Rain.h"
#include "effects/trails/LightTrail.h"
#include "effects/trails/TrailBody.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

constexpr int32_t kRaindrops = 2000;
constexpr int kGrassSide = 40;
constexpr int kTrails = 8;
// The constructor records frames 0 to 15 inclusive, which gives the 16 positions per trail.
constexpr int32_t kTrailLength = 15;
constexpr float kStep = 1.0f / 60.0f;

// A perspective view from (0, -2, 1.5) along +y, world to clip.
Matrix4x4 ViewProjection()
{
    // Places the camera in the world; its inverse is the view matrix. Multiply takes the view
    // first and the projection second, so points go from world to view to clip.
    Matrix4x4 camera = Matrix4x4::Identity;
    camera.SetRow3(3, Vector3(0.0f, -2.0f, 1.5f));
    Matrix4x4 view;
    view.InverseAffine(camera);
    Matrix4x4 projection;
    projection.SetPerspectiveFov(70.0f, 640.0f / 448.0f, 0.1f, 100.0f);
    return Matrix4x4::Multiply(view, projection);
}

// The scene that all benchmarks in this file share: one rain, one grass field and eight trails,
// with one view matrix for rain and grass.
struct LevelEffects
{
    LevelEffects()
    {
        RegisterEffects();
        Rain::ResetGustMaximum();
        rain = Counted<Rain>(new Rain());
        // The drop counts are set before OnInit. With no gust drops, the load is the 2,000 base
        // drops alone.
        rain->mBaseParticles = kRaindrops;
        rain->mWindgushParticles = 0;
        MsgInit init;
        rain->OnInit(init);

        // A 40 x 40 field, 1,600 tufts 0.25 apart in a tree of leaves of 25: the walk stops at 1,000.
        grass = Counted<Grass>(new Grass());
        const int leafSide = 5;
        const int leaves = kGrassSide / leafSide;
        // 40 / 5 = 8 leaves a side, so 64 leaves of 25 tufts and, with two children to each inner
        // node, 127 nodes.
        BuildNode(0, 0, leaves, leaves, leafSide);
        // The field's and the tuft's bounds are both in place before OnPostLoad runs.
        grass->mAABB = Box(Vector3(-5.0f, 0.0f, -0.1f), Vector3(5.0f, 10.0f, 0.1f));
        grass->SetMeshBounds(Box(Vector3(-0.05f, -0.05f, 0.0f), Vector3(0.05f, 0.05f, 0.35f)));
        MsgPostLoad loaded;
        grass->OnPostLoad(loaded);
        entries.resize(Grass::kMaxEntries);

        for (int t = 0; t < kTrails; ++t)
        {
            trails.push_back(std::make_unique<TrailBody>(kTrailLength, 1, nullptr));
            for (int frame = 0; frame <= kTrailLength; ++frame)
            {
                // Trails start 0.1 apart and move 0.03 in x per frame along a sine in z, so their
                // ribbons bend instead of lying straight.
                const Vector3 p(0.1f * float(t) - 0.4f + 0.03f * float(frame), 0.5f,
                                0.2f * std::sin(0.3f * float(frame + t)));
                trails.back()->Add(&p);
            }
        }
        toClip = ViewProjection();
    }

    // A square of leaves (x from x0, y from y0, w by h leaves) as a subtree; returns its node index.
    uint32_t BuildNode(int x0, int y0, int w, int h, int leafSide)
    {
        // The slot is taken before the children are built, so a parent precedes its subtree and
        // the root is node 0. It is filled in later by index, because the recursion adds nodes and
        // may move the array's storage.
        const uint32_t index = uint32_t(grass->mNodes.GetCount());
        grass->mNodes.Add(GrassNode());
        if (w == 1 && h == 1)
        {
            const uint32_t first = uint32_t(grass->mInstances.GetCount());
            for (int j = 0; j < leafSide; ++j)
            {
                for (int i = 0; i < leafSide; ++i)
                {
                    GrassInstance instance;
                    // Positions are stored in steps of 0.02. The first tuft lies at x = -4.875,
                    // which is -243.75 steps and rounds to -244; the largest value, 494 in y, fits
                    // easily in 16 bits.
                    instance.mX = int16_t(std::lround((-5.0f + 0.25f * float(x0 * leafSide + i) + 0.125f) / 0.02f));
                    instance.mY = int16_t(std::lround((0.25f * float(y0 * leafSide + j) + 0.125f) / 0.02f));
                    instance.mHeading = uint8_t((i * 37 + j * 11) & 255);
                    grass->mInstances.Add(instance);
                }
            }
            // A leaf packs its first instance in the low 20 bits and its count above them: the
            // second leaf holds 25 | 25 << 20. The instances of a leaf must therefore be
            // contiguous.
            grass->mNodes[int32_t(index)] = GrassNode(first | uint32_t(leafSide * leafSide) << 20, 0);
            return index;
        }
        // Splits the longer side, and x on a tie. The root's first child, 4 by 8 leaves, fills
        // nodes 1 to 63, so its second child is node 64.
        const bool onX = w >= h;
        uint32_t a = GrassNode::kHasChild1 | GrassNode::kHasChild2;
        uint32_t b = onX ? (1u << 30) : (2u << 30);
        if (onX)
        {
            // The second half takes w - w / 2, so an odd width would lose no column.
            a |= BuildNode(x0, y0, w / 2, h, leafSide);
            b |= BuildNode(x0 + w / 2, y0, w - w / 2, h, leafSide);
        }
        else
        {
            a |= BuildNode(x0, y0, w, h / 2, leafSide);
            b |= BuildNode(x0, y0 + h / 2, w, h - h / 2, leafSide);
        }
        grass->mNodes[int32_t(index)] = GrassNode(a, b);
        return index;
    }

    // Time moves on by one step per call and is not reset between benchmarks, so the rain carries
    // on from where the previous one left it.
    void StepRain() { rain->Step(time += kStep, toClip); }

    int32_t WalkGrass()
    {
        Grass::Walk walk;
        // The same eye point as in ViewProjection; the two must be changed together.
        walk.mEye = Vector3(0.0f, -2.0f, 1.5f);
        walk.mMaxDistance = 30.0f;
        walk.mToClip = &toClip;
        walk.mEntries = entries.data();
        // The capacity equals the size given to entries in the constructor, so the walk cannot be
        // told of more room than there is.
        walk.mCapacity = Grass::kMaxEntries;
        return grass->Collect(walk);
    }

    // Rewrites the ribbon of each trail from its recorded positions and returns the total number
    // of vertices. No positions are added, so each call does the same work.
    int32_t BuildTrails()
    {
        int32_t vertices = 0;
        for (auto& trail : trails)
        {
            vertices += LightTrail::BuildStrip(*trail, Colour(0xFFFFC080u), 0.05f);
        }
        return vertices;
    }

    Noise noise;
    Counted<Rain> rain;
    Counted<Grass> grass;
    std::vector<Grass::Entry> entries;
    std::vector<std::unique_ptr<TrailBody>> trails;
    Matrix4x4 toClip;
    float time = 0.0f;
};

LevelEffects& GetEffects()
{
    // Built on the first call and kept until the process ends. Callers fetch it before their loop,
    // so the construction is not timed.
    static LevelEffects* effects = new LevelEffects();
    return *effects;
}

void BM_Raindrops2000(benchmark::State& state)
{
    LevelEffects& effects = GetEffects();
    for (auto _ : state)
    {
        effects.StepRain();
    }
    state.counters["live"] = effects.rain->GetLiveCount(0);
}
BENCHMARK(BM_Raindrops2000)->Unit(benchmark::kMicrosecond);

void BM_Grass1000(benchmark::State& state)
{
    LevelEffects& effects = GetEffects();
    int32_t gathered = 0;
    for (auto _ : state)
    {
        gathered = effects.WalkGrass();
        // Keeps the result in use, so the compiler cannot drop the walk as dead work.
        benchmark::DoNotOptimize(gathered);
    }
    state.counters["gathered"] = gathered;
}
BENCHMARK(BM_Grass1000)->Unit(benchmark::kMicrosecond);

void BM_LightTrails8(benchmark::State& state)
{
    LevelEffects& effects = GetEffects();
    int32_t vertices = 0;
    for (auto _ : state)
    {
        vertices = effects.BuildTrails();
        benchmark::DoNotOptimize(vertices);
    }
    state.counters["vertices"] = vertices;
}
BENCHMARK(BM_LightTrails8)->Unit(benchmark::kMicrosecond);

void BM_RainGrassTrailsPerView(benchmark::State& state)
{
    LevelEffects& effects = GetEffects();
    for (auto _ : state)
    {
        // The three run one after another on the same shared scene, so this figure can be set
        // against the sum of the separate ones.
        effects.StepRain();
        benchmark::DoNotOptimize(effects.WalkGrass());
        benchmark::DoNotOptimize(effects.BuildTrails());
    }
}
BENCHMARK(BM_RainGrassTrailsPerView)->Unit(benchmark::kMicrosecond);

} // namespace
