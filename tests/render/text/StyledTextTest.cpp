/*
 * Checks how marked-up text becomes lines of styled runs, and how a text object caches, aligns and
 * colours the result. The fixture builds a typeface over two fonts whose glyph advances are small
 * whole numbers, so every expected width can be added up by hand. Most tests send a string through
 * the fixture's parser, then read the layout or the error that this parse left in it. The later
 * tests cover the text object that keeps a layout between changes, and two static calculations
 * that need no parser.
 */
#include "render/text/StyledText.h"

#include "core/object/ObjectReferenceTracker.h"
#include "render/text/Font.h"
#include "render/text/StyledTextParser.h"
#include "render/text/Typeface.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Advances in pixels: 'a' 10, 'b' 8, ' ' 5, everything else 6.
void MeasuringFont(Font& font, int height)
{
    constexpr int kBuiltInGlyphs = 96;
    FontGlyph table[kBuiltInGlyphs] = {};
    for (int i = 0; i < kBuiltInGlyphs; ++i)
    {
        // The index counts from the font's first code, so it is shifted to a character code before
        // being compared with letters.
        int c = i + kFontFirstCode;
        int advance = c == 'a' ? 10 : c == 'b' ? 8 : c == ' ' ? 5 : 6;
        // The last field holds the advance in 256ths of a pixel: 'a' gives 10 * 256 = 2560.
        table[i] = {0, 0, uint8_t(advance), 0, int16_t(advance * 256)};
    }
    Font::SetGlyphs(font.GetGlyphs(), table, kBuiltInGlyphs, height);
}

// A typeface of three styles: "plain" (16 pixels high), "bold" (20, red) and "italic" (16, with a grey shadow).
class StyledTextTest : public ::testing::Test
{
protected:
    StyledTextTest()
    {
        // The tracker is reset before the first object is created. The destructor mirrors this and
        // calls Destroy only after its three releases.
        ObjectReferenceTracker::Reset();
        mRegular = new Font();
        mRegular->AddRef();
        mLarge = new Font();
        mLarge->AddRef();
        MeasuringFont(*mRegular, 16);
        MeasuringFont(*mLarge, 20);
        mTypeface = new Typeface();
        mTypeface->AddRef();
        AddStyle("plain", mRegular, Colour(0xFFFFFFFFu), Colour(0u));
        AddStyle("bold", mLarge, Colour(0xFFFF0000u), Colour(0u));
        AddStyle("italic", mRegular, Colour(0xFFFFFFFFu), Colour(0xFF404040u));
    }
    ~StyledTextTest() override
    {
        mTypeface->Release();
        mLarge->Release();
        mRegular->Release();
        ObjectReferenceTracker::Destroy();
    }

    // Styles are appended, and tests rely on the order: the constructor's calls leave "bold" at
    // index 1. The new style is handed to the typeface, and the fixture keeps no pointer to it.
    void AddStyle(const char* name, Font* font, Colour colour, Colour shadow)
    {
        TypefaceStyle* style = new TypefaceStyle();
        style->SetName(String(name));
        style->SetFont(font);
        style->mColour = colour;
        style->mShadowColour = shadow;
        mTypeface->AddStyle(style);
    }

    // Parses with "plain" as the default style. One parser serves the whole test, so its result
    // and error belong to the latest call.
    bool Parse(const char* text, float maxWidth = kNoWrapWidth)
    {
        return mParser.Parse(text, mTypeface, "plain", maxWidth);
    }

    // Joins the runs of a line, so that a test can compare text without caring where styles split
    // it. A line without runs gives an empty string.
    static std::string LineText(const TextLine& line)
    {
        std::string text;
        for (const TextRun& run : line.mRuns)
        {
            text += run.mText.GetText();
        }
        return text;
    }

    Font* mRegular = nullptr;
    Font* mLarge = nullptr;
    Typeface* mTypeface = nullptr;
    StyledTextParser mParser;
};

