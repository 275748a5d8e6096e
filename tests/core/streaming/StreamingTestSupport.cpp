/*
 * Supplies the pieces that streaming tests run on: resources that check their own bytes, a device
 * that can delay or spoil transfers, generated stream files, and a rig that steps a manager frame
 * by frame. AddData writes a seeded pattern at some offset, the rig registers that offset, and a
 * pass of requests leads the manager to call StreamStep, which supplies the memory to read into.
 * On completion the resource compares that memory with its seed's pattern, so bytes from the wrong
 * place show up as a refused load. StartRig must come before the other helpers, and StopRig checks
 * that pool and scratchpad are empty.
 */
#include "tests/core/streaming/StreamingTestSupport.h"

#include "base/files/FileSystem.h"
#include "base/system/Heap.h"
#include "core/world/RendererFrameCounter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

DROVMARK_DEFINE_CLASS(StreamTestResource, Resource) {}
DROVMARK_DEFINE_CLASS(StreamTestTexture, StreamTestResource) {}
DROVMARK_DEFINE_CLASS(StreamTestSound, Resource) {}

StreamTestResource::~StreamTestResource() = default;

void StreamTestResource::CollectReferences(Array<CoreObject*>& objects)
{
    for (CoreObject* object : mReferences)
    {
        objects.Add(object);
    }
}

void StreamTestResource::ReadBinary(CoreStreamReader& reader)
{
    // The seed must precede the size in the object file, as the two words are told apart by order
    // alone.
    reader.ReadWord(mSeed);
    reader.ReadWord(mDataSize);
}

// Hands each block to the manager, to be released after the given delay, and then forgets them
// all, so a second call returns nothing twice.
void StreamTestResource::GiveBlocksBack(int delayFrames)
{
    for (const ReadChunk& block : mBlocks)
    {
        Manager()->NotifyResource(this, block.mDestination, delayFrames);
    }
    mBlocks.Clear(false);
}

bool StreamTestResource::StreamStep(int phase, Array<ReadChunk>* chunks, uint32_t size)
{
    switch (phase)
    {
        case StreamBegin:
        {
            ++mBegins;
            // Size 100 with a chunk limit of 40 takes blocks of 40, 40 and 20. The limit must be
            // above zero or done would not advance. A size of zero takes no block and still
            // succeeds.
            for (uint32_t done = 0; done < size;)
            {
                uint32_t piece = std::min(size - done, mChunkLimit);
                void* block = Manager()->QueryResource(this, piece);
                if (!block)
                {
                    // Blocks taken before the failure go back at once, and the chunk list is
                    // emptied so that it names no returned memory.
                    GiveBlocksBack(0);
                    chunks->Clear(false);
                    return false;
                }
                mBlocks.Add({block, piece});
                chunks->Add({block, piece});
                done += piece;
            }
            mLoading = true;
            return true;
        }
        case StreamAbort:
            ++mAborts;
            GiveBlocksBack(0);
            mLoading = false;
            mLoaded = false;
            return true;
        case StreamComplete:
            ++mCompletes;
            mLoading = false;
            // HasValidData needs the blocks, so it runs before they are given back. A refusal
            // leaves the resource neither loading nor loaded.
            if (mRefuseComplete || !HasValidData())
            {
                GiveBlocksBack(0);
                return false;
            }
            mLoaded = true;
            return true;
        case StreamUnload:
            ++mUnloads;
            // A refused unload is still counted, and keeps both the blocks and the loaded state.
            if (mRefuseUnload)
            {
                return false;
            }
            GiveBlocksBack(mUnloadDelayFrames);
            mLoaded = false;
            return true;
        default:
            return false;
    }
}

int32_t StreamTestResource::Relocate(const MemoryMove& move)
{
    // With both addresses null this is only a question whether the blocks may move. The answer is
    // 0 during loading, because the chunk destinations handed out at StreamBegin must stay where
    // they are.
    if (!move.mOldEnd && !move.mNewStart)
    {
        ++mMoveQueries;
        return mLoading || mRefuseMove ? 0 : 1;
    }
    ++mMoves;
    for (ReadChunk& block : mBlocks)
    {
        RelocatePointer(move, &block.mDestination);
    }
    return mMoveDelayFrames;
}

