// The renderer's frame cost: the display-list build of an empty frame and of a frame of 1,000 small draws (each a
// sprite sent through the direct-kick program), alone and with the graphics path running the list; and a frame of
// 1,000 lit 100-vertex triangle strips drawn from a vertex array (two batches each), its list built on the main
// thread alone and the whole frame with the GS rasterizing on 16 threads; a frame of 500 textured quads drawn with a
// two-layer material (alpha blend over write), built alone and through the graphics path. Texture uploads: a frame's
// worth of textures made resident again (the heaps invalidated first), as list building alone and through the
// graphics path, in bytes of texels per second. Styled text: a paragraph of 2,000 glyphs in three styles, parsed,
// wrapped and drawn with the built-in font every frame (the list built alone). A scene of 200 static mesh placements
// (100 textured triangles each, a two-layer material) drawn by one multi-instance object at 640 x 448: its list built
// alone and the whole frame, the mesh a console mesh of packed chains (argument 1) or, for comparison, a vertex array
// drawn through the material (argument 0).

#include "base/image/PixelFormat.h"
#include "base/math/Box.h"
#include "base/system/Heap.h"
#include "host/gs/GraphicsPath.h"
#include "host/gs/GsRasterizer.h"
#include "host/system/HostSystem.h"
#include "mesh/drawable/RenderView.h"
#include "mesh/static/ConsoleStaticMeshSource.h"
#include "mesh/static/RegularStaticMeshResourcePS2.h"
#include "mesh/static/StaticMesh.h"
#include "mesh/static/StaticMeshResource.h"
#include "render/core/DisplayListBuilder.h"
#include "render/core/GsMemory.h"
#include "render/core/HwLayer.h"
#include "render/core/HwRenderer.h"
#include "render/core/HwTexture.h"
#include "render/core/MicroprogramCache.h"
#include "render/core/VuConstantBlock.h"
#include "render/material/Material.h"
#include "render/material/MaterialPrimitiveInfo.h"
#include "render/text/Font.h"
#include "render/text/StyledText.h"
#include "render/text/StyledTextParser.h"
#include "render/text/Typeface.h"
#include "render/vertex/PrimitiveBatch.h"
#include "render/vertex/VertexArray.h"
#include "tools/meshpack/StaticMeshPacker.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr int kDraws = 1000;
constexpr int kWidth = 512;
constexpr int kHeight = 448;
constexpr uint32_t kListBytes = 786432;
// The strip frame: 1,000 draws of about 3.5 KB each in the list.
constexpr int kStripDraws = 1000;
constexpr int kStripVertices = 100;
constexpr uint32_t kStripListBytes = 5 * 1024 * 1024;
constexpr int kGsThreads = 16;
// The list-building cases send and draw every frame outside the timed part: a fixed count keeps their run short. The
// tests' smoke run (DROVMARK_BENCH_SMOKE set) only shows that they run, so it takes a few frames: a fixed count
// ignores --benchmark_min_time, and 300 rasterized strip frames alone take over a minute on a busy machine.
int BuildIterations()
{
    return std::getenv("DROVMARK_BENCH_SMOKE") != nullptr ? 3 : 300;
}

// A 16 x 16 sprite at (x, y): GIF tag with PRIM, RGBAQ and two XYZ2 (A+D).
struct alignas(16) SpritePacket
{
    uint64_t mWords[10];
};

SpritePacket MakeSprite(int index)
{
    uint64_t x = uint64_t(((4096 - kWidth) / 2 + (index * 16) % kWidth) * 16);
    uint64_t y = uint64_t(((4096 - kHeight) / 2 + (index * 16 / kWidth * 16) % kHeight) * 16);
    SpritePacket packet = {{4 | uint64_t(0x8000) | uint64_t(1) << 60, 0xE, 6, 0x00, uint64_t(0x80000000) | index, 0x01,
                            x | y << 16, 0x05, (x + 256) | (y + 256) << 16, 0x05}};
    return packet;
}

