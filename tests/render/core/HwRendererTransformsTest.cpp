#include "tests/render/core/RendererTestSupport.h"

#include "render/core/RendererScratchpad.h"
#include "tests/support/DmaTrace.h"

#include <bit>
#include <cstdint>
#include <string>

namespace
{
constexpr float kNear = 1.0f;
constexpr float kFar = 100.0f;
// The 128 x 64 display of SmallDisplay: its size over the GS's 4096.
constexpr float kGuardX = 128.0f / 4096.0f;
constexpr float kGuardY = 64.0f / 4096.0f;

// A 90-degree square frustum from near 1 to far 100 along the engine's depth axis y.
Matrix4x4 Perspective()
{
    Matrix4x4 p;
    p.SetPerspective(-kNear, kNear, -kNear, kNear, kNear, kFar);
    return p;
}

Matrix4x4 Translation(float x, float y, float z)
{
    Matrix4x4 m = Matrix4x4::Identity;
    m.SetTranslation(Vector3(x, y, z));
    return m;
}

// A point carried by the constant block's object-to-clip rows q4-q7.
Vector4 ToClip(const Vector3& p)
{
    const VuConstantBlock& block = GetVuConstantBlock();
    Matrix4x4 m;
    for (int r = 0; r < 4; ++r)
    {
        m.SetRow(r, block.GetVector(kVuQClipMatrix + uint32_t(r)));
    }
    return m.Transform(Vector4(p, 1.0f));
}

void ExpectNear(const Vector4& actual, const Vector4& expected)
{
    constexpr float kTolerance = 1e-4f;
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
    EXPECT_NEAR(actual.z, expected.z, kTolerance);
    EXPECT_NEAR(actual.w, expected.w, kTolerance);
}

int32_t ClipWord()
{
    return int32_t(GetVuConstantBlock().mWords[kVuQClipWord][0]);
}

class TransformTest : public RendererTest
{
protected:
    void SetUp() override { ASSERT_EQ(HwRenderer::Get()->Init(SmallDisplay()), 1); }

    // 3D, the perspective frustum, the camera at the origin looking along +y, world identity.
    static HwRenderer* Camera()
    {
        HwRenderer* renderer = HwRenderer::Get();
        renderer->SetCamera(kCamera3D);
        renderer->SetProjectionMatrix(Perspective());
        renderer->SetViewMatrix(Matrix4x4::Identity);
        renderer->SetWorldMatrixScaled(Matrix4x4::Identity);
        return renderer;
    }
};
} // namespace

// A known camera, world and viewport: where a point lands in clip space (VU order: x right, y down, z depth), the
// camera in object space, the row lengths and the viewport mapping.
TEST_F(TransformTest, ConstantBlockOfAKnownCameraAndObject)
{
    HwRenderer* renderer = Camera();
    // The camera stands at (0, -10, 0): the view moves the world 10 along its depth.
    renderer->SetViewMatrix(Translation(0, 10, 0));
    Matrix4x4 world;
    world.SetScale(Vector3(2, 2, 2));
    world.SetRow3(3, Vector3(1, 0, 0));
    renderer->SetWorldMatrixScaled(world);

    // Object (0, 0, 0) is (1, 10, 0) in view space: x 1 and w 10; depth (101 x 10 - 200) / 99.
    ExpectNear(ToClip(Vector3(0, 0, 0)), Vector4(1.0f, 0.0f, 810.0f / 99.0f, 10.0f));
    // Object up (z) is world up 2: up the screen, negative VU y.
    ExpectNear(ToClip(Vector3(0, 0, 1)), Vector4(1.0f, -2.0f, 810.0f / 99.0f, 10.0f));

    const VuConstantBlock& block = GetVuConstantBlock();
    ExpectNear(block.GetVector(kVuQCamera), Vector4(-0.5f, -5.0f, 0.0f, block.GetFloat(kVuQCamera, 3)));
    EXPECT_FLOAT_EQ(block.GetFloat(kVuQRowLengths, 0), 2.0f);
    EXPECT_FLOAT_EQ(block.GetFloat(kVuQRowLengths, 1), 2.0f);
    EXPECT_FLOAT_EQ(block.GetFloat(kVuQRowLengths, 2), 2.0f);

    // The whole 128 x 64 target: centred at 2048, depth from 2^24 - 1 at near to 32 at far.
    ExpectNear(block.GetVector(kVuQViewport), Vector4(2048.0f, 2048.0f, 16777215.0f, 33.0f - 16777216.0f));
    ExpectNear(block.GetVector(kVuQViewportSize), Vector4(kGuardX, kGuardY, 64.0f, 32.0f));
}

