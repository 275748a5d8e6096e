/*
 * Serves the sound calls on a request thread and advances streams and voices on an update thread,
 * which a hardware timer wakes at each tick. Dispatch handles direct calls itself and hands
 * batches to RunBatch, whose two passes decode each command in Execute; the answers go into one
 * static reply buffer. gModule is the state all of them share, with semaphores around the sound
 * processor and the streams. Initialise has to run before calls that touch streams or voices have
 * an effect, and Shutdown takes its work down starting with the timer.
 */
#include "iop/sound/Chorlap.h"

#include "iop/sound/BatchReader.h"
#include "iop/sound/ChorlapState.h"
#include "iop/sound/QuilletAccess.h"
#include "iop/sound/SoundEvents.h"
#include "iop/sound/SoundMemory.h"
#include "iop/sound/SoundStreams.h"
#include "iop/sound/SoundTransfers.h"
#include "iop/sound/SoundVoices.h"
#include "iop/sound/SpuAccess.h"

#include <string.h>

using namespace SoundProtocol;

namespace Chorlap
{
ModuleState gModule;

namespace
{
constexpr uint32_t kThreadAttributes = 0x2000000;
constexpr int kRequestPriority = 48;
constexpr int kUpdatePriority = 47;
constexpr uint32_t kStackSize = 4096;
constexpr int kInterruptLineA = 36;
constexpr int kInterruptLineB = 40;
constexpr uint32_t kUpdateDelayMicroseconds = 1000;
constexpr uint32_t kTransferPollMicroseconds = 100;
constexpr uint32_t kTopReserve = 128;
constexpr uint32_t kSilentFlags = 0x07; // loop start, loop end and repeat
constexpr uint32_t kCore0Mixer = 0x0cc0;
constexpr uint32_t kCore1Mixer = 0xffcc;
constexpr uint32_t kDigitalOutput = 0x800;
constexpr int kCore0 = 0;
constexpr int kCore1 = 1;

// Modulation: one period of a sine scaled to 127 that starts at 0 and goes negative first.
constexpr int8_t kModulationTable[32] = {0,    -25, -49, -71, -91, -106, -118, -125, -127, -125, -118,
                                         -106, -91, -71, -49, -25, 0,    25,   49,   71,   91,   106,
                                         118,  125, 127, 125, 118, 106,  91,   71,   49,   25};
constexpr int32_t kModulationDepthAtLoad = 7;
constexpr int32_t kModulationPeriodAtLoad = 29593;
// The phase has 25 bits: the upper five choose one of the table's 32 entries, and the lower twenty
// are the fraction between two entries.
constexpr uint32_t kModulationPhaseMask = 0x1ffffff;
constexpr uint32_t kModulationPhaseShift = 20;

alignas(16) uint8_t sReceive[kBatchMaxBytes];
// Dispatch answers a pointer to this buffer, so it has to outlive the call.
alignas(16) uint8_t sReply[kReplyBytes];
int sRequestThread = 0;

// Types from kReverbFlange upwards run on the hardware's echo mode. gModule.reverbType keeps the
// requested type, because StepModulation needs it to tell whether modulation is on.
int32_t HardwareMode(int32_t type)
{
    return type >= int32_t(kReverbFlange) ? int32_t(kReverbEcho) : type;
}

// Runs in interrupt context and leaves the real work to the update thread. The returned count sets
// the next tick, so timerPeriod has to be filled in before the handler is installed.
uint32_t TimerHandler(void*)
{
    if (gModule.updateThread > 0)
    {
        Kernel()->iWakeupThread(gModule.updateThread);
    }
    return gModule.timerPeriod;
}

void UpdateThread(void*)
{
    for (;;)
    {
        // The thread is started before Initialise sets running, and its more urgent priority (47
        // against 48) can let it run at once. Until the flag is set it has to leave streams and
        // voices alone.
        if (gModule.running)
        {
            sUpdateStreams();
            VoiceTick(kTickMicroseconds);
        }
        // Keeps at least this pause between two rounds, even when wake-ups come faster than the
        // work is done.
        Kernel()->DelayThread(kUpdateDelayMicroseconds);
        Kernel()->SleepThread();
    }
}

// The handle is stored only after every step has succeeded, so a positive gModule.timer means a
// running timer. On a failure the allocated timer is freed again and the field stays 0.
void StartTimer()
{
    if (gModule.timer > 0)
    {
        return;
    }
    const IopKernel* k = Kernel();
    int timer = k->AllocHardTimer(IOP_TIMER_SOURCE_SYSTEM_CLOCK, 32, 1);
    if (timer <= 0)
    {
        k->Printf("Error: SoundPS2 could NOT allocate hard timer ...\n");
        return;
    }
    gModule.timerPeriod = k->MicrosecondsToClocks(kTickMicroseconds);
    const char* failure = nullptr;
    if (k->SetTimerHandler(timer, gModule.timerPeriod, TimerHandler, nullptr) < 0)
    {
        failure = "Error: SoundPS2 could NOT set timeup timer handler ...\n";
    }
    else if (k->SetupHardTimer(timer, IOP_TIMER_SOURCE_SYSTEM_CLOCK, 0, 1) < 0)
    {
        failure = "Error: SoundPS2 could NOT setup hard timer ...\n";
    }
    else if (k->StartHardTimer(timer) < 0)
    {
        failure = "Error: SoundPS2 could NOT start hard timer ...\n";
    }
    if (failure)
    {
        k->Printf("%s", failure);
        k->FreeHardTimer(timer);
        return;
    }
    gModule.timer = timer;
}

void StopTimer()
{
    if (gModule.timer > 0)
    {
        Kernel()->StopHardTimer(gModule.timer);
        Kernel()->FreeHardTimer(gModule.timer);
        gModule.timer = 0;
    }
}

void ClearTables()
{
    for (ResourceRecord& resource : gModule.resources)
    {
        resource = {};
    }
    for (InstanceRecord& instance : gModule.instances)
    {
        instance = {0, kNoVoices, kNoVoices};
    }
}

void WriteSilentBlock()
{
    // Transfers come from I/O processor memory.
    auto* block = static_cast<uint8_t*>(Kernel()->AllocSysMemory(0, kSpuSilentBlockBytes, nullptr));
    if (!block)
    {
        Kernel()->Printf("Error: SoundPS2 could not write the silent block!\n");
        return;
    }
    memset(block, 0, kSpuSilentBlockBytes);
    for (uint32_t at = 0; at < kSpuSilentBlockBytes; at += kAdpcmBlockBytes)
    {
        // Byte 1 of an ADPCM block holds its flags. With all three set and the rest zero, a voice
        // on this block repeats silence in place instead of running on into the memory behind it.
        block[at + 1] = kSilentFlags;
    }
    if (SpuStartTransfer(0, block, kSpuSilentBlock, kSpuSilentBlockBytes))
    {
        // The transfer reads the block while it runs, so the memory may be freed only after it is
        // done.
        while (!SpuTransferDone(0))
        {
            Kernel()->DelayThread(kTransferPollMicroseconds);
        }
    }
    else
    {
        Kernel()->Printf("Error: SoundPS2 could not write the silent block!\n");
    }
    Kernel()->FreeSysMemory(block);
}

void Shutdown();

void Initialise()
{
    if (gModule.initialised)
    {
        // A second initialisation starts over.
        Shutdown();
    }
    QuilletAttach(Kernel());
    SpuInitLibrary();
    WriteSilentBlock();
    for (int core = kCore0; core <= kCore1; ++core)
    {
        SpuSetMasterVolume(core, kSpuVolumeFull, kSpuVolumeFull);
        SpuSetInputVolume(core, 0, 0);
        SpuSetSwitch(core, SpuSwitch::DryLeft, kSpuCoreMask);
        SpuSetSwitch(core, SpuSwitch::DryRight, kSpuCoreMask);
        // Both cores start with the dry path open for their voices and the effect path closed.
        SpuSetSwitch(core, SpuSwitch::EffectLeft, 0);
        SpuSetSwitch(core, SpuSwitch::EffectRight, 0);
        SpuSetSwitch(core, SpuSwitch::NoiseOn, 0);
    }
    SpuSetEffectReturnVolume(kCore0, 0, 0);
    SpuSetEffectAreaEnd(kCore0, kSpuEffectAreaEnd);
    SpuSetEffectAttributes(kCore0, {0, 0, 0, 0, 0});
    SpuSetEffectAreaEnd(kCore1, kSpuEffectAreaEnd);
    // The work area is cleared before the effects are enabled, because leftover data in it could
    // be heard as reverb.
    SpuClearEffectWorkArea(kCore1, int(kReverbEcho));
    // The reverb type in gModule is applied with depth 0, so no voice is sent through at an
    // audible depth before SetReverb supplies one.
    SpuSetEffectAttributes(kCore1, {HardwareMode(gModule.reverbType), 0, 0, 0, 0});
    SpuEnableEffects(kCore1);
    SpuSetEffectReturnVolume(kCore1, kSpuVolumeFull, kSpuVolumeFull);
    SpuSetMixer(kCore0, kCore0Mixer);
    SpuSetMixer(kCore1, kCore1Mixer);
    SpuSetDigitalOutput(kDigitalOutput);

    // The semaphore has to exist before VoicesReset is locked below: a SemaLock on a handle of -1
    // takes no lock at all.
    CreateSemaOnce(gModule.spuSema, "SPU");
    CreateSemaOnce(gModule.dmaSema, "DMA");
    sStartTransferThread();
    sInitSPUMemory(kTopReserve);
    {
        SemaLock lock(gModule.spuSema);
        VoicesReset();
    }
    ClearTables();
    StreamsSetUp();
    EventsSetUp();

    IopThreadParam param = {kThreadAttributes, UpdateThread, kUpdatePriority, kStackSize, "Chorlap update"};
    int thread = Kernel()->CreateThread(&param);
    // A failure here is reported but does not stop the setup; updateThread stays 0 and the timer
    // handler then wakes nobody.
    if (thread < 0 || Kernel()->StartThread(thread, nullptr) < 0)
    {
        Kernel()->Printf("SoundPS2: Failed to create Update threads!!!\n");
        if (thread > 0)
        {
            Kernel()->DeleteThread(thread);
        }
    }
    else
    {
        gModule.updateThread = thread;
    }
    StartTimer();
    // Set after the tables, voices and streams are ready, since this flag lets the update thread
    // work on them.
    gModule.running = true;
    gModule.initialised = true;
}

void Shutdown()
{
    // Stopped first, so no further tick tries to wake the thread that is deleted below.
    StopTimer();
    gModule.running = false;
    if (gModule.updateThread > 0)
    {
        // The update thread is ended only while this thread holds both of its locks: ended inside one of them, it would
        // keep it taken for ever.
        SemaLock streams(gModule.updateAdpcmSema);
        // Taken after the stream lock. Code that needs both has to keep this order, or two threads
        // could each wait for the other's lock.
        SemaLock spu(gModule.spuSema);
        Kernel()->TerminateThread(gModule.updateThread);
        Kernel()->DeleteThread(gModule.updateThread);
        gModule.updateThread = 0;
    }
    StreamsShutDown();
    {
        SemaLock lock(gModule.spuSema);
        VoicesSilence();
        gModule.running = false;
    }
    gModule.initialised = false;
    EventsShutDown();
    // The sound memory goes last, after the streams are shut down and the voices silenced.
    sDumpSPUMemory();
}

// RunBatchPass has already checked that the whole payload was received, so the readers here need
// no length. A batch has no answer per command, which is why the results of stream setup and
// prebuffering are dropped; the direct calls in Dispatch return them.
void Execute(void*, SoundCommand command, const uint8_t* payload)
{
    switch (command)
    {
        case SoundCommand::SetReverb:
            SetReverb(SetReverbPayload::Read(payload));
            break;
        case SoundCommand::SetModulation:
            SetModulation(SetModulationPayload::Read(payload));
            break;
        case SoundCommand::SetupStream:
            (void)gPS2SetupADPCMStream(LoadPayload::Read(payload));
            break;
        case SoundCommand::FreeStream:
            FreeStream(HandlePayload::Read(payload).handle);
            break;
        case SoundCommand::StartStream:
            gPS2StartADPCMStream(StartStreamPayload::Read(payload));
            break;
        case SoundCommand::PrebufferStream:
            (void)gPS2PrebufferADPCMStream(PrebufferPayload::Read(payload));
            break;
        case SoundCommand::LoadSample:
            gPS2LoadSampleFromEE(LoadPayload::Read(payload));
            break;
        case SoundCommand::FreeSample:
            gPS2FreeSample(HandlePayload::Read(payload).handle);
            break;
        case SoundCommand::PlaySample:
            gPS2PlaySample(PlaySamplePayload::Read(payload));
            break;
        case SoundCommand::StopInstance:
            StopInstance(HandlePayload::Read(payload).handle);
            break;
        case SoundCommand::SetSampleParams:
            gPS2SetActiveSample(SetSampleParamsPayload::Read(payload));
            break;
        case SoundCommand::SetStreamParams:
            gPS2AdjustStream(SetStreamParamsPayload::Read(payload));
            break;
        case SoundCommand::ReportStreamLevel:
            ReportStreamLevel(HandlePayload::Read(payload).handle);
            break;
        case SoundCommand::End:
        // The reader does not pass this word on: the first pass skips it and the second ends at
        // it.
        case SoundCommand::Reserved:
            break;
    }
}

void FillReply()
{
    uint16_t free0 = 0;
    uint16_t free1 = 0;
    uint32_t largest = 0;
    uint32_t total = 0;
    // Before initialisation the voice and sound memory counts are answered as 0, while the I/O
    // processor's own memory is still reported.
    if (gModule.initialised)
    {
        CountVoices(free0, free1);
        largest = LargestFreeBlock();
        total = TotalFree();
    }
    Put16(sReply, kReplyFreeVoicesCore0, free0);
    Put16(sReply, kReplyFreeVoicesCore1, free1);
    Put32(sReply, kReplyLargestFreeSound, largest);
    Put32(sReply, kReplyTotalFreeSound, total);
    Put32(sReply, kReplyLargestFreeIop, Kernel()->QueryMaxFreeMemSize());
    Put32(sReply, kReplyTotalFreeIop, Kernel()->QueryTotalFreeMemSize());
    FillEvents(sReply);
}

void RunBatch(const uint8_t* batch, uint32_t size)
{
    if (gModule.initialised)
    {
        RunBatchPass(batch, size, BatchPass::Stops, Execute, nullptr);
        RunBatchPass(batch, size, BatchPass::Others, Execute, nullptr);
        // Runs before FillReply, so that voices found finished can already show in this batch's
        // reply.
        CheckFinishedVoices();
    }
    // Filled even when the batch was not carried out, so the caller does not read an older answer.
    FillReply();
}

void RequestThread(void*)
{
    const IopKernel* k = Kernel();
    k->EnableIntr(kInterruptLineA);
    k->EnableIntr(kInterruptLineB);
    k->SifInitRpc();
    int queue = k->RpcCreateQueue();
    // Dispatch is called from the loop below on this thread. Requests are therefore handled one
    // after another, and the receive and reply buffers need no lock.
    if (k->RpcRegisterServer(queue, kServerId, Dispatch, sReceive, sizeof(sReceive)) < 0)
    {
        k->Printf("Error: SoundPS2 could not register its server!\n");
        return;
    }
    k->RpcLoop(queue);
}
} // namespace

// A negative handle means "not created", and 0 counts as a valid one. Shutdown keeps the sound
// processor's semaphore, so a second Initialise finds it and returns here. After a failed creation
// the handle stays negative and the next Initialise tries again.
void CreateSemaOnce(int& sema, const char* name)
{
    if (sema >= 0)
    {
        return;
    }
    // Count 1 with a maximum of 1 makes it a lock that starts out free.
    IopSemaParam param = {0, 1, 1};
    sema = Kernel()->CreateSema(&param);
    Kernel()->Printf("SoundPS2: %sSema handle: %x\n", name, unsigned(sema));
}

// Holds the semaphore until the end of the scope. It is not recursive: a thread that locks the
// same semaphore twice waits for itself. A negative handle makes both the constructor and the
// destructor do nothing.
SemaLock::SemaLock(int sema) : mSema(sema)
{
    if (mSema >= 0)
    {
        Kernel()->WaitSema(mSema);
    }
}

SemaLock::~SemaLock()
{
    if (mSema >= 0)
    {
        Kernel()->SignalSema(mSema);
    }
}

void SetReverb(const SetReverbPayload& payload)
{
    int32_t type = int32_t(payload.type);
    // Scaled in 64 bits so the product cannot overflow. A percent of kReverbPercentMax gives
    // kSpuVolumeFull, and 0 gives silence.
    int32_t depth = int32_t(int64_t(payload.percent) * int32_t(kSpuVolumeFull) / kReverbPercentMax);
    SpuEffectAttributes attributes = {HardwareMode(type), depth, depth, int32_t(payload.delay),
                                      int32_t(payload.feedback)};
    // Compares the requested type, not the hardware mode. A change from echo to flange therefore
    // takes the full path below, although both use the echo mode, and the new type gets stored for
    // StepModulation.
    if (type == gModule.reverbType)
    {
        Kernel()->Printf("Setting reverb params only (%d, %d, %d)\n", int(payload.percent), int(payload.delay),
                         int(payload.feedback));
        SemaLock lock(gModule.spuSema);
        SpuSetEffectParameters(kCore1, attributes);
        SpuSetEffectReturnVolume(kCore1, depth, depth);
        return;
    }
    Kernel()->Printf("Setting reverb type: %d (%d, %d, %d)\n", int(type), int(payload.percent), int(payload.delay),
                     int(payload.feedback));
    SemaLock lock(gModule.spuSema);
    gModule.reverbType = type;
    SpuSetEffectAttributes(kCore1, attributes);
    SpuSetEffectReturnVolume(kCore1, depth, depth);
}

void SetModulation(const SetModulationPayload& payload)
{
    // A rate of 10 gives 1000000 / 20 = 50000 microseconds, and a rate of 500001 would give 0 and
    // is raised to 1. A rate that is not above 0 keeps the old period, while the depth is still
    // taken over.
    if (payload.rate > 0)
    {
        // A rate so high that the period would be 0 runs at a period of 1 microsecond instead of dividing by 0.
        int64_t period = 1000000 / (2 * int64_t(payload.rate));
        gModule.modulationPeriod = period > 0 ? int32_t(period) : 1;
    }
    gModule.modulationDepth = payload.depth;
}

void StepModulation(uint32_t microseconds)
{
    // For the plain reverb types the phase and the output stay as they are.
    if (gModule.reverbType < int32_t(kReverbFlange) || gModule.modulationPeriod <= 0)
    {
        return;
    }
    // One period of microseconds moves the phase by 65536, and the product is formed in 64 bits.
    // At the period set at load, 1000 microseconds give 65536000 / 29593 = 2214. The mask then
    // wraps the phase to the table's start.
    uint32_t step = uint32_t(uint64_t(microseconds) * 65536 / uint32_t(gModule.modulationPeriod));
    gModule.modulationPhase = (gModule.modulationPhase + step) & kModulationPhaseMask;
    // Depth 7 at entry 8 gives -127 * 7 = -889, and the shift rounds down to -7; entry 24 gives
    // 889 and so 6.
    gModule.modulationOutput = int32_t(
        (int64_t(kModulationTable[gModule.modulationPhase >> kModulationPhaseShift]) * gModule.modulationDepth) >> 7);
}

void* Dispatch(int function, void* buffer, int size)
{
    const uint8_t* received = static_cast<const uint8_t*>(buffer);
    // A negative size counts as 0, and a larger one is cut to the size of the receive buffer.
    uint32_t length = size < 0 ? 0 : (uint32_t(size) < kBatchMaxBytes ? uint32_t(size) : kBatchMaxBytes);
    switch (SoundCall(function))
    {
        case SoundCall::Initialize:
            Initialise();
            Put32(sReply, 0, kDriverVersion);
            break;
        case SoundCall::Shutdown:
            // A shutdown without a prior initialisation does nothing and still answers 0.
            if (gModule.initialised)
            {
                Shutdown();
            }
            Put32(sReply, 0, 0);
            break;
        case SoundCall::QueryA:
        case SoundCall::QueryB:
            Put32(sReply, 0, kQueryAnswer);
            break;
        case SoundCall::SetupMovieAudio:
            // Direct calls do not pass through RunBatchPass, so each checks here that its request
            // is long enough to be read.
            if (gModule.initialised && length >= 8)
            {
                SetupMovieAudio(MovieAudioRequest::Read(received), sReply);
            }
            else
            {
                // Writes a default answer, so the caller does not take the previous call's reply
                // for this one.
                MovieAudioAnswer{}.Write(sReply);
            }
            break;
        case SoundCall::ReleaseMovieAudio:
            if (gModule.initialised)
            {
                ReleaseMovieAudio();
            }
            break;
        case SoundCall::SetupStream:
            Put32(sReply, 0,
                  gModule.initialised && length >= 16 ? gPS2SetupADPCMStream(LoadPayload::Read(received))
                                                      : kStreamRefused);
            break;
        case SoundCall::PrebufferStream:
            Put32(sReply, 0,
                  gModule.initialised && length >= 28 ? gPS2PrebufferADPCMStream(PrebufferPayload::Read(received))
                                                      : kPrebufferRefused);
            break;
        case SoundCall::StopInstance:
            if (gModule.initialised && length >= 4)
            {
                StopInstance(Get32(received, 0));
            }
            break;
        case SoundCall::Batch:
            RunBatch(received, length);
            break;
    }
    // Calls without an answer of their own, such as StopInstance, leave the previous contents in
    // the buffer.
    return sReply;
}

int ChorlapStart(int argc, char** argv, const IopKernel* kernel)
{
    (void)argv;
    if (argc < 0 || !kernel)
    {
        return IOP_NO_RESIDENT_END;
    }
    // Every start is a fresh module: the tests start the same code again in one process.
    memset(&gModule, 0, sizeof(gModule));
    gModule.kernel = kernel;
    // The cleared state left these at 0, which CreateSemaOnce and SemaLock would take for a real
    // semaphore, so they are set to -1.
    gModule.sendSema = gModule.spuSema = gModule.dmaSema = -1;
    gModule.updateAdpcmSema = gModule.requestQueueSema = gModule.spuMemorySema = -1;
    gModule.modulationDepth = kModulationDepthAtLoad;
    gModule.modulationPeriod = kModulationPeriodAtLoad;
    sRequestThread = 0;
    if (!SpuAttach(kernel))
    {
        kernel->Printf("Error: SoundPS2 found no sound processor!\n");
        return IOP_NO_RESIDENT_END;
    }
    kernel->SifInitRpc();
    kernel->Printf("SoundPS2 driver version 0x%x\n", kDriverVersion);
    IopThreadParam param = {kThreadAttributes, RequestThread, kRequestPriority, kStackSize, "Chorlap requests"};
    int thread = kernel->CreateThread(&param);
    if (thread < 0)
    {
        return IOP_NO_RESIDENT_END;
    }
    sRequestThread = thread;
    // The rest of the setup waits for the Initialize call, which arrives on this thread.
    kernel->StartThread(thread, nullptr);
    return IOP_RESIDENT_END;
}
} // namespace Chorlap
