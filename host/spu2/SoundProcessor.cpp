/*
 * Plays a two-core sound processor in software: register calls set up voices and cores, and Render
 * turns them into interleaved 16-bit stereo. Render works in slices: FindTwins pairs the voices
 * that would play alike, the voices are added to their core's four buses, and MixCore adds block
 * input, effect and volumes, core 0 before core 1. Transfer fills the sound memory, from which
 * voices read blocks whose flags steer loops and end bits. Positions, buses and scratch rows live
 * in the object and nothing here takes a lock, so callers must make their calls one at a time.
 */
#include "host/spu2/SoundProcessor.h"

#include "host/system/HostZeroedPages.h"

#include <algorithm>
#include <cstring>

namespace
{
// Works as a wrap only while the memory size is a power of two; kBlockAlign needs the same of the
// block size.
constexpr uint32_t kAddressMask = IOP_SPU_MEMORY_SIZE - 1;
constexpr uint32_t kBlockAlign = ~(IOP_SPU_BLOCK_SIZE - 1);
constexpr uint32_t kSwitchMask = (1u << IOP_SPU_VOICES_PER_CORE) - 1;
constexpr uint32_t kMixerMask = 0xFFF;
// Just under four samples per output frame, as kPitchOne is one sample per frame. It also fits in
// 14 bits, which the key in FindTwins relies on.
constexpr uint16_t kMaxPitch = 0x3FFF;
constexpr uint32_t kPitchOne = 0x1000;
constexpr int kPitchShift = 12;
constexpr uint16_t kFifteenBits = 0x7FFF;
constexpr int32_t kFullLevel = 0x7FFF;
// Fifteen-bit volumes have full scale at 0x3fff (shift 14), sixteen-bit ones at 0x7fff (shift 15).
constexpr int kVoiceVolumeShift = 14;
// The result falls just short of the input at full scale: 1000 * 0x7FFF >> 15 is 999.
constexpr int kWideVolumeShift = 15;
constexpr uint32_t kDigitalBitstream = IOP_SPU_DIGITAL_OUTPUT_BITSTREAM & 1u;

// The DMA channels move this many bytes per microsecond of the I/O processor's clock.
constexpr uint64_t kTransferBytesPerMicrosecond = 16;
// Times are worked out per millisecond because the clock has 36864 ticks in one, but no whole
// number of ticks in a microsecond.
constexpr uint64_t kClocksPerMillisecond = IOP_SYSTEM_CLOCK_HZ / 1000;

// The order matters: dry pair, then effect pair, left before right, the same as the switch
// registers in mSwitch. RenderSlice uses one index for both.
enum Bus
{
    kDryLeft,
    kDryRight,
    kEffectLeft,
    kEffectRight,
};

// Bit 14 is the sign: 0x3FFF is 16383, 0x4000 is -16384 and 0x7FFF is -1. Bit 15 must be clear,
// which the masks in SetVoice and SetCore see to.
int32_t FifteenBit(uint16_t raw)
{
    return (raw & 0x4000) ? int32_t(raw) - 0x8000 : int32_t(raw);
}

int32_t SixteenBit(uint16_t raw)
{
    return int16_t(raw);
}

int32_t Clamp16(int32_t value)
{
    return std::clamp<int32_t>(value, INT16_MIN, INT16_MAX);
}

bool ValidCore(int core)
{
    return core >= 0 && core < IOP_SPU_CORE_COUNT;
}
} // namespace

void SoundProcessor::MemoryRelease::operator()(uint8_t* memory) const
{
    // Unmapping needs the size that was mapped, so this must stay the same kMemorySize as in the
    // constructor.
    HostUnmapPages(memory, kMemorySize);
}

SoundProcessor::SoundProcessor() : mMemory(HostMapZeroedPages(kMemorySize))
{
    Reset();
}

// Kept apart from Reset, which leaves the sound memory alone: the kernel's init call only resets,
// while HostSpuStart does both.
void SoundProcessor::ClearMemory()
{
    HostZeroPages(mMemory.get(), kMemorySize);
}

void SoundProcessor::Reset()
{
    for (Core& core : mCores)
    {
        // Taken out before the core is overwritten with a fresh one, which would otherwise discard
        // the delay lines' memory.
        SpuReverb reverb = std::move(core.mReverb);
        core = Core();
        for (Voice& voice : core.mVoices)
        {
            voice.mStart = IOP_SPU_REST_ADDRESS;
            voice.mLoop = IOP_SPU_REST_ADDRESS;
            voice.mCurrent = IOP_SPU_REST_ADDRESS;
        }
        // After a reset each voice counts as having reached its end; KeyOn clears the bit of the
        // voice it starts.
        core.mEnded = kSwitchMask;
        // The delay lines keep their memory; they are emptied and switched off.
        core.mReverb = std::move(reverb);
        core.mReverb.Configure(IOP_SPU_EFFECT_OFF, 0, 0);
        core.mReverb.Clear();
    }
    for (Channel& channel : mChannels)
    {
        channel = Channel();
    }
}

