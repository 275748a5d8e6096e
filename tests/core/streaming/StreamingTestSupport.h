#pragma once

#include "base/system/ScratchpadStack.h"
#include "core/object/GlobalContext.h"
#include "core/objectfile/CoreStreamReader.h"
#include "core/streaming/BlockPool.h"
#include "core/streaming/StreamingManager.h"
#include "host/adapters/HostFolderDevice.h"
#include "tests/support/FileTestSupport.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A streamable resource of the tests. Its data is a byte pattern of its own seed, read from a ".CoreStream" file into
// blocks of its class's provider, at most mChunkLimit bytes each (one read chunk per block). Every phase is counted,
// and each can be told to fail.
class StreamTestResource : public Resource
{
    DROVMARK_DECLARE_CLASS(StreamTestResource)

public:
    StreamTestResource() = default;
    ~StreamTestResource() override;

    static uint8_t PatternByte(uint32_t seed, uint32_t index) { return uint8_t(seed * 31u + index * 7u + 1u); }

    uint32_t GetMemorySize() override { return mDataSize; }
    void CollectReferences(Array<CoreObject*>& objects) override;
    // Own data in object files: the seed and the size of the streamed data.
    void ReadBinary(CoreStreamReader& reader) override;

    bool IsStreamable() override { return mStreamable; }
    bool IsDataLoaded() override { return mDataLoaded; }
    bool HasReadyCheck() override { return mHasReadyCheck; }
    bool IsReady(StreamingManager*) override { return mReady; }
    bool StreamStep(int phase, Array<ReadChunk>* chunks, uint32_t size) override;
    int32_t Relocate(const MemoryMove& move) override;

    // The data arrived whole and matches the pattern.
    bool HasValidData() const;

    // The current world's manager when not set.
    StreamingManager* mManager = nullptr;
    std::vector<CoreObject*> mReferences;
    bool mStreamable = true;
    bool mDataLoaded = false;
    bool mHasReadyCheck = false;
    bool mReady = true;
    uint32_t mSeed = 0;
    uint32_t mDataSize = 0;
    uint32_t mChunkLimit = BlockPool::kBlockSize;
    // Failures to order.
    bool mRefuseUnload = false;
    bool mRefuseComplete = false;
    bool mRefuseMove = false;
    int mUnloadDelayFrames = 0;
    int mMoveDelayFrames = 0;

    // What happened.
    bool mLoaded = false;
    bool mLoading = false;
    int mBegins = 0;
    int mAborts = 0;
    int mCompletes = 0;
    int mUnloads = 0;
    int mMoveQueries = 0;
    int mMoves = 0;
    Array<ReadChunk> mBlocks;

private:
    StreamingManager* Manager() const { return mManager ? mManager : gGlobalContext.mStreamingManager; }
    void GiveBlocksBack(int delayFrames);
};

// Another class of the tests, for class lookups and budgets.
class StreamTestTexture : public StreamTestResource
{
    DROVMARK_DECLARE_CLASS(StreamTestTexture)
};

// A sound of the tests: its data would live in the sound processor's memory, so it takes blocks of its own and its
// class's provider only accounts for them.
class StreamTestSound : public Resource
{
    DROVMARK_DECLARE_CLASS(StreamTestSound)

public:
    uint32_t GetMemorySize() override { return 0; }
    bool IsStreamable() override { return true; }
    bool StreamStep(int phase, Array<ReadChunk>* chunks, uint32_t size) override;
    ~StreamTestSound() override;

    uint8_t* mData = nullptr;
    bool mLoaded = false;
};

// A host folder device whose transfers can take time and fail: overlapped reads stay busy for a number of polls,
// opens for a number of polls, and the n-th read (counted from 1) can fail or come back short when it completes.
class DelayedFolderDevice : public HostFolderDevice
{
public:
    using HostFolderDevice::HostFolderDevice;

    FileResult Open(const PathString& path, int mode, FileHandle& handle) override;
    FileResult OpenNonBlocking(const PathString& path, int mode, FileHandle& handle) override;
    FileResult ReadNonBlocking(FileHandle handle, void* buffer, uint32_t count, uint32_t flags,
                               FileRequest request) override;
    FileResult FreeOverlappedRequest(FileHandle handle, FileRequest request) override;
    FileResult GetOverlappedResult(FileHandle handle, bool wait, uint32_t& transferred, FileRequest request) override;
    FileResult Close(FileHandle handle) override;
    int GetNativeHandle(FileHandle handle) override;
    int GetNativeOffset(FileHandle handle) override;

