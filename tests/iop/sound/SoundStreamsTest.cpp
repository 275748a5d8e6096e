/*
 * Plays ADPCM streams from files in a temporary disc folder and checks the sound module by its
 * event replies, by the read requests in the file server's log and by the recorded sound. A test
 * writes a stream file, starts a rig, registers the resource with a direct call, opens the file
 * and queues a start command. Flush then sends the batch and brings back a reply, while Advance
 * lets time pass for the module. The disc folder setting lies outside the fixture, so it is made
 * before each test and cleared after the rig is gone.
 */
#include "host/adapters/HostFolderDevice.h"
#include "host/cdvd/HostCdvd.h"
#include "host/quillet/QuilletModule.h"
#include "host/quillet/QuilletPaths.h"
#include "host/quillet/QuilletServer.h"
#include "host/spu2/SpuWavFile.h"
#include "tests/support/AudioAnalysis.h"
#include "tests/support/ChorlapRig.h"
#include "tests/support/GlobalStateGuards.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace SoundProtocol;

namespace
{
// One video frame at about 59.94 frames a second: 1000000 / 59.94 is 16683 microseconds.
constexpr uint64_t kFrameMicroseconds = 16683;
constexpr uint32_t kChunk = 2048;
// An ADPCM block is 16 bytes and holds 28 samples, so a 2048-byte chunk has 128 blocks and 128 x
// 28 = 3584 samples.
constexpr uint32_t kChunkSamples = 3584;
constexpr uint32_t kFull = VolumePair(kVolumeFull, kVolumeFull);

// A stream file: the 2048-byte header, then each channel's ADPCM in 2048-byte chunks, interleaved. Every block carries
// flag 0: the module writes the loop flags itself.
std::string StreamFile(const std::vector<double>& tones, uint32_t chunks, uint32_t rate = 48000)
{
    uint32_t channels = uint32_t(tones.size());
    std::vector<std::vector<uint8_t>> data;
    for (double tone : tones)
    {
        std::vector<uint8_t> adpcm = EncodeTestAdpcm(TestTone(tone, rate, 0x3000, chunks * kChunkSamples), 0);
        // Brings each channel to exactly the given number of chunks, so that the interleaving loop
        // below can copy a full chunk at every step without running past the end.
        adpcm.resize(chunks * kChunk, 0);
        data.push_back(adpcm);
    }
    std::string file(kStreamHeaderBytes, '\0');
    auto* header = reinterpret_cast<uint8_t*>(file.data());
    Put32(header, 0, kStreamMagic);
    Put32(header, 4, kStreamVersion);
    // The size covers all channels and leaves out the header: 14 stereo chunks give 14 x 2048 x 2
    // = 57344 bytes.
    Put32(header, 12, chunks * kChunk * channels);
    Put16(header, 16, uint16_t(rate));
    header[20] = 1;
    header[22] = uint8_t(channels);
    Put32(header, 24, kStreamInterleave);
    // A row is one chunk of each channel in turn. For two channels the file runs left 0, right 0,
    // left 1, right 1, so channel ch of row c starts at header + (c x channels + ch) x 2048.
    for (uint32_t c = 0; c < chunks; ++c)
    {
        for (uint32_t ch = 0; ch < channels; ++ch)
        {
            file.append(reinterpret_cast<const char*>(&data[ch][c * kChunk]), kChunk);
        }
    }
    return file;
}

// Fixture for the stream tests. The rig is created by Start and not by SetUp, because the disc
// file has to be written first and some tests need their own output options. Members are destroyed
// in reverse order, so the rig goes before the folder it reads from even if a test leaves early.
class SoundStreamsTest : public testing::Test
{
protected:
    void SetUp() override { HostCdvdSetDiscFolder(mDisc.GetPath().c_str()); }

    void TearDown() override
    {
        // The rig goes first, while the disc folder is still set and mapped; only then are the
        // folder settings taken away.
        mRig.reset();
        HostCdvdSetDiscFolder(nullptr);
        QuilletUnmapFolders();
    }

