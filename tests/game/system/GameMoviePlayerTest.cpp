#include "game/system/GameMoviePlayer.h"

#include "base/files/FileSystem.h"
#include "base/system/ScratchpadStack.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/world/RendererFrameCounter.h"
#include "game/GameLibrary.h"
#include "game/script/ScriptInterface.h"
#include "game/system/GameSystem.h"
#include "host/adapters/HostFolderDevice.h"
#include "host/gs/GraphicsPath.h"
#include "host/spu2/HostSpu.h"
#include "host/spu2/SpuWavFile.h"
#include "host/system/HostSystem.h"
#include "render/core/HwRenderer.h"
#include "render/core/MicroprogramCache.h"
#include "sound/movie/MoviePlayer.h"
#include "tests/game/system/MovieScreen.h"
#include "tests/support/AudioAnalysis.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/IopTestSupport.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
TEST(GameMoviePlayer, AMovieNameIsADiscPathWithoutItsExtension)
{
    struct Case
    {
        const char* mMovie;
        const char* mPath;
    };
    const Case cases[] = {
        {"MOVIE/INTRO", "cdrom0:MOVIE/INTRO"},
        {"MOVIE/INTRO.PSS", "cdrom0:MOVIE/INTRO"},
        {"movies/Anim_Intro.pss", "cdrom0:movies/Anim_Intro"},
        {"host:films/End", "host:films/End"},
        {".pss", "cdrom0:"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mMovie);
        EXPECT_STREQ(GameMoviePlayer::GetMoviePath(String(c.mMovie)).GetText(), c.mPath);
    }
}

// The disc's sample movie plays to its end, all its pictures decoded; a movie the disc lacks fails, which sends the
// script function on to its "Anim_" name.
TEST(GameMoviePlayer, TheDiscsMoviePlaysToItsEndAndAMissingOneFails)
{
    MountTableGuard mounts;
    SystemReportCapture reports;
    ASSERT_TRUE(FileSystem::Mount("cdrom0:", new HostFolderDevice(DROVMARK_DISC_DIR, "cdrom0:"), false));
    EXPECT_TRUE(GameMoviePlayer::Play(String("MOVIE/INTRO"), String("Localized/English/MOVIE/INTRO")));
    EXPECT_EQ(GameMoviePlayer::GetLastPictureCount(), 60) << "two seconds at 30 pictures a second";
    EXPECT_FALSE(GameMoviePlayer::Play(String("MOVIE/OUTRO"), String()));
    EXPECT_TRUE(SystemReportCapture::Contains("cannot open the movie \"cdrom0:MOVIE/OUTRO.pss\""));
}

class GameMoviePlayerDrawTest : public testing::Test
{
protected:
    void SetUp() override { MovieScreen::Start(); }

    // The disc movie's last picture, decoded by a player of its own (no renderer involved), in scan-line order.
    static GsPicture DecodeLastPicture()
    {
        constexpr int kMacroblock = 16;
        constexpr int kMacroblockBytes = 1024;
        GsPicture picture;
        std::unique_ptr<MoviePlayer> player(MoviePlayer::Create());
        player->SetMode(1, 0, 0);
        if (!player->Open(String("cdrom0:MOVIE/INTRO"), false))
        {
            return picture;
        }
        for (int update = 0; update < 1000 && player->IsPlaying(); ++update)
        {
            (void)player->Update(MovieFrameBuffer{}, false);
        }
        const MpegUploadPacket* packet = player->GetPicturePacket();
        if (packet == nullptr)
        {
            return picture;
        }
        picture.mWidth = player->GetWidth();
        picture.mHeight = player->GetHeight();
        picture.mRgba.resize(size_t(picture.mWidth) * size_t(picture.mHeight) * 4);
        for (int y = 0; y < picture.mHeight; ++y)
        {
            for (int x = 0; x < picture.mWidth; ++x)
            {
                const uint8_t* from = packet->mPixels +
                                      size_t(x / kMacroblock) * size_t(packet->mRows) * kMacroblockBytes +
                                      size_t(y) * kMacroblock * 4 + size_t(x % kMacroblock) * 4;
                std::copy(from, from + 3, &picture.mRgba[(size_t(y) * size_t(picture.mWidth) + size_t(x)) * 4]);
            }
        }
        return picture;
    }

    // Polls until the last frame is on show.
    static void Settle()
    {
        for (int i = 0; i < 4000; ++i)
        {
            HostPoll();
        }
    }