SoundProcessor::Voice* SoundProcessor::FindVoice(int core, int voice)
{
    if (!ValidCore(core) || voice < 0 || voice >= kVoicesPerCore)
    {
        return nullptr;
    }
    return &mCores[core].mVoices[voice];
}

const SoundProcessor::Voice* SoundProcessor::FindVoice(int core, int voice) const
{
    // Shares the range checks with the other overload, which changes nothing itself; the result is
    // const again for the caller.
    return const_cast<SoundProcessor*>(this)->FindVoice(core, voice);
}

int SoundProcessor::SetVoice(int core, int voice, int reg, uint32_t value)
{
    Voice* v = FindVoice(core, voice);
    if (!v)
    {
        return IOP_ERROR_ILLEGAL_ARGUMENT;
    }
    switch (reg)
    {
        case IOP_SPU_VOICE_VOLUME_LEFT:
        case IOP_SPU_VOICE_VOLUME_RIGHT:
            // The subtraction picks the side, so the left and right register numbers must follow
            // each other. The other paired registers here are indexed the same way.
            v->mVolume[reg - IOP_SPU_VOICE_VOLUME_LEFT] = uint16_t(value & kFifteenBits);
            return 0;
        case IOP_SPU_VOICE_PITCH:
            // Too high a pitch is limited, not masked: 0x5000 becomes 0x3FFF, where a mask would
            // have given 0x1000.
            v->mPitch = uint16_t(std::min<uint32_t>(value, kMaxPitch));
            return 0;
        case IOP_SPU_VOICE_ENVELOPE_1:
        case IOP_SPU_VOICE_ENVELOPE_2:
            // Kept for reading back; the mixing here does not use the envelope words.
            v->mEnvelopeWord[reg - IOP_SPU_VOICE_ENVELOPE_1] = uint16_t(value);
            return 0;
        case IOP_SPU_VOICE_START:
            // Rounded down to a whole block inside the memory. A sounding voice does not notice
            // the change: the address is read at the next KeyOn.
            v->mStart = value & kAddressMask & kBlockAlign;
            return 0;
        case IOP_SPU_VOICE_LOOP:
            v->mLoop = value & kAddressMask & kBlockAlign;
            // From now until the next KeyOn the written address wins over loop-start flags met in
            // the data; see BeginBlock.
            v->mLoopWritten = true;
            return 0;
        default:
            return IOP_ERROR_ILLEGAL_ARGUMENT;
    }
}

int SoundProcessor::GetVoice(int core, int voice, int reg) const
{
    const Voice* v = FindVoice(core, voice);
    if (!v)
    {
        return IOP_ERROR_ILLEGAL_ARGUMENT;
    }
    switch (reg)
    {
        case IOP_SPU_VOICE_VOLUME_LEFT:
        case IOP_SPU_VOICE_VOLUME_RIGHT:
            return v->mVolume[reg - IOP_SPU_VOICE_VOLUME_LEFT];
        case IOP_SPU_VOICE_PITCH:
            return v->mPitch;
        case IOP_SPU_VOICE_ENVELOPE_1:
        case IOP_SPU_VOICE_ENVELOPE_2:
            return v->mEnvelopeWord[reg - IOP_SPU_VOICE_ENVELOPE_1];
        case IOP_SPU_VOICE_ENVELOPE_LEVEL:
            // There is no envelope in between: a voice is at full level while it sounds and at 0
            // otherwise.
            return v->mSounding ? kFullLevel : 0;
        case IOP_SPU_VOICE_START:
            return int(v->mStart);
        case IOP_SPU_VOICE_LOOP:
            return int(v->mLoop);
        case IOP_SPU_VOICE_CURRENT:
            // The address of the block being played, not of the sample, so it moves a block at a
            // time.
            return int(v->mCurrent);
        default:
            return IOP_ERROR_ILLEGAL_ARGUMENT;
    }
}

