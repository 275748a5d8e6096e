#include "base/math/ViewFrustum.h"
#include "core/object/GlobalContext.h"
#include "host/gs/GraphicsPath.h"
#include "host/system/HostSystem.h"
#include "lighting/Light.h"
#include "lighting/LightingManager.h"
#include "lighting/visibility/VisibilitySystem.h"
#include "mesh/drawable/DrawableObject.h"
#include "mesh/drawable/RenderView.h"
#include "render/RenderLibrary.h"
#include "render/core/HwRenderer.h"
#include "render/material/DrawableRenderState.h"
#include "render/material/Material.h"
#include "render/material/MaterialPrimitiveInfo.h"
#include "render/vertex/PrimitiveBatch.h"
#include "render/vertex/VertexArray.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// A frame through the whole graphics path at 512 x 448: a floor and four boxes under a spot light. With shadows the
// lighting manager takes four shadow projectors, each drawing its box from the light into its 64 x 64 target inside
// the frame, and the floor draws with the four projector passes; without, the same frame has no shadow light. The
// argument is the GS's thread count. As the machine's load moves absolute times, the frame with shadows also gives
// its ratio to the frame without them, both measured in the same run (x_without; the target is 1.5). A frame ends
// when the GS has drawn it.
namespace
{

constexpr int kWidth = 512;
constexpr int kHeight = 448;
constexpr uint32_t kListBytes = 1024 * 1024;
constexpr int kCasters = 4;
constexpr uint32_t kPositionColour = 0xa0;

struct Vertex
{
    Vector3 mPosition;
    uint8_t mBgra[4];
};

// Copies the vertices into separate position and colour streams; the caller owns the array.
// Strides are 12 and 4 bytes, so vertex 2 has its position at byte 24 and its colour at byte 8.
// The mapped pointers are used only between the lock and the unlock.
VertexArray* MakeTriangles(const std::vector<Vertex>& vertices)
{
    VertexArray* array = VertexArray::Create(int32_t(vertices.size()), kPositionColour, 2);
    array->Lock(kVertexLockWrite);
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        std::memcpy(array->GetMappedStream(kVertexStreamPosition) + 12 * i, &vertices[i].mPosition.x, 12);
        std::memcpy(array->GetMappedStream(kVertexStreamDiffuse) + 4 * i, vertices[i].mBgra, 4);
    }
    array->Unlock(kVertexLockWrite);
    return array;
}

// The corners must go round the edge in order, because the quad is split along a to c into the
// triangles a b c and a c d. Each call adds six vertices.
void AddQuad(std::vector<Vertex>& out, const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d)
{
    for (const Vector3& p : {a, b, c, a, c, d})
    {
        out.push_back({p, {200, 200, 200, 255}});
    }
}

// The four side faces and the top of a box.
std::vector<Vertex> BoxFaces(const Vector3& lo, const Vector3& hi)
{
    // Five faces give 30 vertices; the underside is left out, as the boxes stand on the floor. The
    // two y faces are wound alike, so one is turned outwards and the other inwards: a material
    // that dropped back faces would lose some of them.
    std::vector<Vertex> out;
    AddQuad(out, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z});
    AddQuad(out, {lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z});
    AddQuad(out, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z});
    AddQuad(out, {lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {lo.x, lo.y, hi.z});
    AddQuad(out, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z});
    return out;
}

// Keeps references to the material and manager and a borrowed vertex array, so all three must
// outlive the drawable.
class MeshDrawable : public DrawableObject
{
public:
    MeshDrawable(const Box& bounds, VertexArray* triangles, Material& material, LightingManager& manager)
        : mBounds(bounds), mMaterial(material), mManager(manager)
    {
        // The caller owns the array.
        mPrimitive.mVertexArray = triangles;
        mPrimitive.mVertexArrayBorrowed = 1;
        mPrimitive.mPrimitiveType = kPrimitiveTriangleList;
        mPrimitive.SetRange(-1, 0);
        // Both flags start on; ShadowFrame turns casting off again for the floor.
        mState.SetReceivesDynamicShadows(true);
        mState.SetCastDynamicShadows(true);
    }

    // The projector table and light info are read at the moment of drawing, so LightDrawable must
    // have run for this drawable first.
    void Draw(RenderView*) override
    {
        HwRenderer* renderer = HwRenderer::Get();
        // The vertices are already in world space, so no world transform is wanted.
        renderer->SetWorldMatrixScaled(Matrix4x4::Identity);
        renderer->SetObjectBounds(mBounds);
        const ProjectorTable table = mManager.GetProjectorTable();
        mMaterial.Draw(mPrimitive, mBounds, &table, &GetLightInfo());
    }
    void GetBounds(Box& bounds) override { bounds.Extend(mBounds); }
    const DrawableRenderState* GetRenderState() const override { return &mState; }
    bool SetRenderState(const DrawableRenderState& state) override
    {
        mState = state;
        return true;
    }

