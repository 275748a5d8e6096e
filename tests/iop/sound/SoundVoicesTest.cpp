/*
 * Plays loaded samples and checks voices, events and recorded sound. Load moves ADPCM data into
 * sound memory and waits for the ready flag, Play builds a play command, and Flush sends the batch
 * and returns the free voice counts and events. Each test has a local rig; those that record let
 * it go out of scope before they read the wav. Some effects show in the reply to the batch, while
 * others, such as the effect switches, need a further tick through Advance.
 */
#include "host/adapters/HostFolderDevice.h"
#include "host/spu2/SpuWavFile.h"
#include "tests/support/AudioAnalysis.h"
#include "tests/support/ChorlapRig.h"
#include "tests/support/GlobalStateGuards.h"

#include <gtest/gtest.h>

#include <string>

using namespace SoundProtocol;

namespace
{
constexpr uint64_t kFrameMicroseconds = 16683;
constexpr uint32_t kFull = VolumePair(kVolumeFull, kVolumeFull);

class SoundVoicesTest : public testing::Test
{
protected:
    // Loads the samples' data as resource `resource` and lets the transfer finish.
    static void Load(ChorlapRig& rig, uint16_t resource, const std::vector<uint8_t>& data, uint16_t rate,
                     uint8_t channels = 1, uint16_t effect = 0)
    {
        uint32_t address = rig.PutInMainMemory(data);
        ASSERT_TRUE(
            rig.Batch().Append(SoundCommand::LoadSample,
                               LoadPayload{resource, effect, address, uint32_t(data.size()), rate, channels, 1}));
        rig.Flush();
        rig.Advance(20000);
        SoundReply reply = rig.Flush();
        bool ready = false;
        for (uint32_t i = 0; i < reply.CountResourceEvents(); ++i)
        {
            Event e = reply.GetResourceEvent(i);
            ready |= e.handle == resource && e.type == kResourceFlags && e.value == kResourceReady;
        }
        ASSERT_TRUE(ready) << "resource " << resource << " did not get ready";
    }

    // Both volumes are full and the pitch factor is one, so the sample sounds at its own rate. A
    // loop value of 1 keeps a voice busy until it is stopped, which the voice counting tests rely
    // on.
    static PlaySamplePayload Play(uint16_t resource, uint16_t instance, uint16_t loop = 0, uint16_t effectTime = 0)
    {
        PlaySamplePayload play;
        play.resource = resource;
        play.instance = instance;
        play.dry = kFull;
        play.wet = kFull;
        play.pitch = kPitchOne;
        play.effectTime = effectTime;
        play.loop = loop;
        return play;
    }

    // The instance events of a reply as "handle:type" words.
    static std::string InstanceEvents(SoundReply reply, uint16_t type)
    {
        // Only events of the asked type are kept, and just their handles are written: if 3 and 5
        // stopped, the text is "3 5".
        std::string text;
        for (uint32_t i = 0; i < reply.CountInstanceEvents(); ++i)
        {
            Event e = reply.GetInstanceEvent(i);
            if (e.type == type)
            {
                text += (text.empty() ? "" : " ") + std::to_string(e.handle);
            }
        }
        return text;
    }

    // Frames until the instance is reported stopped; -1 when it is not within the limit.
    static int FramesUntilStopped(ChorlapRig& rig, uint16_t instance, int limit)
    {
        for (int frame = 1; frame <= limit; ++frame)
        {
            rig.Advance(kFrameMicroseconds);
            std::string stopped = InstanceEvents(rig.Flush(), kInstanceStopped);
            // The text must be exactly this handle. If another instance stops, alone or in the
            // same reply, the check below records a failure and the wait goes on.
            if (stopped == std::to_string(instance))
            {
                return frame;
            }
            EXPECT_EQ(stopped, "");
        }
        return -1;
    }

    TimeGuard mTime;
};
} // namespace