int SoundProcessor::SetCore(int core, int reg, uint32_t value)
{
    if (!ValidCore(core))
    {
        return IOP_ERROR_ILLEGAL_ARGUMENT;
    }
    Core& c = mCores[core];
    switch (reg)
    {
        case IOP_SPU_CORE_KEY_ON:
            for (int i = 0; i < kVoicesPerCore; ++i)
            {
                if (value & (1u << i))
                {
                    // A voice that is already sounding starts again from its start address.
                    KeyOn(c, i);
                }
            }
            return 0;
        case IOP_SPU_CORE_KEY_OFF:
            for (int i = 0; i < kVoicesPerCore; ++i)
            {
                if (value & (1u << i))
                {
                    // The voice falls silent at once, with no release, and its end bit is not
                    // touched. It still moves through its data as a silent voice.
                    c.mVoices[i].mSounding = false;
                }
            }
            return 0;
        case IOP_SPU_CORE_DRY_LEFT:
        case IOP_SPU_CORE_DRY_RIGHT:
        case IOP_SPU_CORE_EFFECT_LEFT:
        case IOP_SPU_CORE_EFFECT_RIGHT:
            c.mSwitch[reg - IOP_SPU_CORE_DRY_LEFT] = value & kSwitchMask;
            return 0;
        case IOP_SPU_CORE_NOISE:
            c.mNoise = value & kSwitchMask;
            return 0;
        case IOP_SPU_CORE_MASTER_VOLUME_LEFT:
        case IOP_SPU_CORE_MASTER_VOLUME_RIGHT:
            c.mMasterVolume[reg - IOP_SPU_CORE_MASTER_VOLUME_LEFT] = uint16_t(value & kFifteenBits);
            return 0;
        case IOP_SPU_CORE_INPUT_VOLUME_LEFT:
        case IOP_SPU_CORE_INPUT_VOLUME_RIGHT:
            c.mInputVolume[reg - IOP_SPU_CORE_INPUT_VOLUME_LEFT] = uint16_t(value);
            return 0;
        case IOP_SPU_CORE_EFFECT_RETURN_LEFT:
        case IOP_SPU_CORE_EFFECT_RETURN_RIGHT:
            c.mEffectReturn[reg - IOP_SPU_CORE_EFFECT_RETURN_LEFT] = uint16_t(value);
            return 0;
        case IOP_SPU_CORE_MIXER:
            // Twelve bits: six sources (voices, input and other core, each dry and to the effect)
            // with a left and a right bit each, as MixCore reads them.
            c.mMixer = value & kMixerMask;
            return 0;
        case IOP_SPU_CORE_EFFECT_END:
            c.mEffectEnd = value & kAddressMask;
            return 0;
        case IOP_SPU_CORE_EFFECT_ENABLE:
            c.mEffectEnabled = value != 0;
            return 0;
        case IOP_SPU_CORE_DIGITAL_OUTPUT:
            c.mDigitalOutput = value & 0xFFFF;
            return 0;
        default:
            return IOP_ERROR_ILLEGAL_ARGUMENT;
    }
}

int SoundProcessor::GetCore(int core, int reg) const
{
    if (!ValidCore(core))
    {
        return IOP_ERROR_ILLEGAL_ARGUMENT;
    }
    const Core& c = mCores[core];
    switch (reg)
    {
        case IOP_SPU_CORE_KEY_ON:
        case IOP_SPU_CORE_KEY_OFF:
            // Key on and key off are commands and not states, so there is nothing to read back.
            return 0;
        case IOP_SPU_CORE_END:
            // Reading does not clear the bits; they stay until KeyOn or are set again by EndBlock.
            return int(c.mEnded);
        case IOP_SPU_CORE_DRY_LEFT:
        case IOP_SPU_CORE_DRY_RIGHT:
        case IOP_SPU_CORE_EFFECT_LEFT:
        case IOP_SPU_CORE_EFFECT_RIGHT:
            return int(c.mSwitch[reg - IOP_SPU_CORE_DRY_LEFT]);
        case IOP_SPU_CORE_NOISE:
            return int(c.mNoise);
        case IOP_SPU_CORE_MASTER_VOLUME_LEFT:
        case IOP_SPU_CORE_MASTER_VOLUME_RIGHT:
            return c.mMasterVolume[reg - IOP_SPU_CORE_MASTER_VOLUME_LEFT];
        case IOP_SPU_CORE_INPUT_VOLUME_LEFT:
        case IOP_SPU_CORE_INPUT_VOLUME_RIGHT:
            return c.mInputVolume[reg - IOP_SPU_CORE_INPUT_VOLUME_LEFT];
        case IOP_SPU_CORE_EFFECT_RETURN_LEFT:
        case IOP_SPU_CORE_EFFECT_RETURN_RIGHT:
            return c.mEffectReturn[reg - IOP_SPU_CORE_EFFECT_RETURN_LEFT];
        case IOP_SPU_CORE_MIXER:
            return int(c.mMixer);
        case IOP_SPU_CORE_EFFECT_END:
            return int(c.mEffectEnd);
        case IOP_SPU_CORE_EFFECT_ENABLE:
            return c.mEffectEnabled ? 1 : 0;
        case IOP_SPU_CORE_DIGITAL_OUTPUT:
            return int(c.mDigitalOutput);
        default:
            return IOP_ERROR_ILLEGAL_ARGUMENT;
    }
}

