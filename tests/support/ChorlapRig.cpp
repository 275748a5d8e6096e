/*
 * Brings up the sound processor, the IOP and the Chorlap module, then drives the module through an
 * RPC client as a test would need. Calls advance only while HostPoll runs, so each one polls until
 * the client is idle, both before sending and after. The transfer log and the logging kernel are
 * static, shared by the whole process, and the log is emptied when a rig starts and when it ends.
 * The free functions make sample data and step the clock.
 */
#include "tests/support/ChorlapRig.h"

#include "host/iop/IopHost.h"
#include "host/quillet/QuilletModule.h"
#include "host/system/GuestMemory.h"
#include "host/system/HostSystem.h"
#include "iop/sound/Chorlap.h"
#include "sound/HwSoundDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

using namespace SoundProtocol;

namespace
{
constexpr const char* kModuleName = "Chorlap";
// Polls a call may take before the rig gives up on it.
constexpr int kCallPolls = 100000;
constexpr int kBindPolls = 1000;

uint64_t Cycles(uint64_t microseconds)
{
    return microseconds * kHostCyclesPerMs / 1000;
}

// The kernel the logging module sees: the host's, with the sound processor's transfer call wrapped.
IopKernel sLoggingKernel;
int (*sHostTransfer)(int channel, const void* source, uint32_t address, uint32_t size) = nullptr;

int LoggingTransfer(int channel, const void* source, uint32_t address, uint32_t size)
{
    int result = sHostTransfer(channel, source, address, size);
    // Only transfers the host accepted are logged; a negative result goes back to the module
    // unrecorded.
    if (result >= 0)
    {
        ChorlapRig::TransferLog().push_back({channel, address, size});
    }
    return result;
}

int LoggingEntry(int argc, char** argv, const IopKernel* kernel)
{
    sLoggingKernel = *kernel;
    sHostTransfer = kernel->SpuTransfer;
    // Only this copy of the table is changed, so other modules keep the host's own call.
    // sHostTransfer has to be set before ChorlapStart runs, as the wrapper calls through it.
    sLoggingKernel.SpuTransfer = LoggingTransfer;
    return Chorlap::ChorlapStart(argc, argv, &sLoggingKernel);
}
} // namespace

std::vector<ChorlapRig::Transfer>& ChorlapRig::TransferLog()
{
    // One log for the process, since LoggingTransfer is a plain function with no rig to reach.
    static std::vector<Transfer> log;
    return log;
}

ChorlapRig::ChorlapRig(const Options& options) : mBatch(std::make_unique<SoundBatch>()), mReply(kReplyBytes, 0)
{
    HostSpuSettings settings;
    settings.mOutput = options.mOutput;
    settings.mWavPath = options.mWavPath;
    if (!HostSpuStart(settings))
    {
        return;
    }
    IopResetBuiltinModules();
    QuilletRegisterModule();
    TransferLog().clear();
    if (options.mSource == Source::Builtin)
    {
        IopRegisterBuiltinModule(kModuleName, "", Chorlap::kModuleVersion,
                                 options.mLogTransfers ? LoggingEntry : Chorlap::ChorlapStart);
    }
    // Asked for before IopStart and the loading of a module file, so the capture is in place by
    // the time that module prints.
    IopCaptureModuleConsole(kModuleName);
    IopStart(HostPtr);
    if (options.mSource == Source::ModuleFile && !Load(options.mSource))
    {
        return;
    }
    // The bind completes during polling, so it is asked for again and polled until mBound turns
    // true or the tries run out.
    for (int i = 0; i < kBindPolls && !mClient.mBound; ++i)
    {
        if (IopRpcBind(mClient, kServerId) < 0)
        {
            return;
        }
        HostPoll();
    }
    if (!mClient.mBound)
    {
        return;
    }
    mReady = true;
    if (options.mInitialise)
    {
        Flush();
        // With mInitialise, a bound module is not enough: it must also answer with the expected
        // driver version.
        mReady = CallWord(SoundCall::Initialize) == kDriverVersion;
    }
}

ChorlapRig::~ChorlapRig()
{
    // The IOP stops before the sound processor that its module works with.
    IopStop();
    IopStopModuleConsoleCaptures();
    IopResetBuiltinModules();
    HostSpuStop();
    TransferLog().clear();
}