// 2205 samples at 22050 Hz are 0.1 s. The test checks the voice's pitch, the time until the stop
// is reported, and the length and frequency of the recorded sound.
TEST_F(SoundVoicesTest, AOneKilohertzSampleAt22050HzSoundsAsOneKilohertzAndStopsAfterItsLength)
{
    HostTemporaryFolder folder;
    std::string wav = folder.GetPath() + "/out.wav";
    int frames = -1;
    {
        ChorlapRig::Options options;
        options.mOutput = HostSpuOutput::Wav;
        options.mWavPath = wav;
        ChorlapRig rig(options);
        ASSERT_TRUE(rig.IsReady());
        Load(rig, 1, EncodeTestAdpcm(TestTone(1000, 22050, 0x3000, 2205)), 22050);
        ASSERT_TRUE(rig.Batch().Append(SoundCommand::PlaySample, Play(1, 1)));
        rig.Flush();
        {
            HostSpuAccess spu;
            // The play is keyed at the next tick; its pitch is 4096 x 22050 / 48000.
            EXPECT_EQ(spu->GetVoice(0, 0, IOP_SPU_VOICE_PITCH), 0x759);
        }
        frames = FramesUntilStopped(rig, 1, 30);
        // Adds 0.1 s of recording behind the sound, so its end can be found before the end of the
        // file.
        rig.Advance(100000);
    }
    // 0.1 s of sound, keyed within one tick of the batch, found finished at the next batch.
    double seconds = frames * kFrameMicroseconds / 1e6;
    EXPECT_GE(seconds, 0.1);
    EXPECT_LE(seconds, 0.1 + 3 * kFrameMicroseconds / 1e6);

    SpuWavData data;
    std::string error;
    ASSERT_TRUE(SpuReadWav(wav.c_str(), data, error)) << error;
    ASSERT_EQ(data.mRate, 48000);
    AudioChannel left = {&data.mSamples, data.mChannels, 0};
    size_t onset = AudioOnset(left, 0, 200);
    size_t end = AudioEnd(left, 200);
    ASSERT_LT(onset, end);
    EXPECT_NEAR(double(end - onset), 4800, 100) << "0.1 s at 48 kHz";
    double tone = AudioToneAmplitude(left, onset + 200, 4000, 48000, 1000);
    EXPECT_GT(tone, 1000);
    // Comparing with 2000 and 500 Hz shows that the sample is not played at double or half speed.
    EXPECT_GT(tone, 20 * AudioToneAmplitude(left, onset + 200, 4000, 48000, 2000));
    EXPECT_GT(tone, 20 * AudioToneAmplitude(left, onset + 200, 4000, 48000, 500));
}

TEST_F(SoundVoicesTest, AStereoSampleGivesEachSideItsOwnChannel)
{
    HostTemporaryFolder folder;
    std::string wav = folder.GetPath() + "/stereo.wav";
    {
        ChorlapRig::Options options;
        options.mOutput = HostSpuOutput::Wav;
        options.mWavPath = wav;
        ChorlapRig rig(options);
        ASSERT_TRUE(rig.IsReady());
        std::vector<uint8_t> data = EncodeTestAdpcm(TestTone(1000, 48000, 0x3000, 9800));
        std::vector<uint8_t> right = EncodeTestAdpcm(TestTone(2000, 48000, 0x3000, 9800));
        // A stereo sample holds the whole left channel and then the whole right one, unlike a
        // stream with its interleaved chunks. Both have 9800 samples, which are 350 full blocks,
        // so the halves are equal.
        data.insert(data.end(), right.begin(), right.end());
        // The effect flag does not take the right channel's voice from it.
        Load(rig, 3, data, 48000, 2, 1);
        ASSERT_TRUE(rig.Batch().Append(SoundCommand::PlaySample, Play(3, 7)));
        SoundReply reply = rig.Flush();
        rig.Advance(kFrameMicroseconds);
        reply = rig.Flush();
        EXPECT_EQ(reply.GetFreeVoicesCore0(), 22) << "two voices, both on core 0";
        // The sound lasts 9800 / 48000 = 0.2 s, so it has ended well before the rig and its
        // recording do.
        rig.Advance(300000);
    }
    SpuWavData data;
    std::string error;
    ASSERT_TRUE(SpuReadWav(wav.c_str(), data, error)) << error;
    AudioChannel left = {&data.mSamples, data.mChannels, 0};
    AudioChannel right = {&data.mSamples, data.mChannels, 1};
    size_t onset = AudioOnset(left, 0, 200);
    ASSERT_LT(onset, left.GetFrames());
    EXPECT_GT(AudioToneAmplitude(left, onset + 200, 8000, 48000, 1000),
              20 * AudioToneAmplitude(left, onset + 200, 8000, 48000, 2000));
    EXPECT_GT(AudioToneAmplitude(right, onset + 200, 8000, 48000, 2000),
              20 * AudioToneAmplitude(right, onset + 200, 8000, 48000, 1000));
}

