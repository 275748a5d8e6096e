#include "tests/render/vertex/BatchTestSupport.h"

#include "core/world/RendererFrameCounter.h"
#include "render/core/DisplayListBuilder.h"
#include "render/core/MicroprogramCache.h"
#include "render/core/RendererScratchpad.h"
#include "render/core/VuBufferState.h"
#include "render/vertex/IndexArray.h"
#include "tests/support/DmaTrace.h"

#include <array>
#include <memory>
#include <random>
#include <string>

TEST(PrimitiveBatch, TypesCutDrawsByTheirOwnRules)
{
    struct Case
    {
        int32_t mType;
        uint32_t mMaximum;
        PrimitiveTypeRow mRow;
    };
    const Case cases[] = {
        {kPrimitiveLineList, 57, {56, 56, 1, 4}},
        {kPrimitiveLineStrip, 60, {60, 59, 2, 3}},
        {kPrimitiveTriangleList, 56, {54, 54, 3, 6}},
        {kPrimitiveTriangleStrip, 60, {60, 58, 4, 5}},
        {kPrimitiveTriangleFan, 60, {0, 0, 4, 0}},
        {kPrimitiveQuadList, 58, {56, 56, 4, 7}},
        {kPrimitiveQuadStrip, 45, {44, 44, 4, 7}},
        {0, 60, {0, 0, 4, 0}},
        {9, 60, {0, 0, 4, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mType);
        PrimitiveTypeRow row = GetPrimitiveTypeRow(c.mType, c.mMaximum);
        EXPECT_EQ(row.mBatchLimit, c.mRow.mBatchLimit);
        EXPECT_EQ(row.mStep, c.mRow.mStep);
        EXPECT_EQ(row.mInitKind, c.mRow.mInitKind);
        EXPECT_EQ(row.mSelector, c.mRow.mSelector);
    }
    // 226 component quadwords, at most 60 vertices.
    EXPECT_EQ(GetBatchMaximum(3), 60u);
    EXPECT_EQ(GetBatchMaximum(4), 56u);
    EXPECT_EQ(GetBatchMaximum(5), 45u);
    EXPECT_EQ(GetBatchMaximum(0), 60u);
}

TEST_F(BatchTest, LongDrawsOverlapTheirBatchesByTheStep)
{
    struct Case
    {
        int32_t mType;
        int mVertices;
        std::vector<std::vector<int>> mBatches;
    };
    const Case cases[] = {
        {kPrimitiveTriangleStrip, 100, {Range(0, 59), Range(58, 99)}},
        {kPrimitiveLineStrip, 61, {Range(0, 59), Range(59, 60)}},
        {kPrimitiveTriangleList, 10, {Range(0, 9)}},
        {kPrimitiveTriangleList, 130, {Range(0, 59), Range(60, 119), Range(120, 129)}},
        {kPrimitiveLineList, 62, {Range(0, 59), Range(60, 61)}},
        {kPrimitiveTriangleFan, 10, {}},
    };
    StartRenderer();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.mType << ", " << c.mVertices << " vertices");
        std::unique_ptr<VertexArray> array(MakeVertexArray(0xa0, NumberedVertices(c.mVertices)));
        BeginDrawing();
        HwRenderer::Get()->ApplyBlendMode(PlainLayer());
        BatchRecorder recorder;
        HwRenderer::Get()->DrawArray(c.mType, array.get(), 0, 0);
        EndDrawing();
        ASSERT_EQ(recorder.mBatches.size(), c.mBatches.size());
        for (size_t b = 0; b < c.mBatches.size(); ++b)
        {
            EXPECT_EQ(VertexNumbers(recorder.mBatches[b]), c.mBatches[b]) << "batch " << b;
        }
    }
    ExpectCleanRun();
}

namespace
{
// One vertex array of colour and one texture set, with the given colours and coordinates.
VertexArray* MakeTexturedArray(const std::vector<TestVertex>& vertices, const std::vector<std::array<float, 2>>& uv)
{
    VertexArray* array = MakeVertexArray(0xa1, vertices);
    array->Lock(kVertexLockWrite);
    std::memcpy(array->GetMappedStream(kVertexStreamTexCoord0), uv.data(), uv.size() * 8);
    array->Unlock(kVertexLockWrite);
    return array;
}

HwLayer TexturedLayer()
{
    HwLayer layer = PlainLayer();
    layer.mTextured = 1;
    return layer;
}

} // namespace

// The GS reads 128 as full intensity: colours of a textured pass and every alpha are halved on the way.
TEST_F(BatchTest, ColoursBecomeRgbaOnTheGsScale)
{
    StartRenderer();
    std::vector<TestVertex> vertices(3, TestVertex{{0, 0, 0}, {255, 0, 128, 255}});
    std::unique_ptr<VertexArray> array(MakeTexturedArray(vertices, {{0.5f, -0.25f}, {0, 0}, {1, 1}}));
    struct Case
    {
        HwLayer mLayer;
        Qword mDiffuse;
    };
    const Case cases[] = {{PlainLayer(), {{128, 0, 255, 127}}}, {TexturedLayer(), {{64, 0, 127, 127}}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.mLayer.mTextured));
        std::vector<RecordedBatch> batches = DrawAndRecord(c.mLayer, kPrimitiveTriangleStrip, array.get());
        ASSERT_EQ(batches.size(), 1u);
        ASSERT_EQ(batches[0].mComponents[2].size(), 3u);
        EXPECT_EQ(batches[0].mComponents[2][0], c.mDiffuse);
    }
    ExpectCleanRun();
}