bool ChorlapRig::Load(Source)
{
    std::ifstream file(DROVMARK_CHORLAP_MODULE, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.empty())
    {
        return false;
    }
    IopAddr address = IopAllocMemory(uint32_t(bytes.size()));
    if (address == 0 || !IopSifDmaToIop(address, bytes.data(), uint32_t(bytes.size())))
    {
        return false;
    }
    int result = 0;
    int id = IopLoadModuleFromMemory(address, uint32_t(bytes.size()), 0, nullptr, &result);
    // The image is needed only for loading, so its memory goes back whether or not that succeeded.
    IopFreeMemory(address);
    // A module that loads but does not stay resident counts as a failure, as there would be no
    // server to bind to.
    return id > 0 && result == IOP_RESIDENT_END;
}

void ChorlapRig::WaitWhileBusy()
{
    for (int i = 0; i < kCallPolls && IopRpcIsBusy(mClient); ++i)
    {
        HostPoll();
    }
}

std::vector<uint8_t> ChorlapRig::Call(SoundCall call, const void* send, uint32_t size)
{
    // A null send means kCallBytes of zeros, whatever size says. The answer also starts as zeros,
    // so an unbound client or a refused call gives zeros and CallWord reads 0.
    std::vector<uint8_t> zeros(kCallBytes, 0);
    std::vector<uint8_t> answer(kCallBytes, 0);
    if (!mClient.mBound)
    {
        return answer;
    }
    WaitWhileBusy();
    if (IopRpcCall(mClient, uint32_t(call), 0, send ? send : zeros.data(), send ? size : kCallBytes, answer.data(),
                   kCallBytes) < 0)
    {
        return answer;
    }
    // The reply is written into the local answer, so it has to arrive before the function returns.
    WaitWhileBusy();
    return answer;
}

uint32_t ChorlapRig::CallWord(SoundCall call, const void* send, uint32_t size)
{
    std::vector<uint8_t> answer = Call(call, send, size);
    return Get32(answer.data(), 0);
}

void ChorlapRig::CallNoWait(SoundCall call, const void* send, uint32_t size)
{
    if (!mClient.mBound)
    {
        return;
    }
    WaitWhileBusy();
    if (IopRpcCall(mClient, uint32_t(call), kIopRpcNoWait, send, size, nullptr, 0) == 0)
    {
        WaitWhileBusy();
    }
}

SoundReply ChorlapRig::SendBatchBytes(const uint8_t* bytes, uint32_t size)
{
    if (mClient.mBound)
    {
        WaitWhileBusy();
        if (IopRpcCall(mClient, uint32_t(SoundCall::Batch), kIopRpcNoWait, bytes, size, mReply.data(), kReplyBytes) ==
            0)
        {
            WaitWhileBusy();
        }
    }
    // mReply is kept between batches: one that could not be sent leaves the earlier reply's bytes
    // in place, or the zeros it was made with.
    return SoundReply(mReply.data());
}

SoundReply ChorlapRig::Flush()
{
    uint32_t size = 0;
    const uint8_t* bytes = mBatch->Close(size);
    SoundReply reply = SendBatchBytes(bytes, size);
    // Swapped only after the send has waited, because bytes points into the batch just closed.
    mBatch->Swap();
    return reply;
}

void ChorlapRig::Advance(uint64_t microseconds)
{
    AdvanceIopClock(microseconds, mStepMicroseconds);
}

void AdvanceIopClock(uint64_t microseconds, uint64_t stepMicroseconds)
{
    // The last step takes the remainder: 2500 microseconds in steps of 1000 run as 1000, 1000 and
    // 500. The step must be above 0, or the loop would not end.
    while (microseconds > 0)
    {
        uint64_t step = std::min(microseconds, stepMicroseconds);
        uint64_t cycles = Cycles(step);
        if (cycles > kHostPollCycles)
        {
            // HostPoll accounts for kHostPollCycles itself, so only the rest of the step is
            // advanced here.
            HostAdvanceCycles(cycles - kHostPollCycles);
        }
        HostPoll();
        microseconds -= step;
    }
}

