/*
 * Plays small movies from an in-memory file device and checks what the player reports and decodes,
 * without sound. A test opens a movie by name, calls Update for one picture at a time and then
 * reads the player's state or the pixels of its upload packet. Files are built from a fixture
 * video of eight pictures, intact or damaged on purpose. Where the source matters, a test runs
 * once streaming and once from memory, with the mode set before the movie is opened.
 */
#include "sound/movie/MoviePlayer.h"

#include "base/files/FileSystem.h"
#include "tests/sound/movie/MovieFixtures.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/MemoryFileDevice.h"
#include "tests/support/SystemReportCapture.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace
{

// First argument of SetMode: how the movie's bytes are read.
constexpr int kSourceStream = 0;
constexpr int kSourceMemory = 1;
// More updates than any fixture has pictures: a movie that has not ended by then never will.
constexpr int kUpdateLimit = 64;

class MoviePlayerTest : public MountTableTest
{
protected:
    void SetUp() override
    {
        MountTableTest::SetUp();
        mDevice = new MemoryFileDevice("mem:");
        mDevice->SetFile("plain.pss", AsText(BuildPss(FixtureVideo(), nullptr)));
        ASSERT_TRUE(FileSystem::Mount("mem:", mDevice, false));
        mPlayer.reset(MoviePlayer::Create());
    }

    // The player goes first, while the mounts and whatever else the base class set up are still in
    // place.
    void TearDown() override
    {
        mPlayer.reset();
        MountTableTest::TearDown();
    }

    // Updates until the movie ends; the pictures decoded.
    int PlayToTheEnd()
    {
        // An Update that decodes nothing does not end the loop; it just adds nothing to the count.
        // Leaving the loop may also mean the limit was reached, so callers that care check
        // IsPlaying afterwards.
        int pictures = 0;
        for (int i = 0; i < kUpdateLimit && mPlayer->IsPlaying(); ++i)
        {
            pictures += mPlayer->Update(MovieFrameBuffer{}, false) ? 1 : 0;
        }
        return pictures;
    }

    // The pixel's RGB from the last picture's macroblock columns.
    std::vector<int> Pixel(int x, int y) const
    {
        // A picture must have been decoded before this is called. Pixels are stored as columns 16
        // pixels wide, at 64 bytes a line and 1024 bytes a macroblock. With two macroblock rows,
        // pixel (55, 9) is in column 3: 3 * 2 * 1024 + 9 * 64 + 7 * 4 = 6748.
        const MpegUploadPacket* packet = mPlayer->GetPicturePacket();
        const uint8_t* at =
            packet->mPixels + size_t(x / 16) * size_t(packet->mRows) * 1024 + size_t(y) * 64 + size_t(x % 16) * 4;
        return {at[0], at[1], at[2], at[3]};
    }

    MemoryFileDevice* mDevice = nullptr;
    std::unique_ptr<MoviePlayer> mPlayer;
};

} // namespace

TEST_F(MoviePlayerTest, TheFixtureOpensWithItsSizeAndRateAndDecodesEightPicturesFromEitherSource)
{
    for (int source : {kSourceStream, kSourceMemory})
    {
        SCOPED_TRACE(source);
        // The second pass opens the movie again on the same player, without a Close in between.
        mPlayer->SetMode(source, 0, 0);
        ASSERT_TRUE(mPlayer->Open("mem:plain", false));
        EXPECT_EQ(mPlayer->GetState(), MoviePlayer::kStateNormal);
        EXPECT_EQ(mPlayer->GetWidth(), 64);
        EXPECT_EQ(mPlayer->GetHeight(), 32);
        EXPECT_FLOAT_EQ(mPlayer->GetFrameRate(), 30.0f);
        EXPECT_TRUE(mPlayer->IsPlaying());
        int pictures = 0;
        for (int i = 0; i < 8; ++i)
        {
            pictures += mPlayer->Update(MovieFrameBuffer{0x1000}, false) ? 1 : 0;
        }
        EXPECT_EQ(pictures, 8);
        EXPECT_EQ(mPlayer->GetPicturesDecoded(), 8);
        EXPECT_FALSE(mPlayer->IsPlaying());
        // An Update past the end decodes nothing and leaves the last packet alone: the base
        // checked below is still 0x1000, not the one from this call's default frame buffer.
        EXPECT_FALSE(mPlayer->Update(MovieFrameBuffer{}, false));
        const MpegUploadPacket* packet = mPlayer->GetPicturePacket();
        ASSERT_NE(packet, nullptr);
        EXPECT_EQ(packet->mDestinationBase, 0x1000u);
        EXPECT_EQ(packet->mFrameBufferWidth, 8);
        // 64 x 32 pixels are 4 columns of 2 macroblocks, 16 pixels square.
        EXPECT_EQ(packet->mColumns, 4);
        EXPECT_EQ(packet->mRows, 2);
    }
}