int SoundProcessor::SetEffect(int core, const IopSpuEffect& effect)
{
    // The mode is checked before anything is stored, so a refused call leaves the old effect
    // working.
    if (!ValidCore(core) || effect.mode < 0 || effect.mode >= IOP_SPU_EFFECT_MODES)
    {
        return IOP_ERROR_ILLEGAL_ARGUMENT;
    }
    Core& c = mCores[core];
    c.mEffect = effect;
    c.mReverb.Configure(effect.mode, effect.delay, effect.feedback);
    return 0;
}

int SoundProcessor::GetEffect(int core, IopSpuEffect& effect) const
{
    if (!ValidCore(core))
    {
        return IOP_ERROR_ILLEGAL_ARGUMENT;
    }
    // Gives back the values as they were passed to SetEffect, not what the reverb made of them.
    effect = mCores[core].mEffect;
    return 0;
}

int SoundProcessor::ClearEffect(int core)
{
    if (!ValidCore(core))
    {
        return IOP_ERROR_ILLEGAL_ARGUMENT;
    }
    mCores[core].mReverb.Clear();
    return 0;
}

int SoundProcessor::Transfer(int channel, const uint8_t* bytes, uint32_t address, uint32_t size, uint64_t now)
{
    // The address is checked first so that kMemorySize - address cannot wrap, and address + size,
    // which could overflow, is never formed.
    if (channel < 0 || channel >= IOP_SPU_DMA_CHANNELS || !bytes || size == 0 || address >= kMemorySize ||
        size > kMemorySize - address)
    {
        return IOP_ERROR_ILLEGAL_ARGUMENT;
    }
    Channel& c = mChannels[channel];
    if (c.mEnd > now)
    {
        return IOP_ERROR_BUSY;
    }
    // The bytes arrive at once and only the end time is spread out, so voices can already play the
    // new data while the channel still counts as busy.
    std::memcpy(mMemory.get() + address, bytes, size);
    uint64_t microseconds = (uint64_t(size) + kTransferBytesPerMicrosecond - 1) / kTransferBytesPerMicrosecond;
    // Both divisions round up. For 100 bytes: (100 + 15) / 16 is 7 microseconds, and (7 * 36864 +
    // 999) / 1000 is 259 clocks.
    c.mEnd = now + (microseconds * kClocksPerMillisecond + 999) / 1000;
    return 0;
}

int SoundProcessor::TransferTimeLeft(int channel, uint64_t now) const
{
    if (channel < 0 || channel >= IOP_SPU_DMA_CHANNELS)
    {
        return IOP_ERROR_ILLEGAL_ARGUMENT;
    }
    const Channel& c = mChannels[channel];
    if (c.mEnd <= now)
    {
        return 0;
    }
    // Microseconds, rounded up so that 0 means finished and nothing else: a single clock left
    // reads as 1.
    return int(((c.mEnd - now) * 1000 + kClocksPerMillisecond - 1) / kClocksPerMillisecond);
}

bool SoundProcessor::StartBlockInput(int core, uint32_t buffer, uint32_t size, IopReader reader)
{
    if (!ValidCore(core) || !reader || size < kBlockUnit)
    {
        return false;
    }
    Core& c = mCores[core];
    c.mBlockPlaying = true;
    c.mBlockBuffer = buffer;
    // Only whole units are played; a shorter rest at the end of the buffer is left out. The check
    // above guarantees at least one unit, so the loop length is not 0.
    c.mBlockSize = size - size % kBlockUnit;
    c.mBlockAt = 0;
    // The reader is kept and not its result, because ReadBlockInput asks for the memory anew in
    // each slice.
    c.mBlockReader = reader;
    return true;
}

void SoundProcessor::StopBlockInput(int core)
{
    if (ValidCore(core))
    {
        mCores[core].mBlockPlaying = false;
    }
}

uint32_t SoundProcessor::GetBlockInputPosition(int core) const
{
    if (!ValidCore(core) || !mCores[core].mBlockPlaying)
    {
        return 0;
    }
    const Core& c = mCores[core];
    constexpr uint32_t kUnitFrames = kBlockUnit / 4;
    // The division comes first and drops the place inside the unit: at frame kUnitFrames + 5 the
    // answer is the buffer plus one kBlockUnit.
    return c.mBlockBuffer + c.mBlockAt / kUnitFrames * kBlockUnit;
}

void SoundProcessor::SetTap(int core, int voice, std::vector<int16_t>* tap)
{
    // There is one tap at a time, and a voice out of range or a null vector switches it off. The
    // vector stays the caller's and must live until then, since RenderSlice appends to it.
    mTap = FindVoice(core, voice) ? tap : nullptr;
    mTapCore = core;
    mTapVoice = voice;
}

