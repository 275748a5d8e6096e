#include "tests/render/vertex/BatchTestSupport.h"

#include "core/object/ObjectReferenceTracker.h"
#include "render/core/GsMemory.h"
#include "render/text/Font.h"
#include "render/text/StyledText.h"
#include "render/text/StyledTextParser.h"
#include "render/text/TextState.h"
#include "render/text/Typeface.h"
#include "tests/render/text/FontTestSupport.h"
#include "tests/support/GoldenPicture.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

// Lines of text drawn the whole way: the glyph list, the text program's batches, the GIF and the GS.
namespace
{
// One text batch as VU1 saw it when its program was called: the GIF packet behind the count quadword.
struct TextBatch
{
    uint32_t mGlyphs;
    uint64_t mRgbaq;
    // Per glyph: x0, x1 and y0 in GS coordinates (12.4).
    std::vector<std::array<uint32_t, 3>> mSprites;
};

class TextBatchRecorder : public Vif1Observer
{
public:
    TextBatchRecorder() : mVif(GraphicsPath::Get().GetVif1()), mVu(GraphicsPath::Get().GetVu1())
    {
        mVif.SetObserver(this);
    }
    ~TextBatchRecorder() override { mVif.SetObserver(nullptr); }

    void OnVifCode(uint32_t code) override
    {
        constexpr uint32_t kMscal = 0x14;
        constexpr uint32_t kPacket = 0xB5;
        if ((code >> 24 & 0x7F) != kMscal || (code & kVuMicroAddressMask) == BatchRecorder::DirectKickAddress())
        {
            return;
        }
        uint32_t base = mVif.GetTops() + kPacket;
        TextBatch batch;
        const Qword& tag = mVu.Data(base + 5);
        batch.mGlyphs = (tag.w[0] & 0x7FFF) / 2;
        const Qword& rgbaq = mVu.Data(base + 3);
        batch.mRgbaq = uint64_t(rgbaq.w[0]) | uint64_t(rgbaq.w[1]) << 32;
        for (uint32_t i = 0; i < batch.mGlyphs; ++i)
        {
            const Qword& first = mVu.Data(base + 6 + 2 * i);
            const Qword& second = mVu.Data(base + 7 + 2 * i);
            batch.mSprites.push_back({first.w[2] & 0xFFFF, second.w[2] & 0xFFFF, first.w[2] >> 16});
        }
        mBatches.push_back(batch);
    }

    std::vector<TextBatch> mBatches;

private:
    Vif1& mVif;
    Vu1& mVu;
};

class FontDrawTest : public BatchTest
{
protected:
    FontDrawTest() { StartRenderer(); }

    // Draws one line with the font's layer and records the text batches.
    std::vector<TextBatch> Record(const Font& font, const char* text, Colour colour, float x, float y)
    {
        TextBatchRecorder recorder;
        BeginDrawing();
        HwRenderer::Get()->ApplyBlendMode(font.GetLayer());
        Font::DrawTextAtLineHeight(text, font.GetGlyphs(), colour, true, x, y, 1.0f);
        EndDrawing();
        return recorder.mBatches;
    }