// Each play takes one voice: the sample is mono and no reverb is set. The 25 looping plays fill
// the 24 voices of core 0 and take one from core 1, and 23 more fill the rest.
TEST_F(SoundVoicesTest, AllVoicesBusyRefusesThe49thPlayAndCoreOneTakesOverFromCoreZero)
{
    ChorlapRig rig;
    ASSERT_TRUE(rig.IsReady());
    Load(rig, 1, EncodeTestAdpcm(TestTone(440, 48000, 0x1000, 2800)), 48000);
    for (uint16_t i = 1; i <= 25; ++i)
    {
        ASSERT_TRUE(rig.Batch().Append(SoundCommand::PlaySample, Play(1, i, 1)));
    }
    SoundReply reply = rig.Flush();
    EXPECT_EQ(reply.GetFreeVoicesCore0(), 0);
    EXPECT_EQ(reply.GetFreeVoicesCore1(), 23);
    EXPECT_EQ(InstanceEvents(reply, kInstanceStopped), "");
    for (uint16_t i = 26; i <= 49; ++i)
    {
        ASSERT_TRUE(rig.Batch().Append(SoundCommand::PlaySample, Play(1, i, 1)));
    }
    reply = rig.Flush();
    // A play without a free voice is not dropped silently. It is reported as stopped, so the
    // sender can let go of the instance.
    EXPECT_EQ(InstanceEvents(reply, kInstanceStopped), "49");
    EXPECT_EQ(reply.GetFreeVoicesCore0() + reply.GetFreeVoicesCore1(), 0);
    // Looping voices never end by themselves; positions come with every reply.
    rig.Advance(500000);
    reply = rig.Flush();
    EXPECT_EQ(InstanceEvents(reply, kInstanceStopped), "");
    // 48 events and no stop among them: one for each playing instance and none for the refused
    // one.
    EXPECT_EQ(reply.CountInstanceEvents(), 48u);
}

// Commands in a batch do not run strictly in the order they were added, since stops are handled
// ahead of plays. Anyone changing the order of the passes should expect the first half to fail.
TEST_F(SoundVoicesTest, AStopBeforeAPlayInOneBatchTakesEffectFirstAndARestartDropsTheOldStop)
{
    ChorlapRig rig;
    ASSERT_TRUE(rig.IsReady());
    Load(rig, 1, EncodeTestAdpcm(TestTone(440, 48000, 0x1000, 2800)), 48000);
    // The stop comes after the play in the batch, but runs in the first pass: the play then starts.
    ASSERT_TRUE(rig.Batch().Append(SoundCommand::PlaySample, Play(1, 5, 1)));
    ASSERT_TRUE(rig.Batch().Append(SoundCommand::StopInstance, HandlePayload{5}));
    SoundReply reply = rig.Flush();
    EXPECT_EQ(InstanceEvents(reply, kInstanceStopped), "");
    // One voice is in use, so the play did start even though a stop for the same instance followed
    // it.
    EXPECT_EQ(reply.GetFreeVoicesCore0(), 23);
    // A stop, then a play of the same instance in the next batch: the pending stopped event is dropped with it.
    rig.CallNoWait(SoundCall::StopInstance, std::vector<uint8_t>{5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}.data(),
                   16);
    ASSERT_TRUE(rig.Batch().Append(SoundCommand::PlaySample, Play(1, 5, 1)));
    reply = rig.Flush();
    EXPECT_EQ(InstanceEvents(reply, kInstanceStopped), "");
    rig.Advance(kFrameMicroseconds);
    reply = rig.Flush();
    // The position event shows that the restarted instance is really playing, and not only that
    // the stop was left out.
    EXPECT_EQ(InstanceEvents(reply, kInstancePosition), "5");
}

