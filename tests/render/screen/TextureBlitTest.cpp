#include "render/screen/TextureBlit.h"

#include "base/image/PixelFormat.h"
#include "render/core/HwTexture.h"
#include "tests/render/screen/ScreenTestSupport.h"

#include <memory>

namespace
{
class TextureBlitTest : public ScreenTest
{
protected:
    // 32 x 16, 32-bit: grey columns, column c of level 8 c (so any shift of the copy shows).
    static std::unique_ptr<HwTexture> ColumnTexture()
    {
        std::unique_ptr<HwTexture> texture(HwTexture::CreateTexture({32, 16, PixelFormat::RGBA_8888, 0}, 0));
        uint8_t* pixels = texture->GetLevelPixels(0);
        for (int y = 0; y < 16; ++y)
        {
            for (int x = 0; x < 32; ++x)
            {
                uint8_t* p = pixels + (y * 32 + x) * 4;
                p[0] = p[1] = p[2] = uint8_t(8 * x);
                p[3] = 0x80;
            }
        }
        texture->SetLockedLevel(0);
        EXPECT_TRUE(texture->SetLevelData(0, kLevelWritten));
        return texture;
    }
};
} // namespace

// A texture copied 1:1 across a 32-pixel column boundary lands texel for texel, and the renderer's drawing offset
// and scissor are back afterwards (a later sprite lands where the renderer puts it).
TEST_F(TextureBlitTest, OneToOneCopyOfATextureIsExact)
{
    std::unique_ptr<HwTexture> texture = ColumnTexture();
    RenderTarget* frame = BeginDrawing();
    BlitRequest request{};
    request.mRenderer = HwRenderer::Get();
    request.mSource.mTexture = texture.get();
    request.mDestination = frame;
    request.mSourceRect = {0.0f, 0.0f, 32.0f, 16.0f};
    request.mClampRegion = request.mSourceRect;
    request.mX0 = 40.0f;
    request.mY0 = 8.0f;
    request.mX1 = 72.0f;
    request.mY1 = 24.0f;
    request.mBlend = int32_t(BlitBlend::Copy);
    request.mColourOnly = 1;
    request.mColour = Colour(255, 255, 255, 255);
    BlitToScreen(request);
    FillRect(100, 40, 102, 42, 10, 20, 30, 255);
    EndDrawing();
    GsPicture picture = ReadFrame(*frame);
    for (int x = 0; x < 32; ++x)
    {
        SCOPED_TRACE(x);
        EXPECT_EQ(Pixel(picture, 40 + x, 8)[0], 8 * x);
        EXPECT_EQ(Pixel(picture, 40 + x, 23)[2], 8 * x);
    }
    EXPECT_EQ(Pixel(picture, 39, 8)[0], 0);
    EXPECT_EQ(Pixel(picture, 40, 24)[0], 0);
    EXPECT_EQ(Pixel(picture, 100, 40)[0], 10);
    EXPECT_EQ(Pixel(picture, 101, 41)[2], 30);
    ExpectCleanRun();
}

// The ALPHA_1 value of each kind: 5 blends by half the colour's alpha, unknown kinds copy without blending.
TEST(TextureBlitAlphaTest, BlendKindsGiveTheirAlphaRegister)
{
    struct Case
    {
        int32_t mBlend;
        uint8_t mAlpha;
        uint64_t mExpected;
    };
    const Case cases[] = {
        {0, 9, 0x80000000A8}, {1, 9, 0x8000000068},   {2, 9, 0x6A},           {3, 9, 0x44},
        {4, 9, 0x89},         {5, 127, 0x3F00000064}, {5, 255, 0x7F00000064}, {6, 9, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mBlend);
        EXPECT_EQ(GetBlitAlphaRegister(c.mBlend, c.mAlpha), c.mExpected);
    }
}
