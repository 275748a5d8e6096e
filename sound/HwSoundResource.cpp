/*
 * Takes a sound's bytes from a stream or a caller's block to the device, and gives the memory back
 * once the driver has finished with it. ReadData or SetData puts the resource into NeedsHandle;
 * QueueLoad then runs the first LoadStep, and ProcessLoadQueue repeats it for as long as it
 * returns false. The queue holds plain pointers it does not own, so a queued resource has to leave
 * it, through RemoveFromQueue or ClearLoadQueue, before it is destroyed.
 */
#include "sound/HwSoundResource.h"

#include "base/files/Stream.h"
#include "base/system/Heap.h"
#include "base/system/Report.h"
#include "sound/HwSoundDevice.h"

namespace
{
constexpr const char* kCategory = "Sound";

Array<HwSoundResource*>& Queue()
{
    // Built on first use, so it exists however early another translation unit's static code queues
    // a sound.
    static Array<HwSoundResource*> queue;
    return queue;
}

int FindQueued(const HwSoundResource* sound)
{
    Array<HwSoundResource*>& queue = Queue();
    for (int i = 0; i < queue.GetCount(); ++i)
    {
        if (queue[i] == sound)
        {
            return i;
        }
    }
    return -1;
}

} // namespace

HwSoundResource::~HwSoundResource()
{
    // Comes before FreeSound because a load in progress hands its data over by mHandle, which must
    // still be valid.
    CancelLoad();
    if (mHandle)
    {
        GetSoundDevice().FreeSound(mHandle);
        mHandle = 0;
    }
    // Covers data still held while the state is Idle, which CancelLoad does not touch.
    FreeData();
}

bool HwSoundResource::ReadData(Stream& stream)
{
    uint32_t size = 0;
    bool sized = stream.ReadBoundedU32(size);
    mLoadState = Idle;
    mHasData = true;
    if (!sized || size == 0)
    {
        if (!sized)
        {
            ReportUnder(kCategory, "The sound block of '%s' ends before its size", mPath.GetText());
        }
        mNoData = true;
        return false;
    }
    // Checked before allocating, so a corrupt size cannot request a huge block.
    if (size > stream.GetRemaining())
    {
        ReportUnder(kCategory, "The sound block of '%s' claims %u bytes of data but holds %llu", mPath.GetText(), size,
                    static_cast<unsigned long long>(stream.GetRemaining()));
        mNoData = true;
        return false;
    }
    FreeData();
    mNoData = false;
    mData = GetSoundDevice().AllocTransferMemory(size, false);
    mDataSize = mData ? size : 0;
    if (mData)
    {
        if (!stream.Read(mData, size))
        {
            FreeData();
            mNoData = true;
            return false;
        }
    }
    else
    {
        ReportUnder(kCategory, "No transfer memory for the %u bytes of '%s'", size, mPath.GetText());
        // Moves past the sound bytes so that ReadInfo starts at the marker count; the markers,
        // length and rate are still read although the resource stays silent.
        stream.Skip(size);
        mNoData = true;
    }
    if (!ReadInfo(stream))
    {
        FreeData();
        mNoData = true;
    }
    mLoadState = mNoData ? Idle : NeedsHandle;
    return !mNoData;
}

bool HwSoundResource::ReadInfo(Stream& stream)
{
    // Every marker takes at least three words: a count beyond that is not a marker table.
    constexpr uint32_t kMinMarkerBytes = 12;
    uint32_t count = 0;
    // The product is taken in 64 bits: a count of 357913942 times 12 is 4294967304, which would
    // wrap to 8 in 32 bits and pass.
    if (!stream.ReadBoundedU32(count) || uint64_t(count) * kMinMarkerBytes > stream.GetRemaining())
    {
        ReportUnder(kCategory, "The marker table of '%s' is cut short (%u markers)", mPath.GetText(), count);
        mMarkers.Clear(false);
        return false;
    }
    if (count > kMaxMarkers)
    {
        ReportUnder(kCategory, "'%s' has %u markers, more than the %u a sound can name", mPath.GetText(), count,
                    kMaxMarkers);
        mMarkers.Clear(false);
        return false;
    }
    mMarkers.Resize(int(count));
    for (uint32_t i = 0; i < count; ++i)
    {
        SoundMarker& marker = mMarkers[int(i)];
        uint32_t length = 0;
        if (!stream.ReadBoundedU32(marker.mSlot) || !stream.ReadBoundedU32(length) || length > kMaxMarkerName ||
            length > stream.GetRemaining())
        {
            ReportUnder(kCategory, "Marker %u of '%s' is malformed", i, mPath.GetText());
            mMarkers.Clear(false);
            return false;
        }
        // One byte longer than the longest name and zero-filled, so even a name of 1024 characters
        // is terminated.
        char name[kMaxMarkerName + 1] = {};
        if (!stream.Read(name, length) || !stream.ReadBoundedU32(marker.mPosition))
        {
            ReportUnder(kCategory, "Marker %u of '%s' is cut short", i, mPath.GetText());
            mMarkers.Clear(false);
            return false;
        }
        marker.mName = String(name);
    }
    if (!stream.ReadBoundedU32(mLengthSamples) || !stream.ReadBoundedU32(mSampleRate))
    {
        ReportUnder(kCategory, "The sound block of '%s' ends before its length and rate", mPath.GetText());
        return false;
    }
    return true;
}

