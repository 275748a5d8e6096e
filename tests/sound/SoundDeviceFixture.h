#pragma once

#include "base/containers/String.h"
#include "base/files/FileSystem.h"
#include "base/system/Heap.h"
#include "base/system/IopModule.h"
#include "host/adapters/HostFolderDevice.h"
#include "host/iop/IopHost.h"
#include "host/quillet/QuilletModule.h"
#include "host/spu2/HostSpu.h"
#include "host/spu2/SpuWavFile.h"
#include "host/system/GuestMemory.h"
#include "host/system/HostSystem.h"
#include "sound/HwSoundDevice.h"
#include "sound/SoundProtocol.h"
#include "tests/support/AudioAnalysis.h"
#include "tests/support/ChorlapRig.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/MemoryFileDevice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The sound device against the real driver module, both sides in virtual time: the module file is read from a
// "binaries:" device as the program reads it, the host's sound processor mixes into a WAV file or nowhere, and every
// call the device makes is logged with the bytes it sent.
class SoundDeviceFixture : public testing::Test
{
public:
    struct LoggedCall
    {
        uint32_t mFunction;
        std::vector<uint8_t> mSent;
    };

    static std::vector<LoggedCall>& Calls()
    {
        static std::vector<LoggedCall> calls;
        return calls;
    }

protected:
    static constexpr uint64_t kFrameMicroseconds = 16683;
    static constexpr uint64_t kStepMicroseconds = 500;

    void SetUp() override { Start(HostSpuOutput::None, ""); }

    void Start(HostSpuOutput output, const std::string& wavPath)
    {
        HwSoundDevice::ResetState();
        Calls().clear();
        HwSoundDevice::SetCallObserver(Log);
        HostSpuSettings settings;
        settings.mOutput = output;
        settings.mWavPath = wavPath;
        ASSERT_TRUE(HostSpuStart(settings));
        IopResetBuiltinModules();
        QuilletRegisterModule();
        // The driver's lines are kept for the tests that read them, not printed.
        IopSetConsoleOutput(Quiet);
        IopCaptureModuleConsole("Chorlap");
        IopStart(HostPtr);
        std::ifstream file(DROVMARK_CHORLAP_MODULE, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty());
        mBinaries = new MemoryFileDevice("binaries:");
        mBinaries->SetFile("Chorlap.irx", bytes);
        ASSERT_TRUE(FileSystem::Mount("binaries:", mBinaries, true));
        mFiles = new MemoryFileDevice("mem:");
        ASSERT_TRUE(FileSystem::Mount("mem:", mFiles, true));
    }

    void TearDown() override { Stop(); }

    void Stop()
    {
        if (!HostSpuIsStarted())
        {
            return;
        }
        IopStop();
        IopSetConsoleOutput(nullptr);
        IopStopModuleConsoleCaptures();
        IopResetBuiltinModules();
        HostSpuStop();
        FileSystem::UnmountAll();
        IopModule::Reset();
        HwSoundDevice::SetCallObserver(nullptr);
        HwSoundDevice::ResetState();
    }

    static void Quiet(const char*, size_t) {}

    static void Log(uint32_t function, const uint8_t* send, uint32_t size)
    {
        Calls().push_back({function, send ? std::vector<uint8_t>(send, send + size) : std::vector<uint8_t>()});
    }

    static std::vector<uint32_t> CallNumbers()
    {
        std::vector<uint32_t> numbers;
        for (const LoggedCall& call : Calls())
        {
            numbers.push_back(call.mFunction);
        }
        return numbers;
    }

    // The commands of every batch sent since the log was cleared, as (word, payload) in order.
    static std::vector<std::pair<uint32_t, std::vector<uint8_t>>> BatchCommands()
    {
        std::vector<std::pair<uint32_t, std::vector<uint8_t>>> commands;
        for (const LoggedCall& call : Calls())
        {
            if (call.mFunction != uint32_t(SoundProtocol::SoundCall::Batch))
            {
                continue;
            }
            uint32_t at = 0;
            while (at + 4 <= call.mSent.size())
            {
                uint32_t word = SoundProtocol::Get32(call.mSent.data(), at);
                int size = SoundProtocol::PayloadSize(word);
                if (word == 0 || size < 0 || at + 4 + uint32_t(size) > call.mSent.size())
                {
                    break;
                }
                commands.push_back(
                    {word, std::vector<uint8_t>(call.mSent.begin() + at + 4, call.mSent.begin() + at + 4 + size)});
                at += 4 + uint32_t(size);
            }
        }
        return commands;
    }

