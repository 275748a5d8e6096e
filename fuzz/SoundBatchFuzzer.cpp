// Batches of sound commands into the sound driver module's dispatcher, as the main program sends them, with the calls
// that wait between them. The module runs in the host's I/O processor beside the host's sound processor and file
// module; every reply is checked: its lists end within their capacity and name only handles in range, with event
// types of the protocol. An input is a sequence of records: one byte selecting a call or a batch, two bytes of
// length, then that many bytes; after each record a little time passes.

#include "fuzz/FuzzDebugConsole.h"
#include "fuzz/FuzzHeapLeaks.h"
#include "host/iop/IopHost.h"
#include "host/system/HostReport.h"
#include "tests/support/ChorlapRig.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace SoundProtocol;

namespace
{
constexpr uint32_t kMainBytes = 0x10000;
// Addresses of this form name the fuzzer's main-memory block (the low 16 bits are the offset), so that loads and
// streams also reach real data, not only addresses that are refused.
constexpr uint32_t kMainTag = 0xaa000000;
constexpr uint32_t kMainTagMask = 0xff000000;
constexpr uint32_t kOutsideMainMemory = 0xf0000000;

ChorlapRig* sRig = nullptr;
uint32_t sMainBlock = 0;

void Quiet(const char*) {}
void QuietConsole(const char*, size_t) {}

// A tagged address names the fuzzer's block, and its size is cut to the block's end; any other address is moved out
// of main memory (0 stays 0), so it tests the refusal. Main memory outside the block is the heap's, whose unused parts
// the sanitizer keeps poisoned: a read there would be the harness's fault, not the module's.
void MapRange(uint8_t* payload, uint32_t addressAt, uint32_t sizeAt)
{
    uint32_t address = Get32(payload, addressAt);
    if ((address & kMainTagMask) == kMainTag)
    {
        uint32_t offset = address & (kMainBytes - 1);
        Put32(payload, addressAt, sMainBlock + offset);
        Put32(payload, sizeAt, std::min(Get32(payload, sizeAt), kMainBytes - offset));
    }
    else if (address != 0)
    {
        Put32(payload, addressAt, address | kOutsideMainMemory);
    }
}

void MapAddresses(std::vector<uint8_t>& batch)
{
    uint32_t at = 0;
    while (at + 4 <= batch.size())
    {
        uint32_t word = Get32(batch.data(), at);
        int payload = PayloadSize(word);
        if (payload < 0 || at + 4 + uint32_t(payload) > batch.size())
        {
            return;
        }
        uint8_t* p = batch.data() + at + 4;
        if (word == uint32_t(SoundCommand::LoadSample))
        {
            MapRange(p, 4, 8);
        }
        else if (word == uint32_t(SoundCommand::StartStream))
        {
            MapRange(p, 64, 68);
        }
        else if (word == uint32_t(SoundCommand::PrebufferStream))
        {
            MapRange(p, 20, 24);
        }
        at += 4 + uint32_t(payload);
    }
}

void Check(SoundReply reply)
{
    for (uint32_t i = 0; i < reply.CountResourceEvents(); ++i)
    {
        Event e = reply.GetResourceEvent(i);
        if (e.handle >= kResourceCount ||
            (e.type != kResourceFlags && e.type != kResourceReleased && e.type != kResourceMemory))
        {
            std::abort();
        }
    }
    for (uint32_t i = 0; i < reply.CountInstanceEvents(); ++i)
    {
        Event e = reply.GetInstanceEvent(i);
        if (e.handle >= kInstanceCount || (e.type != kInstanceStopped && e.type != kInstancePosition &&
                                           e.type != kInstanceLevel && e.type != kInstanceDetached))
        {
            std::abort();
        }
    }
}

const SoundCall kCalls[] = {SoundCall::Initialize,        SoundCall::Shutdown,    SoundCall::SetupMovieAudio,
                            SoundCall::ReleaseMovieAudio, SoundCall::SetupStream, SoundCall::PrebufferStream,
                            SoundCall::StopInstance,      SoundCall::QueryA,      SoundCall(0x777)};

int RunInput(const uint8_t* data, size_t size)
{
    size_t at = 0;
    while (at + 3 <= size)
    {
        uint8_t kind = data[at];
        size_t length = std::min<size_t>(size_t(data[at + 1]) | size_t(data[at + 2]) << 8, size - at - 3);
        length = std::min<size_t>(length, kBatchMaxBytes);
        std::vector<uint8_t> bytes(data + at + 3, data + at + 3 + length);
        at += 3 + length;
        if (kind < 0xf0)
        {
            MapAddresses(bytes);
            // The batch's bytes and nothing after them: a read past the size shows in the sanitizer.
            Check(sRig->SendBatchBytes(bytes.data(), uint32_t(bytes.size())));
        }
        else
        {
            SoundCall call = kCalls[(kind - 0xf0) % std::size(kCalls)];
            std::vector<uint8_t> send(kPrebufferCallBytes, 0);
            if (!bytes.empty())
            {
                std::memcpy(send.data(), bytes.data(), std::min(bytes.size(), send.size()));
            }
            if (call == SoundCall::PrebufferStream)
            {
                MapRange(send.data(), 20, 24);
            }
            sRig->Call(call, send.data(), call == SoundCall::PrebufferStream ? kPrebufferCallBytes : kCallBytes);
        }
        sRig->Advance(uint64_t(kind & 0x0f) * 1000);
    }
    Check(sRig->Flush());
    return 0;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    HostSetReportHook(Quiet);
    IopSetConsoleOutput(QuietConsole);
    SilenceDebugConsole();
    ChorlapRig::Options options;
    options.mSource = ChorlapRig::Source::Builtin;
    sRig = new ChorlapRig(options);
    if (!sRig->IsReady())
    {
        std::abort();
    }
    std::vector<uint8_t> block(kMainBytes);
    for (uint32_t i = 0; i < kMainBytes; ++i)
    {
        block[i] = uint8_t(i * 7);
    }
    sMainBlock = sRig->PutInMainMemory(block);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RunCheckingHeapLeaks([&] { return RunInput(data, size); });
}
