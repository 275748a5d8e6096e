/*
 * Tests movie playback at two levels. Through the player, a movie in a memory file is opened and
 * updated, the resulting upload chain is sent over the VIF1 channel, and graphics memory is read
 * back and compared with the decoded pixels. Below the player, the playback functions run on a
 * local context: one test fills in an audio header by hand, the other streams from a callback that
 * fails halfway. The graphics path is shared state, so the fixture resets it before and after each
 * test.
 */
#include "sound/movie/MpegPlayback.h"

#include "base/files/FileSystem.h"
#include "base/system/Heap.h"
#include "host/gs/GraphicsPath.h"
#include "host/system/GuestMemory.h"
#include "sound/movie/MoviePlayer.h"
#include "tests/sound/movie/MovieFixtures.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/MemoryFileDevice.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace
{

constexpr uint32_t kVif1ChainChcr = kDmaChcrStart | kDmaChcrTagTransfer | kDmaChcrChainMode | kDmaChcrDirection;
constexpr uint64_t kCallTag = uint64_t(5) << 28;
constexpr uint64_t kEndTag = uint64_t(7) << 28;
constexpr uint32_t kPsmct32 = 0;

// The upload chains of the fixture movie's pictures, called from a display list on the host's graphics path.
class MpegUploadTest : public MountTableTest
{
protected:
    void SetUp() override
    {
        MountTableTest::SetUp();
        GraphicsPath::Get().Reset();
        mDevice = new MemoryFileDevice("mem:");
        mDevice->SetFile("plain.pss", AsText(BuildPss(FixtureVideo(), nullptr)));
        ASSERT_TRUE(FileSystem::Mount("mem:", mDevice, false));
        mPlayer.reset(MoviePlayer::Create());
        // Room for two DMA tags of 16 bytes each, on the quadword alignment that the DMA
        // controller needs for tags.
        mList = static_cast<uint8_t*>(Heap::AllocateAligned(32, 16));
    }

    void TearDown() override
    {
        Heap::Free(mList);
        // The player goes before the base class takes down the mounts through which its movie was
        // opened.
        mPlayer.reset();
        GraphicsPath::Get().Reset();
        MountTableTest::TearDown();
    }

    // A display list that calls the chain and ends, run on the VIF1 channel.
    void Send(const MpegUploadPacket& packet)
    {
        // The tag's upper 32 bits hold the address to call. Its quadword count is zero, so the
        // chain returns to the quadword right after it, which is why the end tag is at byte 16.
        uint64_t call = kCallTag | uint64_t(DmaAddr(packet.mChain)) << 32;
        uint64_t end = kEndTag;
        // Tag transfer is on, so the upper eight bytes of each tag also reach the VIF as two
        // codes. Zero makes them NOPs; leftover heap bytes would be run as commands.
        std::memset(mList, 0, 32);
        std::memcpy(mList, &call, 8);
        std::memcpy(mList + 16, &end, 8);
        Dmac& dmac = GraphicsPath::Get().GetDmac();
        // With a count of zero the channel begins by reading the tag at TADR instead of moving
        // data first. CHCR is written last because it holds the start bit.
        dmac.WriteQwc(DmaChannel::Vif1, 0);
        dmac.WriteTadr(DmaChannel::Vif1, DmaAddr(mList));
        dmac.WriteChcr(DmaChannel::Vif1, kVif1ChainChcr);
        dmac.Poll();
    }

    MemoryFileDevice* mDevice = nullptr;
    std::unique_ptr<MoviePlayer> mPlayer;
    uint8_t* mList = nullptr;
};

} // namespace