    // The viewport's left edge in GS coordinates.
    static uint32_t ViewportLeft() { return uint32_t(HwRenderer::Get()->GetGsViewport().mX0) * 16; }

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
// Puts the generated font's ".ctx" and ".ini" (tests/data/fonts) on the device; false with the missing one named.
::testing::AssertionResult AddGeneratedFont(MemoryFileDevice& device, const std::string& name)
{
    for (const char* extension : {".ctx", ".ini"})
    {
        std::ifstream in(std::string(DROVMARK_TEST_DATA) + "/fonts/" + name + extension, std::ios::binary);
        if (!in.good())
        {
            return ::testing::AssertionFailure() << name << extension << " cannot be read";
        }
        device.SetFile(name + extension,
                       std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    return ::testing::AssertionSuccess();
}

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

TEST_F(FontDrawTest, LongLinesGoInBatchesOf87Glyphs)
{
    Font font;
    ASSERT_TRUE(font.LoadBuiltIn());
    // One-pixel advances keep 88 glyphs inside the 128-pixel viewport.
    font.GetGlyphs().mGlyphs['x' - kFontFirstCode].mAdvance = 256;
    std::vector<TextBatch> batches = Record(font, std::string(88, 'x').c_str(), Colour(0xFFFFFFFFu), 0.0f, 0.0f);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].mGlyphs, 87u);
    EXPECT_EQ(batches[1].mGlyphs, 1u);
    EXPECT_EQ(batches[1].mSprites[0][0], ViewportLeft() + 87 * 16);
    EXPECT_EQ(batches[0].mRgbaq, 0x3F80000040808080u) << "full colour is 128, full alpha 64";
    ExpectCleanRun();
}

TEST_F(FontDrawTest, PenPlacesGlyphsAndTabsFromTheViewportEdge)
{
    Font font;
    ASSERT_TRUE(font.LoadBuiltIn());
    struct Case
    {
        const char* mText;
        float mX;
        std::vector<int> mLefts; // pixels from the viewport's left edge
    };
    const Case cases[] = {
        {"xxxx", -10.0f, {-3, 4, 11}}, // the first ends left of the edge; the second straddles it and is sent
        {"xxxxxx\tx", 0.0f, {0, 7, 14, 21, 28, 35, 64}}, // a tab at 42 pixels moves to 64
        {"\tx", 10.0f, {32}},                            // tab stops count from the viewport, not from the string
        {"x\x01\tx", 32.0f, {32, 64}},                   // codes below 32 draw nothing
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mText);
        std::vector<TextBatch> batches = Record(font, c.mText, Colour(0xFFFFFFFFu), c.mX, 0.0f);
        ASSERT_EQ(batches.size(), 1u);
        std::vector<int> lefts;
        for (const auto& sprite : batches[0].mSprites)
        {
            lefts.push_back((int(sprite[0]) - int(ViewportLeft())) / 16);
        }
        EXPECT_EQ(lefts, c.mLefts);
    }
    ExpectCleanRun();
}

// An oversampled font keeps sub-pixel pen positions and draws each picture at half its texel width.
TEST_F(FontDrawTest, OversampledFontPlacesGlyphsBetweenPixels)
{
    Font font;
    ASSERT_TRUE(font.LoadBuiltIn());
    FontGlyphs& glyphs = font.GetGlyphs();
    glyphs.mOversampled = 1;
    glyphs.mGlyphs['x' - kFontFirstCode].mAdvance = 896; // 3.5 pixels
    std::vector<TextBatch> batches = Record(font, "xx", Colour(0xFFFFFFFFu), 1.25f, 0.0f);
    ASSERT_EQ(batches.size(), 1u);
    ASSERT_EQ(batches[0].mSprites.size(), 2u);
    uint32_t left = ViewportLeft();
    EXPECT_EQ(batches[0].mSprites[0][0], left + 20) << "1.25 pixels in 12.4";
    EXPECT_EQ(batches[0].mSprites[0][1], left + 20 + 7 * 8) << "7 texels drawn 3.5 pixels wide";
    EXPECT_EQ(batches[0].mSprites[1][0], left + 76);

    glyphs.mOversampled = 0;
    batches = Record(font, "xx", Colour(0xFFFFFFFFu), 1.25f, 0.0f);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].mSprites[0][0], left + 16) << "other fonts start on a whole pixel";
    EXPECT_EQ(batches[0].mSprites[0][1], left + 16 + 7 * 16);
    ExpectCleanRun();
}

// Glyphs that do not advance all stay visible: a very long line of them fills batches only while the display list
// keeps its reserve, and never writes past it.
TEST_F(FontDrawTest, OverlongLineStopsAtTheListsReserve)
{
    Font font;
    ASSERT_TRUE(font.LoadBuiltIn());
    font.GetGlyphs().mGlyphs['x' - kFontFirstCode].mAdvance = 0;
    std::vector<TextBatch> batches = Record(font, std::string(100000, 'x').c_str(), Colour(0xFFFFFFFFu), 0.0f, 0.0f);
    EXPECT_GT(batches.size(), 10u);
    EXPECT_LT(batches.size() * 87, 100000u);
    EXPECT_FALSE(HwRenderer::GetFrameBuilder().HasOverflowed());
    ExpectCleanRun();
}

TEST_F(FontDrawTest, NothingIsSentWithoutTextureOrVisibleGlyphs)
{
    Font font;
    ASSERT_TRUE(font.LoadBuiltIn());
    EXPECT_TRUE(Record(font, "\t\t\x01", Colour(0xFFFFFFFFu), 0.0f, 0.0f).empty());
    EXPECT_TRUE(Record(font, "xyz", Colour(0xFFFFFFFFu), 200.0f, 0.0f).empty()) << "starts right of the viewport";
    EXPECT_TRUE(Record(font, "xyz", Colour(0xFFFFFFFFu), 0.0f, -20.0f).empty()) << "ends above the viewport";
    font.GetGlyphs().mTexture = nullptr;
    EXPECT_TRUE(Record(font, "xyz", Colour(0xFFFFFFFFu), 0.0f, 0.0f).empty());
    ExpectCleanRun();
}

