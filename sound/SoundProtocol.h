#pragma once

// The wire format between the main program's sound device and the sound driver module on the I/O processor: call and
// command numbers, payload layouts, the reply, the events and the value encodings. Both ends include it; the module
// is built without the C++ library, so this header uses nothing beyond <stdint.h> and <string.h> and allocates
// nothing. Every word on the wire is little-endian; payloads are read and written field by field through the Get and
// Put helpers, never by overlaying a struct on the bytes.

#include <stdint.h>
#include <string.h>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the sound protocol's words are little-endian");

namespace SoundProtocol
{
constexpr uint32_t kServerId = 0x06662012;
constexpr uint32_t kDriverVersion = 0x22072004;

// Both ends keep this many records of each kind and never use record 0.
constexpr uint32_t kResourceCount = 2048;
constexpr uint32_t kInstanceCount = 1024;

// The batch (call 0x600): at most this many bytes, sent in whole 16-byte units.
constexpr uint32_t kBatchMaxBytes = 16384;
constexpr uint32_t kBatchUnitBytes = 16;
// The receive size of every call that waits, and the size of the batch's reply.
constexpr uint32_t kCallBytes = 16;
constexpr uint32_t kPrebufferCallBytes = 32;
constexpr uint32_t kReplyBytes = 24596;

// The reply: status header, then the two event lists.
constexpr uint32_t kReplyFreeVoicesCore0 = 0;
constexpr uint32_t kReplyFreeVoicesCore1 = 2;
constexpr uint32_t kReplyLargestFreeSound = 4;
constexpr uint32_t kReplyTotalFreeSound = 8;
constexpr uint32_t kReplyLargestFreeIop = 12;
constexpr uint32_t kReplyTotalFreeIop = 16;
constexpr uint32_t kReplyResourceEvents = 20;
constexpr uint32_t kReplyInstanceEvents = 16404;
constexpr uint32_t kEventBytes = 8;
constexpr uint32_t kResourceEventCapacity = 2048;
constexpr uint32_t kInstanceEventCapacity = 1024;
static_assert(kReplyInstanceEvents == kReplyResourceEvents + kResourceEventCapacity * kEventBytes);
static_assert(kReplyBytes == kReplyInstanceEvents + kInstanceEventCapacity * kEventBytes);

// Function numbers of the server.
enum class SoundCall : uint32_t
{
    Initialize = 0x110,
    Shutdown = 0x120,
    QueryA = 0x300,
    QueryB = 0x310,
    SetupMovieAudio = 0x320,
    ReleaseMovieAudio = 0x330,
    SetupStream = 0x400,
    PrebufferStream = 0x440,
    StopInstance = 0x550,
    Batch = 0x600,
};

// Command words of the batch; End (0) ends it.
enum class SoundCommand : uint32_t
{
    End = 0,
    SetReverb = 0x150,
    SetModulation = 0x160,
    Reserved = 0x220,
    SetupStream = 0x400,
    FreeStream = 0x420,
    StartStream = 0x430,
    PrebufferStream = 0x440,
    LoadSample = 0x500,
    FreeSample = 0x520,
    PlaySample = 0x530,
    StopInstance = 0x550,
    SetSampleParams = 0x560,
    SetStreamParams = 0x570,
    ReportStreamLevel = 0x580,
};

// The largest payload of any command (StartStream).
constexpr uint32_t kMaxPayloadBytes = 72;

// The payload bytes that follow a command word (the word itself excluded); -1 for a word that is not a command.
constexpr int PayloadSize(uint32_t word)
{
    switch (SoundCommand(word))
    {
        case SoundCommand::SetReverb:
            return 16;
        case SoundCommand::SetModulation:
            return 8;
        case SoundCommand::Reserved:
            return 8;
        case SoundCommand::SetupStream:
            return 16;
        case SoundCommand::FreeStream:
            return 8;
        case SoundCommand::StartStream:
            return 72;
        case SoundCommand::PrebufferStream:
            return 28;
        case SoundCommand::LoadSample:
            return 16;
        case SoundCommand::FreeSample:
            return 8;
        case SoundCommand::PlaySample:
            return 24;
        case SoundCommand::StopInstance:
            return 8;
        case SoundCommand::SetSampleParams:
            return 16;
        case SoundCommand::SetStreamParams:
            return 44;
        case SoundCommand::ReportStreamLevel:
            return 8;
        case SoundCommand::End:
            break;
    }
    return -1;
}

// Event types of the resource list, and the flags a flags event carries.
constexpr uint16_t kResourceReleased = 0;
constexpr uint16_t kResourceFlags = 1;
constexpr uint16_t kResourceMemory = 0x8000;
constexpr uint32_t kResourceReady = 4;
constexpr uint32_t kResourceError = 8;

// Event types of the instance list.
constexpr uint16_t kInstanceStopped = 1;
constexpr uint16_t kInstancePosition = 4;
constexpr uint16_t kInstanceLevel = 8;
constexpr uint16_t kInstanceDetached = 16;

// Answers of the calls that wait (word 0 of the reply).
constexpr uint32_t kStreamRegistered = 4;
constexpr uint32_t kStreamRefused = 8;
constexpr uint32_t kPrebufferAccepted = 1;
constexpr uint32_t kPrebufferRefused = 0;
constexpr uint32_t kQueryAnswer = 1;

// Reverb types of SetReverb; Flange and above run the hardware in Echo mode.
constexpr uint32_t kReverbNone = 0;
constexpr uint32_t kReverbEcho = 7;
constexpr uint32_t kReverbFlange = 10;
constexpr int32_t kReverbPercentMax = 100;

// The stream file's and the sample file's headers, as the main program reads them.
constexpr uint32_t kStreamMagic = 0x5353434d; // "MCSS"
constexpr uint32_t kStreamVersion = 0x10000;
constexpr uint32_t kStreamHeaderBytes = 2048;
constexpr uint32_t kStreamInterleave = 2048;
constexpr uint32_t kSampleMagic = 0x70474156; // "VAGp"
constexpr uint32_t kSampleVersion = 64;
constexpr uint32_t kSampleHeaderBytes = 64;

// ADPCM data: 16 bytes hold 28 samples.
constexpr uint32_t kAdpcmBlockBytes = 16;
constexpr uint32_t kAdpcmBlockSamples = 28;

// --- Value encodings ---

// Full scale of one volume half; a negative half plays with inverted phase.
constexpr int32_t kVolumeFull = 0x3fff;
constexpr uint32_t kVolumeHalfMask = 0x7fff;
constexpr uint32_t kVolumePairMask = 0x7fff7fff;
constexpr uint32_t kVolumeLeftMask = 0x00007fff;
constexpr uint32_t kVolumeRightMask = 0x7fff0000;

// Left in bits 0-14, right in bits 16-30, each a 15-bit two's-complement amplitude.
constexpr uint32_t VolumePair(int32_t left, int32_t right)
{
    return (uint32_t(left) & kVolumeHalfMask) | ((uint32_t(right) & kVolumeHalfMask) << 16);
}

// The pitch word's unit: 4096 is the recorded speed.
constexpr uint32_t kPitchOne = 4096;
constexpr uint32_t kOutputRate = 48000;
constexpr uint32_t kSpuPitchMax = 0x3fff;

// The sound processor's pitch for a pitch word and a sample rate: the product is taken as 32 bits, as the module has
// always done, and the quotient unsigned.
constexpr uint32_t SpuPitch(uint32_t pitchWord, uint32_t rate)
{
    uint32_t pitch = uint32_t(pitchWord * rate) / kOutputRate;
    return pitch < kSpuPitchMax ? pitch : kSpuPitchMax;
}

// --- Little-endian fields ---

inline uint16_t Get16(const uint8_t* bytes, uint32_t offset)
{
    uint16_t value;
    memcpy(&value, bytes + offset, sizeof(value));
    return value;
}

inline uint32_t Get32(const uint8_t* bytes, uint32_t offset)
{
    uint32_t value;
    memcpy(&value, bytes + offset, sizeof(value));
    return value;
}

inline void Put16(uint8_t* bytes, uint32_t offset, uint16_t value)
{
    memcpy(bytes + offset, &value, sizeof(value));
}

inline void Put32(uint8_t* bytes, uint32_t offset, uint32_t value)
{
    memcpy(bytes + offset, &value, sizeof(value));
}

// --- Payloads, field by field ---

// Volume pairs per voice group of a stream.
constexpr uint32_t kStreamGroupPairs = 8;

struct SetReverbPayload
{
    uint32_t type = 0;
    int32_t percent = 0;
    uint32_t delay = 0;
    uint32_t feedback = 0;

