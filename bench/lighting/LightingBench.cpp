/*
 * Measures the lighting manager's work for one frame, over a random level of 150 fixed lights, 50
 * moving lights and 2,000 boxes that draw nothing. LitScene seeds the generator and fills the
 * manager once, outside the timed loop. Each frame then moves the dynamic lights, lets the manager
 * prepare for the view, and only after that lights every drawable, since the second step works
 * from the first.
 */
#include "base/math/Random.h"
#include "lighting/DynamicOmniLight.h"
#include "lighting/Light.h"
#include "lighting/LightingManager.h"
#include "mesh/drawable/DrawableObject.h"
#include "mesh/drawable/RenderView.h"

#include <benchmark/benchmark.h>

namespace
{

constexpr int kDrawables = 2000;
constexpr int kStaticLights = 150;
constexpr int kDynamicLights = 50;
// The level: a square of this half size, a few storeys high.
constexpr float kLevelHalfSize = 100.0f;
constexpr float kLevelHeight = 20.0f;
constexpr float kDrawableHalfSize = 1.0f;
constexpr float kDynamicRange = 6.0f;
constexpr uint32_t kSeed = 2024;

class BenchDrawable : public DrawableObject
{
public:
    void Draw(RenderView*) override {}
    // The given box is grown rather than replaced, so a caller can gather several drawables'
    // bounds in one box.
    void GetBounds(Box& bounds) override { bounds.Extend(mBounds); }
    const DrawableRenderState* GetRenderState() const override { return &mState; }
    bool SetRenderState(const DrawableRenderState& state) override
    {
        mState = state;
        return true;
    }

    Box mBounds;
    DrawableRenderState mState;
};

// A draw of 0.75 gives 50 in x or y, and 15 in z: places are centred on the origin sideways but
// start from zero in height.
Vector3 RandomPlace()
{
    return Vector3((RandomFloat() * 2.0f - 1.0f) * kLevelHalfSize, (RandomFloat() * 2.0f - 1.0f) * kLevelHalfSize,
                   RandomFloat() * kLevelHeight);
}

template <typename T>
T* AddLight(LightingManager& manager)
{
    T* light = new T();
    // This reference holds the light during setup. After the release below, the returned pointer
    // is good only while the manager keeps the light.
    light->AddRef();
    const Vector3 place = RandomPlace();
    light->SetTranslation(place.x, place.y, place.z);
    light->SetVisible(true);
    manager.AddObject(light);
    light->Release();
    return light;
}

// A level's lights and drawables; every frame the dynamic lights move, as muzzle flashes and explosions do.
struct LitScene
{
    LitScene()
    {
        // Seeding comes before the first random place, so the starting scene is repeatable.
        SetRandomSeed(kSeed);
        for (int i = 0; i < kStaticLights; ++i)
        {
            OmniLight* light = AddLight<OmniLight>(mManager);
            light->SetIntensity(1.0f + RandomFloat(), 1);
        }
        for (int i = 0; i < kDynamicLights; ++i)
        {
            mDynamic.Add(AddLight<DynamicOmniLight>(mManager));
            mDynamic.GetLast()->SetRange(kDynamicRange);
        }
        mDrawables.SetCount(kDrawables);
        for (BenchDrawable& drawable : mDrawables)
        {
            const Vector3 place = RandomPlace();
            const Vector3 half(kDrawableHalfSize, kDrawableHalfSize, kDrawableHalfSize);
            drawable.mBounds = Box(place - half, place + half);
            drawable.SetLightingCache(2);
        }
    }
    ~LitScene() { mManager.RemoveAllObjects(); }

    void Frame()
    {
        for (DynamicOmniLight* light : mDynamic)
        {
            const Vector3 place = RandomPlace();
            light->SetTranslation(place.x, place.y, place.z);
            // Called after the move, to tell the light that its place is new.
            light->SetChanged();
        }
        mManager.AssignLights(&mView);
        for (BenchDrawable& drawable : mDrawables)
        {
            mManager.LightDrawable(&drawable);
        }
        // Clears the counts each frame, so they don't add up over a long run.
        LightingManager::ResetStatistics();
    }

    LightingManager mManager;
    Array<DynamicOmniLight*> mDynamic;
    Array<BenchDrawable> mDrawables;
    RenderView mView;
};

} // namespace

// One frame of a view: the manager's preparation, then every drawable lit.
static void BM_AssignAndLightFrame(benchmark::State& state)
{
    LitScene scene;
    for (auto _ : state)
    {
        scene.Frame();
    }
    // Items are drawables, so the reported rate is drawables lit per second.
    state.SetItemsProcessed(state.iterations() * kDrawables);
    LightingManager::ReleaseShadowLightList();
}
BENCHMARK(BM_AssignAndLightFrame)->Unit(benchmark::kMicrosecond);
// Fixed frame counts, for instruction counts per frame under callgrind: the difference of the two runs over 100.
BENCHMARK(BM_AssignAndLightFrame)->Name("FixedFrames/20")->Iterations(20);
BENCHMARK(BM_AssignAndLightFrame)->Name("FixedFrames/120")->Iterations(120);