    // The new rig is built before the assignment releases an old one, so a test that starts a
    // second rig resets mRig beforehand. The console text of the start-up is thrown away, which
    // leaves later console checks with the text of the test's own commands.
    void Start(ChorlapRig::Options options = {})
    {
        mRig = std::make_unique<ChorlapRig>(options);
        ASSERT_TRUE(mRig->IsReady());
        mRig->TakeConsole();
    }

    // Opens the file as the main program's file layer does; the file module's handle.
    static uint32_t Open(const char* path)
    {
        // The path starts at byte 20, after five words, and is copied with its terminating zero.
        // The record has 256 bytes, so a path can be at most 235 characters long. The first word
        // of the reply is the handle, which the tests expect to be above 0.
        uint32_t record[64] = {};
        record[1] = 1;
        record[2] = 1;
        std::memcpy(reinterpret_cast<char*>(record) + 20, path, std::strlen(path) + 1);
        uint32_t reply[16] = {};
        QuilletGetServer()->Call(kQuilletOpenCall, record, sizeof(record), reply, sizeof(reply));
        return reply[0];
    }

    // Registers a stream through a direct call and returns the module's answer at once, without
    // the batch. The size counts the bytes of all channels. The address field is 0, as the data
    // comes from a file. The resource's flags event is not part of the answer; it arrives with the
    // next Flush.
    uint32_t Setup(uint16_t resource, uint32_t size, uint8_t channels, uint16_t rate = 48000, uint8_t tracks = 1)
    {
        LoadPayload load = {resource, 0, 0, size, rate, channels, tracks};
        uint8_t bytes[kCallBytes] = {};
        load.Write(bytes);
        return mRig->CallWord(SoundCall::SetupStream, bytes, sizeof(bytes));
    }

    // Builds the start command for one instance. A buffer of 0 makes the module use a transfer
    // buffer of its own, otherwise it is an address in main memory. bufferSize is the total for
    // all channels: four chunks per channel of a stereo stream are 4 x 2048 x 2 = 16384 bytes.
    StartStreamPayload StartPayload(uint32_t file, uint16_t resource, uint16_t instance, uint32_t buffer,
                                    uint32_t bufferSize, bool loop = false)
    {
        StartStreamPayload start;
        start.file = file;
        // Reading starts behind the header, so offset 0 of the sound data is byte
        // kStreamHeaderBytes of the file. The read log shows offsets counted from the start of the
        // file.
        start.offset = kStreamHeaderBytes;
        start.media = 1;
        start.resource = resource;
        start.instance = instance;
        for (uint32_t& pair : start.pairs)
        {
            pair = kFull;
        }
        start.pitch = kPitchOne;
        start.loop = loop ? 1 : 0;
        start.buffer = buffer;
        start.bufferSize = bufferSize;
        return start;
    }

    // The events of one reply as text: "s1 d1 p1=50176" for instances, "m1=0 f1=4 r1" for resources.
    static std::string Events(SoundReply reply)
    {
        // Instance events are written first and resource events after them, each group in the
        // order of the reply. The tests compare this text as a whole, so they check the order of
        // events and the absence of others too.
        std::string text;
        auto add = [&](const std::string& word) { text += (text.empty() ? "" : " ") + word; };
        for (uint32_t i = 0; i < reply.CountInstanceEvents(); ++i)
        {
            Event e = reply.GetInstanceEvent(i);
            std::string handle = std::to_string(e.handle);
            switch (e.type)
            {
                case kInstanceStopped:
                    add("s" + handle);
                    break;
                case kInstanceDetached:
                    add("d" + handle);
                    break;
                case kInstancePosition:
                    add("p" + handle + "=" + std::to_string(e.value));
                    break;
                default:
                    // Any other instance event type ends up here as "l" and the handle, so an
                    // unexpected one still shows in a comparison.
                    add("l" + handle);
                    break;
            }
        }
        for (uint32_t i = 0; i < reply.CountResourceEvents(); ++i)
        {
            Event e = reply.GetResourceEvent(i);
            std::string handle = std::to_string(e.handle);
            if (e.type == kResourceMemory)
            {
                add("m" + handle + "=" + std::to_string(e.value));
            }
            else if (e.type == kResourceFlags)
            {
                add("f" + handle + "=" + std::to_string(e.value));
            }
            else
            {
                add("r" + handle);
            }
        }
        return text;
    }