TEST_F(MpegUploadTest, EachPictureLandsInGraphicsMemoryAtTheFrameBuffersBaseAsDecoded)
{
    ASSERT_TRUE(mPlayer->Open("mem:plain", false));
    int width = mPlayer->GetWidth();
    int height = mPlayer->GetHeight();
    // Blocks of 64 words: the start of graphics memory and a base a few pages in.
    for (uint32_t base : {0u, 0x1A0u})
    {
        SCOPED_TRACE(base);
        ASSERT_TRUE(mPlayer->Update(MovieFrameBuffer{base}, false));
        const MpegUploadPacket& packet = *mPlayer->GetPicturePacket();
        Send(packet);
        EXPECT_EQ(GraphicsPath::Get().GetDmac().ReadStat() & kDmaStatBusError, 0u);
        std::vector<uint8_t> shown(size_t(width) * size_t(height) * 4);
        ASSERT_TRUE(GraphicsPath::Get().GetGs().ReadImageAtBlock(base, uint32_t(MoviePlayer::kFrameBufferWidth),
                                                                 kPsmct32, 0, 0, width, height, shown.data()));
        int mismatches = 0;
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                // Decoded pixels lie in columns 16 pixels wide, 64 bytes to a line, and mRows
                // counts groups of 16 lines. With mRows 2, pixel (35, 3) is in column 2 at
                // 2*2*1024 + 3*64 + 3*4 = 4300. The image read back is in plain row order.
                const uint8_t* decoded =
                    packet.mPixels + size_t(x / 16) * size_t(packet.mRows) * 1024 + size_t(y) * 64 + size_t(x % 16) * 4;
                mismatches += std::memcmp(decoded, &shown[(size_t(y) * size_t(width) + size_t(x)) * 4], 4) != 0;
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

namespace
{

// Stores the word low byte first, whatever the host's byte order: index 4 with value 2 sets byte
// 16 to 2 and bytes 17 to 19 to 0.
void PutHeaderWord(MpegPlaybackContext& context, int index, uint32_t value)
{
    for (int byte = 0; byte < 4; ++byte)
    {
        context.mAudioHeader[index * 4 + byte] = uint8_t(value >> (8 * byte));
    }
}

TEST(MpegAudioHeaderTest, AcceptsOnlyAdpcmHeadersWhoseUnitFitsTheSoundRing)
{
    struct Case
    {
        uint32_t mChannels;
        uint32_t mInterleave;
        bool mAccepted;
    };
    // Two channels of 16384 make 32768 bytes, the largest unit accepted here; 16400 is the next
    // multiple of 16 and is refused. Twice 0x80000000 wraps to 0 in 32 bits, and 0xFFFFFFF0 is
    // negative when read as signed, so neither may pass as a small unit.
    const Case cases[] = {
        {2, 512, true},         {1, 16, true},          {2, 16384, true}, {2, 16400, false},
        {2, 0x80000000, false}, {1, 0xFFFFFFF0, false}, {2, 0, false},    {3, 512, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mChannels << " x " << c.mInterleave);
        MpegPlaybackContext context;
        context.mAudioMode = kMpegAudioAdpcm;
        context.mAudioHeaderBytes = kMpegAudioHeaderSize;
        PutHeaderWord(context, 3, 48000);
        PutHeaderWord(context, 4, c.mChannels);
        PutHeaderWord(context, 5, c.mInterleave);
        MpegAudioHeader header;
        EXPECT_EQ(MpegGetAudioHeader(context, header), c.mAccepted);
    }
}

} // namespace

namespace
{
// A callback source over the first half of the movie's bytes, a little at a time, that fails once they are delivered.
struct FailingSource
{
    std::string mBytes;
    size_t mAt = 0;
};

int ReadThenFail(void* buffer, int size, void* user)
{
    FailingSource& source = *static_cast<FailingSource*>(user);
    // The inner min keeps the subtraction from wrapping below zero. Of 10000 bytes, 5000 are
    // delivered as 2048, 2048 and 904; the next call gets a count of 0 and returns -1.
    size_t count = std::min(
        {size_t(size), size_t(2048), source.mBytes.size() / 2 - std::min(source.mAt, source.mBytes.size() / 2)});
    if (count == 0)
    {
        return -1;
    }
    std::memcpy(buffer, source.mBytes.data() + source.mAt, count);
    source.mAt += count;
    return int(count);
}

void RewindSource(void* user)
{
    static_cast<FailingSource*>(user)->mAt = 0;
}

TEST(MpegEndTest, AFailedReadFinishesTheMovieBeforeTheDecoderEnds)
{
    FailingSource source{AsText(BuildPss(FixtureVideo(), nullptr))};
    MpegPlaybackContext context;
    ASSERT_EQ(MpegSetup(1, &context, kMpegSourceCallback, kMpegStreamProgram2, 0, 0, RewindSource, ReadThenFail,
                        &source, 0, MoviePlayer::kFrameBufferWidth, kMpegPixel32),
              1);
    EXPECT_FALSE(MpegIsFinished());
    // The limit turns a movie that never ends into a failed assertion instead of a hang.
    for (int i = 0; i < 64 && !context.mEnded; ++i)
    {
        (void)MpegPump(true);
    }
    ASSERT_TRUE(context.mEnded);
    EXPECT_TRUE(MpegIsFinished()) << "though the decoder has not reached the end of its stream";
    MpegDestroy();
    MpegSetCurrent(nullptr);
}
} // namespace