// --- Voices ---

void SoundProcessor::KeyOn(Core& core, int index)
{
    Voice& voice = core.mVoices[index];
    voice.mCurrent = voice.mStart;
    voice.mLoopWritten = false;
    // Must be set before BeginBlock, which decodes nothing for a voice that is not sounding.
    voice.mSounding = true;
    voice.mHistory = SpuAdpcmHistory();
    voice.mFraction = 0;
    voice.mIndex = 0;
    voice.mPrevious = 0;
    core.mEnded &= ~(1u << index);
    BeginBlock(voice);
    // The voice starts between a 0 and its first sample, so it rises from silence. mIndex is the
    // place of the sample held in mNext, here 0.
    voice.mNext = voice.mSamples[0];
}

void SoundProcessor::BeginBlock(Voice& voice)
{
    const uint8_t* block = mMemory.get() + voice.mCurrent;
    // The second byte of a block holds its flags. They are kept because EndBlock needs them once
    // the block has been played.
    voice.mFlags = block[1];
    if ((voice.mFlags & IOP_SPU_BLOCK_LOOP_START) && !voice.mLoopWritten)
    {
        voice.mLoop = voice.mCurrent;
    }
    // A voice that is not heard needs no samples: only a key-on makes it heard again, and that decodes afresh.
    if (voice.mSounding)
    {
        // The history runs on from the block before, also across a loop, so the blocks must be
        // decoded in playing order.
        SpuDecodeBlock(block, voice.mHistory, voice.mSamples);
    }
}

void SoundProcessor::EndBlock(Core& core, int index)
{
    Voice& voice = core.mVoices[index];
    if (voice.mFlags & IOP_SPU_BLOCK_LOOP_END)
    {
        // Set for silent voices as well, since they pass through their blocks too.
        core.mEnded |= 1u << index;
        voice.mCurrent = voice.mLoop;
        if (!(voice.mFlags & IOP_SPU_BLOCK_REPEAT))
        {
            // The voice has already been moved to the loop address and goes on from there unheard.
            voice.mSounding = false;
        }
    }
    else
    {
        voice.mCurrent = (voice.mCurrent + IOP_SPU_BLOCK_SIZE) & kAddressMask;
    }
}

void SoundProcessor::NextBlock(Core& core, int index)
{
    Voice& voice = core.mVoices[index];
    // The end comes first: it chooses the next address, and it may silence the voice, in which
    // case BeginBlock does not decode.
    EndBlock(core, index);
    BeginBlock(voice);
    voice.mIndex = 0;
}

void SoundProcessor::RunVoice(Core& core, int index, int16_t* samples, int frames)
{
    Voice& voice = core.mVoices[index];
    // First the samples the slice passes, in a row: run[0] and run[1] are the two the voice plays between now, run[k]
    // and run[k + 1] the two after k steps. Then each frame interpolates at its position in the row, without a branch.
    uint64_t end = uint64_t(voice.mFraction) + uint64_t(voice.mPitch) * uint64_t(frames);
    // The samples the voice moves on in this slice: pitch 0x1800 from fraction 0 over 4 frames
    // ends at 0x6000, which is 6 steps. The row needs steps + 2 entries; 256 frames at kMaxPitch
    // take at most 1024 steps, so 1026 entries.
    uint32_t steps = uint32_t(end >> kPitchShift);
    int16_t* run = mRun;
    run[0] = int16_t(voice.mPrevious);
    run[1] = int16_t(voice.mNext);
    // The index of the last entry filled; the row is complete at steps + 1.
    uint32_t filled = 1;
    while (filled <= steps)
    {
        if (!voice.mSounding)
        {
            // Silenced (an end without repeat, or never heard): nothing from the step that found it on, not even the
            // way down from the last sample.
            run[filled - 1] = 0;
            std::fill(run + filled, run + steps + 2, int16_t(0));
            break;
        }
        // The sample in mNext is the last of its block, so the next one comes from a new block,
        // and that change may silence the voice.
        if (voice.mIndex == kSpuBlockSamples - 1)
        {
            NextBlock(core, index);
            run[++filled] = voice.mSounding ? voice.mSamples[0] : int16_t(0);
            continue;
        }
        // The rest of the block, or as much of it as the slice reaches.
        uint32_t count = std::min<uint32_t>(uint32_t(kSpuBlockSamples - 1 - voice.mIndex), steps + 1 - filled);
        std::memcpy(run + filled + 1, voice.mSamples + voice.mIndex + 1, count * sizeof(int16_t));
        voice.mIndex += int(count);
        filled += count;
    }
    if (!voice.mSounding && filled <= steps)
    {
        // Silenced on a step inside the slice: the rest of the steps still move the voice on, silently.
        SkipSamples(core, index, steps + 1 - filled);
    }
    uint32_t position = voice.mFraction;
    const uint32_t pitch = voice.mPitch;
    for (int f = 0; f < frames; ++f)
    {
        // For the 4 frames at pitch 0x1800, k is 0, 1, 3 and 4, with a fraction of one half at the
        // second and fourth. Halfway between 100 and 200 the sample is 150.
        uint32_t k = position >> kPitchShift;
        int32_t fraction = int32_t(position & (kPitchOne - 1));
        int32_t from = run[k];
        // Between two 16-bit samples: 16 bits again.
        samples[f] = int16_t(from + (((run[k + 1] - from) * fraction) >> kPitchShift));
        position += pitch;
    }
    // These two become run[0] and run[1] of the next slice, so the sound goes on without a seam
    // whatever the slice lengths are.
    voice.mPrevious = run[steps];
    voice.mNext = run[steps + 1];
    voice.mFraction = uint32_t(end & (kPitchOne - 1));
}

