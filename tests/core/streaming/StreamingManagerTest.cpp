/*
 * Drives the streaming manager through whole passes and checks what becomes resident, how bytes
 * are counted and what returns to the pool. A pass opens with BeginRequests, collects resources
 * through AddRequest and closes with EndRequests; Advance then works through its states one at a
 * time until the reads are started as jobs. One fixture uses a device whose reads the test can
 * delay or complete by hand, the other goes through the disc device and the file module, where
 * work moves only as batches are sent and delivered. Resources keep their data in pool blocks, so
 * counters and pool must agree afterwards.
 */
#include "core/streaming/StreamingManager.h"

#include "base/files/FileModuleClient.h"
#include "base/math/Box.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectDatabase.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "core/streaming/SoundPool.h"
#include "core/streaming/StreamingRequest.h"
#include "core/world/RendererFrameCounter.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/core/streaming/StreamingTestSupport.h"
#include "tests/support/QuilletTestSupport.h"
#include "tools/corefile/CoreFileWriter.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

using G = StreamingGraph;
using M = StreamingManager;

class StreamingManagerTest : public StreamingFixture
{
};

// A provider that records what it is asked.
class RecordingClient : public StreamingClient
{
public:
    uint32_t GetPoolSize() override { return 0x100000; }
    bool Update(int frame) override
    {
        mFrames.push_back(frame);
        return true;
    }
    std::vector<int> mFrames;
};

// The manager on the disc: its stream files are read through the disc device and the file module, whose opens,
// reads and closes travel in the file module client's batches.
class StreamingDiscTest : public QuilletLinkTest, public StreamingRig
{
protected:
    using StreamingRig::Settle;

    void SetUp() override
    {
        // The link to the module has to be up before the rig starts, because the rig's stream
        // files are opened through it.
        QuilletLinkTest::SetUp();
        StartRig(mStreamData, "cdrom0:");
    }

    void TearDown() override
    {
        StopRig();
        // The files' closes wait in the batch.
        FileModuleClient::SendBatch(true);
        // Named in full because plain Settle means the rig's version in this class. The link has
        // to deliver the closes before the open files are counted.
        QuilletLinkTest::Settle();
        EXPECT_EQ(mServer->GetOpenFileCount(), 0);
        QuilletLinkTest::TearDown();
    }

    // The game's end of frame sends the batch without waiting; the module works at the frame's delivery points.
    void EndFrame() override
    {
        FileModuleClient::SendBatch(false);
        HostPoll();
    }

    // The transfers that reached the module, in any order.
    std::vector<std::string> SortedTransfers() const
    {
        // Sorting goes by characters and not by numbers, and expected lists must follow that:
        // "0+32768" comes before "0+5056".
        std::vector<std::string> transfers = Transfers();
        std::sort(transfers.begin(), transfers.end());
        return transfers;
    }

    // The entries of the module's log with that function.
    std::vector<QuilletLogEntry> Logged(uint32_t function) const
    {
        std::vector<QuilletLogEntry> entries;
        for (const QuilletLogEntry& entry : mServer->GetLog())
        {
            if (entry.mFunction == function)
            {
                entries.push_back(entry);
            }
        }
        return entries;
    }

    // A level's wait: Finish with a time limit of 100 ms, again and again; the number of calls it took.
    int FinishAsTheGameDoes(int limit = 30)
    {
        // A result equal to limit means that the wait did not end: with a limit of 30 the loop
        // gives up after 29 calls of Finish. Tests therefore ask for less than the limit.
        int calls = 1;
        while (calls < limit && !mManager->Finish(100, nullptr))
        {
            ++calls;
        }
        return calls;
    }

    void RequestAll(const std::vector<StreamTestResource*>& resources)
    {
        // All resources get priority 0 and the same importance, so the request itself prefers none
        // of them.
        mManager->BeginRequests();
        for (StreamTestResource* resource : resources)
        {
            mManager->AddRequest(resource, 0, 0x8000);
        }
        mManager->EndRequests();
    }

    // Constructed after the base classes, so the inherited mDisc it is given has already been
    // constructed.
    StreamDataFiles mStreamData{mDisc};
};

} // namespace

