/*
 * Benchmarks the particle, post-process and corona effects, both the building of display lists on
 * the calling thread and whole frames pushed through the graphics path. The drawing benchmarks
 * share one renderer, started on first use, and each builds its own scene before its timed loop. A
 * frame runs in a fixed order: BeginFrame, an optional Clear, the effect's Draw, then SendAndDraw,
 * which waits until the list is free and the rasterizer flushed. Benchmarks that time a CPU stage
 * pause the clock around the sending. The global context and the GS thread count are shared state,
 * so code that changes them puts them back.
 */
#include "base/containers/Counted.h"
#include "base/image/PixelFormat.h"
#include "base/math/Random.h"
#include "base/math/ViewFrustum.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/world/CameraViewService.h"
#include "effects/EffectsLibrary.h"
#include "effects/corona/Corona.h"
#include "effects/particles/ParticleEmitter.h"
#include "effects/particles/ParticleModifierColor.h"
#include "effects/particles/ParticleModifierPhysics.h"
#include "effects/particles/ParticleModifierSize.h"
#include "effects/particles/ParticleSystemInstance.h"
#include "effects/particles/ParticleSystemManager.h"
#include "effects/particles/ParticleSystemResource.h"
#include "effects/particles/ParticleSystemState.h"
#include "effects/post/PostProcessPreset.h"
#include "effects/post/PostProcessState.h"
#include "host/gs/GraphicsPath.h"
#include "host/gs/GsRasterizer.h"
#include "host/system/HostSystem.h"
#include "mesh/drawable/RenderView.h"
#include "render/ScreenPass.h"
#include "render/core/DisplayListBuilder.h"
#include "render/core/HwRenderer.h"
#include "render/core/HwTexture.h"
#include "render/core/MicroprogramCache.h"
#include "render/material/Material.h"
#include "render/texture/Texture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

constexpr int kSystems = 50;
// The steady count: 200 particles over a life of 2 seconds makes an emission rate of 100 a second
// per system, so all 50 systems together hold about 10,000.
constexpr int kParticlesPerSystem = 200;
constexpr float kLife = 2.0f;
constexpr float kFrameStep = 1.0f / 60.0f;
// Simulated seconds before timing: every system holds its steady count by then.
constexpr float kWarmUp = 3.0f;
constexpr int kWidth = 512;
constexpr int kHeight = 448;
constexpr uint32_t kListBytes = 8 * 1024 * 1024;
constexpr int kGsThreads = 16;
constexpr int kTextureSize = 32;
// Seeds the generator before each particle level and corona set is made, so every scene starts
// from the same random sequence and runs can be compared.
constexpr uint32_t kSeed = 48;

// One camera that sees every system: the manager's camera rule keeps them all stepped every frame.
class BenchCamera : public CameraViewService
{
public:
    // Answers with the same volume whatever database asks. mVolume has to be built before the
    // manager's first step, which is why ParticleLevel fills it before installing the camera.
    void GetViewVolumes(ObjectDatabase*, Array<ConvexVolume>& volumes) override { volumes.Add(mVolume); }
    ConvexVolume mVolume;
};

// Creates the renderer on the first call and hands the same one to every later caller. It is not
// destroyed here, so scenes made after it can be torn down while it still exists.
HwRenderer* StartRenderer()
{
    static HwRenderer* renderer = nullptr;
    if (renderer == nullptr)
    {
        // The time mode is set before the renderer is created, so the renderer runs under virtual
        // time from its start.
        HostSetTimeMode(HostTimeMode::Virtual);
        renderer = HwRenderer::Create();
        DisplaySettings settings;
        settings.mWidth = kWidth;
        settings.mHeight = kHeight;
        settings.mColourBits = 32;
        settings.mDepthBits = 24;
        settings.mVideoMode = 1;
        settings.mDisplayListSize = kListBytes;
        settings.mMicroprogramBudget = 262144;
        // Every figure after this would time a renderer that is not there.
        if (renderer->Init(settings) != 1)
        {
            // Leaves the whole process rather than skipping one benchmark, since the other drawing
            // benchmarks need the same renderer.
            std::fprintf(stderr, "bench_effects: the renderer did not start\n");
            std::exit(1);
        }
    }
    return renderer;
}

