#include "core/streaming/StreamingManager.h"

#include "core/objectfile/LoadProgress.h"
#include "core/streaming/SoundPool.h"
#include "tests/core/streaming/StreamingTestSupport.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace
{

using G = StreamingGraph;
using M = StreamingManager;

class StreamingSchedulerTest : public StreamingFixture
{
protected:
    // A pool of four blocks filled by four resources of one block each, loaded in passes of their own, oldest first.
    void FillPool()
    {
        mPool.Initialize(4 * BlockPool::kBlockSize);
        for (int i = 0; i < 4; ++i)
        {
            mFill.push_back(MakeStreamed(BlockPool::kBlockSize));
            Pass({{mFill.back(), 0}});
            Settle();
            ASSERT_TRUE(mFill.back()->mLoaded);
        }
        ASSERT_EQ(Counters().mUsedBytes, 4 * BlockPool::kBlockSize);
    }

    // The reads started since the mark, as (file, position).
    std::vector<std::pair<std::string, uint64_t>> ReadsSince(size_t mark)
    {
        std::vector<std::pair<std::string, uint64_t>> reads;
        for (size_t i = mark; i < mDisc->mDevice->mReads.size(); ++i)
        {
            const std::string& path = mDisc->mDevice->mReads[i].first;
            reads.emplace_back(path.substr(path.find_last_of(":/") + 1), mDisc->mDevice->mReads[i].second);
        }
        return reads;
    }

    // The resources in the order their reads started, each once: every read since the mark is matched to the
    // resource whose data it falls in (all in one stream file).
    std::vector<Resource*> ReadOrder(size_t mark, const std::vector<Resource*>& resources)
    {
        std::vector<Resource*> order;
        for (const auto& read : ReadsSince(mark))
        {
            for (Resource* resource : resources)
            {
                const StreamLocation* location = mManager->FindLocation(resource);
                if (read.second >= location->mOffsets[0] && read.second < location->mOffsets[0] + location->mSize &&
                    (order.empty() || order.back() != resource))
                {
                    order.push_back(resource);
                }
            }
        }
        return order;
    }

    std::vector<StreamTestResource*> mFill;
};

using Reads = std::vector<std::pair<std::string, uint64_t>>;

} // namespace

TEST_F(StreamingSchedulerTest, AReadStartsWhenItIsDue)
{
    mPool.Initialize(0x200000);
    StreamTestResource* large = MakeStreamed(0x100000);
    StreamTestResource* soon = MakeStreamed(100);
    PassEach({{large, 1000, 0x8000}, {soon, 50, 0x8000}}, 0);
    // Priority 50 starts at once; 1 MB takes 500 ms at 2 MB per second, 1000 ms leave time for it.
    EXPECT_TRUE(soon->mLoaded);
    const PendingRead* read = mManager->FindPendingRead(large);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->mPriority, 1000);
    mManager->Advance(499);
    ASSERT_NE(mManager->FindPendingRead(large), nullptr);
    EXPECT_EQ(mManager->FindPendingRead(large)->mPriority, 501);
    EXPECT_EQ(mManager->GetState(), M::StateSchedule);
    EXPECT_EQ(large->mBegins, 0);
    mManager->Advance(1);
    EXPECT_EQ(mManager->FindPendingRead(large), nullptr);
    EXPECT_EQ(large->mBegins, 1);
    Settle();
    EXPECT_TRUE(large->mLoaded);
}

TEST_F(StreamingSchedulerTest, ReadsStartByImportanceThenSlackThenDiscPosition)
{
    mDisc->mDevice->mNativeOffsets["a.corestream"] = 8192;
    StreamTestResource* a0 = MakeStreamed(100, "a.CoreStream");
    StreamTestResource* a128 = MakeStreamed(100, "a.CoreStream");
    StreamTestResource* b0 = MakeStreamed(100, "b.CoreStream");
    StreamTestResource* b128 = MakeStreamed(100, "b.CoreStream");
    StreamTestResource* b256 = MakeStreamed(100, "b.CoreStream");
    size_t mark = mDisc->mDevice->mReads.size();
    PassEach({{b256, 40, 0x8000}, {a0, 0, 0x8000}, {b128, 0, 0x8000}, {a128, 0, 0x9000}, {b0, 0, 0x8000}});
    Settle();
    EXPECT_EQ(ReadsSince(mark), (Reads{{"a.corestream", 128},
                                       {"b.corestream", 0},
                                       {"b.corestream", 128},
                                       {"a.corestream", 0},
                                       {"b.corestream", 256}}));
}