namespace
{
// The colours the GS is given by the microprograms (RGBAQ on PATH1).
class RgbaqRecorder : public GifObserver
{
public:
    RgbaqRecorder() { GraphicsPath::Get().GetGif().SetObserver(this); }
    ~RgbaqRecorder() override { GraphicsPath::Get().GetGif().SetObserver(nullptr); }
    void OnGifTag(GifPath, const GifTagInfo&) override {}
    void OnGifRegister(GifPath path, uint32_t address, uint64_t value) override
    {
        constexpr uint32_t kRgbaq = 0x01;
        if (path == GifPath::Path1 && address == kRgbaq)
        {
            mColours.push_back(uint32_t(value));
        }
    }
    void OnGifImage(GifPath, uint32_t) override {}
    void OnGifError(GifPath, const char*) override {}
    std::vector<uint32_t> mColours;
};
} // namespace

// A textured pass that doubles the texture colour (MUL2X) and reads the vertex colour's alpha scales no alpha: the
// vertex colour reaches the GS as it was converted.
TEST_F(BatchTest, TexturedVertexColoursReachTheGsHalved)
{
    StartRenderer();
    std::vector<TestVertex> vertices(3, TestVertex{{10, 10, 0}, {255, 0, 128, 255}});
    vertices[1].mPosition[1] = 50;
    vertices[2].mPosition[0] = 60;
    std::unique_ptr<VertexArray> array(MakeTexturedArray(vertices, {{0, 0}, {0, 1}, {1, 0}}));
    HwLayer layer = TexturedLayer();
    layer.mBlendMode = kBlendMul2x;
    RgbaqRecorder recorder;
    std::vector<RecordedBatch> batches = DrawAndRecord(layer, kPrimitiveTriangleStrip, array.get());
    ASSERT_EQ(batches.size(), 1u);
    ASSERT_EQ(recorder.mColours.size(), 3u);
    for (uint32_t colour : recorder.mColours)
    {
        EXPECT_EQ(colour, 64u | 0u << 8 | 127u << 16 | 127u << 24);
    }
    ExpectCleanRun();
}

// u and v go as 4.12 fixed point in 16 bits each and arrive sign-extended.
TEST_F(BatchTest, TextureCoordinatesGoAsSixteenBitFixedPoint)
{
    StartRenderer();
    std::vector<TestVertex> vertices(3, TestVertex{{0, 0, 0}, {255, 255, 255, 255}});
    std::unique_ptr<VertexArray> array(MakeTexturedArray(vertices, {{0.5f, -0.25f}, {-2.0f, 7.99f}, {1, 1}}));
    std::vector<RecordedBatch> batches = DrawAndRecord(TexturedLayer(), kPrimitiveTriangleStrip, array.get());
    ASSERT_EQ(batches.size(), 1u);
    const std::vector<Qword>& stq = batches[0].mComponents[3];
    ASSERT_EQ(stq.size(), 3u);
    EXPECT_EQ(int32_t(stq[0].w[0]), 2048);
    EXPECT_EQ(int32_t(stq[0].w[1]), -1024);
    EXPECT_EQ(int32_t(stq[1].w[0]), -8192);
    EXPECT_EQ(int32_t(stq[1].w[1]), 32727);
    ExpectCleanRun();
}

// XYZ_OBJ, DIFFUSE and STQ0: 60 vertices a batch, each component n quadwords after the one before.
TEST_F(BatchTest, TheHeaderNamesEachComponentsPlaceAndTheCounts)
{
    StartRenderer();
    std::vector<std::array<float, 2>> uv(70, std::array<float, 2>{0, 0});
    std::unique_ptr<VertexArray> array(MakeTexturedArray(NumberedVertices(70), uv));
    std::vector<RecordedBatch> batches = DrawAndRecord(TexturedLayer(), kPrimitiveTriangleStrip, array.get());
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].mHeader[0], (Qword{{60, 180, 180, 0}}));
    EXPECT_EQ(batches[0].mHeader[1], (Qword{{0x0B5, 0, 0x0F1, 0x12D}}));
    // The second batch: 12 vertices (58-69).
    EXPECT_EQ(batches[1].mHeader[0], (Qword{{12, 36, 36, 0}}));
    EXPECT_EQ(batches[1].mHeader[1], (Qword{{0x0B5, 0, 0x0C1, 0x0CD}}));
    ExpectCleanRun();
}

// Parameters and constants are sent with the first batch, by reference with the second (for the other half) and
// not again: every batch still finds them in its half.
TEST_F(BatchTest, EveryBatchFindsTheParametersAndConstantsInItsHalf)
{
    StartRenderer();
    std::unique_ptr<VertexArray> array(MakeVertexArray(0xa0, NumberedVertices(200)));
    std::vector<RecordedBatch> batches = DrawAndRecord(PlainLayer(), kPrimitiveTriangleStrip, array.get());
    ASSERT_EQ(batches.size(), 4u);
    EXPECT_NE(batches[0].mTops, batches[1].mTops);
    EXPECT_EQ(batches[0].mTops, batches[2].mTops);
    // The render-state parameters (ALPHA of an opaque WRITE first), then DRAW's GIF tag of an untextured pass.
    EXPECT_EQ(batches[0].mParameters[0].w[0] & 0xFFFF, 0x80A8u);
    EXPECT_EQ(batches[0].mParameters[3].w[2], 0xF41Fu);
    for (size_t b = 1; b < batches.size(); ++b)
    {
        SCOPED_TRACE(b);
        EXPECT_EQ(batches[b].mParameters, batches[0].mParameters);
        // The modules rewrite q8.w and q10's clip range while they run; the rest stays as uploaded.
        for (uint32_t q = 0; q < kBatchConstantQwords; ++q)
        {
            if (q != kVuQCamera && q != kVuQClipWord)
            {
                EXPECT_EQ(batches[b].mConstants[q], batches[0].mConstants[q]) << "q" << q;
            }
        }
    }
    ExpectCleanRun();
}