HwRenderer* StartRenderer(uint32_t listBytes = kListBytes, int width = kWidth)
{
    static HwRenderer* renderer = nullptr;
    static uint32_t started = 0;
    static int startedWidth = 0;
    if (renderer && (started != listBytes || startedWidth != width))
    {
        renderer->Shutdown();
        MicroprogramCache::Reset();
        GraphicsPath::Get().Reset();
        renderer = nullptr;
    }
    if (!renderer)
    {
        started = listBytes;
        startedWidth = width;
        HostSetTimeMode(HostTimeMode::Virtual);
        renderer = HwRenderer::Create();
        DisplaySettings settings;
        settings.mWidth = width;
        settings.mHeight = kHeight;
        settings.mColourBits = 32;
        settings.mDepthBits = 24;
        settings.mVideoMode = 1;
        settings.mDisplayListSize = listBytes;
        settings.mMicroprogramBudget = 262144;
        // Every figure after this would time a renderer that is not there.
        if (renderer->Init(settings) != 1)
        {
            std::fprintf(stderr, "bench_render: the renderer did not start\n");
            std::exit(1);
        }
    }
    return renderer;
}

// Ends the frame and waits until the GS has drawn it: the list sent and run, then what the GS queued rasterized, as
// the display does before it shows the frame. The GS draws on demand, so the list's end alone is not the picture.
void SendAndDraw(HwRenderer* renderer)
{
    FrameState& frame = HwRenderer::GetFrameState();
    uint32_t list = frame.mDrawIndex;
    renderer->EndFrame();
    while (frame.mListState[list] != ListState::Free)
    {
        HostPoll();
    }
    GraphicsPath::Get().GetGs().Flush();
}

// The list of a frame in a builder of the benchmark's: head, draws, the GS set-up kick, tail.
void BuildList(DisplayListBuilder& builder, void* list, const SpritePacket* sprites, int draws)
{
    builder.Begin(list, kListBytes);
    builder.OpenTag(kListTagCnt);
    for (int i = 0; i < 16; ++i)
    {
        builder.AppendWord(kVifNop);
    }
    builder.CloseTag();
    for (int i = 0; i < draws; ++i)
    {
        MicroprogramCache::KickProgram(builder, &sprites[i], 5);
    }
    MicroprogramCache::KickProgram(builder, HwRenderer::GetGsSetupPacket(), 10);
    builder.OpenTag(kListTagEnd);
    for (int i = 0; i < 67; ++i)
    {
        builder.AppendWord(kVifNop);
    }
    builder.AppendWord(kVifFlush);
    builder.AppendWord(kVifFlusha);
    builder.AppendWord(kVifFlushe);
    builder.CloseTag();
}

void BuildOnly(benchmark::State& state, int draws)
{
    StartRenderer();
    SpritePacket sprites[kDraws];
    for (int i = 0; i < kDraws; ++i)
    {
        sprites[i] = MakeSprite(i);
    }
    void* list = Heap::AllocateAligned(kListBytes, 256);
    DisplayListBuilder builder;
    std::memset(&builder, 0, sizeof(builder));
    for (auto _ : state)
    {
        BuildList(builder, list, sprites, draws);
        benchmark::DoNotOptimize(builder.mWrite);
    }
    Heap::Free(list);
}

void WholeFrame(benchmark::State& state, int draws)
{
    HwRenderer* renderer = StartRenderer();
    SpritePacket sprites[kDraws];
    for (int i = 0; i < kDraws; ++i)
    {
        sprites[i] = MakeSprite(i);
    }
    for (auto _ : state)
    {
        renderer->BeginFrame();
        for (int i = 0; i < draws; ++i)
        {
            MicroprogramCache::KickProgram(&sprites[i], 5);
        }
        SendAndDraw(renderer);
    }
}

