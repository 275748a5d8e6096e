/*
 * Builds raw reply buffers and checks how a reply is decoded: its counters, its two event lists,
 * the order in which Apply hands the events out and where each list ends.
 */
#include "sound/SoundReply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SoundProtocol;

namespace
{
struct ReplyBytes
{
    // Filled with a nonzero byte, so whatever a test does not write reads as garbage and not as an
    // empty event.
    std::vector<uint8_t> mBytes = std::vector<uint8_t>(kReplyBytes, 0xcd);

    // Events lie 8 bytes apart: index 2 starts 16 bytes into its list.
    void Resource(uint32_t index, Event event) { event.Write(mBytes.data() + kReplyResourceEvents + index * 8); }
    void Instance(uint32_t index, Event event) { event.Write(mBytes.data() + kReplyInstanceEvents + index * 8); }
};

// Both callbacks append to one string, so it shows the order across the two lists; "i9:1 " is an
// instance event for handle 9 of type 1.
std::string Visit(SoundReply& reply)
{
    std::string order;
    reply.Apply([&](const Event& e) { order += "i" + std::to_string(e.handle) + ":" + std::to_string(e.type) + " "; },
                [&](const Event& e) { order += "r" + std::to_string(e.handle) + ":" + std::to_string(e.type) + " "; });
    return order;
}
} // namespace

TEST(SoundReply, InstanceEventsAreAppliedBeforeResourceEventsAndOnlyOnce)
{
    ReplyBytes r;
    Put16(r.mBytes.data(), kReplyFreeVoicesCore0, 24);
    Put16(r.mBytes.data(), kReplyFreeVoicesCore1, 23);
    Put32(r.mBytes.data(), kReplyLargestFreeSound, 2027376);
    Put32(r.mBytes.data(), kReplyTotalFreeIop, 12345);
    r.Resource(0, {3, kResourceFlags, kResourceReady});
    r.Resource(1, {4, kResourceMemory, 64});
    // An empty event ends the list; without it the filler bytes behind would be taken for events.
    r.Resource(2, {});
    r.Instance(0, {9, kInstanceStopped, 3});
    r.Instance(1, {});
    SoundReply reply(r.mBytes.data());
    EXPECT_EQ(reply.GetFreeVoicesCore0(), 24);
    EXPECT_EQ(reply.GetFreeVoicesCore1(), 23);
    EXPECT_EQ(reply.GetLargestFreeSound(), 2027376u);
    EXPECT_EQ(reply.GetTotalFreeIop(), 12345u);
    EXPECT_EQ(Visit(reply), "i9:1 r3:1 r4:32768 ");
    EXPECT_EQ(Visit(reply), "") << "a reply is applied once";
}

TEST(SoundReply, FullListsEndAtTheirCountWithoutTerminator)
{
    ReplyBytes r;
    for (uint32_t i = 0; i < kResourceEventCapacity; ++i)
    {
        // Handles start at 1, so no entry can look like the empty event that would end the list
        // early.
        r.Resource(i, {uint16_t(i + 1), kResourceMemory, i});
    }
    for (uint32_t i = 0; i < kInstanceEventCapacity; ++i)
    {
        r.Instance(i, {uint16_t(i + 1), kInstancePosition, i});
    }
    SoundReply reply(r.mBytes.data());
    EXPECT_EQ(reply.CountResourceEvents(), kResourceEventCapacity);
    EXPECT_EQ(reply.CountInstanceEvents(), kInstanceEventCapacity);
    uint32_t instances = 0;
    uint32_t resources = 0;
    reply.Apply([&](const Event&) { ++instances; }, [&](const Event&) { ++resources; });
    EXPECT_EQ(instances, kInstanceEventCapacity);
    EXPECT_EQ(resources, kResourceEventCapacity);
}
