#pragma once

// The sound processor as the sound module drives it: the few register, switch and transfer operations of the platform's
// sound library that the module uses, reached through the I/O processor kernel's table. Voices are numbered 0 to 47
// as the module numbers them: even numbers are core 0, odd numbers core 1, the voice within its core is number / 2.
// Callers hold the module's sound-processor semaphore where the module's locking rules ask for it.

#include "host/iop/IopKernelApi.h"

#include <stdint.h>

struct IopKernel;

constexpr int kSpuVoicesPerCore = IOP_SPU_VOICES_PER_CORE;
constexpr int kSpuVoiceCount = IOP_SPU_CORE_COUNT * kSpuVoicesPerCore;
constexpr uint32_t kSpuCoreMask = 0xffffff;
constexpr uint32_t kSpuMemorySize = IOP_SPU_MEMORY_SIZE;
constexpr uint32_t kSpuSilentBlock = IOP_SPU_REST_ADDRESS;
constexpr uint32_t kSpuSilentBlockBytes = 64;
constexpr uint32_t kSpuEffectAreaEnd = 0x1fffff;
constexpr uint32_t kSpuVolumeFull = 0x3fff;

enum class SpuSwitch
{
    KeyOn,
    KeyOff,
    DryLeft,
    DryRight,
    EffectLeft,
    EffectRight,
    NoiseOn,
};

struct SpuEffectAttributes
{
    int32_t mode;
    int32_t depthLeft;
    int32_t depthRight;
    int32_t delay;
    int32_t feedback;
};

// False when the kernel offers no sound processor.
bool SpuAttach(const IopKernel* kernel);
void SpuInitLibrary();

void SpuSetVoiceStart(int voice, uint32_t address);
void SpuSetVoiceLoop(int voice, uint32_t address);
void SpuSetVoiceVolume(int voice, int32_t left, int32_t right);
void SpuSetVoicePitch(int voice, uint32_t pitch);
void SpuSetVoiceEnvelope2(int voice, uint32_t value);
// The voice's current address (NAX).
uint32_t SpuGetVoiceAddress(int voice);
// The core's end flags (ENDX), one bit per voice of the core.
uint32_t SpuGetEndFlags(int core);

void SpuSetSwitch(int core, SpuSwitch which, uint32_t voices);
uint32_t SpuGetSwitch(int core, SpuSwitch which);

void SpuSetMasterVolume(int core, int32_t left, int32_t right);
void SpuSetInputVolume(int core, int32_t left, int32_t right);
void SpuSetEffectReturnVolume(int core, int32_t left, int32_t right);
void SpuSetEffectAreaEnd(int core, uint32_t address);
void SpuSetEffectAttributes(int core, const SpuEffectAttributes& attributes);
// Changes only depth, delay and feedback; the mode stays.
void SpuSetEffectParameters(int core, const SpuEffectAttributes& attributes);
void SpuClearEffectWorkArea(int core, int mode);
void SpuEnableEffects(int core);
void SpuSetMixer(int core, uint32_t switches);
void SpuSetDigitalOutput(uint32_t mode);

// Voice transfers (DMA channels 0 and 1) from I/O processor memory into sound memory, in write mode. False when the
// transfer was refused (a range outside either memory).
bool SpuStartTransfer(int channel, const void* source, uint32_t destination, uint32_t size);
// True once the channel's last transfer has finished.
bool SpuTransferDone(int channel);
