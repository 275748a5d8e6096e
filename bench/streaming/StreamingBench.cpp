// The streaming manager's own time per frame: 2000 resources of mixed sizes (500 materials of three textures each)
// along a path, streamed through a block pool a quarter of their total size while a viewer walks the path and makes a
// request pass whenever the manager can take one. One iteration is one 16 ms frame; the time measured is that spent
// inside the manager (Advance, which runs the pool's delayed frees and compaction, and the request calls), not the
// game's walk over its objects nor the device. The disc is a stand-in whose reads move no bytes and take one poll per
// 256 KB, so that reads stay in flight over frames. The pool keeps the game's reserve of 128 KB; resources take their
// data in pieces of at most 32 KB. Counters: loads, unloads and passes per frame, blocks the pool could not give
// (refused/frame: its free bytes were scattered over partly used blocks; the read is dropped until the next pass), and
// the share of the materials inside the radius that were wholly in memory at the last frame.

#include "base/files/FileSystem.h"
#include "base/math/Box.h"
#include "core/streaming/BlockPool.h"
#include "core/streaming/StreamingManager.h"
#include "core/streaming/StreamingRequest.h"
#include "core/world/RendererFrameCounter.h"
#include "host/adapters/HostFolderDevice.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

namespace
{

constexpr int kMaterials = 500;
constexpr int kTexturesPerMaterial = 3;
constexpr float kPathLength = 10000.0f;
constexpr float kViewDistance = 1200.0f;
constexpr float kRadius = 300.0f;
constexpr float kStep = 5.0f;
constexpr uint32_t kFrameMs = 16;
constexpr uint32_t kBytesPerPoll = 256 * 1024;
constexpr uint32_t kPieceSize = 32768;

// Reads that take time but move nothing: the manager's own work is what is measured.
class BenchDiscDevice : public HostFolderDevice
{
public:
    using HostFolderDevice::HostFolderDevice;

    FileResult Seek(FileHandle handle, uint64_t position, uint64_t& newPosition) override
    {
        mPositions[handle] = position;
        newPosition = position;
        return FileResult::Ok;
    }
    FileResult GetPos(FileHandle handle, uint64_t& position) override
    {
        position = mPositions[handle];
        return FileResult::Ok;
    }
    FileResult ReadNonBlocking(FileHandle handle, void*, uint32_t count, uint32_t, FileRequest request) override
    {
        mPositions[handle] += count;
        Transfer* transfer = static_cast<Transfer*>(request);
        transfer->mCount = count;
        transfer->mPolls = int((count + kBytesPerPoll - 1) / kBytesPerPoll);
        return FileResult::Ok;
    }
    FileResult CreateOverlappedRequest(FileHandle, FileRequest& request) override
    {
        request = new Transfer();
        return FileResult::Ok;
    }
    FileResult FreeOverlappedRequest(FileHandle, FileRequest request) override
    {
        delete static_cast<Transfer*>(request);
        return FileResult::Ok;
    }
    FileResult GetOverlappedResult(FileHandle handle, bool wait, uint32_t& transferred, FileRequest request) override
    {
        if (!request)
        {
            return HostFolderDevice::GetOverlappedResult(handle, wait, transferred, request);
        }
        Transfer* transfer = static_cast<Transfer*>(request);
        if (transfer->mPolls > 0 && !wait)
        {
            --transfer->mPolls;
            transferred = 0;
            return FileResult::Busy;
        }
        transfer->mPolls = 0;
        transferred = transfer->mCount;
        return FileResult::Ok;
    }

private:
    struct Transfer
    {
        uint32_t mCount = 0;
        int mPolls = 0;
    };
    std::map<FileHandle, uint64_t> mPositions;
};

// A resource whose data lives in blocks of at most 32 KB from its class's pool.
class BenchResource : public Resource
{
    DROVMARK_DECLARE_CLASS(BenchResource)

public:
    uint32_t GetMemorySize() override { return mSize; }
    void CollectReferences(Array<CoreObject*>& objects) override
    {
        for (CoreObject* child : mChildren)
        {
            objects.Add(child);
        }
    }
    bool IsStreamable() override { return true; }
    bool StreamStep(int phase, Array<ReadChunk>* chunks, uint32_t size) override
    {
        switch (phase)
        {
            case StreamBegin:
                for (uint32_t done = 0; done < size;)
                {
                    uint32_t piece = std::min(size - done, kPieceSize);
                    void* block = mManager->QueryResource(this, piece);
                    if (!block)
                    {
                        ++gRefused;
                        GiveBack();
                        chunks->Clear(false);
                        return false;
                    }
                    mBlocks.Add({block, piece});
                    chunks->Add({block, piece});
                    done += piece;
                }
                mLoading = true;
                return true;
            case StreamComplete:
                mLoading = false;
                ++gLoads;
                return true;
            case StreamUnload:
                ++gUnloads;
                GiveBack();
                return true;
            default:
                mLoading = false;
                GiveBack();
                return true;
        }
    }
    int32_t Relocate(const MemoryMove& move) override
    {
        if (!move.mOldEnd && !move.mNewStart)
        {
            return mLoading ? 0 : 1;
        }
        for (ReadChunk& block : mBlocks)
        {
            RelocatePointer(move, &block.mDestination);
        }
        return 0;
    }

    void GiveBack()
    {
        for (const ReadChunk& block : mBlocks)
        {
            mManager->NotifyResource(this, block.mDestination, 0);
        }
        mBlocks.Clear(false);
    }

    static inline int64_t gLoads = 0;
    static inline int64_t gUnloads = 0;
    static inline int64_t gRefused = 0;

