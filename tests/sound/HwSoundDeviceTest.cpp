/*
 * Drives the sound device through its calls and checks its answers together with what reaches the
 * driver module. Most requests are queued in a batch that goes out with a frame or a Flush, and
 * the driver's events come back in later frames, so the tests step time with Frames before looking
 * at results. Calls() records the traffic and BatchCommands() takes the batches apart; tests clear
 * the record after their set-up so that they see just the step they are about. One test puts a
 * small fake driver in place of the real one to force a version mismatch.
 */
#include "sound/HwSoundDevice.h"

#include "base/containers/String.h"
#include "base/system/Heap.h"
#include "host/adapters/HostFolderDevice.h"
#include "host/spu2/SpuWavFile.h"
#include "tests/sound/SoundDeviceFixture.h"
#include "tests/support/AudioAnalysis.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

using namespace SoundProtocol;

namespace
{
constexpr float kPi = std::numbers::pi_v<float>;

using HwSoundDeviceTest = SoundDeviceFixture;

TEST_F(HwSoundDeviceTest, StartUpSendsAnEmptyBatchTheVersionCallAndTwoBatches)
{
    ASSERT_TRUE(GetSoundDevice().Initialize());
    // 0x600 carries a batch and 0x110 asks for the version, so one batch goes out before the
    // version is known and two after it.
    EXPECT_EQ(CallNumbers(), (std::vector<uint32_t>{0x600, 0x110, 0x600, 0x600}));
    EXPECT_TRUE(GetSoundDevice().IsInitialised());
    // A second Initialize is answered at once.
    ASSERT_TRUE(GetSoundDevice().Initialize());
    EXPECT_EQ(Calls().size(), 4u);
}

TEST_F(HwSoundDeviceTest, ShutdownKeepsTheModuleAndALaterInitializeGoesStraightToTheVersionCall)
{
    HwSoundDevice& device = GetSoundDevice();
    ASSERT_TRUE(device.Initialize());
    device.Shutdown();
    EXPECT_FALSE(device.IsInitialised());
    // Drops the traffic of the first start-up and the shutdown, leaving the second start-up to be
    // compared alone.
    Calls().clear();
    ASSERT_TRUE(device.Initialize());
    // The leading empty batch of a first start is missing here, because the module stayed loaded.
    EXPECT_EQ(CallNumbers(), (std::vector<uint32_t>{0x110, 0x600, 0x600}));
}

TEST_F(HwSoundDeviceTest, ResourceHandlesRunOutAt2047AndInstanceHandlesAt1023)
{
    HwSoundDevice& device = GetSoundDevice();
    ASSERT_TRUE(device.Initialize());
    // Handles start at 1, since 0 is the answer for failure. That leaves one usable handle fewer
    // than the count.
    for (uint32_t i = 1; i < kResourceCount; ++i)
    {
        ASSERT_EQ(device.CreateSampleResource(), i);
    }
    EXPECT_EQ(device.CreateSampleResource(), 0u);
    // Streams draw on the same handles as samples, so this fails as well once the samples have
    // used them up.
    EXPECT_EQ(device.CreateStreamResource(String("mem:none"), false), 0u);
    for (uint32_t i = 1; i < kInstanceCount; ++i)
    {
        // Instances can be made of a sample that has no data loaded yet.
        ASSERT_EQ(device.CreateInstance(1), i);
    }
    EXPECT_EQ(device.CreateInstance(1), 0u);
    // A freed record that was never loaded is free at once, and the lowest free handle is handed out next.
    device.FreeSound(5);
    EXPECT_EQ(device.CreateSampleResource(), 5u);
}

TEST_F(HwSoundDeviceTest, ALoadedSampleStaysReservedAfterFreeSoundUntilTheModuleReleasesIt)
{
    HwSoundDevice& device = GetSoundDevice();
    ASSERT_TRUE(device.Initialize());
    uint32_t handle = LoadSample(Tone(2800));
    ASSERT_EQ(handle, 1u);
    EXPECT_GT(device.GetMemorySize(handle), 0u);
    device.FreeSound(handle);
    // Until the release event the handle is not reused.
    EXPECT_EQ(device.CreateSampleResource(), 2u);
    // Gives the free time to reach the driver and its release event time to come back.
    Frames(3);
    EXPECT_FALSE(device.IsReady(handle));
    EXPECT_EQ(device.GetMemorySize(handle), 0u);
    EXPECT_EQ(device.CreateSampleResource(), 1u);
}

// The driver may finish a load in the frame the program frees its handle: the ready event of the old load must not find
// a new sound under the same handle, marking it ready before its own data has reached the driver.
TEST_F(HwSoundDeviceTest, AHandleFreedWhileItsLoadIsUnderWayIsNotReusedBeforeTheDriverReleasesIt)
{
    HwSoundDevice& device = GetSoundDevice();
    ASSERT_TRUE(device.Initialize());
    std::vector<uint8_t> file = Tone(2800);
    // Two loads are under way in this test, and each gets a transfer buffer of its own.
    void* first = device.AllocTransferMemory(uint32_t(file.size()), true);
    void* second = device.AllocTransferMemory(uint32_t(file.size()), true);
    ASSERT_TRUE(first && second);
    std::memcpy(first, file.data(), file.size());
    std::memcpy(second, file.data(), file.size());
    uint32_t handle = device.CreateSampleResource();
    ASSERT_TRUE(device.LoadSound(handle, first, uint32_t(file.size()), true, false));
    // Sends the load without running a frame of the device. Time then passes for the driver alone,
    // so its ready event is waiting but not yet processed when the handle is freed.
    device.Flush();
    // The driver has the sample in sound memory; its ready event waits for the next frame.
    Advance(5 * kFrameMicroseconds);
    ASSERT_FALSE(device.IsLoadFinished(handle));
    device.FreeSound(handle);
    uint32_t next = device.CreateSampleResource();
    // With the old load unresolved, the device must hand out a different handle even though the
    // first was freed.
    EXPECT_NE(next, handle);
    ASSERT_TRUE(device.LoadSound(next, second, uint32_t(file.size()), true, false));
    device.Flush();
    EXPECT_FALSE(device.IsLoadFinished(next)) << "the new load has only just been sent";
    Frames(3);
    // The late ready event of the first load must not have touched the new sound, which becomes
    // ready through its own.
    EXPECT_TRUE(device.IsReady(next));
    EXPECT_FALSE(device.IsReady(handle));
    EXPECT_EQ(device.CreateSampleResource(), handle) << "the released handle is free again";
    // The buffers were allocated here and are released here, after the frames in which both loads
    // finished.
    Heap::Free(first);
    Heap::Free(second);
}

// A free that finds the batch half full sends nothing, and the driver keeps the sound's memory: that is said.
TEST_F(HwSoundDeviceTest, AFreeThatDoesNotFitTheBatchIsReported)
{
    SystemReportCapture reports;
    HwSoundDevice& device = GetSoundDevice();
    ASSERT_TRUE(device.Initialize());
    uint32_t handle = LoadSample(Tone(2800));
    // A sample of just 16 data bytes, so the batch is filled in small steps and little room is
    // left when a load no longer fits.
    std::vector<uint8_t> tiny = SampleFile(std::vector<uint8_t>(16, 0), 48000);
    auto* data = static_cast<uint8_t*>(device.AllocTransferMemory(uint32_t(tiny.size()), true));
    ASSERT_NE(data, nullptr);
    std::memcpy(data, tiny.data(), tiny.size());
    uint32_t filler = device.CreateSampleResource();
    // The loop has no body: it queues loads of the same data until LoadSound refuses one for lack
    // of room.
    while (device.LoadSound(filler, data, uint32_t(tiny.size()), true, false))
    {
    }
    // A load that finds no room says so by its return value and makes no report, so the report
    // expected below can only come from FreeSound.
    EXPECT_TRUE(SystemReportCapture::Reports().empty());
    device.FreeSound(handle);
    EXPECT_TRUE(SystemReportCapture::Contains("No room in the batch to free sound " + std::to_string(handle)))
        << testing::PrintToString(SystemReportCapture::Reports());
    // The queued loads all name this one buffer, so frames run before it is freed.
    Frames(3);
    Heap::Free(data);
}

TEST_F(HwSoundDeviceTest, AFileThatIsNotASampleIsRefusedWithAReport)
{
    HwSoundDevice& device = GetSoundDevice();
    ASSERT_TRUE(device.Initialize());
    std::vector<uint8_t> file = Tone(280);
    struct Case
    {
        const char* mName;
        uint32_t mOffset;
        uint32_t mValue;
        uint32_t mSize;
    };
    // Each case overwrites one header word of a valid file. The last one writes the true data
    // length, so that the given size of 40 is what is wrong.
    const Case cases[] = {
        {"wrong magic", 0, 0x12345678, uint32_t(file.size())},
        {"wrong version", 4, 32, uint32_t(file.size())},
        {"data beyond the file", 12, 0x100000, uint32_t(file.size())},
        {"shorter than the header", 12, uint32_t(file.size() - kSampleHeaderBytes), 40},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        uint32_t handle = device.CreateSampleResource();
        auto* data = static_cast<uint8_t*>(device.AllocTransferMemory(uint32_t(file.size()), true));
        ASSERT_NE(data, nullptr);
        std::memcpy(data, file.data(), file.size());
        Put32(data, c.mOffset, c.mValue);
        EXPECT_FALSE(device.IsLoadable(handle, data, c.mSize));
        EXPECT_FALSE(device.LoadSound(handle, data, c.mSize, true, false));
        // A refused load counts as finished, so a caller that waits for the end of loading doesn't
        // wait for ever.
        EXPECT_TRUE(device.IsLoadFinished(handle));
        Heap::Free(data);
    }
    // After the refusals a frame must find the batch empty: nothing of the bad files was queued.
    Calls().clear();
    Frames(1);
    EXPECT_TRUE(BatchCommands().empty());
}

TEST_F(HwSoundDeviceTest, PitchWordsFollowTheRateFactor)
{
    struct Case
    {
        float mPitch;
        uint32_t mWord;
    };
    // The word is the factor times 4096 with its sign dropped, so -2 gives 8192. Zero and 1e-5,
    // which would come to 0.04, are raised to 1, and very large factors stop at 524287 * 4096,
    // which still fits in 31 bits.
    const Case cases[] = {
        {1.0f, 4096}, {0.5f, 2048}, {-2.0f, 8192}, {0.0f, 1}, {1e-5f, 1}, {1e9f, 524287u * 4096u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mPitch);
        EXPECT_EQ(SoundPitchWord(c.mPitch), c.mWord);
    }
}

TEST_F(HwSoundDeviceTest, VolumePairsFollowThePanLaw)
{
    struct Case
    {
        const char* mName;
        float mVolume;
        float mPan;
        float mWet;
        int32_t mReverb;
        int32_t mLeft;
        int32_t mRight;
        int32_t mWetLeft;
        int32_t mWetRight;
    };
    // An equal-power centre: the sine of 45 degrees times 16383, cut to 11584. The cases agree
    // with left as the sine and right as the cosine of pi / 4 + pan / 2, which makes the right
    // side negative behind the listener.
    const int32_t half = int32_t(std::sin(kPi / 4) * 16383.0f);
    const Case cases[] = {
        {"centred marker", 1.0f, kSoundPanCentred, 0.0f, 0, 16383, 16383, 0, 0},
        {"ahead", 1.0f, 0.0f, 0.0f, 0, half, half, 0, 0},
        {"left", 1.0f, kPi / 2, 0.0f, 0, 16383, 0, 0, 0},
        {"behind: inverted right", 1.0f, kPi, 0.0f, 0, half, -half, 0, 0},
        {"wet share with reverb", 1.0f, kSoundPanCentred, 0.25f, 1, 12287, 12287, 4095, 4095},
    };
    // In the reverb case a wet share of 0.25 splits the full volume: 0.75 * 16383 is cut to 12287
    // for the dry pair and 0.25 * 16383 to 4095 for the wet one.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        uint32_t dry = 0;
        uint32_t wet = 0;
        SoundVolumePairs(c.mVolume, c.mPan, c.mWet, c.mReverb, dry, wet);
        EXPECT_EQ(dry, VolumePair(c.mLeft, c.mRight));
        EXPECT_EQ(wet, VolumePair(c.mWetLeft, c.mWetRight));
        EXPECT_EQ(dry & ~kVolumePairMask, 0u);
    }
    // A negative amplitude is a 15-bit two's-complement half.
    uint32_t dry = 0;
    uint32_t wet = 0;
    SoundVolumePairs(1.0f, kPi, 0.0f, 0, dry, wet);
    // The right channel sits in the upper half of the pair. For -11584 the 15-bit form is 32768 -
    // 11584 = 21184.
    EXPECT_EQ(dry >> 16, uint32_t(-half) & kVolumeHalfMask);
    // Half of 16383 is 8191.5 and is cut, not rounded.
    EXPECT_EQ(SoundChannelPair(0.5f), VolumePair(8191, 8191));
}