    // Runs frames until a reply holds the phrase; the number of frames, -1 when none did within the limit.
    int RunUntil(const std::string& phrase, int limit, std::string* found = nullptr)
    {
        // One batch is flushed per frame, and the events of replies without the phrase are
        // dropped. The search is for a substring, so "s1" would also match "s14"; a caller picks
        // handles that cannot be mixed up. On a match, found receives the whole text of that
        // reply, and it stays as it was when the limit runs out.
        for (int frame = 1; frame <= limit; ++frame)
        {
            mRig->Advance(kFrameMicroseconds);
            std::string events = Events(mRig->Flush());
            if (events.find(phrase) != std::string::npos)
            {
                if (found)
                {
                    *found = events;
                }
                return frame;
            }
        }
        return -1;
    }

    // Declared first and so destroyed last, after the rig and the folder.
    TimeGuard mTime;
    HostTemporaryFolder mDisc;
    std::unique_ptr<ChorlapRig> mRig;
};
} // namespace

// Sends a stereo stream from the file to a wav recording and checks its length and channels. The
// 57344 bytes of data fit into the 65536-byte buffer in one piece, so this covers the case without
// refills.
TEST_F(SoundStreamsTest, AStereoStreamPlaysItsSecondAndEndsWithOneReply)
{
    // 14 chunks of 3584 samples per channel: a little over 1 s at 48 kHz; 1 kHz left, 2 kHz right.
    ASSERT_TRUE(mDisc.WriteFile("MUSIC.MSS", StreamFile({1000, 2000}, 14)));
    std::string wav = mDisc.GetPath() + "/out.wav";
    ChorlapRig::Options options;
    options.mOutput = HostSpuOutput::Wav;
    options.mWavPath = wav;
    Start(options);
    uint32_t size = 14 * kChunk * 2;
    EXPECT_EQ(Setup(1, size, 2), kStreamRegistered);
    uint32_t file = Open("\\MUSIC.MSS;1");
    ASSERT_GT(file, 0u);
    // The main program's transfer buffer: 64 KB of main memory.
    uint32_t buffer = mRig->PutInMainMemory(std::vector<uint8_t>(0x10000, 0));
    ASSERT_TRUE(mRig->Batch().Append(SoundCommand::StartStream, StartPayload(file, 1, 1, buffer, 0x10000)));
    EXPECT_EQ(Events(mRig->Flush()), "f1=4 m1=8192");
    std::string last;
    int frames = RunUntil("s1", 120, &last);
    // This has to stop the test on -1: the product below is unsigned, so -1 would turn into a huge
    // number and pass as long enough. The sound takes 50176 / 48000 = 1.045 s, which needs at
    // least 63 frames.
    ASSERT_GT(frames, 0);
    EXPECT_GE(frames * kFrameMicroseconds, 14 * kChunkSamples * 1000000ull / 48000) << "the whole stream played";
    // Events ahead of the stop in the same reply are cut off. Position 50176 is 14 x 3584, counted
    // in samples of one channel, and the resource's memory figure is back at 0.
    EXPECT_EQ(last.substr(last.find("s1")), "s1 d1 p1=50176 m1=0") << last;
    // The recording is read back only after the rig that writes it is gone.
    mRig.reset();

    SpuWavData data;
    std::string error;
    ASSERT_TRUE(SpuReadWav(wav.c_str(), data, error)) << error;
    AudioChannel left = {&data.mSamples, data.mChannels, 0};
    AudioChannel right = {&data.mSamples, data.mChannels, 1};
    size_t onset = AudioOnset(left, 0, 300);
    ASSERT_LT(onset, left.GetFrames());
    EXPECT_NEAR(double(AudioEnd(left, 300) - onset), 14 * kChunkSamples, 600);
    // Windows of 0.1 s are taken every 0.2 s, at 1000, 10600, 20200, 29800 and 39400 samples after
    // the onset. Looking along the whole length finds chunks that went to the wrong side or were
    // played twice, which a single window could miss.
    for (size_t at = onset + 1000; at + 4800 < onset + 14 * kChunkSamples; at += 9600)
    {
        SCOPED_TRACE(at);
        EXPECT_GT(AudioToneAmplitude(left, at, 4800, 48000, 1000),
                  10 * AudioToneAmplitude(left, at, 4800, 48000, 2000));
        EXPECT_GT(AudioToneAmplitude(right, at, 4800, 48000, 2000),
                  10 * AudioToneAmplitude(right, at, 4800, 48000, 1000));
    }
}