    Box mBounds;
    DrawableRenderState mState;
    Material& mMaterial;
    LightingManager& mManager;
    MaterialPrimitiveInfo mPrimitive;
};

// Holds the scene's drawables as raw pointers and answers just the one query that takes a
// callback. Removal does nothing, so it must not be queried once the drawables are gone.
class ListVisibility : public VisibilitySystem
{
public:
    void Draw(RenderView&, RenderQueue&) override {}
    void Add(DrawableObject* drawable) override { mDrawables.push_back(drawable); }
    void Remove(DrawableObject*) override {}
    void Update(DrawableObject*) override {}
    void QueryVolume(const ConvexVolume&, Array<DrawableObject*>&) override {}
    void QuerySphere(const Sphere&, Array<DrawableObject*>&) override {}
    void QueryBox(const Box&, Array<DrawableObject*>&) override {}
    void QueryBoxCallback(const Box&, Callback callback, void* context) override
    {
        // The box is ignored and every drawable reported, so the caller receives a superset of
        // what lies inside. That is cheap with five drawables.
        for (DrawableObject* drawable : mDrawables)
        {
            callback(context, drawable);
        }
    }

    std::vector<DrawableObject*> mDrawables;
};

// The first call creates and sets up the renderer; later calls return the same one, as its pointer
// is static. Settings changed here therefore apply to all runs in the process.
HwRenderer* StartRenderer()
{
    static HwRenderer* renderer = nullptr;
    if (renderer == nullptr)
    {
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
            std::fprintf(stderr, "bench_lighting: the renderer did not start\n");
            std::exit(1);
        }
        RegisterRender();
    }
    return renderer;
}

// Takes a copy, so sorting leaves the caller's times in order. An even count gives the upper of
// the two middle values: 1, 2, 3, 4 gives 3. No values give 0.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// An odd count has a true middle: the median of 41 frames is the one at index 20.
constexpr int kComparedFrames = 41;