    static SetReverbPayload Read(const uint8_t* p)
    {
        return {Get32(p, 0), int32_t(Get32(p, 4)), Get32(p, 8), Get32(p, 12)};
    }
    void Write(uint8_t* p) const
    {
        Put32(p, 0, type);
        Put32(p, 4, uint32_t(percent));
        Put32(p, 8, delay);
        Put32(p, 12, feedback);
    }
};

struct SetModulationPayload
{
    int32_t rate = 0;  // x 256
    int32_t depth = 0; // x 256

    static SetModulationPayload Read(const uint8_t* p) { return {int32_t(Get32(p, 0)), int32_t(Get32(p, 4))}; }
    void Write(uint8_t* p) const
    {
        Put32(p, 0, uint32_t(rate));
        Put32(p, 4, uint32_t(depth));
    }
};

// LoadSample and SetupStream (command and call) share it.
struct LoadPayload
{
    uint16_t resource = 0;
    uint16_t effect = 0;
    uint32_t address = 0;
    uint32_t size = 0;
    uint16_t rate = 0;
    uint8_t channels = 0;
    uint8_t tracks = 0;

    static LoadPayload Read(const uint8_t* p)
    {
        return {Get16(p, 0), Get16(p, 2), Get32(p, 4), Get32(p, 8), Get16(p, 12), p[14], p[15]};
    }
    void Write(uint8_t* p) const
    {
        Put16(p, 0, resource);
        Put16(p, 2, effect);
        Put32(p, 4, address);
        Put32(p, 8, size);
        Put16(p, 12, rate);
        p[14] = channels;
        p[15] = tracks;
    }
};

// FreeStream, FreeSample, StopInstance and ReportStreamLevel: one handle and a zero word.
struct HandlePayload
{
    uint32_t handle = 0;