// The data has 10240 bytes and the buffer 8192, so each half takes 4096. After the first fill only
// 2048 bytes are left for the next half, and a second read has to complete it from the start of
// the data.
TEST_F(SoundStreamsTest, ALoopingStreamWrapsInsideAHalfWithASecondReadFromTheStart)
{
    // 5 chunks of mono data through a transfer buffer of 4 chunks: the second half holds the last chunk and the
    // first one again.
    ASSERT_TRUE(mDisc.WriteFile("LOOP.MSS", StreamFile({500}, 5)));
    Start();
    EXPECT_EQ(Setup(2, 5 * kChunk, 1), kStreamRegistered);
    uint32_t file = Open("\\LOOP.MSS;1");
    // Cleared after the open and before the start, so that the reads found below belong to this
    // stream alone.
    QuilletGetServer()->ClearLog();
    ASSERT_TRUE(mRig->Batch().Append(SoundCommand::StartStream, StartPayload(file, 2, 3, 0, 4 * kChunk, true)));
    mRig->Flush();
    uint32_t lastPosition = 0;
    bool wrapped = false;
    // 150 frames are 2.5 s, while one pass takes 5 x 3584 / 48000 = 0.37 s, so the stream goes
    // round several times.
    for (int frame = 0; frame < 150; ++frame)
    {
        mRig->Advance(kFrameMicroseconds);
        SoundReply reply = mRig->Flush();
        for (uint32_t i = 0; i < reply.CountInstanceEvents(); ++i)
        {
            Event e = reply.GetInstanceEvent(i);
            ASSERT_NE(e.type, kInstanceStopped) << "a looping stream does not end";
            if (e.type == kInstancePosition)
            {
                // A position lower than the one before means that the playback went back to the
                // start. lastPosition begins at 0, so the first event cannot count as a wrap.
                wrapped |= e.value < lastPosition;
                lastPosition = e.value;
            }
        }
    }
    EXPECT_TRUE(wrapped);
    std::vector<std::pair<uint32_t, uint32_t>> reads;
    for (const QuilletLogEntry& entry : QuilletGetServer()->GetLog())
    {
        if (entry.mFunction == kQuilletExportRead)
        {
            reads.emplace_back(entry.mOffset, entry.mCount);
        }
    }
    ASSERT_GE(reads.size(), 3u);
    EXPECT_EQ(reads[0], std::make_pair(kStreamHeaderBytes, 4 * kChunk)) << "the whole buffer first";
    EXPECT_EQ(reads[1], std::make_pair(kStreamHeaderBytes + 4 * kChunk, kChunk)) << "the rest of the data";
    EXPECT_EQ(reads[2], std::make_pair(kStreamHeaderBytes, kChunk)) << "and the half filled from the data start";
}

