/*
 * Checks two things built on styled text: the parser for the game's own tags, and a text that
 * slides and fades when it changes. The parser tests turn markup into a short string of runs, each
 * marked with its font, and compare that; what the tags give depends on the current profile, its
 * key bindings and the region, all set by the fixture. The animation tests set a text, draw it,
 * change it and advance the time by hand, reading the fade and the leaving layouts in between.
 */
#include "ui/text/GameStyledTextParser.h"
#include "ui/text/AnimatedStyledText.h"

#include "base/system/ApplicationVersion.h"
#include "core/object/ObjectReferenceTracker.h"
#include "game/profile/PlayerProfile.h"
#include "render/text/Font.h"
#include "render/text/Typeface.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Every glyph 6 wide; lines of the height given.
void FixedFont(Font& font, int height)
{
    // The glyphs start at the blank, character 32, so a picture's number is its character less 32.
    constexpr int kGlyphs = 96;
    FontGlyph table[kGlyphs] = {};
    for (int i = 0; i < kGlyphs; ++i)
    {
        table[i] = {0, 0, 6, 0, int16_t(6 * 256)};
    }
    Font::SetGlyphs(font.GetGlyphs(), table, kGlyphs, height);
}

// The parser takes its profile from a plain function, which cannot reach the fixture, so the
// profile passes through this global. Null plays the part of no current profile.
PlayerProfile* gTestProfile = nullptr;
PlayerProfile* TestProfile()
{
    return gTestProfile;
}

// A typeface with a "normal" style (text font, picture font, picture offset (1, 2), shadow), the parser with the
// test's profile as the current player's, and region 1; all put back after.
class GameStyledTextParserTest : public ::testing::Test
{
protected:
    // The region is saved before the body changes it.
    GameStyledTextParserTest() : mRegion(gApplicationVersion.mRegion)
    {
        ObjectReferenceTracker::Reset();
        mTypeface = Counted<Typeface>(new Typeface());
        mFont = Counted<Font>(new Font());
        mPictures = Counted<Font>(new Font());
        FixedFont(*mFont, 16);
        FixedFont(*mPictures, 20);
        TypefaceStyle* style = new TypefaceStyle();
        style->SetName(String("normal"));
        style->SetFont(mFont.Get());
        style->mImageMap = mPictures;
        style->mImageMapOffset = Vector2(1.0f, 2.0f);
        style->mShadowColour = Colour(0x80000000u);
        mTypeface->AddStyle(style);
        mProfile = Counted<PlayerProfile>(new PlayerProfile());
        mProfile->Initialize(String("Ann"), 1);
        gTestProfile = mProfile.Get();
        GameStyledTextParser::PlayerSource source;
        source.mProfile = TestProfile;
        // Setting a source hands back the one before, which the destructor reinstalls.
        mSource = GameStyledTextParser::SetPlayerSource(source);
        gApplicationVersion.mRegion = 1;
    }
    ~GameStyledTextParserTest() override
    {
        gApplicationVersion.mRegion = mRegion;
        (void)GameStyledTextParser::SetPlayerSource(mSource);
        gTestProfile = nullptr;
        mProfile = Counted<PlayerProfile>();
        ObjectReferenceTracker::Destroy();
    }

    void Bind(int action, int32_t key)
    {
        // Bindings are read and written as a whole set, so the others are copied out first and
        // keep their values. The action is used as an index without a check and must be below the
        // binding count.
        int32_t bindings[ProfileRecordLayout::kBindingCount];
        mProfile->GetRecord()->GetBindings(bindings);
        bindings[action] = key;
        mProfile->GetRecord()->SetBindings(bindings);
    }

    // The runs of the parsed text: "text@font" with font T (text) or P (pictures), or the error.
    std::string Parse(const char* markup)
    {
        // One parser is shared, and its result stays readable after this returns until the next
        // parse; a test uses that to look at the runs themselves.
        GameStyledTextParser& parser = GetGameStyledTextParser();
        if (!parser.Parse(String(markup), mTypeface.Get(), String("normal"), kNoWrapWidth))
        {
            return "error: " + std::string(parser.GetError().mMessage.GetText());
        }
        std::string out;
        for (const TextLine& line : parser.GetResult().mLines)
        {
            for (const TextRun& run : line.mRuns)
            {
                // The separator is added only between runs. A leading blank is therefore the cross
                // picture itself, and "#@P  @P" reads as circle, separator, cross.
                out += out.empty() ? "" : " ";
                out += std::string(run.mText.GetText()) + "@" + (run.mFont == mPictures.Get() ? "P" : "T");
            }
        }
        return out;
    }