std::vector<uint8_t> MakeTestSampleFile(const std::vector<uint8_t>& adpcm, uint16_t rate)
{
    // Header bytes not written below stay 0; the ADPCM data follows straight after the header.
    std::vector<uint8_t> file(SoundProtocol::kSampleHeaderBytes + adpcm.size(), 0);
    SoundProtocol::Put32(file.data(), 0, SoundProtocol::kSampleMagic);
    SoundProtocol::Put32(file.data(), 4, SoundProtocol::kSampleVersion);
    SoundProtocol::Put32(file.data(), 12, uint32_t(adpcm.size()));
    SoundProtocol::Put16(file.data(), 16, rate);
    if (!adpcm.empty())
    {
        std::memcpy(file.data() + SoundProtocol::kSampleHeaderBytes, adpcm.data(), adpcm.size());
    }
    return file;
}

// Answers null on success and otherwise a message for the test to show. Nothing is stopped here on
// either outcome, so that is left to the caller.
const char* StartBuiltinSoundDevice()
{
    IopSetConsoleOutput([](const char*, size_t) {});
    HwSoundDevice::ResetState();
    if (!HostSpuStart(HostSpuSettings{}))
    {
        return "no sound processor";
    }
    IopResetBuiltinModules();
    QuilletRegisterModule();
    IopRegisterBuiltinModule("Chorlap", "", Chorlap::kModuleVersion, Chorlap::ChorlapStart);
    IopStart(HostPtr);
    if (!GetSoundDevice().Initialize())
    {
        return "the sound device did not start";
    }
    return nullptr;
}

uint32_t ChorlapRig::PutInMainMemory(const std::vector<uint8_t>& bytes)
{
    // Each block has a vector of its own on the heap: when mMainMemory grows only the owning
    // pointers move, and addresses given out earlier stay good.
    mMainMemory.push_back(std::make_unique<std::vector<uint8_t>>(bytes));
    return GuestAddr(mMainMemory.back()->data());
}

std::string ChorlapRig::TakeConsole()
{
    return IopTakeModuleConsole(kModuleName);
}

std::vector<uint8_t> EncodeTestAdpcm(const std::vector<int16_t>& samples, uint8_t lastFlags)
{
    // Rounds up to whole blocks. Empty input still makes one silent block, which gives lastFlags a
    // place to go.
    size_t blocks = std::max<size_t>(1, (samples.size() + kAdpcmBlockSamples - 1) / kAdpcmBlockSamples);
    std::vector<uint8_t> data(blocks * kAdpcmBlockBytes, 0);
    for (size_t b = 0; b < blocks; ++b)
    {
        int peak = 0;
        for (size_t i = 0; i < kAdpcmBlockSamples; ++i)
        {
            size_t at = b * kAdpcmBlockSamples + i;
            if (at < samples.size())
            {
                peak = std::max(peak, std::abs(int(samples[at])));
            }
        }
        // The largest shift whose step still reaches the peak with a nibble of 7.
        int shift = 12;
        // For a peak of 1000, shift 5 reaches only 7 * 128 = 896, so shift 4 is taken (7 * 256 =
        // 1792); the sample 1000 then becomes nibble 4, or 1024.
        while (shift > 0 && (7 << (12 - shift)) < peak)
        {
            --shift;
        }
        uint8_t* block = &data[b * kAdpcmBlockBytes];
        // The high four bits stay 0, which selects the filter without prediction, so each nibble
        // decodes without regard to earlier samples.
        block[0] = uint8_t(shift);
        block[1] = b + 1 == blocks ? lastFlags : 0;
        for (size_t i = 0; i < kAdpcmBlockSamples; ++i)
        {
            size_t at = b * kAdpcmBlockSamples + i;
            int value = at < samples.size() ? samples[at] : 0;
            int step = 1 << (12 - shift);
            int nibble = int(std::lround(double(value) / step));
            // Needed at shift 0, where 32767 / 4096 rounds to 8, one more than a signed nibble
            // holds.
            nibble = std::clamp(nibble, -8, 7);
            // Even samples take the low half of a byte and odd ones the high half; the mask keeps
            // a negative value's sign bits out of its neighbour.
            block[2 + i / 2] |= uint8_t((nibble & 0xf) << (4 * (i % 2)));
        }
    }
    return data;
}

std::vector<int16_t> TestTone(double frequency, double rate, int16_t amplitude, size_t count)
{
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i)
    {
        // The phase starts at 0, so the first sample is always 0.
        samples[i] = int16_t(std::lround(amplitude * std::sin(2 * M_PI * frequency * double(i) / rate)));
    }
    return samples;
}