// 100 vertices with positions, normals and colours: a strip of 50 columns, one per draw, spread over the screen.
VertexArray* MakeLitStrip(int index)
{
    VertexArray* array = VertexArray::Create(kStripVertices, 0xe0, 2);
    array->Lock(kVertexLockWrite);
    float* positions = reinterpret_cast<float*>(array->GetMappedStream(kVertexStreamPosition));
    float* normals = reinterpret_cast<float*>(array->GetMappedStream(kVertexStreamNormal));
    uint8_t* colours = array->GetMappedStream(kVertexStreamDiffuse);
    float x0 = float(index % 40) * 0.2f - 4.0f;
    float z0 = float(index / 40) * 0.12f - 1.5f;
    for (int v = 0; v < kStripVertices; ++v)
    {
        float position[3] = {x0 + float(v / 2) * 0.004f, 6.0f, z0 + float(v % 2) * 0.1f};
        float normal[3] = {0.0f, -1.0f, 0.0f};
        std::memcpy(positions + 3 * v, position, sizeof(position));
        std::memcpy(normals + 3 * v, normal, sizeof(normal));
        const uint8_t bgra[4] = {uint8_t(index), uint8_t(v * 2), 200, 255};
        std::memcpy(colours + 4 * v, bgra, sizeof(bgra));
    }
    array->Unlock(kVertexLockWrite);
    return array;
}

// A 3D camera, two object lights and a layer lit by the ambient cube and the vertex colour.
void SetLitStripState(HwRenderer* renderer)
{
    renderer->ResetRenderState();
    renderer->SetCamera(kCamera3D);
    Matrix4x4 projection;
    projection.SetPerspectiveFov(60.0f, float(kWidth) / float(kHeight), 0.5f, 100.0f);
    renderer->SetProjectionMatrix(projection);
    renderer->SetViewMatrix(Matrix4x4::Identity);
    renderer->SetClipFlags(0);
    renderer->SetLight(0, HwLightRecord{{1.0f, 0.5f, 0.2f, 1.0f}, Vector3(-2.0f, 5.0f, 0.0f), 5.0f});
    renderer->SetLight(1, HwLightRecord{{0.2f, 0.5f, 1.0f, 1.0f}, Vector3(2.0f, 5.0f, 0.0f), 5.0f});
    const uint32_t ambient[6] = {0xFF404040, 0xFF404040, 0xFF606060, 0xFF202020, 0xFF505050, 0xFF303030};
    const uint8_t lights[] = {0, 1, 255};
    HwRenderer::SetObjectLights(ambient, Box(Vector3(-4, 5, -2), Vector3(4, 7, 2)), lights, true, true);
    HwLayer layer(kBlendWrite, 0, 1, kCompareLessEqual, nullptr, 0, 0, 0);
    layer.mLightingMode = 4;
    renderer->ApplyBlendMode(layer);
}

struct LitStrips
{
    LitStrips()
    {
        for (int i = 0; i < kStripDraws; ++i)
        {
            mArrays[i] = MakeLitStrip(i);
        }
    }
    ~LitStrips()
    {
        for (VertexArray* array : mArrays)
        {
            delete array;
        }
    }
    void Draw(HwRenderer* renderer) const
    {
        for (VertexArray* array : mArrays)
        {
            renderer->DrawArray(kPrimitiveTriangleStrip, array, 0, 0);
        }
    }
    VertexArray* mArrays[kStripDraws];
};

// The strips' list alone: the frame is begun again on the same list each time, never sent. Argument 0 turns the
// batches' shortcuts off (every draw composes its program; vertices go one by one), 1 leaves them on.
// Ends the frame, sent and drawn on 16 GS threads, outside the timed part. A frame begun inside an open one is a
// nested pass that adds to it, so every frame a list-building case begins must end before the next.
void SendUntimed(benchmark::State& state, HwRenderer* renderer)
{
    state.PauseTiming();
    GraphicsPath::Get().GetGs().SetThreadCount(kGsThreads);
    SendAndDraw(renderer);
    GraphicsPath::Get().GetGs().SetThreadCount(1);
    state.ResumeTiming();
}

