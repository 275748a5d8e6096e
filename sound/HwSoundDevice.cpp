/*
 * Drives the sound driver module on the IOP through RPC calls, with a table of resources and one
 * of instances whose handles index the records. Most requests are appended to a command batch:
 * Flush waits for the call in flight, applies the events of the last reply to the tables, lets the
 * instances add their commands and submits the batch, whose reply the next Flush reads. Calls that
 * need an answer at once bypass the batch and share one send and one receive buffer, so they first
 * wait for the call in flight. Flush does nothing until Initialize has succeeded.
 */
#include "sound/HwSoundDevice.h"

#include "base/containers/String.h"
#include "base/files/File.h"
#include "base/system/Heap.h"
#include "base/system/IopModule.h"
#include "base/system/Report.h"
#include "base/system/SystemServices.h"
#include "base/system/Timer.h"
#include "host/iop/IopRpc.h"
#include "host/system/GuestMemory.h"
#include "host/system/HostSystem.h"
#include "sound/HwSoundInstance.h"
#include "sound/SoundBatch.h"
#include "sound/SoundReply.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <numbers>

using namespace SoundProtocol;

namespace
{
constexpr const char* kCategory = "Sound";
constexpr const char* kModuleFile = "Chorlap.irx";
// Start alignment of the reply, send and receive buffers and of transfer memory, whose sizes are
// rounded up to it as well, so that such a block shares no 64-byte line with other heap data.
constexpr uint32_t kAlignment = 64;
constexpr float kPitchMax = 524287.0f;
// Volume 1.0 becomes 16383; 0.5 gives 8191.5 and is cut to 8191.
constexpr float kVolumeScale = 16383.0f;
constexpr uint32_t kChannelVolumes = 8;
constexpr uint32_t kStreamPrebufferBytes = 0x20000;
constexpr uint32_t kChannelStreamPrebufferBytes = 0x40000;
// A server that has not registered after this many binds never will: its module failed to start.
constexpr int kBindTries = 100000;
// A call still in flight after this long is a hang.
constexpr uint64_t kCallLimitMs = 60000;

// Resource record flags.
constexpr uint8_t kResAllocated = 1;
// Set on this side when a load is queued or called, and no driver event clears it. A load is under
// way while this bit is set and neither kResReady nor kResError is.
constexpr uint8_t kResLoadRequested = 2;
constexpr uint8_t kResReady = 4;
constexpr uint8_t kResError = 8;
// Arrives only in a flag word from the driver; IsResourceFlagged passes it on.
constexpr uint8_t kResFlagged = 16;
// Freed by the program while the driver holds it: the record stays taken until the driver's release event, so that no
// late event of the old load reaches a new owner of the handle.
constexpr uint8_t kResReleasing = 32;
// Transfer memory of loads the program gave up on while the driver may still be copying from it, at most this many at
// once.
constexpr uint32_t kHeldLoadData = 256;
// Instance record flags.
constexpr uint8_t kInstAllocated = 1;
// Stays set after a stop request until the driver's kInstanceStopped event, so the handle is not
// given out again while the driver still knows the voice.
constexpr uint8_t kInstPlaying = 4;

// A stream's file, opened by the instance that plays it (or for prebuffering), with the transfer buffer it holds
// while it plays.
class HwSoundStreamFile : public File
{
public:
    explicit HwSoundStreamFile(const String& name) : mStreamName(name) {}
    ~HwSoundStreamFile() override = default;

