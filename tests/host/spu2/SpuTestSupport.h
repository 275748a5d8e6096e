#pragma once

#include "host/spu2/SoundProcessor.h"

#include <array>
#include <initializer_list>
#include <vector>

// ADPCM blocks and voice set-ups for the sound processor's tests.

using SpuBlock = std::array<uint8_t, 16>;

// A block whose 28 samples all come from one nibble. With shift 0 and filter 0 (the default) each sample is
// nibble x 4096, so the block plays a steady level.
inline SpuBlock ConstantBlock(uint8_t flags, int nibble = 1, int shift = 0, int filter = 0)
{
    SpuBlock block = {};
    block[0] = uint8_t((filter << 4) | shift);
    block[1] = flags;
    uint8_t pair = uint8_t((nibble & 0xF) | ((nibble & 0xF) << 4));
    for (int i = 2; i < 16; ++i)
    {
        block[size_t(i)] = pair;
    }
    return block;
}

// The block of silence that loops on itself, where resting voices play.
inline SpuBlock SilentBlock()
{
    return ConstantBlock(IOP_SPU_BLOCK_LOOP_START | IOP_SPU_BLOCK_LOOP_END | IOP_SPU_BLOCK_REPEAT, 0);
}

inline void PutBlocks(SoundProcessor& spu, uint32_t address, std::initializer_list<SpuBlock> blocks)
{
    for (const SpuBlock& block : blocks)
    {
        std::copy(block.begin(), block.end(), spu.GetMemory() + address);
        address += IOP_SPU_BLOCK_SIZE;
    }
}

// The routing the sound module sets up: every voice dry on both sides, core 0 into core 1, core 1's voices also to
// its effect input, full master volumes, the silent block in place.
inline void ModuleRouting(SoundProcessor& spu)
{
    PutBlocks(spu, IOP_SPU_REST_ADDRESS, {SilentBlock()});
    for (int core = 0; core < IOP_SPU_CORE_COUNT; ++core)
    {
        spu.SetCore(core, IOP_SPU_CORE_MASTER_VOLUME_LEFT, 0x3FFF);
        spu.SetCore(core, IOP_SPU_CORE_MASTER_VOLUME_RIGHT, 0x3FFF);
        spu.SetCore(core, IOP_SPU_CORE_DRY_LEFT, 0xFFFFFF);
        spu.SetCore(core, IOP_SPU_CORE_DRY_RIGHT, 0xFFFFFF);
    }
    spu.SetCore(0, IOP_SPU_CORE_MIXER, 0x0CC0);
    spu.SetCore(1, IOP_SPU_CORE_MIXER, 0xFFCC);
}

struct SpuPlay
{
    int mCore = 1;
    int mVoice = 0;
    uint32_t mStart = 0x10000;
    uint32_t mLoop = IOP_SPU_REST_ADDRESS;
    uint32_t mPitch = 0x1000;
    uint32_t mVolumeLeft = 0x3FFF;
    uint32_t mVolumeRight = 0x3FFF;
    // Writes the loop address again after the key-on, as the sound module's tick does.
    bool mLockLoop = true;
};

inline void Play(SoundProcessor& spu, const SpuPlay& play)
{
    spu.SetVoice(play.mCore, play.mVoice, IOP_SPU_VOICE_START, play.mStart);
    spu.SetVoice(play.mCore, play.mVoice, IOP_SPU_VOICE_PITCH, play.mPitch);
    spu.SetVoice(play.mCore, play.mVoice, IOP_SPU_VOICE_VOLUME_LEFT, play.mVolumeLeft);
    spu.SetVoice(play.mCore, play.mVoice, IOP_SPU_VOICE_VOLUME_RIGHT, play.mVolumeRight);
    spu.SetVoice(play.mCore, play.mVoice, IOP_SPU_VOICE_LOOP, play.mLoop);
    spu.SetCore(play.mCore, IOP_SPU_CORE_KEY_ON, 1u << play.mVoice);
    if (play.mLockLoop)
    {
        spu.SetVoice(play.mCore, play.mVoice, IOP_SPU_VOICE_LOOP, play.mLoop);
    }
}

inline std::vector<int16_t> Mix(SoundProcessor& spu, int frames)
{
    std::vector<int16_t> out(size_t(frames) * 2);
    spu.Render(out.data(), frames);
    return out;
}

inline bool Ended(const SoundProcessor& spu, int core, int voice)
{
    return (spu.GetCore(core, IOP_SPU_CORE_END) >> voice) & 1;
}
