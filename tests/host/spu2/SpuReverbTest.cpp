/*
 * Drives the reverb with a one-frame impulse and judges each effect type by what comes back. Most
 * tests configure a fresh SpuReverb, collect its output through Impulse, then either compare
 * energy between time windows, for the rooms, or check exact frames, for echo and delay. The
 * reverb holds its tail between calls to Process, so the order of Configure, Impulse and Clear on
 * one object matters, and the last test depends on it.
 */
#include "host/spu2/SpuReverb.h"

#include "host/iop/IopKernelApi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
struct Response
{
    std::vector<int32_t> mLeft;
    std::vector<int32_t> mRight;
};

// The reverb's answer to one frame of impulse (on the left, or on both sides), over frames, fed a slice at a time.
Response Impulse(SpuReverb& reverb, int frames, bool bothSides = true, int32_t level = 10000)
{
    Response response;
    response.mLeft.assign(size_t(frames), 0);
    response.mRight.assign(size_t(frames), 0);
    std::vector<int32_t> inLeft(size_t(frames), 0);
    std::vector<int32_t> inRight(size_t(frames), 0);
    inLeft[0] = level;
    inRight[0] = bothSides ? level : 0;
    // The slices must run in order because the tail carries from one to the next. The last may be
    // shorter: 1000 frames go in as 256, 256, 256 and 232.
    for (int at = 0; at < frames; at += 256)
    {
        int count = std::min(256, frames - at);
        reverb.Process(&inLeft[size_t(at)], &inRight[size_t(at)], &response.mLeft[size_t(at)],
                       &response.mRight[size_t(at)], count);
    }
    return response;
}

// Sum of squares, so positive and negative swings don't cancel. It is kept in double because a few
// dozen samples near 10000 would overflow 32 bits. A window running past the end is cut short.
double Energy(const std::vector<int32_t>& samples, size_t first, size_t count)
{
    double sum = 0;
    for (size_t i = first; i < first + count && i < samples.size(); ++i)
    {
        sum += double(samples[i]) * double(samples[i]);
    }
    return sum;
}

constexpr int kSecond = int(IOP_SPU_SAMPLE_RATE);
} // namespace

TEST(SpuReverb, OffGivesNothing)
{
    // Configure is not called, so this pins the state a new reverb starts in.
    SpuReverb reverb;
    Response response = Impulse(reverb, kSecond);
    EXPECT_EQ(Energy(response.mLeft, 0, response.mLeft.size()), 0);
    EXPECT_EQ(Energy(response.mRight, 0, response.mRight.size()), 0);
}

TEST(SpuReverb, EveryRoomTypeRingsAfterTheImpulseAndDiesAway)
{
    const int rooms[] = {IOP_SPU_EFFECT_ROOM, IOP_SPU_EFFECT_STUDIO_A, IOP_SPU_EFFECT_STUDIO_B, IOP_SPU_EFFECT_STUDIO_C,
                         IOP_SPU_EFFECT_HALL, IOP_SPU_EFFECT_SPACE,    IOP_SPU_EFFECT_PIPE};
    for (int mode : rooms)
    {
        SCOPED_TRACE(mode);
        SpuReverb reverb;
        reverb.Configure(mode, 0, 0);
        Response response = Impulse(reverb, 4 * kSecond);
        // Nothing comes straight through: the first echo needs the shortest line's length.
        EXPECT_EQ(response.mLeft[0], 0);
        double early = Energy(response.mLeft, 0, kSecond / 4);
        double late = Energy(response.mLeft, 3 * kSecond, kSecond);
        // The floor on the early energy keeps a silent room from passing; the tail must then fall
        // below a hundredth of it.
        EXPECT_GT(early, 1e6);
        EXPECT_LT(late, early / 100);
        // The two sides ring differently.
        EXPECT_NE(response.mLeft, response.mRight);
    }
}