TEST_F(StreamingManagerTest, TheFirstRealProviderOfAClassStays)
{
    M manager;
    RecordingClient first;
    RecordingClient second;
    // A null provider registers the class with the default client and still records the reserve.
    manager.SetClassProvider(&Resource::StaticClassDescriptor, nullptr, 5);
    EXPECT_EQ(manager.GetClassCount(), 1);
    EXPECT_EQ(manager.GetClass(0).mProvider, GetDefaultStreamingClient());
    EXPECT_EQ(manager.GetClass(0).mReserveBytes, 5u);
    // The first real provider replaces the default one and brings its own reserve. After that
    // neither another provider nor null changes the provider or the reserve, so the 7 and the 9
    // are ignored.
    manager.SetClassProvider(&Resource::StaticClassDescriptor, &first, 0x20000);
    manager.SetClassProvider(&Resource::StaticClassDescriptor, &second, 7);
    manager.SetClassProvider(&Resource::StaticClassDescriptor, nullptr, 9);
    EXPECT_EQ(manager.GetClassCount(), 1);
    EXPECT_EQ(manager.GetClass(0).mProvider, &first);
    EXPECT_EQ(manager.GetClass(0).mReserveBytes, 0x20000u);

    // Every provider hears the renderer's frame counter once per step.
    gRendererFrameCounter = 77;
    manager.Advance(16);
    // The provider is given the counter's 77, not the 16 milliseconds passed to Advance.
    EXPECT_EQ(first.mFrames, std::vector<int>{77});
    // The clients are declared after the manager and so are destroyed before it. The reset makes
    // it drop its classes, and with them the pointer to first, while first still exists.
    manager.Reset();
    EXPECT_EQ(manager.GetClassCount(), 0);
}

TEST_F(StreamingManagerTest, LocationsKeepFourOffsetsInOrder)
{
    StreamTestResource* resource = Make();
    struct Step
    {
        uint32_t offset;
        std::vector<uint32_t> list;
    };
    // The list is ascending and holds four offsets. While there is room, a new one is sorted in,
    // as 500 is between 300 and 700. Once it is full, an offset beyond an end replaces that end:
    // 800 takes the place of 700, and 50 that of 100. An offset between the ends, such as 400, or
    // one already listed, such as 300, changes nothing.
    const Step steps[] = {
        {100, {100}},
        {300, {100, 300}},
        {700, {100, 300, 700}},
        {500, {100, 300, 500, 700}},
        {800, {100, 300, 500, 800}},
        {50, {50, 300, 500, 800}},
        {400, {50, 300, 500, 800}},
        {300, {50, 300, 500, 800}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.offset);
        // Each step passes a different size, 1000 plus its offset, so a size that stays at 1100
        // must come from the first step.
        Locate(resource, "level.CoreStream", step.offset, 1000 + step.offset);
        const StreamLocation* location = mManager->FindLocation(resource);
        ASSERT_NE(location, nullptr);
        EXPECT_EQ(std::vector<uint32_t>(location->mOffsets, location->mOffsets + location->mOffsetCount), step.list);
        // The first registration's file and size stay.
        EXPECT_EQ(location->mSize, 1100u);
    }
    // Names of files compare without case; a file that cannot be opened keeps native offset 0.
    Locate(Make(), "LEVEL.corestream", 0, 10);
    Locate(Make(), "other.CoreStream", 0, 10);
    EXPECT_EQ(mManager->GetFiles().GetCount(), 2);
    EXPECT_EQ(mManager->GetFiles()[1].mNativeOffset, 0u);
}

TEST_F(StreamingManagerTest, NativeOffsetsComeFromTheDevice)
{
    // Set before the files are first named, since a file's native offset is taken when its
    // location is registered. The key is in lower case although the file is named b.CoreStream.
    mDisc->mDevice->mNativeOffsets["b.corestream"] = 4096;
    MakeStreamed(10, "a.CoreStream");
    MakeStreamed(10, "b.CoreStream");
    ASSERT_EQ(mManager->GetFiles().GetCount(), 2);
    EXPECT_EQ(mManager->GetFiles()[0].mNativeOffset, 0u);
    EXPECT_EQ(mManager->GetFiles()[1].mNativeOffset, 4096u);
}

TEST_F(StreamingManagerTest, ResidenceOfResourcesOutsideStreaming)
{
    EXPECT_FALSE(mManager->IsResident(nullptr));
    // A resource kept out of streaming has nothing to wait for, so it counts as resident. Asking
    // is enough to have it examined, which turns its stream node into -2.
    StreamTestResource* kept = Make();
    kept->SetReferenceFlags(ObjectFlagStreamed, true);
    kept->SetReferenceFlags(ObjectFlagNoStreaming, true);
    EXPECT_TRUE(mManager->IsResident(kept));
    EXPECT_EQ(kept->GetStreamNode(), -2);

    // No class takes the resource yet: no node, counted as present, examined again later.
    M manager;
    manager.SetClassProvider(&StreamTestSound::StaticClassDescriptor, nullptr, 0);
    StreamTestResource* unclassed = Make();
    unclassed->SetReferenceFlags(ObjectFlagStreamed, true);
    EXPECT_TRUE(manager.IsResident(unclassed));
    EXPECT_EQ(unclassed->GetStreamNode(), -1);

    StreamTestResource* streamed = MakeStreamed(100);
    // The question builds the missing node: the answer is no, but afterwards the resource is in
    // the graph.
    EXPECT_FALSE(mManager->IsResident(streamed));
    EXPECT_GE(streamed->GetStreamNode(), 0);
}