void SoundProcessor::SkipSamples(Core& core, int index, uint64_t steps)
{
    Voice& voice = core.mVoices[index];
    // Whole blocks at a time: only their flags matter to a voice that is not heard.
    while (steps > 0)
    {
        // Steps that stay inside the block; one more reaches the first sample of the next. With 2
        // left in the block, 5 steps use 3 to cross over, and the other 2 set mIndex to 2.
        uint64_t inBlock = uint64_t(kSpuBlockSamples - 1 - voice.mIndex);
        if (steps <= inBlock)
        {
            voice.mIndex += int(steps);
            break;
        }
        steps -= inBlock + 1;
        // Going through each block, and not jumping ahead, keeps loops, end bits and the current
        // address right for whoever reads the registers.
        NextBlock(core, index);
    }
}

void SoundProcessor::StepSilentVoice(Core& core, int index, int frames)
{
    Voice& voice = core.mVoices[index];
    // The same sum as in RunVoice, so a voice ends at the same place whichever of the two moves
    // it.
    uint64_t total = uint64_t(voice.mFraction) + uint64_t(voice.mPitch) * uint64_t(frames);
    voice.mFraction = uint32_t(total & (kPitchOne - 1));
    SkipSamples(core, index, total >> kPitchShift);
    voice.mPrevious = 0;
    voice.mNext = 0;
}

// --- Mixing ---

void SoundProcessor::ReadBlockInput(Core& core, int frames)
{
    constexpr uint32_t kUnitFrames = kBlockUnit / 4;
    const uint8_t* bytes = nullptr;
    // While the core's digital output carries a bitstream the input is silent, but its position
    // moves on as usual.
    bool heard = core.mBlockPlaying && !(core.mDigitalOutput & kDigitalBitstream);
    if (core.mBlockPlaying)
    {
        bytes = static_cast<const uint8_t*>(core.mBlockReader(core.mBlockBuffer, core.mBlockSize));
        if (!bytes)
        {
            // The buffer is no longer I/O processor memory: the input stops rather than read elsewhere.
            core.mBlockPlaying = false;
            heard = false;
        }
    }
    uint32_t loopFrames = core.mBlockSize / 4;
    for (int f = 0; f < frames; ++f)
    {
        int16_t left = 0;
        int16_t right = 0;
        if (heard)
        {
            uint32_t unit = core.mBlockAt / kUnitFrames;
            uint32_t at = core.mBlockAt % kUnitFrames;
            // A unit holds all its left samples in the first half and the right ones in the
            // second: frame 3 of a unit has its left sample at byte 6 and its right one at
            // kBlockUnit / 2 + 6.
            const uint8_t* base = bytes + unit * kBlockUnit + at * 2;
            std::memcpy(&left, base, 2);
            std::memcpy(&right, base + kBlockUnit / 2, 2);
        }
        if (core.mBlockPlaying && ++core.mBlockAt == loopFrames)
        {
            core.mBlockAt = 0;
        }
        // One scratch row serves both cores, so MixCore must use it before the other core's input
        // is read.
        mInput[0][f] = left;
        mInput[1][f] = right;
    }
}