    int32_t mRegion;
    Counted<Typeface> mTypeface;
    Counted<Font> mFont;
    Counted<Font> mPictures;
    Counted<PlayerProfile> mProfile;
    GameStyledTextParser::PlayerSource mSource;
};

// Values such as the button name match in either case, but the tag's own name does not:
// <BUTTONIMAGE> is unknown. The closing form of a picture tag gives its picture as well. A
// function without a picture adds no run and is no error, while an unknown function name stops the
// parse.
TEST_F(GameStyledTextParserTest, GameTagsGiveTheirRuns)
{
    struct Case
    {
        const char* mMarkup;
        const char* mRuns;
    };
    // Picture n is the glyph 32 + n: cross ' ', up '&', L3 '*', R1 '+', R3 '-'.
    const Case cases[] = {
        {"<buttonimage name=CROSS>", " @P"},
        {"<buttonimage name=cross>", " @P"},
        {"a</buttonimage name=up>b", "a@T &@P b@T"},
        {"<visspace>", "52@P"},
        // Sprint is on L3 and primary fire on R1 by default; zoom is on the d-pad axis, which has no picture.
        {"<buttonimage function=sprint>", "*@P"},
        {"<buttonimage function=PrimaryFire>", "+@P"},
        {"x<buttonimage function=zoom>", "x@T"},
        // A name not in the list is recorded, and the function form is taken.
        {"<buttonimage name=bogus function=sprint>", "*@P"},
        {"<buttonimage>", "error: Expecting attribute \"function\""},
        {"<buttonimage function=jump>", "error: Unknown value \"jump\" for attribute \"function\""},
        {"<BUTTONIMAGE name=cross>", "error: Unknown tag <BUTTONIMAGE>, not a built-in tag or style"},
        {"<profile type=Campaign>", "error: Expecting attribute \"name\""},
        {"<profile type=Arcade name=Name>", "error: Unknown value \"Arcade\" for attribute \"type\""},
        {"<buttonfunction>", "error: Expecting attribute \"name\""},
        // No statistics object is current.
        {"<stat name=Kills>", "error: "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mMarkup);
        EXPECT_EQ(Parse(c.mMarkup), c.mRuns);
    }
}

TEST_F(GameStyledTextParserTest, TagRunsAreWhiteInThePictureOffsetAndTheStyleShadow)
{
    // The two tags work in opposite directions: one turns a button into its picture, the other
    // turns a button into the name of the function bound to it. Square is picture 2, hence
    // character 34, the quotation mark.
    ASSERT_EQ(Parse("<buttonimage name=square><buttonfunction name=R1>"), "\"@P PrimaryFire@T");
    const TextLine& line = GetGameStyledTextParser().GetResult().mLines[0];
    const TextRun& picture = line.mRuns[0];
    EXPECT_EQ(picture.mColour.GetValue(), 0xFFFFFFFFu);
    EXPECT_EQ(picture.mOffset.x, 1.0f);
    EXPECT_EQ(picture.mOffset.y, 2.0f);
    EXPECT_EQ(picture.mShadowColour.GetValue(), 0x80000000u);
    EXPECT_EQ(picture.mWidth, 6.0f);
    // The picture offset applies to the picture run alone; "PrimaryFire" is 11 characters of 6, so
    // 66 wide.
    EXPECT_EQ(line.mRuns[1].mOffset.x, 0.0f);
    EXPECT_EQ(line.mRuns[1].mWidth, 66.0f);
    // The picture font is the taller one.
    EXPECT_EQ(line.mHeight, 20.0f);
}

TEST_F(GameStyledTextParserTest, BoundKeysChooseThePicture)
{
    struct Case
    {
        int mAction;
        int32_t mKey;
        const char* mMarkup;
        const char* mRuns;
    };
    // A key's number is not its picture's number: key 15 gives '-', picture 13, and key 3 gives
    // the apostrophe, picture 7. Negative keys can have a picture too, as -101 does, while -1 and
    // 12 have none and leave just the text.
    const Case cases[] = {
        {15, 15, "<buttonimage function=zoom>", "-@P"},   {0, -101, "<buttonimage function=walk>", "*@P"},
        {2, 103, "<buttonimage function=pitch>", "-@P"},  {8, -1, "x<buttonimage function=action>", "x@T"},
        {8, 12, "x<buttonimage function=action>", "x@T"}, {8, 3, "<buttonimage function=action>", "'@P"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mMarkup);
        // Bindings made by earlier rows stay in the profile, so action 8 is bound anew for each of
        // its three rows.
        Bind(c.mAction, c.mKey);
        EXPECT_EQ(Parse(c.mMarkup), c.mRuns);
    }
}

