/*
 * Checks the 2D drawing helpers through the pixels they leave in a small frame, and the
 * point-to-segment helper by its numbers alone. A pixel test opens a frame with BeginDrawing,
 * draws, closes it with EndDrawing and only then reads it back with ReadFrame. ExpectCleanRun
 * comes last in those tests, once everything has been drawn. The texel test instead reads the
 * texture coordinates out of the quad's vertex array, between the draw and EndDrawing.
 */
#include "render/screen/Draw2D.h"

#include "base/image/PixelFormat.h"
#include "render/core/HwTexture.h"
#include "render/vertex/VertexArray.h"

#include "tests/render/screen/ScreenTestSupport.h"
#include "tests/support/GoldenPicture.h"

#include <cstring>
#include <memory>

namespace
{
// The renderer's start-up makes the helpers ready; its shut-down ends them.
class Draw2DTest : public ScreenTest
{
protected:
    // A camera at the origin looking along +y, z up.
    static void Look()
    {
        HwRenderer* renderer = HwRenderer::Get();
        renderer->SetCamera(kCamera3D);
        Matrix4x4 projection;
        // The 2.0 equals the frame's width over its height, 128 / 64.
        projection.SetPerspectiveFov(60.0f, 2.0f, 0.5f, 100.0f);
        renderer->SetProjectionMatrix(projection);
        renderer->SetViewMatrix(Matrix4x4::Identity);
        renderer->SetWorldMatrixScaled(Matrix4x4::Identity);
    }

    // Counts the pixels with any colour in them; alpha is ignored, so an opaque black background
    // counts as unlit.
    static int CountLit(const GsPicture& picture)
    {
        int lit = 0;
        for (size_t i = 0; i < picture.mRgba.size(); i += 4)
        {
            lit += (picture.mRgba[i] | picture.mRgba[i + 1] | picture.mRgba[i + 2]) != 0 ? 1 : 0;
        }
        return lit;
    }
};
} // namespace

