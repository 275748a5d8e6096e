#include "tests/render/vertex/BatchTestSupport.h"

#include "render/core/HwTexture.h"
#include "render/core/RenderState.h"
#include "render/core/RendererScratchpad.h"
#include "tests/support/GoldenPicture.h"

#include <memory>
#include <vector>

// Off-screen targets drawn inside an open frame: the nested pass keeps the frame's list and counters, and never
// touches the frame's depth buffer.
namespace
{

constexpr uint8_t kOpaque = 255;

// RGBA8 words of the whole target (red lowest).
std::vector<uint32_t> ReadWords(const RenderTarget& target)
{
    std::vector<uint32_t> words(size_t(target.mWidth) * size_t(target.mHeight));
    EXPECT_TRUE(GraphicsPath::Get().GetGs().ReadImageAtBlock(target.mGsBlock, target.mBufferWidth, target.mPixelFormat,
                                                             0, 0, target.mWidth, target.mHeight,
                                                             reinterpret_cast<uint8_t*>(words.data())));
    return words;
}

uint32_t At(const std::vector<uint32_t>& words, const RenderTarget& target, int x, int y)
{
    return words[size_t(y) * size_t(target.mWidth) + size_t(x)];
}

// A screen-space triangle covering the top-left of a 64-pixel target, in one colour (blue, green, red bytes).
std::unique_ptr<VertexArray> Triangle(uint8_t b, uint8_t g, uint8_t r, float z)
{
    return std::unique_ptr<VertexArray>(MakeVertexArray(0xa0, {
                                                                  {{2, 2, z}, {b, g, r, kOpaque}},
                                                                  {{60, 2, z}, {b, g, r, kOpaque}},
                                                                  {{2, 60, z}, {b, g, r, kOpaque}},
                                                              }));
}

class RenderTargetPassTest : public BatchTest
{
protected:
    RenderTargetPassTest()
    {
        StartRenderer();
        mTarget = HwRenderer::Get()->CreateRenderTarget({64, 64, 5, {}});
    }
    ~RenderTargetPassTest() override { HwRenderer::DestroyRenderTarget(mTarget, 1); }

    // The nested pass of a shadow: the target, cleared to transparent black, and a red triangle drawn with depth
    // writes on.
    void DrawNestedPass(VertexArray* triangle)
    {
        HwRenderer* renderer = HwRenderer::Get();
        renderer->SetRenderTarget(mTarget);
        renderer->BeginFrame();
        renderer->Clear(1, 0, 0, 1.0f);
        renderer->ApplyBlendMode(PlainLayer());
        renderer->DrawArray(kPrimitiveTriangleList, triangle, 0, 0);
        renderer->EndFrame();
        renderer->SetRenderTarget(nullptr);
    }

    RenderTarget* mTarget = nullptr;
};

} // namespace

// The nested passes are counted in a byte: the one past its range is refused and reported rather than wrapping the
// count to zero, so the passes opened still close one by one and the outermost EndFrame still ends the frame.
TEST_F(RenderTargetPassTest, NestedPassPastTheLimitIsRefusedAndTheFrameStillCloses)
{
    HwRenderer* renderer = HwRenderer::Get();
    BeginDrawing();
    const uint32_t counter = gRendererFrameCounter;
    for (uint32_t i = 0; i < kMaxNestedPasses; ++i)
    {
        ASSERT_EQ(renderer->BeginFrame(), 1) << i;
    }
    SystemReportCapture::Clear();
    EXPECT_EQ(renderer->BeginFrame(), 0);
    EXPECT_TRUE(SystemReportCapture::Contains("Too many nested passes"));
    for (uint32_t i = 0; i < kMaxNestedPasses; ++i)
    {
        ASSERT_TRUE(renderer->IsInNestedPass()) << i;
        renderer->EndFrame();
    }
    EXPECT_FALSE(renderer->IsInNestedPass());
    EXPECT_TRUE(renderer->IsInFrame());
    EXPECT_EQ(gRendererFrameCounter, counter);
    EndDrawing();
    EXPECT_FALSE(renderer->IsInFrame());
    EXPECT_NE(gRendererFrameCounter, counter);
}

TEST_F(RenderTargetPassTest, NestedPassKeepsTheFramesListDrawIndexAndCounter)
{
    ASSERT_NE(mTarget, nullptr);
    HwRenderer* renderer = HwRenderer::Get();
    std::unique_ptr<VertexArray> green = Triangle(0, 255, 0, 0.5f);
    std::unique_ptr<VertexArray> red = Triangle(0, 0, 255, 0.5f);

    RenderTarget* frame = BeginDrawing();
    renderer->ApplyBlendMode(PlainLayer());
    // Drawn into the frame before the pass: a rewound list would lose it.
    renderer->DrawArray(kPrimitiveTriangleList, green.get(), 0, 0);
    const uint32_t drawIndex = HwRenderer::GetFrameState().mDrawIndex;
    const uint32_t counter = gRendererFrameCounter;
    DrawNestedPass(red.get());
    EXPECT_TRUE(renderer->IsInFrame());
    EXPECT_FALSE(renderer->IsInNestedPass());
    EXPECT_EQ(HwRenderer::GetFrameState().mDrawIndex, drawIndex);
    EXPECT_EQ(gRendererFrameCounter, counter);
    EndDrawing();
    EXPECT_NE(gRendererFrameCounter, counter);

    std::vector<uint32_t> target = ReadWords(*mTarget);
    // Full vertex alpha arrives at the GS as 0x7F (0x80 is 1.0 there).
    EXPECT_EQ(At(target, *mTarget, 10, 10), 0x7F0000FFu);
    // Cleared to transparent black outside the triangle.
    EXPECT_EQ(At(target, *mTarget, 62, 62), 0u);
    std::vector<uint32_t> shown = ReadWords(*frame);
    EXPECT_EQ(At(shown, *frame, 10, 10) & 0xFFFFFF, 0x00FF00u);
    ExpectCleanRun();
}