// The index runs on across blocks, so their order in mBlocks must match the order of the data.
// Bytes of the last block past mDataSize are ignored.
bool StreamTestResource::HasValidData() const
{
    uint32_t index = 0;
    for (const ReadChunk& block : mBlocks)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(block.mDestination);
        for (uint32_t i = 0; i < block.mSize && index < mDataSize; ++i, ++index)
        {
            // Pattern bytes wrap at 256: seed 9 at index 0 gives 9 * 31 + 1 = 280, stored as 24.
            if (bytes[i] != PatternByte(mSeed, index))
            {
                return false;
            }
        }
    }
    // Blocks that hold less than mDataSize in total fail here even if each byte matched.
    return index == mDataSize;
}

StreamTestSound::~StreamTestSound()
{
    Heap::Free(mData);
}

bool StreamTestSound::StreamStep(int phase, Array<ReadChunk>* chunks, uint32_t size)
{
    switch (phase)
    {
        case StreamBegin:
            mData = static_cast<uint8_t*>(Heap::Allocate(size));
            chunks->Add({mData, size});
            return true;
        case StreamComplete:
            mLoaded = true;
            return true;
        default:
            Heap::Free(mData);
            // Abort and unload both end here. Clearing the pointer keeps the destructor from
            // freeing the same memory again.
            mData = nullptr;
            mLoaded = false;
            return true;
    }
}

// The device.

FileResult DelayedFolderDevice::Open(const PathString& path, int mode, FileHandle& handle)
{
    FileResult result = HostFolderDevice::Open(path, mode, handle);
    if (result == FileResult::Ok)
    {
        ++mOpenCount;
        std::string name = path.GetText();
        // Names are compared exactly with the lower-case keys of mNativeOffsets. The unsigned char
        // parameter matters because tolower is undefined for negative values other than EOF.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        mNames[handle] = name;
    }
    return result;
}

FileResult DelayedFolderDevice::OpenNonBlocking(const PathString& path, int mode, FileHandle& handle)
{
    FileResult result = HostFolderDevice::OpenNonBlocking(path, mode, handle);
    if (result == FileResult::Ok && mOpenPolls > 0)
    {
        mOpening[handle] = mOpenPolls;
    }
    return result;
}

FileResult DelayedFolderDevice::Close(FileHandle handle)
{
    // Dropping the countdown and name keeps them from applying to a later open that gets the same
    // handle value.
    mOpening.erase(handle);
    mNames.erase(handle);
    return HostFolderDevice::Close(handle);
}

FileResult DelayedFolderDevice::ReadNonBlocking(FileHandle handle, void* buffer, uint32_t count, uint32_t flags,
                                                FileRequest request)
{
    // A handle that is not open logs position 0; the read below answers for it.
    uint64_t position = 0;
    (void)GetPos(handle, position);
    mReads.emplace_back(mNames[handle], position);
    FileResult result = HostFolderDevice::ReadNonBlocking(handle, buffer, count, flags, request);
    ++mReadCount;
    if (request)
    {
        Transfer& transfer = mTransfers[request];
        transfer.mPolls = mReadPolls;
        // The count has already been raised, so the first read is 1 and the default order of 0
        // matches no read. Reads without a request are counted too, but get no delay or failure.
        transfer.mFail = mReadCount == mFailRead;
        transfer.mShort = mReadCount == mShortRead;
    }
    return result;
}

FileResult DelayedFolderDevice::FreeOverlappedRequest(FileHandle handle, FileRequest request)
{
    auto found = mTransfers.find(request);
    if (found != mTransfers.end())
    {
        // This does not use up a poll. Only GetOverlappedResult or CompleteAll brings the count to
        // zero, so waiting on this call alone would stay busy.
        if (found->second.mPolls > 0)
        {
            return FileResult::Busy;
        }
        mTransfers.erase(found);
    }
    return HostFolderDevice::FreeOverlappedRequest(handle, request);
}