    String mStreamName;
    // The instance handle that opened the file, kPrebufferOpener for a prebuffer, or 0. It decides
    // who may close the file while nothing plays from it.
    uint16_t mOpener = 0;
    // The instance the stream was started for, or 0. Play sets it and the driver's detach event
    // clears it.
    uint16_t mPlaying = 0;
    uint8_t mFill = 0;
    // -1 without a transfer buffer, kStereoRegionSlot for the stereo region, otherwise an index
    // into mSlotInUse.
    int8_t mSlot = -1;
    uint32_t mBufferAddress = 0;
    uint32_t mBufferSize = 0;
};

// A stream whose channels have a volume each. The volumes belong to the file, so instances of the
// same resource share them.
class HwSoundChannelStreamFile : public HwSoundStreamFile
{
public:
    using HwSoundStreamFile::HwSoundStreamFile;
    float mVolumes[kChannelVolumes] = {};
    // Set by SetChannelVolume and cleared once the volumes have been put into a start or a
    // parameter command.
    bool mVolumesChanged = false;
};

struct ResourceRecord
{
    // Zero means the record is free: FirstFree looks at nothing else, so any bit left set reserves
    // the handle.
    uint8_t mFlags = 0;
    // Non-zero only when mFile is a HwSoundChannelStreamFile; ChannelFile casts on the strength of
    // it.
    uint8_t mChannelVolumes = 0;
    // Raised when Play marks an instance as playing, lowered by the driver's stop event.
    uint16_t mPlayCount = 0;
    uint32_t mMemory = 0;
    // Owned: deleted by FreeResourceRecord. A bare pointer, as the table lives in static storage for the program's
    // whole life and must not close files during the static destruction at exit.
    HwSoundStreamFile* mFile = nullptr;
};

struct InstanceRecord
{
    uint8_t mFlags = 0;
    uint16_t mResource = 0;
    // The last position the driver reported; 0 right after Play and -1 while nothing plays.
    int32_t mPosition = -1;
};

struct DeviceState
{
    int32_t mModuleId = -1;
    IopRpcClient mClient;
    // Sample parameter commands queued since the last Flush, held at or below
    // kMaxParameterUpdates.
    int32_t mParameterUpdates = 0;
    SoundBatch mBatch;
    // Filled by the batch call while it is in flight, so its events are applied only after
    // WaitForCall.
    alignas(kAlignment) uint8_t mReply[kReplyBytes] = {};
    alignas(kAlignment) uint8_t mSend[kPrebufferCallBytes] = {};
    alignas(kAlignment) uint8_t mReceive[kCallBytes] = {};
    // Kept after it has been sent, because GetReverb answers from it.
    SetReverbPayload mReverb;
    bool mReverbPending = false;
    SetModulationPayload mModulation;
    bool mModulationPending = false;
    // One block for all streams: the stereo region of kStereoRegionBytes first, then kSlotCount
    // slots of kSlotBytes each.
    uint8_t* mTransfer = nullptr;
    bool mStereoInUse = false;
    bool mSlotInUse[HwSoundDevice::kSlotCount] = {};
    ResourceRecord mResources[kResourceCount];
    InstanceRecord mInstances[kInstanceCount];
    // The driver runs a batch's stops before its starts: a stop of an instance started in the same batch would find
    // nothing and the start would play on, unowned. Such stops wait for the next batch.
    bool mStartQueued[kInstanceCount] = {};
    // The instances whose mStartQueued is set, so that clearing the marks need not walk the whole
    // table. Play adds an instance only when its mark is clear, which keeps the entries unique and
    // the count within the array.
    uint16_t mStarted[kInstanceCount] = {};
    uint32_t mStartedCount = 0;
    // Holds an instance at most once, as StopVoice searches the list before adding to it.
    uint16_t mDeferredStops[kInstanceCount] = {};
    uint32_t mDeferredStopCount = 0;
    // The driver copies a sample from main memory piece by piece, between the program's frames: data of a load that
    // was given up stays here until the driver has finished the load or released the resource.
    struct HeldData
    {
        uint32_t mHandle = 0;
        void* mData = nullptr;
    };
    HeldData mHeld[kHeldLoadData] = {};
    uint32_t mHeldCount = 0;
    // The one member that ResetState carries over.
    HwSoundDevice::CallObserver mObserver = nullptr;
};

DeviceState& State()
{
    // Static storage, not the heap: the tables live as long as the program.
    static DeviceState state;
    return state;
}

// Handles run from 1 to kResourceCount - 1, and 0 stands for none. A handle that passes may still
// name a free record; callers that care look at mFlags.
bool ValidResource(uint32_t handle)
{
    return handle >= 1 && handle < kResourceCount;
}

bool ValidInstance(uint32_t handle)
{
    return handle >= 1 && handle < kInstanceCount;
}

// Null for samples and for plain streams. The cast holds because CreateStreamResource sets
// mChannelVolumes only when it made the derived file.
HwSoundChannelStreamFile* ChannelFile(const ResourceRecord& record)
{
    return record.mChannelVolumes && record.mFile ? static_cast<HwSoundChannelStreamFile*>(record.mFile) : nullptr;
}

// Installed while AllocTransferMemory allocates, so that a failure is left to its caller and not
// to the handler the program had set.
int GiveUp(size_t)
{
    return 0;
}

// Runs before the bytes go to the RPC layer, so the observer also sees calls that are then
// refused.
void Observe(uint32_t function, const void* send, uint32_t size)
{
    if (State().mObserver)
    {
        State().mObserver(function, static_cast<const uint8_t*>(send), size);
    }
}

// Every call follows the wait for the previous one; a call that waits polls until its answer is there.
void Call(SoundCall function, const void* send, uint32_t size, void* receive, uint32_t receiveSize, bool wait)
{
    DeviceState& state = State();
    Observe(uint32_t(function), send, size);
    // A refused call is reported by the channel; the caller sees the answer it left (zeros).
    (void)IopRpcCall(state.mClient, uint32_t(function), wait ? 0 : kIopRpcNoWait, send, size, receive, receiveSize);
}

// Sends what the caller has put into mSend, after waiting for the previous call. The receive
// buffer is zeroed first so that a refused call yields 0 and not the answer of an earlier one.
uint32_t CallWithAnswer(SoundCall function, uint32_t sendSize)
{
    DeviceState& state = State();
    std::memset(state.mReceive, 0, sizeof(state.mReceive));
    Call(function, state.mSend, sendSize, state.mReceive, kCallBytes, true);
    return Get32(state.mReceive, 0);
}

void CloseStream(HwSoundStreamFile& file)
{
    if (file.IsOpen())
    {
        file.CloseNonBlocking();
    }
}

// The transfer buffer of a stream file goes back to the pool.
void ReleaseTransferBuffer(HwSoundStreamFile& file)
{
    DeviceState& state = State();
    // The stereo region has a mark of its own and no entry in mSlotInUse, so it is told apart
    // before the slot is used as an index. A file without a buffer (-1) matches neither branch.
    if (file.mSlot == HwSoundDevice::kStereoRegionSlot)
    {
        state.mStereoInUse = false;
    }
    else if (file.mSlot >= 0 && file.mSlot < HwSoundDevice::kSlotCount)
    {
        state.mSlotInUse[file.mSlot] = false;
    }
    file.mSlot = -1;
    file.mBufferAddress = 0;
    file.mBufferSize = 0;
}

// Resetting the record also clears mFile, so freeing it twice deletes nothing twice, and sets
// mFlags to 0, which makes the handle available again.
void FreeResourceRecord(ResourceRecord& record)
{
    delete record.mFile;
    record = ResourceRecord();
}

// Whether the file's open has completed; false while it runs and when it failed.
bool OpenFinished(HwSoundStreamFile& file)
{
    // Asks without waiting. Callers tell an open that is still running from a failed one by the
    // file's last error, which is empty in the first case.
    bool done = false;
    uint32_t transferred = 0;
    return file.IsOpen() && file.GetOverlappedResult(false, done, transferred, nullptr) && done;
}

// True means the file is open or its open has been started, not that it can be read: OpenFinished
// tells that.
bool StartOpen(HwSoundStreamFile& file)
{
    if (file.IsOpen())
    {
        return true;
    }
    // A failure of an earlier open would refuse this one at once.
    file.ClearError();
    PathString path(file.mStreamName);
    path += ".mss";
    return file.OpenNonBlocking(path, FileModeRead);
}

// The words that name an open stream file to the file module; false when the file shows an error or the query fails.
bool QueryFile(HwSoundStreamFile& file, uint32_t& identifier, uint32_t& offset, uint32_t& media)
{
    int handle = 0;
    int base = 0;
    int mediaWord = 0;
    if (file.GetLastError().GetLength() != 0 || !file.GetNativeFile(handle, base, mediaWord) || handle <= 0)
    {
        return false;
    }
    identifier = uint32_t(handle);
    // The driver is to start reading behind the stream header, so the header's length is added to
    // the file's base.
    offset = uint32_t(base) + kStreamHeaderBytes;
    media = uint32_t(mediaWord);
    return true;
}

// Called by SoundReply::Apply during Flush. For stop and detach events the value is the handle of
// the resource that was played.
void ApplyInstanceEvent(const Event& event)
{
    DeviceState& state = State();
    if (!ValidInstance(event.handle))
    {
        return;
    }
    InstanceRecord& instance = state.mInstances[event.handle];
    switch (event.type)
    {
        case kInstancePosition:
            instance.mPosition = int32_t(event.value);
            break;
        case kInstanceStopped:
            // StopVoice has already dropped kInstAllocated from an instance the program gave up;
            // clearing the last bit here then frees the handle for CreateInstance.
            instance.mFlags &= uint8_t(~kInstPlaying);
            instance.mPosition = -1;
            // The test against 0 matters: SetupMovieAudio marks an instance as playing without
            // raising the count, and lowering a 16-bit 0 would give 65535.
            if (ValidResource(event.value) && state.mResources[event.value].mPlayCount > 0)
            {
                --state.mResources[event.value].mPlayCount;
            }
            break;
        case kInstanceDetached:
            if (ValidResource(event.value))
            {
                HwSoundStreamFile* file = state.mResources[event.value].mFile;
                // A detach that names an instance other than the one now playing the file is
                // ignored, so a late event cannot close a file that has been started again for
                // someone else.
                if (file && file->mPlaying == event.handle)
                {
                    // File and transfer buffer are given up here and not at the stop event: until
                    // the detach the driver may still be using both.
                    CloseStream(*file);
                    ReleaseTransferBuffer(*file);
                    file->mFill = 0;
                    file->mOpener = 0;
                    file->mPlaying = 0;
                }
            }
            break;
        default:
            break;
    }
}

// The driver can no longer read the data of the resource's loads: they go back to the heap.
void ReleaseHeldData(uint32_t handle)
{
    DeviceState& state = State();
    // Compacts the list in place; kept never passes i, so no unread entry is overwritten. With
    // held handles 5, 7, 5 and handle 5 released, both blocks of 5 are freed, 7 moves to entry 0,
    // entries 1 and 2 are cleared and the count becomes 1.
    uint32_t kept = 0;
    for (uint32_t i = 0; i < state.mHeldCount; ++i)
    {
        if (state.mHeld[i].mHandle == handle)
        {
            Heap::Free(state.mHeld[i].mData);
        }
        else
        {
            state.mHeld[kept++] = state.mHeld[i];
        }
    }
    for (uint32_t i = kept; i < state.mHeldCount; ++i)
    {
        state.mHeld[i] = DeviceState::HeldData();
    }
    state.mHeldCount = kept;
}

void ApplyResourceEvent(const Event& event)
{
    DeviceState& state = State();
    if (!ValidResource(event.handle))
    {
        return;
    }
    ResourceRecord& resource = state.mResources[event.handle];
    switch (event.type)
    {
        case kResourceFlags:
            // The bits are added to those already there, so this event can set flags but not take
            // any away.
            resource.mFlags |= uint8_t(event.value & 0xff);
            // Either flag ends the load, after which the driver no longer copies from main memory.
            if (event.value & (kResReady | kResError))
            {
                ReleaseHeldData(event.handle);
            }
            break;
        case kResourceReleased:
            resource.mFlags &= uint8_t(~(kResReady | kResReleasing));
            resource.mMemory = 0;
            // A record that FreeSound has given up carries at most kResReady and kResReleasing, so
            // it reaches 0 here and is freed. One still owned by the program keeps kResAllocated
            // and survives.
            if (resource.mFlags == 0)
            {
                FreeResourceRecord(resource);
            }
            // A load freed before it finished may bring no ready or error event, so the release is
            // the other point at which its data can go.
            ReleaseHeldData(event.handle);
            break;
        case kResourceMemory:
            resource.mMemory = event.value;
            break;
        default:
            break;
    }
}

// The load payload of a file for the resource: its header must be the kind the resource takes (a stream header for a
// stream resource, a sample header otherwise) and the data it announces must lie in the file and in memory the driver
// can read. False, with a report, otherwise.
bool BuildLoadPayload(uint32_t handle, const void* fileData, uint32_t fileSize, LoadPayload& payload)
{
    const ResourceRecord& record = State().mResources[handle];
    const auto* bytes = static_cast<const uint8_t*>(fileData);
    payload = LoadPayload();
    payload.resource = uint16_t(handle);
    if (!bytes)
    {
        return false;
    }
    if (record.mFile)
    {
        // The last word checked starts at byte 24, so 28 bytes must be present.
        constexpr uint32_t kHeaderRead = 28;
        if (fileSize < kHeaderRead || Get32(bytes, 0) != kStreamMagic || Get32(bytes, 4) != kStreamVersion ||
            Get32(bytes, 24) != kStreamInterleave)
        {
            ReportUnder(kCategory, "The stream header of sound %u is not a stream header", handle);
            return false;
        }
        // The address is that of the header itself; for a sample, below, it points behind the
        // header.
        payload.address = GuestAddr(fileData);
        payload.size = Get32(bytes, 12);
        payload.rate = Get16(bytes, 16);
        payload.tracks = bytes[20];
        payload.channels = bytes[22];
    }
    else
    {
        constexpr uint32_t kStereoFlag = 30;
        // Testing the length first also keeps fileSize - kSampleHeaderBytes from wrapping below
        // zero in the later comparison.
        if (fileSize < kSampleHeaderBytes || Get32(bytes, 0) != kSampleMagic || Get32(bytes, 4) != kSampleVersion)
        {
            ReportUnder(kCategory, "The data of sound %u is not a sample", handle);
            return false;
        }
        bool stereo = Get16(bytes, kStereoFlag) != 0;
        // The header gives the size of one channel, so stereo doubles it. The product is 64 bits
        // wide: a claimed 0x80000000 bytes in stereo gives 0x100000000 and fails the check, where
        // 32 bits would give 0 and pass.
        uint64_t size = uint64_t(Get32(bytes, 12)) * (stereo ? 2 : 1);
        // The driver reads as much as the header says: it must be there.
        if (size > fileSize - kSampleHeaderBytes)
        {
            ReportUnder(kCategory, "The sample of sound %u claims %llu bytes but holds %u", handle,
                        static_cast<unsigned long long>(size), fileSize - kSampleHeaderBytes);
            return false;
        }
        payload.address = GuestAddr(bytes + kSampleHeaderBytes);
        // Nothing is lost here, as the size was found to be no larger than a 32-bit file size.
        payload.size = uint32_t(size);
        payload.rate = Get16(bytes, 16);
        payload.channels = stereo ? 2 : 1;
        payload.tracks = 1;
    }
    if (payload.address == 0)
    {
        ReportUnder(kCategory, "The data of sound %u is not in memory the driver can read", handle);
        return false;
    }
    return true;
}

// Called once a batch has been submitted or dropped: from then on a stop no longer shares a batch
// with the start it belongs to.
void ForgetQueuedStarts()
{
    DeviceState& state = State();
    for (uint32_t i = 0; i < state.mStartedCount; ++i)
    {
        state.mStartQueued[state.mStarted[i]] = false;
    }
    state.mStartedCount = 0;
}

// Frees the records without regard to their flags and tells the driver nothing, so it fits only
// where the driver starts afresh or the whole state is thrown away.
void ClearTables()
{
    DeviceState& state = State();
    for (ResourceRecord& record : state.mResources)
    {
        FreeResourceRecord(record);
    }
    for (InstanceRecord& record : state.mInstances)
    {
        record = InstanceRecord();
    }
}

// A reserved record of either table, or 0.
template <typename Record, size_t N>
uint32_t FirstFree(Record (&records)[N])
{
    // Starts at 1 because 0 is the answer for a full table.
    for (uint32_t handle = 1; handle < N; ++handle)
    {
        if (records[handle].mFlags == 0)
        {
            return handle;
        }
    }
    return 0;
}

// Cuts toward zero on both sides: 0.5 gives 8191 and -0.5 gives -8191.
float TruncateScaled(float value)
{
    return std::trunc(value * kVolumeScale);
}

uint32_t Pair(float amplitude, float pan)
{
    // The centred marker is recognised by its exact bits and not by a float comparison. It gives
    // both sides the whole amplitude, without the sine and cosine weights used below.
    if (std::bit_cast<uint32_t>(pan) == std::bit_cast<uint32_t>(kSoundPanCentred))
    {
        int32_t both = int32_t(TruncateScaled(amplitude));
        return VolumePair(both, both);
    }
    // Maps a pan of -pi/2 to pi/2 onto an angle of 0 to pi/2, so the squares of the two weights
    // add up to 1 at every pan. At amplitude 1, pan pi/2 gives left 16383 and right 0; pan pi/4
    // gives the angle 3pi/8, left 15135 and right 6269.
    float a = (pan + std::numbers::pi_v<float> / 2.0f) * 0.5f;
    int32_t left = int32_t(std::trunc(std::sin(a) * amplitude * kVolumeScale));
    int32_t right = int32_t(std::trunc(std::cos(a) * amplitude * kVolumeScale));
    return VolumePair(left, right);
}
} // namespace