// Frames of one content, each built (the timed part), then sent and drawn. One frame sent first makes the programs
// resident: the frames built after it only call them.
template <typename DrawFrame>
void BuildFramesOnly(benchmark::State& state, HwRenderer* renderer, const DrawFrame& draw)
{
    renderer->BeginFrame();
    draw();
    renderer->EndFrame();
    renderer->WaitForVSyncs();
    double listBytes = 0.0;
    for (auto _ : state)
    {
        renderer->BeginFrame();
        renderer->Clear(1, 0xFF000000, 1, 1.0f);
        draw();
        benchmark::DoNotOptimize(HwRenderer::GetFrameBuilder().mWrite);
        listBytes = double(HwRenderer::GetFrameBuilder().GetBytesWritten());
        SendUntimed(state, renderer);
    }
    state.counters["list_bytes"] = listBytes;
}

// Whole frames of one content: built, sent, run through VIF1 and the VU1 modules and rasterized on 16 GS threads.
// Beside the time: the feeding thread's busy share (the part of the time it spent other than waiting for the GS's
// rasterizer threads), its time per primitive the GS queued, and the rasterizer threads' busy share (set-up, binning
// and drawing, over the pool's threads and the whole time).
template <typename DrawFrame>
void RunWholeFrames(benchmark::State& state, HwRenderer* renderer, const DrawFrame& draw)
{
    Gs& gs = GraphicsPath::Get().GetGs();
    gs.SetThreadCount(kGsThreads);
    gs.ResetRasterCounts();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        renderer->BeginFrame();
        renderer->Clear(1, 0xFF000000, 1, 1.0f);
        draw();
        SendAndDraw(renderer);
    }
    const double wall = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    const GsRasterCounts counts = gs.GetRasterCounts();
    const double feeding = wall - double(counts.mCallerWaitNanoseconds);
    state.counters["feed_busy"] = feeding / wall;
    state.counters["feed_ns/prim"] = counts.mPrimitives != 0 ? feeding / double(counts.mPrimitives) : 0.0;
    state.counters["raster_busy"] = double(counts.mPoolBusyNanoseconds) / (wall * double(kGsThreads - 1));
    gs.SetThreadCount(1);
}

// The strips' list alone. Argument 0 turns the batches' shortcuts off (every draw composes its program; vertices go
// one by one), 1 leaves them on.
void BM_BuildLitStripFrameList(benchmark::State& state)
{
    HwRenderer* renderer = StartRenderer(kStripListBytes);
    bool shortcuts = state.range(0) != 0;
    bool reuse = SetPrimitiveBatchProgramReuse(shortcuts);
    bool bulk = SetPrimitiveBatchBulkCopy(shortcuts);
    LitStrips strips;
    BuildFramesOnly(state, renderer,
                    [&]
                    {
                        SetLitStripState(renderer);
                        strips.Draw(renderer);
                    });
    SetPrimitiveBatchProgramReuse(reuse);
    SetPrimitiveBatchBulkCopy(bulk);
}

void BM_LitStripFrameThroughGraphicsPath(benchmark::State& state)
{
    HwRenderer* renderer = StartRenderer(kStripListBytes);
    LitStrips strips;
    RunWholeFrames(state, renderer,
                   [&]
                   {
                       SetLitStripState(renderer);
                       strips.Draw(renderer);
                   });
}

// 500 quads of 20 x 16 pixels in screen space, each its own binding, all drawn with one two-layer material whose
// layers sample two 32 x 32 textures.
constexpr int kMaterialDraws = 500;
constexpr int kMaterialColumns = 25;
constexpr int kQuadWidth = 20;
constexpr int kQuadHeight = 16;
constexpr int kTextureSize = 32;
constexpr uint32_t kQuadFormat = 0xa1;

