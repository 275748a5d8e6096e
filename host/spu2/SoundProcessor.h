#pragma once

#include "host/iop/IopKernelApi.h"
#include "host/spu2/SpuAdpcm.h"
#include "host/spu2/SpuReverb.h"

#include <cstdint>
#include <memory>
#include <vector>

// The sound processor in software: 2 MiB of sound memory, two cores of 24 voices that play ADPCM data with loop
// flags, linear interpolation between samples at the voice's pitch, volumes, the switches that route voices to each
// core's dry mix and reverb, each core's mixer switches and reverb (SpuReverb), core 1's block input of 16-bit PCM
// from I/O processor memory (movie sound), and the two DMA channels that write sound memory. It knows exactly what
// the kernel's sound calls reach (host/iop/IopKernelApi.h explains the registers) and nothing of time: its owner
// (HostSpu.h) tells it how many frames to mix and what time it is for the DMA channels.
//
// The signal path of one frame, each stage clamped to 16 bits where the console keeps 16 bits:
//   voice = sample x volume (0 once keyed off or silenced); a core's voices sum into its dry and effect buses by the
//   voice switches;
//   core dry = voices (mixer bit) + block input x input volume + the other core's output (core 1 only);
//   core effect input = the same sources by their effect bits; reverb output x effect return volume joins the dry;
//   core output = that x master volume; core 0's output goes into core 1 only; core 1's output is the frame heard.
//
// Not thread-safe: its owner holds one lock around every call.
class SoundProcessor
{
public:
    static constexpr int kCores = IOP_SPU_CORE_COUNT;
    static constexpr int kVoicesPerCore = IOP_SPU_VOICES_PER_CORE;
    static constexpr uint32_t kMemorySize = IOP_SPU_MEMORY_SIZE;
    // The block input plays units of this many bytes: 256 left samples, then 256 right ones.
    static constexpr uint32_t kBlockUnit = 1024;

    // Reads I/O processor memory for the block input: the host pointer of a range, null when it is not memory.
    using IopReader = const void* (*)(uint32_t address, uint32_t size);

    SoundProcessor();

    // Every register in its starting state (IopKernelApi.h, SpuInit); sound memory stays.
    void Reset();

    // The kernel's calls. Results as IopKernelApi.h gives them.
    int SetVoice(int core, int voice, int reg, uint32_t value);
    int GetVoice(int core, int voice, int reg) const;
    int SetCore(int core, int reg, uint32_t value);
    int GetCore(int core, int reg) const;
    int SetEffect(int core, const IopSpuEffect& effect);
    int GetEffect(int core, IopSpuEffect& effect) const;
    int ClearEffect(int core);

    // A DMA write of bytes into sound memory at the time now (in I/O processor clock ticks): the bytes land at once,
    // the channel is busy until its transfer time has passed.
    int Transfer(int channel, const uint8_t* bytes, uint32_t address, uint32_t size, uint64_t now);
    // Microseconds until the channel's transfer ends (0: ended), or an error.
    int TransferTimeLeft(int channel, uint64_t now) const;

    // The block input of a core: a loop over [buffer, buffer + size) of I/O processor memory (size rounded down to
    // whole units), read through the reader as it plays. False for a size below one unit.
    bool StartBlockInput(int core, uint32_t buffer, uint32_t size, IopReader reader);
    void StopBlockInput(int core);
    // The address of the unit being played; 0 when the input is stopped.
    uint32_t GetBlockInputPosition(int core) const;

    // Mixes frames of 16-bit stereo (left, right) into out. Any number of frames; the owner keeps slices short enough
    // for the voices' users to see the current addresses move.
    void Render(int16_t* out, int frames);

    // Sound memory, for the owner and tests.
    uint8_t* GetMemory() { return mMemory.get(); }
    const uint8_t* GetMemory() const { return mMemory.get(); }
    // Every byte of sound memory back to 0, its pages given back until they are written again.
    void ClearMemory();

    // For tests: the samples one voice plays (interpolated, before its volume) are appended to the tap while it is
    // set, one per frame, zeros while it is not heard. Null removes it.
    void SetTap(int core, int voice, std::vector<int16_t>* tap);