// Ends the current frame and returns when it has been drawn completely. Where it is called inside
// the timed region, the figure therefore includes the rasterizing and not just the hand-over.
void SendAndDraw(HwRenderer* renderer)
{
    FrameState& frame = HwRenderer::GetFrameState();
    // The index is read before EndFrame, so the loop below waits on the list just built, whatever
    // the frame state names as the draw list afterwards.
    const uint32_t list = frame.mDrawIndex;
    renderer->EndFrame();
    // The wait has no time limit: it polls the host until the list is marked Free again.
    while (frame.mListState[list] != ListState::Free)
    {
        HostPoll();
    }
    // A free list means its commands were consumed; the flush then finishes the work the
    // rasterizer may still hold.
    GraphicsPath::Get().GetGs().Flush();
}

// The level: 50 fountains in a grid in front of the camera, their material a 32 x 32 texture blended over the frame.
class ParticleLevel
{
public:
    ParticleLevel()
    {
        RegisterEffects();
        SetRandomSeed(kSeed);
        mDatabase = ClassRegistry::CreateObjectDatabase();
        // The context is copied before its database is replaced, because the destructor restores
        // it from this copy.
        mSaved = gGlobalContext;
        gGlobalContext.mDatabase = mDatabase;
        ViewFrustum frustum;
        // The same field of view, aspect and depth range as the projection in Draw. Change both
        // together, or the systems that are stepped and the ones on screen will differ.
        frustum.Set(Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1), ViewPerspective, 0.5f, 200.0f, 70.0f,
                    float(kWidth) / float(kHeight));
        ConvexVolume::Build(mCamera.mVolume, frustum);
        mPreviousCamera = CameraViewService::Install(&mCamera);
        // The material has to exist before the loop, as MakeSystem hands it to each resource.
        MakeMaterial();
        for (int i = 0; i < kSystems; ++i)
        {
            // Odd indices get the sorted variant, so 25 of the 50 systems sort their particles
            // back to front and 25 do not.
            Counted<ParticleSystemResource> resource = MakeSystem(i % 2 == 1);
            Matrix4x4 place = Matrix4x4::Identity;
            // Ten columns 3 apart, centred on the view axis (x from -13.5 to 13.5), in five rows 4
            // apart (y from 30 to 46). System 23, for example, stands at x = 3 * 3 - 13.5 = -4.5
            // and y = 30 + 2 * 4 = 38.
            place.SetRow(3, Vector4(float(i % 10) * 3.0f - 13.5f, 30.0f + float(i / 10) * 4.0f, -4.0f, 1.0f));
            mInstances.Add(ParticleSystemInstance::Spawn(resource.Get(), place, true, true, true, true));
            mResources.Add(resource);
        }
        mManager =
            RttiCast<ParticleSystemManager>(mDatabase->GetClassManager(&ParticleSystemInstance::StaticClassDescriptor));
        // Runs about 180 steps. The first particles die after 2 seconds, so the last second
        // already has deaths balancing births.
        for (float t = 0.0f; t < kWarmUp; t += kFrameStep)
        {
            mManager->Update(kFrameStep);
        }
        mView.mEyePosition = Vector3(0, 0, 0);
        mView.mDepthAxis = Vector3(0, 1, 0);
    }
    // Takes the level down in dependency order: the instances go with the database, then the
    // resources they were spawned from, then the material, and last the texture.
    ~ParticleLevel()
    {
        mInstances.Clear(false);
        mDatabase->RemoveAllObjects();
        delete mDatabase;
        mResources.Clear(false);
        // The material's layer holds a plain pointer to the texture, so the level's reference to
        // the material is dropped before the texture is deleted.
        mMaterial = Counted<Material>();
        delete mTexture;
        CameraViewService::Install(mPreviousCamera);
        gGlobalContext.Assign(mSaved);
    }
    ParticleLevel(const ParticleLevel&) = delete;
    ParticleLevel& operator=(const ParticleLevel&) = delete;

    // Advances by a fixed step rather than by measured time, so the simulated work does not depend
    // on how fast the benchmark runs.
    void Step() { mManager->Update(kFrameStep); }

    // Adds up the live particles over the whole chain of states of each instance, as one instance
    // can own several.
    int CountParticles() const
    {
        int count = 0;
        for (ParticleSystemInstance* instance : mInstances)
        {
            for (ParticleSystemState* state = instance->GetState(); state != nullptr; state = state->mNext.get())
            {
                count += state->mCount;
            }
        }
        return count;
    }

    // Writes all systems into the frame that is open, so BeginFrame has to come first. The render
    // state, camera and matrices are set again on each call and nothing is assumed from the frame
    // before.
    void Draw(HwRenderer* renderer)
    {
        renderer->ResetRenderState();
        renderer->SetCamera(kCamera3D);
        Matrix4x4 projection;
        projection.SetPerspectiveFov(70.0f, float(kWidth) / float(kHeight), 0.5f, 200.0f);
        renderer->SetProjectionMatrix(projection);
        renderer->SetViewMatrix(Matrix4x4::Identity);
        // Gives each drawn frame a stamp of its own, one higher than the last.
        ++mView.mDrawStamp;
        for (ParticleSystemInstance* instance : mInstances)
        {
            instance->Draw(&mView);
        }
    }