    MovieScreen mScreen;
};

// Every picture of the movie is drawn over the whole screen: the shown frame after the movie holds its last picture,
// each of the picture's pixels at its scaled place (within a small tolerance, or as a neighbour where the scaling
// samples half a texel off), with nothing of the screen left black.
TEST_F(GameMoviePlayerDrawTest, AMoviesPicturesAreDrawnOverTheWholeScreen)
{
    const GsPicture decoded = DecodeLastPicture();
    ASSERT_EQ(decoded.mWidth, 256);
    ASSERT_EQ(decoded.mHeight, 192);
    ASSERT_TRUE(GameMoviePlayer::Play(String("MOVIE/INTRO"), String()));
    EXPECT_EQ(GameMoviePlayer::GetLastPictureCount(), 60);
    EXPECT_EQ(GameMoviePlayer::GetLastDrawnFrameCount(), 60);
    Settle();
    GsPicture shown;
    ASSERT_TRUE(GraphicsPath::Get().GetOutput().Compose(shown));
    ASSERT_GT(shown.mWidth, 0);
    ASSERT_GT(shown.mHeight, 0);
    constexpr int kTolerance = 6;
    int mismatches = 0;
    for (int y = 0; y < decoded.mHeight; ++y)
    {
        for (int x = 0; x < decoded.mWidth; ++x)
        {
            const int sx = (2 * x + 1) * shown.mWidth / (2 * decoded.mWidth);
            const int sy = (2 * y + 1) * shown.mHeight / (2 * decoded.mHeight);
            const uint8_t* a = &shown.mRgba[(size_t(sy) * size_t(shown.mWidth) + size_t(sx)) * 4];
            bool found = false;
            for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, decoded.mHeight - 1) && !found; ++ny)
            {
                for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, decoded.mWidth - 1) && !found; ++nx)
                {
                    const uint8_t* b = &decoded.mRgba[(size_t(ny) * size_t(decoded.mWidth) + size_t(nx)) * 4];
                    found = std::abs(int(a[0]) - int(b[0])) <= kTolerance &&
                            std::abs(int(a[1]) - int(b[1])) <= kTolerance &&
                            std::abs(int(a[2]) - int(b[2])) <= kTolerance;
                }
            }
            mismatches += found ? 0 : 1;
        }
    }
    EXPECT_EQ(mismatches, 0) << "of " << decoded.mWidth * decoded.mHeight << " pixels";
    // The picture reaches every edge of the screen.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{shown.mWidth - 1, 0}, std::pair{0, shown.mHeight - 1},
                               std::pair{shown.mWidth - 1, shown.mHeight - 1}})
    {
        SCOPED_TRACE(testing::Message() << x << ", " << y);
        const uint8_t* pixel = &shown.mRgba[(size_t(y) * size_t(shown.mWidth) + size_t(x)) * 4];
        EXPECT_GT(int(pixel[0]) + int(pixel[1]) + int(pixel[2]), 0);
    }
    EXPECT_EQ(GraphicsPath::Get().GetGs().GetErrorCount(), 0u);
    EXPECT_EQ(GraphicsPath::Get().GetDmac().GetErrorCount(), 0u);
}

// The scripts' movies are anamorphic: on the application's 4:3 display (its default aspect) the picture keeps an
// eighth of the screen's height black above and below it, and fills the rows between.
TEST_F(GameMoviePlayerDrawTest, OnAFourByThreeDisplayTheMovieIsLetterboxed)
{
    ClassRegistry::Destroy();
    ObjectReferenceTracker::Reset();
    RegisterGameClasses();
    {
        Counted<GameSystem> application(RttiCast<GameSystem>(CreateApplication()));
        ASSERT_NE(application.Get(), nullptr);
        ASSERT_EQ(application->GetAspect(), 0);
        SetApplication(application.Get());
        EXPECT_TRUE(GameMoviePlayer::Play(String("MOVIE/INTRO"), String()));
        SetApplication(nullptr);
    }
    ObjectReferenceTracker::Destroy();
    ClassRegistry::Destroy();
    Settle();
    GsPicture shown;
    ASSERT_TRUE(GraphicsPath::Get().GetOutput().Compose(shown));
    ASSERT_GT(shown.mHeight, 16);
    auto rowBrightness = [&shown](int y)
    {
        int sum = 0;
        for (int x = 0; x < shown.mWidth; ++x)
        {
            const uint8_t* pixel = &shown.mRgba[(size_t(y) * size_t(shown.mWidth) + size_t(x)) * 4];
            sum += int(pixel[0]) + int(pixel[1]) + int(pixel[2]);
        }
        return sum;
    };
    const int bar = shown.mHeight / 8;
    for (const int y : {0, bar - 2, shown.mHeight - bar + 1, shown.mHeight - 1})
    {
        SCOPED_TRACE(y);
        EXPECT_EQ(rowBrightness(y), 0) << "a black bar";
    }
    for (const int y : {bar + 2, shown.mHeight / 2, shown.mHeight - bar - 3})
    {
        SCOPED_TRACE(y);
        EXPECT_GT(rowBrightness(y), shown.mWidth * 30) << "the picture";
    }
}