void SoundProcessor::MixCore(int c, const int32_t* otherLeft, const int32_t* otherRight, int frames)
{
    Core& core = mCores[c];
    ReadBlockInput(core, frames);
    int32_t(*bus)[kSlice] = mBus[c];
    const int32_t* other[2] = {otherLeft, otherRight};
    int32_t effect[2][kSlice];
    int32_t wet[2][kSlice];
    for (int side = 0; side < 2; ++side)
    {
        // Left bits sit one above the right ones in the mixer word.
        uint32_t up = side == 0 ? 1 : 0;
        uint32_t mixer = core.mMixer;
        bool voicesDry = mixer & (IOP_SPU_MIX_VOICES_DRY_RIGHT << up);
        bool voicesEffect = mixer & (IOP_SPU_MIX_VOICES_EFFECT_RIGHT << up);
        bool inputDry = mixer & (IOP_SPU_MIX_INPUT_DRY_RIGHT << up);
        bool inputEffect = mixer & (IOP_SPU_MIX_INPUT_EFFECT_RIGHT << up);
        // Core 0 is given null here, so its core bits have no effect; only core 1 can take in the
        // other core.
        bool coreDry = other[side] && (mixer & (IOP_SPU_MIX_CORE_DRY_RIGHT << up));
        bool coreEffect = other[side] && (mixer & (IOP_SPU_MIX_CORE_EFFECT_RIGHT << up));
        int32_t inputVolume = SixteenBit(core.mInputVolume[side]);
        int32_t* dry = bus[side == 0 ? kDryLeft : kDryRight];
        const int32_t* voiceEffect = bus[side == 0 ? kEffectLeft : kEffectRight];
        for (int f = 0; f < frames; ++f)
        {
            int32_t input = (mInput[side][f] * inputVolume) >> kWideVolumeShift;
            int32_t d = (voicesDry ? dry[f] : 0) + (inputDry ? input : 0) + (coreDry ? other[side][f] : 0);
            int32_t e =
                (voicesEffect ? voiceEffect[f] : 0) + (inputEffect ? input : 0) + (coreEffect ? other[side][f] : 0);
            // The sum is limited only after all sources are added, so loud parts of opposite sign
            // can still cancel. The result replaces the voices' sum in the bus, from which the
            // second pass reads it.
            dry[f] = Clamp16(d);
            effect[side][f] = Clamp16(e);
            // Zeroed so that a core whose effect is off adds nothing below.
            wet[side][f] = 0;
        }
    }
    if (core.mEffectEnabled && core.mReverb.GetMode() != IOP_SPU_EFFECT_OFF)
    {
        core.mReverb.Process(effect[0], effect[1], wet[0], wet[1], frames);
    }
    for (int side = 0; side < 2; ++side)
    {
        int32_t effectReturn = SixteenBit(core.mEffectReturn[side]);
        int32_t master = FifteenBit(core.mMasterVolume[side]);
        const int32_t* dry = bus[side == 0 ? kDryLeft : kDryRight];
        int32_t* out = mOutput[c][side];
        for (int f = 0; f < frames; ++f)
        {
            int32_t returned = (Clamp16(wet[side][f]) * effectReturn) >> kWideVolumeShift;
            // Limited again after the volume, because a negative one can leave the range: -32768 *
            // -16384 >> 14 is 32768, one too many for 16 bits.
            out[f] = Clamp16((Clamp16(dry[f] + returned) * master) >> kVoiceVolumeShift);
        }
    }
}

// Must run before any voice moves in the slice, as it compares where the voices stand now. A twin
// always has a lower number, so RenderSlice has played it by the time its copy is needed.
void SoundProcessor::FindTwins()
{
    // A cheap key first (where each voice is in its data, and how fast it moves), the whole playback only for voices
    // whose keys match: most voices differ in their place.
    uint64_t keys[kVoices];
    for (int v = 0; v < kVoices; ++v)
    {
        mTwinOf[v] = -1;
        const Core& core = mCores[v / kVoicesPerCore];
        const Voice& voice = core.mVoices[v % kVoicesPerCore];
        keys[v] = 0;
        if (!mTwinVoices || !voice.mSounding)
        {
            continue;
        }
        // The parts do not overlap: pitch takes bits 0 to 13, the fraction 14 to 25, the index 26
        // to 31 and the address starts at 32. The index must therefore stay below 64.
        keys[v] = uint64_t(voice.mCurrent) << 32 | uint64_t(voice.mIndex) << 26 | uint64_t(voice.mFraction) << 14 |
                  voice.mPitch;
        // The end bit lives in the core and not in the playback, so it is compared separately. If
        // it differed, copying the twin's bit after the slice could report an end that this voice
        // did not reach.
        bool ended = (core.mEnded >> (v % kVoicesPerCore)) & 1;
        // The first earlier voice alike: a voice alike with an earlier one is its twin too, so the first one plays.
        for (int u = 0; u < v; ++u)
        {
            if (keys[u] != keys[v] || mTwinOf[u] >= 0)
            {
                continue;
            }
            const Core& other = mCores[u / kVoicesPerCore];
            const Voice& candidate = other.mVoices[u % kVoicesPerCore];
            if (static_cast<const Playback&>(candidate) == static_cast<const Playback&>(voice) &&
                bool((other.mEnded >> (u % kVoicesPerCore)) & 1) == ended)
            {
                mTwinOf[v] = u;
                break;
            }
        }
    }
}

