/*
 * Tests how streamed resources are read from a disc device whose delays, short reads and errors
 * are set by the test. A test creates resources with MakeStreamed, adjusts the device or the data,
 * then hands requests to the manager with Pass and lets them finish with Settle, or loads directly
 * through LoadBlocking and LoadNow. A very high mReadPolls keeps reads in flight until
 * CompleteAll, so that job records, file slots and counters can be inspected halfway. After a
 * failure or a cancellation the resource, the manager and the graph flags must agree that nothing
 * is left behind.
 */
#include "core/streaming/StreamingManager.h"

#include "tests/core/streaming/StreamingTestSupport.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

using G = StreamingGraph;
using M = StreamingManager;

// The fixture members are public here because the lambdas in the table of bad data take a
// StreamingReadsTest&. A test body belongs to a class derived from this one, and C++ does not
// allow it protected access through a reference to the base.
class StreamingReadsTest : public StreamingFixture
{
public:
    using StreamingFixture::Locate;
    using StreamingFixture::mDisc;
    using StreamingFixture::mManager;

protected:
    // Both conditions must hold for the same report: it starts with the manager's tag and contains
    // the text. Reports of other systems therefore don't count, but those of earlier steps do
    // until the list is cleared.
    bool Reported(const std::string& text)
    {
        for (const std::string& report : ReportCapture::Reports())
        {
            if (report.find("(StreamingManager)") == 0 && report.find(text) != std::string::npos)
            {
                return true;
            }
        }
        return false;
    }

    // Checks the unloaded state from every side that keeps a record of it: the resource, its
    // blocks, the manager and the graph flags. Masking the whole load state also catches a node
    // left as being read or waiting to unload.
    void ExpectUnloaded(StreamTestResource* resource)
    {
        EXPECT_FALSE(resource->mLoaded);
        EXPECT_TRUE(resource->mBlocks.IsEmpty());
        EXPECT_FALSE(mManager->IsResident(resource));
        EXPECT_EQ(Flags(resource) & (G::NodeResident | G::NodeLoadStateMask), 0);
    }
};

} // namespace

TEST_F(StreamingReadsTest, TheHundredAndFirstJobWaitsForAFreeRecord)
{
    // No read ends by itself within the test, so the jobs pile up until CompleteAll.
    mDisc->mDevice->mReadPolls = 1000000;
    std::vector<std::pair<Resource*, uint16_t>> requests;
    for (int i = 0; i < 101; ++i)
    {
        requests.emplace_back(MakeStreamed(64), 0);
    }
    Pass(requests);
    EXPECT_EQ(mManager->GetActiveJobCount(), 100);
    EXPECT_EQ(mManager->GetJobRecordCount(), 100);
    ASSERT_EQ(mManager->GetPendingCount(), 1);
    Resource* waiting = nullptr;
    // The order in which the requests start is not assumed; the one left over is found by its
    // pending read.
    for (const auto& request : requests)
    {
        if (mManager->FindPendingRead(request.first))
        {
            waiting = request.first;
        }
    }
    ASSERT_NE(waiting, nullptr);
    QueuedRead read;
    read.mResource = waiting;
    read.mSize = 64;
    // Starting the read by hand is refused with -2 while all 100 records are taken. The load state
    // must stay clear, or the resource would look as if it were being read and could not be
    // started later.
    EXPECT_EQ(mManager->StartQueuedRead(read), -2);
    EXPECT_EQ(Flags(waiting) & G::NodeLoadStateMask, 0);

    mDisc->mDevice->CompleteAll();
    mManager->ServiceIO();
    EXPECT_EQ(mManager->GetActiveJobCount(), 0);
    // The next job takes the record freed last.
    EXPECT_EQ(mManager->Schedule(), 1);
    // Records are numbered from 0, so 99 is the last of the 100. The count staying at 100 shows
    // that the record was reused, not added.
    EXPECT_EQ(mManager->GetActiveJobs()[0], 99);
    EXPECT_EQ(mManager->GetJobRecordCount(), 100);
    Settle();
    for (const auto& request : requests)
    {
        EXPECT_TRUE(static_cast<StreamTestResource*>(request.first)->mLoaded);
    }
    // 64 bytes are charged as they are; sizes that are not a multiple of 64 are rounded up, as 100
    // to 128 in LoadBlockingResults.
    EXPECT_EQ(Counters().mUsedBytes, 101u * 64u);
}

