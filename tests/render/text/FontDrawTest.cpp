#include "tests/render/vertex/BatchTestSupport.h"

#include "render/text/Font.h"
#include "tests/support/GoldenPicture.h"

#include <string>

// Lines of text drawn the whole way: the glyph list, the text program's batches, the GIF and the GS.
namespace
{
class FontDrawTest : public BatchTest
{
protected:
    FontDrawTest() { StartRenderer(); }

    // Draws one line with the font's own layer in a frame cleared to dark blue.
    GsPicture DrawLine(const Font& font, const char* text, Colour colour, float x, float y)
    {
        RenderTarget* target = BeginDrawing(0xFF402010);
        HwRenderer::Get()->ApplyBlendMode(font.GetLayer());
        Font::DrawTextAtLineHeight(text, font.GetGlyphs(), colour, true, x, y, 1.0f);
        EndDrawing();
        return ReadFrame(*target);
    }
};
} // namespace

TEST_F(FontDrawTest, BuiltInFontDrawsHello)
{
    Font font;
    ASSERT_TRUE(font.LoadBuiltIn());
    EXPECT_EQ(font.GetGlyphs().mLineHeight, 14.0f);
    EXPECT_EQ(font.GetGlyphs().mMaxChar, 127);
    ExpectGolden("text/builtin_hello", DrawLine(font, "Hello, world", Colour(255, 255, 255), 4.0f, 4.0f));
    ExpectCleanRun();
}