// Two 32 x 32 textures and a material whose layers sample them: alpha blend (alpha 128) over write.
struct TwoLayerMaterial
{
    explicit TwoLayerMaterial(int depthCompare)
    {
        for (HwTexture*& texture : mTextures)
        {
            texture = HwTexture::CreateTexture({kTextureSize, kTextureSize, PixelFormat::RGBA_8888, 0}, 0);
            texture->SetLevelData(0, kLevelWritten);
        }
        for (int i = 0; i < 2; ++i)
        {
            Material::Layer layer;
            layer.mState.mBlendMode = i == 0 ? kBlendWrite : kBlendAlphaBlend;
            layer.mState.mCullMode = 0;
            layer.mState.mDepthCompare = depthCompare;
            layer.mState.mAlphaValue = i == 0 ? 255 : 128;
            layer.mState.mTexture = mTextures[i];
            layer.mState.mTextured = 1;
            mMaterial.InsertLayer(i, layer);
        }
    }
    ~TwoLayerMaterial()
    {
        for (HwTexture* texture : mTextures)
        {
            delete texture;
        }
    }
    TwoLayerMaterial(const TwoLayerMaterial&) = delete;
    TwoLayerMaterial& operator=(const TwoLayerMaterial&) = delete;

    HwTexture* mTextures[2];
    Material mMaterial;
};

struct MaterialQuads
{
    MaterialQuads()
    {
        for (int q = 0; q < kMaterialDraws; ++q)
        {
            float x = float(q % kMaterialColumns * kQuadWidth);
            float y = float(q / kMaterialColumns * kQuadHeight);
            VertexArray* array = VertexArray::Create(4, kQuadFormat, 0);
            array->Lock(kVertexLockWrite);
            float* positions = reinterpret_cast<float*>(array->GetMappedStream(kVertexStreamPosition));
            float* uvs = reinterpret_cast<float*>(array->GetMappedStream(kVertexStreamTexCoord0));
            uint8_t* colours = array->GetMappedStream(kVertexStreamDiffuse);
            for (int v = 0; v < 4; ++v)
            {
                float u = float(v / 2);
                float t = float(v % 2);
                float position[3] = {x + u * kQuadWidth, y + t * kQuadHeight, 0.5f};
                std::memcpy(positions + 3 * v, position, sizeof(position));
                uvs[2 * v] = u;
                uvs[2 * v + 1] = t;
                std::memset(colours + 4 * v, 0xFF, 4);
            }
            array->Unlock(kVertexLockWrite);
            mPrimitives[q].mVertexArray = array;
            mPrimitives[q].mPrimitiveType = kPrimitiveTriangleStrip;
        }
    }
    void Draw()
    {
        for (const MaterialPrimitiveInfo& primitive : mPrimitives)
        {
            mLayers.mMaterial.Draw(primitive, Box(), nullptr, nullptr);
        }
    }
    TwoLayerMaterial mLayers{kCompareAlways};
    MaterialPrimitiveInfo mPrimitives[kMaterialDraws];
};

void BM_BuildMaterialFrameList(benchmark::State& state)
{
    HwRenderer* renderer = StartRenderer(kStripListBytes);
    MaterialQuads quads;
    BuildFramesOnly(state, renderer,
                    [&]
                    {
                        renderer->ResetRenderState();
                        quads.Draw();
                    });
}

void BM_MaterialFrameThroughGraphicsPath(benchmark::State& state)
{
    HwRenderer* renderer = StartRenderer(kStripListBytes);
    MaterialQuads quads;
    RunWholeFrames(state, renderer,
                   [&]
                   {
                       renderer->ResetRenderState();
                       quads.Draw();
                   });
}

// 200 placements of one static mesh, 20 columns by 10 rows 6 units ahead of a 640 x 448 camera; the mesh is a strip
// of 100 textured triangles drawn with a two-layer material (alpha blend over write) on two 32 x 32 textures.
constexpr int kSceneWidth = 640;
constexpr int kScenePlacements = 200;
constexpr int kSceneColumns = 20;
constexpr int kSceneTriangles = 100;
constexpr int kSceneVertices = kSceneTriangles + 2;

// A static mesh of the benchmark's that draws its one primitive through the material path at the record's matrix.
class SceneMesh : public StaticMeshResource
{
public:
    uint32_t GetMemorySize() override { return 0; }
    const Box* GetLocalBounds() override { return &mBounds; }
    void DrawRecord(RenderView*, ::DrawRecord& record) override
    {
        HwRenderer::Get()->SetWorldMatrixScaled(record.mWorldMatrix);
        mMaterial->Draw(mPrimitive, record.mBounds, nullptr, record.mLightInfo);
    }

