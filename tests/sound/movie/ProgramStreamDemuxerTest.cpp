/*
 * Feeds program streams built in memory to the demultiplexer and compares what reaches its
 * callbacks with the streams that went in. Sink is the receiving end: its static callbacks get it
 * back through the user pointer, append the payload, and answer 1 for taken or 0 for refused.
 * Offer returns how many bytes it consumed, and a caller continues from there. The tests cover
 * chunk sizes, choice of sound stream, refusal and damaged data.
 */
#include "sound/movie/ProgramStreamDemuxer.h"

#include "tests/sound/movie/MovieFixtures.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

namespace
{

// Collects what the demultiplexer hands out; refuses while told to.
struct Sink
{
    std::vector<uint8_t> mVideo;
    std::vector<uint8_t> mAudio;
    int mAudioPackets = 0;
    bool mRefuseVideo = false;

    static int Video(const uint8_t* data, uint32_t size, void* user)
    {
        Sink& sink = *static_cast<Sink*>(user);
        if (sink.mRefuseVideo)
        {
            return 0;
        }
        sink.mVideo.insert(sink.mVideo.end(), data, data + size);
        return 1;
    }

    static int Audio(const uint8_t* data, uint32_t size, void* user)
    {
        Sink& sink = *static_cast<Sink*>(user);
        // Counted apart from the bytes, so a test can ask whether sound arrived at all without
        // looking at its content.
        ++sink.mAudioPackets;
        // The 4-byte sub-header stays with the payload.
        sink.mAudio.insert(sink.mAudio.end(), data + 4, data + size);
        return 1;
    }
};

std::vector<uint8_t> WithEndCode(std::vector<uint8_t> video)
{
    // The MPEG sequence end code, which follows the fixture's video in the built movies and so
    // belongs in the expected output.
    const uint8_t end[4] = {0, 0, 1, 0xB7};
    video.insert(video.end(), end, end + 4);
    return video;
}

// Offers the stream in chunks of the size, each offer repeated until it is taken.
void OfferInChunks(ProgramStreamDemuxer& demuxer, const std::vector<uint8_t>& stream, size_t chunk)
{
    for (size_t at = 0; at < stream.size(); at += chunk)
    {
        // The last chunk may be short: 4500 bytes in chunks of 2048 go as 2048, 2048 and 404. Each
        // must be taken whole by a single call. A failed assertion leaves only this helper, and
        // the calling test goes on to its own checks.
        size_t size = std::min(chunk, stream.size() - at);
        ASSERT_EQ(demuxer.Offer(stream.data() + at, size), size);
    }
}

} // namespace

TEST(ProgramStreamDemuxerTest, StreamsComeOutWholeWhateverTheChunkSize)
{
    std::vector<uint8_t> video = FixtureVideo();
    ASSERT_FALSE(video.empty());
    std::vector<uint8_t> sound = BuildPssSoundStream(ToneSound(1000, 8000, 4096));
    std::vector<uint8_t> movie = BuildPssFromStreams(video, sound);
    // Chunks that cut packets, pack headers and start codes at every kind of place.
    for (size_t chunk : {size_t(1), size_t(3), size_t(7), size_t(2047), size_t(2048), size_t(16384)})
    {
        SCOPED_TRACE(chunk);
        Sink sink;
        ProgramStreamDemuxer demuxer;
        demuxer.SetCallbacks(Sink::Video, Sink::Audio, 0, &sink);
        OfferInChunks(demuxer, movie, chunk);
        EXPECT_EQ(sink.mVideo, WithEndCode(video));
        EXPECT_EQ(sink.mAudio, sound);
        EXPECT_EQ(demuxer.GetResyncCount(), 0u);
    }
}

TEST(ProgramStreamDemuxerTest, OnlyTheChosenSoundStreamAndNoSoundWithoutACallback)
{
    PssSound tone = ToneSound(1000, 8000, 1024);
    std::vector<uint8_t> withSound = BuildPss(FixtureVideo(), &tone);
    struct Case
    {
        int mStream;
        bool mCallback;
        bool mExpectSound;
    };
    // Stream 1 is not in the movie, and in the last case nobody listens for sound. The video must
    // come out whole in all three, so passing over sound packets costs no video.
    for (const Case& c : {Case{0, true, true}, Case{1, true, false}, Case{0, false, false}})
    {
        SCOPED_TRACE(c.mStream);
        Sink sink;
        ProgramStreamDemuxer demuxer;
        demuxer.SetCallbacks(Sink::Video, c.mCallback ? Sink::Audio : nullptr, c.mStream, &sink);
        OfferInChunks(demuxer, withSound, 16384);
        EXPECT_EQ(sink.mAudioPackets > 0, c.mExpectSound);
        EXPECT_EQ(sink.mVideo, WithEndCode(FixtureVideo()));
    }
}

TEST(ProgramStreamDemuxerTest, ARefusedPacketIsDeliveredAgainFirst)
{
    std::vector<uint8_t> movie = BuildPss(FixtureVideo(), nullptr);
    Sink sink;
    ProgramStreamDemuxer demuxer;
    demuxer.SetCallbacks(Sink::Video, nullptr, 0, &sink);
    // The first chunk ends inside the first video packet, so the refused packet is the carried one.
    size_t first = 1000;
    EXPECT_EQ(demuxer.Offer(movie.data(), first), first);
    sink.mRefuseVideo = true;
    // The 1000 bytes already carried need 1048 more to complete the first pack. Its packet is then
    // refused, and nothing after it is consumed.
    EXPECT_EQ(demuxer.Offer(movie.data() + first, movie.size() - first), 2048 - first);
    // While the carried packet is still refused no new byte is taken, so the caller offers the
    // same position again later.
    EXPECT_EQ(demuxer.Offer(movie.data() + 2048, movie.size() - 2048), 0u);
    EXPECT_TRUE(sink.mVideo.empty());
    sink.mRefuseVideo = false;
    EXPECT_EQ(demuxer.Offer(movie.data() + 2048, movie.size() - 2048), movie.size() - 2048);
    EXPECT_EQ(sink.mVideo, WithEndCode(FixtureVideo()));
}

TEST(ProgramStreamDemuxerTest, DamagedBytesAreSkippedToTheNextStartCodeAndReported)
{
    SystemReportCapture reports;
    std::vector<uint8_t> movie = BuildPss(FixtureVideo(), nullptr);
    // Two full packs and something beyond them, so there is data left after the damaged one.
    ASSERT_GT(movie.size(), 4096u);
    // Garbage over the second pack's header and its packet's: that packet is lost, the first comes through.
    std::vector<uint8_t> damaged = movie;
    for (size_t i = 2048; i < 2048 + 30; ++i)
    {
        // A start code begins 00 00 01, so a run of 0x5A cannot hold one.
        damaged[i] = 0x5A;
    }
    Sink sink;
    ProgramStreamDemuxer demuxer;
    demuxer.SetCallbacks(Sink::Video, nullptr, 0, &sink);
    OfferInChunks(demuxer, damaged, 16384);
    // The whole skipped stretch counts as one resync, not one for each byte.
    EXPECT_EQ(demuxer.GetResyncCount(), 1u);
    EXPECT_TRUE(SystemReportCapture::Contains("damaged stream data"));
    std::vector<uint8_t> whole = WithEndCode(FixtureVideo());
    // The first pack carries 2025 bytes of video after 23 bytes of headers, 2048 in all. The rest
    // of the video, end code included, was in the lost packet.
    EXPECT_EQ(sink.mVideo, std::vector<uint8_t>(whole.begin(), whole.begin() + 2025));
}