FileResult DelayedFolderDevice::GetOverlappedResult(FileHandle handle, bool wait, uint32_t& transferred,
                                                    FileRequest request)
{
    if (!request)
    {
        auto opening = mOpening.find(handle);
        if (opening != mOpening.end())
        {
            // The decrement comes before the test, so 3 open polls give Busy twice and the third
            // call goes through. A read with 3 polls gives Busy three times and goes through on
            // the fourth.
            if (!wait && --opening->second > 0)
            {
                return FileResult::Busy;
            }
            mOpening.erase(opening);
        }
        return HostFolderDevice::GetOverlappedResult(handle, wait, transferred, request);
    }
    auto found = mTransfers.find(request);
    if (found == mTransfers.end())
    {
        return HostFolderDevice::GetOverlappedResult(handle, wait, transferred, request);
    }
    Transfer& transfer = found->second;
    if (transfer.mPolls > 0 && !wait)
    {
        --transfer.mPolls;
        transferred = 0;
        return FileResult::Busy;
    }
    // A waiting caller skips the remaining polls; zeroing them also lets the request be freed.
    transfer.mPolls = 0;
    if (transfer.mFail)
    {
        transferred = 0;
        return FileResult::CantRead;
    }
    FileResult result = HostFolderDevice::GetOverlappedResult(handle, wait, transferred, request);
    // The host's result code stays as it is and only the count drops, say from 4096 to 4095. The
    // test for zero prevents an unsigned wrap.
    if (transfer.mShort && transferred > 0)
    {
        transferred -= 1;
    }
    return result;
}

void DelayedFolderDevice::CompleteAll()
{
    mReadPolls = 0;
    mOpenPolls = 0;
    // Only the delays go; a failure or short read already ordered for a transfer still happens.
    for (auto& entry : mTransfers)
    {
        entry.second.mPolls = 0;
    }
    for (auto& entry : mOpening)
    {
        entry.second = 1;
    }
}

namespace
{
// Matches a key against the end of the path, so "a.corestream" finds "disc:a.corestream". The size
// test keeps the subtraction from wrapping. Returning a pointer tells a stored offset of 0 from no
// match.
const int* FindNativeOffset(const std::map<std::string, int>& offsets, const std::string& path)
{
    for (const auto& entry : offsets)
    {
        if (path.size() >= entry.first.size() &&
            path.compare(path.size() - entry.first.size(), entry.first.size(), entry.first) == 0)
        {
            return &entry.second;
        }
    }
    return nullptr;
}
} // namespace

int DelayedFolderDevice::GetNativeHandle(FileHandle handle)
{
    auto name = mNames.find(handle);
    return name != mNames.end() && FindNativeOffset(mNativeOffsets, name->second) ? 1 : 0;
}

int DelayedFolderDevice::GetNativeOffset(FileHandle handle)
{
    auto name = mNames.find(handle);
    const int* offset = name != mNames.end() ? FindNativeOffset(mNativeOffsets, name->second) : nullptr;
    return offset ? *offset : 0;
}

// The disc.

uint32_t StreamDataFiles::AddData(const std::string& file, uint32_t seed, uint32_t size)
{
    std::string& bytes = mFiles[file];
    uint32_t offset = static_cast<uint32_t>(bytes.size());
    for (uint32_t i = 0; i < size; ++i)
    {
        bytes.push_back(char(StreamTestResource::PatternByte(seed, i)));
    }
    // Rounds up to the next multiple of 64: 100 bytes become 128, where the next data starts,
    // while 64 stays 64.
    bytes.resize((bytes.size() + 63) / 64 * 64, '\0');
    return offset;
}

void StreamDataFiles::Write()
{
    for (const auto& entry : mFiles)
    {
        mFolder.WriteFile(entry.first, entry.second);
    }
}

void StreamDataFiles::Truncate(const std::string& file, uint32_t length)
{
    std::string& bytes = mFiles[file];
    // The kept copy is cut as well, so a later Write does not bring the lost bytes back.
    bytes.resize(length);
    mFolder.WriteFile(file, bytes);
}

StreamTestDisc::StreamTestDisc()
{
    mDevice = new DelayedFolderDevice(mFolder.GetPath(), "disc:");
    EXPECT_TRUE(FileSystem::Mount("disc:", mDevice, false));
}

StreamTestDisc::~StreamTestDisc()
{
    // Runs before the members are destroyed, so the folder still exists while its device is
    // unmounted.
    FileSystem::Unmount("disc:");
}

// The rig.

void StreamingRig::StartRig(StreamDataFiles& files, const std::string& device)
{
    mStreamFiles = &files;
    mDeviceName = device;
    // Starts from an empty stack so that the check in StopRig measures this rig alone.
    ScratchpadStack::Reset();
    mSavedFrameCounter = gRendererFrameCounter;
    mManager = std::make_unique<StreamingManager>();
    mPool.Initialize(kPoolSize);
    mManager->SetClassProvider(&Resource::StaticClassDescriptor, &mPool, 0);
}