// --- Value encodings ---

uint32_t SoundPitchWord(float pitch)
{
    // The sign is dropped, so -1.0 and 1.0 give the same word.
    float magnitude = std::fabs(pitch);
    // Written as a negated comparison because NaN compares false and must enter the branch too.
    // There NaN becomes 1.0, while infinity and other values above the limit become kPitchMax.
    if (!(magnitude <= kPitchMax))
    {
        // NaN as well: the largest rate rather than an undefined conversion.
        magnitude = std::isnan(magnitude) ? 1.0f : kPitchMax;
    }
    uint32_t word = uint32_t(magnitude * float(kPitchOne));
    // A pitch of 0, or one too small to scale to 1, is sent as 1, so the word is never 0.
    return word == 0 ? 1 : word;
}

// Splits the volume between the direct and the reverb path. With reverb on, volume 0.8 and wet
// 0.25 give amplitudes of 0.6 dry and 0.2 wet; with reverb off, wet is ignored, the whole volume
// is dry and the wet pair is 0.
void SoundVolumePairs(float volume, float pan, float wet, int32_t reverbType, uint32_t& dry, uint32_t& wetPair)
{
    float dryVolume = reverbType != int32_t(kReverbNone) ? (1.0f - wet) * volume : volume;
    dry = Pair(dryVolume, pan);
    wetPair = reverbType != int32_t(kReverbNone) ? Pair(wet * volume, pan) : 0;
}

uint32_t SoundChannelPair(float volume)
{
    // The mask limits the value to one half, so the sign bits of a negative volume do not run into
    // the other half when the two are combined.
    uint32_t x = uint32_t(int32_t(TruncateScaled(volume))) & kVolumeHalfMask;
    return x | x << 16;
}