TEST_F(RenderTargetPassTest, OffscreenPassLeavesTheFramesDepthBufferAlone)
{
    ASSERT_NE(mTarget, nullptr);
    HwRenderer* renderer = HwRenderer::Get();
    BeginDrawing();
    EndDrawing();
    RenderTarget* depth = renderer->GetFrameBuffer(2);
    const std::vector<uint32_t> before = ReadWords(*depth);

    std::unique_ptr<VertexArray> red = Triangle(0, 0, 255, 0.25f);
    renderer->BeginFrame();
    DrawNestedPass(red.get());
    EXPECT_FALSE(renderer->IsDepthMasked());
    EndDrawing();
    EXPECT_EQ(ReadWords(*depth), before);
    EXPECT_EQ(At(ReadWords(*mTarget), *mTarget, 10, 10), 0x7F0000FFu);
    ExpectCleanRun();
}

// The same draw into the target and then into the frame shares one composed program: the frame's draw still tests
// and writes depth, and the render-state block keeps the layer's own depth state throughout.
TEST_F(RenderTargetPassTest, TheFramesDrawsKeepTheirDepthAfterTheSameDrawInATarget)
{
    ASSERT_NE(mTarget, nullptr);
    HwRenderer* renderer = HwRenderer::Get();
    BeginDrawing();
    EndDrawing();
    RenderTarget* depth = renderer->GetFrameBuffer(2);
    const std::vector<uint32_t> before = ReadWords(*depth);

    std::unique_ptr<VertexArray> red = Triangle(0, 0, 255, 0.25f);
    renderer->BeginFrame();
    renderer->ApplyBlendMode(PlainLayer());
    const RenderStateBlock framed = GetRenderStateBlock();
    DrawNestedPass(red.get());
    EXPECT_EQ(GetRenderStateBlock().mZbufHigh, framed.mZbufHigh);
    EXPECT_EQ(GetRenderStateBlock().mTest, framed.mTest);
    renderer->ApplyBlendMode(PlainLayer());
    renderer->DrawArray(kPrimitiveTriangleList, red.get(), 0, 0);
    EndDrawing();
    EXPECT_NE(ReadWords(*depth), before);
    ExpectCleanRun();
}

// One list: a red triangle into a 64 x 64 target, back to the frame, then a quad over the frame's right half textured
// with the target. The picture shows the triangle on the right, in the blue the frame was cleared to elsewhere.
TEST_F(RenderTargetPassTest, FrameSamplesTheTargetDrawnEarlierInItsList)
{
    ASSERT_NE(mTarget, nullptr);
    HwRenderer* renderer = HwRenderer::Get();
    HwTexture texture;
    ASSERT_TRUE(texture.Create({64, 64, 5, 0}, 0, int(mTarget->GetPage()), kGsHeapTargets));
    std::unique_ptr<VertexArray> red = Triangle(0, 0, 255, 0.5f);
    const std::vector<TestVertex> corners = {
        {{64, 0, 0.5f}, {128, 128, 128, kOpaque}},
        {{128, 0, 0.5f}, {128, 128, 128, kOpaque}},
        {{64, 64, 0.5f}, {128, 128, 128, kOpaque}},
        {{128, 64, 0.5f}, {128, 128, 128, kOpaque}},
    };
    std::unique_ptr<VertexArray> quad(MakeVertexArray(0xa1, corners));
    const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    quad->Lock(kVertexLockWrite);
    std::memcpy(quad->GetMappedStream(kVertexStreamTexCoord0), uv, sizeof(uv));
    quad->Unlock(kVertexLockWrite);

    RenderTarget* frame = BeginDrawing(0xFF000040);
    DrawNestedPass(red.get());
    HwLayer sampled = PlainLayer();
    sampled.mTextured = 1;
    sampled.mTexture = &texture;
    sampled.mFilterMode = 0;
    renderer->ApplyBlendMode(sampled);
    renderer->DrawArray(kPrimitiveTriangleStrip, quad.get(), 0, 0);
    EndDrawing();

    GsPicture picture = ReadFrame(*frame);
    ExpectGolden("render/offscreen_target_sampled", picture);
    std::vector<uint32_t> shown = ReadWords(*frame);
    // The vertex colour 128 reaches the GS halved, so the texture is modulated to half its red.
    EXPECT_EQ(At(shown, *frame, 64 + 10, 10) & 0xFFFFFF, 0x00007Fu);
    EXPECT_EQ(At(shown, *frame, 10, 10) & 0xFFFFFF, 0x400000u);
    // The target's cleared corner: transparent black, sampled as black.
    EXPECT_EQ(At(shown, *frame, 64 + 62, 62) & 0xFFFFFF, 0u);
    ExpectCleanRun();
}