TEST_F(StreamingReadsTest, ATwentyFifthFileWaitsInsteadOfClosingAFileInUse)
{
    mDisc->mDevice->mReadPolls = 1000000;
    std::vector<std::pair<Resource*, uint16_t>> requests;
    for (int i = 0; i < 25; ++i)
    {
        // A file for each resource makes the file slots run out first: 25 jobs are far below the
        // limit of 100 records.
        requests.emplace_back(MakeStreamed(100, "file" + std::to_string(i) + ".CoreStream"), 0);
    }
    int opensBefore = mDisc->mDevice->mOpenCount;
    Pass(requests);
    EXPECT_EQ(mManager->GetActiveJobCount(), 24);
    EXPECT_EQ(mManager->GetPendingCount(), 1);
    EXPECT_EQ(mDisc->mDevice->mOpenCount - opensBefore, 24);
    for (int i = 0; i < M::kFileSlotCount; ++i)
    {
        // State 2 is an open file, state 1 one that is still opening. With all slots open and in
        // use by a read, none can be given to the 25th file.
        EXPECT_EQ(mManager->GetFileSlot(i).mState, 2u);
    }
    mDisc->mDevice->CompleteAll();
    Settle();
    for (const auto& request : requests)
    {
        EXPECT_TRUE(static_cast<StreamTestResource*>(request.first)->mLoaded);
    }
    // The last file took the place of one whose job had ended.
    EXPECT_EQ(mDisc->mDevice->mOpenCount - opensBefore, 25);
}

TEST_F(StreamingReadsTest, AReadWhoseFileIsStillOpeningStartsLater)
{
    // The open takes several polls, so the pass ends before the file can be read.
    mDisc->mDevice->mOpenPolls = 4;
    StreamTestResource* resource = MakeStreamed(300);
    Pass({{resource, 0}});
    // No job is taken for a file that is still opening; the request stays pending instead.
    EXPECT_EQ(mManager->GetActiveJobCount(), 0);
    EXPECT_NE(mManager->FindPendingRead(resource), nullptr);
    EXPECT_EQ(mManager->GetFileSlot(0).mState, 1u);
    // The open in progress keeps the manager waiting; the next pass starts the read.
    EXPECT_EQ(mManager->GetState(), M::StateWaiting);
    Settle();
    EXPECT_EQ(mManager->GetFileSlot(0).mState, 2u);
    Pass({{resource, 0}});
    Settle();
    EXPECT_TRUE(resource->mLoaded);
    EXPECT_EQ(mManager->GetPendingCount(), 0);
}

TEST_F(StreamingReadsTest, CancellingAReadRestoresEveryCounter)
{
    // A resident resource makes the starting counters non-zero, so the test can tell restoring
    // them from clearing them.
    StreamTestResource* resident = MakeStreamed(5000);
    StreamTestResource* reading = MakeStreamed(40000);
    Pass({{resident, 0}});
    Settle();
    ASSERT_TRUE(resident->mLoaded);
    // A copy, not a reference: the counters change during the read and are compared with these
    // values afterwards.
    StreamClass before = Counters();
    int blocksBefore = mPool.GetAllocationCount();

    // Three polls are enough to leave the transfer unfinished when Pass returns, so the flush
    // meets a job in progress.
    mDisc->mDevice->mReadPolls = 3;
    Pass({{reading, 0}});
    ASSERT_EQ(mManager->GetActiveJobCount(), 1);
    ASSERT_EQ(reading->mBlocks.GetCount(), 2);
    EXPECT_EQ(Counters().mInFlightBytes, 40000u);
    // Retiring a job that is reading cancels it; the flush waits until its transfers are done.
    mManager->Flush();
    EXPECT_EQ(mManager->GetActiveJobCount(), 0);
    EXPECT_EQ(reading->mAborts, 1);
    ExpectUnloaded(reading);
    EXPECT_EQ(Counters().mUsedBytes, before.mUsedBytes);
    EXPECT_EQ(Counters().mQueuedBytes, before.mQueuedBytes);
    EXPECT_EQ(Counters().mInFlightBytes, before.mInFlightBytes);
    EXPECT_EQ(mPool.GetAllocationCount(), blocksBefore);
    EXPECT_TRUE(resident->mLoaded);
}