    Box mBounds = Box(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.3f, 0.0f, 0.3f));
    Material* mMaterial = nullptr;
    MaterialPrimitiveInfo mPrimitive;
};

// The packed record's block size.
constexpr uint32_t kSceneBlockBytes = 0x8000;

struct StaticMeshScene
{
    explicit StaticMeshScene(bool console)
    {
        // A strip zig-zagging along x: 51 columns of two vertices, 0.3 wide and 0.3 high.
        VertexArray* array = VertexArray::Create(kSceneVertices, kQuadFormat, 0);
        array->Lock(kVertexLockWrite);
        float* positions = reinterpret_cast<float*>(array->GetMappedStream(kVertexStreamPosition));
        float* uvs = reinterpret_cast<float*>(array->GetMappedStream(kVertexStreamTexCoord0));
        uint8_t* colours = array->GetMappedStream(kVertexStreamDiffuse);
        for (int v = 0; v < kSceneVertices; ++v)
        {
            float u = float(v / 2) / float(kSceneVertices / 2 - 1);
            float t = float(v % 2);
            float position[3] = {u * 0.3f, 0.0f, t * 0.3f};
            std::memcpy(positions + 3 * v, position, sizeof(position));
            uvs[2 * v] = u;
            uvs[2 * v + 1] = t;
            std::memset(colours + 4 * v, 0xFF, 4);
        }
        array->Unlock(kVertexLockWrite);
        mMesh->mPrimitive.mVertexArray = array;
        mMesh->mPrimitive.mPrimitiveType = kPrimitiveTriangleStrip;
        mMesh->mMaterial = &mLayers.mMaterial;
        StaticMeshResource* mesh = mMesh;
        if (console)
        {
            mesh = MakeConsoleMesh(positions, uvs);
        }
        mObject->SetResource(mesh, 0);
        for (int i = 0; i < kScenePlacements; ++i)
        {
            StaticMeshResource::Instance instance;
            instance.mWorldMatrix = Matrix4x4::Identity;
            instance.mWorldMatrix.SetTranslation(
                Vector3(float(i % kSceneColumns) * 0.34f - 3.4f, 6.0f, float(i / kSceneColumns) * 0.34f - 1.7f));
            instance.mColor = 0xFFFFFFFF;
            mObject->GetInstances().Add(instance);
        }
    }
    ~StaticMeshScene() { mObject->Release(); }
    void Draw(HwRenderer* renderer)
    {
        renderer->ResetRenderState();
        renderer->SetCamera(kCamera3D);
        Matrix4x4 projection;
        projection.SetPerspectiveFov(60.0f, float(kSceneWidth) / float(kHeight), 0.5f, 100.0f);
        renderer->SetProjectionMatrix(projection);
        renderer->SetViewMatrix(Matrix4x4::Identity);
        mObject->Draw(&mView);
    }

    // The placements the last draw found inside the view.
    double CountVisible()
    {
        int visible = 0;
        for (const StaticMeshResource::Instance& instance : mObject->GetInstances())
        {
            visible += int32_t(instance.mClipFlags) != kVuClipWordCulled ? 1 : 0;
        }
        return double(visible);
    }