// The viewport is kept in target pixels and in GS coordinates; the centre is the integer half of the sum.
TEST_F(TransformTest, ViewportMapsToCentredGsCoordinates)
{
    struct Case
    {
        IntRect rect;
        IntRect gs;
        float centreX;
        float centreY;
        float halfWidth;
        float halfHeight;
    };
    const Case cases[] = {
        {{0, 0, 128, 64}, {1984, 2016, 2112, 2080}, 2048.0f, 2048.0f, 64.0f, 32.0f},
        {{10, 20, 110, 60}, {1994, 2036, 2094, 2076}, 2044.0f, 2056.0f, 50.0f, 20.0f},
        {{10, 20, 111, 61}, {1994, 2036, 2095, 2077}, 2044.0f, 2056.0f, 50.5f, 20.5f},
    };
    HwRenderer* renderer = HwRenderer::Get();
    const VuConstantBlock& block = GetVuConstantBlock();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rect.mX1);
        renderer->SetViewport(c.rect);
        EXPECT_EQ(renderer->GetViewport().mX0, c.rect.mX0);
        const IntRect& gs = renderer->GetGsViewport();
        EXPECT_EQ(gs.mX0, c.gs.mX0);
        EXPECT_EQ(gs.mY0, c.gs.mY0);
        EXPECT_EQ(gs.mX1, c.gs.mX1);
        EXPECT_EQ(gs.mY1, c.gs.mY1);
        EXPECT_EQ(block.GetFloat(kVuQViewport, 0), c.centreX);
        EXPECT_EQ(block.GetFloat(kVuQViewport, 1), c.centreY);
        EXPECT_EQ(block.GetFloat(kVuQViewportSize, 2), c.halfWidth);
        EXPECT_EQ(block.GetFloat(kVuQViewportSize, 3), c.halfHeight);
    }
}

// Screen space maps target pixels onto clip space, y down and depth toward the viewer, and never clips.
TEST_F(TransformTest, ScreenSpaceMapsTargetPixels)
{
    HwRenderer* renderer = Camera();
    renderer->SetClipFlags(3);
    renderer->SetViewportBounds(0, 0, 128, 64);
    renderer->SetCamera(kCameraScreen);
    ExpectNear(ToClip(Vector3(0, 0, 0)), Vector4(-1, -1, 0, 1));
    ExpectNear(ToClip(Vector3(128, 64, 0.5f)), Vector4(1, 1, -0.5f, 1));
    ExpectNear(ToClip(Vector3(32, 48, 0)), Vector4(-0.5f, 0.5f, 0, 1));
    EXPECT_EQ(ClipWord(), 0);
    Box box(Vector3(-1e6f, -1e6f, -1e6f), Vector3(-1e5f, -1e5f, -1e5f));
    EXPECT_EQ(renderer->SetObjectBounds(box), 1);
    EXPECT_EQ(ClipWord(), 0);

    // Back in 3D the object-to-clip rows are those of the matrices as they stand.
    renderer->SetCamera(kCamera3D);
    ExpectNear(ToClip(Vector3(0, 10, 0)), Vector4(0, 0, 810.0f / 99.0f, 10.0f));
}

// In screen space the view and world setters keep what they had; the projection is stored but not applied.
TEST_F(TransformTest, ScreenSpaceIgnoresViewAndWorld)
{
    HwRenderer* renderer = Camera();
    renderer->SetCamera(kCameraScreen);
    Vector4 corner = ToClip(Vector3(0, 0, 0));
    renderer->SetViewMatrix(Translation(5, 5, 5));
    renderer->SetWorldMatrixScaled(Translation(1, 2, 3));
    renderer->ResetWorldMatrix();
    Matrix4x4 other = Perspective();
    other(0, 0) = 3.0f;
    renderer->SetProjectionMatrix(other);
    EXPECT_TRUE(Matrix4x4::Equals(renderer->GetView(), Matrix4x4::Identity));
    EXPECT_TRUE(Matrix4x4::Equals(renderer->GetWorld(), Matrix4x4::Identity));
    EXPECT_TRUE(Matrix4x4::Equals(renderer->GetProjection(), other));
    ExpectNear(ToClip(Vector3(0, 0, 0)), corner);
}