TEST_F(HwSoundDeviceTest, TheFifthMonoStreamAndTheSecondStereoStreamFindNoTransferBuffer)
{
    HwSoundDevice& device = GetSoundDevice();
    ASSERT_TRUE(device.Initialize());
    std::vector<uint32_t> voices;
    for (int i = 0; i < 5; ++i)
    {
        uint32_t sound = LoadStream("mono" + std::to_string(i), false);
        voices.push_back(device.CreateInstance(sound));
        // Creating an instance succeeds for the fifth stream too; the transfer buffer is claimed
        // in Play, and that is where it runs out.
        ASSERT_NE(voices.back(), 0u);
    }
    uint32_t stereoA = device.CreateInstance(LoadStream("eightA", true));
    uint32_t stereoB = device.CreateInstance(LoadStream("eightB", true));
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(device.Play(voices[size_t(i)], 0, false, 0, 1.0f, 1.0f, 0.0f, 0.0f)) << i;
    }
    EXPECT_FALSE(device.Play(voices[4], 0, false, 0, 1.0f, 1.0f, 0.0f, 0.0f));
    // This stream plays although the four mono slots are taken, because it uses a separate region
    // that holds one such stream.
    EXPECT_TRUE(device.Play(stereoA, 0, false, 0, 1.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_FALSE(device.Play(stereoB, 0, false, 0, 1.0f, 1.0f, 0.0f, 0.0f));
    Calls().clear();
    Frames(1);
    std::vector<uint32_t> buffers;
    for (const auto& [word, payload] : BatchCommands())
    {
        if (word == uint32_t(SoundCommand::StartStream))
        {
            StartStreamPayload start = StartStreamPayload::Read(payload.data());
            buffers.push_back(start.bufferSize);
        }
    }
    // The commands arrive in the order of the successful Play calls, and the two refused ones left
    // nothing in the batch.
    EXPECT_EQ(buffers,
              (std::vector<uint32_t>{HwSoundDevice::kSlotBytes, HwSoundDevice::kSlotBytes, HwSoundDevice::kSlotBytes,
                                     HwSoundDevice::kSlotBytes, HwSoundDevice::kStereoRegionBytes}));
}

TEST_F(HwSoundDeviceTest, EightChannelVolumesReachTheModuleAsOneStreamParameterCommand)
{
    HwSoundDevice& device = GetSoundDevice();
    ASSERT_TRUE(device.Initialize());
    uint32_t voice = device.CreateInstance(LoadStream("eight", true));
    ASSERT_TRUE(device.Play(voice, 0, true, 0, 1.0f, 1.0f, 0.0f, 0.0f));
    for (uint32_t c = 0; c < 8; ++c)
    {
        // A different level for each channel, so that two swapped channels would be noticed in the
        // payload.
        device.SetChannelVolume(voice, c, 0.125f * float(c));
        EXPECT_FLOAT_EQ(device.GetChannelVolume(voice, c), 0.125f * float(c));
    }
    // Channel 8 is out of range and answers -1, a value that no real volume has here.
    EXPECT_FLOAT_EQ(device.GetChannelVolume(voice, 8), -1.0f);
    ASSERT_TRUE(device.SetVoiceParameters(voice, false, 1.0f, 1.0f, 0.0f, 0.0f));
    // Nothing changed since: nothing more is sent.
    ASSERT_TRUE(device.SetVoiceParameters(voice, true, 1.0f, 1.0f, 0.0f, 0.0f));
    Calls().clear();
    Frames(1);
    int commands = 0;
    for (const auto& [word, payload] : BatchCommands())
    {
        if (word != uint32_t(SoundCommand::SetStreamParams))
        {
            continue;
        }
        ++commands;
        // The payload starts with the voice, followed by one word per channel at offsets 4 to 32.
        // The wet level and the pitch come after these, at 36 and 40.
        EXPECT_EQ(Get32(payload.data(), 0), voice);
        for (uint32_t c = 0; c < 8; ++c)
        {
            EXPECT_EQ(Get32(payload.data(), 4 + 4 * c), SoundChannelPair(0.125f * float(c))) << c;
        }
        EXPECT_EQ(Get32(payload.data(), 36), 0u);
        EXPECT_EQ(Get32(payload.data(), 40), kPitchOne);
    }
    // Eight volume changes and two parameter calls come down to a single command.
    EXPECT_EQ(commands, 1);
}

TEST_F(HwSoundDeviceTest, AStopThatDoesNotFitTheBatchGoesOutAsItsOwnCall)
{
    HwSoundDevice& device = GetSoundDevice();
    ASSERT_TRUE(device.Initialize());
    uint32_t sound = LoadSample(Tone(28000));
    uint32_t voice = device.CreateInstance(sound);
    ASSERT_TRUE(device.Play(voice, 0, true, 0, 1.0f, 1.0f, 0.0f, 0.0f));
    // The start must have reached the driver first, because a stop in the same frame takes another
    // path.
    Frames(2);
    ASSERT_TRUE(device.IsPlaying(voice));
    // Parameter updates stop at their limit; loads of a tiny sample then fill the rest of the batch half.
    int updates = 0;
    // The bound of 10000 ends the loop if the device stops enforcing its own limit; the check
    // below then fails instead of the test hanging.
    while (device.SetVoiceParameters(voice, true, 1.0f, 0.5f, 0.0f, 0.0f) && updates < 10000)
    {
        ++updates;
    }
    EXPECT_EQ(updates, HwSoundDevice::kMaxParameterUpdates);
    std::vector<uint8_t> tiny = SampleFile(std::vector<uint8_t>(16, 0), 48000);
    auto* data = static_cast<uint8_t*>(device.AllocTransferMemory(uint32_t(tiny.size()), true));
    ASSERT_NE(data, nullptr);
    std::memcpy(data, tiny.data(), tiny.size());
    uint32_t filler = device.CreateSampleResource();
    // Uses up the space that the parameter updates left, as they stop at a count and not when the
    // batch is full.
    while (device.LoadSound(filler, data, uint32_t(tiny.size()), true, false))
    {
    }
    Calls().clear();
    EXPECT_TRUE(device.StopVoice(voice));
    // The call shows up without a frame in between: StopVoice made it directly, as 0x550, instead
    // of queueing it.
    ASSERT_EQ(CallNumbers(), (std::vector<uint32_t>{0x550}));
    EXPECT_EQ(Get32(Calls()[0].mSent.data(), 0), voice);
    Frames(3);
    Heap::Free(data);
    EXPECT_FALSE(device.IsPlaying(voice));
    // The record is free again.
    EXPECT_EQ(device.CreateInstance(sound), voice);
}

TEST_F(HwSoundDeviceTest, ALoopingSoundStoppedInTheFrameItStartedStillStops)
{
    HwSoundDevice& device = GetSoundDevice();
    ASSERT_TRUE(device.Initialize());
    uint32_t sound = LoadSample(Tone(2800));
    uint32_t voice = device.CreateInstance(sound);
    ASSERT_TRUE(device.Play(voice, 0, true, 0, 1.0f, 1.0f, 0.0f, 0.0f));
    // The start is still waiting in the batch at this point, so the driver knows nothing of the
    // voice yet.
    EXPECT_TRUE(device.StopVoice(voice));
    // The driver runs a batch's stops before its starts: the stop goes in the batch after the start.
    Calls().clear();
    // Two frames, so that the start goes out with the first batch and the stop with the one after
    // it.
    Frames(2);
    std::vector<uint32_t> words;
    for (const auto& [word, payload] : BatchCommands())
    {
        words.push_back(word);
    }
    // 0x530 is the start and 0x550 the stop; in the opposite order the loop would run on.
    EXPECT_EQ(words, (std::vector<uint32_t>{0x530, 0x550}));
    Frames(2);
    EXPECT_FALSE(device.IsPlaying(voice));
    // The play count has to fall again as well, or the sample would seem in use for good.
    EXPECT_EQ(device.GetPlayCount(sound), 0u);
    EXPECT_EQ(device.CreateInstance(sound), voice) << "the record is free again";
}

TEST_F(HwSoundDeviceTest, ASamplePlaysIntoTheOutputAndItsRecordsFreeThemselvesWhenItEnds)
{
    HostTemporaryFolder folder;
    // The output is chosen before Initialize, so the recording covers the whole life of the
    // device.
    std::string wav = StartWithWav(folder);
    HwSoundDevice& device = GetSoundDevice();
    ASSERT_TRUE(device.Initialize());
    // 4800 samples at 48 kHz last a tenth of a second, and the 15 frames below are enough for the
    // sound to end by itself.
    uint32_t sound = LoadSample(Tone(4800));
    uint32_t voice = device.CreateInstance(sound);
    ASSERT_TRUE(device.Play(voice, 0, false, 0, 1.0f, 1.0f, kSoundPanCentred, 0.0f));
    EXPECT_EQ(device.GetPlayCount(sound), 1u);
    Frames(15);
    EXPECT_FALSE(device.IsPlaying(voice));
    EXPECT_EQ(device.GetPlayCount(sound), 0u);
    EXPECT_EQ(device.GetPosition(voice), -1);
    // Not playing any more: the stop frees the record at once.
    EXPECT_FALSE(device.StopVoice(voice));
    // The output is stopped before the recording is read back.
    Stop();
    SpuWavData data;
    AudioChannel left = ReadLeft(wav, data);
    size_t onset = AudioOnset(left, 0, 200);
    size_t end = AudioEnd(left, 200);
    ASSERT_LT(onset, end);
    // The tolerance of 100 samples allows for the threshold of 200, which puts the measured edges
    // a little inside the tone.
    EXPECT_NEAR(double(end - onset), 4800, 100);
    // Measures 4000 samples from 200 past the onset, which keeps the window clear of both ends of
    // the tone, and looks for the 1000 Hz it was made with.
    EXPECT_GT(AudioToneAmplitude(left, onset + 200, 4000, 48000, 1000), 4000);
}
} // namespace

