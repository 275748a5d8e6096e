#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"

#include <cstdint>

class Stream;

// A named position in a sound; the hardware voice records, per slot (0 to 7), the last marker playback has passed.
struct SoundMarker
{
    uint32_t mSlot = 0;
    String mName;
    uint32_t mPosition = 0;
};

// The hardware-facing half of a sound resource: the sound file's bytes in transfer memory until the driver has taken
// them, the device handle of the loaded sound, the play parameters the hardware voice reads, the markers, and the
// load state machine that takes the bytes to the device (LoadStep). Loads that cannot finish at once wait in the one
// pending-load queue (QueueLoad), which the sound manager advances every frame.
//
// The binary block, as object files carry it (little-endian): u32 N, N bytes of the sound file (a sample with its
// "VAGp" header, or a stream's "MCSS" header), u32 M markers {u32 slot, u32 length + characters, u32 position},
// u32 length in samples, u32 sample rate. A block that is cut short, or whose counts exceed what the block holds, is
// reported and leaves the resource silent; so does a file the device would refuse.
class HwSoundResource
{
public:
    // mType: a sample in sound memory; a stream from the disc; a stream with eight channel volumes.
    static constexpr uint32_t kNormal = 0;
    static constexpr uint32_t kPrebuffer = 1;
    static constexpr uint32_t kInterleaved = 2;
    enum LoadState : int32_t
    {
        Idle = -1,
        NeedsHandle = 0,
        NeedsData = 1,
        WaitsForDriver = 2,
    };
    // Marker names longer than this are refused as malformed.
    static constexpr uint32_t kMaxMarkerName = 1024;
    // Marker tables longer than this are refused: a marker hit is a 16-bit index whose top value means none.
    static constexpr uint32_t kMaxMarkers = 0xffff;

    HwSoundResource() = default;
    // Cancels the load, frees the device handle and the data.
    ~HwSoundResource();
    HwSoundResource(const HwSoundResource&) = delete;
    HwSoundResource& operator=(const HwSoundResource&) = delete;

    // The whole block: the data into transfer memory, then ReadInfo. True when the resource has data to load.
    [[nodiscard]] bool ReadData(Stream& stream);
    // The markers, the length and the rate.
    [[nodiscard]] bool ReadInfo(Stream& stream);
    // The block of a resource whose data will be streamed: only its size word (which must be 0), then ReadInfo.
    [[nodiscard]] bool SkipData(Stream& stream);

    // Advances the load state machine; true when nothing is left to do.
    [[nodiscard]] bool LoadStep(bool synchronous);
    // When data was given and a load is under way: frees the data (once the driver can no longer read it, when it was
    // handed to the driver), state idle.
    void CancelLoad();
    bool IsReady() const;
    uint32_t GetPlayCount() const;
    uint32_t GetMemorySize() const;
    float GetStreamFillLevel() const;
    bool Prebuffer(bool enable, bool synchronous);
    bool IsPrebufferComplete() const;
    // Frees the device handle unless an instance of it plays (false then).
    bool Unload();
    // Transfer memory with write-back, when the largest free block of sound memory can take size bytes; else null.
    void* AllocData(uint32_t size);
    // Takes the block (allocated from the heap) as the data to load; false when the handle is already ready.
    bool SetData(void* data, uint32_t size);
    bool FreeData();
    bool IsNormal() const { return mType == kNormal; }

    String mPath;
    uint32_t mType = kNormal;
    float mMinDist = 1.0f;
    float mMaxDist = 20.0f;
    float mDefaultVolume = 1.0f;
    float mDefaultAngle = 0.0f;
    float mDefaultFrequencyFactor = 1.0f;
    bool mDefaultLooping = false;
    float mMaxDspDryWetRatio = 0.8f;
    float mRandomFrequencyDeviation = 0.0f;
    Array<SoundMarker> mMarkers;
    uint32_t mLengthSamples = 0;
    uint32_t mSampleRate = 0;
    int32_t mLoadState = Idle;
    void* mData = nullptr;
    uint32_t mDataSize = 0;
    uint32_t mHandle = 0;
    bool mHasData = false;
    bool mNoData = false;
};

// The pending-load queue: the most recently queued resource first. Main thread only.
// Runs one LoadStep; queues the resource when it is not done. Nothing for null or a queued resource.
void QueueLoad(HwSoundResource* sound);
bool IsNotQueued(const HwSoundResource* sound);
// Cancels the load of a queued resource and forgets it.
void RemoveFromQueue(HwSoundResource* sound);
// One LoadStep for every queued resource, last to first; the finished ones leave the queue.
void ProcessLoadQueue();
// Cancels every queued load and empties the queue.
void ClearLoadQueue();
uint32_t GetLoadQueueLength();
