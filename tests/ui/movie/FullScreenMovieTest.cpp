#include "ui/movie/FullScreenMovie.h"

#include "base/files/AliasDevice.h"
#include "base/files/ArchiveDevice.h"
#include "base/files/FileSystem.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectReferenceTracker.h"
#include "game/script/ScriptInterface.h"
#include "game/system/GameSystem.h"
#include "game/text/QJLocalizer.h"
#include "host/gs/GraphicsPath.h"
#include "host/system/HostSystem.h"
#include "render/text/Font.h"
#include "render/text/Typeface.h"
#include "tests/game/system/MovieScreen.h"
#include "tests/support/MemoryFileDevice.h"
#include "tests/support/SystemReportCapture.h"
#include "tests/ui/menu/MenuTestSupport.h"
#include "tools/simpletext/SimpleTextWriter.h"
#include "ui/UILibrary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{

// The sample disc's movie (two seconds, 30 pictures a second) as "source:Movies/Intro_PAL.pss" and
// "source:Movies/Intro_NTSC.pss" in a folder of the test's, the "Cutscenes" topic of an English localizer on an
// in-memory "appdir:", a typeface of 6 x 16 glyphs and the application (4:3, NTSC, unless a test sets them).
class FullScreenMovieTest : public ::testing::Test
{
protected:
    FullScreenMovieTest()
    {
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
        RegisterUI();
        mFolder = testing::TempDir() + "full_screen_movie_" + std::to_string(getpid());
        std::filesystem::create_directories(mFolder + "/Movies");
        std::filesystem::create_directories(mFolder + "/Localized/English/Movies");
        mAppdir = new MemoryFileDevice("appdir:");
        EXPECT_TRUE(FileSystem::Mount("appdir:", mAppdir, false));
        mAppdir->SetFile("Localized/English/Cutscenes/SimpleText.dat",
                         simpletext::Encode({{"Hello", "Hello there"}, {"Two", "First|Second"}}));
        mLocalizer.Reset(new QJLocalizer());
        mLocalizer->SetLanguageName(String("English"));
        EXPECT_TRUE(mLocalizer->LoadStrings(String("Cutscenes")));
        mFont.Reset(new Font());
        FontGlyph table[96] = {};
        for (FontGlyph& glyph : table)
        {
            glyph = {0, 0, 6, 0, int16_t(6 * 256)};
        }
        Font::SetGlyphs(mFont->GetGlyphs(), table, 96, 16);
        mTypeface.Reset(new Typeface());
        auto* style = new TypefaceStyle();
        style->SetName(String("normal"));
        style->SetFont(mFont.Get());
        mTypeface->AddStyle(style);
        mApplication.Reset(RttiCast<GameSystem>(CreateApplication()));
        SetApplication(mApplication.Get());
        mPreviousPad = FullScreenMovie::SetPad(&mPad);
    }
    ~FullScreenMovieTest() override
    {
        (void)FullScreenMovie::SetPad(mPreviousPad);
        SetApplication(nullptr);
        mApplication.Reset();
        mTypeface.Reset();
        mFont.Reset();
        mLocalizer.Reset();
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
        std::filesystem::remove_all(mFolder);
    }

