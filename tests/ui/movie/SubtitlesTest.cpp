/*
 * Feeds small timing files to the subtitle reader and checks which lines it keeps, which one is
 * due at a given time and how a text is laid out. The fixture mounts two in-memory devices, one
 * with the localized texts and one for the timing files, and builds a localizer and a typeface. A
 * test writes its timing file first and constructs the subtitles after that, since the constructor
 * is what reads the file. The name it passes has neither the "source:" prefix nor the ".tts"
 * ending under which the file is stored.
 */
#include "ui/movie/Subtitles.h"

#include "base/files/FileSystem.h"
#include "core/object/ClassRegistry.h"
#include "game/text/QJLocalizer.h"
#include "render/text/Font.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/MemoryFileDevice.h"
#include "tests/support/SystemReportCapture.h"
#include "tools/simpletext/SimpleTextWriter.h"
#include "ui/UILibrary.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// A "Cutscenes" topic in English on an in-memory "appdir:", timing files on an in-memory "source:", and a typeface
// whose glyphs are all 6 pixels wide and 16 high.
class SubtitlesTest : public ::testing::Test
{
protected:
    SubtitlesTest()
    {
        // Clears what an earlier test registered, so that the registration below starts afresh; it
        // comes before any engine object is made.
        ClassRegistry::Destroy();
        RegisterUI();
        // The raw pointers are kept so that files can be set after mounting; this fixture never
        // deletes the devices itself.
        mAppdir = new MemoryFileDevice("appdir:");
        mSource = new MemoryFileDevice("source:");
        EXPECT_TRUE(FileSystem::Mount("appdir:", mAppdir, false));
        EXPECT_TRUE(FileSystem::Mount("source:", mSource, false));
        // A '|' in a text is a line break. "Empty" is a key that exists but has no text, which is
        // a different case from a timing line without a key.
        mAppdir->SetFile(
            "Localized/English/Cutscenes/SimpleText.dat",
            simpletext::Encode(
                {{"Hello", "Hello there"}, {"Two", "First line|Second line"}, {"Bye", "Goodbye"}, {"Empty", ""}}));
        mLocalizer.Reset(new QJLocalizer());
        mLocalizer->SetLanguageName(String("English"));
        EXPECT_TRUE(mLocalizer->LoadStrings(String("Cutscenes")));
        mFont.Reset(new Font());
        constexpr int kGlyphs = 96;
        FontGlyph table[kGlyphs] = {};
        for (FontGlyph& glyph : table)
        {
            // With identical glyphs, a line's width is simply 6 times its number of characters.
            glyph = {0, 0, 6, 0, int16_t(6 * 256)};
        }
        Font::SetGlyphs(mFont->GetGlyphs(), table, kGlyphs, 16);
        mTypeface.Reset(new Typeface());
        auto* style = new TypefaceStyle();
        style->SetName(String("normal"));
        style->SetFont(mFont.Get());
        mTypeface->AddStyle(style);
    }
    ~SubtitlesTest() override
    {
        // Released by hand because members are destroyed only after this body, which would be
        // after the class registry has gone.
        mTypeface.Reset();
        mFont.Reset();
        mLocalizer.Reset();
        ClassRegistry::Destroy();
    }

    SystemReportCapture mReports;
    // Constructed before the constructor's body mounts anything, and destroyed after the fixture's
    // counted objects.
    MountTableGuard mMounts;
    MemoryFileDevice* mAppdir = nullptr;
    MemoryFileDevice* mSource = nullptr;
    Counted<QJLocalizer> mLocalizer;
    Counted<Font> mFont;
    Counted<Typeface> mTypeface;
};

TEST_F(SubtitlesTest, EachTimingLineIsReadOrSkippedWithAReport)
{
    struct Case
    {
        const char* mLine;
        // When false, the remaining fields are not looked at.
        bool mKept;
        float mStart;
        float mEnd;
        const char* mText;
    };
    // Times are hours:minutes:seconds, so 1:2:3 is 3600 + 120 + 3 = 3723 seconds. The "x" row
    // shows that other words may stand before "NTP ". In the row with 1e38 hours, the time is far
    // beyond the largest float, about 3.4e38.
    const Case cases[] = {
        {"0:0:1.5,0:0:3 NTP Hello", true, 1.5f, 3.0f, "<line align=center>Hello there</line>"},
        {"1:2:3,1:2:4 x NTP Bye", true, 3723.0f, 3724.0f, "<line align=center>Goodbye</line>"},
        {"0:0:1,0:0:2 NTP Two", true, 1.0f, 2.0f,
         "<line align=center>First line</line><line align=center>Second line</line>"},
        {"0:0:1,0:0 NTP Hello", false, 0, 0, nullptr},         // five times
        {"0:0:1,0:0:2 Hello", false, 0, 0, nullptr},           // no "NTP "
        {"0:0:1,0:0:2 NTP ", false, 0, 0, nullptr},            // no key
        {"0:0:1,0:0:2 NTP Empty", false, 0, 0, nullptr},       // an empty text
        {"0:0:-1,0:0:2 NTP Hello", false, 0, 0, nullptr},      // negative
        {"0:0:3,0:0:2 NTP Hello", false, 0, 0, nullptr},       // ends before it starts
        {"nan:0:0,0:0:2 NTP Hello", false, 0, 0, nullptr},     // not a number
        {"0:0:0,1e38:1e38:0 NTP Hello", false, 0, 0, nullptr}, // the sum overflows
        {"0:0:0,inf:0:0 NTP Hello", false, 0, 0, nullptr},     // infinite
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mLine);
        // Each case replaces the whole file. The CR LF ending also shows that the carriage return
        // stays out of the key, as "Hello\r" would find no text.
        mSource->SetFile("Movies/Intro.tts", std::string(c.mLine) + "\r\n");
        SystemReportCapture::Clear();
        const Subtitles subtitles(mLocalizer.Get(), String("Movies/Intro"), mTypeface.Get());
        // Stops here on a mismatch, because the checks below index the first line.
        ASSERT_EQ(subtitles.GetLines().GetCount(), c.mKept ? 1 : 0);
        EXPECT_EQ(SystemReportCapture::Reports().size(), c.mKept ? 0u : 1u);
        if (c.mKept)
        {
            EXPECT_EQ(subtitles.GetLines()[0].mStart, c.mStart);
            EXPECT_EQ(subtitles.GetLines()[0].mEnd, c.mEnd);
            EXPECT_STREQ(subtitles.GetLines()[0].mText.GetText(), c.mText);
        }
    }
}