TEST_F(StreamingManagerTest, ResetForgetsEverything)
{
    StreamTestResource* texture = MakeStreamed(300);
    StreamTestResource* material = MakeStreamed(200);
    material->mReferences = {texture};
    // Only the material is requested; the texture is loaded because the material refers to it.
    Pass({{material, 0}});
    Settle();
    ASSERT_TRUE(mManager->IsResident(material));
    mManager->Reset();
    EXPECT_EQ(mManager->GetClassCount(), 0);
    EXPECT_EQ(texture->GetStreamNode(), -1);
    EXPECT_EQ(material->GetStreamNode(), -1);
    EXPECT_FALSE(texture->mLoaded);
    EXPECT_EQ(mManager->FindLocation(texture), nullptr);
    EXPECT_EQ(mManager->GetFiles().GetCount(), 0);
    EXPECT_EQ(mManager->GetState(), M::StateIdle);
    // The reset does more than forget the resources: it unloads them, and their blocks are back in
    // the pool.
    EXPECT_EQ(mPool.GetAllocationCount(), 0);
}

TEST_F(StreamingManagerTest, ARequestedTreeStreamsToResidence)
{
    StreamTestResource* texture = MakeStreamed(70000);
    StreamTestResource* other = MakeStreamed(1000);
    StreamTestResource* material = MakeStreamed(200);
    material->mReferences = {texture, other};
    // Each read needs two polls, so that the jobs are still running when the counters are checked
    // below.
    mDisc->mDevice->mReadPolls = 2;

    ASSERT_TRUE(mManager->CanBeginRequests());
    mManager->BeginRequests();
    EXPECT_EQ(mManager->GetState(), M::StateCollecting);
    mManager->AddRequest(material, 50, 0x8000);
    mManager->EndRequests();
    std::vector<int32_t> states;
    // Each Advance carries out one state, and the state is noted before the step. EndRequests
    // therefore left the manager in 3, and the fourth step, taken in StateSchedule (6), starts the
    // reads and ends in StateWaiting.
    for (int i = 0; i < 4; ++i)
    {
        states.push_back(mManager->GetState());
        mManager->Advance(10);
    }
    EXPECT_EQ(states, (std::vector<int32_t>{3, 4, 5, 6}));
    // The material's request reached its children; three reads were started, in three jobs.
    EXPECT_EQ(mManager->GetState(), M::StateWaiting);
    EXPECT_EQ(mManager->GetActiveJobCount(), 3);
    EXPECT_EQ(mManager->GetPendingCount(), 0);
    EXPECT_EQ(Flags(texture) & G::NodeLoadStateMask, G::NodeReading);
    // The 70000 bytes are read in three chunks of at most 32 KB, one per pool block.
    EXPECT_EQ(texture->mBlocks.GetCount(), 3);
    // Sizes are counted after rounding up to a multiple of 64: 70000 becomes 70016, 1000 becomes
    // 1024 and 200 becomes 256.
    uint32_t total = 70016 + 1024 + 256;
    // No read has finished yet, so all three counters hold the same total. Once everything has
    // settled, only the used bytes keep it and the other two return to 0.
    EXPECT_EQ(Counters().mUsedBytes, total);
    EXPECT_EQ(Counters().mInFlightBytes, total);
    EXPECT_EQ(Counters().mQueuedBytes, total);
    EXPECT_FALSE(mManager->IsResident(material));

    Settle();
    EXPECT_EQ(mManager->GetActiveJobCount(), 0);
    for (StreamTestResource* resource : {texture, other, material})
    {
        EXPECT_TRUE(resource->mLoaded);
        EXPECT_TRUE(resource->HasValidData());
        EXPECT_EQ(Flags(resource) & (G::NodeResident | G::NodeLoadStateMask), G::NodeResident);
        EXPECT_EQ(mManager->GetGraph().GetImportance(resource->GetStreamNode()), 0x8000);
    }
    EXPECT_TRUE(mManager->IsResident(material));
    EXPECT_EQ(Counters().mUsedBytes, total);
    EXPECT_EQ(Counters().mInFlightBytes, 0u);
    EXPECT_EQ(Counters().mQueuedBytes, 0u);
}