// A run with a shadow is drawn twice, the shadow first, each colour modulated by the text's colour.
TEST_F(FontDrawTest, ShadowPassIsDrawnUnderTheText)
{
    ObjectReferenceTracker::Reset();
    Font* font = new Font();
    font->AddRef();
    ASSERT_TRUE(font->LoadBuiltIn());
    Typeface* typeface = new Typeface();
    typeface->AddRef();
    TypefaceStyle* style = new TypefaceStyle();
    style->SetName("plain");
    style->SetFont(font);
    style->mShadowColour = Colour(0xFF808080u);
    style->mShadowOffset = Vector2(1.0f, 2.0f);
    typeface->AddStyle(style);
    StyledTextParser parser;
    {
        StyledText text;
        text.SetParser(&parser);
        text.SetTypeface(typeface);
        text.SetStyle("plain");
        text.SetText("ab");
        TextBatchRecorder recorder;
        BeginDrawing();
        text.Draw(Colour(0xFFFFFFFFu), 4.0f, 4.0f, 1.0f, 1.0f);
        EndDrawing();
        ASSERT_EQ(recorder.mBatches.size(), 2u);
        // 0x7F (0x80 x 0xFF >> 8) is 63 after the halving; 0xFE is 127.
        EXPECT_EQ(recorder.mBatches[0].mRgbaq & 0xFFFFFFFF, 0x3F3F3F3Fu);
        EXPECT_EQ(recorder.mBatches[1].mRgbaq & 0xFFFFFFFF, 0x3F7F7F7Fu);
        EXPECT_EQ(recorder.mBatches[0].mSprites[0][0], recorder.mBatches[1].mSprites[0][0] + 16);
        EXPECT_EQ(recorder.mBatches[0].mSprites[0][2], recorder.mBatches[1].mSprites[0][2] + 32);

        style->mShadowColour = Colour(0x00FFFFFFu);
        text.SetText("abc");
        TextBatchRecorder single;
        BeginDrawing();
        text.Draw(Colour(0xFFFFFFFFu), 4.0f, 4.0f, 1.0f, 1.0f);
        EndDrawing();
        EXPECT_EQ(single.mBatches.size(), 1u) << "a shadow of alpha 0 is not drawn";
    }
    typeface->Release();
    font->Release();
    ObjectReferenceTracker::Destroy();
    ExpectCleanRun();
}

// A font made by tools/fontgen from a free face (tests/data/fonts/sans12: its ".ctx" and ".ini") loads through its
// description and draws "Hello" with the face's advances.
TEST_F(FontDrawTest, GeneratedFontDrawsHello)
{
    MemoryFontFiles files;
    ASSERT_TRUE(AddGeneratedFont(files.Device(), "sans12"));
    {
        Font font;
        font.SetTextureFile("sans12");
        ASSERT_TRUE(font.Load());
        EXPECT_EQ(font.GetGlyphs().mLineHeight, 15.0f);
        EXPECT_EQ(font.GetGlyphs().mMaxChar, 255);
        ExpectGolden("text/sans12_hello", DrawLine(font, "Hello AV", Colour(255, 230, 120), 6.0f, 20.0f));
    }
    ExpectCleanRun();
}

// The two-pass form of an oversampled font (text drawn at twice the size off screen, then filtered back) gives the
// picture of the one-pass form within the filtering's small differences, and leaves no scratch target behind.
TEST_F(FontDrawTest, TwoPassOversampledTextMatchesTheOnePassForm)
{
    MemoryFontFiles files;
    ASSERT_TRUE(AddGeneratedFont(files.Device(), "sans12"));
    Font font;
    font.SetTextureFile("sans12");
    ASSERT_TRUE(font.Load());
    font.GetGlyphs().mOversampled = 1;
    struct TwoPassSwitch
    {
        ~TwoPassSwitch() { GetTextState().mOversampledTwoPass = 0; }
    } restore;
    const GsPicture one = DrawLine(font, "Hello AV", Colour(255, 230, 120), 6.0f, 20.0f);
    GetTextState().mOversampledTwoPass = 1;
    const uint32_t targetsBefore = GsMemory::GetHeap(kGsHeapTargets).mLimit;
    const GsPicture two = DrawLine(font, "Hello AV", Colour(255, 230, 120), 6.0f, 20.0f);
    EXPECT_EQ(GsMemory::GetHeap(kGsHeapTargets).mLimit, targetsBefore);
    ASSERT_EQ(one.mRgba.size(), two.mRgba.size());
    // Lit: brighter than the dark blue background in red. Far: a channel off by more than a filter's reach.
    size_t litOne = 0;
    size_t litTwo = 0;
    size_t far = 0;
    long total = 0;
    for (size_t i = 0; i < one.mRgba.size(); i += 4)
    {
        int largest = 0;
        for (size_t c = 0; c < 3; ++c)
        {
            largest = std::max(largest, std::abs(int(one.mRgba[i + c]) - int(two.mRgba[i + c])));
        }
        litOne += one.mRgba[i] > 0x40 ? 1 : 0;
        litTwo += two.mRgba[i] > 0x40 ? 1 : 0;
        far += largest > 48 ? 1 : 0;
        total += largest;
    }
    const size_t pixels = one.mRgba.size() / 4;
    EXPECT_GT(litOne, 100u);
    EXPECT_GE(litTwo * 2, litOne) << "the two-pass text is drawn";
    EXPECT_LE(double(total) / double(pixels), 1.25) << "a shift of one pixel gives about 1.5";
    EXPECT_LE(double(far) / double(pixels), 0.015);
    // The golden shows "Hello AV" in warm yellow at half width, softened by the filter.
    ExpectGolden("text/two_pass_hello", two);
    ExpectCleanRun();
}

