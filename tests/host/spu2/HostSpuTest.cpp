#include "host/spu2/HostSpu.h"

#include "host/adapters/HostFolderDevice.h"
#include "host/spu2/SpuWavFile.h"
#include "tests/host/spu2/SpuTestSupport.h"
#include "tests/support/AudioAnalysis.h"
#include "tests/support/HostReportCapture.h"
#include "tests/support/IopTestSupport.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace
{
constexpr uint32_t kData = 0x10000;
constexpr uint64_t kCyclesPerFrame = kHostCyclesPerMs / 48;

// Moves virtual time on by whole milliseconds, a delivery point per millisecond.
void RunMilliseconds(int milliseconds)
{
    for (int i = 0; i < milliseconds; ++i)
    {
        HostAdvanceCycles(kHostCyclesPerMs - kHostPollCycles);
        HostPoll();
    }
}

// A 1 kHz sine at 48 kHz as ADPCM, 48 blocks that hold 28 whole periods and loop back to their start.
std::vector<uint8_t> ToneBlocks(int amplitude)
{
    constexpr int kBlocks = 48;
    std::vector<uint8_t> bytes(kBlocks * 16, 0);
    for (int b = 0; b < kBlocks; ++b)
    {
        uint8_t* block = &bytes[size_t(b) * 16];
        // Shift 0: each sample is its nibble x 4096.
        block[1] = b == 0             ? IOP_SPU_BLOCK_LOOP_START
                   : b == kBlocks - 1 ? IOP_SPU_BLOCK_LOOP_END | IOP_SPU_BLOCK_REPEAT
                                      : 0;
        for (int i = 0; i < 28; ++i)
        {
            int n = b * 28 + i;
            int nibble = int(std::lround(amplitude * std::sin(2 * M_PI * n / 48.0)));
            block[2 + i / 2] |= uint8_t((nibble & 0xF) << ((i & 1) * 4));
        }
    }
    return bytes;
}

class HostSpuTest : public IopTest
{
protected:
    void TearDown() override
    {
        HostSpuStop();
        IopTest::TearDown();
    }

    // Writes bytes into sound memory through the kernel: I/O processor memory, then a DMA transfer.
    void Load(uint32_t address, const std::vector<uint8_t>& bytes)
    {
        void* buffer = mKernel->AllocSysMemory(0, uint32_t(bytes.size()), nullptr);
        ASSERT_NE(buffer, nullptr);
        std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t*>(buffer));
        ASSERT_EQ(mKernel->SpuTransfer(0, buffer, address, uint32_t(bytes.size())), 0);
        mKernel->FreeSysMemory(buffer);
        RunMilliseconds(1);
    }

    // The sound module's routing and a voice of core 1 playing from kData, all through the kernel.
    void PlayTone()
    {
        const IopKernel& k = *mKernel;
        SpuBlock silent = SilentBlock();
        Load(IOP_SPU_REST_ADDRESS, std::vector<uint8_t>(silent.begin(), silent.end()));
        Load(kData, ToneBlocks(7));
        k.SpuSetCore(1, IOP_SPU_CORE_MASTER_VOLUME_LEFT, 0x3FFF);
        k.SpuSetCore(1, IOP_SPU_CORE_MASTER_VOLUME_RIGHT, 0x3FFF);
        k.SpuSetCore(1, IOP_SPU_CORE_MIXER, 0xFFCC);
        k.SpuSetCore(1, IOP_SPU_CORE_DRY_LEFT, 1);
        k.SpuSetCore(1, IOP_SPU_CORE_DRY_RIGHT, 1);
        k.SpuSetVoice(1, 0, IOP_SPU_VOICE_START, kData);
        k.SpuSetVoice(1, 0, IOP_SPU_VOICE_LOOP, kData);
        k.SpuSetVoice(1, 0, IOP_SPU_VOICE_PITCH, 0x1000);
        k.SpuSetVoice(1, 0, IOP_SPU_VOICE_VOLUME_LEFT, 0x3FFF);
        k.SpuSetVoice(1, 0, IOP_SPU_VOICE_VOLUME_RIGHT, 0x1000);
        k.SpuSetCore(1, IOP_SPU_CORE_KEY_ON, 1);
    }
};

