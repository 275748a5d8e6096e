#pragma once

// The sound module's state: fixed tables and flags, one copy for the module's life (no allocation beyond the stream
// records and prebuffers, which come from the file module). Which semaphore guards what:
//   SendSema           the event lists (SoundEvents.h)
//   SPUSema            voice records, masks, every sound-processor voice and core setting, the reverb settings
//   UpdateADPCMSema    the stream list and every stream's state
//   sRequestQueueSema  the transfer rings
//   SPUMemorySema      the sound memory table
// Lock order where two are held: UpdateADPCMSema before SPUSema, either of them before the innermost three.
//
// Threads: the request thread (priority 48) runs the dispatcher and every command handler; the update thread (47)
// runs the stream machines and the voice tick; the transfer thread (46) moves data into sound memory. The I/O
// processor switches threads only inside kernel calls.

#include "host/iop/IopKernelApi.h"
#include "sound/SoundProtocol.h"

#include <stdint.h>

struct StreamRecord;

namespace Chorlap
{
constexpr uint8_t kNoVoice = 255;
constexpr uint32_t kNoVoices = 0xffffffff;
constexpr uint32_t kVoiceGroups = 4;

// Resource flags of the module's record.
constexpr uint8_t kResourceStereo = 1;
constexpr uint8_t kResourceEffect = 2;

struct ResourceRecord
{
    StreamRecord* stream;
    uint32_t address;
    uint32_t size;
    uint16_t rate;
    uint8_t flags;
    uint8_t channels;
};

// A voice word holds one voice number per group (byte g = group g), 255 meaning none.
struct InstanceRecord
{
    uint16_t resource;
    uint32_t firstVoices;
    uint32_t secondVoices;
};

// Hold flags of a voice.
constexpr uint32_t kVoiceHeld = 1;
constexpr uint32_t kVoiceKeyed = 2;

struct VoiceRecord
{
    uint32_t owner;
    uint32_t volume;
    uint32_t pitch;
    uint32_t start;
    uint32_t loop;
    uint32_t hold;
    uint32_t effectOnly;
    uint32_t effectTime;
};

struct ModuleState
{
    const IopKernel* kernel;
    bool running;
    bool initialised;

    int updateThread; // 0 none
    int transferThread;
    int timer; // 0 none
    uint32_t timerPeriod;

    int sendSema; // -1 none
    int spuSema;
    int dmaSema;
    int updateAdpcmSema;
    int requestQueueSema;
    int spuMemorySema;

    int32_t reverbType;
    int32_t modulationDepth;
    int32_t modulationPeriod;
    uint32_t modulationPhase;
    int32_t modulationOutput;

    ResourceRecord resources[SoundProtocol::kResourceCount];
    InstanceRecord instances[SoundProtocol::kInstanceCount];
};

extern ModuleState gModule;

inline const IopKernel* Kernel()
{
    return gModule.kernel;
}

inline bool IsResourceHandle(uint32_t handle)
{
    return handle >= 1 && handle < SoundProtocol::kResourceCount;
}

inline bool IsInstanceHandle(uint32_t handle)
{
    return handle >= 1 && handle < SoundProtocol::kInstanceCount;
}

inline uint8_t VoiceOf(uint32_t voices, uint32_t group)
{
    return uint8_t(voices >> (8 * group));
}

inline uint32_t WithVoice(uint32_t voices, uint32_t group, uint8_t voice)
{
    return (voices & ~(0xffu << (8 * group))) | (uint32_t(voice) << (8 * group));
}

// Creates a binary semaphore (count 1, maximum 1) once: an existing one is kept. Prints its handle under its name.
void CreateSemaOnce(int& sema, const char* name);

// Holds a semaphore for its lifetime; a semaphore that does not exist (-1) is not waited for.
class SemaLock
{
public:
    explicit SemaLock(int sema);
    ~SemaLock();
    SemaLock(const SemaLock&) = delete;
    SemaLock& operator=(const SemaLock&) = delete;

private:
    int mSema;
};
} // namespace Chorlap