TEST(ClosestPointOnSegmentTest, ClampsToTheEnds)
{
    struct Case
    {
        Vector3 mPoint;
        Vector3 mExpected;
    };
    const Segment segment(Vector3(1, 0, 0), Vector3(5, 0, 0));
    // Along this segment (3, 2, -1) lies at (3 - 1) / 4 = 0.5 and lands inside; -4 gives -1.25 and
    // 9 gives 2, which clamp to the start and the end.
    const Case cases[] = {
        {Vector3(3, 2, -1), Vector3(3, 0, 0)},      {Vector3(-4, 1, 0), Vector3(1, 0, 0)},
        {Vector3(9, 0, 3), Vector3(5, 0, 0)},       {Vector3(1, 7, 0), Vector3(1, 0, 0)},
        {Vector3(4.5f, 0, 0), Vector3(4.5f, 0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mPoint.x << ", " << c.mPoint.y << ", " << c.mPoint.z);
        Vector3 out;
        Vector3& result = ClosestPointOnSegment(out, segment, c.mPoint);
        EXPECT_EQ(&result, &out);
        EXPECT_FLOAT_EQ(out.x, c.mExpected.x);
        EXPECT_FLOAT_EQ(out.y, c.mExpected.y);
        EXPECT_FLOAT_EQ(out.z, c.mExpected.z);
    }
    Vector3 out;
    // A segment of no length has no direction to project on, so the answer must be its single
    // point and not a division by zero.
    ClosestPointOnSegment(out, Segment(Vector3(2, 3, 4), Vector3(2, 3, 4)), Vector3(9, 9, 9));
    EXPECT_EQ(out.x, 2.0f);
    EXPECT_EQ(out.z, 4.0f);
}

// A screen quad is drawn even under a 3D camera whose view would cull it, and the caller's box comes back.
TEST_F(Draw2DTest, ScreenQuadIgnoresTheCameraAndKeepsTheObjectBox)
{
    RenderTarget* target = BeginDrawing();
    HwRenderer* renderer = HwRenderer::Get();
    const Box box(Vector3(-1, 50, -1), Vector3(1, 52, 1));
    // The box lies far from anything the quad covers, so a draw that left its own bounds behind
    // would show in the two checks after it.
    renderer->SetObjectBounds(box);
    renderer->SetCamera(kCameraScreen);
    Draw2D::DrawQuad(Colour(200, 100, 50), 16, 8, 32, 16, 0, 0, 1, 1);
    EXPECT_EQ(renderer->GetObjectBounds().mMin.y, 50.0f);
    EXPECT_EQ(renderer->GetObjectBounds().mMax.y, 52.0f);
    EndDrawing();
    GsPicture picture = ReadFrame(*target);
    // The expected alpha is taken from the picture itself, so only the colour is compared.
    EXPECT_EQ(Pixel(picture, 20, 10), (std::vector<int>{200, 100, 50, Pixel(picture, 20, 10)[3]}));
    // The quad covers x 16 to 47 and y 8 to 23: the far edges, 48 and 24, are exclusive.
    EXPECT_EQ(Pixel(picture, 47, 23)[0], 200);
    EXPECT_EQ(Pixel(picture, 48, 23)[0], 0);
    EXPECT_EQ(Pixel(picture, 15, 10)[0], 0);
    // The exact count, 512, also rules out stray pixels elsewhere and holes inside.
    EXPECT_EQ(CountLit(picture), 32 * 16);
    ExpectCleanRun();
}

// Each corner takes its own colour: top left red, top right green, bottom left blue, bottom right white.
TEST_F(Draw2DTest, GradientQuadPutsEachColourInItsCorner)
{
    RenderTarget* target = BeginDrawing();
    Draw2D::DrawQuadGradient(Colour(255, 0, 0), Colour(0, 255, 0), Colour(0, 0, 255), Colour(255, 255, 255), 0, 0, 128,
                             64, 0, 0, 1, 1);
    EndDrawing();
    GsPicture picture = ReadFrame(*target);
    const int corners[][2] = {{0, 0}, {127, 0}, {0, 63}, {127, 63}};
    const int dominant[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        std::vector<int> p = Pixel(picture, corners[i][0], corners[i][1]);
        for (int c = 0; c < 3; ++c)
        {
            if (dominant[i][c])
            {
                // The limits leave room for interpolation: column 127 is 1/128 short of the right
                // edge, which mixes in about 2 of 255 from the left, and row 63 about 4 from the
                // top.
                EXPECT_GE(p[size_t(c)], 230);
            }
            else
            {
                EXPECT_LE(p[size_t(c)], 25);
            }
        }
    }
    ExpectCleanRun();
}

TEST_F(Draw2DTest, ArrowAndCircleGolden)
{
    RenderTarget* target = BeginDrawing();
    Look();
    Draw2D::DrawCircle(Vector3(-1.2f, 4.0f, 0.0f), Vector3(0.3f, -1.0f, 0.2f), Colour(80, 220, 255), 0.8f);
    Draw2D::DrawArrow(Vector3(0.2f, 4.0f, -0.6f), Vector3(2.0f, 4.5f, 0.7f), Colour(255, 190, 40));
    // Start and end coincide, so this arrow has no direction.
    Draw2D::DrawArrow(Vector3(1.0f, 3.0f, 0.0f), Vector3(1.0f, 3.0f, 0.0f), Colour(255, 0, 0));
    EndDrawing();
    ExpectGolden("render/draw2d_arrow_circle", ReadFrame(*target), 2, 0.01);
    // Look set an identity world matrix, so a helper that places its shape with a world matrix has
    // to put the old one back.
    EXPECT_EQ(HwRenderer::Get()->GetWorld().GetTranslation().x, 0.0f);
    ExpectCleanRun();
}

// Texels per pixel scale the texture coordinates by the current layer's texture size; without a texture one texel is
// stretched over the quad.
TEST_F(Draw2DTest, TexelQuadScalesByTheLayersTexture)
{
    auto cornerCoordinates = []()
    {
        VertexArray* quad = Draw2D::GetQuadArray();
        quad->Lock(kVertexLockRead);
        float uv[8];
        // The mapped data is copied out before the unlock.
        std::memcpy(uv, quad->GetMappedStream(kVertexStreamTexCoord0), sizeof(uv));
        quad->Unlock(kVertexLockRead);
        // Vertex 0 is the top right corner, vertex 3 the bottom left.
        return std::array<float, 4>{uv[0], uv[1], uv[6], uv[7]};
    };
    std::unique_ptr<HwTexture> texture(HwTexture::CreateTexture({32, 16, PixelFormat::RGBA_8888, 0}, 0));
    BeginDrawing();
    HwRenderer* renderer = HwRenderer::Get();
    renderer->ApplyBlendMode(HwLayer(kBlendWrite, 0, 0, kCompareNever, nullptr, 0, 1, 0));
    Draw2D::DrawQuadTexels(Colour(255, 255, 255), 0, 0, 64, 32, 0.25f, 0.5f, 1.0f, 1.0f);
    // With no texture the scale of 1.0 has no effect: both corners keep the starting coordinates.
    EXPECT_EQ(cornerCoordinates(), (std::array<float, 4>{0.25f, 0.5f, 0.25f, 0.5f}));
    // The draw takes its size from the layer in force, so the layer has to be applied first.
    renderer->ApplyBlendMode(HwLayer(kBlendWrite, 0, 0, kCompareNever, texture.get(), 0, 1, 0));
    // Different scales on a texture that is not square would expose swapped axes.
    Draw2D::DrawQuadTexels(Colour(255, 255, 255), 0, 0, 64, 32, 0.25f, 0.5f, 0.5f, 2.0f);
    // u1 = 0.25 + 0.5 x 64 / 32, v1 = 0.5 + 2 x 32 / 16.
    EXPECT_EQ(cornerCoordinates(), (std::array<float, 4>{1.25f, 0.5f, 0.25f, 4.5f}));
    EndDrawing();
}