TEST_F(BatchTest, QuadListsExchangeTheLastTwoCornersOfEachQuad)
{
    StartRenderer();
    std::unique_ptr<VertexArray> array(MakeVertexArray(0xa0, NumberedVertices(8)));
    std::vector<RecordedBatch> list = DrawAndRecord(PlainLayer(), kPrimitiveQuadList, array.get());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(VertexNumbers(list[0]), (std::vector<int>{0, 1, 3, 2, 4, 5, 7, 6}));
    std::vector<RecordedBatch> strip = DrawAndRecord(PlainLayer(), kPrimitiveQuadStrip, array.get());
    ASSERT_EQ(strip.size(), 1u);
    EXPECT_EQ(VertexNumbers(strip[0]), Range(0, 7));
    ExpectCleanRun();
}

TEST_F(BatchTest, IndexedDrawsReadTheVerticesTheIndicesName)
{
    StartRenderer();
    std::unique_ptr<VertexArray> array(MakeVertexArray(0xa0, NumberedVertices(6)));
    std::unique_ptr<IndexArray> indices(IndexArray::Create(5, 3));
    const uint16_t values[] = {5, 3, 1, 0, 4};
    std::memcpy(indices->GetIndices(), values, sizeof(values));
    std::vector<RecordedBatch> whole = DrawAndRecord(PlainLayer(), kPrimitiveTriangleStrip, array.get(), indices.get());
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(VertexNumbers(whole[0]), (std::vector<int>{5, 3, 1, 0, 4}));
    std::vector<RecordedBatch> range =
        DrawAndRecord(PlainLayer(), kPrimitiveTriangleStrip, array.get(), indices.get(), 1, 3);
    ASSERT_EQ(range.size(), 1u);
    EXPECT_EQ(VertexNumbers(range[0]), (std::vector<int>{3, 1, 0}));
    ExpectCleanRun();
}

// Lit layers take the ambient cube and world rows along, and the lights when there are any.
TEST_F(BatchTest, LightingModesTakeTheLargerConstantBlock)
{
    StartRenderer();
    std::unique_ptr<VertexArray> array(MakeVertexArray(0xe0, NumberedVertices(3)));
    struct Case
    {
        int32_t mLightingMode;
        bool mLights;
        uint32_t mConstants;
    };
    const Case cases[] = {{0, false, 11}, {1, true, 11}, {2, false, 20}, {4, false, 20},
                          {5, false, 20}, {2, true, 28}, {6, true, 11}};
    HwRenderer* renderer = HwRenderer::Get();
    renderer->SetLight(0, HwLightRecord{{1, 1, 1, 1}, Vector3(0, 0, 0), 10.0f});
    const uint32_t ambient[6] = {};
    const uint8_t lights[] = {0, 255};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mLightingMode << (c.mLights ? " with lights" : ""));
        renderer->BeginFrame();
        renderer->ResetRenderState();
        renderer->ApplyBlendMode(PlainLayer(c.mLightingMode));
        HwRenderer::SetObjectLights(ambient, Box(Vector3(0, 0, 0), Vector3(1, 1, 1)), lights, c.mLights, true);
        renderer->DrawArray(kPrimitiveTriangleStrip, array.get(), 0, 0);
        EXPECT_EQ(GetPrimitiveBatchState().mConstantQwords, c.mConstants);
        renderer->EndFrame();
        SettleFrames();
    }
    ExpectCleanRun();
}

// A program composed elsewhere (a material's passes, which light from the cube) takes the lit constant block even
// right after an unlit array draw, whose composition would otherwise leave its smaller size to the next batches.
TEST_F(BatchTest, AGivenProgramTakesTheLitConstantsAfterAnUnlitDraw)
{
    StartRenderer();
    ModuleList list;
    list.Add(ModuleRef::Make(VuModuleId::Init));
    list.Add(ModuleRef::Make(VuModuleId::InitLegacyTriangleStrip));
    list.Add(ModuleRef::Make(VuModuleId::Draw));
    ComposedProgram* program = MicroprogramCache::FindOrBuild(list, 0, 4, 0);
    ASSERT_NE(program, nullptr);
    std::unique_ptr<VertexArray> array(MakeVertexArray(0xa0, NumberedVertices(3)));
    HwRenderer* renderer = HwRenderer::Get();
    renderer->SetLight(0, HwLightRecord{{1, 1, 1, 1}, Vector3(0, 0, 0), 10.0f});
    const uint32_t ambient[6] = {};
    const uint8_t lights[] = {0, 255};
    for (const bool withLights : {false, true})
    {
        SCOPED_TRACE(withLights ? "with lights" : "without lights");
        renderer->BeginFrame();
        renderer->ResetRenderState();
        renderer->ApplyBlendMode(PlainLayer(0));
        renderer->DrawArray(kPrimitiveTriangleStrip, array.get(), 0, 0);
        ASSERT_EQ(GetPrimitiveBatchState().mConstantQwords, 11u);
        HwRenderer::SetObjectLights(ambient, Box(Vector3(0, 0, 0), Vector3(1, 1, 1)), lights, withLights, true);
        HwLayer layer = PlainLayer();
        ASSERT_TRUE(renderer->PreparePrimitive(kPrimitiveTriangleStrip, 0xa0, &layer, 0, program, nullptr, 0, 0.0f));
        renderer->EmitPrimitiveBatches(kPrimitiveTriangleStrip, array.get(), nullptr, 0, 3);
        EXPECT_EQ(GetPrimitiveBatchState().mConstantQwords, withLights ? 28u : 20u);
        renderer->EndFrame();
        SettleFrames();
    }
    ExpectCleanRun();
}