namespace
{
// A stand-in for the driver that answers every call with a version word of another build.
constexpr uint32_t kOtherVersion = 0x12345678;
// Set by FakeDriverStart before it creates the thread, since FakeServer is started with a null
// argument and has no other way to reach the kernel.
const IopKernel* sFakeKernel = nullptr;
uint8_t sFakeReceive[SoundProtocol::kBatchMaxBytes];
// Static, because FakeDispatch returns its address and the reply is read after that function has
// ended.
uint32_t sFakeReply[SoundProtocol::kReplyBytes / 4];

// Ignores the call number and the payload, so the first call that looks at a version gets the
// wrong one.
void* FakeDispatch(int, void*, int)
{
    std::memset(sFakeReply, 0, sizeof(sFakeReply));
    sFakeReply[0] = kOtherVersion;
    return sFakeReply;
}

void FakeServer(void*)
{
    int queue = sFakeKernel->RpcCreateQueue();
    // The loop is entered just when the registration succeeded; otherwise the thread function
    // returns at once.
    if (sFakeKernel->RpcRegisterServer(queue, kServerId, FakeDispatch, sFakeReceive, sizeof(sFakeReceive)) >= 0)
    {
        sFakeKernel->RpcLoop(queue);
    }
}

int FakeDriverStart(int, char**, const IopKernel* kernel)
{
    sFakeKernel = kernel;
    IopThreadParam param = {0x2000000, FakeServer, 40, 4096, "fake sound driver"};
    int thread = kernel->CreateThread(&param);
    // The module stays resident if its server thread exists and runs, as the thread's code and
    // buffers are needed after this function returns.
    return thread >= 0 && kernel->StartThread(thread, nullptr) >= 0 ? IOP_RESIDENT_END : IOP_NO_RESIDENT_END;
}

TEST_F(HwSoundDeviceTest, ADriverOfAnotherVersionEndsTheProgramWithTheVersionsInTheMessage)
{
    std::string style = testing::FLAGS_gtest_death_test_style;
    // In this style GoogleTest starts the test program anew for the child process instead of
    // continuing in a fork, which matters because other threads are running. The child repeats the
    // test from the top, including the set-up below.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    Stop();
    Start(HostSpuOutput::None, "");
    // The built-in module is replaced between IopStop and IopStart, so the restarted system finds
    // the fake under the name the device loads.
    IopStop();
    IopRegisterBuiltinModule("Chorlap", "", 0x0101, FakeDriverStart);
    IopStart(HostPtr);
    // The parentheses are escaped because the message is matched as a regular expression. The
    // versions are printed in hexadecimal, so 0x12345678 reads 12345678.
    EXPECT_EXIT((void)GetSoundDevice().Initialize(), testing::ExitedWithCode(1),
                "Error loading 'Chorlap.irx': Wrong version!!! \\(expected:22072004, got 12345678\\)");
    // The flag is global to the test program and has to be put back for other death tests.
    testing::FLAGS_gtest_death_test_style = style;
}
} // namespace