private:
    // Builds the one material that all 50 systems share, with a single alpha-blended, textured
    // layer.
    void MakeMaterial()
    {
        mTexture = HwTexture::CreateTexture({kTextureSize, kTextureSize, PixelFormat::RGBA_8888, 0}, 0);
        mTexture->SetLevelData(0, kLevelWritten);
        mMaterial = Counted<Material>(new Material());
        Material::Layer layer;
        layer.mState.mBlendMode = kBlendAlphaBlend;
        layer.mState.mCullMode = 0;
        layer.mState.mTexture = mTexture;
        layer.mState.mTextured = 1;
        mMaterial->InsertLayer(0, layer);
        // Called after the layer is inserted, so that the summary takes it into account.
        mMaterial->UpdateLayerSummary();
    }

    // Makes a continuous fountain with one emitter and three modifiers: physics, colour and size.
    // The general flag changes just the sort mode, so both variants emit under the same settings.
    Counted<ParticleSystemResource> MakeSystem(bool general)
    {
        Counted<ParticleSystemResource> resource(new ParticleSystemResource());
        resource->mSingleShot = false;
        resource->SetMaterial(mMaterial.Get());
        ParticleSettings& settings = resource->GetSettings();
        // Leaves 16 slots above the steady 200, so a step in which births run slightly ahead of
        // deaths does not meet the limit.
        settings.mMaxParticles = kParticlesPerSystem + 16;
        settings.mLife = {kLife, 0.0f};
        settings.mVelocity = {3.0f, 0.5f};
        settings.mSize = {0.3f, 0.1f};
        if (general)
        {
            resource->mPerParticleSortMode = ParticleSystemResource::kParticleSortBackToFront;
        }
        Counted<ParticleEmitter> emitter(new ParticleEmitter());
        ParticleEmitterSettings& emission = emitter->GetSettings();
        // 200 / 2 = 100 particles a second; with a life of 2 seconds this settles at 200 alive.
        emission.mParticleRate = {float(kParticlesPerSystem) / kLife, 0.0f};
        emission.mOffAxis = {0.0f, 20.0f};
        // No initial burst: the count climbs from zero, which is what the warm-up waits for.
        emission.mNumberOfStartParticles = 0;
        emission.mLength = 0.5f;
        emission.mWidth = 0.5f;
        emission.mHeight = 0.1f;
        resource->AddEmitter(emitter.Get());
        Counted<ParticleModifierPhysics> physics(new ParticleModifierPhysics());
        physics->mGravity = Vector3(0.0f, 0.0f, -2.0f);
        physics->mFriction = 0.1f;
        resource->AddModifier(physics.Get());
        Counted<ParticleModifierColor> colour(new ParticleModifierColor());
        // The keys run from a bright opaque colour to a dark one with alpha 0, so particles fade
        // out instead of vanishing at the end of their life.
        const Colour keys[ParticleModifierColor::kKeys] = {Colour(255, 240, 200, 255), Colour(255, 160, 40, 220),
                                                           Colour(200, 60, 20, 160), Colour(90, 90, 90, 90),
                                                           Colour(40, 40, 40, 0)};
        for (int k = 0; k < ParticleModifierColor::kKeys; ++k)
        {
            colour->mColors[k] = keys[k];
        }
        resource->AddModifier(colour.Get());
        Counted<ParticleModifierSize> size(new ParticleModifierSize());
        (void)size->mCurve.SetPoint(0, 0, 0.0f, 0.5f); // a point of the curve: always accepted
        (void)size->mCurve.SetPoint(0, 7, 1.0f, 2.0f);
        resource->AddModifier(size.Get());
        // Comes after the last AddModifier, so the preparation covers all three modifiers.
        resource->PrepareModifiers();
        return resource;
    }

    ObjectDatabase* mDatabase = nullptr;
    // A copy of the whole context as it was before this level, not just of its database pointer.
    GlobalContext mSaved;
    BenchCamera mCamera;
    CameraViewService* mPreviousCamera = nullptr;
    // Owned by the level as a plain pointer and deleted in the destructor.
    HwTexture* mTexture = nullptr;
    Counted<Material> mMaterial;
    Array<Counted<ParticleSystemResource>> mResources;
    // Plain pointers for drawing and counting; the objects themselves are removed through the
    // database.
    Array<ParticleSystemInstance*> mInstances;
    ParticleSystemManager* mManager = nullptr;
    RenderView mView;
};