    void AddMovie(const char* name) const
    {
        std::filesystem::copy_file(std::string(DROVMARK_DISC_DIR) + "/MOVIE/INTRO.PSS", mFolder + "/Movies/" + name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    void AddBothMovies() const
    {
        AddMovie("Intro_PAL.pss");
        AddMovie("Intro_NTSC.pss");
    }
    void StartScreen() const { MovieScreen::Start("source:", mFolder.c_str()); }
    static bool Play(bool anamorphic = true)
    {
        return FullScreenMovie::PlayMovie(String("Movies/Intro"), String(), nullptr, nullptr, anamorphic);
    }
    // The sum of a row's colour in the frame on show, once the last one has reached it.
    static int RowBrightness(const GsPicture& shown, int y)
    {
        int sum = 0;
        for (int x = 0; x < shown.mWidth; ++x)
        {
            const uint8_t* pixel = &shown.mRgba[(size_t(y) * size_t(shown.mWidth) + size_t(x)) * 4];
            sum += int(pixel[0]) + int(pixel[1]) + int(pixel[2]);
        }
        return sum;
    }
    static GsPicture Shown()
    {
        for (int i = 0; i < 4000; ++i)
        {
            HostPoll();
        }
        GsPicture shown;
        EXPECT_TRUE(GraphicsPath::Get().GetOutput().Compose(shown));
        return shown;
    }

    SystemReportCapture mReports;
    MountTableGuard mMounts;
    std::string mFolder;
    MemoryFileDevice* mAppdir = nullptr;
    Counted<QJLocalizer> mLocalizer;
    Counted<Font> mFont;
    Counted<Typeface> mTypeface;
    Counted<GameSystem> mApplication;
    ScriptedPad mPad;
    ControllerDevice* mPreviousPad = nullptr;
    MovieScreen mScreen;
};

// The video mode picks the file; a file that is not there answers false before any player is made (no report of a
// movie that cannot be opened), so the script function can go on to the "Anim_" name.
TEST_F(FullScreenMovieTest, TheVideoModePicksTheFileAndAMissingOneFailsFirst)
{
    struct Case
    {
        int32_t mVideoMode;
        const char* mFile; // the one file in the folder
        const char* mName;
        bool mPlayed;
        const char* mPath;
    };
    const Case cases[] = {
        {1, "Intro_PAL.pss", "Movies/Intro", true, "source:Movies/Intro_PAL"},
        {0, "Intro_NTSC.pss", "Movies/Intro", true, "source:Movies/Intro_NTSC"},
        {0, "Intro_NTSC.pss", "Movies/Intro.PSS", true, "source:Movies/Intro_NTSC"},
        {0, "Intro_PAL.pss", "Movies/Intro", false, "source:Movies/Intro_NTSC"},
        {1, "Intro_NTSC.pss", "Movies/Intro", false, "source:Movies/Intro_PAL"},
    };
    ASSERT_TRUE(FileSystem::Mount("source:", new HostFolderDevice(mFolder, "source:"), false));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mVideoMode << " " << c.mFile << " " << c.mName);
        std::filesystem::remove_all(mFolder + "/Movies");
        std::filesystem::create_directories(mFolder + "/Movies");
        AddMovie(c.mFile);
        mApplication->SetVideoMode(c.mVideoMode, 0);
        SystemReportCapture::Clear();
        EXPECT_EQ(FullScreenMovie::PlayMovie(String(c.mName), String(), nullptr, nullptr, true), c.mPlayed);
        EXPECT_STREQ(FullScreenMovie::GetLastResult().mPath.GetText(), c.mPath);
        EXPECT_EQ(FullScreenMovie::GetLastResult().mPictures, c.mPlayed ? 60 : 0);
        EXPECT_FALSE(SystemReportCapture::Contains("cannot open the movie"));
    }
}

// An anamorphic movie on a 4:3 display keeps black bars of an eighth of the screen's height above and below; on 16:9,
// or when the movie is not anamorphic, it fills the screen's height.
TEST_F(FullScreenMovieTest, AnAnamorphicMovieIsLetterboxedOnlyOnAFourByThreeDisplay)
{
    AddBothMovies();
    StartScreen();
    struct Case
    {
        int32_t mAspect;
        bool mAnamorphic;
        bool mBars;
    };
    const Case cases[] = {{0, true, true}, {1, true, false}, {0, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "aspect " << c.mAspect << " anamorphic " << c.mAnamorphic);
        mApplication->SetAspect(c.mAspect, 0);
        ASSERT_TRUE(Play(c.mAnamorphic));
        EXPECT_EQ(FullScreenMovie::GetLastResult().mLetterboxed, c.mBars);
        EXPECT_EQ(FullScreenMovie::GetLastResult().mDrawnFrames, 60);
        const GsPicture shown = Shown();
        ASSERT_GT(shown.mHeight, 16);
        const int bar = shown.mHeight / 8;
        for (const int y : {0, bar - 2, shown.mHeight - bar + 1, shown.mHeight - 1})
        {
            SCOPED_TRACE(y);
            if (c.mBars)
            {
                EXPECT_EQ(RowBrightness(shown, y), 0) << "a black bar";
            }
            else
            {
                EXPECT_GT(RowBrightness(shown, y), shown.mWidth * 30) << "the picture";
            }
        }
        EXPECT_GT(RowBrightness(shown, shown.mHeight / 2), shown.mWidth * 30);
    }
}