// A draw stops where the list keeps 51,200 bytes or fewer: with too little room for the first batch nothing is
// written; with room for one batch the rest is dropped. The frame ends normally either way.
TEST_F(BatchTest, DrawsStopWhereTheListRunsShort)
{
    struct Case
    {
        uint32_t mListBytes;
        size_t mBatches;
    };
    // A list's writers keep 1,024 bytes for its end and its head takes 80.
    const Case cases[] = {{51200 + 1024 + 80, 0}, {51200 + 1024 + 80 + 1200, 1}, {51200 + 1024 + 80 + 20000, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mListBytes);
        StartRenderer(c.mListBytes);
        std::unique_ptr<VertexArray> array(MakeVertexArray(0xa0, NumberedVertices(170)));
        uint8_t* before = nullptr;
        BatchRecorder recorder;
        HwRenderer* renderer = HwRenderer::Get();
        renderer->BeginFrame();
        renderer->ResetRenderState();
        renderer->ApplyBlendMode(PlainLayer());
        before = HwRenderer::GetFrameBuilder().mWrite;
        renderer->DrawArray(kPrimitiveTriangleStrip, array.get(), 0, 0);
        if (c.mBatches == 0)
        {
            EXPECT_EQ(HwRenderer::GetFrameBuilder().mWrite, before);
        }
        renderer->EndFrame();
        SettleFrames();
        EXPECT_EQ(recorder.mBatches.size(), c.mBatches);
        ExpectCleanRun();
        // Each case on a renderer and graphics path of its own, as the fixture starts them.
        renderer->Shutdown();
        MicroprogramCache::Reset();
        GraphicsPath::Get().Reset();
        HwRenderer::Create();
        ScratchpadStack::Reset();
    }
}