// The two-pass form draws white glyphs into the scratch; a line whose scratch does not fit in the depth buffer's pages
// falls back to the one-pass form and its colour.
TEST_F(FontDrawTest, TwoPassFallsBackToOnePassWithoutAScratchTarget)
{
    Font font;
    ASSERT_TRUE(font.LoadBuiltIn());
    font.GetGlyphs().mOversampled = 1;
    struct TwoPassSwitch
    {
        ~TwoPassSwitch() { GetTextState().mOversampledTwoPass = 0; }
    } restore;
    GetTextState().mOversampledTwoPass = 1;
    const struct
    {
        const char* mName;
        size_t mLength;
        uint64_t mRgbaq;
    } cases[] = {{"short line", 4, 0x3F80000080808080u},
                 {"line too wide for a scratch target", 400, 0x3F80000040808080u}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        std::vector<TextBatch> batches = Record(font, std::string(c.mLength, 'x').c_str(), Colour(0xFFFFFFFFu), 0, 0);
        ASSERT_FALSE(batches.empty());
        EXPECT_EQ(batches[0].mRgbaq, c.mRgbaq);
    }
    ExpectCleanRun();
}

// The two-pass form draws in the depth buffer's memory and allocates nothing: a line drawn again in the same frame
// finds the font's texture still resident and uploads nothing, and a line drawn while GS memory has room for the
// font's texture but for no render target still takes the two-pass form.
TEST_F(FontDrawTest, TwoPassTextAllocatesNoRenderTarget)
{
    Font font;
    ASSERT_TRUE(font.LoadBuiltIn());
    font.GetGlyphs().mOversampled = 1;
    struct TwoPassSwitch
    {
        ~TwoPassSwitch() { GetTextState().mOversampledTwoPass = 0; }
    } restore;
    GetTextState().mOversampledTwoPass = 1;

    BeginDrawing();
    HwRenderer::Get()->ApplyBlendMode(font.GetLayer());
    Font::DrawTextAtLineHeight("Hello", font.GetGlyphs(), Colour(0xFFFFFFFFu), true, 4.0f, 4.0f, 1.0f);
    GsMemory::ResetStatistics();
    Font::DrawTextAtLineHeight("Hello", font.GetGlyphs(), Colour(0xFFFFFFFFu), true, 4.0f, 20.0f, 1.0f);
    EXPECT_EQ(GsMemory::GetUploadCount(), 0u) << "the second line found its texture gone";
    EndDrawing();

    // Large targets first, then the smallest there are, until not one more fits.
    std::vector<RenderTarget*> targets;
    for (int32_t side : {256, 32})
    {
        while (targets.size() < 1024)
        {
            RenderTarget* target = HwRenderer::Get()->CreateRenderTarget(RenderTargetDescription{side, side, 5, {}});
            if (target == nullptr)
            {
                break;
            }
            targets.push_back(target);
        }
    }
    ASSERT_FALSE(targets.empty());
    // One page back: room for the font's texture, none for a render target of the text's size.
    HwRenderer::DestroyRenderTarget(targets.back(), 1);
    targets.pop_back();
    std::vector<TextBatch> batches = Record(font, "Hello", Colour(0xFFFFFFFFu), 0, 0);
    for (auto it = targets.rbegin(); it != targets.rend(); ++it)
    {
        HwRenderer::DestroyRenderTarget(*it, 1);
    }
    ASSERT_LT(targets.size(), 1024u) << "GS memory never ran out";
    ASSERT_FALSE(batches.empty());
    EXPECT_EQ(batches[0].mRgbaq, 0x3F80000080808080u) << "white glyphs into the scratch";
    ExpectCleanRun();
}