void ShadowFrame(benchmark::State& state, bool shadows)
{
    HwRenderer* renderer = StartRenderer();
    // The renderer is shared between runs, so the thread count is set anew each time from the
    // benchmark's argument.
    GraphicsPath::Get().GetGs().SetThreadCount(int(state.range(0)));
    ListVisibility visibility;
    VisibilitySystem* saved = gGlobalContext.mVisibilitySystem;
    // The context points at a local object from here on. The inner block ends, and with it the
    // manager and drawables, before the saved pointer is put back.
    gGlobalContext.mVisibilitySystem = &visibility;
    {
        Material material;
        Material::Layer layer;
        layer.mState.mCullMode = 0;
        layer.mState.mDepthCompare = kCompareLessEqual;
        material.InsertLayer(0, layer);
        // Declared before the drawables that refer to it, so it is destroyed after them.
        LightingManager manager;

        std::vector<Vertex> floorVertices;
        AddQuad(floorVertices, {-6, 0, 0}, {6, 0, 0}, {6, 12, 0}, {-6, 12, 0});
        std::unique_ptr<VertexArray> floorArray(MakeTriangles(floorVertices));
        MeshDrawable floor(Box(Vector3(-6, 0, -0.01f), Vector3(6, 12, 0.01f)), floorArray.get(), material, manager);
        // The floor only receives shadows, which leaves the four boxes as the casters.
        floor.mState.SetCastDynamicShadows(false);
        visibility.Add(&floor);
        std::vector<std::unique_ptr<VertexArray>> boxArrays;
        std::vector<std::unique_ptr<MeshDrawable>> boxes;
        for (int i = 0; i < kCasters; ++i)
        {
            // The boxes start at x = -4.5, -2, 0.5 and 3 and are 1.2 wide, so there are gaps of
            // 1.3 between them and the last ends at 4.2, well inside the floor's edge at 6.
            const Vector3 lo(-4.5f + 2.5f * float(i), 5.0f, 0.0f);
            const Vector3 hi = lo + Vector3(1.2f, 1.2f, 1.2f);
            boxArrays.emplace_back(MakeTriangles(BoxFaces(lo, hi)));
            boxes.push_back(std::make_unique<MeshDrawable>(Box(lo, hi), boxArrays.back().get(), material, manager));
            visibility.Add(boxes.back().get());
        }
        SpotLight* spot = new SpotLight();
        spot->AddRef();
        spot->SetIntensity(64.0f, 1);
        spot->SetConeAngle(90.0f, 1);
        // This flag is the single difference between the two benchmarks' scenes.
        spot->mCastDynamicShadows = shadows;
        spot->SetLookAt(Vector3(0, 0, -1), Vector3(0, 6, 8), Vector3(0, 1, 0));
        spot->SetVisible(true);
        manager.AddObject(spot);
        spot->Release();

        ViewFrustum eye;
        Vector3 forward(0, 1, -0.5f);
        forward.Normalise();
        // Forward crossed with z gives the sideways axis, and that crossed with forward gives an
        // up at right angles to both: about (0, 0.45, 0.89) here. A view straight along z would
        // make the first product zero.
        Vector3 up = Vector3::Cross(Vector3::Cross(forward, Vector3(0, 0, 1)), forward);
        up.Normalise();
        eye.Set(Vector3(0, -4, 5), forward, up, ViewPerspective, 0.5f, 100.0f, 60.0f, float(kWidth) / kHeight);
        Matrix4x4 projection;
        Matrix4x4 view;
        eye.GetMatrix(projection, ViewProjection);
        eye.GetMatrix(view, ViewOrientation | ViewPosition);
        RenderView renderView;
        renderView.mEyePosition = eye.mPosition;
        renderView.mLightingManager = &manager;

        FrameState& frame = HwRenderer::GetFrameState();
        auto drawFrame = [&]
        {
            renderer->BeginFrame();
            renderer->Clear(1, 0xFF000000, 1, 1.0f);
            renderer->SetViewport({0, 0, kWidth, kHeight});
            // Runs inside the frame because the shadow targets are drawn here, and before the
            // camera and matrices are set, so that the eye's view is the one in force for the
            // floor and boxes.
            manager.AssignLights(&renderView);
            renderer->SetCamera(kCamera3D);
            renderer->SetProjectionMatrix(projection);
            renderer->SetViewMatrix(view);
            manager.LightDrawable(&floor);
            floor.Draw(&renderView);
            for (auto& box : boxes)
            {
                manager.LightDrawable(box.get());
                box->Draw(&renderView);
            }
            // Read before EndFrame, so that the wait below watches the list this frame was
            // recorded in.
            const uint32_t list = frame.mDrawIndex;
            renderer->EndFrame();
            while (frame.mListState[list] != ListState::Free)
            {
                // The host is polled for as long as the list is in use, so it can get on with the
                // work that frees it.
                HostPoll();
            }
            // The frame's pixels are drawn before the next frame, as showing it would have them.
            GraphicsPath::Get().GetGs().Flush();
        };
        // Milliseconds per frame over count frames, each timed alone.
        auto timeFrames = [&](int count)
        {
            // The times come back singly rather than summed, so that the median can be taken.
            std::vector<double> times;
            for (int i = 0; i < count; ++i)
            {
                const auto start = std::chrono::steady_clock::now();
                drawFrame();
                times.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            }
            return times;
        };
        std::vector<double> times;
        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();
            drawFrame();
            times.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        // Both counts are read straight after the measured loop, while they still describe its
        // last frame; the comparison below changes the shadows.
        state.counters["shadows"] = double(manager.GetShadowProjectorsInUse());
        state.counters["projectors"] = double(manager.GetProjectors().GetCount());
        if (shadows)
        {
            // The same frame without the shadow light, after a few frames that let the projectors go.
            spot->mCastDynamicShadows = false;
            (void)timeFrames(3);
            const double without = Median(timeFrames(kComparedFrames));
            // Medians keep a few slow frames from swaying the ratio: 3 ms with shadows against 2
            // ms without gives 1.5.
            const double with = Median(times);
            state.counters["frame_ms"] = with;
            state.counters["without_ms"] = without;
            state.counters["x_without"] = with / without;
        }
        // Waits for the last drawing to finish before the light and the geometry are let go.
        GraphicsPath::Get().GetGs().Flush();
        manager.RemoveAllObjects();
    }
    gGlobalContext.mVisibilitySystem = saved;
}

void BM_FrameWithFourShadows(benchmark::State& state)
{
    ShadowFrame(state, true);
}

void BM_FrameWithoutShadows(benchmark::State& state)
{
    ShadowFrame(state, false);
}

} // namespace

// The arguments are 1 and 16 GS threads. Real time is used because work on other threads would not
// show in the main thread's processor time.
BENCHMARK(BM_FrameWithFourShadows)->Arg(1)->Arg(16)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FrameWithoutShadows)->Arg(1)->Arg(16)->Unit(benchmark::kMicrosecond)->UseRealTime();
