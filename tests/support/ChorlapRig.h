#pragma once

#include "host/iop/IopRpc.h"
#include "host/spu2/HostSpu.h"
#include "sound/SoundBatch.h"
#include "sound/SoundProtocol.h"
#include "sound/SoundReply.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The sound driver module running in the host's I/O processor beside the host's sound processor and file module, and
// a client of its server on the main thread: what the module's tests, its fuzzer and its benchmark drive. Virtual
// time throughout, so every run is the same run.
//
// The module comes either from its shared object (CHORLAP.IRX, loaded from memory as the main program loads it) or,
// for the fuzzer and the benchmark, from the same code linked in and registered as a built-in module. The rig owns the
// I/O processor and the sound processor for its lifetime; one at a time.
class ChorlapRig
{
public:
    enum class Source
    {
        ModuleFile,
        Builtin,
    };

    struct Options
    {
        Source mSource = Source::ModuleFile;
        HostSpuOutput mOutput = HostSpuOutput::None;
        std::string mWavPath;
        // Sends the start-up the main program sends: a batch of only the terminator, then call 0x110.
        bool mInitialise = true;
        // A built-in module only: every voice transfer the module starts is logged (TransferLog).
        bool mLogTransfers = false;
        // Advance lets time pass in delivery points this far apart: short enough for every timer and transfer of the
        // tests; a benchmark may take the game's pace instead.
        uint64_t mStepMicroseconds = 500;
    };

    struct Transfer
    {
        int mChannel;
        uint32_t mAddress;
        uint32_t mSize;
    };

    explicit ChorlapRig(const Options& options);
    ChorlapRig() : ChorlapRig(Options{}) {}
    ~ChorlapRig();
    ChorlapRig(const ChorlapRig&) = delete;
    ChorlapRig& operator=(const ChorlapRig&) = delete;

    // Started, loaded and bound.
    bool IsReady() const { return mReady; }

    // A call that waits; its 16-byte answer (word 0 at offset 0).
    std::vector<uint8_t> Call(SoundProtocol::SoundCall call, const void* send = nullptr, uint32_t size = 0);
    uint32_t CallWord(SoundProtocol::SoundCall call, const void* send = nullptr, uint32_t size = 0);
    // A call that does not wait for an answer (the rig still waits until it has completed).
    void CallNoWait(SoundProtocol::SoundCall call, const void* send, uint32_t size);

    // The batch being filled; Flush sends it (0x600) and waits for the reply, which Reply() then reads.
    SoundBatch& Batch() { return *mBatch; }
    SoundReply Flush();
    // Sends raw bytes as a batch.
    SoundReply SendBatchBytes(const uint8_t* bytes, uint32_t size);
    SoundReply Reply() { return SoundReply(mReply.data()); }
    std::vector<uint8_t>& ReplyBytes() { return mReply; }

    // Lets time pass on the I/O processor's clock, in steps short enough for every timer and transfer.
    void Advance(uint64_t microseconds);

    // A copy of the bytes in main memory, kept until the rig ends; its guest address.
    uint32_t PutInMainMemory(const std::vector<uint8_t>& bytes);
    // What the module printed since the last take.
    std::string TakeConsole();
    // The voice transfers the module started, in order, when they are logged.
    static std::vector<Transfer>& TransferLog();

private:
    bool Load(Source source);
    void WaitWhileBusy();

    bool mReady = false;
    uint64_t mStepMicroseconds = 500;
    IopRpcClient mClient;
    std::unique_ptr<SoundBatch> mBatch;
    std::vector<uint8_t> mReply;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> mMainMemory;
};

// Lets time pass on the I/O processor's clock, in delivery points at most step microseconds apart.
void AdvanceIopClock(uint64_t microseconds, uint64_t stepMicroseconds);

// A sample file as the sound device takes it: the header (magic, version, data size, rate), then the ADPCM data.
std::vector<uint8_t> MakeTestSampleFile(const std::vector<uint8_t>& adpcm, uint16_t rate);

// The main program's sound device on the host's sound processor (no output) and the driver module linked in and
// registered as a built-in module, its console not printed: what the sound benchmarks drive. Null when all started,
// else what did not.
const char* StartBuiltinSoundDevice();

// ADPCM data for tests: every block with prediction filter 0 and the shift that fits its loudest sample, so that the
// decoded samples are the source's rounded to the block's step. The last block carries the flags given (loop end
// and repeat by default), every other one none.
std::vector<uint8_t> EncodeTestAdpcm(const std::vector<int16_t>& samples, uint8_t lastFlags = 3);
// A sine of the frequency at the rate, amplitude given, for the number of samples.
std::vector<int16_t> TestTone(double frequency, double rate, int16_t amplitude, size_t count);