    TwoLayerMaterial mLayers{kCompareLessEqual};
    SceneMesh* mMesh = new SceneMesh();
    MultiStaticMeshInstance* mObject = MakeObject();
    RenderView mView;
    std::vector<uint8_t> mRecord;

private:
    // The strip's triangles packed as meshpack packs them, loaded as a cached console mesh drawn with the material.
    StaticMeshResource* MakeConsoleMesh(const float* positions, const float* uvs)
    {
        std::vector<PackTriangle> triangles;
        for (int t = 0; t < kSceneTriangles; ++t)
        {
            PackTriangle triangle;
            for (int c = 0; c < 3; ++c)
            {
                // The strip's facing: its odd triangles turn the other way round their first two corners.
                const int v = t % 2 != 0 && c < 2 ? t + 1 - c : t + c;
                triangle.mCorners[c] = {positions[3 * v], positions[3 * v + 1], positions[3 * v + 2]};
                triangle.mUvs[c] = {uvs[2 * v], uvs[2 * v + 1]};
            }
            triangles.push_back(triangle);
        }
        mRecord = WriteStaticMeshRecord(PackStaticMesh(triangles), kSceneBlockBytes, false).mRecord;
        auto* mesh = new RegularStaticMeshResourcePS2();
        ConsoleStaticMeshByteSource source(mRecord.data(), mRecord.size(), false);
        if (!mesh->GetData().Read(source))
        {
            std::abort();
        }
        // The scene's own reference: the batches' releases never free the member.
        mLayers.mMaterial.AddRef();
        for (StaticMeshBatch* batch : mesh->GetData().GetBatches())
        {
            mLayers.mMaterial.AddRef();
            batch->mMaterial = &mLayers.mMaterial;
        }
        mesh->mBounds = mMesh->mBounds;
        return mesh;
    }

    static MultiStaticMeshInstance* MakeObject()
    {
        auto* object = new MultiStaticMeshInstance();
        object->AddRef();
        return object;
    }
};

void BM_BuildStaticMeshSceneList(benchmark::State& state)
{
    HwRenderer* renderer = StartRenderer(kStripListBytes, kSceneWidth);
    StaticMeshScene scene(state.range(0) != 0);
    BuildFramesOnly(state, renderer, [&] { scene.Draw(renderer); });
    state.counters["visible"] = scene.CountVisible();
}

void BM_StaticMeshSceneThroughGraphicsPath(benchmark::State& state)
{
    HwRenderer* renderer = StartRenderer(kStripListBytes, kSceneWidth);
    StaticMeshScene scene(state.range(0) != 0);
    RunWholeFrames(state, renderer, [&] { scene.Draw(renderer); });
}

// Six 128 x 128 32-bit textures and eight 128 x 128 8-bit ones, each with its level written: 512 KB in 2048 blocks,
// which the texture heap holds together.
struct UploadTextures
{
    static constexpr int kCount = 14;
    static constexpr int kDirect = 6;
    static constexpr int kSide = 128;

    UploadTextures()
    {
        for (int i = 0; i < kCount; ++i)
        {
            int format = i < kDirect ? 5 : 1;
            mTextures.emplace_back(HwTexture::CreateTexture({kSide, kSide, format, 0}, 0));
            HwTexture& texture = *mTextures.back();
            std::memset(texture.GetLevelPixels(0), i * 17, texture.GetLevelBytes(0));
            texture.SetLevelData(0, kLevelWritten);
            mBytes += texture.GetLevelBytes(0);
        }
    }
    // Everything uploaded again: a render target's allocation does the same to the heaps.
    void MakeResident()
    {
        GsMemory::InvalidateTextureHeaps();
        DrawPair pairs[kCount];
        for (int i = 0; i < kCount; ++i)
        {
            pairs[i] = {mTextures[size_t(i)].get(), nullptr};
        }
        benchmark::DoNotOptimize(HwTexture::MakeResident(pairs, kCount));
    }

    std::vector<std::unique_ptr<HwTexture>> mTextures;
    int64_t mBytes = 0;
};

// The upload packets alone (timed), each frame then sent outside the timed part.
void BM_BuildTextureUploadList(benchmark::State& state)
{
    HwRenderer* renderer = StartRenderer();
    UploadTextures textures;
    for (auto _ : state)
    {
        renderer->BeginFrame();
        textures.MakeResident();
        SendUntimed(state, renderer);
    }
    state.SetBytesProcessed(state.iterations() * textures.mBytes);
}

// The uploads sent: DMA references to the texels, VIF1 DIRECT, GIF IMAGE and the GS's host-to-local transfer.
void BM_TextureUploadThroughGraphicsPath(benchmark::State& state)
{
    HwRenderer* renderer = StartRenderer();
    UploadTextures textures;
    for (auto _ : state)
    {
        renderer->BeginFrame();
        textures.MakeResident();
        SendAndDraw(renderer);
    }
    state.SetBytesProcessed(state.iterations() * textures.mBytes);
}