// A setter given the matrix it holds does no work: the constant block is left as it is.
TEST_F(TransformTest, UnchangedMatricesAreNotRecomputed)
{
    HwRenderer* renderer = Camera();
    renderer->SetWorldMatrixScaled(Translation(1, 0, 0));
    VuConstantBlock& block = GetVuConstantBlock();
    block.SetFloat(kVuQClipMatrix, 0, 12345.0f);
    renderer->SetProjectionMatrix(Perspective());
    renderer->SetViewMatrix(Matrix4x4::Identity);
    renderer->SetWorldMatrixScaled(Translation(1, 0, 0));
    EXPECT_EQ(block.GetFloat(kVuQClipMatrix, 0), 12345.0f);
    renderer->ResetWorldMatrix();
    EXPECT_NE(block.GetFloat(kVuQClipMatrix, 0), 12345.0f);
    EXPECT_TRUE(Matrix4x4::Equals(renderer->GetWorldInverse(), Matrix4x4::Identity));

    // LoadWorldMatrix always recomputes and leaves the inverse alone.
    block.SetFloat(kVuQClipMatrix, 0, 12345.0f);
    renderer->LoadWorldMatrix(Matrix4x4::Identity);
    EXPECT_NE(block.GetFloat(kVuQClipMatrix, 0), 12345.0f);
    renderer->LoadWorldMatrix(Translation(4, 0, 0));
    EXPECT_TRUE(Matrix4x4::Equals(renderer->GetWorldInverse(), Matrix4x4::Identity));
    ExpectNear(ToClip(Vector3(0, 10, 0)), Vector4(4, 0, 810.0f / 99.0f, 10.0f));
}

// World-space boxes against the frustum of a 90-degree camera at the origin: the guard band is the display's 4096ths
// (x 32, y 64 times wider than the view); crossing near reports all four sides, far is never stored.
TEST_F(TransformTest, BoxesAreCulledOrGetTheirClipWord)
{
    struct Case
    {
        const char* name;
        Vector3 minimum;
        Vector3 maximum;
        int32_t word;
    };
    const Case cases[] = {
        {"inside", {-1, 9, -1}, {1, 11, 1}, 0},
        {"across the right edge, inside the band", {5, 9, -1}, {15, 11, 1}, 0x40},
        {"beyond the band on the right", {5, 9, -1}, {400, 11, 1}, 0x41},
        {"beyond the band at the top", {-1, 9, 5}, {1, 11, 1000}, 0x48},
        {"wholly right", {20, 9, -1}, {30, 11, 1}, -1},
        {"wholly above", {-1, 9, 20}, {1, 11, 30}, -1},
        {"wholly behind", {-1, -20, -1}, {1, -10, 1}, -1},
        {"across near", {-1, -1, -1}, {1, 5, 1}, 0x6F},
        {"across far", {-1, 90, -1}, {1, 110, 1}, 0x40},
    };
    HwRenderer* renderer = Camera();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HwRenderer::ClassifyBox(c.minimum, c.maximum), c.word);
        EXPECT_EQ(renderer->SetObjectBounds(Box(c.minimum, c.maximum)), 1);
        EXPECT_EQ(ClipWord(), c.word);
    }
}

TEST_F(TransformTest, ClipFlagsMarkTheFrustumUnlessThereAreNone)
{
    struct Case
    {
        int32_t flags;
        int32_t word;
    };
    const Case cases[] = {{0, 0}, {63, 127}, {1, 65}, {0x40, 0x40}, {0x20, 0x60}};
    HwRenderer* renderer = Camera();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(renderer->SetClipFlags(c.flags), c.word);
        EXPECT_EQ(ClipWord(), c.word);
    }
}