    static HandlePayload Read(const uint8_t* p) { return {Get32(p, 0)}; }
    void Write(uint8_t* p) const
    {
        Put32(p, 0, handle);
        Put32(p, 4, 0);
    }
};

struct PlaySamplePayload
{
    uint16_t resource = 0;
    uint16_t instance = 0;
    uint32_t start = 0;
    uint32_t dry = 0;
    uint32_t wet = 0;
    uint32_t pitch = 0;
    uint16_t effectTime = 0;
    uint16_t loop = 0;

    static PlaySamplePayload Read(const uint8_t* p)
    {
        return {Get16(p, 0),  Get16(p, 2),  Get32(p, 4),  Get32(p, 8),
                Get32(p, 12), Get32(p, 16), Get16(p, 20), Get16(p, 22)};
    }
    void Write(uint8_t* p) const
    {
        Put16(p, 0, resource);
        Put16(p, 2, instance);
        Put32(p, 4, start);
        Put32(p, 8, dry);
        Put32(p, 12, wet);
        Put32(p, 16, pitch);
        Put16(p, 20, effectTime);
        Put16(p, 22, loop);
    }
};

struct StartStreamPayload
{
    uint32_t file = 0;
    uint32_t offset = 0;
    uint32_t media = 0;
    uint16_t resource = 0;
    uint16_t instance = 0;
    uint32_t start = 0;
    uint32_t pairs[kStreamGroupPairs] = {};
    uint32_t wet = 0;
    uint32_t pitch = 0;
    uint16_t loop = 0;
    uint32_t buffer = 0;
    uint32_t bufferSize = 0;

    static StartStreamPayload Read(const uint8_t* p)
    {
        StartStreamPayload s;
        s.file = Get32(p, 0);
        s.offset = Get32(p, 4);
        s.media = Get32(p, 8);
        s.resource = Get16(p, 12);
        s.instance = Get16(p, 14);
        s.start = Get32(p, 16);
        for (uint32_t g = 0; g < kStreamGroupPairs; ++g)
        {
            s.pairs[g] = Get32(p, 20 + 4 * g);
        }
        s.wet = Get32(p, 52);
        s.pitch = Get32(p, 56);
        s.loop = Get16(p, 62);
        s.buffer = Get32(p, 64);
        s.bufferSize = Get32(p, 68);
        return s;
    }
    void Write(uint8_t* p) const
    {
        Put32(p, 0, file);
        Put32(p, 4, offset);
        Put32(p, 8, media);
        Put16(p, 12, resource);
        Put16(p, 14, instance);
        Put32(p, 16, start);
        for (uint32_t g = 0; g < kStreamGroupPairs; ++g)
        {
            Put32(p, 20 + 4 * g, pairs[g]);
        }
        Put32(p, 52, wet);
        Put32(p, 56, pitch);
        Put16(p, 60, 0);
        Put16(p, 62, loop);
        Put32(p, 64, buffer);
        Put32(p, 68, bufferSize);
    }
};

// Command and call 0x440.
struct PrebufferPayload
{
    uint32_t file = 0;
    uint32_t offset = 0;
    uint32_t media = 0;
    uint16_t resource = 0;
    uint32_t start = 0;
    uint32_t buffer = 0;
    uint32_t size = 0;

