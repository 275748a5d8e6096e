// The render queue's cost for one view of 5,000 draw records: every record added, then sorted and handed out at End
// (grouped by batch owner and textures, or by distance for the depth-sorted sort modes), on one thread. The drawables
// and batch owners draw nothing, so the figure is the queue's own work.

#include "lighting/queue/RenderQueue.h"
#include "mesh/drawable/DrawableObjectResource.h"
#include "render/texture/Texture.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int kRecords = 5000;
constexpr int kOwners = 50;
constexpr int kTextures = 8;

class SilentOwner : public DrawableObjectResource
{
public:
    explicit SilentOwner(uint32_t flags) { mRenderState.mFlags = flags; }
    void DrawRecords(RenderView*, DrawRecord*, const uint32_t* indices, int count) override
    {
        benchmark::DoNotOptimize(indices[count - 1]);
    }
    void AddToDrawList(RenderView*, const Matrix4x4&, const Box&, Array<DrawRecord>&, LightingRecord*,
                       const void*) override
    {
    }
};

class SilentDrawable : public DrawableObject
{
public:
    void AddToDrawList(RenderView* view, Array<DrawRecord>& records) override
    {
        DrawableObject::AddToDrawList(view, records);
        records.GetLast().mResource = mOwner;
    }
    void Draw(RenderView*) override { benchmark::DoNotOptimize(this); }
    void GetBounds(Box& bounds) override { bounds = mBounds; }
    const DrawableRenderState* GetRenderState() const override { return &mState; }
    bool SetRenderState(const DrawableRenderState& state) override
    {
        mState = state;
        return true;
    }

    Box mBounds;
    DrawableRenderState mState;
    SilentOwner* mOwner = nullptr;
};

// Sort orders spread over all 16; three records in five grouped, one front to back, one back to front; three in
// five with one of 50 batch owners; textures from a set of eight; positions all around the eye.
struct Scene
{
    Scene()
    {
        std::mt19937 random(2026);
        std::uniform_real_distribution<float> place(-200.0f, 200.0f);
        for (int i = 0; i < kTextures; ++i)
        {
            mTextures.emplace_back(new Texture());
        }
        for (int i = 0; i < kOwners; ++i)
        {
            uint32_t order = random() % RenderQueue::kOrderCount;
            uint32_t mode = random() % 5 < 3 ? 0 : 1 + random() % 2;
            mOwners.emplace_back((order << DrawableRenderState::kSortOrderShift) | mode);
        }
        for (int i = 0; i < kRecords; ++i)
        {
            SilentDrawable& drawable = mDrawables.emplace_back();
            Vector3 centre(place(random), place(random), place(random));
            drawable.mBounds = Box(centre - Vector3(1, 1, 1), centre + Vector3(1, 1, 1));
            drawable.mState.SetSortOrder(int32_t(random() % RenderQueue::kOrderCount));
            drawable.mState.SetSortMode(random() % 5 < 3 ? 0 : int32_t(1 + random() % 2));
            drawable.mState.mTextures[0] = mTextures[random() % kTextures].get();
            if (random() % 5 < 3)
            {
                drawable.mOwner = &mOwners[random() % kOwners];
            }
        }
        mView.mDepthAxis = Vector3(0, 1, 0);
    }

    // Owned by the scene alone: nothing takes a reference on them.
    std::vector<std::unique_ptr<Texture>> mTextures;
    std::deque<SilentOwner> mOwners;
    std::deque<SilentDrawable> mDrawables;
    RenderView mView;
};

void BM_RenderQueue5000(benchmark::State& state)
{
    Scene scene;
    SortedRenderQueue queue;
    for (auto _ : state)
    {
        queue.Begin(scene.mView);
        for (SilentDrawable& drawable : scene.mDrawables)
        {
            queue.Add(&drawable, nullptr, RenderQueue::kAllClipPlanes);
        }
        queue.End(scene.mView);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_RenderQueue5000)->Unit(benchmark::kMicrosecond);
} // namespace