    // Time passes on the I/O processor's clock in short steps.
    static void Advance(uint64_t microseconds) { AdvanceIopClock(microseconds, kStepMicroseconds); }

    // Game frames: one Flush each, then a frame's time.
    static void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            GetSoundDevice().Flush();
            Advance(kFrameMicroseconds);
        }
    }

    // A sample file as the device takes it: the 64-byte header, then the ADPCM data, in heap memory the module can
    // read. Freed by the caller (Heap::Free) once loaded.
    static std::vector<uint8_t> SampleFile(const std::vector<uint8_t>& adpcm, uint16_t rate)
    {
        return MakeTestSampleFile(adpcm, rate);
    }

    // A stream file's header.
    static std::vector<uint8_t> StreamHeader(uint8_t channels, uint8_t tracks, uint32_t dataSize)
    {
        std::vector<uint8_t> header(SoundProtocol::kStreamHeaderBytes, 0);
        SoundProtocol::Put32(header.data(), 0, SoundProtocol::kStreamMagic);
        SoundProtocol::Put32(header.data(), 4, SoundProtocol::kStreamVersion);
        SoundProtocol::Put32(header.data(), 12, dataSize);
        SoundProtocol::Put16(header.data(), 16, 48000);
        header[20] = tracks;
        header[22] = channels;
        SoundProtocol::Put32(header.data(), 24, SoundProtocol::kStreamInterleave);
        return header;
    }

    // The file loaded into the resource, ready; the resource's handle.
    static uint32_t LoadInto(uint32_t handle, const std::vector<uint8_t>& file)
    {
        HwSoundDevice& device = GetSoundDevice();
        void* data = device.AllocTransferMemory(uint32_t(file.size()), true);
        EXPECT_NE(data, nullptr);
        if (!data)
        {
            return 0;
        }
        std::memcpy(data, file.data(), file.size());
        EXPECT_TRUE(device.LoadSound(handle, data, uint32_t(file.size()), true, false));
        for (int i = 0; i < 10 && !device.IsLoadFinished(handle); ++i)
        {
            Frames(1);
        }
        Heap::Free(data);
        EXPECT_TRUE(device.IsReady(handle));
        return handle;
    }

    // A sample resource loaded and ready.
    static uint32_t LoadSample(const std::vector<uint8_t>& file)
    {
        return LoadInto(GetSoundDevice().CreateSampleResource(), file);
    }

    // A registered stream resource whose file lies on "mem:".
    uint32_t LoadStream(const std::string& name, bool withChannelVolumes)
    {
        std::vector<uint8_t> header = StreamHeader(withChannelVolumes ? 2 : 1, 1, 4096);
        mFiles->SetFile(name + ".mss", std::string(header.begin(), header.end()) + std::string(4096, '\0'));
        return LoadInto(GetSoundDevice().CreateStreamResource(String(("mem:" + name).c_str()), withChannelVolumes),
                        header);
    }

    // Starts again with the output going to a WAV file in the folder; its path.
    std::string StartWithWav(const HostTemporaryFolder& folder)
    {
        Stop();
        std::string wav = folder.GetPath() + "/out.wav";
        Start(HostSpuOutput::Wav, wav);
        return wav;
    }

    // The left channel of the WAV file, read into data.
    static AudioChannel ReadLeft(const std::string& wav, SpuWavData& data)
    {
        std::string error;
        EXPECT_TRUE(SpuReadWav(wav.c_str(), data, error)) << error;
        return AudioChannel{&data.mSamples, data.mChannels, 0};
    }

    static std::vector<uint8_t> Tone(size_t samples)
    {
        return SampleFile(EncodeTestAdpcm(TestTone(1000, 48000, 0x3000, samples)), 48000);
    }

    TimeGuard mTime;
    MemoryFileDevice* mBinaries = nullptr;
    MemoryFileDevice* mFiles = nullptr;
};