// The manager's step of every system: emission, the modifier passes, ageing and bounds.
void BM_Simulate(benchmark::State& state)
{
    // Needs no frame or display list. Construction, with its warm-up, lies before the loop and is
    // not timed.
    ParticleLevel level;
    for (auto _ : state)
    {
        level.Step();
    }
    state.counters["particles"] = double(level.CountParticles());
}
BENCHMARK(BM_Simulate)->Unit(benchmark::kMillisecond);

// The step and the frame's display list, built on this thread; the list is sent and drawn outside the timing.
void BM_SimulateAndBuildList(benchmark::State& state)
{
    HwRenderer* renderer = StartRenderer();
    ParticleLevel level;
    // One frame is drawn before the loop, so work done just on the first draw stays out of the
    // figure.
    renderer->BeginFrame();
    level.Draw(renderer);
    SendAndDraw(renderer);
    double listBytes = 0.0;
    for (auto _ : state)
    {
        level.Step();
        renderer->BeginFrame();
        renderer->Clear(1, 0xFF000000, 1, 1.0f);
        level.Draw(renderer);
        // Read before the frame is ended, while the builder still describes this list. The counter
        // reports the last iteration's size, not an average.
        listBytes = double(HwRenderer::GetFrameBuilder().GetBytesWritten());
        state.PauseTiming();
        // Drawing uses 16 threads to shorten the untimed part, and the count returns to 1 before
        // the clock resumes, so the step and the build are timed with the rasterizer at one
        // thread.
        GraphicsPath::Get().GetGs().SetThreadCount(kGsThreads);
        SendAndDraw(renderer);
        GraphicsPath::Get().GetGs().SetThreadCount(1);
        state.ResumeTiming();
    }
    state.counters["particles"] = double(level.CountParticles());
    state.counters["list_bytes"] = listBytes;
}
BENCHMARK(BM_SimulateAndBuildList)->Unit(benchmark::kMillisecond);

// Whole frames: stepped, built, sent, run through VIF1 and the VU1 modules and rasterized on 16 GS threads.
void BM_WholeFrameThroughGraphicsPath(benchmark::State& state)
{
    HwRenderer* renderer = StartRenderer();
    ParticleLevel level;
    Gs& gs = GraphicsPath::Get().GetGs();
    // Set once outside the loop, because here the drawing is part of what is timed.
    gs.SetThreadCount(kGsThreads);
    for (auto _ : state)
    {
        level.Step();
        renderer->BeginFrame();
        renderer->Clear(1, 0xFF000000, 1, 1.0f);
        level.Draw(renderer);
        SendAndDraw(renderer);
    }
    // Back to one thread, the count the list-building benchmarks time under.
    gs.SetThreadCount(1);
    state.counters["particles"] = double(level.CountParticles());
}
BENCHMARK(BM_WholeFrameThroughGraphicsPath)->Unit(benchmark::kMillisecond);