TEST(SpuReverb, LargerRoomsRingLonger)
{
    auto tail = [](int mode)
    {
        SpuReverb reverb;
        reverb.Configure(mode, 0, 0);
        Response response = Impulse(reverb, kSecond / 5, true, 30000);
        // Dividing the second tenth of a second by the first compares decay alone, so a room that
        // is merely louder doesn't count as longer.
        return Energy(response.mLeft, kSecond / 10, kSecond / 10) / Energy(response.mLeft, 0, kSecond / 10);
    };
    EXPECT_LT(tail(IOP_SPU_EFFECT_STUDIO_A), tail(IOP_SPU_EFFECT_ROOM));
    EXPECT_LT(tail(IOP_SPU_EFFECT_ROOM), tail(IOP_SPU_EFFECT_HALL));
    EXPECT_LT(tail(IOP_SPU_EFFECT_HALL), tail(IOP_SPU_EFFECT_SPACE));
}

TEST(SpuReverb, EchoRepeatsAfterItsDelayWithItsFeedback)
{
    struct Case
    {
        int mDelay;
        int mFeedback;
    };
    const Case cases[] = {{0, 0}, {15, 0}, {15, 64}, {127, 96}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "delay " << c.mDelay << " feedback " << c.mFeedback);
        SpuReverb reverb;
        reverb.Configure(IOP_SPU_EFFECT_ECHO, c.mDelay, c.mFeedback);
        // The delay counts in 128ths of a second, starting from one: 0 gives 1/128 s, 15 gives 1/8
        // s and 127 a full second.
        size_t length = size_t(c.mDelay + 1) * kSecond / 128;
        // The extra frame makes the third echo, at index 3 * length, the last one checked.
        Response response = Impulse(reverb, int(3 * length + 1));
        for (size_t i = 0; i < response.mLeft.size(); ++i)
        {
            int32_t expected = 0;
            if (i == length)
            {
                expected = 10000;
            }
            else if (i == 2 * length)
            {
                expected = 10000 * c.mFeedback / 128;
            }
            else if (i == 3 * length)
            {
                // Each repeat is scaled by feedback / 128 again: with 96 the echoes are 10000,
                // 7500 and 5625. With 0 only the first is heard.
                expected = 10000 * c.mFeedback / 128 * c.mFeedback / 128;
            }
            ASSERT_NEAR(response.mLeft[i], expected, 1) << i;
            ASSERT_EQ(response.mRight[i], response.mLeft[i]) << i;
        }
    }
}

// With the impulse on the left only, each repeat changes sides and feedback 64 halves it: left
// 10000, right 5000, left 2500.
TEST(SpuReverb, DelayCrossesEachSideIntoTheOther)
{
    SpuReverb reverb;
    reverb.Configure(IOP_SPU_EFFECT_DELAY, 3, 64);
    size_t length = 4 * kSecond / 128;
    Response response = Impulse(reverb, int(3 * length + 1), false);
    EXPECT_EQ(response.mLeft[length], 10000);
    EXPECT_EQ(response.mRight[length], 0);
    EXPECT_EQ(response.mRight[2 * length], 5000);
    EXPECT_EQ(response.mLeft[2 * length], 0);
    EXPECT_EQ(response.mLeft[3 * length], 2500);
}

TEST(SpuReverb, TheSameTypeKeepsItsTailAndANewTypeOrClearStartsFromSilence)
{
    // The input is silent, so any output must come from the stored tail. Asking also moves the
    // reverb on by 2048 frames.
    auto ringing = [](SpuReverb& reverb)
    {
        std::vector<int32_t> silence(2048, 0);
        std::vector<int32_t> left(2048, 0);
        std::vector<int32_t> right(2048, 0);
        reverb.Process(silence.data(), silence.data(), left.data(), right.data(), 2048);
        return Energy(left, 0, left.size()) > 0;
    };
    SpuReverb reverb;
    reverb.Configure(IOP_SPU_EFFECT_HALL, 0, 0);
    Impulse(reverb, 1000);
    reverb.Configure(IOP_SPU_EFFECT_HALL, 10, 20);
    EXPECT_TRUE(ringing(reverb));
    reverb.Configure(IOP_SPU_EFFECT_ROOM, 0, 0);
    EXPECT_FALSE(ringing(reverb));
    // Fills the lines again; the reverb was just found silent, so without this the check after
    // Clear would prove nothing.
    Impulse(reverb, 1000);
    reverb.Clear();
    EXPECT_FALSE(ringing(reverb));
}