TEST_F(GameStyledTextParserTest, ConfirmAndCancelFollowTheRegion)
{
    struct Case
    {
        int32_t mRegion;
        const char* mRuns;
    };
    // cross ' ', triangle '!', circle '#'.
    const Case cases[] = {{1, " @P !@P"}, {2, " @P !@P"}, {0, "#@P  @P"}, {3, "#@P  @P"}};
    // Regions 1 and 2 confirm with cross and cancel with triangle; regions 0 and 3 confirm with
    // circle and cancel with cross.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mRegion);
        // The region is read at each parse, so changing it between parses is enough.
        gApplicationVersion.mRegion = c.mRegion;
        EXPECT_EQ(Parse("<buttonimage name=trc-confirm><buttonimage name=trc-cancel>"), c.mRuns);
    }
}

TEST_F(GameStyledTextParserTest, WithoutAProfileTheProfileTagsStopTheLayout)
{
    gTestProfile = nullptr;
    for (const char* markup : {"<buttonimage>", "<buttonimage function=sprint>", "<buttonfunction name=R1>",
                               "<profile type=Campaign name=Name>"})
    {
        SCOPED_TRACE(markup);
        // A search backwards from position 0 can match only at the start, so this asks whether the
        // result begins with "error", whatever the message.
        EXPECT_EQ(Parse(markup).rfind("error", 0), 0u);
    }
    // A picture by name needs no profile.
    EXPECT_EQ(Parse("<buttonimage name=cross>"), " @P");
}

TEST_F(GameStyledTextParserTest, ProfileStatisticsAreTheProfilesText)
{
    // The expected text is taken from the profile, so the test does not depend on how the profile
    // words it. It must not be empty, or there would be no run to compare.
    const std::string name = mProfile->GetStatisticText(0, 0).GetText();
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(Parse("<profile type=campaign name=name>"), name + "@T");
}

// A typeface whose one style has a 6-wide font, and a text through the program's parser.
class AnimatedStyledTextTest : public ::testing::Test
{
protected:
    AnimatedStyledTextTest()
    {
        ObjectReferenceTracker::Reset();
        mTypeface = Counted<Typeface>(new Typeface());
        mFont = Counted<Font>(new Font());
        FixedFont(*mFont, 16);
        TypefaceStyle* style = new TypefaceStyle();
        style->SetName(String("normal"));
        style->SetFont(mFont.Get());
        mTypeface->AddStyle(style);
        mText.SetTypeface(mTypeface.Get());
        (void)mText.SetStyle(String("normal"));
    }
    ~AnimatedStyledTextTest() override
    {
        // The text is emptied first, so that it lets go of its layouts and typeface before the
        // typeface is released and the tracker destroyed.
        mText = AnimatedStyledText();
        mTypeface = Counted<Typeface>();
        ObjectReferenceTracker::Destroy();
    }

    // Drawing matters to the logic as well: a text that was never drawn leaves nothing behind when
    // it changes, and a leaving layout starts from the position of the last draw.
    void Draw() { mText.Draw(Colour(0xFFFFFFFFu), 100.0f, 50.0f, 1.0f, 1.0f); }

    Counted<Typeface> mTypeface;
    Counted<Font> mFont;
    AnimatedStyledText mText;
};

TEST_F(AnimatedStyledTextTest, OnlyAChangeOfADrawnNonEmptyTextTransitions)
{
    (void)mText.SetText(String("one"));
    (void)mText.SetText(String("two"));
    // "one" was replaced before any draw, so there is nothing to fade out.
    EXPECT_EQ(mText.GetOutgoingCount(), 0);
    Draw();
    (void)mText.SetText(String("two"));
    // Setting the text already shown starts nothing.
    EXPECT_EQ(mText.GetOutgoingCount(), 0);
    (void)mText.SetText(String(""));
    // A change to an empty text still lets the old one leave: "two", 3 characters of 6, from x
    // 100. The incoming side starts 10 to the left at alpha 0.
    ASSERT_EQ(mText.GetOutgoingCount(), 1);
    EXPECT_EQ(mText.GetOutgoing(0).mX, 100.0f);
    EXPECT_EQ(mText.GetOutgoing(0).mLayout.mWidth, 18.0f);
    EXPECT_EQ(mText.GetSlideOffset(), -10.0f);
    EXPECT_EQ(mText.GetTransitionAlpha(), 0.0f);
    // Over the empty text, a new one comes at once.
    mText.FinishTransition();
    (void)mText.SetText(String("three"));
    // The empty text was never drawn and has nothing to show leaving, so the new one is at full
    // alpha without a transition.
    EXPECT_EQ(mText.GetOutgoingCount(), 0);
    EXPECT_EQ(mText.GetTransitionAlpha(), 1.0f);
}