TEST_F(StreamingSchedulerTest, SlackIsThePriorityLessTheTimeTheReadTakes)
{
    // Equal importance, in disc order b, a, c; at 2 MB per second a takes 40 ms of its 50 and c 61 ms of its 60.
    StreamTestResource* b = MakeStreamed(100);
    StreamTestResource* a = MakeStreamed(84000);
    StreamTestResource* c = MakeStreamed(130000);
    size_t mark = mDisc->mDevice->mReads.size();
    PassEach({{b, 20, 0x8000}, {a, 50, 0x8000}, {c, 60, 0x8000}}, 0);
    Settle();
    // Slack 0 (a read later than its priority has none left, not a wrapped-round lot), then 10, then 20.
    EXPECT_EQ(ReadOrder(mark, {a, b, c}), (std::vector<Resource*>{c, a, b}));
    EXPECT_TRUE(a->mLoaded && b->mLoaded && c->mLoaded);
}

TEST_F(StreamingSchedulerTest, EvictionTakesTheOldestUnusedFirstAndSparesWhatIsInUse)
{
    FillPool();
    StreamTestResource* x = MakeStreamed(BlockPool::kBlockSize);
    // Not important enough to evict: it waits.
    Pass({{x, 0}}, 0x4000);
    EXPECT_FALSE(x->mLoaded);
    EXPECT_NE(mManager->FindPendingRead(x), nullptr);
    for (StreamTestResource* resource : mFill)
    {
        EXPECT_TRUE(resource->mLoaded);
    }

    Pass({{x, 0}}, 0x8000);
    Settle();
    EXPECT_TRUE(x->mLoaded);
    EXPECT_FALSE(mFill[0]->mLoaded);
    EXPECT_TRUE(mFill[1]->mLoaded && mFill[2]->mLoaded && mFill[3]->mLoaded);

    // Resources requested in this pass are in use: the unused one goes, however recent.
    StreamTestResource* y = MakeStreamed(BlockPool::kBlockSize);
    Pass({{mFill[1], 0}, {mFill[2], 0}, {mFill[3], 0}, {y, 0}}, 0x8000);
    Settle();
    EXPECT_TRUE(y->mLoaded);
    EXPECT_FALSE(x->mLoaded);
    EXPECT_TRUE(mFill[1]->mLoaded && mFill[2]->mLoaded && mFill[3]->mLoaded);

    // A request of importance 16384 or less does not count as use: that resource goes before those in use.
    StreamTestResource* z = MakeStreamed(BlockPool::kBlockSize);
    PassEach({{mFill[1], 0, 0x4000}, {mFill[2], 0, 0x4001}, {mFill[3], 0, 0x8000}, {y, 0, 0x8000}, {z, 0, 0x8000}});
    Settle();
    EXPECT_TRUE(z->mLoaded);
    EXPECT_FALSE(mFill[1]->mLoaded);
    EXPECT_TRUE(mFill[2]->mLoaded && mFill[3]->mLoaded && y->mLoaded);

    // Nothing in use is less important: the read waits, and the class counts as full for the run.
    StreamTestResource* w = MakeStreamed(BlockPool::kBlockSize);
    PassEach({{mFill[2], 0, 0x8000}, {mFill[3], 0, 0x8000}, {y, 0, 0x8000}, {z, 0, 0x8000}, {w, 0, 0x8000}});
    Settle();
    EXPECT_FALSE(w->mLoaded);
    EXPECT_TRUE(mFill[2]->mLoaded && mFill[3]->mLoaded && y->mLoaded && z->mLoaded);
    EXPECT_EQ(Counters().mUsedBytes, 4 * BlockPool::kBlockSize);
}