bool HwSoundResource::SkipData(Stream& stream)
{
    mLoadState = Idle;
    mHasData = true;
    uint32_t size = 0;
    if (!stream.ReadBoundedU32(size))
    {
        ReportUnder(kCategory, "The sound block of '%s' ends before its size", mPath.GetText());
        return false;
    }
    return ReadInfo(stream);
}

// The states are tested in sequence, not as alternatives, so one call can go from NeedsHandle to
// Idle if the device accepts everything at once. A false return leaves the state where it stopped,
// and the next call retries from there. An uninitialised device gives true with the state
// unchanged, so nothing gets queued.
bool HwSoundResource::LoadStep(bool synchronous)
{
    HwSoundDevice& device = GetSoundDevice();
    if (!mHasData || mLoadState == Idle || !device.IsInitialised())
    {
        return true;
    }
    if (mLoadState == NeedsHandle)
    {
        if (!mData || !mDataSize || device.IsReady(mHandle))
        {
            mLoadState = Idle;
            return true;
        }
        // A handle kept from an earlier, cancelled load is used again.
        if (!mHandle)
        {
            mHandle = mType == kNormal ? device.CreateSampleResource()
                                       : device.CreateStreamResource(mPath, mType == kInterleaved);
            if (!mHandle)
            {
                return false;
            }
        }
        mLoadState = NeedsData;
    }
    if (mLoadState == NeedsData)
    {
        // A file the device refuses would never load: its data goes back and the resource stays silent.
        if (!device.IsLoadable(mHandle, mData, mDataSize))
        {
            FreeData();
            mNoData = true;
            mLoadState = Idle;
            return true;
        }
        // The fourth argument is true for a resource whose wet ratio is 0, as
        // InterleavedSoundStream sets it, and false for the default of 0.8.
        if (!device.LoadSound(mHandle, mData, mDataSize, mMaxDspDryWetRatio <= 0.0f, synchronous))
        {
            return false;
        }
        mLoadState = WaitsForDriver;
    }
    if (mLoadState == WaitsForDriver)
    {
        if (!device.IsLoadFinished(mHandle))
        {
            return false;
        }
        // Not earlier: until the load is finished the driver may still be reading from mData.
        FreeData();
        mLoadState = Idle;
        return true;
    }
    return true;
}

void HwSoundResource::CancelLoad()
{
    if (mHasData && mLoadState != Idle)
    {
        if (mLoadState == WaitsForDriver && mData)
        {
            // The driver copies the data piece by piece while the program runs on: the device keeps it until the
            // driver is done with it.
            GetSoundDevice().FreeTransferMemoryAfterLoad(mHandle, mData);
            // The device now owns the block; clearing the pointer keeps a later FreeData from
            // freeing it a second time.
            mData = nullptr;
            mDataSize = 0;
        }
        else
        {
            FreeData();
        }
        mLoadState = Idle;
    }
}

bool HwSoundResource::IsReady() const
{
    return GetSoundDevice().IsReady(mHandle);
}

uint32_t HwSoundResource::GetPlayCount() const
{
    return mHandle ? GetSoundDevice().GetPlayCount(mHandle) : 0;
}

uint32_t HwSoundResource::GetMemorySize() const
{
    return mHandle ? GetSoundDevice().GetMemorySize(mHandle) : 0;
}