TEST_F(SoundVoicesTest, AStartPositionWithinTheDataMovesTheStartAndOneBeyondItIsIgnored)
{
    ChorlapRig rig;
    ASSERT_TRUE(rig.IsReady());
    std::vector<uint8_t> data = EncodeTestAdpcm(TestTone(440, 48000, 0x1000, 280)); // 10 blocks, 160 bytes
    Load(rig, 1, data, 48000);
    uint32_t base = 0;
    struct Case
    {
        uint32_t mStart;
        uint32_t mOffset;
    };
    // Positions are in samples and offsets in bytes, 16 for every 28 samples: 252 gives 9 x 16 =
    // 144. 280 is the end of the data and counts as beyond it. For 0x10000000 + 28, multiplying by
    // 16 wraps a 32-bit value to 448, and 448 / 28 gives the expected 16. The case with start 0
    // has to stay first, because it supplies the base address.
    const Case cases[] = {{0, 0}, {28, 16}, {280 - 28, 144}, {280, 0}, {0x10000000 + 28, 16}, {0xffffffff, 0}};
    uint16_t instance = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mStart);
        PlaySamplePayload play = Play(1, instance);
        play.start = c.mStart;
        ASSERT_TRUE(rig.Batch().Append(SoundCommand::PlaySample, play));
        rig.Flush();
        HostSpuAccess spu;
        // The voice just taken: the even voices are taken in turn.
        int voice = (instance - 1) % 24;
        uint32_t start = uint32_t(spu->GetVoice(0, voice, IOP_SPU_VOICE_START));
        if (base == 0)
        {
            base = start;
        }
        EXPECT_EQ(start, base + c.mOffset);
        ++instance;
    }
}

// The sample is loaded with the effect flag set, yet the flag alone takes no second voice. The
// count of 23 on core 1 also shows that setting the reverb gives none to the instance already
// playing.
TEST_F(SoundVoicesTest, AMonoSampleGetsAnEffectVoiceOnlyWhileAReverbIsSet)
{
    ChorlapRig rig;
    ASSERT_TRUE(rig.IsReady());
    Load(rig, 1, EncodeTestAdpcm(TestTone(440, 48000, 0x1000, 2800)), 48000, 1, 1);
    ASSERT_TRUE(rig.Batch().Append(SoundCommand::PlaySample, Play(1, 1, 1)));
    SoundReply reply = rig.Flush();
    EXPECT_EQ(reply.GetFreeVoicesCore0(), 23);
    EXPECT_EQ(reply.GetFreeVoicesCore1(), 24) << "no reverb: no effect voice";
    ASSERT_TRUE(rig.Batch().Append(SoundCommand::SetReverb, SetReverbPayload{1, 50, 0, 0}));
    ASSERT_TRUE(rig.Batch().Append(SoundCommand::PlaySample, Play(1, 2, 1)));
    reply = rig.Flush();
    EXPECT_EQ(reply.GetFreeVoicesCore0(), 22);
    EXPECT_EQ(reply.GetFreeVoicesCore1(), 23) << "the effect voice is on core 1";
    rig.Advance(kFrameMicroseconds); // the switches change at the next tick
    HostSpuAccess spu;
    EXPECT_NE(spu->GetCore(1, IOP_SPU_CORE_EFFECT_LEFT), 0) << "it feeds the reverb";
}