void BM_BuildEmptyFrameList(benchmark::State& state)
{
    BuildOnly(state, 0);
}
void BM_BuildThousandDrawFrameList(benchmark::State& state)
{
    BuildOnly(state, kDraws);
}
void BM_EmptyFrameThroughGraphicsPath(benchmark::State& state)
{
    WholeFrame(state, 0);
}
void BM_ThousandDrawFrameThroughGraphicsPath(benchmark::State& state)
{
    WholeFrame(state, kDraws);
}
} // namespace

// 2,000 glyphs of styled text, laid out (parsed and wrapped at 480 pixels) and drawn each frame, its 35 lines at
// three quarters of their height so that all of them fall inside the viewport.
constexpr int kTextGlyphs = 2000;
constexpr float kTextWrapWidth = 480.0f;

void BM_BuildStyledTextFrameList(benchmark::State& state)
{
    HwRenderer* renderer = StartRenderer(kStripListBytes);
    Font* font = new Font();
    font->AddRef();
    if (!font->LoadBuiltIn())
    {
        // The timed loop then runs no iteration; the set-up is still taken down below.
        state.SkipWithError("the built-in font did not load");
    }
    Typeface* typeface = new Typeface();
    typeface->AddRef();
    const uint32_t colours[] = {0xFFFFFFFFu, 0xFFFF8040u, 0xFF40C0FFu};
    const char* names[] = {"plain", "warm", "cold"};
    for (int i = 0; i < 3; ++i)
    {
        TypefaceStyle* style = new TypefaceStyle();
        style->SetName(names[i]);
        style->SetFont(font);
        style->mColour = Colour(colours[i]);
        style->mShadowColour = Colour(0u);
        typeface->AddStyle(style);
    }
    // Words of 4 to 9 letters, every fifth in another style: 2,000 glyphs besides the spaces.
    String markup;
    int glyphs = 0;
    for (int word = 0; glyphs < kTextGlyphs; ++word)
    {
        int letters = std::min(4 + word % 6, kTextGlyphs - glyphs);
        const char* style = word % 5 == 3 ? names[1 + word % 2] : nullptr;
        if (style)
        {
            markup.AppendFormat("<%s>", style);
        }
        for (int i = 0; i < letters; ++i)
        {
            markup += char('a' + (word + i) % 26);
        }
        if (style)
        {
            markup.AppendFormat("</%s>", style);
        }
        markup += ' ';
        glyphs += letters;
    }
    StyledTextParser parser;
    BuildFramesOnly(
        state, renderer,
        [&]
        {
            renderer->ResetRenderState();
            parser.Parse(markup, typeface, "plain", kTextWrapWidth);
            StyledText::Render(parser.GetResult(), {16.0f, 16.0f, 496.0f, 432.0f}, Colour(0xFFFFFFFFu), 0.75f, 1.0f);
        });
    state.counters["lines"] = double(parser.GetResult().mLines.GetCount());
    typeface->Release();
    font->Release();
}

BENCHMARK(BM_BuildEmptyFrameList);
BENCHMARK(BM_BuildThousandDrawFrameList);
BENCHMARK(BM_EmptyFrameThroughGraphicsPath)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ThousandDrawFrameThroughGraphicsPath)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildLitStripFrameList)->Arg(0)->Arg(1)->Iterations(BuildIterations())->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LitStripFrameThroughGraphicsPath)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildMaterialFrameList)->Iterations(BuildIterations())->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MaterialFrameThroughGraphicsPath)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildStaticMeshSceneList)->Arg(0)->Arg(1)->Iterations(BuildIterations())->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StaticMeshSceneThroughGraphicsPath)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildTextureUploadList)->Iterations(BuildIterations())->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextureUploadThroughGraphicsPath)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildStyledTextFrameList)->Iterations(BuildIterations())->Unit(benchmark::kMicrosecond);
