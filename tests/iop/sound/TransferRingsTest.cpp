/*
 * Adds requests to TransferRings, takes them out as the pipeline would and checks order, capacity
 * and cancellation. Sample and Stream build requests whose tag kind decides which of two rings
 * they enter. Take hands out a pointer to a request marked busy, and its slot can be written again
 * only after Release. Cancel finds a request by its tag, whether it still waits or has been taken.
 */
#include "iop/sound/TransferRings.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
TransferRequest Sample(uint32_t resource, uint32_t size = 4096)
{
    return {0x100000, 0x5010, TransferWord2(size, kTransferFromMainMemory), kTagResourceReady + resource, 0};
}

TransferRequest Stream(uint32_t flagAddress)
{
    return {0x2000, 0, StreamTransferWord2(0, 1, false, kTransferFromIopMemory), kTagClearByte + flagAddress, 0};
}
} // namespace

TEST(TransferRings, StreamRequestsAreTakenFirstAndEachRingInOrder)
{
    auto rings = std::make_unique<TransferRings>();
    // The kinds are added alternately, so the expected order cannot come from the order of arrival
    // alone.
    ASSERT_TRUE(rings->Add(Sample(1)));
    ASSERT_TRUE(rings->Add(Stream(0x100)));
    ASSERT_TRUE(rings->Add(Sample(2)));
    ASSERT_TRUE(rings->Add(Stream(0x200)));
    std::vector<uint32_t> tags;
    // Take returns null once neither ring has a request waiting, which ends the loop.
    while (TransferRequest* request = rings->Take())
    {
        EXPECT_NE(request->control & kTransferBusy, 0u);
        tags.push_back(request->tag);
        TransferRings::Release(request);
    }
    EXPECT_EQ(tags, (std::vector<uint32_t>{kTagClearByte + 0x100, kTagClearByte + 0x200, kTagResourceReady + 1,
                                           kTagResourceReady + 2}));
    EXPECT_TRUE(rings->IsEmpty());
}

TEST(TransferRings, ARingHoldsAtMost255AndASlotStillInThePipelineIsNotReused)
{
    auto rings = std::make_unique<TransferRings>();
    for (uint32_t i = 0; i < 255; ++i)
    {
        ASSERT_TRUE(rings->Add(Sample(i + 1)));
    }
    EXPECT_FALSE(rings->Add(Sample(300))) << "255 waiting";
    EXPECT_TRUE(rings->Add(Stream(0x10))) << "the other ring has room";
    ASSERT_NE(rings->Take(), nullptr); // the stream
    TransferRequest* first = rings->Take();
    TransferRequest* second = rings->Take();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->tag, kTagResourceReady + 1);
    EXPECT_TRUE(rings->Add(Sample(300))) << "the last free slot";
    // The write index has come round to the first slot, which the pipeline still holds.
    EXPECT_FALSE(rings->Add(Sample(301)));
    TransferRings::Release(first);
    EXPECT_TRUE(rings->Add(Sample(301)));
    TransferRings::Release(second);
}

TEST(TransferRings, ACancelledRequestIsNeverTakenAndOneTakenIsMarked)
{
    auto rings = std::make_unique<TransferRings>();
    ASSERT_TRUE(rings->Add(Sample(1)));
    ASSERT_TRUE(rings->Add(Sample(2)));
    ASSERT_TRUE(rings->Add(Sample(3)));
    TransferRequest* first = rings->Take();
    ASSERT_NE(first, nullptr);
    rings->Cancel(kTagResourceReady + 1);
    // This request still waits in the ring, unlike the first, so cancelling it shows only in what
    // Take returns next.
    rings->Cancel(kTagResourceReady + 2);
    EXPECT_EQ(first->cancelled, 1u) << "the pipeline has it: marked";
    EXPECT_EQ(first->tag & kTagKindMask, 0u) << "and it sends no completion";
    EXPECT_NE(first->control & kTransferBusy, 0u) << "its slot stays taken until the thread lets it go";
    TransferRequest* next = rings->Take();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->tag, kTagResourceReady + 3) << "the waiting one was skipped";
    EXPECT_EQ(rings->Take(), nullptr);

    // A stream tag looks only in the stream ring, and a tag of another ring changes nothing.
    ASSERT_TRUE(rings->Add(Stream(0x40)));
    // The number 0x40 matches the stream's but the kind does not, so the request must still come
    // out of Take.
    rings->Cancel(kTagResourceReady + 0x40);
    TransferRequest* stream = rings->Take();
    ASSERT_NE(stream, nullptr);
    rings->Cancel(kTagClearByte + 0x40);
    EXPECT_EQ(stream->cancelled, 1u);
}