namespace
{
// Indexed by reverb type: the order must follow the type values, and there must be an entry for
// each of 0 to kReverbFlange.
const char* const kReverbNames[] = {"None",  "Room", "StudioA", "StudioB", "StudioC", "Hall",
                                    "Space", "Echo", "Delay",   "Pipe",    "Flange"};
}

// An unknown type leaves the text as it was.
bool ReverbTypeToName(int32_t type, String& text)
{
    if (type < 0 || type > int32_t(kReverbFlange))
    {
        return false;
    }
    text = kReverbNames[type];
    return true;
}

// The comparison is exact, case included. A name that matches nothing gives type 0, the entry
// "None", and the result is still true, so callers cannot detect a misspelt name from it.
bool ReverbTypeFromName(const String& text, int32_t& type)
{
    type = 0;
    for (int32_t i = 1; i <= int32_t(kReverbFlange); ++i)
    {
        if (std::strcmp(text.GetText(), kReverbNames[i]) == 0)
        {
            type = i;
            break;
        }
    }
    return true;
}

// --- SoundDeviceBase ---

SoundDeviceBase::SoundDeviceBase()
{
    SetWetSettings(kWet3DByDistance, 0.0f, 0.0f);
}

// While the flange is active the call is ignored and its values are not remembered. Leaving the
// flange does not bring earlier settings back either; they have to be set again after the type has
// changed.
void SoundDeviceBase::SetWetSettings(int32_t mode, float level2D, float level3D)
{
    if (mReverbType == int32_t(kReverbFlange))
    {
        return;
    }
    mWetMode = mode;
    mWetLevel2D = level2D;
    mWetLevel3D = level3D;
}

// Writes the members directly: SetReverb has already stored the flange type, and SetWetSettings
// would return early on it.
void SoundDeviceBase::ApplyFlangeWetSettings()
{
    constexpr float kFlangeWet = 0.5f;
    mWetMode = kWet2DFixed | kWet3DFixed;
    mWetLevel2D = kFlangeWet;
    mWetLevel3D = kFlangeWet;
}

void SoundDeviceBase::SetReverb(int32_t type, uint32_t, uint32_t, float)
{
    mReverbType = type;
    if (type == int32_t(kReverbFlange))
    {
        ApplyFlangeWetSettings();
    }
}

// Only the type is known at this level; the other three arguments stay as the caller passed them.
void SoundDeviceBase::GetReverb(int32_t& type, float&, uint32_t&, uint32_t&)
{
    type = mReverbType;
}

void SoundDeviceBase::SetListener(const Vector4& position, const Vector4& velocity, const Vector4& forward,
                                  const Vector4& up)
{
    mListener.mPosition = position;
    mListener.mVelocity = velocity;
    mListener.mForward = forward;
    mListener.mUp = up;
    Vector3 f = forward.GetVector3();
    Vector3 u = up.GetVector3();
    // Side is forward x up and front is up x side. For a unit up vector, front is forward without
    // its part along up, so the three axes stay perpendicular when forward is tilted. Forward
    // (0,0,1) and up (0,1,0) give side (-1,0,0) and front (0,0,1). Nothing is normalised, and
    // parallel inputs give zero side and front.
    Vector3 side(f.y * u.z - f.z * u.y, f.z * u.x - f.x * u.z, f.x * u.y - f.y * u.x);
    Vector3 front(u.y * side.z - u.z * side.y, u.z * side.x - u.x * side.z, u.x * side.y - u.y * side.x);
    const Vector3 rows[3] = {side, front, u};
    // Stored transposed: column j holds row j, so offset x matrix = (offset . side, offset . front, offset . up).
    for (int j = 0; j < 3; ++j)
    {
        mListener.mMatrix[0][j] = rows[j].x;
        mListener.mMatrix[1][j] = rows[j].y;
        mListener.mMatrix[2][j] = rows[j].z;
        mListener.mMatrix[3][j] = 0.0f;
    }
    // The matrix holds no translation, so it applies to offsets already taken from the listener's
    // position.
    mListener.mMatrix[0][3] = 0.0f;
    mListener.mMatrix[1][3] = 0.0f;
    mListener.mMatrix[2][3] = 0.0f;
    mListener.mMatrix[3][3] = 1.0f;
}

// --- HwSoundDevice ---

HwSoundDevice& GetSoundDevice()
{
    static HwSoundDevice device;
    return device;
}

bool HwSoundDevice::IsBound()
{
    return State().mModuleId >= 0 && State().mClient.mBound;
}

void HwSoundDevice::SetCallObserver(CallObserver observer)
{
    State().mObserver = observer;
}

// Rebuilds both static objects in place, so references obtained from State and GetSoundDevice go
// on naming live objects. DeviceState holds its stream files and heap blocks by bare pointer, so
// they are freed before its destructor runs.
void HwSoundDevice::ResetState()
{
    DeviceState& state = State();
    ClearTables();
    for (uint32_t i = 0; i < state.mHeldCount; ++i)
    {
        Heap::Free(state.mHeld[i].mData);
    }
    if (state.mTransfer)
    {
        Heap::Free(state.mTransfer);
    }
    // Saved on the stack because the destruction and rebuilding below would lose it.
    CallObserver observer = state.mObserver;
    state.~DeviceState();
    new (&state) DeviceState();
    state.mObserver = observer;
    HwSoundDevice& device = GetSoundDevice();
    device.~HwSoundDevice();
    new (&device) HwSoundDevice();
}

void HwSoundDevice::WaitForCall()
{
    DeviceState& state = State();
    uint64_t start = GetTimeMs();
    while (IopRpcIsBusy(state.mClient))
    {
        HostPoll();
        // After the limit the function reports and returns although the call is still busy;
        // callers get no result that would tell them.
        if (GetTimeMs() - start > kCallLimitMs)
        {
            ReportUnder(kCategory, "The sound driver did not answer within %u ms", unsigned(kCallLimitMs));
            return;
        }
    }
}

void HwSoundDevice::SubmitBatch()
{
    DeviceState& state = State();
    // The new call uses the same client and the same reply buffer as the one before, so that one
    // must have ended.
    WaitForCall();
    uint32_t size = 0;
    const uint8_t* bytes = state.mBatch.Close(size);
    // The IOP reads main memory and does not see the EE's data cache, so the commands have to be
    // written back before the call.
    SyncDataCacheSize(bytes, size);
    // Does not wait: the reply arrives in mReply later and is read by the next Flush.
    Call(SoundCall::Batch, bytes, size, state.mReply, kReplyBytes, false);
    // Later commands go elsewhere from here on, as the call may still be reading the bytes just
    // sent.
    state.mBatch.Swap();
    ForgetQueuedStarts();
    uint32_t kept = 0;
    for (uint32_t i = 0; i < state.mDeferredStopCount; ++i)
    {
        // Appended after the swap, so the stop lands in the batch that follows the one with its
        // start. Stops that find no room are moved to the front of the list in their old order and
        // tried again at the next submission.
        if (!state.mBatch.Append(SoundCommand::StopInstance, HandlePayload{state.mDeferredStops[i]}))
        {
            state.mDeferredStops[kept++] = state.mDeferredStops[i];
        }
    }
    state.mDeferredStopCount = kept;
}

