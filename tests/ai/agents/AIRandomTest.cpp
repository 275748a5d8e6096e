#include "ai/agents/AIRandom.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// From level start the draws are fixed: the first is 0.0, as each form reads the state before its step.
TEST(AIRandom, DrawsTheFixedSequenceFromLevelStart)
{
    AIRandom random;
    const float expected[] = {0.0f, 0.2360679f, 0.2785668f, 0.8195337f};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(random.Float("test"), expected[i], 1e-7f);
        if (i == 2)
        {
            EXPECT_EQ(random.GetState(), 0xD1CCF6E9u);
        }
    }
}

// Each form costs exactly one step and is computed from the old state.
TEST(AIRandom, EveryFormIsOneStepOfTheOldState)
{
    const uint32_t state = 0xC3A51F27u;
    const uint32_t next = state * 1664525u + 1013904223u;
    struct Case
    {
        const char* mName;
        uint32_t (*mDraw)(AIRandom&);
        uint32_t mExpected;
    };
    const Case cases[] = {
        {"Raw", [](AIRandom& r) { return r.Raw("t"); }, state},
        {"TopBit", [](AIRandom& r) { return r.TopBit("t"); }, state >> 31},
        {"Top8Mod10", [](AIRandom& r) { return r.Top8Mod10("t"); }, (state >> 24) % 10u},
        {"Below 7", [](AIRandom& r) { return static_cast<uint32_t>(r.Below("t", 7)); }, (state >> 16) % 7u},
        {"Below 0", [](AIRandom& r) { return static_cast<uint32_t>(r.Below("t", 0)); }, 0u},
        {"Below -3", [](AIRandom& r) { return static_cast<uint32_t>(r.Below("t", -3)); }, 0u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        AIRandom random;
        random.SetState(state);
        EXPECT_EQ(c.mDraw(random), c.mExpected);
        EXPECT_EQ(random.GetState(), next);
    }
}

// The hook sees each draw's site and old state, and changes nothing of the sequence.
TEST(AIRandom, TheDrawHookLogsSitesAndOldStates)
{
    std::vector<std::pair<std::string, uint32_t>> log;
    AIRandom::SetDrawHook(
        [](void* context, const char* site, uint32_t old)
        { static_cast<std::vector<std::pair<std::string, uint32_t>>*>(context)->emplace_back(site, old); },
        &log);
    AIRandom random;
    (void)random.Float("scan.glance");
    (void)random.TopBit("sweep.sign");
    AIRandom::SetDrawHook(nullptr, nullptr);
    (void)random.Float("unlogged");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], std::make_pair(std::string("scan.glance"), 0u));
    EXPECT_EQ(log[1], std::make_pair(std::string("sweep.sign"), 0x3C6EF35Fu));
    EXPECT_EQ(random.GetState(), 0xD1CCF6E9u);
}