TEST_F(StreamingReadsTest, BadStreamDataLeavesTheResourceUnloadedAndTheBudgetsBalanced)
{
    DelayedFolderDevice& device = *mDisc->mDevice;
    struct Case
    {
        const char* name;
        const char* report;
        // Breaks the resource's data; its data is 40000 bytes, two chunks, and the failures hit the second one.
        void (*breakData)(StreamingReadsTest& test, StreamTestResource* resource, const std::string& file);
    };
    // mShortRead and mFailRead hold the number of the read to spoil, counted over the device's
    // life. If mReadCount is 7, adding 2 picks read 9, the second chunk of this resource, when the
    // first has already arrived and has to be given back.
    const Case cases[] = {
        {"file shorter than the data", "could not be read",
         [](StreamingReadsTest& test, StreamTestResource*, const std::string& file)
         { test.mDisc->mData.Truncate(file, 40000 - 100); }},
        {"transfer cut short", "shorter than the resource's data",
         [](StreamingReadsTest& test, StreamTestResource*, const std::string&)
         { test.mDisc->mDevice->mShortRead = test.mDisc->mDevice->mReadCount + 2; }},
        {"read error mid-stream", "read error",
         [](StreamingReadsTest& test, StreamTestResource*, const std::string&)
         { test.mDisc->mDevice->mFailRead = test.mDisc->mDevice->mReadCount + 2; }},
        {"data that does not check", "could not use its data",
         [](StreamingReadsTest&, StreamTestResource* resource, const std::string&) { resource->mSeed += 1; }},
        {"missing stream file", "cannot be opened",
         [](StreamingReadsTest& test, StreamTestResource*, const std::string& file)
         {
             test.mDisc->mData.mFiles.erase(file);
             std::remove((test.mDisc->mFolder.GetPath() + "/" + file).c_str());
         }},
        {"offset past the end", "could not be read",
         [](StreamingReadsTest& test, StreamTestResource* resource, const std::string& file)
         {
             test.mManager->UnloadResource(resource);
             // The file itself stays intact and can be opened. Its data ends long before offset
             // 0x100000 (1048576), so it is the read that fails, not the open.
             test.Locate(resource, file, 0x100000, 40000);
         }},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without this, a report from an earlier case could satisfy Reported.
        ReportCapture::Reports().clear();
        device.mReadPolls = 2;
        // The device is shared by all cases; 0 switches off the failure that an earlier case set.
        device.mFailRead = 0;
        device.mShortRead = 0;
        // A name of its own keeps a truncated or deleted file from affecting later cases, and ties
        // the report to this case.
        std::string file = "case" + std::to_string(index++) + ".CoreStream";
        StreamTestResource* resource = MakeStreamed(40000, file);
        // The data is broken after MakeStreamed, which sets up the file and location to be broken,
        // and before the pass that reads it.
        c.breakData(*this, resource, file);
        Pass({{resource, 0}});
        Settle();
        ExpectUnloaded(resource);
        ExpectBalanced();
        // A failed read does not stay queued; it takes a new request to try again.
        EXPECT_EQ(mManager->GetPendingCount(), 0);
        EXPECT_TRUE(Reported(c.report));
        EXPECT_TRUE(Reported(file)) << (ReportCapture::Reports().empty() ? "" : ReportCapture::Reports().back());
    }
}

TEST_F(StreamingReadsTest, AFailedReadIsRequestedAgainByALaterPass)
{
    StreamTestResource* resource = MakeStreamed(40000);
    // Spoils just the next read. The second pass reads under higher numbers, so it succeeds
    // without resetting mFailRead.
    mDisc->mDevice->mFailRead = mDisc->mDevice->mReadCount + 1;
    Pass({{resource, 0}});
    Settle();
    ExpectUnloaded(resource);
    Pass({{resource, 0}});
    Settle();
    EXPECT_TRUE(resource->mLoaded);
    EXPECT_TRUE(resource->HasValidData());
    // 40000 is a multiple of 64 and is counted once: the failed attempt left no charge behind.
    EXPECT_EQ(Counters().mUsedBytes, 40000u);
}