HostSpuSettings WavSettings(const std::string& path)
{
    HostSpuSettings settings;
    settings.mOutput = HostSpuOutput::Wav;
    settings.mWavPath = path;
    return settings;
}
} // namespace

TEST_F(HostSpuTest, TheKernelsSoundCallsAnswerNotFoundWithoutTheProcessor)
{
    EXPECT_EQ(mKernel->SpuInit(), IOP_ERROR_NOT_FOUND);
    EXPECT_EQ(mKernel->SpuGetCore(0, IOP_SPU_CORE_END), IOP_ERROR_NOT_FOUND);
    ASSERT_TRUE(HostSpuStart(HostSpuSettings{}));
    EXPECT_EQ(mKernel->SpuInit(), 0);
    EXPECT_EQ(mKernel->SpuGetCore(0, IOP_SPU_CORE_END), 0xFFFFFF);
    HostSpuStop();
    EXPECT_EQ(mKernel->SpuSetVoice(0, 0, IOP_SPU_VOICE_PITCH, 1), IOP_ERROR_NOT_FOUND);
}

TEST_F(HostSpuTest, TheMixFollowsTheIopClockFrameForFrame)
{
    ASSERT_TRUE(HostSpuStart(HostSpuSettings{}));
    uint64_t before = HostSpuGetFramesMixed();
    RunMilliseconds(1000);
    EXPECT_EQ(HostSpuGetFramesMixed() - before, 48000u);
    // Nothing is mixed while the clock stands, however often it is asked.
    for (int i = 0; i < 10; ++i)
    {
        HostSpuCatchUp();
    }
    EXPECT_EQ(HostSpuGetFramesMixed() - before, 48000u);
}

TEST_F(HostSpuTest, RegisterReadsSeeTheVoicesWhereTheClockHasMovedThem)
{
    ASSERT_TRUE(HostSpuStart(HostSpuSettings{}));
    PlayTone();
    EXPECT_EQ(mKernel->SpuGetVoice(1, 0, IOP_SPU_VOICE_CURRENT), int(kData));
    EXPECT_EQ(mKernel->SpuGetCore(1, IOP_SPU_CORE_END) & 1, 0);
    // One millisecond is 48 frames: the voice plays its second block.
    RunMilliseconds(1);
    EXPECT_EQ(mKernel->SpuGetVoice(1, 0, IOP_SPU_VOICE_CURRENT), int(kData + 16));
    // 48 blocks take 28 ms; after 30 ms it has looped back into its second lap.
    RunMilliseconds(29);
    EXPECT_EQ(mKernel->SpuGetVoice(1, 0, IOP_SPU_VOICE_CURRENT), int(kData + 16 * 3));
    EXPECT_EQ(mKernel->SpuGetCore(1, IOP_SPU_CORE_END) & 1, 1);
}

namespace
{
struct TransferWatch
{
    void* mBuffer = nullptr;
    int mStarted = 1;
    int mBusyAtOnce = 0;
    int mWaited = 1;
    int mAfter = 1;
    uint64_t mStart = 0;
    uint64_t mEnd = 0;
};

void TransferAndWait(void* argument)
{
    auto* watch = static_cast<TransferWatch*>(argument);
    const IopKernel* k = IopGetKernel();
    watch->mStart = k->GetSystemTime();
    watch->mStarted = k->SpuTransfer(1, watch->mBuffer, 0x40000, 4096);
    watch->mBusyAtOnce = k->SpuTransferStatus(1, 0);
    watch->mWaited = k->SpuTransferStatus(1, 1);
    watch->mEnd = k->GetSystemTime();
    watch->mAfter = k->SpuTransferStatus(1, 0);
}
} // namespace

