/*
 * Translates voice numbers and switch names into the core, voice and register arguments of the I/O
 * processor kernel's SPU calls. The kernel table is kept in sKernel, which SpuAttach stores and
 * the other functions use without testing it, so SpuAttach must come first. Register reads turn
 * negative results into 0, and the setters ignore what the kernel returns. Effect settings are
 * converted to the kernel's own structure on the way.
 */
#include "iop/sound/SpuAccess.h"

#include "host/iop/IopKernelApi.h"

namespace
{
const IopKernel* sKernel = nullptr;

// Together with NumberOf this splits a voice number: voice 7 is number 3 on core 1. MaskBit in
// SoundVoices.cpp relies on the same split.
int CoreOf(int voice)
{
    return voice & 1;
}

int NumberOf(int voice)
{
    return voice / 2;
}

// NoiseOn takes the return after the switch. A new SpuSwitch value without a case of its own would
// end up at the noise register too.
int SwitchRegister(SpuSwitch which)
{
    switch (which)
    {
        case SpuSwitch::KeyOn:
            return IOP_SPU_CORE_KEY_ON;
        case SpuSwitch::KeyOff:
            return IOP_SPU_CORE_KEY_OFF;
        case SpuSwitch::DryLeft:
            return IOP_SPU_CORE_DRY_LEFT;
        case SpuSwitch::DryRight:
            return IOP_SPU_CORE_DRY_RIGHT;
        case SpuSwitch::EffectLeft:
            return IOP_SPU_CORE_EFFECT_LEFT;
        case SpuSwitch::EffectRight:
            return IOP_SPU_CORE_EFFECT_RIGHT;
        case SpuSwitch::NoiseOn:
            break;
    }
    return IOP_SPU_CORE_NOISE;
}

// A failed read thus looks like a register holding 0: no voice ended, or every switch off. Callers
// cannot tell the two apart.
uint32_t Positive(int value)
{
    return value < 0 ? 0 : uint32_t(value);
}

// Starts from zeros, so any kernel field not named here is passed as 0. The depths are narrowed to
// 16 bits.
IopSpuEffect ToEffect(const SpuEffectAttributes& attributes)
{
    IopSpuEffect effect = {};
    effect.mode = attributes.mode;
    effect.depthLeft = int16_t(attributes.depthLeft);
    effect.depthRight = int16_t(attributes.depthRight);
    effect.delay = attributes.delay;
    effect.feedback = attributes.feedback;
    return effect;
}
} // namespace

bool SpuAttach(const IopKernel* kernel)
{
    sKernel = kernel;
    // The size is tested first, because a shorter table may not contain the members used after it.
    // The last test makes a real register read and wants a result that is not negative.
    return kernel->size >= sizeof(IopKernel) && kernel->SpuInit && kernel->SpuGetCore(0, IOP_SPU_CORE_MIXER) >= 0;
}

void SpuInitLibrary()
{
    sKernel->SpuInit();
}

void SpuSetVoiceStart(int voice, uint32_t address)
{
    sKernel->SpuSetVoice(CoreOf(voice), NumberOf(voice), IOP_SPU_VOICE_START, address);
}

void SpuSetVoiceLoop(int voice, uint32_t address)
{
    sKernel->SpuSetVoice(CoreOf(voice), NumberOf(voice), IOP_SPU_VOICE_LOOP, address);
}

void SpuSetVoiceVolume(int voice, int32_t left, int32_t right)
{
    sKernel->SpuSetVoice(CoreOf(voice), NumberOf(voice), IOP_SPU_VOICE_VOLUME_LEFT, uint32_t(left));
    sKernel->SpuSetVoice(CoreOf(voice), NumberOf(voice), IOP_SPU_VOICE_VOLUME_RIGHT, uint32_t(right));
}

void SpuSetVoicePitch(int voice, uint32_t pitch)
{
    sKernel->SpuSetVoice(CoreOf(voice), NumberOf(voice), IOP_SPU_VOICE_PITCH, pitch);
}