// Can be called again after a failure: the module id and the binding are kept, so only the steps
// still missing are repeated. Succeeds at once when already initialised.
bool HwSoundDevice::Initialize()
{
    DeviceState& state = State();
    if (mInitialised)
    {
        return true;
    }
    if (state.mModuleId < 0)
    {
        // A failed load reports itself; the driver's load below decides whether there is sound.
        (void)IopModule::Load("Sound_Device_Library", "libsd", 0, nullptr);
        state.mModuleId = IopModule::Load("Chorlap", "Chorlap", 0, nullptr);
        if (state.mModuleId < 0)
        {
            return false;
        }
    }
    // A bind that failed is tried again by the next Initialize: the version call needs the server.
    if (!state.mClient.mBound)
    {
        // The server registers once the module's request thread has run: every bind is a delivery point for it.
        int tries = 0;
        while (!state.mClient.mBound)
        {
            // A negative result ends the attempt at once; otherwise the loop goes on until the
            // client is bound or the tries run out.
            if (IopRpcBind(state.mClient, kServerId) < 0 || ++tries > kBindTries)
            {
                ReportUnder(kCategory, "The sound driver's server could not be bound");
                return false;
            }
        }
        // Shutdown keeps this block, so a later Initialize finds it already there.
        if (!state.mTransfer)
        {
            state.mTransfer = static_cast<uint8_t*>(AllocTransferMemory(kTransferBytes, true));
        }
        // Submits directly because Flush returns early while mInitialised is false.
        SubmitBatch();
    }
    if (!state.mTransfer)
    {
        ReportUnder(kCategory, "No memory for the sound driver's transfer buffers");
        return false;
    }
    // mSend must not be overwritten, nor another call begun, while the batch submitted above is in
    // flight.
    WaitForCall();
    std::memset(state.mSend, 0, sizeof(state.mSend));
    uint32_t version = CallWithAnswer(SoundCall::Initialize, kCallBytes);
    if (version != kDriverVersion)
    {
        // Ends the program.
        IopModule::CheckVersion(kModuleFile, kDriverVersion, version);
        return false;
    }
    // Events in the reply received so far belong to the time before the driver was initialised, so
    // the first Flush must not apply them.
    SoundReply(state.mReply).MarkApplied();
    // Set before the two calls below, which would otherwise do nothing.
    mInitialised = true;
    // The first Flush submits a batch; the second waits for its reply and applies the events.
    // ClearTables then discards what they left in the records, so the program starts with empty
    // tables, and handles created before Initialize no longer count.
    Flush();
    Flush();
    ClearTables();
    return true;
}

// The module stays loaded and the client bound, so the next Initialize goes straight to the
// version call. The tables are not cleared here but by that Initialize.
void HwSoundDevice::Shutdown()
{
    DeviceState& state = State();
    if (!IsBound())
    {
        mInitialised = false;
        return;
    }
    WaitForCall();
    std::memset(state.mSend, 0, sizeof(state.mSend));
    Call(SoundCall::Shutdown, state.mSend, kCallBytes, nullptr, 0, false);
    // The commands still batched are dropped with the driver they were for.
    uint32_t size = 0;
    // Closing and swapping without a call in between is what discards the queued commands.
    state.mBatch.Close(size);
    state.mBatch.Swap();
    ForgetQueuedStarts();
    state.mDeferredStopCount = 0;
    // The last reply describes the driver that has just been shut down, so its events are not to
    // be applied later.
    SoundReply(state.mReply).MarkApplied();
    mInitialised = false;
}

void HwSoundDevice::Flush()
{
    DeviceState& state = State();
    if (!mInitialised)
    {
        return;
    }
    WaitForCall();
    state.mParameterUpdates = 0;
    // Comes after the wait, as the driver's answer is written into this buffer, and before the
    // instances write their commands, so that they work on the current play states.
    SoundReply(state.mReply).Apply(ApplyInstanceEvent, ApplyResourceEvent);
    // Worked out ahead of the loop below, so the commands of this Flush can follow a volume change
    // made since the last one.
    mEffectiveVolumeA = mMasterVolume * mGroupVolumeA;
    mEffectiveVolumeB = mMasterVolume * mGroupVolumeB;
    // Queued ahead of the instances' commands. If the batch has no room, the flag stays set and
    // the next Flush tries again.
    if (state.mReverbPending && state.mBatch.Append(SoundCommand::SetReverb, state.mReverb))
    {
        state.mReverbPending = false;
    }
    if (state.mModulationPending && state.mBatch.Append(SoundCommand::SetModulation, state.mModulation))
    {
        state.mModulationPending = false;
    }
    for (HwSoundInstance* instance = HwSoundInstance::GetFirst(); instance; instance = instance->GetNext())
    {
        instance->WriteCommands();
    }
    SubmitBatch();
    for (HwSoundInstance* instance = HwSoundInstance::GetFirst(); instance; instance = instance->GetNext())
    {
        instance->ScanMarkers();
    }
}

// Before Initialize the four values stay as the caller passed them; afterwards they come from the
// driver's latest reply, not from a call of their own.
void HwSoundDevice::GetStatus(uint32_t& totalFreeSound, uint32_t& largestFreeSound, uint32_t& totalFreeIop,
                              uint32_t& largestFreeIop)
{
    if (!mInitialised)
    {
        return;
    }
    SoundReply reply(State().mReply);
    totalFreeSound = reply.GetTotalFreeSound();
    largestFreeSound = reply.GetLargestFreeSound();
    totalFreeIop = reply.GetTotalFreeIop();
    largestFreeIop = reply.GetLargestFreeIop();
}

// Only stores the settings; the next Flush sends them, so of several changes between two flushes
// the last one counts. The depth travels as a whole percentage: 0.5 becomes 50.
void HwSoundDevice::SetReverb(int32_t type, uint32_t delay, uint32_t feedback, float depth)
{
    constexpr float kPercent = 100.0f;
    DeviceState& state = State();
    mReverbType = type;
    state.mReverb = {uint32_t(type), int32_t(depth * kPercent), delay, feedback};
    state.mReverbPending = true;
    if (type == int32_t(kReverbFlange))
    {
        ApplyFlangeWetSettings();
    }
}

// Answers from the stored payload, so the depth comes back rounded to hundredths toward zero:
// 0.335 was stored as 33 and returns as 0.33.
void HwSoundDevice::GetReverb(int32_t& type, float& depth, uint32_t& delay, uint32_t& feedback)
{
    constexpr float kFraction = 0.01f;
    const SetReverbPayload& reverb = State().mReverb;
    type = int32_t(reverb.type);
    depth = float(reverb.percent) * kFraction;
    delay = reverb.delay;
    feedback = reverb.feedback;
}

// Both values are sent with 8 fractional bits: 1.5 becomes 384, and 0.3 becomes 76, which
// GetModulation returns as 0.296875.
void HwSoundDevice::SetModulation(float rate, float depth)
{
    constexpr float kFixed = 256.0f;
    State().mModulation = {int32_t(rate * kFixed), int32_t(depth * kFixed)};
    State().mModulationPending = true;
}

void HwSoundDevice::GetModulation(float& rate, float& depth)
{
    constexpr float kFixed = 256.0f;
    rate = float(State().mModulation.rate) / kFixed;
    depth = float(State().mModulation.depth) / kFixed;
}

// Returns null when memory is short, so callers must check. The handler is replaced only around
// the allocation and restored on either outcome.
void* HwSoundDevice::AllocTransferMemory(uint32_t size, bool writeBack)
{
    // Rounds up to whole 64-byte lines: 100 becomes 128, while 128 stays 128.
    size_t rounded = (size_t(size) + kAlignment - 1) & ~size_t(kAlignment - 1);
    HeapFailureHandler previous = SetOutOfMemoryHandler(GiveUp);
    void* block = Heap::AllocateAligned(rounded, kAlignment);
    SetOutOfMemoryHandler(previous);
    if (block && writeBack)
    {
        // Lines still dirty in the cache could otherwise be written out later, over data placed in
        // the block by the other processor.
        SyncDataCacheSize(block, rounded);
    }
    return block;
}

uint32_t HwSoundDevice::CreateSampleResource()
{
    DeviceState& state = State();
    uint32_t handle = FirstFree(state.mResources);
    if (handle)
    {
        state.mResources[handle] = ResourceRecord();
        state.mResources[handle].mFlags = kResAllocated;
    }
    return handle;
}