// The step k is 5 times the seconds passed, so 0.05 s gives 0.25. No update runs between the
// changes, so "b" and "c" are replaced while still at alpha 0, and only "a" leaves from full
// alpha.
TEST_F(AnimatedStyledTextTest, TheNewTextFadesInAsTheOldOnesLeave)
{
    (void)mText.SetText(String("a"));
    Draw();
    (void)mText.SetText(String("b"));
    Draw();
    (void)mText.SetText(String("c"));
    Draw();
    (void)mText.SetText(String("d"));
    ASSERT_EQ(mText.GetOutgoingCount(), 3);
    // k = 0.25: the first left at alpha 1; the others left at the incoming alpha 0 and go at once.
    EXPECT_EQ(mText.Update(0.05f), 1);
    EXPECT_FLOAT_EQ(mText.GetTransitionAlpha(), 0.25f);
    // The offset closes with the alpha: -10 * (1 - 0.25) = -7.5. The leaving text moves the other
    // way, by 20 * 0.25 = 5.
    EXPECT_FLOAT_EQ(mText.GetSlideOffset(), -7.5f);
    ASSERT_EQ(mText.GetOutgoingCount(), 1);
    EXPECT_FLOAT_EQ(mText.GetOutgoing(0).mAlpha, 0.75f);
    EXPECT_FLOAT_EQ(mText.GetOutgoing(0).mX, 105.0f);
    mText.Update(0.05f);
    EXPECT_FLOAT_EQ(mText.GetOutgoing(0).mAlpha, 0.5f);
    // An outgoing layout at alpha exactly k goes in that update.
    mText.Update(0.1f);
    // Here k is 0.5, just what "a" has left. With no layout leaving any more, the new text stands
    // complete.
    EXPECT_EQ(mText.GetOutgoingCount(), 0);
    EXPECT_FLOAT_EQ(mText.GetTransitionAlpha(), 1.0f);
    EXPECT_FLOAT_EQ(mText.GetSlideOffset(), 0.0f);
}

// The fade-in advances by k times the number of layouts still leaving after the update. "a" and
// "b" are both at 0.5 after the first update; 0.01 s then gives k = 0.05, which brings them to
// 0.45 and "c" to 2 * 0.05 = 0.1. That is more than the next k, so "c" is still leaving when "d"
// gains 3 * 0.05 = 0.15.
TEST_F(AnimatedStyledTextTest, ThreeLeavingLayoutsTripleTheFadeIn)
{
    (void)mText.SetText(String("a"));
    Draw();
    (void)mText.SetText(String("b"));
    mText.Update(0.1f);
    Draw();
    (void)mText.SetText(String("c"));
    mText.Update(0.01f);
    Draw();
    (void)mText.SetText(String("d"));
    ASSERT_EQ(mText.GetOutgoingCount(), 3);
    mText.Update(0.01f);
    ASSERT_EQ(mText.GetOutgoingCount(), 3);
    EXPECT_FLOAT_EQ(mText.GetTransitionAlpha(), 0.15f);
}

TEST(ScaleColourAlphaTest, ScalesOnlyTheAlpha)
{
    // 255 * 0.5 = 127.5 is cut to 127, 0x7F, and not rounded up. Results outside the range are
    // held to it: 128 * 3 becomes 0xFF and a negative factor gives 0.
    EXPECT_EQ(ScaleColourAlpha(Colour(0xFF102030u), 0.5f).GetValue(), 0x7F102030u);
    EXPECT_EQ(ScaleColourAlpha(Colour(0x80102030u), 3.0f).GetValue(), 0xFF102030u);
    EXPECT_EQ(ScaleColourAlpha(Colour(0x80102030u), -1.0f).GetValue(), 0x00102030u);
}

} // namespace