TEST_F(HostSpuTest, AThreadWaitingForATransferSleepsForItsTimeOnTheIopClock)
{
    ASSERT_TRUE(HostSpuStart(HostSpuSettings{}));
    TransferWatch watch;
    watch.mBuffer = mKernel->AllocSysMemory(0, 4096, nullptr);
    ASSERT_NE(watch.mBuffer, nullptr);
    std::fill_n(static_cast<uint8_t*>(watch.mBuffer), 4096, uint8_t(0xA5));
    Spawn(TransferAndWait, 40, &watch);
    // Delivery points of 1/64 ms each, so that the wait ends close to its time.
    Poll(200);
    EXPECT_EQ(watch.mStarted, 0);
    EXPECT_EQ(watch.mBusyAtOnce, 1);
    EXPECT_EQ(watch.mWaited, 0);
    EXPECT_EQ(watch.mAfter, 0);
    // 4096 bytes take 256 microseconds.
    EXPECT_GE(watch.mEnd - watch.mStart, uint64_t(256) * IOP_SYSTEM_CLOCK_HZ / 1000000);
    EXPECT_LT(watch.mEnd - watch.mStart, uint64_t(400) * IOP_SYSTEM_CLOCK_HZ / 1000000);
    HostSpuAccess spu;
    EXPECT_EQ(spu->GetMemory()[0x40000], 0xA5);
    EXPECT_EQ(spu->GetMemory()[0x40FFF], 0xA5);
    EXPECT_EQ(spu->GetMemory()[0x41000], 0);
}

TEST_F(HostSpuTest, TransfersFromOutsideIopMemoryAndWaitsOutsideAThreadAreRefused)
{
    ASSERT_TRUE(HostSpuStart(HostSpuSettings{}));
    uint8_t local[64] = {};
    EXPECT_EQ(mKernel->SpuTransfer(0, local, 0x1000, sizeof(local)), IOP_ERROR_ILLEGAL_ARGUMENT);
    void* buffer = mKernel->AllocSysMemory(0, 256, nullptr);
    ASSERT_NE(buffer, nullptr);
    // The range runs past the end of the I/O processor's memory.
    uint8_t* last = static_cast<uint8_t*>(mKernel->IopPointer(kIopMemorySize - 16, 16));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(mKernel->SpuTransfer(0, last, 0x1000, 32), IOP_ERROR_ILLEGAL_ARGUMENT);
    EXPECT_EQ(mKernel->SpuTransfer(0, buffer, IOP_SPU_MEMORY_SIZE - 16, 32), IOP_ERROR_ILLEGAL_ARGUMENT);
    ASSERT_EQ(mKernel->SpuTransfer(0, buffer, 0x1000, 256), 0);
    EXPECT_EQ(mKernel->SpuTransferStatus(0, 1), IOP_ERROR_ILLEGAL_CONTEXT);
    EXPECT_EQ(mKernel->SpuTransferStatus(0, 0), 1);
    EXPECT_EQ(mKernel->SpuTransferStatus(2, 0), IOP_ERROR_ILLEGAL_ARGUMENT);
}

TEST_F(HostSpuTest, TheWavOutputHoldsTheMixAt48kHzStereoAndIsTheSameEveryRun)
{
    HostTemporaryFolder folder;
    std::string bytes[2];
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run);
        std::string path = folder.GetPath() + "/run" + std::to_string(run) + ".wav";
        ASSERT_TRUE(HostSpuStart(WavSettings(path)));
        PlayTone();
        RunMilliseconds(500);
        HostSpuStop();
        ASSERT_TRUE(folder.ReadFile("run" + std::to_string(run) + ".wav", bytes[run]));

        SpuWavData wav;
        std::string error;
        ASSERT_TRUE(SpuReadWav(path.c_str(), wav, error)) << error;
        EXPECT_EQ(wav.mChannels, 2);
        EXPECT_EQ(wav.mRate, 48000);
        // Start-up (two loads of a millisecond each) and half a second.
        EXPECT_NEAR(double(wav.GetFrames()), 48.0 * 502, 1);
        AudioChannel left{&wav.mSamples, 2, 0};
        AudioChannel right{&wav.mSamples, 2, 1};
        size_t from = wav.GetFrames() - 19200;
        double tone = AudioToneAmplitude(left, from, 19200, 48000, 1000);
        EXPECT_NEAR(tone, 7 * 4096, 7 * 4096 * 0.1);
        EXPECT_LT(AudioToneAmplitude(left, from, 19200, 48000, 1500), tone / 50);
        // The right side at a quarter of the volume.
        EXPECT_NEAR(AudioToneAmplitude(right, from, 19200, 48000, 1000) / tone, 0.25, 0.01);
    }
    EXPECT_EQ(bytes[0], bytes[1]);
}