TEST_F(StreamingManagerTest, ANewPassMayBeginWhileJobsRun)
{
    // More polls than the test ever makes, so the read stays in flight until CompleteAll ends it.
    mDisc->mDevice->mReadPolls = 1000000;
    StreamTestResource* resource = MakeStreamed(100);
    Pass({{resource, 0}});
    ASSERT_EQ(mManager->GetState(), M::StateWaiting);
    ASSERT_EQ(mManager->GetActiveJobCount(), 1);
    // A job is active and the queue has room.
    EXPECT_TRUE(mManager->CanBeginRequests());
    mDisc->mDevice->CompleteAll();
}

TEST_F(StreamingManagerTest, AFullQueueHoldsTheNextPassFor1501Milliseconds)
{
    // Six resources of 0x30000 bytes need 0x120000, which fits into this pool. What holds back the
    // next pass is thus the queue's budget and not a lack of memory.
    mPool.Initialize(0x200000);
    mDisc->mDevice->mReadPolls = 1000000;
    std::vector<std::pair<Resource*, uint16_t>> requests;
    for (int i = 0; i < 6; ++i)
    {
        requests.emplace_back(MakeStreamed(0x30000), 0);
    }
    Pass(requests, 0x8000, 100);
    ASSERT_EQ(mManager->GetState(), M::StateWaiting);
    ASSERT_EQ(mManager->GetActiveJobCount(), 6);
    ASSERT_GE(mManager->GetQueuedBytes(), M::kQueueBudget);
    // No read completes during this loop, so only the clock can change the answer. It stays no
    // while less than kPassTimeoutMs has gone by since the pass began, and turns to yes after that
    // although the queue is as full as before.
    while (mManager->GetClock() - mManager->GetPassStart() < M::kPassTimeoutMs)
    {
        EXPECT_FALSE(mManager->CanBeginRequests());
        mManager->Advance(100);
    }
    EXPECT_TRUE(mManager->CanBeginRequests());
    mDisc->mDevice->CompleteAll();
    Settle();
    for (const auto& request : requests)
    {
        EXPECT_TRUE(static_cast<StreamTestResource*>(request.first)->mLoaded);
    }
}

TEST_F(StreamingManagerTest, RequestsMergeAndSkipWhatCannotStream)
{
    StreamTestResource* resource = MakeStreamed(100);
    mManager->BeginRequests();
    // Three requests for one resource become one that takes the best of each value: the lowest
    // priority, 200 from the third, and the highest importance, 0x8003 from the second.
    mManager->AddRequest(resource, 500, 0x4000);
    mManager->AddRequest(resource, 900, 0x8003);
    mManager->AddRequest(resource, 200, 0x4001);
    mManager->AddRequest(nullptr, 0, 0x8000);
    StreamTestResource* kept = Make();
    kept->SetReferenceFlags(ObjectFlagNoStreaming, true);
    mManager->AddRequest(kept, 0, 0x8000);
    // AddRequest examined the resource and marked it as kept out, so it adds no request.
    EXPECT_EQ(kept->GetStreamNode(), -2);

    StreamingRequest request;
    request.mManager = mManager.get();
    request.Reset();
    request.mImportance = 0;
    request.Submit(MakeStreamed(64));
    // The two are the merged resource and the one submitted with importance 0. The latter is
    // counted as a request but gets no pending read, which is why the pending count below is 1.
    EXPECT_EQ(mManager->GetRequestCount(), 2);
    mManager->EndRequests();
    // Three steps bring the pass up to the schedule state and no further, so the pending reads can
    // be looked at before they turn into jobs.
    mManager->Advance(0);
    mManager->Advance(0);
    mManager->Advance(0);
    const PendingRead* read = mManager->FindPendingRead(resource);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->mPriority, 200);
    EXPECT_EQ(read->mImportance, 0x8003);
    EXPECT_EQ(mManager->GetPendingCount(), 1);
}

TEST_F(StreamingManagerTest, AContainerPassesItsRequestOn)
{
    StreamTestResource* texture = MakeStreamed(100);
    StreamTestResource* far = MakeStreamed(100);
    StreamTestResource* container = Make();
    // A container has no data to stream; its request matters only for the resources it refers to.
    container->mStreamable = false;
    container->mReferences = {texture};
    StreamTestResource* farContainer = Make();
    farContainer->mStreamable = false;
    farContainer->mReferences = {far};
    mDisc->mDevice->mReadPolls = 1000000;

    mManager->BeginRequests();
    mManager->AddRequest(container, 50, 0x8002);
    // Beyond 10000 ms the children are not expanded.
    mManager->AddRequest(farContainer, 10000, 0x8002);
    mManager->EndRequests();
    // Again three steps, which stop just before the pending reads are started.
    mManager->Advance(0);
    mManager->Advance(0);
    mManager->Advance(0);
    ASSERT_EQ(mManager->GetState(), M::StateSchedule);
    const PendingRead* read = mManager->FindPendingRead(texture);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->mPriority, 50);
    EXPECT_EQ(read->mImportance, 0x8002);
    EXPECT_EQ(mManager->FindPendingRead(far), nullptr);
    EXPECT_EQ(mManager->FindPendingRead(container), nullptr);

    // A resource whose read is queued gets no second pending read.
    mManager->Advance(0);
    ASSERT_EQ(Flags(texture) & G::NodeLoadStateMask, G::NodeReading);
    Pass({{texture, 0}});
    EXPECT_EQ(mManager->GetActiveJobCount(), 1);
    EXPECT_EQ(mManager->GetPendingCount(), 0);
    mDisc->mDevice->CompleteAll();
    Settle();
    EXPECT_TRUE(texture->mLoaded);
    // The read's importance became the node's.
    EXPECT_EQ(mManager->GetGraph().GetImportance(texture->GetStreamNode()), 0x8002);
    // The container was never read itself. It is resident because the one texture below it is.
    EXPECT_TRUE(mManager->IsResident(container));
}

