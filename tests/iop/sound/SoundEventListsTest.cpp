/*
 * Drives the two lists of pending sound events, one for resources and one for instances, and
 * checks what they hold after each sequence of calls. Events are turned into text in list order,
 * so a comparison covers position as well as content. The tests cover merging and removal,
 * behaviour at full capacity, and the copy into a reply, which also empties the lists.
 */
#include "iop/sound/SoundEventLists.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace SoundProtocol;

namespace
{
// Written as handle:type=value, so a flags event of resource 3 with value 4 reads "3:1=4".
std::string Text(const Event& e)
{
    return std::to_string(e.handle) + ":" + std::to_string(e.type) + "=" + std::to_string(e.value);
}

// An empty list gives an empty string, which is how a case states that the other list stayed
// untouched.
std::string Resources(const SoundEventLists& lists)
{
    std::string text;
    for (uint32_t i = 0; i < lists.GetResourceCount(); ++i)
    {
        text += (i ? " " : "") + Text(lists.GetResourceEvent(i));
    }
    return text;
}

std::string Instances(const SoundEventLists& lists)
{
    std::string text;
    for (uint32_t i = 0; i < lists.GetInstanceCount(); ++i)
    {
        text += (i ? " " : "") + Text(lists.GetInstanceEvent(i));
    }
    return text;
}
} // namespace