void SoundProcessor::RenderSlice(int16_t* out, int frames)
{
    FindTwins();
    for (int c = 0; c < kCores; ++c)
    {
        for (int b = 0; b < 4; ++b)
        {
            // The voices add to the buses, so what the last slice left there must go first.
            std::fill(mBus[c][b], mBus[c][b] + frames, 0);
        }
    }
    for (int v = 0; v < kVoices; ++v)
    {
        int c = v / kVoicesPerCore;
        int i = v % kVoicesPerCore;
        Core& core = mCores[c];
        Voice& voice = core.mVoices[i];
        int16_t* samples = mVoiceSamples[v];
        bool tapped = mTap && c == mTapCore && i == mTapVoice;
        if (!voice.mSounding)
        {
            // A silent voice still moves unless its pitch is 0. Without the shortcut RunVoice
            // moves it the long way, and its samples are not mixed.
            if (voice.mPitch != 0 && mSilentShortcut)
            {
                StepSilentVoice(core, i, frames);
            }
            else if (voice.mPitch != 0)
            {
                RunVoice(core, i, samples, frames);
            }
            if (tapped)
            {
                // Zeros keep the tap in step with the output, one entry per frame.
                mTap->insert(mTap->end(), size_t(frames), int16_t(0));
            }
            continue;
        }
        if (int twin = mTwinOf[v]; twin >= 0)
        {
            // Its twin has played the slice already: the same samples, and where they leave it.
            const Core& twinCore = mCores[twin / kVoicesPerCore];
            std::copy(mVoiceSamples[twin], mVoiceSamples[twin] + frames, samples);
            static_cast<Playback&>(voice) = twinCore.mVoices[twin % kVoicesPerCore];
            core.mEnded |= ((twinCore.mEnded >> (twin % kVoicesPerCore)) & 1) << i;
        }
        else
        {
            // A voice silenced during the slice (an end without repeat) gives zeros from then on.
            RunVoice(core, i, samples, frames);
        }
        if (tapped)
        {
            // The tap gets the voice before its volumes and switches.
            mTap->insert(mTap->end(), samples, samples + frames);
        }
        // A voice with a twin is still mixed with its own volumes and switches; only the playing
        // is shared.
        int32_t volume[2] = {FifteenBit(voice.mVolume[0]), FifteenBit(voice.mVolume[1])};
        // Dry, then effect: each pair of buses in one pass, a side that is not switched on getting volume 0.
        for (int pair = 0; pair < 4; pair += 2)
        {
            bool left = core.mSwitch[pair] & (1u << i);
            bool right = core.mSwitch[pair + 1] & (1u << i);
            if (!left && !right)
            {
                continue;
            }
            // Sixteen bits by fifteen: the compiler can multiply these eight at a time.
            int16_t leftVolume = int16_t(left ? volume[0] : 0);
            int16_t rightVolume = int16_t(right ? volume[1] : 0);
            int32_t* __restrict leftBus = mBus[c][pair];
            int32_t* __restrict rightBus = mBus[c][pair + 1];
            const int16_t* __restrict voiceSamples = samples;
            for (int f = 0; f < frames; ++f)
            {
                // Sums are 32 bits wide and not limited here; MixCore does that once all voices
                // are in.
                leftBus[f] += (int32_t(voiceSamples[f]) * leftVolume) >> kVoiceVolumeShift;
                rightBus[f] += (int32_t(voiceSamples[f]) * rightVolume) >> kVoiceVolumeShift;
            }
        }
    }
    MixCore(0, nullptr, nullptr, frames);
    // Core 0 must be finished first because its output is an input of core 1. What is heard is
    // core 1's output alone, so core 0 reaches it only through core 1's mixer bits.
    MixCore(1, mOutput[0][0], mOutput[0][1], frames);
    for (int f = 0; f < frames; ++f)
    {
        // MixCore has already limited the values to 16 bits, so the cast loses nothing.
        out[2 * f] = int16_t(mOutput[1][0][f]);
        out[2 * f + 1] = int16_t(mOutput[1][1][f]);
    }
}

void SoundProcessor::Render(int16_t* out, int frames)
{
    while (frames > 0)
    {
        // The scratch rows and buses have room for kSlice frames, so longer requests are cut up.
        // The caller's buffer needs two samples per frame; with 0 frames nothing is written and no
        // voice moves.
        int slice = std::min(frames, kSlice);
        RenderSlice(out, slice);
        out += 2 * slice;
        frames -= slice;
    }
}