TEST_F(StreamingManagerTest, ImportanceSpreadsOverSharedChildren)
{
    StreamTestResource* shared = MakeStreamed(100);
    StreamTestResource* low = MakeStreamed(100);
    StreamTestResource* high = MakeStreamed(100);
    low->mReferences = {shared};
    high->mReferences = {shared};
    mDisc->mDevice->mReadPolls = 1000000;
    mManager->BeginRequests();
    mManager->AddRequest(low, 0, 0x4000);
    mManager->AddRequest(high, 0, 0x8005);
    mManager->EndRequests();
    mManager->Advance(0);
    // One step spreads the importance: the shared child takes the larger of its parents' values.
    // Nothing flows back up, so low keeps its own 0x4000, and the work word is back at 0 when the
    // step is done.
    EXPECT_EQ(mManager->GetGraph().GetImportance(shared->GetStreamNode()), 0x8005);
    EXPECT_EQ(mManager->GetGraph().GetImportance(low->GetStreamNode()), 0x4000);
    EXPECT_EQ(mManager->GetGraph().GetWorkWord(shared->GetStreamNode()), 0u);
    mManager->Advance(0);
    mManager->Advance(0);
    const PendingRead* read = mManager->FindPendingRead(shared);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->mImportance, 0x8005);
    mDisc->mDevice->CompleteAll();
}

TEST_F(StreamingManagerTest, UnloadResourceTakesAResourceOutOfStreaming)
{
    StreamTestResource* resident = MakeStreamed(1000);
    StreamTestResource* reading = MakeStreamed(2000);
    Pass({{resident, 0}});
    Settle();
    ASSERT_TRUE(resident->mLoaded);
    // Five polls keep this read in flight, so that the unload below meets a resource whose job is
    // still active.
    mDisc->mDevice->mReadPolls = 5;
    Pass({{reading, 0}});
    ASSERT_EQ(mManager->GetActiveJobCount(), 1);
    // 1000 bytes count as 1024 and 2000 as 2048; a read that is still running counts as used
    // memory too.
    ASSERT_EQ(Counters().mUsedBytes, 1024u + 2048u);

    // The read in flight is waited for and its blocks given back; the resident one is unloaded first.
    mManager->UnloadResource(reading);
    EXPECT_EQ(mManager->GetActiveJobCount(), 0);
    EXPECT_EQ(reading->mAborts, 1);
    EXPECT_EQ(reading->GetStreamNode(), -1);
    EXPECT_EQ(mManager->FindLocation(reading), nullptr);
    mManager->UnloadResource(resident);
    EXPECT_EQ(resident->GetStreamNode(), -1);
    EXPECT_EQ(resident->mUnloads, 1);
    EXPECT_FALSE(resident->mLoaded);
    ExpectBalanced();

    // One that refuses to let its data go keeps it, and the class stops counting it.
    StreamTestResource* stubborn = MakeStreamed(500);
    Pass({{stubborn, 0}});
    Settle();
    ASSERT_TRUE(stubborn->mLoaded);
    stubborn->mRefuseUnload = true;
    mManager->UnloadResource(stubborn);
    EXPECT_TRUE(stubborn->mLoaded);
    EXPECT_EQ(Counters().mUsedBytes, 0u);
    EXPECT_TRUE(mPool.Owns(stubborn->mBlocks[0].mDestination));
    // The manager no longer counts this block or knows its resource, so the test gives it back to
    // the pool itself. Clearing the list afterwards keeps the resource from holding a pointer to
    // freed memory.
    mPool.Free(stubborn->mBlocks[0].mDestination, 0);
    stubborn->mBlocks.Clear(false);
}