// Only a press of cross after a release skips: held from the start it does not, and once pressed the movie fades to
// black and to silence over 250 ms and ends there, its last frame black.
TEST_F(FullScreenMovieTest, CrossSkipsOnlyAfterANewPressAndFadesOut)
{
    AddBothMovies();
    StartScreen();
    const PadReading cross = ScriptedPad::Holding({6});
    struct Case
    {
        const char* mName;
        int mHeldFrames;   // cross held from the first frame
        int mPressAtFrame; // cross pressed again from this frame on (-1: never)
        bool mSkipped;
    };
    const Case cases[] = {
        {"held throughout", 100, -1, false},
        {"never pressed", 0, -1, false},
        {"held, released, pressed", 10, 20, true},
        {"pressed after the start", 0, 5, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        mPad.mFrame = 0;
        mPad.mReadings.assign(100, PadReading{});
        for (int frame = 0; frame < 100; ++frame)
        {
            if (frame < c.mHeldFrames || (c.mPressAtFrame >= 0 && frame >= c.mPressAtFrame))
            {
                mPad.mReadings[size_t(frame)] = cross;
            }
        }
        ASSERT_TRUE(Play());
        const FullScreenMovie::Result& result = FullScreenMovie::GetLastResult();
        EXPECT_EQ(result.mSkipped, c.mSkipped);
        if (!c.mSkipped)
        {
            EXPECT_EQ(result.mPictures, 60);
            EXPECT_EQ(result.mLastVolume, 1.0f);
            continue;
        }
        // The press is read after its frame; the fade's frames follow, two fields each, up to the first one at or
        // past 250 ms, which is black and silent.
        EXPECT_EQ(result.mPictures, c.mPressAtFrame + 1 + 8) << "the frame of the press and 250 ms of frames";
        EXPECT_GE(result.mLastFrameMs, result.mSkipAtMs + FullScreenMovie::kSkipFadeMs);
        EXPECT_LT(result.mLastFrameMs, result.mSkipAtMs + FullScreenMovie::kSkipFadeMs + 40);
        EXPECT_EQ(result.mLastVolume, 0.0f);
        const GsPicture shown = Shown();
        EXPECT_LT(RowBrightness(shown, shown.mHeight / 2), shown.mWidth * 3) << "black but for the blend's rounding";
    }
}

// The subtitles show while their lines are due and not in the gap between them, through the script's player with the
// application's localizer and typeface.
TEST_F(FullScreenMovieTest, SubtitlesShowOnlyWhileTheirLinesAreDue)
{
    AddBothMovies();
    {
        FILE* file = std::fopen((mFolder + "/Localized/English/Movies/Intro.tts").c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("0:0:0.5,0:0:1 NTP Hello\n0:0:1.5,0:0:1.8 NTP Two\n", file);
        std::fclose(file);
    }
    StartScreen();
    ASSERT_TRUE(FullScreenMovie::PlayMovie(String("Movies/Intro"), String("Localized/English/Movies/Intro"),
                                           mLocalizer.Get(), mTypeface.Get(), true));
    const FullScreenMovie::Result& result = FullScreenMovie::GetLastResult();
    EXPECT_EQ(result.mDrawnFrames, 60);
    // 0.5 s and 0.3 s at 30 frames a second, a frame either way where a frame's time meets an edge.
    EXPECT_GE(result.mSubtitleFrames, 22);
    EXPECT_LE(result.mSubtitleFrames, 26);
}

// The sample disc's movie plays from its archive, as the test level's intro plays it, with the subtitles of its
// timing file from the "Cutscenes" topic.
TEST_F(FullScreenMovieTest, TheSampleDiscsMoviePlaysWithItsSubtitles)
{
    MovieScreen::Start();
    ASSERT_TRUE(
        FileSystem::Mount("appdir:", new ArchiveDevice(PathString("cdrom0:FILES.DAT"), PathString("appdir:")), true));
    ASSERT_TRUE(
        FileSystem::Mount("source:", new AliasDevice(PathString("appdir:"), PathString("source:"), false), false));
    Counted<QJLocalizer> localizer(new QJLocalizer());
    localizer->SetLanguageName(String("English"));
    ASSERT_TRUE(localizer->LoadStrings(String("Cutscenes")));
    ASSERT_TRUE(FullScreenMovie::PlayMovie(String("MOVIE/INTRO"), String("Localized/English/MOVIE/INTRO"),
                                           localizer.Get(), mTypeface.Get(), true));
    const FullScreenMovie::Result& result = FullScreenMovie::GetLastResult();
    EXPECT_STREQ(result.mPath.GetText(), "source:MOVIE/INTRO_NTSC");
    EXPECT_EQ(result.mDrawnFrames, 60);
    // Two lines of 0.7 s and 0.8 s.
    EXPECT_GE(result.mSubtitleFrames, 43);
    EXPECT_LE(result.mSubtitleFrames, 47);
}

// The menus' registration installs the player the level scripts reach.
TEST_F(FullScreenMovieTest, TheScriptsPlayThroughTheMenusPlayer)
{
    EXPECT_EQ(ScriptInterface::GetMoviePlayFunction(), &FullScreenMovie::PlayScriptMovie);
}

} // namespace