    static PrebufferPayload Read(const uint8_t* p)
    {
        return {Get32(p, 0), Get32(p, 4), Get32(p, 8), Get16(p, 12), Get32(p, 16), Get32(p, 20), Get32(p, 24)};
    }
    void Write(uint8_t* p) const
    {
        Put32(p, 0, file);
        Put32(p, 4, offset);
        Put32(p, 8, media);
        Put16(p, 12, resource);
        Put16(p, 14, 0);
        Put32(p, 16, start);
        Put32(p, 20, buffer);
        Put32(p, 24, size);
    }
};

struct SetSampleParamsPayload
{
    uint32_t instance = 0;
    uint32_t dry = 0;
    uint32_t wet = 0;
    uint32_t pitch = 0;

    static SetSampleParamsPayload Read(const uint8_t* p)
    {
        return {Get32(p, 0), Get32(p, 4), Get32(p, 8), Get32(p, 12)};
    }
    void Write(uint8_t* p) const
    {
        Put32(p, 0, instance);
        Put32(p, 4, dry);
        Put32(p, 8, wet);
        Put32(p, 12, pitch);
    }
};

struct SetStreamParamsPayload
{
    uint32_t instance = 0;
    uint32_t pairs[kStreamGroupPairs] = {};
    uint32_t wet = 0;
    uint32_t pitch = 0;

    static SetStreamParamsPayload Read(const uint8_t* p)
    {
        SetStreamParamsPayload s;
        s.instance = Get32(p, 0);
        for (uint32_t g = 0; g < kStreamGroupPairs; ++g)
        {
            s.pairs[g] = Get32(p, 4 + 4 * g);
        }
        s.wet = Get32(p, 36);
        s.pitch = Get32(p, 40);
        return s;
    }
    void Write(uint8_t* p) const
    {
        Put32(p, 0, instance);
        for (uint32_t g = 0; g < kStreamGroupPairs; ++g)
        {
            Put32(p, 4 + 4 * g, pairs[g]);
        }
        Put32(p, 36, wet);
        Put32(p, 40, pitch);
    }
};

// Call 0x320's request (the first 8 of its 16 bytes) and answer.
struct MovieAudioRequest
{
    uint16_t resource = 0;
    uint16_t instance = 0;
    uint32_t size = 0;

    static MovieAudioRequest Read(const uint8_t* p) { return {Get16(p, 0), Get16(p, 2), Get32(p, 4)}; }
    void Write(uint8_t* p) const
    {
        Put16(p, 0, resource);
        Put16(p, 2, instance);
        Put32(p, 4, size);
    }
};

struct MovieAudioAnswer
{
    uint32_t address = 0;
    uint8_t leftVoice = 0;
    uint8_t rightVoice = 0;
    uint8_t accepted = 0;

    static MovieAudioAnswer Read(const uint8_t* p) { return {Get32(p, 0), p[4], p[5], p[6]}; }
    void Write(uint8_t* p) const
    {
        Put32(p, 0, address);
        p[4] = leftVoice;
        p[5] = rightVoice;
        p[6] = accepted;
        p[7] = 0;
    }
};

// One event record of the reply.
struct Event
{
    uint16_t handle = 0;
    uint16_t type = 0;
    uint32_t value = 0;

    static Event Read(const uint8_t* p) { return {Get16(p, 0), Get16(p, 2), Get32(p, 4)}; }
    void Write(uint8_t* p) const
    {
        Put16(p, 0, handle);
        Put16(p, 2, type);
        Put32(p, 4, value);
    }
};
} // namespace SoundProtocol