TEST_F(StreamingManagerTest, AnObjectFileRegistersItsResourcesForStreaming)
{
    using namespace CoreFileType;
    WorldStateGuard world;
    ClassRegistry::RegisterClass(&StreamTestResource::StaticClassDescriptor);
    CoreFileWriter writer;
    writer.SetFlags(CoreStreamReader::kFlagStreamFile);
    CoreFileWriter::Record& record = writer.AddRecord("StreamTestResource");
    record.SetHasStreamLocations(true);
    record.AddEntry("General.Name", Code("STR "), kText);
    const uint32_t sizes[] = {40000, 700, 5000};
    for (uint32_t i = 0; i < 3; ++i)
    {
        uint32_t offset = mDisc->mData.AddData("level.CoreStream", 100 + i, sizes[i]);
        CoreFileWriter::Object& object = record.AddObject(i + 1);
        object.SetStreamLocation(offset, sizes[i]).Set("General.Name", CoreFileValue::Text("r" + std::to_string(i)));
        // The object's own data repeats the seed and the size given to AddData, so that the
        // streamed bytes can be checked against them after loading.
        object.OwnData().U32(100 + i).U32(sizes[i]);
    }
    mDisc->mData.Write();
    std::string bytes;
    std::string error;
    ASSERT_TRUE(writer.Build(bytes, error)) << error;
    ASSERT_TRUE(mDisc->mFolder.WriteFile("level.Core", bytes));

    ObjectDatabase database;
    // ReadBinaryFile is given no manager in this call; the stream locations reach it through this
    // global, which must therefore be set before the file is read.
    gGlobalContext.mStreamingManager = mManager.get();
    bool read = ReadBinaryFile("disc:level.Core", &database, nullptr, nullptr, nullptr, nullptr);
    // Nodes are built only after the whole file has been read, when all of its resources are in
    // the database.
    mManager->BuildGraph(&database);
    Array<CoreObject*> objects;
    database.FindAllObjectsOfClass(&StreamTestResource::StaticClassDescriptor, objects);
    ASSERT_TRUE(read);
    ASSERT_EQ(objects.GetCount(), 3);
    std::vector<std::pair<Resource*, uint16_t>> requests;
    for (CoreObject* object : objects)
    {
        auto* resource = static_cast<StreamTestResource*>(object);
        const StreamLocation* location = mManager->FindLocation(resource);
        ASSERT_NE(location, nullptr);
        EXPECT_EQ(location->mSize, resource->mDataSize);
        // The test does not write this name into the object file. It matches the name of the file
        // that was read, with .CoreStream in place of .Core.
        EXPECT_EQ(mManager->GetFiles()[location->mFileIndex].mName, String("disc:level.CoreStream"));
        EXPECT_GE(resource->GetStreamNode(), 0);
        requests.emplace_back(resource, 0);
    }
    Pass(requests);
    Settle();
    for (CoreObject* object : objects)
    {
        auto* resource = static_cast<StreamTestResource*>(object);
        EXPECT_TRUE(resource->mLoaded);
        EXPECT_TRUE(resource->HasValidData());
    }
    // The manager forgets the resources before the database lets go of them. The other way round,
    // its graph would still point to objects that are gone.
    mManager->Reset();
    database.RemoveAllObjects();
}

TEST_F(StreamingManagerTest, ALevelStartsThroughTheGameSystemsNames)
{
    // The level's database once loaded: a material that does not stream by itself, over a streamed texture.
    StreamTestResource* texture = MakeStreamed(100);
    StreamTestResource* material = Make();
    material->mStreamable = false;
    material->mReferences = {texture};
    ObjectDatabase database;
    for (StreamTestResource* resource : {material, texture})
    {
        // The rig deletes them; the database only holds them.
        resource->AddRef();
        database.AddObject(resource);
    }
    static int keptAlive;
    keptAlive = 0;
    mManager->SetKeepAliveCallback([](int step) { keptAlive += step; });
    // Setting the database builds the graph at once, so the nodes exist before anything is
    // requested. The callback has to be in place by then to be called for this build.
    mManager->SetDatabase(&database);
    // A long load keeps the network alive once for every resource it examines.
    EXPECT_EQ(keptAlive, 2);
    EXPECT_GE(texture->GetStreamNode(), 0);
    // The material was added to the database first, yet its node lies behind that of the texture
    // it refers to.
    EXPECT_GT(material->GetStreamNode(), texture->GetStreamNode());

    mDisc->mDevice->mReadPolls = 3;
    ASSERT_TRUE(mManager->IsIdle());
    // BeginPrestream and SetWaiting enclose the requests as BeginRequests and EndRequests do
    // elsewhere. Despite its name, SetWaiting does not lead to StateWaiting but to the state that
    // spreads importance.
    mManager->BeginPrestream();
    EXPECT_FALSE(mManager->IsIdle());
    mManager->AddRequest(material, 0, 0x8000);
    mManager->SetWaiting();
    EXPECT_EQ(mManager->GetState(), M::StatePropagateImportance);
    EXPECT_FALSE(mManager->IsIdle());
    // One Advance for each state from spreading importance to scheduling, after which the read has
    // been started.
    for (int state = M::StatePropagateImportance; state <= M::StateSchedule; ++state)
    {
        mManager->Advance(10);
    }
    // Idle is not the idle state: the next pass may begin while the reads of this one run.
    ASSERT_EQ(mManager->GetState(), M::StateWaiting);
    ASSERT_EQ(mManager->GetActiveJobCount(), 1);
    EXPECT_TRUE(mManager->IsIdle());
    Settle();
    EXPECT_TRUE(mManager->IsResident(material));
    mManager->Reset();
    database.RemoveAllObjects();
}