// The default post-process preset with a grain texture, settled, over one full view: the display-list build of its
// passes on this thread (glow, grading, previous-frame blend, grain), the frame sent and drawn outside the timing.
class PostProcessView
{
public:
    PostProcessView()
    {
        RegisterEffects();
        mGrain = Counted<Texture>(new Texture());
        MakeCheckerTexture(mGrain.Get(), Colour(255, 255, 255, 255), Colour(0, 0, 0, 0));
        mPreset = Counted<PostProcessPreset>(new PostProcessPreset());
        mPreset->mTexture = mGrain;
        // The preset is applied with a blend time of zero, after its texture has been set.
        mState.SetPreset(mPreset.Get(), 0.0f);
        MsgUpdate message;
        message.mDelta = 10.0f;
        // 40 updates of 10 seconds make 400 simulated seconds, enough for the values to settle, so
        // each timed Draw works from the same output.
        for (int i = 0; i < 40; ++i)
        {
            mState.Update(message);
        }
    }

    Counted<Texture> mGrain;
    Counted<PostProcessPreset> mPreset;
    PostProcessState mState;
};

void BM_PostProcessBuildList(benchmark::State& state)
{
    HwRenderer* renderer = StartRenderer();
    PostProcessView view;
    for (auto _ : state)
    {
        state.PauseTiming();
        renderer->BeginFrame();
        renderer->Clear(1, 0xFF404040, 1, 1.0f);
        state.ResumeTiming();
        // The one timed call: opening and clearing the frame happen while the clock is stopped.
        view.mState.Draw();
        state.PauseTiming();
        GraphicsPath::Get().GetGs().SetThreadCount(kGsThreads);
        SendAndDraw(renderer);
        GraphicsPath::Get().GetGs().SetThreadCount(1);
        state.ResumeTiming();
    }
}
// The iteration count is fixed. Each iteration also draws an untimed frame, so a count chosen from
// the few timed microseconds could make the run very long.
BENCHMARK(BM_PostProcessBuildList)->Iterations(100)->Unit(benchmark::kMicrosecond);