// Every vertex a draw reads lies inside its arrays: a range or an index outside them, or a component the vertex array
// has no stream for, refuses the draw with one report instead of reading past the data.
TEST_F(BatchTest, DrawsThatWouldReadOutsideTheirArraysAreRefused)
{
    StartRenderer();
    std::unique_ptr<VertexArray> colours(MakeVertexArray(0xa0, NumberedVertices(6)));
    std::unique_ptr<IndexArray> indices(IndexArray::Create(4, 3));
    const uint16_t values[] = {0, 1, 6, 2};
    std::memcpy(indices->GetIndices(), values, sizeof(values));
    struct Case
    {
        const char* mName;
        HwLayer mLayer;
        IndexArray* mIndices;
        int32_t mFirst;
        int32_t mCount;
    };
    const Case cases[] = {
        {"an index past the vertices", PlainLayer(), indices.get(), 0, 4},
        {"a range past the indices", PlainLayer(), indices.get(), 1, 4},
        {"a range past the vertices", PlainLayer(), nullptr, 4, 3},
        {"texture coordinates the array lacks", TexturedLayer(), nullptr, 0, 6},
        {"normals the array lacks", PlainLayer(2), nullptr, 0, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        SystemReportCapture::Clear();
        std::vector<RecordedBatch> batches =
            DrawAndRecord(c.mLayer, kPrimitiveTriangleStrip, colours.get(), c.mIndices, c.mFirst, c.mCount);
        EXPECT_TRUE(batches.empty());
        EXPECT_EQ(SystemReportCapture::Reports().size(), 1u);
    }
    // The first three indices are good.
    SystemReportCapture::Clear();
    EXPECT_EQ(DrawAndRecord(PlainLayer(), kPrimitiveTriangleStrip, colours.get(), indices.get(), 0, 2).size(), 1u);
    ExpectCleanRun();
}

// A set of one float has no v, and sets of three or four floats are read element by element: the coordinates of
// vertex i are those of element i, never bytes of the next element or of the stream after the set.
TEST_F(BatchTest, TextureSetsOfEveryWidthAreReadElementByElement)
{
    StartRenderer();
    struct Case
    {
        uint32_t mDimensionCode;
        uint32_t mFloats;
    };
    for (Case c : {Case{1, 1}, Case{2, 3}, Case{3, 4}, Case{0, 2}})
    {
        SCOPED_TRACE(c.mDimensionCode);
        uint32_t format = 0xa1 | c.mDimensionCode << kVertexFormatDimensionShift;
        std::vector<TestVertex> vertices = NumberedVertices(5);
        VertexArray* made = VertexArray::Create(5, format, 2);
        std::unique_ptr<VertexArray> array(made);
        array->Lock(kVertexLockWrite);
        float* uv = reinterpret_cast<float*>(array->GetMappedStream(kVertexStreamTexCoord0));
        for (uint32_t i = 0; i < 5; ++i)
        {
            std::memcpy(array->GetMappedStream(kVertexStreamPosition) + 12 * i, vertices[i].mPosition, 12);
            for (uint32_t f = 0; f < c.mFloats; ++f)
            {
                uv[i * c.mFloats + f] = f == 0 ? 0.125f * float(i) : (f == 1 ? 1.0f : 9.0f);
            }
        }
        array->Unlock(kVertexLockWrite);
        std::vector<RecordedBatch> batches = DrawAndRecord(TexturedLayer(), kPrimitiveTriangleStrip, array.get());
        ASSERT_EQ(batches.size(), 1u);
        for (uint32_t i = 0; i < 5; ++i)
        {
            EXPECT_EQ(int32_t(batches[0].mComponents[3][i].w[0]), int32_t(512 * i)) << "vertex " << i;
            EXPECT_EQ(int32_t(batches[0].mComponents[3][i].w[1]), c.mFloats > 1 ? 4096 : 0) << "vertex " << i;
        }
    }
    ExpectCleanRun();
}

// The parameter area holds 42 quadwords: a program whose parameters take more is not drawn, and nothing of it is
// written over the batch header and constants that follow the area.
TEST_F(BatchTest, ProgramsWhoseParametersOverflowTheAreaAreNotDrawn)
{
    StartRenderer();
    ModuleList list;
    list.Add(ModuleRef::Make(VuModuleId::Init));
    list.Add(ModuleRef::Make(VuModuleId::InitLegacyTriangleStrip));
    for (int i = 0; i < 11; ++i)
    {
        ModuleRef projection = ModuleRef::Make(VuModuleId::StqProjection);
        projection.mParameterKind = kParameterKindProjection;
        list.Add(projection);
    }
    list.Add(ModuleRef::Make(VuModuleId::Draw));
    ComposedProgram* program = MicroprogramCache::FindOrBuild(list, 0, 4, 0);
    ASSERT_NE(program, nullptr);
    std::unique_ptr<VertexArray> array(MakeVertexArray(0xa0, NumberedVertices(3)));
    BatchRecorder recorder;
    HwRenderer* renderer = HwRenderer::Get();
    renderer->BeginFrame();
    renderer->ResetRenderState();
    HwLayer layer = PlainLayer();
    ASSERT_TRUE(renderer->PreparePrimitive(kPrimitiveTriangleStrip, 0xa0, &layer, 0, program, nullptr, 0, 0.0f));
    uint8_t* before = HwRenderer::GetFrameBuilder().mWrite;
    renderer->EmitPrimitiveBatches(kPrimitiveTriangleStrip, array.get(), nullptr, 0, 3);
    EXPECT_EQ(HwRenderer::GetFrameBuilder().mWrite, before);
    EndDrawing();
    EXPECT_TRUE(recorder.mBatches.empty());
    EXPECT_TRUE(SystemReportCapture::Contains("parameter area"));
}

// The packets of a two-batch draw: the first batch brings the parameters, the constants and the program upload; the
// second sends the same parameters and constants again by reference (for the other half) and only its own header
// and vertices. (The frame starts with the scissor's GS packet and ends with the next frame's set-up; the untextured
// draw first uploads the white palette and flushes the texture cache.)
TEST_F(BatchTest, TwoBatchDrawListTranscript)
{
    StartRenderer();
    std::unique_ptr<VertexArray> array(MakeVertexArray(0xa0, NumberedVertices(62)));
    GraphicsPath& path = GraphicsPath::Get();
    DmaTrace trace;
    trace.Attach(path.GetDmac(), path.GetVif1(), path.GetGif());
    // The GS register lines of the microprograms' output are not this test's.
    path.GetGif().SetObserver(nullptr);
    HwRenderer* renderer = HwRenderer::Get();
    renderer->BeginFrame();
    renderer->ResetRenderState();
    renderer->ApplyBlendMode(PlainLayer());
    renderer->DrawArray(kPrimitiveTriangleStrip, array.get(), 0, 0);
    renderer->EndFrame();
    SettleFrames();
    std::string text = trace.GetText().GetText();
    // Guest addresses depend on the heap: each "DMA xxxxxxxx" and "ADDR=xxxxxxxx" becomes dots.
    for (const char* field : {"DMA ", "ADDR="})
    {
        for (size_t at = text.find(field); at != std::string::npos; at = text.find(field, at + 1))
        {
            size_t digits = at + std::strlen(field);
            if (text.size() >= digits + 8 && text.find_first_not_of("0123456789ABCDEF", digits) == digits + 8)
            {
                text.replace(digits, 8, "........");
            }
        }
    }
    const char* expected = R"(DMA ........ DMAcnt, QWC=0004
  VIF 00000000 - NOP  (x18)
DMA ........ DMAcnt, QWC=0004
  VIF 01000404 - STCYCL,   CL=4 WL=4
  VIF 6C03C0B5 - UNPACK, Usigned, Unmasked, ADDR=TOPS+0B5, SIZE=03, FORMAT=V4-32
  VIF 140003E7 - MSCAL,    ADDR=03E7
  VIF 00000000 - NOP  (x3)
DMA ........ DMAcnt, QWC=0006
  VIF 11000000 - FLUSH
  VIF 07000000 - MARK,     MARK=0000
  VIF 00000000 - NOP  (x3)
  VIF 50000005 - DIRECT,   SIZE=0005
DMA ........ DMAref, ADDR=........, QWC=0004
  VIF 07000001 - MARK,     MARK=0001
  VIF 50000004 - DIRECT,   SIZE=0004
DMA ........ DMAcnt, QWC=0054
  VIF 00000000 - NOP
  VIF 07000002 - MARK,     MARK=0002
  VIF 00000000 - NOP  (x3)
  VIF 50000002 - DIRECT,   SIZE=0002
  VIF 11000000 - FLUSH
  VIF 01000404 - STCYCL,   CL=4 WL=4
  VIF 00000000 - NOP
  VIF 6C04C1B8 - UNPACK, Usigned, Unmasked, ADDR=TOPS+1B8, SIZE=04, FORMAT=V4-32
  VIF 00000000 - NOP  (x3)
  VIF 6C0BC1E4 - UNPACK, Usigned, Unmasked, ADDR=TOPS+1E4, SIZE=0B, FORMAT=V4-32
  VIF 00000000 - NOP  (x3)
  VIF 6C02C1E2 - UNPACK, Usigned, Unmasked, ADDR=TOPS+1E2, SIZE=02, FORMAT=V4-32
  VIF 683CC0B5 - UNPACK, Usigned, Unmasked, ADDR=TOPS+0B5, SIZE=3C, FORMAT=V3-32
  VIF 6E3CC0F1 - UNPACK, Usigned, Unmasked, ADDR=TOPS+0F1, SIZE=3C, FORMAT=V4-8
  VIF 00000000 - NOP  (x2)
DMA ........ DMAref, ADDR=........, QWC=0015
  VIF 10000000 - FLUSHE
  VIF 4A2A03ED - MPG,      ADDR=03ED, SIZE=2A (42)
DMA ........ DMAcnt, QWC=0000
  VIF 140003ED - MSCAL,    ADDR=03ED
  VIF 00000000 - NOP
DMA ........ DMAref, ADDR=........, QWC=0004
  VIF 00000000 - NOP
  VIF 6C04C1B8 - UNPACK, Usigned, Unmasked, ADDR=TOPS+1B8, SIZE=04, FORMAT=V4-32
DMA ........ DMAref, ADDR=........, QWC=000B
  VIF 00000000 - NOP
  VIF 6C0BC1E4 - UNPACK, Usigned, Unmasked, ADDR=TOPS+1E4, SIZE=0B, FORMAT=V4-32
DMA ........ DMAcnt, QWC=0014
  VIF 01000404 - STCYCL,   CL=4 WL=4
  VIF 6C02C1E2 - UNPACK, Usigned, Unmasked, ADDR=TOPS+1E2, SIZE=02, FORMAT=V4-32
  VIF 6804C0B5 - UNPACK, Usigned, Unmasked, ADDR=TOPS+0B5, SIZE=04, FORMAT=V3-32
  VIF 6E04C0B9 - UNPACK, Usigned, Unmasked, ADDR=TOPS+0B9, SIZE=04, FORMAT=V4-8
  VIF 140003ED - MSCAL,    ADDR=03ED
  VIF 01000404 - STCYCL,   CL=4 WL=4
  VIF 00000000 - NOP  (x3)
  VIF 6C0BC0B5 - UNPACK, Usigned, Unmasked, ADDR=TOPS+0B5, SIZE=0B, FORMAT=V4-32
  VIF 140003E7 - MSCAL,    ADDR=03E7
  VIF 00000000 - NOP  (x3)
DMA ........ DMAend, QWC=0012
  VIF 00000000 - NOP  (x67)
  VIF 11000000 - FLUSH
  VIF 13000000 - FLUSHA
  VIF 10000000 - FLUSHE
  VIF 00000000 - NOP  (x4)
)";
    EXPECT_EQ(text, expected);
    ExpectCleanRun();
}