    // A voice that is not heard (keyed off or silenced) moves through its data a slice at a time instead of frame by
    // frame: the same addresses and end switches, far cheaper. Off: every voice takes the frame-by-frame loop, for
    // the differential test.
    void SetSilentVoiceShortcut(bool enabled) { mSilentShortcut = enabled; }
    // A voice that plays exactly as one before it (an effect voice keyed on beside its dry voice, with the same data
    // and pitch) takes that voice's samples and state instead of playing its own: the same, at half the cost. Off:
    // every voice plays its own, for the differential test.
    void SetTwinVoices(bool enabled) { mTwinVoices = enabled; }

private:
    // Everything that decides what a voice plays from here on (with sound memory): two voices whose playback is the
    // same play the same samples until a register of one of them changes.
    struct Playback
    {
        uint16_t mPitch = 0;
        uint32_t mLoop = 0;
        uint32_t mCurrent = 0;
        bool mLoopWritten = false;
        bool mSounding = false;
        // The decoded block, the sample being passed, the fraction of the step to the next one, and the two samples
        // that the output interpolates between.
        SpuAdpcmHistory mHistory;
        int16_t mSamples[kSpuBlockSamples] = {};
        uint8_t mFlags = 0;
        int mIndex = 0;
        uint32_t mFraction = 0;
        int32_t mPrevious = 0;
        int32_t mNext = 0;

        bool operator==(const Playback&) const = default;
    };

    struct Voice : Playback
    {
        // The registers that shape only what is heard of it, or its next key-on.
        uint16_t mVolume[2] = {};
        uint16_t mEnvelopeWord[2] = {};
        uint32_t mStart = 0;
    };

    struct Core
    {
        Voice mVoices[kVoicesPerCore];
        uint32_t mEnded = 0;
        uint32_t mSwitch[4] = {}; // dry left, dry right, effect left, effect right
        uint32_t mNoise = 0;
        uint16_t mMasterVolume[2] = {};
        uint16_t mInputVolume[2] = {};
        uint16_t mEffectReturn[2] = {};
        uint32_t mMixer = 0;
        uint32_t mEffectEnd = 0;
        bool mEffectEnabled = false;
        uint32_t mDigitalOutput = 0;
        IopSpuEffect mEffect = {};
        SpuReverb mReverb;
        // Block input.
        bool mBlockPlaying = false;
        uint32_t mBlockBuffer = 0;
        uint32_t mBlockSize = 0;
        uint32_t mBlockAt = 0; // frames into the loop
        IopReader mBlockReader = nullptr;
    };

    struct Channel
    {
        uint64_t mEnd = 0;
    };

    Voice* FindVoice(int core, int voice);
    const Voice* FindVoice(int core, int voice) const;
    void KeyOn(Core& core, int index);
    void BeginBlock(Voice& voice);
    void EndBlock(Core& core, int index);
    // Plays a voice for frames, its samples (before volume) into samples.
    void RunVoice(Core& core, int index, int16_t* samples, int frames);
    // Moves a voice that is not heard on by frames, block by block.
    void StepSilentVoice(Core& core, int index, int frames);
    // Moves a voice that is not heard on by steps of its data.
    void SkipSamples(Core& core, int index, uint64_t steps);
    // The block after the voice's current one: its end's flags, then the next block's start.
    void NextBlock(Core& core, int index);
    void RenderSlice(int16_t* out, int frames);
    void MixCore(int c, const int32_t* otherLeft, const int32_t* otherRight, int frames);
    void ReadBlockInput(Core& core, int frames);

    // The memory is mapped as zero pages, which cost nothing until they are written.
    struct MemoryRelease
    {
        void operator()(uint8_t* memory) const;
    };
    std::unique_ptr<uint8_t[], MemoryRelease> mMemory;
    Core mCores[kCores];
    Channel mChannels[IOP_SPU_DMA_CHANNELS];
    std::vector<int16_t>* mTap = nullptr;
    int mTapCore = 0;
    int mTapVoice = 0;
    bool mSilentShortcut = true;
    bool mTwinVoices = true;

    // For each voice (core x 24 + voice) of a slice, the earlier voice it plays exactly as, or -1.
    void FindTwins();

    // Scratch of one slice.
    static constexpr int kSlice = 256;
    static constexpr int kVoices = kCores * kVoicesPerCore;
    int mTwinOf[kVoices];
    int16_t mVoiceSamples[kVoices][kSlice];
    // The samples one voice passes in a slice: at most the slice's length at the highest pitch, and the two it starts
    // between.
    static constexpr int kMaxRun = (kSlice * 0x3FFF + 0xFFF) / 0x1000 + 2;
    int16_t mRun[kMaxRun];
    int32_t mBus[kCores][4][kSlice];    // per core: dry left, dry right, effect left, effect right
    int32_t mInput[2][kSlice];          // the block input of the core being mixed
    int32_t mOutput[kCores][2][kSlice]; // per core: left, right
};