void StreamingRig::StopRig()
{
    // The order matters: the manager is reset while the resources still exist, outlives them
    // because they hold plain pointers to it, and goes before the pool it was given is shut down.
    mManager->Reset();
    for (CoreObject* object : mResources)
    {
        delete object;
    }
    mResources.clear();
    mManager.reset();
    // Delayed frees run out with the frames.
    mPool.Update(int(gRendererFrameCounter + 1000));
    EXPECT_EQ(mPool.GetAllocationCount(), 0);
    mPool.Shutdown();
    EXPECT_EQ(ScratchpadStack::GetUsed(), 0u);
    gRendererFrameCounter = mSavedFrameCounter;
}

StreamTestResource* StreamingRig::MakeStreamed(uint32_t size, const std::string& file)
{
    StreamTestResource* resource = Make();
    // Consecutive seeds give different data, starting with 32 for seed 1 and 63 for seed 2, so one
    // resource's bytes do not pass for its neighbour's.
    resource->mSeed = mNextSeed++;
    resource->mDataSize = size;
    resource->SetReferenceFlags(ObjectFlagStreamed, true);
    uint32_t offset = mStreamFiles->AddData(file, resource->mSeed, size);
    mStreamFiles->Write();
    Locate(resource, file, offset, size);
    return resource;
}

void StreamingRig::Locate(Resource* resource, const std::string& file, uint32_t offset, uint32_t size)
{
    mManager->RegisterLocation(resource, PathString((mDeviceName + file).c_str()), offset, size);
}

void StreamingRig::Pass(const std::vector<std::pair<Resource*, uint16_t>>& requests, uint16_t importance, uint32_t dtMs)
{
    std::vector<Request> each;
    for (const auto& request : requests)
    {
        each.push_back({request.first, request.second, importance});
    }
    PassEach(each, dtMs);
}

void StreamingRig::PassEach(const std::vector<Request>& requests, uint32_t dtMs)
{
    // The bound turns a manager that never becomes ready into a failed assertion instead of a
    // hang. That assertion leaves only this function; the calling test runs on.
    for (int i = 0; i < 1000 && !mManager->CanBeginRequests(); ++i)
    {
        Frame(dtMs);
    }
    ASSERT_TRUE(mManager->CanBeginRequests());
    mManager->BeginRequests();
    for (const Request& request : requests)
    {
        mManager->AddRequest(request.mResource, request.mPriority, request.mImportance);
    }
    mManager->EndRequests();
    // Relies on the state values being in order from StatePropagateImportance to
    // StateBuildPendingReads.
    while (mManager->GetState() >= StreamingManager::StatePropagateImportance &&
           mManager->GetState() <= StreamingManager::StateBuildPendingReads)
    {
        Frame(dtMs);
    }
    ASSERT_EQ(mManager->GetState(), StreamingManager::StateSchedule);
    // The loop stops on reaching StateSchedule, so one more frame is needed to run it.
    Frame(dtMs);
}

void StreamingRig::Frame(uint32_t dtMs)
{
    mManager->Advance(dtMs);
    EndFrame();
}

void StreamingRig::Settle(uint32_t dtMs, int limit)
{
    // Reaching the limit is not reported, so a test must check the outcome itself. The defaults
    // allow 1000 frames of 10 ms, or 10 simulated seconds.
    for (int i = 0; i < limit && (mManager->GetActiveJobCount() > 0 || mManager->IsBusy() ||
                                  mManager->GetState() != StreamingManager::StateIdle);
         ++i)
    {
        Frame(dtMs);
    }
}

void StreamingRig::ExpectBalanced(int index) const
{
    EXPECT_EQ(Counters(index).mUsedBytes, 0u);
    EXPECT_EQ(Counters(index).mQueuedBytes, 0u);
    EXPECT_EQ(Counters(index).mInFlightBytes, 0u);
    // This counts the whole pool, whatever class index was passed.
    EXPECT_EQ(mPool.GetAllocationCount(), 0);
}

// The fixture.

void StreamingFixture::SetUp()
{
    MountTableTest::SetUp();
    mDisc = std::make_unique<StreamTestDisc>();
    StartRig(mDisc->mData, "disc:");
}

void StreamingFixture::TearDown()
{
    // The rig keeps a pointer into mDisc, so it stops first; the rest undoes SetUp in reverse.
    StopRig();
    mDisc.reset();
    MountTableTest::TearDown();
}