// Builds the file object before looking for a handle; if the table is full, the unique_ptr deletes
// it on return. The record takes ownership only at the end. Nothing is opened yet: CreateInstance
// or PrebufferStream does that.
uint32_t HwSoundDevice::CreateStreamResource(const String& name, bool withChannelVolumes)
{
    DeviceState& state = State();
    std::unique_ptr<HwSoundStreamFile> file = withChannelVolumes ? std::make_unique<HwSoundChannelStreamFile>(name)
                                                                 : std::make_unique<HwSoundStreamFile>(name);
    uint32_t handle = FirstFree(state.mResources);
    if (!handle)
    {
        return 0;
    }
    ResourceRecord& record = state.mResources[handle];
    record = ResourceRecord();
    record.mFlags = kResAllocated;
    record.mChannelVolumes = withChannelVolumes ? 1 : 0;
    record.mFile = file.release();
    return handle;
}

// Makes the same checks as LoadSound, reports included, but queues nothing and leaves the record
// unchanged.
bool HwSoundDevice::IsLoadable(uint32_t handle, const void* fileData, uint32_t fileSize)
{
    LoadPayload payload;
    return ValidResource(handle) && BuildLoadPayload(handle, fileData, fileSize, payload);
}

// The data must stay in memory until IsLoadFinished is true; an owner that gives up earlier hands
// it to FreeTransferMemoryAfterLoad. The result says that the load was issued, not that it worked:
// kResReady and kResError show that.
bool HwSoundDevice::LoadSound(uint32_t handle, const void* fileData, uint32_t fileSize, bool noEffect, bool sync)
{
    DeviceState& state = State();
    LoadPayload payload;
    if (!ValidResource(handle) || !BuildLoadPayload(handle, fileData, fileSize, payload))
    {
        return false;
    }
    payload.effect = noEffect ? 0 : 1;
    ResourceRecord& record = state.mResources[handle];
    // Only a stream can be set up with a direct call; a sample goes through the batch even when
    // sync is set.
    if (record.mFile && sync)
    {
        // An error left from an earlier load would make IsLoadFinished take the new one for
        // finished.
        record.mFlags &= uint8_t(~kResError);
        SyncDataCacheSize(fileData, fileSize);
        record.mFlags |= kResLoadRequested;
        WaitForCall();
        payload.Write(state.mSend);
        // The low byte of the answer uses the same bits as a kResourceFlags event and is added in
        // the same way.
        record.mFlags |= uint8_t(CallWithAnswer(SoundCall::SetupStream, kCallBytes) & 0xff);
        return true;
    }
    // Appended before any flag changes, so a full batch leaves the record as it was and the caller
    // can try again.
    if (!state.mBatch.Append(record.mFile ? SoundCommand::SetupStream : SoundCommand::LoadSample, payload))
    {
        return false;
    }
    record.mFlags &= uint8_t(~kResError);
    // Still in time after the append, because the driver sees the command only when SubmitBatch
    // sends it.
    SyncDataCacheSize(fileData, fileSize);
    record.mFlags |= kResLoadRequested;
    return true;
}

// Also true for an invalid handle, for a resource that was never loaded and after FreeSound, so a
// loop waiting on it ends in these cases.
bool HwSoundDevice::IsLoadFinished(uint32_t handle)
{
    if (!ValidResource(handle))
    {
        return true;
    }
    uint8_t flags = State().mResources[handle].mFlags;
    return !(flags & kResLoadRequested) || (flags & (kResReady | kResError)) != 0;
}

// Takes the block over from the caller, who must not use it afterwards. It is freed at once or
// held until the driver reports the load as ready or failed, or the resource as released.
void HwSoundDevice::FreeTransferMemoryAfterLoad(uint32_t handle, void* data)
{
    DeviceState& state = State();
    if (!data)
    {
        return;
    }
    // An invalid handle counts as having no load, so its data is freed straight away.
    uint8_t flags = ValidResource(handle) ? state.mResources[handle].mFlags : 0;
    bool driverMayRead =
        (flags & kResReleasing) != 0 || ((flags & kResLoadRequested) != 0 && (flags & (kResReady | kResError)) == 0);
    if (!driverMayRead)
    {
        Heap::Free(data);
        return;
    }
    if (state.mHeldCount == kHeldLoadData)
    {
        ReportUnder(kCategory, "Too many cancelled loads under way: the data of sound %u is kept for good", handle);
        return;
    }
    // The handle is the key by which ReleaseHeldData finds the block when the event arrives; one
    // handle may have several entries.
    state.mHeld[state.mHeldCount++] = {handle, data};
}

bool HwSoundDevice::IsReady(uint32_t handle)
{
    return ValidResource(handle) && (State().mResources[handle].mFlags & kResReady) != 0;
}

uint32_t HwSoundDevice::GetPlayCount(uint32_t handle)
{
    return ValidResource(handle) ? State().mResources[handle].mPlayCount : 0;
}

uint32_t HwSoundDevice::GetMemorySize(uint32_t handle)
{
    return ValidResource(handle) ? State().mResources[handle].mMemory : 0;
}

// Gives -1 for a handle out of range and 0 for a resource without a stream file.
float HwSoundDevice::GetStreamFillLevel(uint32_t handle)
{
    constexpr float kFull = 255.0f;
    if (!ValidResource(handle))
    {
        return -1.0f;
    }
    const HwSoundStreamFile* file = State().mResources[handle].mFile;
    return file ? float(file->mFill) * 100.0f / kFull : 0.0f;
}

// False can mean "not yet": while the file is opening, the caller is expected to call again. A
// resource without a stream file has nothing to prebuffer and gives true.
bool HwSoundDevice::PrebufferStream(uint32_t handle, bool enable, bool sync)
{
    DeviceState& state = State();
    if (!ValidResource(handle))
    {
        return false;
    }
    ResourceRecord& record = state.mResources[handle];
    HwSoundStreamFile* file = record.mFile;
    if (!file)
    {
        return true;
    }
    PrebufferPayload payload;
    payload.resource = uint16_t(handle);
    if (!enable)
    {
        // Only a prebuffer that no instance has taken over can be cancelled. CreateInstance
        // replaces the opener with its handle, and from then on the file is the instance's to
        // close.
        if (file->mOpener != kPrebufferOpener || file->mPlaying != 0)
        {
            return false;
        }
        CloseStream(*file);
        file->mOpener = 0;
        return state.mBatch.Append(SoundCommand::PrebufferStream, payload);
    }
    // Claims the file, so StopVoice of an instance leaves it open: that closes only files whose
    // opener is the instance itself.
    file->mOpener = uint16_t(kPrebufferOpener);
    // Returns while the open is still running. An open that ended with an error goes on to
    // QueryFile, which refuses it, so the error is cleared and the file closed there.
    if (!StartOpen(*file) || (!OpenFinished(*file) && file->GetLastError().GetLength() == 0))
    {
        return false;
    }
    if (!QueryFile(*file, payload.file, payload.offset, payload.media))
    {
        file->ClearError();
        if (file->mOpener == kPrebufferOpener && file->mPlaying == 0)
        {
            CloseStream(*file);
        }
        return false;
    }
    payload.size = record.mChannelVolumes ? kChannelStreamPrebufferBytes : kStreamPrebufferBytes;
    if (sync)
    {
        // The send buffer is shared with the other calls and may still be in use by one of them.
        WaitForCall();
        std::memset(state.mSend, 0, sizeof(state.mSend));
        payload.Write(state.mSend);
        return CallWithAnswer(SoundCall::PrebufferStream, kPrebufferCallBytes) == kPrebufferAccepted;
    }
    return state.mBatch.Append(SoundCommand::PrebufferStream, payload);
}