// A parser with a tag of its own that needs an attribute, as menus derive them.
class ImageTagParser : public StyledTextParser
{
protected:
    // Returning false makes the parse fail. The value found for "image" is dropped, since only the
    // presence of "name" matters here; other tags go to the base class, which keeps the built-in
    // tags and styles working.
    bool HandleTag(const Array<AttributePair>& attributes, const String& name, bool closing) override
    {
        if (name == String("image"))
        {
            String value;
            return FindAttribute(attributes, String("name"), value, false);
        }
        return StyledTextParser::HandleTag(attributes, name, closing);
    }
};
} // namespace

TEST_F(StyledTextTest, TypefaceFindsStylesWithoutCase)
{
    EXPECT_EQ(Typeface::FindStyle(mTypeface, "BOLD"), mTypeface->GetStyles()[1]);
    EXPECT_EQ(Typeface::FindStyle(mTypeface, "bol"), nullptr);
    EXPECT_EQ(Typeface::FindStyle(nullptr, "bold"), nullptr);
    // Two styles of one name: the first in the list wins.
    AddStyle("Bold", mRegular, Colour(0u), Colour(0u));
    EXPECT_EQ(Typeface::FindStyle(mTypeface, "bold"), mTypeface->GetStyles()[1]);
}

TEST_F(StyledTextTest, ParserErrorsNameTheirCause)
{
    struct Case
    {
        const char* mText;
        const char* mStyle;
        const char* mMessage;
    };
    // Entity names are matched with their case, so "&LT;" is unknown although "&lt;" is not.
    // Quotes count as part of an attribute's value, which is why "center" in quotes is refused and
    // shows doubled quotes in its message. The default style is not on the tag stack, so closing
    // "plain" finds the stack empty.
    const Case cases[] = {
        {"x", "nosuch", "Can't find default style \"nosuch\""},
        {"ab<bold", "plain", "Unexpected end of input"},
        {"ab&amp", "plain", "Unexpected end of input"},
        {"<line align=left", "plain", "Unexpected end of input"},
        {"&nbsp;", "plain", "Unknown character \"nbsp\""},
        {"&LT;", "plain", "Unknown character \"LT\""},
        {"<blink>x", "plain", "Unknown tag <blink>, not a built-in tag or style"},
        {"<bold>x</italic>", "plain", "Unexpected tag </italic>, currently in tag <bold>"},
        {"x</plain>", "plain", "Unexpected tag </plain>, tag stack is empty"},
        {"<line align=\"center\">x", "plain", "Unknown value \"\"center\"\" for attribute \"align\""},
        {"<line align=middle>x", "plain", "Unknown value \"middle\" for attribute \"align\""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mText);
        EXPECT_FALSE(mParser.Parse(c.mText, mTypeface, c.mStyle, kNoWrapWidth));
        EXPECT_STREQ(mParser.GetError().mMessage.GetText(), c.mMessage);
    }
    ImageTagParser derived;
    EXPECT_FALSE(derived.Parse("a<image size=2>", mTypeface, "plain", kNoWrapWidth));
    EXPECT_STREQ(derived.GetError().mMessage.GetText(), "Expecting attribute \"name\"");
    // The same parser succeeds after its failure, so an error doesn't carry over into the next
    // parse.
    EXPECT_TRUE(derived.Parse("a<image name=x>", mTypeface, "plain", kNoWrapWidth));
}

TEST_F(StyledTextTest, ErrorPositionCountsSourceLines)
{
    EXPECT_FALSE(Parse("ab\r\ncd&zz;ef\nmore"));
    const MarkupError& error = mParser.GetError();
    EXPECT_EQ(error.mLine, 2);
    // Columns count from 1 and "\r\n" ends one line. In "cd&zz;ef" the semicolon is column 6, and
    // the error is reported just past it, once the whole entity name has been read.
    EXPECT_EQ(error.mColumn, 7);
    EXPECT_STREQ(error.mSourceLine.GetText(), "cd&zz;ef");
    EXPECT_TRUE(Parse("ok"));
    EXPECT_EQ(mParser.GetError().mLine, -1) << "a new parse clears the error";
}