// The bias moves the depth-scale element by (n - f) / ((n + f) x 16383) of itself and is put back exactly; applied
// twice it is still applied once.
TEST_F(TransformTest, DepthBiasShiftsTheDepthScaleAndPutsItBack)
{
    HwRenderer* renderer = Camera();
    const float e = Perspective()(1, 1);
    renderer->SetDepthBias(1);
    const float biased = e + e * (kNear - kFar) / ((kNear + kFar) * 16383.0f);
    EXPECT_FLOAT_EQ(renderer->GetProjection()(1, 1), biased);
    EXPECT_LT(biased, e);
    const Matrix4x4 once = renderer->GetProjection();
    renderer->SetDepthBias(1);
    EXPECT_TRUE(Matrix4x4::Equals(renderer->GetProjection(), once));
    EXPECT_EQ(renderer->GetDepthBiasMode(), 1);
    renderer->SetDepthBias(0);
    EXPECT_TRUE(Matrix4x4::Equals(renderer->GetProjection(), Perspective()));

    // Screen space: nothing at all.
    renderer->SetCamera(kCameraScreen);
    renderer->SetDepthBias(1);
    EXPECT_EQ(renderer->GetDepthBiasMode(), 0);
    EXPECT_TRUE(Matrix4x4::Equals(renderer->GetProjection(), Perspective()));
}

// A projection set while the bias is on is the caller's new one: turning the bias off keeps its depth scale instead
// of restoring the old projection's, and the next bias starts from it.
TEST_F(TransformTest, DepthBiasLeavesAProjectionSetInBetween)
{
    HwRenderer* renderer = Camera();
    renderer->SetDepthBias(1);
    Matrix4x4 closer;
    closer.SetPerspective(-2.0f, 2.0f, -2.0f, 2.0f, 2.0f, 50.0f);
    renderer->SetProjectionMatrix(closer);
    renderer->SetDepthBias(0);
    EXPECT_TRUE(Matrix4x4::Equals(renderer->GetProjection(), closer));

    renderer->SetDepthBias(1);
    const float e = closer(1, 1);
    EXPECT_FLOAT_EQ(renderer->GetProjection()(1, 1), e + e * (2.0f - 50.0f) / ((2.0f + 50.0f) * 16383.0f));
    renderer->SetDepthBias(0);
    EXPECT_TRUE(Matrix4x4::Equals(renderer->GetProjection(), closer));
}

// The scissor goes to the GS inside the open frame, its right and bottom edges excluded; outside a frame it is only
// kept.
TEST_F(TransformTest, ScissorIsSentInTheOpenFrame)
{
    HwRenderer* renderer = HwRenderer::Get();
    SettleFrames();
    renderer->SetScissorBounds(1, 2, 3, 4);
    EXPECT_EQ(renderer->GetScissor().mX1, 3);

    GraphicsPath& path = GraphicsPath::Get();
    DmaTrace trace;
    trace.Attach(path.GetDmac(), path.GetVif1(), path.GetGif());
    renderer->BeginFrame();
    renderer->SetScissorBounds(8, 4, 100, 60);
    renderer->EndFrame();
    SettleFrames();
    std::string text = trace.GetText().GetText();
    // x0 8, x1 99, y0 4, y1 59.
    EXPECT_NE(text.find("SCISSOR_1 (40) = 003B000400630008"), std::string::npos) << text;
    EXPECT_EQ(renderer->GetScissor().mY1, 60);
}

// The depth of a view distance through the projection, on the scale of quadword 1.
TEST_F(TransformTest, ProjectZTakesAViewDistance)
{
    HwRenderer* renderer = Camera();
    const VuConstantBlock& block = GetVuConstantBlock();
    float halfWidth = block.GetFloat(kVuQViewportSize, 2);
    float halfHeight = block.GetFloat(kVuQViewportSize, 3);
    EXPECT_FLOAT_EQ(renderer->ProjectZ(10.0f), (810.0f / 99.0f * halfHeight + halfWidth) / 10.0f);
    EXPECT_FLOAT_EQ(renderer->ProjectZ(kNear), (-1.0f * halfHeight + halfWidth) / kNear);
}