TEST_F(MoviePlayerTest, PixelsSitAtTheirMacroblockColumnOffsetsInTheReferenceColours)
{
    ASSERT_TRUE(mPlayer->Open("mem:plain", false));
    ASSERT_TRUE(mPlayer->Update(MovieFrameBuffer{}, false));
    // The first picture as the library's own converter (BT.601, limited range) gives it.
    struct Case
    {
        int mX, mY, mR, mG, mB;
    };
    // Mid-tones, and the pixels either side of a macroblock column's edge and in the last column's corner.
    const Case cases[] = {{55, 9, 203, 153, 147}, {50, 30, 173, 36, 37}, {50, 0, 101, 207, 181}, {15, 12, 7, 250, 248},
                          {16, 12, 254, 0, 253},  {47, 25, 80, 6, 232},  {63, 31, 253, 255, 255}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mX << "," << c.mY);
        std::vector<int> pixel = Pixel(c.mX, c.mY);
        // The small tolerance allows for rounding differences between two converters; alpha has
        // none, as it is a constant 0x80.
        EXPECT_NEAR(pixel[0], c.mR, 3);
        EXPECT_NEAR(pixel[1], c.mG, 3);
        EXPECT_NEAR(pixel[2], c.mB, 3);
        EXPECT_EQ(pixel[3], 0x80);
    }
}

TEST_F(MoviePlayerTest, RestartRewindsToTheFirstPicture)
{
    ASSERT_TRUE(mPlayer->Open("mem:plain", false));
    ASSERT_TRUE(mPlayer->Update(MovieFrameBuffer{}, false));
    // A copy of the colour, since later updates change the picture that the packet shows.
    std::vector<int> first = Pixel(55, 9);
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(mPlayer->Update(MovieFrameBuffer{}, false));
    }
    ASSERT_TRUE(mPlayer->Restart());
    EXPECT_EQ(mPlayer->GetPicturesDecoded(), 0);
    ASSERT_TRUE(mPlayer->Update(MovieFrameBuffer{}, false));
    EXPECT_EQ(Pixel(55, 9), first);
    // One picture was already decoded after the restart, so seven of the eight are left.
    EXPECT_EQ(PlayToTheEnd(), 7);
    // And again once it has ended.
    ASSERT_TRUE(mPlayer->Restart());
    EXPECT_TRUE(mPlayer->IsPlaying());
    EXPECT_EQ(PlayToTheEnd(), 8);
}

TEST_F(MoviePlayerTest, KeepingThePictureDecodesOnlyWhenThereIsNone)
{
    ASSERT_TRUE(mPlayer->Open("mem:plain", false));
    // There is no picture to keep yet, so this call decodes one in spite of the flag; the next
    // call finds it and leaves the count at 1.
    EXPECT_TRUE(mPlayer->Update(MovieFrameBuffer{}, true));
    EXPECT_FALSE(mPlayer->Update(MovieFrameBuffer{}, true));
    EXPECT_EQ(mPlayer->GetPicturesDecoded(), 1);
}

TEST_F(MoviePlayerTest, AMissingFileFailsWithStateTwoAndLeavesThePlayerIdle)
{
    SystemReportCapture reports;
    // The name is given without its extension; the report checked below shows that the player
    // added ".pss" itself.
    EXPECT_FALSE(mPlayer->Open("mem:absent", false));
    EXPECT_EQ(mPlayer->GetState(), MoviePlayer::kStateFileFailed);
    EXPECT_FALSE(mPlayer->IsReady());
    EXPECT_FALSE(mPlayer->IsPlaying());
    EXPECT_FALSE(mPlayer->Update(MovieFrameBuffer{}, false));
    EXPECT_FALSE(mPlayer->Restart());
    EXPECT_EQ(mPlayer->GetWidth(), MoviePlayer::kDefaultWidth);
    EXPECT_TRUE(SystemReportCapture::Contains("mem:absent.pss"));
}