TEST_F(StyledTextTest, LineTagsBreakLines)
{
    struct Case
    {
        const char* mText;
        std::vector<std::string> mLines;
    };
    // A break before any text adds no empty line, but two in a row do. A closing line tag breaks
    // nothing, and raw line ends in the source are dropped.
    const Case cases[] = {
        {"a<line>b", {"a", "b"}},        {"<line>a", {"a"}}, {"a<line><line>b", {"a", "", "b"}},
        {"a<LINE>b</line>", {"a", "b"}}, {"a\r\nb", {"ab"}}, {"", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mText);
        ASSERT_TRUE(Parse(c.mText));
        const TextLayout& layout = mParser.GetResult();
        // Stops the test on a wrong count, because the loop below indexes the expected lines by
        // the layout's count.
        ASSERT_EQ(size_t(layout.mLines.GetCount()), c.mLines.size());
        for (int i = 0; i < layout.mLines.GetCount(); ++i)
        {
            EXPECT_EQ(LineText(layout.mLines[i]), c.mLines[size_t(i)]);
            EXPECT_EQ(layout.mLines[i].mHeight, 16.0f) << "an empty line is as tall as the current font";
        }
    }
}

TEST_F(StyledTextTest, LineTagAttributesSetAlignmentAndSpacing)
{
    ASSERT_TRUE(Parse("a<line align=center vspacing=4>b<line Align=RIGHT vspacing=0x10>c"));
    const TextLayout& layout = mParser.GetResult();
    ASSERT_EQ(layout.mLines.GetCount(), 3);
    EXPECT_EQ(layout.mLines[0].mAlignment, kAlignLeft);
    EXPECT_EQ(layout.mLines[1].mAlignment, kAlignCentre);
    EXPECT_EQ(layout.mLines[1].mHeight, 20.0f);
    EXPECT_EQ(layout.mLines[2].mAlignment, kAlignRight);
    // Spacing is added to the font's height and may be written in hexadecimal: 0x10 is 16, and 16
    // + 16 = 32.
    EXPECT_EQ(layout.mLines[2].mHeight, 32.0f);
    EXPECT_EQ(layout.mHeight, 16.0f + 20.0f + 32.0f);
}

TEST_F(StyledTextTest, EntitiesAndStylesMakeRuns)
{
    ASSERT_TRUE(Parse("&amp;lt;&quot;x<BOLD>ab</bold>&gt;"));
    const TextLayout& layout = mParser.GetResult();
    ASSERT_EQ(layout.mLines.GetCount(), 1);
    const TextLine& line = layout.mLines[0];
    ASSERT_EQ(line.mRuns.GetCount(), 3);
    // Decoded text isn't decoded again: "&amp;" yields "&", and the "lt;" after it stays plain
    // text.
    EXPECT_STREQ(line.mRuns[0].mText.GetText(), "&lt;\"x");
    EXPECT_EQ(line.mRuns[0].mFont, mRegular);
    EXPECT_STREQ(line.mRuns[1].mText.GetText(), "ab");
    EXPECT_EQ(line.mRuns[1].mFont, mLarge);
    EXPECT_EQ(line.mRuns[1].mColour.GetValue(), 0xFFFF0000u);
    EXPECT_EQ(line.mRuns[1].mWidth, 18.0f);
    EXPECT_STREQ(line.mRuns[2].mText.GetText(), ">");
    EXPECT_EQ(line.mHeight, 20.0f) << "the tallest font of the line";
    // Six characters of 6 pixels make 36, "ab" adds 10 + 8 = 18 and ">" adds 6, 60 in all.
    EXPECT_EQ(line.mWidth, 6.0f * 6 + 18.0f + 6.0f);
    EXPECT_EQ(layout.mWidth, line.mWidth);
}