TEST_F(SoundStreamsTest, AStreamWithAShortLastRowPlaysItAndEndsOnSilence)
{
    // Three whole chunks and 63 ADPCM blocks of a fourth: 3 x 3584 + 63 x 28 samples.
    constexpr uint32_t kSize = 3 * kChunk + 63 * 16;
    constexpr uint32_t kSamples = 3 * kChunkSamples + 63 * 28;
    std::string file = StreamFile({1000}, 4);
    file.resize(kStreamHeaderBytes + kSize);
    ASSERT_TRUE(mDisc.WriteFile("SHORT.MSS", file));
    struct Case
    {
        const char* mName;
        bool mMainMemory;
        uint32_t mBufferSize;
    };
    const Case cases[] = {
        {"the module's buffer holds it all", false, 0x10000},
        {"a main-memory buffer holds it all", true, 0x10000},
        {"the last half read is short", false, 2 * kChunk},
    };
    // Each case gets a new rig and writes the same wav path again. With the 4096-byte buffer each
    // half is a single chunk: the first read takes two chunks, the next half the third, and the
    // last half only 1008 bytes.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        std::string wav = mDisc.GetPath() + "/short.wav";
        ChorlapRig::Options options;
        options.mOutput = HostSpuOutput::Wav;
        options.mWavPath = wav;
        Start(options);
        ASSERT_EQ(Setup(1, kSize, 1), kStreamRegistered);
        EXPECT_EQ(Events(mRig->Flush()), "f1=4");
        uint32_t handle = Open("\\SHORT.MSS;1");
        ASSERT_GT(handle, 0u);
        uint32_t buffer = c.mMainMemory ? mRig->PutInMainMemory(std::vector<uint8_t>(c.mBufferSize, 0)) : 0;
        ASSERT_TRUE(mRig->Batch().Append(SoundCommand::StartStream, StartPayload(handle, 1, 1, buffer, c.mBufferSize)));
        mRig->Flush();
        std::string last;
        ASSERT_GT(RunUntil("s1", 120, &last), 0);
        EXPECT_EQ(last.substr(last.find("s1")), "s1 d1 p1=" + std::to_string(kSamples) + " m1=0") << last;
        EXPECT_EQ(mRig->TakeConsole().find("Error"), std::string::npos);
        mRig.reset();

        SpuWavData data;
        std::string error;
        ASSERT_TRUE(SpuReadWav(wav.c_str(), data, error)) << error;
        AudioChannel left = {&data.mSamples, data.mChannels, 0};
        size_t onset = AudioOnset(left, 0, 300);
        ASSERT_LT(onset, left.GetFrames());
        // The tolerance of 600 samples is well below the 1764 of the short row and the 1820 that
        // would fill up its chunk. Dropping the row and playing the unused rest of it would both
        // fail.
        EXPECT_NEAR(double(AudioEnd(left, 300) - onset), kSamples, 600) << "the short row plays, then silence";
    }
}

// The half has 4096 - 1008 = 3088 bytes left after the short row, yet the third read asks for only
// 2048. The data start goes to the next whole chunk of the buffer instead of directly behind the
// short row.
TEST_F(SoundStreamsTest, ALoopingStreamStartsAgainOnAWholeRowAfterAShortLastRow)
{
    // Four whole chunks and 1008 bytes of a fifth, through a buffer of four chunks: the short row fills the first
    // half's first chunk and the data start its second.
    std::string file = StreamFile({500}, 5);
    file.resize(kStreamHeaderBytes + 4 * kChunk + 1008);
    ASSERT_TRUE(mDisc.WriteFile("LOOPS.MSS", file));
    Start();
    EXPECT_EQ(Setup(2, 4 * kChunk + 1008, 1), kStreamRegistered);
    uint32_t handle = Open("\\LOOPS.MSS;1");
    QuilletGetServer()->ClearLog();
    ASSERT_TRUE(mRig->Batch().Append(SoundCommand::StartStream, StartPayload(handle, 2, 3, 0, 4 * kChunk, true)));
    mRig->Flush();
    // 60 frames are 1 s, about three passes of 16100 samples each, so the short row is met more
    // than once.
    for (int frame = 0; frame < 60; ++frame)
    {
        mRig->Advance(kFrameMicroseconds);
        ASSERT_EQ(Events(mRig->Flush()).find("s3"), std::string::npos) << "a looping stream does not end";
    }
    std::vector<std::pair<uint32_t, uint32_t>> reads;
    for (const QuilletLogEntry& entry : QuilletGetServer()->GetLog())
    {
        if (entry.mFunction == kQuilletExportRead)
        {
            reads.emplace_back(entry.mOffset, entry.mCount);
        }
    }
    ASSERT_GE(reads.size(), 3u);
    EXPECT_EQ(reads[0], std::make_pair(kStreamHeaderBytes, 4 * kChunk));
    EXPECT_EQ(reads[1], std::make_pair(kStreamHeaderBytes + 4 * kChunk, 1008u)) << "the short last row";
    EXPECT_EQ(reads[2], std::make_pair(kStreamHeaderBytes, kChunk)) << "the data start fills the half's next row";
}