// The same frame through the graphics path on 16 GS threads, and the cleared frame alone: the passes cost the
// difference.
void BM_PostProcessThroughGraphicsPath(benchmark::State& state)
{
    HwRenderer* renderer = StartRenderer();
    PostProcessView view;
    Gs& gs = GraphicsPath::Get().GetGs();
    gs.SetThreadCount(kGsThreads);
    // Argument 0 gives the cleared frame alone, 1 the frame with the passes.
    const bool passes = state.range(0) != 0;
    for (auto _ : state)
    {
        renderer->BeginFrame();
        renderer->Clear(1, 0xFF404040, 1, 1.0f);
        if (passes)
        {
            view.mState.Draw();
        }
        SendAndDraw(renderer);
    }
    gs.SetThreadCount(1);
}
BENCHMARK(BM_PostProcessThroughGraphicsPath)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The passes of the same frame one at a time, on 16 GS threads: 0 the glow of the frame's alpha, 1 the colour
// grading, 2 the previous frame's blend, 3 the whole draw without its grain, 4 the whole draw. Each pass costs its
// figure less the cleared frame's (BM_PostProcessThroughGraphicsPath/0); the grain costs 4 less 3.
void BM_PostProcessPassThroughGraphicsPath(benchmark::State& state)
{
    HwRenderer* renderer = StartRenderer();
    PostProcessView view;
    PostProcessView noGrain;
    // Each view makes its own preset, so this leaves the other view's grain alone. The preset is
    // then set again and the state settled anew, as it had already settled with the grain on.
    noGrain.mPreset->mNoise = 0.0f;
    noGrain.mState.SetPreset(noGrain.mPreset.Get(), 0.0f);
    MsgUpdate settle;
    settle.mDelta = 10.0f;
    for (int i = 0; i < 40; ++i)
    {
        noGrain.mState.Update(settle);
    }
    // A reference into the view's state. The view is not updated after this, so the values stay
    // the same throughout the loop.
    const PostProcessValues& output = view.mState.GetOutput();
    ScreenEffectSettings grading;
    grading.mContrast = output.mContrast;
    grading.mBrightness = output.mBrightness;
    grading.mIntensity = output.mMixFactor;
    // Copies the colour channel by channel, since the state and the screen pass use different
    // types for it.
    const auto toScreen = [](const PostProcessColour& c) {
        return ScreenEffectColour{c.mRed, c.mGreen, c.mBlue, c.mAlpha};
    };
    grading.mDark = toScreen(output.mShadowColour);
    grading.mMiddle = toScreen(output.mMidtoneColour);
    grading.mBright = toScreen(output.mHighlightColour);
    Gs& gs = GraphicsPath::Get().GetGs();
    gs.SetThreadCount(kGsThreads);
    const int64_t pass = state.range(0);
    for (auto _ : state)
    {
        renderer->BeginFrame();
        renderer->Clear(1, 0xFF404040, 1, 1.0f);
        switch (pass)
        {
            case 0:
                ScreenPass::DrawGlow(ScreenPass::GetFrameBuffer(2));
                break;
            case 1:
                ScreenPass::DrawScreenEffect(grading);
                break;
            case 2:
                ScreenPass::BlendFrameBuffers(output.mMotionBlur);
                break;
            case 3:
                noGrain.mState.Draw();
                break;
            // Takes argument 4, the last of the five that DenseRange(0, 4) produces, as its upper
            // end is included.
            default:
                view.mState.Draw();
                break;
        }
        SendAndDraw(renderer);
    }
    gs.SetThreadCount(1);
}
BENCHMARK(BM_PostProcessPassThroughGraphicsPath)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// 20 coronas without collision in front of the camera, drawn into one view: the CPU side (fade, square, the
// material's display list), the frame sent and drawn outside the timing.
void BM_CoronasPerView(benchmark::State& state)
{
    HwRenderer* renderer = StartRenderer();
    RegisterEffects();
    SetRandomSeed(kSeed);
    ObjectDatabase* database = ClassRegistry::CreateObjectDatabase();
    const GlobalContext saved = gGlobalContext;
    gGlobalContext.mDatabase = database;
    // With no collision interface and mCollision off on each corona, the figure holds no
    // visibility tests against the level.
    gGlobalContext.mCollisionInterface = nullptr;
    std::vector<Counted<Corona>> coronas;
    for (int i = 0; i < 20; ++i)
    {
        SendCreateCallback create(database);
        Counted<Corona> corona(RttiCast<Corona>(ClassRegistry::CreateObjectByName(String("Corona"), create)));
        corona->mCollision = false;
        // Five columns 2 apart (x from -4 to 4) in four rows 1 apart (y from 10 to 13). Corona 7
        // stands at x = 0, y = 11.
        corona->SetTranslation(float(i % 5) * 2.0f - 4.0f, 10.0f + float(i / 5), 0.0f);
        MsgInit init(nullptr, database);
        // Initialised after the collision flag and the position are set, so OnInit sees the final
        // values.
        corona->OnInit(init);
        coronas.push_back(corona);
    }
    RenderView view;
    view.mEyePosition = Vector3(0, 0, 0);
    view.mDepthAxis = Vector3(0, 1, 0);
    view.mTimeStep = kFrameStep;
    for (auto _ : state)
    {
        state.PauseTiming();
        renderer->BeginFrame();
        renderer->Clear(1, 0xFF000000, 1, 1.0f);
        state.ResumeTiming();
        for (Counted<Corona>& corona : coronas)
        {
            corona->Draw(&view);
        }
        state.PauseTiming();
        SendAndDraw(renderer);
        state.ResumeTiming();
    }
    // The references held here are released before the database removes its objects and is
    // deleted; the context is restored last.
    coronas.clear();
    database->RemoveAllObjects();
    delete database;
    gGlobalContext.Assign(saved);
}
BENCHMARK(BM_CoronasPerView)->Unit(benchmark::kMicrosecond);

} // namespace