// Draws without indices copy positions and normals in one piece; with the copy off they go vertex by vertex. Random
// arrays, ranges and primitive types give the same list bytes both ways.
TEST_F(BatchTest, BulkCopiesWriteTheSameListAsVertexByVertex)
{
    StartRenderer(1024 * 1024);
    std::mt19937 random(20241217);
    const uint32_t formats[] = {0xa0, 0xe0, 0xe1, 0xc0};
    const int32_t types[] = {kPrimitiveTriangleStrip, kPrimitiveTriangleList, kPrimitiveLineStrip, kPrimitiveQuadList};
    HwRenderer* renderer = HwRenderer::Get();
    for (int round = 0; round < 40; ++round)
    {
        SCOPED_TRACE(round);
        uint32_t format = formats[random() % std::size(formats)];
        int32_t type = types[random() % std::size(types)];
        int32_t count = 3 + int32_t(random() % 200);
        std::unique_ptr<VertexArray> array(VertexArray::Create(count, format, 2));
        array->Lock(kVertexLockWrite);
        for (int s = 0; s < kVertexStreamCount; ++s)
        {
            uint8_t* stream = array->GetMappedStream(s);
            for (uint32_t b = 0; stream && b < array->GetElementSize(s) * uint32_t(count); ++b)
            {
                stream[b] = uint8_t(random());
            }
        }
        array->Unlock(kVertexLockWrite);
        int32_t first = int32_t(random() % uint32_t(count));
        int32_t drawn = 1 + int32_t(random() % uint32_t(count - first));
        // Lighting modes 2 and 4 read normals.
        const int32_t withoutNormals[] = {0, 1, 3, 5};
        int32_t lighting = (format & 0x40) ? int32_t(random() % 6) : withoutNormals[random() % 4];
        HwLayer layer = PlainLayer(lighting);
        layer.mTextured = (format & 0xF) != 0 && random() % 2 == 0;
        // A frame that is sent makes the program resident; the next frame draws the range twice from the same place
        // in its list, once each way.
        DrawAndRecord(layer, type, array.get(), nullptr, first, drawn);
        renderer->BeginFrame();
        renderer->ResetRenderState();
        renderer->ApplyBlendMode(layer);
        DisplayListBuilder& builder = HwRenderer::GetFrameBuilder();
        ASSERT_EQ(builder.mOpenTag, nullptr);
        uint8_t* start = builder.mWrite;
        std::vector<uint8_t> lists[2];
        for (int way = 0; way < 2; ++way)
        {
            builder.mWrite = start;
            builder.mOpenTag = nullptr;
            bool previous = SetPrimitiveBatchBulkCopy(way == 0);
            renderer->DrawArray(type, array.get(), first, drawn);
            SetPrimitiveBatchBulkCopy(previous);
            lists[way].assign(start, builder.mWrite);
        }
        renderer->EndFrame();
        SettleFrames();
        ASSERT_FALSE(lists[0].empty());
        EXPECT_EQ(lists[0], lists[1]);
    }
    ExpectCleanRun();
}