TEST_F(StyledTextTest, WordsWrapAfterTheLastSpaceThatFits)
{
    // "aaa " measures 35 pixels, the whole 59.
    ASSERT_TRUE(Parse("aaa bbb", 50.0f));
    const TextLayout& layout = mParser.GetResult();
    // After "aaa " at 35 pixels, the first two 'b's reach 43 and 51. The second passes 50, so the
    // break goes back to the space, which stays on the first line and counts in its width.
    ASSERT_EQ(layout.mLines.GetCount(), 2);
    EXPECT_EQ(LineText(layout.mLines[0]), "aaa ");
    EXPECT_EQ(layout.mLines[0].mWidth, 35.0f);
    EXPECT_EQ(LineText(layout.mLines[1]), "bbb");
    EXPECT_EQ(layout.mLines[1].mWidth, 24.0f);

    // A word longer than the line stays where it started; the default width never wraps.
    ASSERT_TRUE(Parse("aaaaaaaaaa", 50.0f));
    EXPECT_EQ(LineText(mParser.GetResult().mLines[0]), "aaaaaa");
    ASSERT_TRUE(Parse("aaa bbb aaa bbb aaa bbb"));
    EXPECT_EQ(mParser.GetResult().mLines.GetCount(), 1);

    // A line's extra spacing moves to the last line of its paragraph.
    ASSERT_TRUE(Parse("x<line vspacing=4>aaa bbb", 50.0f));
    const TextLayout& spaced = mParser.GetResult();
    ASSERT_EQ(spaced.mLines.GetCount(), 3);
    EXPECT_EQ(spaced.mLines[1].mHeight, 16.0f);
    EXPECT_EQ(spaced.mLines[2].mHeight, 20.0f);
}

TEST_F(StyledTextTest, LayoutIsRebuiltOnlyWhenDirty)
{
    StyledText text;
    text.SetTypeface(mTypeface);
    text.SetStyle("plain");
    text.SetText("abc");
    EXPECT_EQ(text.GetLayout().mLines.GetCount(), 0) << "no parser, no layout";
    EXPECT_TRUE(text.IsDirty());

    text.SetParser(&mParser);
    EXPECT_TRUE(text.UpdateLayout());
    EXPECT_FALSE(text.IsDirty());
    text.SetText("abc");
    EXPECT_FALSE(text.IsDirty()) << "the same text again changes nothing";
    // Setting the width the object already has by default leaves it clean, as with the text above.
    text.SetMaxWidth(kNoWrapWidth);
    EXPECT_FALSE(text.IsDirty());

    // A failed parse keeps the old layout and still cleans the object.
    text.SetText("abc</plain>");
    EXPECT_FALSE(text.UpdateLayout());
    EXPECT_FALSE(text.IsDirty());
    EXPECT_EQ(LineText(text.GetLayout().mLines[0]), "abc");
}

TEST_F(StyledTextTest, LinesAlignInTheirRectangle)
{
    TextLine line;
    line.mWidth = 100.0f;
    const TextRect rect = {10.0f, 0.0f, 310.0f, 50.0f};
    struct Case
    {
        uint8_t mAlignment;
        float mXScale;
        float mLeft;
    };
    const Case cases[] = {{kAlignLeft, 2.0f, 10.0f},
                          {kAlignCentre, 2.0f, 60.0f},
                          {kAlignCentre, 1.0f, 110.0f},
                          {kAlignRight, 2.0f, 110.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.mAlignment));
        line.mAlignment = c.mAlignment;
        // The rectangle is 300 wide and the scale applies to the line's width first. Centred at
        // scale 2: 10 + (300 - 200) / 2 = 60; right-aligned: 310 - 200 = 110.
        EXPECT_EQ(StyledText::LineLeft(line, rect, c.mXScale), c.mLeft);
    }
}

TEST_F(StyledTextTest, ModulationScalesEveryByte)
{
    // The expected bytes are the product divided by 256 and rounded down, so white times white
    // loses one step: 255 * 255 / 256 gives 254, or 0xFE.
    EXPECT_EQ(ModulateColour(Colour(0xFFFFFFFFu), Colour(0xFFFFFFFFu)).GetValue(), 0xFEFEFEFEu);
    EXPECT_EQ(ModulateColour(Colour(0x80FF4000u), Colour(0xFF80FF00u)).GetValue(), 0x7F7F3F00u);
}