bool HwSoundDevice::IsResourceFlagged(uint32_t handle)
{
    return ValidResource(handle) && (State().mResources[handle].mFlags & kResFlagged) != 0;
}

// A resource the driver knows about is only marked and its handle stays taken until the release
// event; one that was never loaded is freed at once.
void HwSoundDevice::FreeSound(uint32_t handle)
{
    DeviceState& state = State();
    if (!ValidResource(handle))
    {
        return;
    }
    ResourceRecord& record = state.mResources[handle];
    if (record.mFlags & kResLoadRequested)
    {
        if (!state.mBatch.Append(record.mFile ? SoundCommand::FreeStream : SoundCommand::FreeSample,
                                 HandlePayload{handle}))
        {
            ReportUnder(kCategory, "No room in the batch to free sound %u: the driver keeps its memory", handle);
        }
        // The driver may still finish the load before it reads the free; only its release event frees the record.
        record.mFlags = uint8_t((record.mFlags & kResReady) | kResReleasing);
        return;
    }
    // Keeps a record that is ready without a load from this side, as SetupMovieAudio makes; the
    // driver's release event frees it later.
    record.mFlags &= kResReady;
    if (record.mFlags == 0)
    {
        // Nothing will come back for it: the record and its stream file go now.
        FreeResourceRecord(record);
    }
}

// Returns 0 for a free resource, for a full table or when the stream file cannot be opened. For a
// stream the open starts here, so that it can be finished by the time Play needs the file.
uint32_t HwSoundDevice::CreateInstance(uint32_t resource)
{
    DeviceState& state = State();
    if (!ValidResource(resource) || state.mResources[resource].mFlags == 0)
    {
        return 0;
    }
    uint32_t handle = FirstFree(state.mInstances);
    if (!handle)
    {
        return 0;
    }
    InstanceRecord& record = state.mInstances[handle];
    record.mFlags = kInstAllocated;
    record.mResource = uint16_t(resource);
    record.mPosition = -1;
    if (HwSoundStreamFile* file = state.mResources[resource].mFile)
    {
        file->mOpener = uint16_t(handle);
        if (!StartOpen(*file))
        {
            file->ClearError();
            file->mOpener = 0;
            // Undoes the reservation, so a failed open costs no instance handle.
            record = InstanceRecord();
            return 0;
        }
    }
    return handle;
}

// False asks the caller to try again later: the batch is full, the file is still opening or no
// transfer buffer is free. True means the start is queued or that trying again would not help, so
// IsPlaying is what tells whether the sound was started.
bool HwSoundDevice::Play(uint32_t instance, uint32_t startSample, bool loop, int32_t effectTime, float pitch,
                         float volume, float pan, float wet)
{
    DeviceState& state = State();
    if (!ValidInstance(instance) || !ValidResource(state.mInstances[instance].mResource))
    {
        return true;
    }
    InstanceRecord& record = state.mInstances[instance];
    ResourceRecord& resource = state.mResources[record.mResource];
    HwSoundStreamFile* file = resource.mFile;
    uint32_t dry = 0;
    uint32_t wetPair = 0;
    SoundVolumePairs(volume, pan, wet, mReverbType, dry, wetPair);
    if (!file)
    {
        PlaySamplePayload payload;
        payload.resource = record.mResource;
        payload.instance = uint16_t(instance);
        payload.start = startSample;
        payload.dry = dry;
        payload.wet = wetPair;
        payload.pitch = SoundPitchWord(pitch);
        payload.effectTime = uint16_t(effectTime);
        payload.loop = loop ? 1 : 0;
        if (!state.mBatch.Append(SoundCommand::PlaySample, payload))
        {
            return false;
        }
    }
    else
    {
        if (!OpenFinished(*file) && file->GetLastError().GetLength() == 0)
        {
            return false;
        }
        StartStreamPayload payload;
        // The open has failed. The error is cleared so that a later attempt is not refused because
        // of it, and the instance is not marked as playing.
        if (!QueryFile(*file, payload.file, payload.offset, payload.media))
        {
            file->ClearError();
            if (file->mOpener == instance && file->mPlaying == 0 && file->IsOpen())
            {
                CloseStream(*file);
            }
            return true;
        }
        payload.resource = record.mResource;
        payload.instance = uint16_t(instance);
        payload.start = startSample;
        // Such a stream takes its levels from the file's eight volumes; the dry and wet pairs
        // worked out above are not used.
        if (HwSoundChannelStreamFile* channels = ChannelFile(resource))
        {
            for (uint32_t c = 0; c < kChannelVolumes; ++c)
            {
                payload.pairs[c] = SoundChannelPair(channels->mVolumes[c]);
            }
            // The start carries the present volumes. Should the append below fail, nothing is
            // lost, as the next Play builds the payload from mVolumes again.
            channels->mVolumesChanged = false;
        }
        else
        {
            payload.pairs[0] = dry;
            payload.wet = wetPair;
        }
        payload.pitch = SoundPitchWord(pitch);
        payload.loop = loop ? 1 : 0;
        // A stream started again before its detach event keeps the buffer it already holds.
        int8_t slot = file->mSlot;
        uint32_t offset = 0;
        uint32_t size = 0;
        if (slot == kStereoRegionSlot)
        {
            size = kStereoRegionBytes;
        }
        else if (slot >= 0)
        {
            // The slots follow the stereo region: slot 0 begins at kStereoRegionBytes, slot 2 at
            // kStereoRegionBytes + 2 * kSlotBytes.
            offset = kStereoRegionBytes + uint32_t(slot) * kSlotBytes;
            size = kSlotBytes;
        }
        else if (resource.mChannelVolumes)
        {
            // There is a single stereo region, so a second stream with channel volumes has to wait
            // until the first one is detached.
            if (state.mStereoInUse)
            {
                return false;
            }
            slot = kStereoRegionSlot;
            size = kStereoRegionBytes;
        }
        else
        {
            // The loop condition ends the search at the first free slot.
            for (int i = 0; i < kSlotCount && slot < 0; ++i)
            {
                if (!state.mSlotInUse[i])
                {
                    slot = int8_t(i);
                }
            }
            if (slot < 0)
            {
                return false;
            }
            offset = kStereoRegionBytes + uint32_t(slot) * kSlotBytes;
            size = kSlotBytes;
        }
        payload.buffer = GuestAddr(state.mTransfer + offset);
        payload.bufferSize = size;
        // The pool marks and the file's fields change only after the append has succeeded, so a
        // full batch leaves both untouched and reserves no buffer.
        if (!state.mBatch.Append(SoundCommand::StartStream, payload))
        {
            return false;
        }
        if (slot == kStereoRegionSlot)
        {
            state.mStereoInUse = true;
        }
        else
        {
            state.mSlotInUse[slot] = true;
        }
        file->mSlot = slot;
        file->mBufferAddress = payload.buffer;
        file->mBufferSize = size;
        file->mPlaying = uint16_t(instance);
        // The file now belongs to the playing instance: StopVoice no longer closes it, and the
        // detach event does.
        file->mOpener = 0;
    }
    // Starting an instance that is already playing must not count it twice, as a single stop event
    // lowers the count by one.
    if (!(record.mFlags & kInstPlaying))
    {
        record.mFlags |= kInstPlaying;
        ++resource.mPlayCount;
    }
    record.mPosition = 0;
    if (!state.mStartQueued[instance])
    {
        state.mStartQueued[instance] = true;
        state.mStarted[state.mStartedCount++] = uint16_t(instance);
    }
    return true;
}

// True from Play on, even while the start is still waiting in the batch, until the driver reports
// the stop.
bool HwSoundDevice::IsPlaying(uint32_t instance)
{
    return ValidInstance(instance) && (State().mInstances[instance].mFlags & kInstPlaying) != 0;
}