TEST_F(StreamingDiscTest, FinishSendsTheBatchOnEveryPass)
{
    std::vector<StreamTestResource*> wanted = {MakeStreamed(40000), MakeStreamed(100),
                                               MakeStreamed(5000, "other.CoreStream")};
    // Registering the locations opened each file once, blocking.
    mServer->ClearLog();
    RequestAll(wanted);
    EXPECT_LT(FinishAsTheGameDoes(), 30);
    EXPECT_EQ(mManager->GetState(), M::StateIdle);
    for (StreamTestResource* resource : wanted)
    {
        EXPECT_TRUE(resource->mLoaded);
        EXPECT_TRUE(mManager->IsResident(resource));
    }
    // Each file opened once through the batch, each block of data read once into its resource's memory.
    EXPECT_EQ(Logged(kQuilletBatchOpen).size(), 2u);
    // Each entry is an offset and a length. The 40000 bytes are split at 32768, which leaves 7232;
    // the next resource follows at 40000 with its 100 bytes rounded up to 128. The 5056 bytes at
    // offset 0 are the 5000 of the other file.
    EXPECT_EQ(SortedTransfers(), (std::vector<std::string>{"0+32768", "0+5056", "32768+7232", "40000+128"}));
    for (const QuilletLogEntry& read : Logged(kQuilletTransferCall))
    {
        EXPECT_TRUE(read.mBatched);
        EXPECT_EQ(read.mCommand, M::kReadCommand);
    }
    // The module streams only while the game waits in Finish.
    std::vector<QuilletLogEntry> control = Logged(kQuilletControlCall);
    ASSERT_FALSE(control.empty());
    EXPECT_EQ(control.front().mCommand, 1u);
    EXPECT_EQ(control.back().mCommand, 0u);
}

TEST_F(StreamingDiscTest, AMissingStreamFileEndsTheWaitAndIsReported)
{
    StreamTestResource* present = MakeStreamed(3000);
    StreamTestResource* lost = Make();
    lost->mSeed = 99;
    lost->mDataSize = 3000;
    lost->SetReferenceFlags(ObjectFlagStreamed, true);
    // Located by hand with no data supplied for the file name, so that the file is known to the
    // manager but cannot be opened.
    Locate(lost, "missing.CoreStream", 0, 3000);
    RequestAll({present, lost});
    // The open fails only once the module has seen it.
    EXPECT_LT(FinishAsTheGameDoes(), 30);
    EXPECT_TRUE(present->mLoaded);
    EXPECT_FALSE(lost->mLoaded);
    EXPECT_FALSE(mManager->IsResident(lost));
    // A failed open has to end its job as well. If it stayed active, Finish would go on waiting
    // for it until the call limit.
    EXPECT_EQ(mManager->GetActiveJobCount(), 0);
    bool reported = false;
    for (const std::string& report : ReportCapture::Reports())
    {
        reported = reported || (report.find("(StreamingManager)") == 0 &&
                                report.find("cdrom0:missing.CoreStream") != std::string::npos);
    }
    EXPECT_TRUE(reported);
    // Only the loaded resource is still counted; the memory set aside for the lost one has been
    // given back.
    EXPECT_EQ(Counters().mUsedBytes, AlignStreamSize(3000));
    EXPECT_EQ(Counters().mQueuedBytes, 0u);
    EXPECT_EQ(Counters().mInFlightBytes, 0u);
}