// One read fails in the middle of the playback. The module has to print the error, carry on and
// still end the instance with its normal stop and detach.
TEST_F(SoundStreamsTest, AFailedReadIsReportedAndThePlaybackRecovers)
{
    ASSERT_TRUE(mDisc.WriteFile("SPEECH.MSS", StreamFile({1000}, 12)));
    Start();
    EXPECT_EQ(Setup(4, 12 * kChunk, 1), kStreamRegistered);
    uint32_t file = Open("\\SPEECH.MSS;1");
    ASSERT_TRUE(mRig->Batch().Append(SoundCommand::StartStream, StartPayload(file, 4, 2, 0, 4 * kChunk)));
    mRig->Flush();
    // The first read (the whole buffer) goes; the next one, the first half's refill, fails once.
    mRig->Advance(kFrameMicroseconds);
    // Set only after a frame has passed, because a failure set earlier would hit the initial fill
    // of the buffer instead of a refill.
    QuilletGetServer()->FailReads(-5, 1);
    std::string last;
    // The sound alone lasts 12 x 3584 / 48000 = 0.9 s or 54 frames; the limit of 200 leaves room
    // for a repeated read.
    EXPECT_GT(RunUntil("s2", 200, &last), 0);
    std::string console = mRig->TakeConsole();
    EXPECT_NE(console.find("sUpdateADPCMStream: File request for first buffer half failed!\n"), std::string::npos)
        << console;
    EXPECT_NE(last.find("s2 d2"), std::string::npos) << last;
}

// Stop and detach are separate events because a read may still be using the buffer and the file.
// With the reads held back, the test walks through the stop, a free, the waiting and the late
// release one after the other.
TEST_F(SoundStreamsTest, AStopWhileAReadIsInFlightReportsAtOnceAndDetachesAfterTheRead)
{
    ASSERT_TRUE(mDisc.WriteFile("AMBIENT.MSS", StreamFile({700, 900}, 8)));
    Start();
    EXPECT_EQ(Setup(5, 8 * kChunk * 2, 2), kStreamRegistered);
    uint32_t file = Open("\\AMBIENT.MSS;1");
    QuilletGetServer()->HoldReads(true);
    ASSERT_TRUE(mRig->Batch().Append(SoundCommand::StartStream, StartPayload(file, 5, 6, 0, 4 * kChunk * 2)));
    mRig->Flush();
    mRig->Advance(kFrameMicroseconds);
    // Measured while the stream holds its memory, as the base for the check at the end that some
    // of it came back.
    uint32_t freeIop = mRig->Flush().GetTotalFreeIop();
    ASSERT_TRUE(mRig->Batch().Append(SoundCommand::StopInstance, HandlePayload{6}));
    // 28672 is 8 x 3584, the full length of one channel, although no read has finished yet. There
    // is no "d6" here, since the file must stay open.
    EXPECT_EQ(Events(mRig->Flush()), "s6 p6=28672 m5=0") << "stopped at once, not detached";
    // A free in the same state waits for the read as well.
    ASSERT_TRUE(mRig->Batch().Append(SoundCommand::FreeStream, HandlePayload{5}));
    EXPECT_EQ(Events(mRig->Flush()), "");
    mRig->Advance(5 * kFrameMicroseconds);
    EXPECT_EQ(Events(mRig->Flush()), "");
    QuilletGetServer()->HoldReads(false);
    std::string found;
    // The detached event names the stopped instance, so the main program closes its file; then the record goes.
    EXPECT_GT(RunUntil("d6", 10, &found), 0);
    EXPECT_EQ(found, "d6 r5");
    EXPECT_GT(mRig->Flush().GetTotalFreeIop(), freeIop) << "the transfer buffer and the record went back";
}