void SpuSetVoiceEnvelope2(int voice, uint32_t value)
{
    sKernel->SpuSetVoice(CoreOf(voice), NumberOf(voice), IOP_SPU_VOICE_ENVELOPE_2, value);
}

uint32_t SpuGetVoiceAddress(int voice)
{
    return Positive(sKernel->SpuGetVoice(CoreOf(voice), NumberOf(voice), IOP_SPU_VOICE_CURRENT));
}

uint32_t SpuGetEndFlags(int core)
{
    return Positive(sKernel->SpuGetCore(core, IOP_SPU_CORE_END));
}

// Writes the switch word for the whole core, so callers pass the full set of voices and not just
// the changed ones. Bits beyond the core's voices are dropped.
void SpuSetSwitch(int core, SpuSwitch which, uint32_t voices)
{
    sKernel->SpuSetCore(core, SwitchRegister(which), voices & kSpuCoreMask);
}

uint32_t SpuGetSwitch(int core, SpuSwitch which)
{
    return Positive(sKernel->SpuGetCore(core, SwitchRegister(which)));
}

void SpuSetMasterVolume(int core, int32_t left, int32_t right)
{
    sKernel->SpuSetCore(core, IOP_SPU_CORE_MASTER_VOLUME_LEFT, uint32_t(left));
    sKernel->SpuSetCore(core, IOP_SPU_CORE_MASTER_VOLUME_RIGHT, uint32_t(right));
}

void SpuSetInputVolume(int core, int32_t left, int32_t right)
{
    sKernel->SpuSetCore(core, IOP_SPU_CORE_INPUT_VOLUME_LEFT, uint32_t(left));
    sKernel->SpuSetCore(core, IOP_SPU_CORE_INPUT_VOLUME_RIGHT, uint32_t(right));
}

void SpuSetEffectReturnVolume(int core, int32_t left, int32_t right)
{
    sKernel->SpuSetCore(core, IOP_SPU_CORE_EFFECT_RETURN_LEFT, uint32_t(left));
    sKernel->SpuSetCore(core, IOP_SPU_CORE_EFFECT_RETURN_RIGHT, uint32_t(right));
}

void SpuSetEffectAreaEnd(int core, uint32_t address)
{
    sKernel->SpuSetCore(core, IOP_SPU_CORE_EFFECT_END, address);
}

void SpuSetEffectAttributes(int core, const SpuEffectAttributes& attributes)
{
    IopSpuEffect effect = ToEffect(attributes);
    sKernel->SpuSetEffect(core, &effect);
}

// Changes depth, delay and feedback but keeps the current mode: it is read back from the core and
// replaces the one in attributes.
void SpuSetEffectParameters(int core, const SpuEffectAttributes& attributes)
{
    IopSpuEffect effect = {};
    sKernel->SpuGetEffect(core, &effect);
    IopSpuEffect changed = ToEffect(attributes);
    changed.mode = effect.mode;
    sKernel->SpuSetEffect(core, &changed);
}

void SpuClearEffectWorkArea(int core, int)
{
    sKernel->SpuClearEffect(core);
}

void SpuEnableEffects(int core)
{
    sKernel->SpuSetCore(core, IOP_SPU_CORE_EFFECT_ENABLE, 1);
}

void SpuSetMixer(int core, uint32_t switches)
{
    sKernel->SpuSetCore(core, IOP_SPU_CORE_MIXER, switches);
}

void SpuSetDigitalOutput(uint32_t mode)
{
    sKernel->SpuSetCore(0, IOP_SPU_CORE_DIGITAL_OUTPUT, mode);
    sKernel->SpuSetCore(1, IOP_SPU_CORE_DIGITAL_OUTPUT, mode);
}

// True means that the kernel accepted the transfer, not that it has finished; SpuTransferDone
// tells that.
bool SpuStartTransfer(int channel, const void* source, uint32_t destination, uint32_t size)
{
    return sKernel->SpuTransfer(channel, source, destination, size) >= 0;
}

// Only a status of exactly 0 counts as done, so an error status reads as not finished.
bool SpuTransferDone(int channel)
{
    return sKernel->SpuTransferStatus(channel, 0) == 0;
}
