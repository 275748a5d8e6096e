/*
 * Writes a health report to bytes and reads it back, then checks that reports of a wrong size or
 * with values that are not finite are refused.
 */
#include "online/play/ActorHealthReport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

TEST(ActorHealthReport, SixteenBytesRoundTripAndShortOrNonFiniteReportsAreRefused)
{
    ActorHealthReport sent;
    sent.mActor = 7;
    sent.mDynamicHealth = 5.0f;
    sent.mStaticHealth = 20.0f;
    sent.mAttacker = -1;
    uint8_t bytes[ActorHealthReport::kBytes];
    sent.Write(bytes);
    ActorHealthReport read;
    ASSERT_TRUE(read.Read(bytes, ActorHealthReport::kBytes));
    EXPECT_EQ(read.mActor, 7);
    EXPECT_EQ(read.mDynamicHealth, 5.0f);
    EXPECT_EQ(read.mStaticHealth, 20.0f);
    EXPECT_EQ(read.mAttacker, -1);

    const float nan = std::nanf("");
    const float infinity = INFINITY;
    const struct
    {
        const char* mName;
        int mSize;
        // Where the bad value is written over the valid bytes: the dynamic health lies at 4, the
        // static health at 8. Without a value only the size is wrong.
        int mOffset;
        const float* mValue;
    } cases[] = {
        {"fifteen bytes", 15, 0, nullptr},
        {"no bytes", 0, 0, nullptr},
        {"a dynamic health that is not a number", 16, 4, &nan},
        {"an infinite static health", 16, 8, &infinity},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        uint8_t bad[ActorHealthReport::kBytes];
        std::memcpy(bad, bytes, sizeof bad);
        if (c.mValue != nullptr)
        {
            std::memcpy(bad + c.mOffset, c.mValue, 4);
        }
        // A refused Read must leave the record as constructed, with its actor still -1.
        ActorHealthReport untouched;
        EXPECT_FALSE(untouched.Read(bad, c.mSize));
        EXPECT_EQ(untouched.mActor, -1);
    }
}