// Each bad header is tried on a new resource handle, so one refusal cannot influence the next. A
// refusal shows twice: in the answer of the call and as a flags event of value 8 in the next
// reply.
TEST_F(SoundStreamsTest, StreamSetupRefusesHeadersThatCannotPlay)
{
    Start();
    struct Case
    {
        const char* mName;
        uint32_t mSize;
        uint8_t mChannels;
        uint16_t mRate;
        uint8_t mTracks;
    };
    const Case cases[] = {
        {"no channel", 4096, 0, 48000, 1}, {"nine channels", 9 * 4096, 9, 48000, 1},
        {"rate 0", 4096, 1, 0, 1},         {"no track", 4096, 1, 48000, 0},
        {"no data", 0, 2, 48000, 1},
    };
    uint16_t resource = 20;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(Setup(resource, c.mSize, c.mChannels, c.mRate, c.mTracks), kStreamRefused);
        EXPECT_EQ(Events(mRig->Flush()), "f" + std::to_string(resource) + "=8");
        ++resource;
    }
    // Eight channels and four tracks are accepted, so together with the nine-channel case above
    // this fixes the channel limit at 8.
    EXPECT_EQ(Setup(resource, 8 * 2048, 8, 48000, 4), kStreamRegistered);
    // The header values are ordinary here, so it is the handle 2048 that is turned down.
    EXPECT_EQ(Setup(2048, 4096, 1), kStreamRefused);
    // A resource that holds a sample is not available for a stream.
    std::vector<uint8_t> sample = EncodeTestAdpcm(std::vector<int16_t>(280, 0));
    ASSERT_TRUE(mRig->Batch().Append(SoundCommand::LoadSample, LoadPayload{30, 0, mRig->PutInMainMemory(sample),
                                                                           uint32_t(sample.size()), 48000, 1, 1}));
    mRig->Flush();
    EXPECT_EQ(Setup(30, 4096, 1), kStreamRefused);
}

TEST_F(SoundStreamsTest, StreamsNeedAFreeBufferPerChannel)
{
    ASSERT_TRUE(mDisc.WriteFile("WIDE.MSS", StreamFile({300, 400, 500, 600}, 4)));
    Start();
    // One open file serves all four streams, as their handles differ only in resource and
    // instance.
    uint32_t file = Open("\\WIDE.MSS;1");
    // Three four-channel stereo streams take all twelve buffers; a fourth is aborted.
    for (uint16_t r = 1; r <= 4; ++r)
    {
        // Registration works for the fourth stream too: the channel buffers are taken when a
        // stream starts, not when it is set up. 0x8000 is the whole data of a stream, 4 x 2048 x 4
        // bytes.
        EXPECT_EQ(Setup(r, 4 * kChunk * 4, 4), kStreamRegistered);
        ASSERT_TRUE(
            mRig->Batch().Append(SoundCommand::StartStream, StartPayload(file, r, uint16_t(10 + r), 0, 0x8000)));
    }
    std::string events = Events(mRig->Flush());
    EXPECT_NE(events.find("s14 d14"), std::string::npos) << events;
    EXPECT_EQ(events.find("s11"), std::string::npos) << events;
    EXPECT_EQ(events.find("s13"), std::string::npos) << events;
}