// The process's end through the host (a switch-off, a time-out, the heap run out) runs no exit functions, yet the WAV
// file is completed with what was mixed.
TEST_F(HostSpuTest, TheWavOutputIsCompletedWhenTheHostEndsTheProcess)
{
    HostTemporaryFolder folder;
    const std::string path = folder.GetPath() + "/ended.wav";
    EXPECT_EXIT(
        {
            if (!HostSpuStart(WavSettings(path)))
            {
                std::_Exit(1);
            }
            PlayTone();
            RunMilliseconds(200);
            HostExitProcess(3);
        },
        testing::ExitedWithCode(3), "");
    SpuWavData wav;
    std::string error;
    ASSERT_TRUE(SpuReadWav(path.c_str(), wav, error)) << error;
    // Mixed up to the last slice the clock reached: nothing is mixed as the process ends.
    EXPECT_NEAR(double(wav.GetFrames()), 48.0 * 201, 48 * 2);
    AudioChannel left{&wav.mSamples, 2, 0};
    EXPECT_NEAR(AudioToneAmplitude(left, wav.GetFrames() - 4800, 4800, 48000, 1000), 7 * 4096, 7 * 4096 * 0.1);
}

TEST_F(HostSpuTest, TheMixDoesNotDependOnHowOftenTheClockIsLookedAt)
{
    // The same scene, its time passing in steps of a millisecond or of a 64th of one: the same bytes.
    HostTemporaryFolder folder;
    std::string bytes[2];
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run);
        std::string name = "run" + std::to_string(run) + ".wav";
        ASSERT_TRUE(HostSpuStart(WavSettings(folder.GetPath() + "/" + name)));
        PlayTone();
        if (run == 0)
        {
            RunMilliseconds(200);
        }
        else
        {
            Poll(200 * 64);
        }
        HostSpuStop();
        ASSERT_TRUE(folder.ReadFile(name, bytes[run]));
    }
    EXPECT_EQ(bytes[0], bytes[1]);
}

TEST_F(HostSpuTest, AWavThatCannotBeWrittenIsReportedAndNothingStarts)
{
    HostReportCapture reports;
    EXPECT_FALSE(HostSpuStart(WavSettings("/nonexistent-folder/out.wav")));
    EXPECT_TRUE(reports.Contains("cannot write the WAV output"));
    EXPECT_FALSE(HostSpuIsStarted());
    EXPECT_EQ(mKernel->SpuInit(), IOP_ERROR_NOT_FOUND);
}

TEST_F(HostSpuTest, TheBlockInputMovesAUnitEvery256FramesOfTheClock)
{
    ASSERT_TRUE(HostSpuStart(HostSpuSettings{}));
    void* buffer = mKernel->AllocSysMemory(0, 24576, nullptr);
    ASSERT_NE(buffer, nullptr);
    IopAddr address = mKernel->IopAddress(buffer);
    ASSERT_TRUE(HostSpuStartBlockInput(1, address, 24576));
    EXPECT_EQ(HostSpuGetBlockInputPosition(1), address);
    // 256 frames are 16/3 ms: after 6 ms one unit has passed, after 128 ms (24 units) the loop has come round.
    RunMilliseconds(6);
    EXPECT_EQ(HostSpuGetBlockInputPosition(1), address + 1024);
    RunMilliseconds(122);
    EXPECT_EQ(HostSpuGetBlockInputPosition(1), address);
    HostSpuStopBlockInput(1);
    EXPECT_EQ(HostSpuGetBlockInputPosition(1), 0u);
}

TEST_F(HostSpuTest, SdlPlaysTheMixThroughItsDummyDevice)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    HostSpuSettings settings;
    settings.mOutput = HostSpuOutput::Sdl;
    ASSERT_TRUE(HostSpuStart(settings));
    // The device asks for frames on its own thread, in real time.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (HostSpuGetFramesMixed() < 1024 && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(HostSpuGetFramesMixed(), 1024u);
    HostSpuStop();
    EXPECT_FALSE(HostSpuIsStarted());
}