namespace
{
TEST_F(HwSoundDeviceTest, MovieAudioHoldsTwoVoicesAndItsRecordsFreeThemselvesAfterTheRelease)
{
    HwSoundDevice& device = GetSoundDevice();
    ASSERT_TRUE(device.Initialize());
    uint32_t address = 0;
    uint8_t voices[2] = {};
    bool ok = false;
    device.SetupMovieAudio(4096, address, voices, ok);
    EXPECT_TRUE(ok);
    EXPECT_NE(address, 0u);
    EXPECT_NE(voices[0], voices[1]);
    // On a fresh device the movie takes the lowest handles, so 1 is both its resource and its
    // instance.
    EXPECT_TRUE(device.IsReady(1));
    EXPECT_TRUE(device.IsPlaying(1));
    device.ReleaseMovieAudio();
    // The records are still held when ReleaseMovieAudio returns and become free in the frames that
    // follow.
    Frames(3);
    EXPECT_FALSE(device.IsPlaying(1));
    EXPECT_EQ(device.CreateSampleResource(), 1u) << "the records are free again";
    EXPECT_EQ(device.CreateInstance(1), 1u);
}

TEST_F(HwSoundDeviceTest, ReverbAndModulationGoOutWithTheNextFrameAndFlangeSetsTheWetLevels)
{
    HwSoundDevice& device = GetSoundDevice();
    ASSERT_TRUE(device.Initialize());
    device.SetReverb(5, 3, 4, 0.5f);
    device.SetModulation(1.5f, 0.25f);
    int32_t type = 0;
    float depth = 0.0f;
    uint32_t delay = 0;
    uint32_t feedback = 0;
    // The getter answers before anything was sent, so it reads the device's own copy. Its order
    // differs from the setter's: depth comes second here and last there.
    device.GetReverb(type, depth, delay, feedback);
    EXPECT_EQ(type, 5);
    EXPECT_FLOAT_EQ(depth, 0.5f);
    EXPECT_EQ(delay, 3u);
    EXPECT_EQ(feedback, 4u);
    Calls().clear();
    // Two frames, so a command that was wrongly repeated in the second would raise the count to
    // three.
    Frames(2);
    auto commands = BatchCommands();
    ASSERT_EQ(commands.size(), 2u) << "sent once";
    EXPECT_EQ(commands[0].first, uint32_t(SoundCommand::SetReverb));
    SetReverbPayload reverb = SetReverbPayload::Read(commands[0].second.data());
    // The depth travels as a percentage, 0.5 becoming 50, and the modulation rate below in steps
    // of 1/256, so that 1.5 becomes 384.
    EXPECT_EQ(reverb.percent, 50);
    EXPECT_EQ(commands[1].first, uint32_t(SoundCommand::SetModulation));
    EXPECT_EQ(SetModulationPayload::Read(commands[1].second.data()).rate, 384);
    EXPECT_EQ(device.mWetMode, SoundDeviceBase::kWet3DByDistance);
    device.SetReverb(10, 0, 0, 1.0f);
    // Type 10, the flange, switches both kinds of sound to a fixed wet level of 0.5, even though
    // the depth given is 1. Type 5 before it kept the level tied to distance.
    EXPECT_EQ(device.mWetMode, SoundDeviceBase::kWet2DFixed | SoundDeviceBase::kWet3DFixed);
    EXPECT_EQ(device.mWetLevel2D, 0.5f);
    EXPECT_EQ(device.mWetLevel3D, 0.5f);
}

TEST_F(HwSoundDeviceTest, ReverbTypeNamesReadAndWriteExactly)
{
    // The position in this table is the type number, so the order must not change.
    const char* const names[] = {"None",  "Room", "StudioA", "StudioB", "StudioC", "Hall",
                                 "Space", "Echo", "Delay",   "Pipe",    "Flange"};
    for (int32_t type = 0; type <= 10; ++type)
    {
        SCOPED_TRACE(type);
        String text;
        ASSERT_TRUE(ReverbTypeToName(type, text));
        EXPECT_STREQ(text.GetText(), names[type]);
        // Starts at -1, which is no type, so that a conversion that writes nothing is noticed.
        int32_t back = -1;
        EXPECT_TRUE(ReverbTypeFromName(text, back));
        EXPECT_EQ(back, type);
    }
    String unchanged("kept");
    EXPECT_FALSE(ReverbTypeToName(11, unchanged));
    EXPECT_STREQ(unchanged.GetText(), "kept");
    int32_t type = 3;
    // A name with the wrong case still returns true but gives type 0, the same as "None". Callers
    // can't tell an unknown name from the return value.
    EXPECT_TRUE(ReverbTypeFromName(String("hall"), type));
    EXPECT_EQ(type, 0) << "compared exactly";
}

TEST_F(HwSoundDeviceTest, PrebufferingAStreamAsksForItsBufferAndReleasesIt)
{
    HwSoundDevice& device = GetSoundDevice();
    ASSERT_TRUE(device.Initialize());
    uint32_t mono = LoadStream("mono", false);
    uint32_t eight = LoadStream("eight", true);
    EXPECT_TRUE(device.PrebufferStream(mono, true, false));
    EXPECT_TRUE(device.PrebufferStream(eight, true, false));
    Calls().clear();
    // The requests go out in this frame and the release in the next, so the three commands come in
    // a known order.
    Frames(1);
    EXPECT_TRUE(device.PrebufferStream(mono, false, false));
    Frames(1);
    std::vector<PrebufferPayload> sent;
    for (const auto& [word, payload] : BatchCommands())
    {
        if (word == uint32_t(SoundCommand::PrebufferStream))
        {
            sent.push_back(PrebufferPayload::Read(payload.data()));
        }
    }
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].resource, mono);
    EXPECT_EQ(sent[0].size, 0x20000u);
    EXPECT_NE(sent[0].file, 0u);
    EXPECT_EQ(sent[0].offset % kStreamHeaderBytes, 0u);
    // The eight-channel stream asks for twice the buffer of the mono one.
    EXPECT_EQ(sent[1].size, 0x40000u);
    EXPECT_EQ(sent[2].resource, mono);
    // A release is the same command with a size and a file of zero.
    EXPECT_EQ(sent[2].size, 0u);
    EXPECT_EQ(sent[2].file, 0u);
    // Handle 0 names no sound and is refused.
    EXPECT_FALSE(device.PrebufferStream(0, true, false));
}
} // namespace

namespace
{
TEST_F(HwSoundDeviceTest, AStreamWhoseFileIsMissingPlaysNothingAndLeavesNoRecordBehind)
{
    HwSoundDevice& device = GetSoundDevice();
    ASSERT_TRUE(device.Initialize());
    uint32_t sound = LoadStream("gone", false);
    // The failure is set after LoadStream and still takes effect, because the stream's file is
    // opened when an instance is created.
    mFiles->FailOperation("OpenNonBlocking", FileResult::CantOpen);
    uint32_t voice = device.CreateInstance(sound);
    EXPECT_EQ(voice, 0u);
    mFiles->ClearFailures();
    // The next try opens it.
    voice = device.CreateInstance(sound);
    ASSERT_NE(voice, 0u);
    EXPECT_TRUE(device.Play(voice, 0, false, 0, 1.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(device.IsPlaying(voice));
}
} // namespace