    StreamingManager* mManager = nullptr;
    Array<CoreObject*> mChildren;
    Array<ReadChunk> mBlocks;
    uint32_t mSize = 0;
    float mPosition = 0.0f;
    bool mLoading = false;
};

DROVMARK_DEFINE_CLASS(BenchResource, Resource) {}

// Mixed sizes from a fixed sequence: textures from 2 KB to 160 KB, materials of a few hundred bytes.
uint32_t NextRandom(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

struct World
{
    HostTemporaryFolder mFolder;
    StreamingManager mManager;
    BlockPool mPool;
    std::vector<std::unique_ptr<BenchResource>> mResources;
    std::vector<BenchResource*> mMaterials;
    uint64_t mTotal = 0;

    World()
    {
        uint32_t state = 1;
        uint32_t offset = 0;
        auto make = [&](uint32_t size, float position)
        {
            auto resource = std::make_unique<BenchResource>();
            resource->mManager = &mManager;
            resource->mSize = size;
            resource->mPosition = position;
            resource->SetReferenceFlags(ObjectFlagStreamed, true);
            mManager.RegisterLocation(resource.get(), "bench:level.CoreStream", offset, size);
            offset += (size + 63) & ~63u;
            mTotal += (size + 63) & ~63u;
            mResources.push_back(std::move(resource));
            return mResources.back().get();
        };
        mFolder.WriteFile("level.CoreStream", "");
        if (!FileSystem::Mount("bench:", new BenchDiscDevice(mFolder.GetPath(), "bench:"), true))
        {
            std::fprintf(stderr, "bench_streaming: the bench folder could not be mounted\n");
            std::abort();
        }
        for (int m = 0; m < kMaterials; ++m)
        {
            float position = kPathLength * float(m) / float(kMaterials);
            BenchResource* material = make(256 + NextRandom(state) % 768, position);
            for (int t = 0; t < kTexturesPerMaterial; ++t)
            {
                material->mChildren.Add(make(2048 + NextRandom(state) % (158 * 1024), position));
            }
            mMaterials.push_back(material);
        }
        std::filesystem::resize_file(mFolder.GetPath() + "/level.CoreStream", offset);
        mPool.Initialize(uint32_t(mTotal / 4));
        mManager.SetClassProvider(&Resource::StaticClassDescriptor, &mPool, 0x20000);
    }

    ~World()
    {
        mManager.Reset();
        mPool.Shutdown();
        FileSystem::Unmount("bench:");
    }
};

void BM_StreamingFrame(benchmark::State& state)
{
    World world;
    StreamingManager& manager = world.mManager;
    Vector3 viewer;
    StreamingRequest request;
    request.mViewer = &viewer;
    request.mManager = &manager;
    request.mFactor = 1.0f;
    struct Wanted
    {
        BenchResource* mResource;
        uint16_t mPriority;
        uint16_t mImportance;
    };
    std::vector<Wanted> wanted;
    BenchResource::gLoads = 0;
    BenchResource::gUnloads = 0;
    int64_t passes = 0;
    float x = 0.0f;

    for (auto _ : state)
    {
        x += kStep;
        if (x >= kPathLength)
        {
            x -= kPathLength;
        }
        viewer = Vector3(x, 0.0f, 0.0f);
        ++gRendererFrameCounter;

        // The game's walk over its objects, which is not the manager's time.
        wanted.clear();
        for (BenchResource* material : world.mMaterials)
        {
            float delta = material->mPosition - x;
            if (delta > kPathLength / 2)
            {
                delta -= kPathLength;
            }
            else if (delta < -kPathLength / 2)
            {
                delta += kPathLength;
            }
            if (std::fabs(delta) > kViewDistance)
            {
                continue;
            }
            Box bounds(Vector3(x + delta - 1.0f, -1.0f, -1.0f), Vector3(x + delta + 1.0f, 1.0f, 1.0f));
            request.SetPriorityWithinRadius(bounds, kRadius);
            wanted.push_back({material, request.mPriority, uint16_t(request.mImportance)});
        }

        auto start = std::chrono::steady_clock::now();
        manager.Advance(kFrameMs);
        if (manager.CanBeginRequests())
        {
            manager.BeginRequests();
            for (const Wanted& entry : wanted)
            {
                manager.AddRequest(entry.mResource, entry.mPriority, entry.mImportance);
            }
            manager.EndRequests();
            ++passes;
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
    }

    double frames = double(state.iterations());
    // How many of the materials inside the radius, and everything below them, are in memory at the end.
    int near = 0;
    int nearResident = 0;
    for (BenchResource* material : world.mMaterials)
    {
        float delta = std::fabs(material->mPosition - x);
        if (std::min(delta, kPathLength - delta) < kRadius)
        {
            ++near;
            nearResident += manager.IsResident(material) ? 1 : 0;
        }
    }
    state.counters["loads/frame"] = double(BenchResource::gLoads) / frames;
    state.counters["unloads/frame"] = double(BenchResource::gUnloads) / frames;
    state.counters["near_resident_%"] = near ? 100.0 * nearResident / near : 0.0;
    state.counters["refused/frame"] = double(BenchResource::gRefused) / frames;
    state.counters["passes/frame"] = double(passes) / frames;
    state.counters["budget_MB"] = double(world.mPool.GetPoolSize()) / (1024.0 * 1024.0);
    state.counters["total_MB"] = double(world.mTotal) / (1024.0 * 1024.0);
}

} // namespace

// Ten laps of the path.
BENCHMARK(BM_StreamingFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5000);

BENCHMARK_MAIN();