TEST(SoundEventLists, EventsMergeAsTheProtocolSays)
{
    using Step = std::function<void(SoundEventLists&)>;
    struct Case
    {
        const char* mName;
        std::vector<Step> mSteps;
        // The number after the colon is the event type. Resources use 0 for released, 1 for flags
        // and 32768 for memory; instances use 1 for stopped, 4 for position, 8 for level and 16
        // for detached.
        const char* mResources;
        const char* mInstances;
    };
    // In the restart case the list holds 7 stopped, 8 position, 7 detached, 9 stopped, 7 level.
    // Removing the first record moves the level event into slot 0; removing the detached one moves
    // 9 into slot 2, which leaves "7:8=1 8:4=1 9:1=4". Removal therefore does not keep the order,
    // while a replacement keeps its slot: the new position of 7 stays in front of 8. For the
    // 16-bit cut, 0x12345 becomes 0x2345, which is 9029.
    const Case cases[] = {
        {"a flags event replaces a memory event of its resource",
         {[](auto& l) { l.ResourceMemory(3, 4096); }, [](auto& l) { l.ResourceFlags(3, kResourceReady); }},
         "3:1=4",
         ""},
        {"a later flags event replaces an earlier one",
         {[](auto& l) { l.ResourceFlags(3, kResourceReady); }, [](auto& l) { l.ResourceFlags(3, kResourceError); }},
         "3:1=8",
         ""},
        {"a release replaces flags, in place",
         {[](auto& l) { l.ResourceFlags(2, kResourceReady); }, [](auto& l) { l.ResourceFlags(3, kResourceReady); },
          [](auto& l) { l.ResourceReleased(2); }},
         "2:0=0 3:1=4",
         ""},
        {"flags are cut to 16 bits", {[](auto& l) { l.ResourceFlags(5, 0x12345); }}, "5:1=9029", ""},
        {"memory events are always appended",
         {[](auto& l) { l.ResourceMemory(3, 64); }, [](auto& l) { l.ResourceMemory(3, 0); }},
         "3:32768=64 3:32768=0",
         ""},
        {"a position replaces the instance's earlier position only",
         {[](auto& l) { l.InstancePosition(7, 28); }, [](auto& l) { l.InstancePosition(8, 1); },
          [](auto& l) { l.InstanceStopped(7, 3); }, [](auto& l) { l.InstancePosition(7, 56); }},
         "",
         "7:4=56 8:4=1 7:1=3"},
        {"stopped, level and detached events are appended",
         {[](auto& l) { l.InstanceStopped(7, 3); }, [](auto& l) { l.InstanceStopped(7, 3); },
          [](auto& l) { l.InstanceLevel(7, 200); }, [](auto& l) { l.InstanceDetached(7, 3); }},
         "",
         "7:1=3 7:1=3 7:8=200 7:16=3"},
        {"a restart removes stopped and detached events, the last record filling each hole",
         {[](auto& l) { l.InstanceStopped(7, 3); }, [](auto& l) { l.InstancePosition(8, 1); },
          [](auto& l) { l.InstanceDetached(7, 3); }, [](auto& l) { l.InstanceStopped(9, 4); },
          [](auto& l) { l.InstanceLevel(7, 1); }, [](auto& l) { l.RemovePendingStops(7); }},
         "",
         "7:8=1 8:4=1 9:1=4"},
        {"handle 0 is never queued",
         {[](auto& l) { l.ResourceFlags(0, 4); }, [](auto& l) { l.ResourceMemory(0, 4); },
          [](auto& l) { l.InstanceStopped(0, 1); }, [](auto& l) { l.InstancePosition(0, 1); },
          [](auto& l) { l.InstanceDetached(0, 1); }, [](auto& l) { l.InstanceLevel(0, 1); }},
         "",
         ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // Each case gets fresh lists, so no events carry over from the one before.
        auto lists = std::make_unique<SoundEventLists>();
        for (const Step& step : c.mSteps)
        {
            step(*lists);
        }
        EXPECT_EQ(Resources(*lists), c.mResources);
        EXPECT_EQ(Instances(*lists), c.mInstances);
    }
}

TEST(SoundEventLists, AFullListDropsNewEventsButStillMerges)
{
    auto lists = std::make_unique<SoundEventLists>();
    for (uint32_t i = 0; i < kResourceEventCapacity; ++i)
    {
        // The handles cycle through 1 to 2047 and skip 0, which would not be queued. Memory events
        // never merge, so each call takes a new slot even when a handle repeats.
        ASSERT_TRUE(lists->ResourceMemory(1 + i % 2047, i));
    }
    EXPECT_FALSE(lists->ResourceMemory(5, 1));
    EXPECT_TRUE(lists->ResourceFlags(5, kResourceReady)) << "resource 5 has an event to replace";
    for (uint32_t i = 0; i < kInstanceEventCapacity; ++i)
    {
        // Stops do not merge either, so repeating the handles 1 to 1023 still fills the list, and
        // no position event is among them.
        ASSERT_TRUE(lists->InstanceStopped(1 + i % 1023, 1));
    }
    EXPECT_FALSE(lists->InstanceStopped(3, 1));
    EXPECT_FALSE(lists->InstanceDetached(3, 1));
    EXPECT_FALSE(lists->InstanceLevel(3, 1));
    EXPECT_FALSE(lists->InstancePosition(3, 1)) << "no position event of 3 to replace";
    // The refused calls leave the count at the capacity.
    EXPECT_EQ(lists->GetInstanceCount(), kInstanceEventCapacity);
}

TEST(SoundEventLists, FillingTheReplyTerminatesListsWithRoomAndEmptiesThem)
{
    auto lists = std::make_unique<SoundEventLists>();
    // The reply starts as 0xee bytes, so a zero found later was written by Fill and was not there
    // before.
    std::vector<uint8_t> reply(kReplyBytes, 0xee);
    lists->ResourceFlags(4, kResourceReady);
    lists->InstanceStopped(2, 4);
    lists->Fill(reply.data());
    EXPECT_EQ(Text(Event::Read(&reply[kReplyResourceEvents])), "4:1=4");
    // A record takes 8 bytes, so the next one would start here. A zero handle ends the list, which
    // is unambiguous because handle 0 is never queued.
    EXPECT_EQ(Get16(reply.data(), kReplyResourceEvents + 8), 0);
    EXPECT_EQ(Text(Event::Read(&reply[kReplyInstanceEvents])), "2:1=4");
    EXPECT_EQ(Get16(reply.data(), kReplyInstanceEvents + 8), 0);
    EXPECT_EQ(lists->GetResourceCount(), 0u);
    EXPECT_EQ(lists->GetInstanceCount(), 0u);

    // Full lists fill their whole space and carry no terminator; nothing is written past the reply.
    for (uint32_t i = 0; i < kInstanceEventCapacity; ++i)
    {
        // Level events are appended even for the same instance, so each value gets its own record.
        lists->InstanceLevel(1, i);
    }
    lists->Fill(reply.data());
    // The resource list was emptied by the first fill, so its terminator now stands in the first
    // slot, over the old event of resource 4.
    EXPECT_EQ(Get16(reply.data(), kReplyResourceEvents), 0);
    // The instance list runs to the end of the reply and a record ends with its value, so the last
    // 4 bytes hold the last level queued, the capacity minus 1.
    EXPECT_EQ(Get32(reply.data(), kReplyBytes - 4), kInstanceEventCapacity - 1);
}