// A script plays its movie from inside the frame: the frame is open again when the movie is over, so the caller's
// frame cycle ends it as it would have.
TEST_F(GameMoviePlayerDrawTest, AMoviePlayedInsideAFrameLeavesAFrameOpen)
{
    HwRenderer* renderer = HwRenderer::Get();
    ASSERT_NE(renderer->BeginFrame(), 0);
    ASSERT_TRUE(GameMoviePlayer::Play(String("MOVIE/INTRO"), String()));
    EXPECT_EQ(GameMoviePlayer::GetLastDrawnFrameCount(), 60);
    EXPECT_TRUE(renderer->IsInFrame());
    renderer->EndFrame();
}

// The same with the I/O processor and its sound processor running, mixed in virtual time into a WAV file, core 1's
// block input routed to the output as the sound driver module routes it.
class GameMoviePlayerSoundTest : public IopTest
{
protected:
    void SetUp() override
    {
        IopTest::SetUp();
        mWavPath = testing::TempDir() + "game_movie_sound_" + std::to_string(getpid()) + ".wav";
        HostSpuSettings settings;
        settings.mOutput = HostSpuOutput::Wav;
        settings.mWavPath = mWavPath;
        ASSERT_TRUE(HostSpuStart(settings));
        mKernel->SpuSetCore(1, IOP_SPU_CORE_MASTER_VOLUME_LEFT, 0x3FFF);
        mKernel->SpuSetCore(1, IOP_SPU_CORE_MASTER_VOLUME_RIGHT, 0x3FFF);
        mKernel->SpuSetCore(1, IOP_SPU_CORE_MIXER, IOP_SPU_MIX_INPUT_DRY_LEFT | IOP_SPU_MIX_INPUT_DRY_RIGHT);
        MovieScreen::Start();
    }
    void TearDown() override
    {
        HostSpuStop();
        std::remove(mWavPath.c_str());
        IopTest::TearDown();
    }

    std::string mWavPath;
    MovieScreen mScreen;
};

// The movie's 1 kHz tone plays while its pictures are shown, for as long as they are: measured at its frequency in
// the first, the middle and the last quarter of the movie's two seconds, nothing at another pitch.
TEST_F(GameMoviePlayerSoundTest, TheMoviesToneIsHeardWhileItsPicturesAreShown)
{
    const uint64_t start = HostSpuGetFramesMixed();
    ASSERT_TRUE(GameMoviePlayer::Play(String("MOVIE/INTRO"), String()));
    EXPECT_EQ(GameMoviePlayer::GetLastDrawnFrameCount(), 60);
    const uint64_t end = HostSpuGetFramesMixed();
    HostSpuStop();
    EXPECT_GE(end - start, uint64_t(2 * 48000)) << "the movie's frames took at least its two seconds";
    SpuWavData wav;
    std::string error;
    ASSERT_TRUE(SpuReadWav(mWavPath.c_str(), wav, error)) << error;
    AudioChannel left{&wav.mSamples, wav.mChannels, 0};
    for (const double at : {0.25, 1.0, 1.75})
    {
        SCOPED_TRACE(at);
        const size_t first = size_t(start) + size_t(at * 48000.0);
        const size_t count = 4800;
        ASSERT_GE(left.GetFrames(), first + count);
        const double tone = AudioToneAmplitude(left, first, count, 48000, 1000);
        EXPECT_GT(tone, 1000.0);
        EXPECT_LT(AudioToneAmplitude(left, first, count, 48000, 1500), tone / 20);
    }
}
} // namespace