// Damaged movies either fail to open (state 3) or end within a bounded number of updates, with a report.
TEST_F(MoviePlayerTest, DamagedMoviesFailOrEndWithAReportAndNeverHang)
{
    SystemReportCapture reports;
    std::vector<uint8_t> video = FixtureVideo();
    std::vector<uint8_t> good = BuildPss(video, nullptr);
    std::vector<uint8_t> wide = video;
    // The 12-bit width follows the four-byte start code: byte 4 holds its upper eight bits and the
    // high half of byte 5 the rest. 0x40 gives 0x400 = 1024.
    wide[4] = 0x40; // 1024 pixels wide
    std::vector<uint8_t> narrow = video;
    narrow[4] = 0x00; // 0 pixels wide
    // Clears the width's lowest four bits and keeps the low half, which belongs to the height.
    narrow[5] &= 0x0F;
    // Every sequence header's start code becomes user data.
    std::vector<uint8_t> noSequence = video;
    // The sum is on the left because size() - 3 would wrap round for a video of fewer than three
    // bytes.
    for (size_t i = 0; i + 3 < noSequence.size(); ++i)
    {
        if (noSequence[i] == 0 && noSequence[i + 1] == 0 && noSequence[i + 2] == 1 && noSequence[i + 3] == 0xB3)
        {
            noSequence[i + 3] = 0xB2;
        }
    }
    std::vector<uint8_t> garbage(20000);
    for (size_t i = 0; i < garbage.size(); ++i)
    {
        // The product is taken before the shift; the bytes look random but are the same on every
        // run.
        garbage[i] = uint8_t(i * 7919 >> 3);
    }
    std::vector<uint8_t> brokenPacks = good;
    // Packs are 2048 bytes apart, and the fourth byte of each is the last of its start code.
    for (size_t i = 0; i < brokenPacks.size(); i += 2048)
    {
        brokenPacks[i + 3] = 0x42;
    }
    struct Case
    {
        const char* mName;
        std::string mBytes;
        bool mOpens;
        int mMaxPictures;
    };
    // Cut at 2500 bytes, the file still has its whole first 2048-byte pack and opens; cut at 1000
    // it does not. The picture limit matters just for movies that open.
    const Case cases[] = {
        {"empty", "", false, 0},
        {"truncated header", AsText(good).substr(0, 1000), false, 0},
        {"truncated", AsText(good).substr(0, 2500), true, 8},
        {"too wide", AsText(BuildPss(wide, nullptr)), false, 0},
        {"no width", AsText(BuildPss(narrow, nullptr)), false, 0},
        {"no sequence header", AsText(BuildPss(noSequence, nullptr)), false, 0},
        {"garbage", AsText(garbage), false, 0},
        {"elementary stream only", AsText(video), false, 0},
        {"broken pack start codes", AsText(brokenPacks), true, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // Reports of the case before must not satisfy the check at the end of this one. That check
        // covers both sources together.
        SystemReportCapture::Clear();
        mDevice->SetFile("bad.pss", c.mBytes);
        for (int source : {kSourceStream, kSourceMemory})
        {
            SCOPED_TRACE(source);
            mPlayer->SetMode(source, 0, 0);
            bool opened = mPlayer->Open("mem:bad", false);
            EXPECT_EQ(opened, c.mOpens);
            if (!opened)
            {
                EXPECT_EQ(mPlayer->GetState(), MoviePlayer::kStateSetupFailed);
                EXPECT_FALSE(mPlayer->IsPlaying());
                continue;
            }
            int pictures = PlayToTheEnd();
            // This is what shows that the movie ended by itself and not by the update limit.
            EXPECT_FALSE(mPlayer->IsPlaying());
            EXPECT_LE(pictures, c.mMaxPictures);
        }
        EXPECT_FALSE(SystemReportCapture::Reports().empty());
    }
}