int32_t HwSoundDevice::GetPosition(uint32_t instance)
{
    return ValidInstance(instance) ? State().mInstances[instance].mPosition : -1;
}

// True means there is nothing left to send; false means the change did not get into the batch, so
// the caller must keep it and call again.
bool HwSoundDevice::SetVoiceParameters(uint32_t instance, bool changed, float pitch, float volume, float pan, float wet)
{
    DeviceState& state = State();
    if (!IsPlaying(instance))
    {
        return true;
    }
    InstanceRecord& record = state.mInstances[instance];
    const ResourceRecord& resource = state.mResources[record.mResource];
    // A stream with channel volumes follows its own change mark and not the changed argument;
    // volume, pan and wet do not apply to it, and the pitch travels with the volumes.
    if (resource.mChannelVolumes)
    {
        HwSoundChannelStreamFile* channels = ChannelFile(resource);
        if (!channels || !channels->mVolumesChanged)
        {
            return true;
        }
        uint8_t bytes[kMaxPayloadBytes] = {};
        // Payload layout: the instance at byte 0, the eight channel pairs at 4 to 35, a zero word
        // at 36 and the pitch at 40.
        Put32(bytes, 0, instance);
        for (uint32_t c = 0; c < kChannelVolumes; ++c)
        {
            Put32(bytes, 4 + 4 * c, SoundChannelPair(channels->mVolumes[c]));
        }
        Put32(bytes, 36, 0);
        Put32(bytes, 40, SoundPitchWord(pitch));
        if (!state.mBatch.Append(SoundCommand::SetStreamParams, bytes))
        {
            return false;
        }
        channels->mVolumesChanged = false;
        return true;
    }
    if (!changed)
    {
        return true;
    }
    // Limits how many of these commands are queued between two flushes; the counter starts again
    // at 0 in Flush.
    if (state.mParameterUpdates >= kMaxParameterUpdates)
    {
        return false;
    }
    uint32_t dry = 0;
    uint32_t wetPair = 0;
    SoundVolumePairs(volume, pan, wet, mReverbType, dry, wetPair);
    uint8_t bytes[kMaxPayloadBytes] = {};
    Put32(bytes, 0, instance);
    Put32(bytes, 4, dry);
    Put32(bytes, 8, wetPair);
    Put32(bytes, 12, SoundPitchWord(pitch));
    if (!state.mBatch.Append(SoundCommand::SetSampleParams, bytes))
    {
        return false;
    }
    // Counted only after the append has succeeded, so a refused command uses up none of the
    // allowance.
    ++state.mParameterUpdates;
    return true;
}

float HwSoundDevice::GetChannelVolume(uint32_t instance, uint32_t channel)
{
    DeviceState& state = State();
    if (!ValidInstance(instance) || channel >= kChannelVolumes || !ValidResource(state.mInstances[instance].mResource))
    {
        return -1.0f;
    }
    HwSoundChannelStreamFile* channels = ChannelFile(state.mResources[state.mInstances[instance].mResource]);
    return channels ? channels->mVolumes[channel] : -1.0f;
}

// Stores the value in the stream file and sends nothing itself; the next Play or
// SetVoiceParameters of a playing instance carries it to the driver.
void HwSoundDevice::SetChannelVolume(uint32_t instance, uint32_t channel, float value)
{
    DeviceState& state = State();
    if (!ValidInstance(instance) || channel >= kChannelVolumes || !ValidResource(state.mInstances[instance].mResource))
    {
        return;
    }
    if (HwSoundChannelStreamFile* channels = ChannelFile(state.mResources[state.mInstances[instance].mResource]))
    {
        channels->mVolumes[channel] = value;
        channels->mVolumesChanged = true;
    }
}

// Gives the instance up. True means the record is still held because the driver has not yet
// confirmed the stop; the caller must not use the handle again, since it becomes free when that
// event arrives.
bool HwSoundDevice::StopVoice(uint32_t instance)
{
    DeviceState& state = State();
    if (!ValidInstance(instance))
    {
        return false;
    }
    InstanceRecord& record = state.mInstances[instance];
    bool deferred = false;
    for (uint32_t i = 0; i < state.mDeferredStopCount && !deferred; ++i)
    {
        deferred = state.mDeferredStops[i] == instance;
    }
    // The start is still in the batch being filled, so the stop is put on the deferred list for
    // SubmitBatch to append to the next one.
    if ((record.mFlags & kInstPlaying) && state.mStartQueued[instance])
    {
        if (!deferred)
        {
            state.mDeferredStops[state.mDeferredStopCount++] = uint16_t(instance);
        }
    }
    else if (record.mFlags & kInstPlaying)
    {
        if (!state.mBatch.Append(SoundCommand::StopInstance, HandlePayload{instance}))
        {
            // With no room in the batch the stop is sent as a call of its own. The wait comes
            // first because mSend and the client may still be in use.
            WaitForCall();
            std::memset(state.mSend, 0, sizeof(state.mSend));
            Put32(state.mSend, 0, instance);
            Call(SoundCall::StopInstance, state.mSend, kCallBytes, nullptr, 0, false);
        }
    }
    if (ValidResource(record.mResource))
    {
        HwSoundStreamFile* file = state.mResources[record.mResource].mFile;
        // The file was opened for this instance but not started, so no detach event will come to
        // close it.
        if (file && file->mOpener == instance && file->mPlaying == 0)
        {
            CloseStream(*file);
            file->mOpener = 0;
        }
    }
    // Drops kInstAllocated but keeps the playing bit, which alone holds the handle until
    // kInstanceStopped arrives.
    record.mFlags &= kInstPlaying;
    if (record.mFlags == 0)
    {
        record = InstanceRecord();
    }
    return record.mFlags != 0;
}

// Takes a resource and an instance from the ordinary tables, so the handles the driver uses for
// the movie cannot collide with those of other sounds. The call waits for the driver's answer.
void HwSoundDevice::SetupMovieAudio(uint32_t memorySize, uint32_t& soundAddress, uint8_t (&voices)[2], bool& ok)
{
    DeviceState& state = State();
    // Set before anything can fail, so the early return leaves defined results.
    soundAddress = 0;
    voices[0] = 0;
    voices[1] = 0;
    ok = false;
    uint32_t resource = CreateSampleResource();
    uint32_t instance = resource ? CreateInstance(resource) : 0;
    if (!instance)
    {
        // Does nothing for handle 0; otherwise it returns the resource for which no instance was
        // free.
        FreeSound(resource);
        return;
    }
    // Neither record gets its allocated bit. The driver's release and stop events therefore clear
    // the last flags and free both, without a FreeSound or StopVoice.
    state.mResources[resource].mFlags = kResReady;
    state.mInstances[instance].mFlags = kInstPlaying;
    WaitForCall();
    std::memset(state.mSend, 0, sizeof(state.mSend));
    MovieAudioRequest{uint16_t(resource), uint16_t(instance), memorySize}.Write(state.mSend);
    std::memset(state.mReceive, 0, sizeof(state.mReceive));
    Call(SoundCall::SetupMovieAudio, state.mSend, kCallBytes, state.mReceive, kCallBytes, true);
    MovieAudioAnswer answer = MovieAudioAnswer::Read(state.mReceive);
    soundAddress = answer.address;
    voices[0] = answer.leftVoice;
    voices[1] = answer.rightVoice;
    ok = answer.accepted != 0;
}

// Only tells the driver; the records marked by SetupMovieAudio stay taken until its events arrive
// in a later reply.
void HwSoundDevice::ReleaseMovieAudio()
{
    DeviceState& state = State();
    WaitForCall();
    std::memset(state.mSend, 0, sizeof(state.mSend));
    Call(SoundCall::ReleaseMovieAudio, state.mSend, kCallBytes, nullptr, 0, false);
}
