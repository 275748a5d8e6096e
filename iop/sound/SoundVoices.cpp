/*
 * Keeps a software record of each voice beside the hardware registers and turns sample commands
 * into register writes and queued switch changes. A play command stops the instance's old voices,
 * allocates a group, fills the voice records and then keys the group. Key-on, key-off and mix
 * changes gather in sMasks until VoiceTick writes them to both cores. The hold flags keep a voice
 * from being allocated again, and the owner field tells which instance may still change or stop
 * it. A sample voice counts as finished once its playback address rests on the silent block, and
 * CheckFinishedVoices reports stopped instances from that.
 */
#include "iop/sound/SoundVoices.h"

#include "iop/sound/Chorlap.h"
#include "iop/sound/SoundEvents.h"
#include "iop/sound/SoundMemory.h"
#include "iop/sound/SoundStreams.h"
#include "iop/sound/SoundTransfers.h"
#include "iop/sound/SpuAccess.h"

using namespace SoundProtocol;

namespace Chorlap
{
namespace
{
// Pause in VoiceTick between writing the switches and writing the loop addresses again. spuSema
// stays held for its whole length, so other voice work waits.
constexpr uint32_t kTickSettleMicroseconds = 85;
constexpr uint32_t kEffectTimeScale = 1000;
constexpr uint32_t kAddressAlignMask = ~0xfu;
// A start position carries 28 bits of samples; 16 bytes hold 28 samples, so a position is s x 4 / 7 bytes.
constexpr uint32_t kStartPositionMask = 0x0fffffff;

// The first four values index the switch table in ReadMixMasks, so their order must match that
// table. The two tables in VoiceTick need kMaskCount entries each.
enum Mask
{
    kDryLeft,
    kDryRight,
    kEffectLeft,
    kEffectRight,
    kKeyOn,
    kKeyOff,
    kMaskCount,
};

VoiceRecord sVoices[kSpuVoiceCount];
// Loop address to write again after the next switch write, by voice. 0 means nothing is waiting.
uint32_t sPendingLoop[kSpuVoiceCount];
// One bit set per switch, covering both cores. The four mix sets keep their bits from tick to
// tick, while the two key sets are orders that VoiceTick empties once they are written.
uint64_t sMasks[kMaskCount];
// Voice number at which the next search begins. It equals kSpuVoiceCount after the last voice was
// taken, and AllocVoice then wraps it to 0.
uint32_t sCursor = 0;
// Handles of the current movie sound, 0 when there is none, so that ReleaseMovieAudio knows what
// to stop and free.
uint32_t sMovieResource = 0;
uint32_t sMovieInstance = 0;

// Even voices belong to core 0 and odd ones to core 1, with core 1's bits stored above core 0's.
// With 24 voices per core, voice 6 is bit 3 and voice 7 is bit 27.
uint64_t MaskBit(uint32_t voice)
{
    return uint64_t(1) << ((voice / 2) + kSpuVoicesPerCore * (voice & 1));
}

// Changes only the set in memory. The hardware follows at the next VoiceTick, so the last call
// before a tick decides.
void SetMask(Mask mask, uint32_t voice, bool on)
{
    if (on)
    {
        sMasks[mask] |= MaskBit(voice);
    }
    else
    {
        sMasks[mask] &= ~MaskBit(voice);
    }
}

uint32_t CoreBits(uint64_t mask, int core)
{
    return uint32_t(mask >> (kSpuVoicesPerCore * core)) & kSpuCoreMask;
}

// Starts the mix sets from what the cores hold now, because VoiceTick writes whole words: starting
// from empty sets would switch off voices that nobody has touched yet.
void ReadMixMasks()
{
    const SpuSwitch switches[] = {SpuSwitch::DryLeft, SpuSwitch::DryRight, SpuSwitch::EffectLeft,
                                  SpuSwitch::EffectRight};
    for (int m = kDryLeft; m <= kEffectRight; ++m)
    {
        sMasks[m] = uint64_t(SpuGetSwitch(0, switches[m]) & kSpuCoreMask) |
                    (uint64_t(SpuGetSwitch(1, switches[m]) & kSpuCoreMask) << kSpuVoicesPerCore);
    }
    sMasks[kKeyOn] = 0;
    sMasks[kKeyOff] = 0;
}

// A pair carries the left level in its low 16 bits and the right level in its high 16 bits:
// 0x10000800 sets left to 0x0800 and right to 0x1000.
void WriteVolume(uint32_t voice, uint32_t pair)
{
    SpuSetVoiceVolume(int(voice), int32_t(pair & kVolumeHalfMask), int32_t((pair >> 16) & kVolumeHalfMask));
}

bool IsStereo(const ResourceRecord& resource)
{
    return (resource.flags & kResourceStereo) != 0;
}

// The two voice numbers of an instance's group.
void GroupVoices(uint32_t instance, uint32_t group, uint8_t voices[2])
{
    const InstanceRecord& record = gModule.instances[instance];
    voices[0] = VoiceOf(record.firstVoices, group);
    voices[1] = VoiceOf(record.secondVoices, group);
}

// Also turns away kNoVoice, which marks an empty place in a group.
bool IsVoice(uint8_t voice)
{
    return voice < kSpuVoiceCount;
}

// A cleared voice is at rest: whatever the hardware still plays of it is a release on its way to the silent block.
void ClearVoiceRecord(uint32_t voice)
{
    sVoices[voice] = {};
    sVoices[voice].start = kSpuSilentBlock;
    sVoices[voice].loop = kSpuSilentBlock;
}
} // namespace

VoiceRecord& Voice(uint32_t voice)
{
    return sVoices[voice];
}

void VoicesReset()
{
    sCursor = 0;
    for (uint32_t v = 0; v < kSpuVoiceCount; ++v)
    {
        ClearVoiceRecord(v);
        sPendingLoop[v] = 0;
    }
    ReadMixMasks();
}

// The key-off goes straight to both cores instead of into sMasks, so it needs no further
// VoiceTick. VoicesReset then drops any key-on still waiting in the sets.
void VoicesSilence()
{
    for (uint32_t v = 0; v < kSpuVoiceCount; ++v)
    {
        SpuSetVoiceLoop(int(v), kSpuSilentBlock);
        SpuSetVoiceEnvelope2(int(v), 0);
    }
    for (int core = 0; core < 2; ++core)
    {
        SpuSetMasterVolume(core, 0, 0);
        SpuSetSwitch(core, SpuSwitch::KeyOff, kSpuCoreMask);
    }
    VoicesReset();
}

// Free means that nothing holds the voice and that it was either never started since it was last
// cleared or has played out. The hold test comes first: a voice keyed but not yet ticked may still
// show the end flag and address of its previous sound.
bool IsVoiceFree(uint32_t voice)
{
    const VoiceRecord& record = sVoices[voice];
    if (record.hold != 0)
    {
        return false;
    }
    if (record.start == kSpuSilentBlock)
    {
        return true;
    }
    int core = int(voice & 1);
    bool ended = (SpuGetEndFlags(core) >> (voice / 2)) & 1;
    // The end flag alone is not enough, since a looping voice raises it too when it passes its
    // last block. The mask drops the position inside the 16-byte block, so any address within the
    // silent block compares equal.
    return ended && (SpuGetVoiceAddress(int(voice)) & kAddressAlignMask) == kSpuSilentBlock;
}

// Reports the instance as stopped once no voice of its group 0 still sounds, apart from the given
// voice, which the caller already knows to be free. Emptying the group afterwards makes a second
// call return early, so the event is not sent twice.
void ReleaseIfSilent(uint32_t instance, uint32_t voice)
{
    if (!IsInstanceHandle(instance))
    {
        return;
    }
    uint8_t voices[2];
    GroupVoices(instance, 0, voices);
    if (voices[0] == kNoVoice && voices[1] == kNoVoice)
    {
        return;
    }
    for (uint8_t other : voices)
    {
        // A voice that only feeds the reverb never keeps its instance alive: it plays the same data as the first
        // voice and ends with it, or it would hold the instance (and two voices) for ever.
        if (IsVoice(other) && other != voice && sVoices[other].owner == instance && !sVoices[other].effectOnly &&
            !IsVoiceFree(other))
        {
            return;
        }
    }
    uint32_t resource = gModule.instances[instance].resource;
    gPS2SendEEInstanceStopped(instance, resource);
    InstanceRecord& record = gModule.instances[instance];
    record.firstVoices = WithVoice(record.firstVoices, 0, kNoVoice);
    record.secondVoices = WithVoice(record.secondVoices, 0, kNoVoice);
    // The reverb-only voice may still be sounding here. It loses its owner but stays unavailable
    // until IsVoiceFree finds it on the silent block.
    for (uint8_t v : voices)
    {
        if (IsVoice(v) && sVoices[v].owner == instance)
        {
            sVoices[v].owner = 0;
        }
    }
}

// Searches core 0 first and core 1 second, or core 1 alone, going round from the cursor so that a
// voice just released is not the first to be reused. Sounding voices are never taken away: if none
// is free the answer is kNoVoice. The caller must set hold or key the voice before searching
// again.
uint8_t AllocVoice(bool coreOneOnly)
{
    if (sCursor >= kSpuVoiceCount)
    {
        sCursor = 0;
    }
    // The former owner may not have been reported yet, because a voice can be found free here
    // before CheckFinishedVoices sees it. The report has to come before the owner is erased.
    auto take = [](uint32_t v)
    {
        ReleaseIfSilent(sVoices[v].owner, v);
        sVoices[v].owner = 0;
        sCursor = v + 1;
        return uint8_t(v);
    };
    if (!coreOneOnly)
    {
        // Rounds down to an even number, then steps by two to stay on core 0. A cursor of 5 tries
        // 4, 6, 8 and so on, wrapping from 46 to 0.
        uint32_t v = sCursor & ~1u;
        for (uint32_t tried = 0; tried < kSpuVoicesPerCore; ++tried)
        {
            if (IsVoiceFree(v))
            {
                return take(v);
            }
            v += 2;
            if (v >= kSpuVoiceCount)
            {
                v = 0;
            }
        }
    }
    // The same walk over the odd numbers: a cursor of 4 or 5 starts at 5 and wraps from 47 to 1.
    uint32_t v = sCursor | 1u;
    if (v >= kSpuVoiceCount)
    {
        v = 1;
    }
    for (uint32_t tried = 0; tried < kSpuVoicesPerCore; ++tried)
    {
        if (IsVoiceFree(v))
        {
            return take(v);
        }
        v += 2;
        if (v >= kSpuVoiceCount)
        {
            v = 1;
        }
    }
    return kNoVoice;
}

// The instance's resource must be set beforehand, since its flags decide how many voices are
// taken. Stereo needs two or fails as a whole; a mono effect sample needs one and takes a second
// if it can. With keep, the voices stay held after they fall silent.
bool AllocGroup(uint32_t instance, uint32_t group, bool keep)
{
    if (group >= kVoiceGroups || !IsInstanceHandle(instance))
    {
        return false;
    }
    InstanceRecord& record = gModule.instances[instance];
    const ResourceRecord& resource = gModule.resources[record.resource];
    uint32_t hold = keep ? kVoiceHeld : 0;
    uint8_t first = kNoVoice;
    uint8_t second = kNoVoice;
    if (IsStereo(resource))
    {
        first = AllocVoice(false);
        if (first == kNoVoice)
        {
            return false;
        }
        // The first voice still looks free at this point, so with no other voice left the second
        // search would come round and return it again. The hold prevents that.
        sVoices[first].hold = kVoiceHeld;
        second = AllocVoice(false);
        if (second == kNoVoice)
        {
            sVoices[first].hold = 0;
            return false;
        }
        sVoices[first].hold = hold;
        sVoices[second].hold = hold;
    }
    else if (resource.flags & kResourceEffect)
    {
        first = AllocVoice(false);
        if (first == kNoVoice)
        {
            return false;
        }
        if (gModule.reverbType != 0)
        {
            sVoices[first].hold = kVoiceHeld;
            // Failure here is accepted: second stays kNoVoice and the sample plays without its
            // reverb voice.
            second = AllocVoice(true);
            if (second != kNoVoice)
            {
                sVoices[second].hold = hold;
            }
        }
        sVoices[first].hold = hold;
    }
    else
    {
        first = AllocVoice(false);
        if (first == kNoVoice)
        {
            return false;
        }
        sVoices[first].hold = hold;
    }
    // Written only after success, so a failed allocation leaves the instance's voice lists as they
    // were.
    record.firstVoices = WithVoice(record.firstVoices, group, first);
    record.secondVoices = WithVoice(record.secondVoices, group, second);
    return true;
}

// Touches records only and sends no key-off, so it suits voices that have not been keyed yet.
void ReturnVoices(uint32_t instance)
{
    if (!IsInstanceHandle(instance))
    {
        return;
    }
    InstanceRecord& record = gModule.instances[instance];
    for (uint32_t group = 0; group < kVoiceGroups; ++group)
    {
        uint8_t voices[2];
        GroupVoices(instance, group, voices);
        for (uint8_t v : voices)
        {
            if (IsVoice(v))
            {
                sVoices[v].hold = 0;
                if (sVoices[v].owner == instance)
                {
                    sVoices[v].owner = 0;
                }
            }
        }
    }
    record.firstVoices = kNoVoices;
    record.secondVoices = kNoVoices;
}

// Copies the voice records into the registers and queues the key-on, so start, loop, volume, pitch
// and effectOnly must be filled in first. Sound begins at the next VoiceTick.
void KeyOnGroup(uint32_t instance, uint32_t group)
{
    if (group >= kVoiceGroups || !IsInstanceHandle(instance))
    {
        return;
    }
    uint8_t voices[2];
    GroupVoices(instance, group, voices);
    for (uint8_t v : voices)
    {
        if (!IsVoice(v))
        {
            continue;
        }
        VoiceRecord& voice = sVoices[v];
        SpuSetVoiceStart(v, voice.start);
        WriteVolume(v, voice.volume);
        SpuSetVoicePitch(v, voice.pitch);
        SpuSetVoiceLoop(v, voice.loop);
        sPendingLoop[v] = voice.loop;
        // Keeps the voice from looking free until VoiceTick has carried out the key-on. The
        // kVoiceHeld bit, if set, is left in place.
        voice.hold |= kVoiceKeyed;
        bool effectOnly = voice.effectOnly != 0;
        SetMask(kDryLeft, v, !effectOnly);
        SetMask(kDryRight, v, !effectOnly);
        SetMask(kEffectLeft, v, effectOnly);
        SetMask(kEffectRight, v, effectOnly);
        // The two key sets must not both name a voice. A stop and a restart between two ticks thus
        // reach the hardware as one key-on.
        SetMask(kKeyOn, v, true);
        SetMask(kKeyOff, v, false);
    }
}

// Voices whose owner is no longer this instance are passed over. That happens when one voice of a
// pair ended early and was given to another instance while the list still named it.
void StopGroup(uint32_t instance, uint32_t group)
{
    if (group >= kVoiceGroups || !IsInstanceHandle(instance))
    {
        return;
    }
    InstanceRecord& record = gModule.instances[instance];
    uint8_t voices[2];
    GroupVoices(instance, group, voices);
    for (int i = 0; i < 2; ++i)
    {
        uint8_t v = voices[i];
        if (!IsVoice(v) || sVoices[v].owner != instance)
        {
            continue;
        }
        SpuSetVoiceStart(v, kSpuSilentBlock);
        SpuSetVoiceLoop(v, kSpuSilentBlock);
        sPendingLoop[v] = kSpuSilentBlock;
        SpuSetVoiceEnvelope2(v, 0);
        ClearVoiceRecord(v);
        // Set after the clearing, which zeroes hold. It keeps the voice out of AllocVoice until
        // the tick that sends the key-off; after that the silent start address alone makes it
        // free.
        sVoices[v].hold = kVoiceKeyed;
        SetMask(kKeyOff, v, true);
        SetMask(kKeyOn, v, false);
        if (i == 0)
        {
            record.firstVoices = WithVoice(record.firstVoices, group, kNoVoice);
        }
        else
        {
            record.secondVoices = WithVoice(record.secondVoices, group, kNoVoice);
        }
    }
}

// Splits the dry pair between the two voices of a stereo source, or gives a mono source the full
// dry pair on the first voice and the wet pair on its effect voice.
void SetGroupVolumes(uint32_t instance, uint32_t group, uint32_t dry, uint32_t wet)
{
    if (group >= kVoiceGroups || !IsInstanceHandle(instance))
    {
        return;
    }
    const ResourceRecord& resource = gModule.resources[gModule.instances[instance].resource];
    bool stereo = IsStereo(resource);
    uint32_t values[2];
    values[0] = stereo ? dry & kVolumeLeftMask : dry & kVolumePairMask;
    // A mono source's second voice is its effect voice, which plays at the wet level; a stereo source's is its right
    // channel.
    if (stereo)
    {
        values[1] = dry & kVolumeRightMask;
    }
    else if ((resource.flags & kResourceEffect) || gModule.reverbType >= int32_t(kReverbFlange))
    {
        values[1] = wet & kVolumePairMask;
    }
    else
    {
        values[1] = dry & kVolumePairMask;
    }
    uint8_t voices[2];
    GroupVoices(instance, group, voices);
    for (int i = 0; i < 2; ++i)
    {
        uint8_t v = voices[i];
        // The record doubles as a cache of the register, so an unchanged level costs no kernel
        // call.
        if (IsVoice(v) && sVoices[v].owner == instance && sVoices[v].volume != values[i])
        {
            WriteVolume(v, values[i]);
            sVoices[v].volume = values[i];
        }
    }
}

// Only the low 16 bits are compared, so values that differ above them count as the same pitch and
// are not written.
void SetGroupPitch(uint32_t instance, uint32_t group, uint32_t pitch)
{
    if (group >= kVoiceGroups || !IsInstanceHandle(instance))
    {
        return;
    }
    uint8_t voices[2];
    GroupVoices(instance, group, voices);
    for (uint8_t v : voices)
    {
        if (IsVoice(v) && sVoices[v].owner == instance && uint16_t(sVoices[v].pitch) != uint16_t(pitch))
        {
            SpuSetVoicePitch(v, pitch);
            sVoices[v].pitch = pitch;
        }
    }
}

// Writes the mix switches before the keys, so that a voice is already routed to dry or effect when
// it starts. The lock is held from the first switch to the end of StepModulation, so no command
// can change the sets halfway.
void VoiceTick(uint32_t microseconds)
{
    SemaLock lock(gModule.spuSema);
    const SpuSwitch order[] = {SpuSwitch::DryLeft,     SpuSwitch::DryRight, SpuSwitch::EffectLeft,
                               SpuSwitch::EffectRight, SpuSwitch::KeyOff,   SpuSwitch::KeyOn};
    const Mask masks[] = {kDryLeft, kDryRight, kEffectLeft, kEffectRight, kKeyOff, kKeyOn};
    for (int i = 0; i < kMaskCount; ++i)
    {
        for (int core = 0; core < 2; ++core)
        {
            SpuSetSwitch(core, order[i], CoreBits(sMasks[masks[i]], core));
        }
    }
    // Key orders are spent once written; left in place they would restart or release the same
    // voices at every tick.
    sMasks[kKeyOn] = 0;
    sMasks[kKeyOff] = 0;
    Kernel()->DelayThread(kTickSettleMicroseconds);
    for (uint32_t v = 0; v < kSpuVoiceCount; ++v)
    {
        // KeyOnGroup already wrote this address, but before the key-on. Writing it again after the
        // pause makes the record's loop address the last one set.
        if (sPendingLoop[v] != 0)
        {
            SpuSetVoiceLoop(int(v), sPendingLoop[v]);
            sPendingLoop[v] = 0;
        }
        // Drops kVoiceKeyed and keeps kVoiceHeld. From here on IsVoiceFree judges the voice by its
        // start address and the hardware.
        sVoices[v].hold &= kVoiceHeld;
    }
    StepModulation(microseconds);
}

// Of a stereo pair, the voice that ends first only loses its owner, as its partner still sounds.
// When the partner ends too, ReleaseIfSilent finds nothing else playing and sends the stopped
// event.
void CheckFinishedVoices()
{
    SemaLock lock(gModule.spuSema);
    for (uint32_t v = 0; v < kSpuVoiceCount; ++v)
    {
        if (sVoices[v].hold == 0 && IsVoiceFree(v))
        {
            ReleaseIfSilent(sVoices[v].owner, v);
            sVoices[v].owner = 0;
        }
    }
}

void CountVoices(uint16_t& freeCore0, uint16_t& freeCore1)
{
    SemaLock lock(gModule.spuSema);
    freeCore0 = 0;
    freeCore1 = 0;
    for (uint32_t v = 0; v < kSpuVoiceCount; ++v)
    {
        const VoiceRecord& voice = sVoices[v];
        if (IsVoiceFree(v))
        {
            ++((v & 1) ? freeCore1 : freeCore0);
            continue;
        }
        // Held voices and reverb voices are neither free nor a source of position events.
        if ((voice.hold & kVoiceHeld) != 0 || voice.effectOnly != 0)
        {
            continue;
        }
        uint32_t address = SpuGetVoiceAddress(int(v));
        // Counts whole blocks from the voice's start: 320 bytes on, with 16-byte blocks of 28
        // samples, gives 20 blocks or 560 samples. A looping voice that began at an offset can
        // return to an address below its start, and no event is sent then.
        if (address >= voice.start)
        {
            SendInstancePosition(voice.owner, (address - voice.start) / kAdpcmBlockBytes * kAdpcmBlockSamples);
        }
    }
}

// Takes sound memory, queues the copy and fills in the resource record without waiting for the
// data. Each failure after the handle check is answered with the error flag.
void gPS2LoadSampleFromEE(const LoadPayload& payload)
{
    uint32_t resource = payload.resource;
    if (!IsResourceHandle(resource))
    {
        Kernel()->Printf("gPS2LoadSampleFromEE: Error: Illegal resource handle:%d\n", int(resource));
        return;
    }
    uint32_t address = sAllocSPUMemory(payload.size);
    if (address == 0)
    {
        Kernel()->Printf("gPS2LoadSampleFromEE: Error: Out of SPU memory!\n");
        gPS2SendEEResourceUpdate(resource, kResourceError);
        return;
    }
    // The tag carries the resource number, and gPS2FreeSample builds the same tag to cancel the
    // request.
    TransferRequest request = {payload.address, address, TransferWord2(payload.size, kTransferFromMainMemory),
                               kTagResourceReady + resource, 0};
    if (!sAddSPURequest(request))
    {
        Kernel()->Printf("gPS2LoadSampleFromEE: Error: Could not add SPU request!\n");
        gPS2SendEEResourceUpdate(resource, kResourceError);
        (void)sFreeSPUMemory(address);
        return;
    }
    ResourceRecord& record = gModule.resources[resource];
    record.stream = nullptr;
    record.address = address;
    record.size = payload.size;
    record.rate = payload.rate;
    record.flags = uint8_t((payload.effect != 0 ? kResourceEffect : 0) | (payload.channels == 2 ? kResourceStereo : 0));
    record.channels = payload.channels;
    gPS2SendEEResourceUsedSPUMemory(resource, payload.size);
}

// Once the instance handle is accepted, every path that cannot play answers with a stopped event,
// so the requester is not left waiting for an end.
void gPS2PlaySample(const PlaySamplePayload& payload)
{
    uint32_t instance = payload.instance;
    uint32_t resource = payload.resource;
    if (!IsInstanceHandle(instance))
    {
        Kernel()->Printf("gPS2PlaySample: Error: Illegal instance handle:%d\n", int(instance));
        return;
    }
    SemaLock lock(gModule.spuSema);
    // Stops the old sound before the new resource is checked, so even a refused request silences
    // the instance. These voices stay unavailable until the next tick, so the new sound gets
    // others.
    StopGroup(instance, 0);
    uint32_t previous = RemovePendingStops(instance);
    if (!IsResourceHandle(resource))
    {
        gPS2SendEEInstanceStopped(instance, previous);
        Kernel()->Printf("gPS2PlaySample: Error: Illegal resource handle:%d\n", int(resource));
        return;
    }
    if (previous != 0 && previous != resource)
    {
        Kernel()->Printf("gPS2PlaySample: ASSERT: this should not happen!!\n");
    }
    ResourceRecord& record = gModule.resources[resource];
    if (record.address == 0 || record.stream)
    {
        gPS2SendEEInstanceStopped(instance, resource);
        Kernel()->Printf("gPS2PlaySample: Error: No SPU address (0x%x) for this resource (%d) or trying to play a "
                         "prebuffered sample (0x%x)\n",
                         record.address, int(resource), Kernel()->IopAddress(record.stream));
        return;
    }
    InstanceRecord& instanceRecord = gModule.instances[instance];
    // Must come before AllocGroup, which finds the stereo and effect flags through this field.
    instanceRecord.resource = uint16_t(resource);
    if (!AllocGroup(instance, 0, false))
    {
        gPS2SendEEInstanceStopped(instance, resource);
        return;
    }
    uint32_t effectTime = gModule.reverbType >= int32_t(kReverbFlange) ? 0 : payload.effectTime;
    uint32_t pitch = SpuPitch(payload.pitch, record.rate);
    bool stereo = IsStereo(record);
    uint32_t left = record.address;
    uint32_t right = record.address + record.size / 2;
    // Stereo data is the whole left channel followed by the whole right one, so each has half the
    // size: with 64000 bytes the right channel begins at 32000.
    uint32_t channelSize = stereo ? record.size / 2 : record.size;
    uint32_t start = payload.start & kStartPositionMask;
    if (start != 0)
    {
        // Start position 28000 gives 16000 bytes, added to both channels so that they stay in
        // step. In a channel of 32000 bytes, position 56000 gives 32000, which is not below the
        // size, and play begins at the data start.
        uint32_t offset = start * 4 / 7;
        if (offset < channelSize)
        {
            left += offset;
            right += offset;
        }
    }
    // A one-shot voice ends on the silent block; a looping one returns to the data start.
    uint32_t leftLoop = payload.loop ? record.address : kSpuSilentBlock;
    uint32_t rightLoop = payload.loop ? record.address + record.size / 2 : kSpuSilentBlock;

    uint8_t first = VoiceOf(instanceRecord.firstVoices, 0);
    uint8_t second = VoiceOf(instanceRecord.secondVoices, 0);
    // Needs no IsVoice test: AllocGroup succeeds only with a first voice, while the second may be
    // missing.
    VoiceRecord& voice = sVoices[first];
    voice.owner = instance;
    voice.volume = stereo ? payload.dry & kVolumeLeftMask : payload.dry & kVolumePairMask;
    voice.pitch = pitch;
    voice.start = left;
    voice.loop = leftLoop;
    voice.effectOnly = 0;
    voice.effectTime = 0;
    if (IsVoice(second))
    {
        VoiceRecord& other = sVoices[second];
        other.owner = instance;
        other.pitch = pitch;
        if (stereo)
        {
            other.volume = payload.dry & kVolumeRightMask;
            other.start = right;
            other.loop = rightLoop;
            other.effectOnly = 0;
            other.hold = 0;
            other.effectTime = 0;
        }
        else
        {
            // The effect voice: its time is kept, but it does not hold the voice (see ReleaseIfSilent).
            other.volume = payload.wet & kVolumePairMask;
            other.start = left;
            other.loop = leftLoop;
            other.effectOnly = 1;
            other.hold = 0;
            other.effectTime = effectTime * kEffectTimeScale;
        }
    }
    // Comes last because it reads the records filled in above.
    KeyOnGroup(instance, 0);
}

// Gives back the sample's sound memory and reports the resource as released, even when it had no
// memory. Voices still playing the data cause a warning but do not stop the release.
void gPS2FreeSample(uint32_t resource)
{
    if (resource == 0 || resource >= kResourceCount)
    {
        Kernel()->Printf("gPS2FreeSample: Error: Illegal resource handle supplied!! (%d, max=%d)", int(resource),
                         int(kResourceCount));
        return;
    }
    ResourceRecord& record = gModule.resources[resource];
    if (record.stream)
    {
        // A stream's resource is released through its own command; its memory is the stream area.
        FreeStream(resource);
        return;
    }
    if (record.address != 0)
    {
        // Cancelled before the memory is given back, so that a request still in the queue does not
        // write into a block that may by then belong to another sample.
        sCancelSPURequest(kTagResourceReady + resource);
        {
            SemaLock lock(gModule.spuSema);
            uint32_t end = record.address + record.size;
            for (uint32_t v = 0; v < kSpuVoiceCount; ++v)
            {
                if (IsVoiceFree(v) || sVoices[v].start == kSpuSilentBlock)
                {
                    continue;
                }
                uint32_t at = SpuGetVoiceAddress(int(v));
                if (at >= record.address && at < end)
                {
                    Kernel()->Printf("gPS2FreeSample:%d Warning: Resource still has playing instances!!!\n",
                                     int(resource));
                    // One warning is enough, however many voices are still inside the block.
                    break;
                }
            }
        }
        (void)sFreeSPUMemory(record.address);
        record.address = 0;
    }
    SendResourceReleased(resource);
}

// Applies new pitch and volume to a playing instance; the pitch is worked out from the rate stored
// when the sample was loaded.
void gPS2SetActiveSample(const SetSampleParamsPayload& payload)
{
    uint32_t instance = payload.instance;
    if (!IsInstanceHandle(instance))
    {
        Kernel()->Printf("gPS2SetActiveSample: Error: sanity check failed. instance:%d\n", int(instance));
        return;
    }
    InstanceRecord& record = gModule.instances[instance];
    uint32_t resource = record.resource;
    if (!IsResourceHandle(resource))
    {
        // The message appears only when both voice lists hold something. Otherwise the command is
        // dropped quietly.
        if (record.firstVoices != kNoVoices && record.secondVoices != kNoVoices)
        {
            Kernel()->Printf("gPS2SetActiveSample: Error: sanity check failed. resource:%d, instance:%d\n",
                             int(resource), int(instance));
        }
        return;
    }
    SemaLock lock(gModule.spuSema);
    SetGroupPitch(instance, 0, SpuPitch(payload.pitch, gModule.resources[resource].rate));
    SetGroupVolumes(instance, 0, payload.dry, payload.wet);
}

// Streams leave through StopStreamOf before the lock is taken. For samples the stopped event is
// sent at once, without waiting for the key-off at the next tick.
void StopInstance(uint32_t instance)
{
    if (!IsInstanceHandle(instance))
    {
        return;
    }
    uint32_t resource = gModule.instances[instance].resource;
    if (!IsResourceHandle(resource))
    {
        return;
    }
    if (gModule.resources[resource].stream)
    {
        StopStreamOf(resource);
        return;
    }
    SemaLock lock(gModule.spuSema);
    StopGroup(instance, 0);
    gPS2SendEEInstanceStopped(instance, resource);
}

void SetupMovieAudio(const MovieAudioRequest& request, uint8_t* reply)
{
    MovieAudioAnswer answer;
    if (!IsInstanceHandle(request.instance) || !IsResourceHandle(request.resource))
    {
        answer.Write(reply);
        return;
    }
    ResourceRecord& record = gModule.resources[request.resource];
    if (record.stream)
    {
        // A stream resource keeps its record; the movie needs a resource of its own.
        answer.Write(reply);
        return;
    }
    // The old block has to go back before the record is overwritten, as its address is kept
    // nowhere else.
    if (record.address != 0)
    {
        (void)sFreeSPUMemory(record.address);
    }
    // Marked stereo so that AllocGroup takes two voices, one for each channel.
    record = {nullptr, 0, request.size, 0, kResourceStereo, 2};
    sMovieResource = request.resource;
    sMovieInstance = request.instance;
    gModule.instances[request.instance].resource = request.resource;
    // A size of 0 asks for no memory, and the address stays 0.
    answer.address = request.size != 0 ? sAllocSPUMemory(request.size) : 0;
    record.address = answer.address;
    SemaLock lock(gModule.spuSema);
    // The voices are held, so they are not given away or reported as finished while they rest
    // between pieces of sound.
    if (AllocGroup(request.instance, 0, true))
    {
        const InstanceRecord& instance = gModule.instances[request.instance];
        answer.leftVoice = VoiceOf(instance.firstVoices, 0);
        answer.rightVoice = VoiceOf(instance.secondVoices, 0);
        // Without an owner StopGroup would pass over these voices, and ReleaseMovieAudio could not
        // silence them or clear their hold.
        sVoices[answer.leftVoice].owner = request.instance;
        sVoices[answer.rightVoice].owner = request.instance;
    }
    answer.accepted = 1;
    answer.Write(reply);
}

// Stops the voices before freeing the memory they read. Clearing both handles makes a second call
// do nothing.
void ReleaseMovieAudio()
{
    if (sMovieInstance != 0)
    {
        StopInstance(sMovieInstance);
        sMovieInstance = 0;
    }
    if (sMovieResource != 0)
    {
        gPS2FreeSample(sMovieResource);
        sMovieResource = 0;
    }
}
} // namespace Chorlap