namespace
{
// What an array draw's preparation chose and left: its program (by content: programs may be freed and built again)
// and the state the composition changes.
struct PreparedDraw
{
    bool mPrepared;
    std::vector<uint32_t> mProgram;
    uint8_t mLights;
    uint8_t mLargerConstants;
    int32_t mLightingMode;
    int32_t mVertexAlphaSource;
    bool mColourOnly;
    uint32_t mFoggedPassMask;
    uint64_t mBuffers[4];

    bool operator==(const PreparedDraw&) const = default;
};

std::vector<uint32_t> ProgramContent(const ComposedProgram* program)
{
    std::vector<uint32_t> content;
    if (!program)
    {
        return content;
    }
    content.assign(program->mCode, program->mCode + 2 * program->mSize);
    const uint32_t* kinds = program->GetKindWords();
    content.insert(content.end(), kinds, kinds + 4 * (program->mParameterQwords - program->mTemplateCount));
    content.insert(content.end(), program->mComponents, program->mComponents + program->mComponentCount);
    return content;
}

// Prepares an array draw with the current layer and captures what it chose and left.
PreparedDraw PrepareAndCapture(int32_t type, uint32_t format)
{
    HwRenderer* renderer = HwRenderer::Get();
    PreparedDraw draw = {};
    draw.mPrepared =
        renderer->PreparePrimitive(type, format, &renderer->GetCurrentLayer(), 0, nullptr, nullptr, 0, 0.0f);
    const PrimitiveBatchState& batch = GetPrimitiveBatchState();
    draw.mProgram = ProgramContent(batch.mProgram);
    draw.mLights = batch.mLights;
    draw.mLargerConstants = batch.mLargerConstants;
    draw.mLightingMode = renderer->GetCurrentLayer().mLightingMode;
    draw.mVertexAlphaSource = renderer->GetCurrentLayer().mVertexAlphaSource;
    draw.mColourOnly = renderer->IsColourOnly();
    draw.mFoggedPassMask = HwRenderer::GetFoggedPassMask();
    draw.mBuffers[0] = VuBufferState::Current().mState;
    draw.mBuffers[1] = VuBufferState::Current().mCoordinates;
    draw.mBuffers[2] = VuBufferState::Previous().mState;
    draw.mBuffers[3] = VuBufferState::Previous().mCoordinates;
    return draw;
}

// A random walk over the state an array draw's composition reads, in a frame begun for it (the caller ends it): each
// step changes one thing (the layer is applied at once, as callers do, or the renderer's state is changed behind it)
// and prepares a draw, mostly of the same type and format, so that a draw often differs from the one before in that
// one thing only.
std::vector<PreparedDraw> PrepareRandomDraws(uint32_t seed)
{
    std::mt19937 random(seed);
    HwRenderer* renderer = HwRenderer::Get();
    renderer->BeginFrame();
    renderer->ResetRenderState();
    // Every walk starts from the same state, whatever the walk before left.
    renderer->SetFog(0, 0, 0, 0);
    renderer->SetFogSuppressed(false);
    renderer->SetCamera(kCamera3D);
    renderer->SetClipFlags(0);
    renderer->SetLight(0, HwLightRecord{{1, 1, 1, 1}, Vector3(0, 0, 0), 10.0f});
    const uint32_t ambient[6] = {};
    const uint8_t noLights[] = {255};
    HwRenderer::SetObjectLights(ambient, Box(Vector3(0, 0, 0), Vector3(1, 1, 1)), noLights, false, true);
    HwLayer layer = PlainLayer();
    renderer->ApplyBlendMode(layer);
    Matrix4x4 matrices[2] = {Matrix4x4::Identity, Matrix4x4::Identity};
    matrices[1](3, 0) = 2.0f;
    const uint32_t formats[] = {0xa0, 0xe0, 0xe1, 0xc1, 0x80};
    auto pick = [&random](std::initializer_list<int32_t> values) { return values.begin()[random() % values.size()]; };
    std::vector<PreparedDraw> draws;
    for (int step = 0; step < 300; ++step)
    {
        bool layerChanged = true;
        switch (random() % 16)
        {
            case 0:
                // The modes that fog by colour, write alpha only or draw shadows, and others.
                layer.mBlendMode = pick({0, 3, 5, 6, 7, 11, 17, 18, 19, 23});
                break;
            case 1:
                layer.mTextured = uint8_t(random() % 2);
                break;
            case 2:
                layer.mTexCoordSource = pick({0, 2, 8, 11, 13, 14});
                break;
            case 3:
                layer.ShareTextureMatrix(HwLayer::CreateTextureMatrix(matrices[random() % 2]));
                break;
            case 4:
                layer.mLightingMode = pick({0, 1, 2, 3, 4, 5});
                break;
            case 5:
                layer.mVertexAlphaSource = pick({0, 1, 2, 4, 8});
                break;
            case 6:
                layer.mAlphaValue = uint8_t(pick({255, 128, 64}));
                break;
            case 7:
                layer.mDistanceFade = pick({0, 1, 3});
                break;
            case 8:
                layer.mAlphaWrite = uint8_t(random() % 2);
                break;
            case 9:
                layer.mCoordinateParameters[0] = float(pick({1, 2}));
                break;
            default:
                layerChanged = false;
                break;
        }
        if (layerChanged)
        {
            renderer->ApplyBlendMode(layer);
        }
        switch (random() % 16)
        {
            case 10:
                renderer->SetFog(random() % 2 ? 257 : 0, 0xFF808080, 1.0f, 10.0f);
                break;
            case 11:
                renderer->SetCamera(random() % 2 ? kCamera3D : kCameraScreen);
                break;
            case 12:
                renderer->SetClipFlags(random() % 2 ? 0 : 5);
                break;
            case 13:
            {
                const uint8_t lights[] = {0, 255};
                HwRenderer::SetObjectLights(ambient, Box(Vector3(0, 0, 0), Vector3(1, 1, 1)), lights, random() % 2 == 0,
                                            true);
                break;
            }
            case 14:
                renderer->SetColourOnly(random() % 2 == 0);
                renderer->SetFogSuppressed(random() % 4 == 0);
                break;
            case 15:
                // Programs unused for four frames go: a program kept for reuse must not be one of them.
                gRendererFrameCounter += 5;
                MicroprogramCache::EvictUnused(0);
                break;
            default:
                break;
        }
        int32_t type = random() % 4 == 0 ? 1 + int32_t(random() % 7) : kPrimitiveTriangleStrip;
        uint32_t format = random() % 4 == 0 ? formats[random() % std::size(formats)] : 0xe0;
        draws.push_back(PrepareAndCapture(type, format));
    }
    return draws;
}
} // namespace