    // Lets every read and open in flight complete at its next poll, and those started later at once.
    void CompleteAll();

    int mReadPolls = 0;
    int mOpenPolls = 0;
    int mFailRead = 0;
    int mShortRead = 0;
    // Native offsets by lower-case file name ("a.corestream"); files named here report a native handle.
    std::map<std::string, int> mNativeOffsets;

    // Every read started: (lower-case path, position).
    std::vector<std::pair<std::string, uint64_t>> mReads;
    int mReadCount = 0;
    int mOpenCount = 0;

private:
    struct Transfer
    {
        int mPolls = 0;
        bool mFail = false;
        bool mShort = false;
    };
    std::map<FileRequest, Transfer> mTransfers;
    std::map<FileHandle, int> mOpening;
    std::map<FileHandle, std::string> mNames;
};

// Stream files made in a folder: each resource's pattern data at a 64-byte aligned offset, every file padded to a
// multiple of 64 bytes.
class StreamDataFiles
{
public:
    explicit StreamDataFiles(const HostTemporaryFolder& folder) : mFolder(folder) {}

    // Appends the resource's pattern data to the file and returns its offset.
    uint32_t AddData(const std::string& file, uint32_t seed, uint32_t size);
    // Writes every file; further data can be added and written again.
    void Write();
    // Cuts a written file to the given length.
    void Truncate(const std::string& file, uint32_t length);

    std::map<std::string, std::string> mFiles;

private:
    const HostTemporaryFolder& mFolder;
};

// The test disc: a temporary folder mounted as "disc:" through a device whose transfers take the time tests give them.
class StreamTestDisc
{
public:
    StreamTestDisc();
    ~StreamTestDisc();

    HostTemporaryFolder mFolder;
    DelayedFolderDevice* mDevice = nullptr;
    StreamDataFiles mData{mFolder};
};

// A manager with a block pool for Resource (reserve 0) over stream files on a mounted device, and helpers to make
// resources and to run the per-frame interface. Every resource made here is deleted at the end; the scratchpad stack
// must be empty then. A fixture starts it once its device is mounted and stops it before unmounting.
class StreamingRig
{
protected:
    static constexpr uint32_t kPoolSize = 16 * BlockPool::kBlockSize;

    virtual ~StreamingRig() = default;

    // files: where the stream data goes; device: the device name under which the manager finds it ("disc:").
    void StartRig(StreamDataFiles& files, const std::string& device);
    void StopRig();
    // What the game does after advancing the manager each frame, beyond it.
    virtual void EndFrame() {}

    // A streamable resource with data of the given size in the given stream file, its location registered.
    StreamTestResource* MakeStreamed(uint32_t size, const std::string& file = "level.CoreStream");
    template <typename T = StreamTestResource>
    T* Make()
    {
        T* resource = new T();
        if constexpr (requires { resource->mManager; })
        {
            resource->mManager = mManager.get();
        }
        mResources.push_back(resource);
        return resource;
    }
    void Locate(Resource* resource, const std::string& file, uint32_t offset, uint32_t size);

    // Frames until a pass may begin; BeginRequests, the requests, EndRequests, then frames until the state machine
    // has run the scheduler.
    void Pass(const std::vector<std::pair<Resource*, uint16_t>>& requests, uint16_t importance = 0x8000,
              uint32_t dtMs = 10);
    struct Request
    {
        Resource* mResource;
        uint16_t mPriority;
        uint16_t mImportance;
    };
    void PassEach(const std::vector<Request>& requests, uint32_t dtMs = 10);
    // One frame: Advance, then the end of the frame.
    void Frame(uint32_t dtMs);
    // Frames until no job is active and the manager is idle.
    void Settle(uint32_t dtMs = 10, int limit = 1000);
    // Counters of the class that test resources fall under.
    const StreamClass& Counters(int index = 0) const { return mManager->GetClass(index); }
    void ExpectBalanced(int index = 0) const;
    uint16_t Flags(Resource* resource) { return mManager->GetGraph().GetFlags(resource->GetStreamNode()); }

    ReportCapture mReports;
    std::unique_ptr<StreamingManager> mManager;
    BlockPool mPool;
    std::vector<CoreObject*> mResources;
    uint32_t mNextSeed = 1;

private:
    StreamDataFiles* mStreamFiles = nullptr;
    std::string mDeviceName;
    uint32_t mSavedFrameCounter = 0;
};

// The rig on the test disc.
class StreamingFixture : public MountTableTest, public StreamingRig
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<StreamTestDisc> mDisc;
};