namespace
{

// Four resident resources alike in age or all in use, and a pass whose two reads each need one of their blocks.
struct EvictionTie
{
    const char* mName;
    // Their importance when they came in, in one pass (their last use the same) or each in a pass of its own.
    uint16_t mLoaded[4];
    bool mLoadedTogether;
    // Their importance in the evicting pass; 0 when not requested.
    uint16_t mRequested[4];
    // The two that make room.
    int mEvicted[2];
};

void PrintTo(const EvictionTie& tie, std::ostream* out)
{
    *out << tie.mName;
}

class EvictionTieTest : public StreamingSchedulerTest, public testing::WithParamInterface<EvictionTie>
{
};

const EvictionTie kEvictionTies[] = {
    {"EquallyOld", {0x9000, 0x8800, 0x8000, 0x8400}, true, {0, 0, 0, 0}, {2, 3}},
    // Two are less important than the reads; a resource as important as the reads stays.
    {"InUse", {0x8000, 0x8000, 0x8000, 0x8000}, false, {0x9000, 0x5000, 0x4800, 0x8000}, {1, 2}},
};

} // namespace

TEST_P(EvictionTieTest, TheLessImportantGoFirst)
{
    const EvictionTie& tie = GetParam();
    mPool.Initialize(4 * BlockPool::kBlockSize);
    std::vector<StreamTestResource*> fill;
    std::vector<Request> loading;
    for (int i = 0; i < 4; ++i)
    {
        fill.push_back(MakeStreamed(BlockPool::kBlockSize));
        loading.push_back({fill[i], 0, tie.mLoaded[i]});
        if (!tie.mLoadedTogether)
        {
            PassEach({loading.back()});
            Settle();
        }
    }
    if (tie.mLoadedTogether)
    {
        PassEach(loading);
        Settle();
    }
    ASSERT_EQ(Counters().mUsedBytes, 4 * BlockPool::kBlockSize);

    StreamTestResource* x = MakeStreamed(BlockPool::kBlockSize);
    StreamTestResource* y = MakeStreamed(BlockPool::kBlockSize);
    std::vector<Request> evicting = {{x, 0, 0x8000}, {y, 0, 0x8000}};
    for (int i = 0; i < 4; ++i)
    {
        if (tie.mRequested[i] != 0)
        {
            evicting.push_back({fill[i], 0, tie.mRequested[i]});
        }
    }
    PassEach(evicting);
    Settle();
    EXPECT_TRUE(x->mLoaded && y->mLoaded);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(fill[i]->mLoaded, i != tie.mEvicted[0] && i != tie.mEvicted[1]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Ties, EvictionTieTest, testing::ValuesIn(kEvictionTies),
                         [](const testing::TestParamInfo<EvictionTie>& info) { return info.param.mName; });

TEST_F(StreamingSchedulerTest, ARefusedUnloadIsDeferredAndRetried)
{
    FillPool();
    mFill[0]->mRefuseUnload = true;
    StreamTestResource* x = MakeStreamed(BlockPool::kBlockSize);
    Pass({{x, 0}}, 0x8000);
    Settle();
    EXPECT_TRUE(x->mLoaded);
    EXPECT_TRUE(mFill[0]->mLoaded);
    EXPECT_FALSE(mFill[1]->mLoaded);
    EXPECT_EQ(Flags(mFill[0]) & G::NodeLoadStateMask, G::NodeUnloadPending);
    ASSERT_EQ(mManager->GetDeferredUnloads().GetCount(), 1);
    EXPECT_EQ(mManager->GetDeferredUnloads()[0], mFill[0]);
    EXPECT_EQ(Counters().mUsedBytes, 4 * BlockPool::kBlockSize);

    // Not a candidate while its unload is pending, and retried before every run.
    mFill[0]->mRefuseUnload = false;
    EXPECT_EQ(mManager->FreeMemory(0, &Resource::StaticClassDescriptor, 0), 0u);
    EXPECT_FALSE(mFill[0]->mLoaded);
    EXPECT_EQ(Flags(mFill[0]) & (G::NodeLoadStateMask | G::NodeResident), 0);
    EXPECT_EQ(mManager->GetDeferredUnloads().GetCount(), 0);
    EXPECT_EQ(Counters().mUsedBytes, 3 * BlockPool::kBlockSize);
}

TEST_F(StreamingSchedulerTest, FreeMemoryModes)
{
    StreamTestResource* small = MakeStreamed(1000);
    StreamTestResource* middle = MakeStreamed(5000);
    StreamTestResource* large = MakeStreamed(20000);
    Pass({{small, 0}, {middle, 0}, {large, 0}});
    Settle();
    const ClassDescriptor* resource = &Resource::StaticClassDescriptor;
    EXPECT_EQ(mManager->FreeMemory(1, resource, 30000), 0u);
    EXPECT_EQ(mManager->FreeMemory(7, resource, 1), 0u);
    EXPECT_TRUE(small->mLoaded && middle->mLoaded && large->mLoaded);
    // The first, in the class's order, that is large enough.
    EXPECT_EQ(mManager->FreeMemory(1, resource, 4000), 5056u);
    EXPECT_FALSE(middle->mLoaded);
    // One after another until the sum is reached.
    EXPECT_EQ(mManager->FreeMemory(2, resource, 2000), 1024u + 20032u);
    EXPECT_FALSE(small->mLoaded || large->mLoaded);
    ExpectBalanced();

    for (StreamTestResource* resource : {small, middle, large})
    {
        Pass({{resource, 0}});
        Settle();
    }
    // Oldest unused first.
    EXPECT_EQ(mManager->FreeMemory(0, resource, 1), 1024u);
    EXPECT_EQ(mManager->FreeMemory(0, resource, 1), 5056u);
    EXPECT_TRUE(large->mLoaded);
}

TEST_F(StreamingSchedulerTest, SoundsHaveAPoolOfTheirOwn)
{
    SoundPool sounds;
    sounds.Initialize(1835008);
    mManager->SetClassProvider(&StreamTestSound::StaticClassDescriptor, &sounds, 0);
    EXPECT_EQ(sounds.Allocate(nullptr, 10), nullptr);
    EXPECT_TRUE(sounds.Owns(nullptr));
    std::vector<StreamTestSound*> voices;
    for (int i = 0; i < 3; ++i)
    {
        StreamTestSound* sound = Make<StreamTestSound>();
        sound->SetReferenceFlags(ObjectFlagStreamed, true);
        Locate(sound, "sound.CoreStream", mDisc->mData.AddData("sound.CoreStream", 9, 0x10000), 0x10000);
        voices.push_back(sound);
    }
    mDisc->mData.Write();
    StreamTestResource* texture = MakeStreamed(0x10000);
    Pass({{voices[0], 0}, {texture, 0}});
    Settle();
    Pass({{voices[1], 0}, {voices[2], 0}});
    Settle();
    EXPECT_EQ(mManager->GetClass(1).mUsedBytes, 3u * 0x10000);
    EXPECT_EQ(Counters().mUsedBytes, 0x10000u);
    // A menu frees sound memory by class: the oldest sounds go, the texture stays.
    EXPECT_EQ(mManager->FreeMemory(0, &StreamTestSound::StaticClassDescriptor, 0x20000), 0x20000u);
    EXPECT_FALSE(voices[0]->mLoaded);
    EXPECT_EQ(voices[1]->mLoaded + voices[2]->mLoaded, 1);
    EXPECT_TRUE(texture->mLoaded);
    mManager->Reset();
    sounds.Shutdown();
    EXPECT_EQ(sounds.GetPoolSize(), 0u);
}

TEST_F(StreamingSchedulerTest, FinishWithoutAPassDoesNothing)
{
    int reads = mDisc->mDevice->mReadCount;
    EXPECT_TRUE(mManager->Finish(0, nullptr));
    mDisc->mDevice->mReadPolls = 1000000;
    StreamTestResource* resource = MakeStreamed(100);
    Pass({{resource, 0}});
    ASSERT_EQ(mManager->GetState(), M::StateWaiting);
    EXPECT_TRUE(mManager->Finish(0, nullptr));
    EXPECT_EQ(mManager->GetState(), M::StateWaiting);
    EXPECT_EQ(mDisc->mDevice->mReadCount, reads + 1);
    mDisc->mDevice->CompleteAll();
}

TEST_F(StreamingSchedulerTest, FinishPreStreamsEverythingWantedInDiscOrder)
{
    mDisc->mDevice->mReadPolls = 2;
    std::vector<StreamTestResource*> wanted;
    for (int i = 0; i < 6; ++i)
    {
        wanted.push_back(MakeStreamed(1000 + 1000 * i));
    }
    StreamTestResource* material = MakeStreamed(100);
    material->mReferences = {wanted[4], wanted[5]};
    size_t mark = mDisc->mDevice->mReads.size();
    mManager->BeginRequests();
    // Far away and unimportant ones too: planning takes every pending read, the most important first.
    for (int i = 0; i < 4; ++i)
    {
        mManager->AddRequest(wanted[i], uint16_t(5000 - 1000 * i), uint16_t(0x4000 + i));
    }
    mManager->AddRequest(material, 9000, 0x8000);
    mManager->EndRequests();
    LoadProgress progress("Pre-streaming");
    EXPECT_TRUE(mManager->Finish(0, &progress));
    EXPECT_EQ(mManager->GetState(), M::StateIdle);
    for (StreamTestResource* resource : wanted)
    {
        EXPECT_TRUE(resource->mLoaded);
    }
    EXPECT_TRUE(mManager->IsResident(material));
    Reads reads = ReadsSince(mark);
    ASSERT_FALSE(reads.empty());
    for (size_t i = 1; i < reads.size(); ++i)
    {
        EXPECT_LT(reads[i - 1].second, reads[i].second);
    }
    // Every queued read was started: the whole stage is done.
    EXPECT_FLOAT_EQ(progress.GetCurrent(), 100.0f);
    EXPECT_TRUE(mManager->CanBeginRequests());
}

TEST_F(StreamingSchedulerTest, FinishMakesRoomFromResourcesNotInUse)
{
    FillPool();
    StreamTestResource* x = MakeStreamed(BlockPool::kBlockSize);
    StreamTestResource* y = MakeStreamed(BlockPool::kBlockSize);
    mManager->BeginRequests();
    mManager->AddRequest(x, 0, 0x8000);
    mManager->AddRequest(y, 0, 0x8000);
    mManager->AddRequest(mFill[0], 0, 0x8000);
    mManager->EndRequests();
    EXPECT_TRUE(mManager->Finish(0, nullptr));
    EXPECT_TRUE(x->mLoaded && y->mLoaded && mFill[0]->mLoaded);
    EXPECT_FALSE(mFill[1]->mLoaded || mFill[2]->mLoaded);
    EXPECT_TRUE(mFill[3]->mLoaded);
    EXPECT_EQ(Counters().mUsedBytes, 4 * BlockPool::kBlockSize);
}

TEST_F(StreamingSchedulerTest, FinishGivesUpAtItsTimeLimitAndGoesOnLater)
{
    mDisc->mDevice->mReadPolls = 1000000;
    StreamTestResource* resource = MakeStreamed(100);
    mManager->BeginRequests();
    mManager->AddRequest(resource, 0, 0x8000);
    mManager->EndRequests();
    EXPECT_FALSE(mManager->Finish(100, nullptr));
    EXPECT_EQ(mManager->GetState(), M::StatePrestreaming);
    EXPECT_FALSE(mManager->CanBeginRequests());
    mDisc->mDevice->CompleteAll();
    EXPECT_TRUE(mManager->Finish(100, nullptr));
    EXPECT_TRUE(resource->mLoaded);
}