// Reusing the program of the draw before is only a shortcut: random walks over what composition reads (layer, fog,
// camera, clipping, lights, evictions) choose the same programs and leave the same state with it off and on.
TEST_F(BatchTest, ReusedProgramsAreThoseComposedAfresh)
{
    StartRenderer();
    for (uint32_t seed = 1; seed <= 12; ++seed)
    {
        SCOPED_TRACE(seed);
        bool previous = SetPrimitiveBatchProgramReuse(false);
        std::vector<PreparedDraw> fresh = PrepareRandomDraws(seed);
        EndDrawing();
        SetPrimitiveBatchProgramReuse(true);
        std::vector<PreparedDraw> reused = PrepareRandomDraws(seed);
        EndDrawing();
        SetPrimitiveBatchProgramReuse(previous);
        ASSERT_EQ(fresh.size(), reused.size());
        for (size_t i = 0; i < fresh.size(); ++i)
        {
            ASSERT_TRUE(fresh[i] == reused[i]) << "draw " << i;
        }
    }
}

// A draw that differs from the draw before in one thing only, or that follows a composition of another program,
// finds what composing afresh finds.
TEST_F(BatchTest, DrawsChangedInOneThingSinceTheDrawBeforeAreComposedAfresh)
{
    StartRenderer();
    HwRenderer* renderer = HwRenderer::Get();
    HwLayer fogged = PlainLayer();
    fogged.mNoFog = 0;
    HwLayer alphaMul = fogged;
    alphaMul.mBlendMode = kBlendAlphaMul;
    HwLayer textured = fogged;
    textured.mTextured = 1;
    struct Case
    {
        const char* mName;
        HwLayer mLayer;
        void (*mChange)(HwRenderer*);
        // Composed afresh, the draw after the change differs from the one before it.
        bool mChangesTheDraw = true;
    };
    const Case cases[] = {
        // The layer fogs by colour; fog goes off without the layer being applied again.
        {"fog off", alphaMul, [](HwRenderer* r) { r->SetFog(0, 0, 0, 0); }},
        {"fog suppressed", fogged, [](HwRenderer* r) { r->SetFogSuppressed(true); }},
        {"colour only", textured, [](HwRenderer* r) { r->SetColourOnly(true); }},
        {"screen space", fogged, [](HwRenderer* r) { r->SetCamera(kCameraScreen); }},
        {"clipping", fogged, [](HwRenderer* r) { r->SetClipFlags(5); }},
        // A material's two passes of another layer composed in between leave the buffer records and the fogged-pass
        // mask of theirs; the layer is applied again after them.
        {"passes composed in between", fogged,
         [](HwRenderer* r)
         {
             HwLayer other = r->GetCurrentLayer();
             HwLayer second = other;
             second.mTextured = 1;
             second.mLightingMode = 0;
             r->ApplyBlendMode(second);
             ModuleList list;
             r->ComposeLayerPass(list, false, true, 0, 1, false, false, false, 0, 0);
             r->ComposeLayerPass(list, false, true, 0, 1, false, false, false, 1, 1);
             r->ApplyBlendMode(other);
         },
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        PreparedDraw last[2];
        for (int reuse = 0; reuse < 2; ++reuse)
        {
            bool previous = SetPrimitiveBatchProgramReuse(reuse == 1);
            renderer->BeginFrame();
            renderer->ResetRenderState();
            renderer->SetCamera(kCamera3D);
            renderer->SetClipFlags(0);
            renderer->SetFogSuppressed(false);
            renderer->SetFog(257, 0xFF808080, 1.0f, 10.0f);
            renderer->ApplyBlendMode(c.mLayer);
            PreparedDraw first = PrepareAndCapture(kPrimitiveTriangleStrip, 0xe1);
            c.mChange(renderer);
            last[reuse] = PrepareAndCapture(kPrimitiveTriangleStrip, 0xe1);
            EndDrawing();
            SetPrimitiveBatchProgramReuse(previous);
            if (reuse == 0 && c.mChangesTheDraw)
            {
                EXPECT_FALSE(first == last[0]);
            }
        }
        EXPECT_TRUE(last[0] == last[1]);
    }
}