TEST_F(StreamingDiscTest, FramesStreamOnceTheGameSendsTheBatchAtTheirEnd)
{
    // Transfers take a few delivery points, so that opens and reads run over several frames.
    mServer->SetDelay(3);
    StreamTestResource* large = MakeStreamed(70000);
    StreamTestResource* small = MakeStreamed(3000, "other.CoreStream");
    mServer->ClearLog();
    // The game's frame: advance, make a pass whenever one may begin, end the frame. A read whose file was still
    // opening when its pass was scheduled is taken up by a later pass.
    int frames = 0;
    // The limit of 100 frames turns a stream that makes no progress into a failed check instead of
    // an endless loop.
    for (; frames < 100 && !(large->mLoaded && small->mLoaded); ++frames)
    {
        mManager->Advance(10);
        if (mManager->IsIdle())
        {
            mManager->BeginPrestream();
            // Both resources are requested again in each pass, even if one is already loaded or
            // being read. The transfer list below shows that this leads to no second read.
            mManager->AddRequest(large, 0, 0x8000);
            mManager->AddRequest(small, 0, 0x8000);
            mManager->SetWaiting();
        }
        // Opens and reads wait in the batch until it is sent here, so without this call they would
        // not reach the module and no frame would make progress.
        EndFrame();
    }
    EXPECT_LT(frames, 100);
    EXPECT_TRUE(large->mLoaded && small->mLoaded);
    // 70000 bytes round up to 70016 and are read as 32768, 32768 and 4480; 3000 round up to 3008.
    // The order is by characters, which puts "0+3008" before "0+32768".
    EXPECT_EQ(SortedTransfers(), (std::vector<std::string>{"0+3008", "0+32768", "32768+32768", "65536+4480"}));
    // The stream files stay open for the next reads; the reset closes them.
    EXPECT_EQ(mServer->GetOpenFileCount(), 2);
    mManager->Reset();
    EXPECT_FALSE(large->mLoaded || small->mLoaded);
}

TEST_F(StreamingDiscTest, ABlockingLoadReadsThroughTheDiscBuffers)
{
    StreamTestResource* texture = MakeStreamed(70000);
    StreamTestResource* other = MakeStreamed(5000);
    StreamTestResource* material = Make();
    material->mStreamable = false;
    material->mReferences = {other, texture};
    // The call returns with the data loaded: the test makes no Advance, Finish or EndFrame around
    // it. The material only passes the load on to its two references.
    EXPECT_EQ(mManager->LoadNow(material), M::LoadDone);
    EXPECT_TRUE(texture->mLoaded && other->mLoaded);
    EXPECT_TRUE(mManager->IsResident(material));
}

TEST(StreamingRequestTest, PrioritiesFromDistances)
{
    Vector3 viewer(0.0f, 0.0f, 0.0f);
    StreamingRequest request;
    request.mViewer = &viewer;
    request.mFactor = 1.0f;
    // With a factor of 1 the priority is the distance itself: the fraction is cut off, larger
    // values are held at 60000 and negative ones become 0.
    EXPECT_EQ(request.DistanceToPriority(59999.9f), 59999);
    EXPECT_EQ(request.DistanceToPriority(60000.0f), 60000);
    EXPECT_EQ(request.DistanceToPriority(1.0e9f), 60000);
    EXPECT_EQ(request.DistanceToPriority(-5.0f), 0);

    request.mFactor = 100.0f;
    Box around(Vector3(-1.0f, -1.0f, -1.0f), Vector3(1.0f, 1.0f, 1.0f));
    EXPECT_TRUE(request.SetPriorityWithinRadius(around, 10.0f));
    // The viewer is inside this box, which gives the highest importance within a radius, 32768 +
    // 7. The next box begins at 9.99 of the 10 units and gets 32768 with nothing added.
    EXPECT_EQ(request.mImportance, 32775u);
    EXPECT_EQ(request.mPriority, 0);
    EXPECT_EQ(request.mSpareImportance, 16384u);

    Box near(Vector3(9.99f, 0.0f, 0.0f), Vector3(11.0f, 1.0f, 1.0f));
    EXPECT_TRUE(request.SetPriorityWithinRadius(near, 10.0f));
    EXPECT_EQ(request.mImportance, 32768u);

    // Outside the radius: by distance; 40 units at 100 ms each is 4000, which is not "soon".
    Box far(Vector3(50.0f, 0.0f, 0.0f), Vector3(51.0f, 1.0f, 1.0f));
    // The nearest face is 50 units from the viewer; the radius of 10 is taken off before the
    // factor of 100 is applied.
    EXPECT_FALSE(request.SetPriorityWithinRadius(far, 10.0f));
    EXPECT_EQ(request.mPriority, 4000);
    EXPECT_EQ(request.mImportance, 16384u);
    // Also true for a box around the viewer: its distance is 0, and so is the priority.
    EXPECT_TRUE(request.SetPriorityFromDistance(around, 10.0f));
    EXPECT_EQ(request.mPriority, 0);

    request.Reset();
    // Reset does not clear the importance but sets it to 61440, above the values set within the
    // radius. A caller that wants a lower one has to set it after the reset.
    EXPECT_EQ(request.mImportance, 61440u);
    EXPECT_EQ(request.mPriority, 0);
}