// Both edges of a line count as due: 2.0 still shows the first line and 2.001 does not. At 3.0 the
// first line not yet ended is the one from 4 to 5, which has not begun, so the text is empty.
TEST_F(SubtitlesTest, TheLineDueIsTheFirstNotEndedThatHasBegunAndAGapShowsNothing)
{
    mSource->SetFile("Movies/Intro.tts", "0:0:1,0:0:2 NTP Hello\r\n\r\n0:0:4,0:0:5 NTP Bye\r\n");
    const Subtitles subtitles(mLocalizer.Get(), String("Movies/Intro"), mTypeface.Get());
    // The blank line between the two entries adds no entry of its own.
    ASSERT_EQ(subtitles.GetLines().GetCount(), 2);
    const struct
    {
        float mTime;
        const char* mText;
    } cases[] = {
        {0.0f, ""},
        {0.999f, ""},
        {1.0f, "<line align=center>Hello there</line>"},
        {2.0f, "<line align=center>Hello there</line>"},
        {2.001f, ""},
        {3.0f, ""},
        {4.0f, "<line align=center>Goodbye</line>"},
        {5.0f, "<line align=center>Goodbye</line>"},
        {5.5f, ""},
        {1e30f, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mTime);
        EXPECT_STREQ(subtitles.GetLineAt(c.mTime).GetText(), c.mText);
    }
}

TEST_F(SubtitlesTest, WithoutAFileOrALocalizerThereAreNoLines)
{
    mSource->SetFile("Movies/Intro.tts", "0:0:1,0:0:2 NTP Hello\r\n");
    EXPECT_EQ(Subtitles(mLocalizer.Get(), String("Movies/Other"), mTypeface.Get()).GetLines().GetCount(), 0);
    EXPECT_EQ(Subtitles(nullptr, String("Movies/Intro"), mTypeface.Get()).GetLines().GetCount(), 0);
    EXPECT_EQ(Subtitles(mLocalizer.Get(), String(), mTypeface.Get()).GetLines().GetCount(), 0);
    // Loading again replaces the lines.
    Subtitles subtitles(mLocalizer.Get(), String("Movies/Intro"), mTypeface.Get());
    ASSERT_EQ(subtitles.GetLines().GetCount(), 1);
    // There is no such file, so the one line loaded before gives way to an empty list.
    subtitles.LoadTimings(String("Movies/Other"));
    EXPECT_EQ(subtitles.GetLines().GetCount(), 0);
}

TEST_F(SubtitlesTest, ALineWithABreakLaysOutAsTwoCentredLines)
{
    mSource->SetFile("Movies/Intro.tts", "0:0:1,0:0:2 NTP Two\r\n");
    Subtitles subtitles(mLocalizer.Get(), String("Movies/Intro"), mTypeface.Get());
    // Without a renderer nothing reaches the screen; the layout is what would.
    subtitles.Draw({16.0f, 16.0f, 496.0f, 432.0f}, 1.5f, 1.0f);
    StyledText text;
    GameStyledTextParser parser;
    text.SetParser(&parser);
    text.SetTypeface(mTypeface.Get());
    (void)text.SetStyle(String("normal"));
    (void)text.SetMaxWidth(480.0f);
    (void)text.SetText(subtitles.GetLineAt(1.5f));
    // Two lines of 16 make the height. The width is that of the longer line, "Second line", 11
    // characters of 6 pixels; both lines are far below the wrap width of 480, so only the break
    // splits the text.
    const TextLayout& layout = text.GetLayout();
    EXPECT_EQ(layout.mHeight, 32.0f);
    EXPECT_EQ(layout.mWidth, 11.0f * 6.0f);
}

} // namespace
