/*
 * Builds sound blocks byte by byte, reads them into resources and follows the resources through
 * the load queue to the driver. A good block leaves a resource in NeedsHandle with its data held;
 * QueueLoad takes the first step at once, and ProcessLoadQueue continues as frames let the driver
 * run. A bad or empty block leaves it Idle and silent with mNoData set. Much of the checking
 * concerns who holds the sample data: the resource until the upload is done, and beyond the
 * resource's own life if the driver may still read it.
 */
#include "sound/HwSoundResource.h"

#include "base/files/MemoryBufferStream.h"
#include "base/system/Heap.h"
#include "host/spu2/HostSpu.h"
#include "sound/HwSoundDevice.h"
#include "tests/sound/SoundDeviceFixture.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// A sound block as object files carry it.
struct Block
{
    std::vector<uint8_t> mBytes;

    // Words are stored low byte first whatever the host's byte order: 22050 (0x5622) becomes 22 56
    // 00 00. Returning the block allows a whole layout to be chained in one expression.
    Block& Word(uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
        {
            mBytes.push_back(uint8_t(value >> (8 * i)));
        }
        return *this;
    }
    Block& Bytes(const std::vector<uint8_t>& bytes)
    {
        mBytes.insert(mBytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // The name is stored with its length and no terminator, so "step" makes a marker of 4 + 4 + 4
    // + 4 = 16 bytes and an empty name one of 12.
    Block& Marker(uint32_t slot, const std::string& name, uint32_t position)
    {
        Word(slot).Word(uint32_t(name.size()));
        mBytes.insert(mBytes.end(), name.begin(), name.end());
        return Word(position);
    }
};

bool Read(HwSoundResource& resource, Block& block)
{
    // The stream reads straight from the block's own bytes, so the block must stay alive and
    // unchanged for the duration of the read.
    MemoryBufferStream stream(false, block.mBytes.data(), uint32_t(block.mBytes.size()));
    return resource.ReadData(stream);
}

class HwSoundResourceTest : public testing::Test
{
protected:
    void SetUp() override { HwSoundDevice::ResetState(); }
    void TearDown() override
    {
        // The load queue is shared between tests like the device, so both are emptied before the
        // next test starts.
        ClearLoadQueue();
        HwSoundDevice::ResetState();
    }
};

TEST_F(HwSoundResourceTest, ABlockGivesTheDataTheMarkersTheLengthAndTheRate)
{
    HwSoundResource resource;
    Block block;
    // The second marker has an empty name, which shows that a zero length is valid and that the
    // reader still finds the position after it.
    block.Word(4).Bytes({1, 2, 3, 4}).Word(2).Marker(1, "step", 100).Marker(7, "", 250).Word(22050).Word(11025);
    ASSERT_TRUE(Read(resource, block));
    EXPECT_TRUE(resource.mHasData);
    EXPECT_FALSE(resource.mNoData);
    EXPECT_EQ(resource.mLoadState, HwSoundResource::NeedsHandle);
    ASSERT_NE(resource.mData, nullptr);
    EXPECT_EQ(resource.mDataSize, 4u);
    EXPECT_EQ(static_cast<uint8_t*>(resource.mData)[3], 4);
    ASSERT_EQ(resource.mMarkers.GetCount(), 2);
    EXPECT_EQ(resource.mMarkers[0].mSlot, 1u);
    EXPECT_STREQ(resource.mMarkers[0].mName.GetText(), "step");
    EXPECT_EQ(resource.mMarkers[0].mPosition, 100u);
    EXPECT_EQ(resource.mMarkers[1].mSlot, 7u);
    EXPECT_EQ(resource.mLengthSamples, 22050u);
    EXPECT_EQ(resource.mSampleRate, 11025u);
    // Before the device is up, loading has nothing to do and the resource stays silent.
    EXPECT_TRUE(resource.LoadStep(false));
}

// Data given to a resource whose earlier data is not yet loaded takes its place, and the earlier block goes back.
TEST_F(HwSoundResourceTest, NewDataGivesBackTheDataNotYetLoaded)
{
    constexpr uint32_t kBytes = 64 * 1024;
    const size_t usedBefore = Heap::GetUsedMemory();
    {
        HwSoundResource resource;
        // SetData takes over the heap block: the test frees neither of the two, so the resource
        // has to release the first when the second arrives and the second when it is destroyed.
        ASSERT_TRUE(resource.SetData(Heap::Allocate(kBytes), kBytes));
        void* second = Heap::Allocate(kBytes);
        ASSERT_TRUE(resource.SetData(second, kBytes));
        EXPECT_EQ(resource.mData, second);
        EXPECT_EQ(resource.mDataSize, kBytes);
        EXPECT_EQ(resource.mLoadState, HwSoundResource::NeedsHandle);
    }
    // Less than one block of growth is tolerated for the heap's other use; a lost block of 64 KB
    // would by itself reach the limit.
    EXPECT_LT(Heap::GetUsedMemory(), usedBefore + kBytes) << "the first block was lost";
}

TEST_F(HwSoundResourceTest, AnEmptyBlockReadsNothingAfterItsSize)
{
    HwSoundResource resource;
    Block block;
    // The word after the zero size is there to be left alone: the stream must stop at position 4,
    // right after the size.
    block.Word(0).Word(0xdeadbeef);
    MemoryBufferStream stream(false, block.mBytes.data(), uint32_t(block.mBytes.size()));
    EXPECT_FALSE(resource.ReadData(stream));
    EXPECT_EQ(stream.GetPos(), 4u);
    EXPECT_TRUE(resource.mNoData);
    // An empty block still counts as read, so mHasData and mNoData are both set although ReadData
    // returns false.
    EXPECT_TRUE(resource.mHasData);
    EXPECT_EQ(resource.mLoadState, HwSoundResource::Idle);
    EXPECT_EQ(resource.mData, nullptr);
}

TEST_F(HwSoundResourceTest, ABlockWhoseCountsExceedItIsReportedAndLeavesTheResourceSilent)
{
    struct Case
    {
        const char* mName;
        Block mBlock;
    };
    std::vector<Case> cases;
    cases.push_back({"data larger than the block", Block().Word(100).Bytes({1, 2, 3})});
    // The block claims 0x10000000 markers with only eight bytes left, so the count must be checked
    // against the remaining bytes before room is made for them.
    cases.push_back({"marker count beyond the block", Block().Word(1).Bytes({9}).Word(0x10000000).Word(1).Word(2)});
    cases.push_back({"marker name beyond the block", Block().Word(1).Bytes({9}).Word(1).Word(0).Word(5000)});
    Block manyMarkers;
    // All these markers are really present and well formed, so only the limit on their number can
    // refuse the block. Marker hits are kept as 16-bit indices, with one value set aside for no
    // marker.
    manyMarkers.Word(1).Bytes({9}).Word(HwSoundResource::kMaxMarkers + 1);
    for (uint32_t i = 0; i <= HwSoundResource::kMaxMarkers; ++i)
    {
        manyMarkers.Marker(0, "", i);
    }
    manyMarkers.Word(1).Word(48000);
    cases.push_back({"more markers than an index can name", manyMarkers});
    // After the marker count of 0 there is one word, which is read as the length; the rate is what
    // runs past the end.
    cases.push_back({"no length and rate", Block().Word(1).Bytes({9}).Word(0).Word(1)});
    cases.push_back({"no size word", Block().Bytes({1, 2})});
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        SystemReportCapture reports;
        HwSoundResource resource;
        // Some cases fail after the data, or even some markers, have been read. The checks below
        // require that such partial results are dropped too.
        EXPECT_FALSE(Read(resource, c.mBlock));
        EXPECT_TRUE(resource.mNoData);
        EXPECT_EQ(resource.mData, nullptr);
        EXPECT_EQ(resource.mLoadState, HwSoundResource::Idle);
        EXPECT_EQ(resource.mMarkers.GetCount(), 0);
        EXPECT_FALSE(SystemReportCapture::Reports().empty());
    }
}

using HwSoundResourceLoadTest = SoundDeviceFixture;

TEST_F(HwSoundResourceLoadTest, QueuedResourcesLoadThroughTheQueueAndARefusedOneStaysSilent)
{
    HwSoundDevice& device = GetSoundDevice();
    ASSERT_TRUE(device.Initialize());
    std::vector<uint8_t> good = Tone(2800);
    std::vector<uint8_t> bad = good;
    // Changing the first byte is enough for the data to be refused as a sample, while the block
    // around it stays valid and ReadData accepts it.
    bad[0] = 'X';
    HwSoundResource first;
    HwSoundResource refused;
    HwSoundResource second;
    Block a;
    a.Word(uint32_t(good.size())).Bytes(good).Word(0).Word(2800).Word(48000);
    Block b;
    b.Word(uint32_t(bad.size())).Bytes(bad).Word(0).Word(2800).Word(48000);
    ASSERT_TRUE(Read(first, a));
    ASSERT_TRUE(Read(refused, b));
    ASSERT_TRUE(Read(second, a));
    QueueLoad(&first);
    {
        SystemReportCapture reports;
        // The report has to come from within QueueLoad, since the capture ends before the queue is
        // processed.
        QueueLoad(&refused);
        EXPECT_TRUE(SystemReportCapture::Contains("is not a sample"));
    }
    QueueLoad(&second);
    // The refused file is found out at its first step: it never enters the queue.
    EXPECT_EQ(GetLoadQueueLength(), 2u);
    EXPECT_TRUE(refused.mNoData);
    EXPECT_EQ(refused.mData, nullptr);
    QueueLoad(&first);
    EXPECT_EQ(GetLoadQueueLength(), 2u) << "a queued resource is not queued twice";
    // A frame comes before each pass because the driver must run before a load can advance. The
    // limit of 10 turns a stuck load into a failed check instead of an endless loop.
    for (int i = 0; i < 10 && GetLoadQueueLength() > 0; ++i)
    {
        Frames(1);
        ProcessLoadQueue();
    }
    EXPECT_EQ(GetLoadQueueLength(), 0u);
    EXPECT_TRUE(first.IsReady());
    EXPECT_TRUE(second.IsReady());
    EXPECT_FALSE(refused.IsReady());
    EXPECT_EQ(first.mData, nullptr) << "the data goes once the driver has it";
    EXPECT_GT(first.GetMemorySize(), 0u);
    // Ready already: queueing finishes at once.
    QueueLoad(&first);
    EXPECT_EQ(GetLoadQueueLength(), 0u);
    // Unload refuses while an instance plays.
    uint32_t voice = device.CreateInstance(first.mHandle);
    ASSERT_TRUE(device.Play(voice, 0, true, 0, 1.0f, 1.0f, 0.0f, 0.0f));
    // The frame lets the start reach the driver, so that Unload meets a voice that is really
    // playing.
    Frames(1);
    EXPECT_FALSE(first.Unload());
    EXPECT_TRUE(device.StopVoice(voice));
    // A stop also needs time to take effect; Unload succeeds only after that, and then clears the
    // handle.
    Frames(2);
    EXPECT_TRUE(first.Unload());
    EXPECT_EQ(first.mHandle, 0u);
}

TEST_F(HwSoundResourceLoadTest, RemovingAQueuedResourceCancelsItsLoad)
{
    ASSERT_TRUE(GetSoundDevice().Initialize());
    // Every handle taken: the load waits for one.
    std::vector<uint32_t> taken;
    // CreateSampleResource returns 0 once no handle is left. That pins the load in its waiting
    // state, so the test does not depend on driver timing.
    for (uint32_t handle = GetSoundDevice().CreateSampleResource(); handle;
         handle = GetSoundDevice().CreateSampleResource())
    {
        taken.push_back(handle);
    }
    HwSoundResource resource;
    std::vector<uint8_t> good = Tone(280);
    Block block;
    block.Word(uint32_t(good.size())).Bytes(good).Word(0).Word(280).Word(48000);
    ASSERT_TRUE(Read(resource, block));
    QueueLoad(&resource);
    EXPECT_EQ(GetLoadQueueLength(), 1u);
    EXPECT_FALSE(IsNotQueued(&resource));
    // Without a handle the driver has not been given the data, so removal can drop it at once,
    // unlike during an upload.
    RemoveFromQueue(&resource);
    EXPECT_TRUE(IsNotQueued(&resource));
    EXPECT_EQ(resource.mData, nullptr);
    EXPECT_EQ(resource.mLoadState, HwSoundResource::Idle);
}

// The longest run of the byte in sound memory.
size_t LongestRunInSoundMemory(uint8_t value)
{
    HostSpuAccess spu;
    const uint8_t* memory = spu->GetMemory();
    size_t longest = 0;
    size_t run = 0;
    for (uint32_t i = 0; i < SoundProcessor::kMemorySize; ++i)
    {
        // Any other byte restarts the count. A long run is looked for rather than a total, since
        // single bytes of this value can occur in ordinary sample data.
        run = memory[i] == value ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

TEST_F(HwSoundResourceLoadTest, ASoundDestroyedWhileTheDriverUploadsItKeepsItsDataUntilTheDriverLetsGo)
{
    HwSoundDevice& device = GetSoundDevice();
    ASSERT_TRUE(device.Initialize());
    // Many pieces: the upload spans several of the driver's steps.
    std::vector<uint8_t> tone = Tone(80000);
    Block block;
    block.Word(uint32_t(tone.size())).Bytes(tone).Word(0).Word(80000).Word(48000);
    // The baseline is taken before the resource exists, so growth by the tone's size means its
    // data is still allocated.
    size_t usedBefore = Heap::GetUsedMemory();
    {
        HwSoundResource resource;
        ASSERT_TRUE(Read(resource, block));
        QueueLoad(&resource);
        ASSERT_EQ(resource.mLoadState, HwSoundResource::WaitsForDriver);
        // Flush hands the pending commands over and the short Advance runs only part of the
        // upload; the check after it proves that the driver is still in the middle.
        device.Flush();
        Advance(1000);
        ASSERT_FALSE(device.IsLoadFinished(resource.mHandle)) << "the upload is still under way";
        RemoveFromQueue(&resource);
        EXPECT_EQ(resource.mData, nullptr) << "the resource lets go of its data";
    }
    EXPECT_GE(Heap::GetUsedMemory(), usedBefore + tone.size()) << "the data outlives the resource while the driver "
                                                                  "may read it";
    // The driver goes on copying (memory given back is poisoned in the sanitizer build)...
    Advance(2000);
    // ...and memory given back would be handed out again and overwritten before the driver reads the rest.
    constexpr uint8_t kOther = 0xa5;
    std::vector<void*> reused;
    // Sixteen blocks of the tone's own size make it likely that a block given back too early is
    // handed out again here. The fill pattern would then end up in sound memory.
    for (int i = 0; i < 16; ++i)
    {
        void* other = device.AllocTransferMemory(uint32_t(tone.size()), false);
        ASSERT_NE(other, nullptr);
        std::memset(other, kOther, tone.size());
        reused.push_back(other);
    }
    // The loading screen reads the disc: the driver runs on before the next frame tells it of the free.
    Advance(50000);
    // The device learns in its frames that the driver has released the sound, and only then can
    // the data be freed.
    Frames(4);
    EXPECT_LT(LongestRunInSoundMemory(kOther), size_t(64)) << "the driver uploaded bytes that were not the sound's";
    // These blocks have to go before the last check, which would otherwise count them as memory
    // still in use.
    for (void* other : reused)
    {
        Heap::Free(other);
    }
    EXPECT_LT(Heap::GetUsedMemory(), usedBefore + tone.size())
        << "the data goes once the driver has released the sound";
}
} // namespace