// A positioned sound with reverb on carries an effect time; its effect voice used to be held for ever, so the instance
// never ended and fire-and-forget sounds leaked two voices each.
TEST_F(SoundVoicesTest, AOneShotWithAnEffectTimeEndsAndGivesBothVoicesBack)
{
    // The sample lasts 4800 / 48000 = 0.1 s, about 6 frames, so the limit of 20 leaves room for
    // the end to be reported. The play uses two voices, one dry and one for the effect, which
    // leaves 46 of 48.
    ChorlapRig rig;
    ASSERT_TRUE(rig.IsReady());
    Load(rig, 1, EncodeTestAdpcm(TestTone(440, 48000, 0x1000, 4800)), 48000, 1, 1);
    ASSERT_TRUE(rig.Batch().Append(SoundCommand::SetReverb, SetReverbPayload{5, 50, 0, 0}));
    ASSERT_TRUE(rig.Batch().Append(SoundCommand::PlaySample, Play(1, 9, 0, 300)));
    SoundReply reply = rig.Flush();
    EXPECT_EQ(reply.GetFreeVoicesCore0() + reply.GetFreeVoicesCore1(), 46);
    EXPECT_GT(FramesUntilStopped(rig, 9, 20), 0) << "the instance ends with its sample";
    // The voices are counted one frame after the stop was reported, and by then both cores must
    // have all 24 back.
    rig.Advance(kFrameMicroseconds);
    reply = rig.Flush();
    EXPECT_EQ(reply.GetFreeVoicesCore0(), 24);
    EXPECT_EQ(reply.GetFreeVoicesCore1(), 24);
}

// The sample lasts a full second and the stop comes after one frame, so its data is far from
// finished when it is freed two frames in.
TEST_F(SoundVoicesTest, AStoppedVoiceIsAtRestWhileTheHardwareStillRunsThroughItsSample)
{
    // The end of a level: its sounds are stopped, then in the next batch their samples freed, while the keyed-off
    // voices are still on their way through the data.
    ChorlapRig rig;
    ASSERT_TRUE(rig.IsReady());
    Load(rig, 4, EncodeTestAdpcm(TestTone(440, 48000, 0x1000, 48000)), 48000);
    ASSERT_TRUE(rig.Batch().Append(SoundCommand::PlaySample, Play(4, 1, 1)));
    rig.Flush();
    rig.Advance(kFrameMicroseconds);
    ASSERT_TRUE(rig.Batch().Append(SoundCommand::StopInstance, HandlePayload{1}));
    rig.Flush();
    rig.Advance(kFrameMicroseconds);
    rig.TakeConsole();
    ASSERT_TRUE(rig.Batch().Append(SoundCommand::FreeSample, HandlePayload{4}));
    SoundReply reply = rig.Flush();
    // An empty console is the point here: no warning about playing instances may appear, as the
    // stopped voice no longer counts as playing.
    EXPECT_EQ(rig.TakeConsole(), "");
    ASSERT_EQ(reply.CountResourceEvents(), 1u);
    EXPECT_EQ(reply.GetResourceEvent(0).type, kResourceReleased);
    EXPECT_EQ(reply.GetFreeVoicesCore0() + reply.GetFreeVoicesCore1(), 48) << "the stopped voice can be taken again";
}

// Counterpart to the test above: the instance was not stopped, so the free prints a warning. It
// goes through all the same, and the resource is released in the same reply.
TEST_F(SoundVoicesTest, FreeingAPlayingSampleOnlyWarnsAndReleasesIt)
{
    ChorlapRig rig;
    ASSERT_TRUE(rig.IsReady());
    Load(rig, 4, EncodeTestAdpcm(TestTone(440, 48000, 0x1000, 2800)), 48000);
    ASSERT_TRUE(rig.Batch().Append(SoundCommand::PlaySample, Play(4, 1, 1)));
    rig.Flush();
    rig.Advance(kFrameMicroseconds);
    rig.TakeConsole();
    ASSERT_TRUE(rig.Batch().Append(SoundCommand::FreeSample, HandlePayload{4}));
    SoundReply reply = rig.Flush();
    EXPECT_EQ(rig.TakeConsole(), "gPS2FreeSample:4 Warning: Resource still has playing instances!!!\n");
    ASSERT_EQ(reply.CountResourceEvents(), 1u);
    EXPECT_EQ(reply.GetResourceEvent(0).type, kResourceReleased);
    EXPECT_EQ(reply.GetLargestFreeSound(), 2027376u);
    // A play of the freed resource is refused and reported stopped.
    ASSERT_TRUE(rig.Batch().Append(SoundCommand::PlaySample, Play(4, 2)));
    reply = rig.Flush();
    // Only instance 2 is listed, so the refused play does not bring a stop for instance 1, whose
    // sample was freed.
    EXPECT_EQ(InstanceEvents(reply, kInstanceStopped), "2");
}