// Goes through the results of LoadBlocking. LoadDone means that nothing is left to read, which
// includes resources that have no streamed data at all.
TEST_F(StreamingReadsTest, LoadBlockingResults)
{
    StreamTestResource* loaded = MakeStreamed(100);
    EXPECT_EQ(mManager->LoadBlocking(nullptr), M::LoadFailed);
    StreamTestResource* plain = Make();
    plain->mStreamable = false;
    EXPECT_EQ(mManager->LoadBlocking(plain), M::LoadDone);
    StreamTestResource* kept = Make();
    EXPECT_EQ(mManager->LoadBlocking(kept), M::LoadDone);
    EXPECT_EQ(kept->GetStreamNode(), -2);
    StreamTestResource* unlocated = Make();
    // The streamed flag makes the difference from the resource before: it promises data in a
    // stream file, and without a location that data can't be found.
    unlocated->SetReferenceFlags(ObjectFlagStreamed, true);
    EXPECT_EQ(mManager->LoadBlocking(unlocated), M::LoadNoLocation);

    EXPECT_EQ(mManager->LoadBlocking(loaded), M::LoadDone);
    EXPECT_TRUE(loaded->mLoaded);
    EXPECT_TRUE(loaded->HasValidData());
    EXPECT_TRUE(mManager->IsResident(loaded));
    EXPECT_EQ(Counters().mUsedBytes, 128u);
    int opens = mDisc->mDevice->mOpenCount;
    EXPECT_EQ(mManager->LoadBlocking(loaded), M::LoadDone);
    // Loading a resident resource again returns at once, without opening a file.
    EXPECT_EQ(mDisc->mDevice->mOpenCount, opens);

    mDisc->mDevice->mReadPolls = 1000000;
    StreamTestResource* reading = MakeStreamed(100);
    Pass({{reading, 0}});
    // A read already started by a pass is not waited for or started twice; the caller is told so.
    // Waiting here would take a million polls.
    EXPECT_EQ(mManager->LoadBlocking(reading), M::LoadBeingRead);
    mDisc->mDevice->CompleteAll();
    Settle();

    StreamTestResource* huge = MakeStreamed(kPoolSize);
    EXPECT_EQ(mManager->LoadBlocking(huge), M::LoadFailed);
    EXPECT_FALSE(huge->mLoaded);
}

TEST_F(StreamingReadsTest, LoadBlockingOfBadData)
{
    StreamTestResource* shortFile = MakeStreamed(40000, "short.CoreStream");
    mDisc->mData.Truncate("short.CoreStream", 30000);
    StreamTestResource* bad = MakeStreamed(3000);
    // The data was written for the old seed, so it is read in full and then fails the resource's
    // check.
    bad->mSeed += 7;
    StreamTestResource* missing = MakeStreamed(300, "gone.CoreStream");
    mDisc->mData.mFiles.erase("gone.CoreStream");
    std::remove((mDisc->mFolder.GetPath() + "/gone.CoreStream").c_str());

    EXPECT_EQ(mManager->LoadBlocking(shortFile), M::LoadFailed);
    EXPECT_EQ(shortFile->mAborts, 1);
    ExpectUnloaded(shortFile);
    // Read but refused: nothing more to do, and not resident.
    EXPECT_EQ(mManager->LoadBlocking(bad), M::LoadDone);
    // LoadDone alone does not prove that the data is usable; that has to be asked of the resource
    // or through IsResident.
    ExpectUnloaded(bad);
    EXPECT_EQ(mManager->LoadBlocking(missing), M::LoadFailed);
    ExpectUnloaded(missing);
    ExpectBalanced();
    EXPECT_TRUE(Reported("short.CoreStream"));
    EXPECT_TRUE(Reported("gone.CoreStream"));
}

TEST_F(StreamingReadsTest, LoadNowWalksTheTree)
{
    StreamTestResource* texture = MakeStreamed(2000);
    StreamTestResource* second = MakeStreamed(3000);
    StreamTestResource* material = MakeStreamed(100);
    material->mReferences = {texture, second};
    StreamTestResource* container = Make();
    container->mStreamable = false;
    // The texture is reached twice, directly and through the material, and must still be loaded
    // once, which mBegins checks below.
    container->mReferences = {material, texture};

    EXPECT_EQ(mManager->LoadNow(nullptr), M::LoadFailed);
    EXPECT_EQ(mManager->LoadNow(container), M::LoadDone);
    for (StreamTestResource* resource : {texture, second, material})
    {
        EXPECT_TRUE(resource->mLoaded);
        EXPECT_EQ(resource->mBegins, 1);
    }
    // The container has no data of its own but becomes resident once what it refers to is loaded.
    EXPECT_TRUE(mManager->IsResident(container));
    int reads = mDisc->mDevice->mReadCount;
    int opens = mDisc->mDevice->mOpenCount;
    EXPECT_EQ(mManager->LoadNow(container), M::LoadDone);
    // A second walk over a resident tree touches neither reads nor opens.
    EXPECT_EQ(mDisc->mDevice->mReadCount, reads);
    EXPECT_EQ(mDisc->mDevice->mOpenCount, opens);

    StreamTestResource* lost = Make();
    lost->SetReferenceFlags(ObjectFlagStreamed, true);
    StreamTestResource* holder = MakeStreamed(100);
    holder->mReferences = {lost};
    // The holder can be located; the result comes from the resource it refers to.
    EXPECT_EQ(mManager->LoadNow(holder), M::LoadNoLocation);
    StreamTestResource* kept = Make();
    // Unlike LoadBlocking, which answers LoadDone for such a resource, LoadNow reports that it has
    // no location.
    EXPECT_EQ(mManager->LoadNow(kept), M::LoadNoLocation);
}