float HwSoundResource::GetStreamFillLevel() const
{
    return mHandle ? GetSoundDevice().GetStreamFillLevel(mHandle) : -1.0f;
}

// A resource of another type has nothing to prebuffer and counts as done. With synchronous set, a
// sound that is not ready gets one blocking load step first; without it, the caller gets false and
// has to ask again.
bool HwSoundResource::Prebuffer(bool enable, bool synchronous)
{
    if (mType != kPrebuffer)
    {
        return true;
    }
    if (synchronous && !IsReady())
    {
        // How the step went shows in IsReady, which decides the answer next.
        (void)LoadStep(true);
    }
    if (!IsReady())
    {
        return false;
    }
    return GetSoundDevice().PrebufferStream(mHandle, enable, synchronous);
}

bool HwSoundResource::IsPrebufferComplete() const
{
    return !mHandle || mType != kPrebuffer || GetSoundDevice().IsResourceFlagged(mHandle);
}

bool HwSoundResource::Unload()
{
    HwSoundDevice& device = GetSoundDevice();
    if (!device.IsReady(mHandle))
    {
        return true;
    }
    if (device.GetPlayCount(mHandle) != 0)
    {
        return false;
    }
    device.FreeSound(mHandle);
    // With the handle at zero the destructor does not free it again, and a later load creates a
    // new one.
    mHandle = 0;
    return true;
}

void* HwSoundResource::AllocData(uint32_t size)
{
    uint32_t totalSound = 0;
    uint32_t largestSound = 0;
    uint32_t totalIop = 0;
    uint32_t largestIop = 0;
    HwSoundDevice& device = GetSoundDevice();
    device.GetStatus(totalSound, largestSound, totalIop, largestIop);
    // The largest free block decides, not the total: with 3 MB free in pieces of 1 MB, a request
    // for 2 MB gives null.
    if (largestSound < size)
    {
        return nullptr;
    }
    return device.AllocTransferMemory(size, true);
}

// On false the caller still owns the block. Passing the block already held only restarts its load,
// without freeing it.
bool HwSoundResource::SetData(void* data, uint32_t size)
{
    if (IsReady())
    {
        return false;
    }
    if (mData != nullptr && mData != data)
    {
        // The data not yet loaded would be lost: it goes back first (once the driver can no longer read it).
        CancelLoad();
        (void)FreeData();
    }
    mData = data;
    mDataSize = size;
    mHasData = true;
    mNoData = false;
    mLoadState = NeedsHandle;
    return true;
}

// Frees at once, whatever the load state; while the driver may be reading, CancelLoad is the way
// to give the data up. The result tells whether there was anything to free.
bool HwSoundResource::FreeData()
{
    if (!mData)
    {
        return false;
    }
    Heap::Free(mData);
    mData = nullptr;
    mDataSize = 0;
    return true;
}

void QueueLoad(HwSoundResource* sound)
{
    if (!sound || !IsNotQueued(sound))
    {
        return;
    }
    if (!sound->LoadStep(false))
    {
        // Inserted at the front while ProcessLoadQueue walks from the back, so the sound waiting
        // longest is stepped first.
        Queue().Insert(0, sound);
    }
}

bool IsNotQueued(const HwSoundResource* sound)
{
    return FindQueued(sound) < 0;
}

void RemoveFromQueue(HwSoundResource* sound)
{
    int index = FindQueued(sound);
    // A resource that is not queued is left alone, its load included.
    if (index >= 0)
    {
        sound->CancelLoad();
        Queue().RemoveAt(index);
    }
}

void ProcessLoadQueue()
{
    Array<HwSoundResource*>& queue = Queue();
    // Going backwards, RemoveAt(i) shifts only entries that have already had their step.
    for (int i = queue.GetCount() - 1; i >= 0; --i)
    {
        if (queue[i]->LoadStep(false))
        {
            queue.RemoveAt(i);
        }
    }
}

void ClearLoadQueue()
{
    Array<HwSoundResource*>& queue = Queue();
    for (int i = queue.GetCount() - 1; i >= 0; --i)
    {
        queue[i]->CancelLoad();
    }
    queue.Clear(false);
}

uint32_t GetLoadQueueLength()
{
    return uint32_t(Queue().GetCount());
}
