#include "ai/agents/AITimeSlicedList.h"

#include "base/containers/Counted.h"
#include "tests/ai/AITestAgents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{

constexpr float kThinkPeriod = 0.2f;
constexpr float kStep = 1.0f / 30.0f;

struct SlicedListFixture : testing::Test
{
    ScriptedAgent* Add(const char* name)
    {
        auto* agent = new ScriptedAgent(name, &mTrace);
        mList.Add(agent);
        return agent;
    }
    // One step at the time, the names of the agents that thought.
    std::vector<std::string> Step(float now)
    {
        mTrace.clear();
        (void)mList.RunThinkCycle(now, kThinkPeriod);
        std::vector<std::string> names;
        for (const std::string& line : mTrace)
        {
            names.push_back(line.substr(6, line.find(' ', 6) - 6));
        }
        return names;
    }

    std::vector<std::string> mTrace;
    AITimeSlicedList mList;
};

using Names = std::vector<std::string>;

} // namespace

// Ten individuals stepped at 1/30 s for 2 s (the time accumulated in f32): each thinks exactly ten times, no step makes
// more than two calls, and all ten thinks of one cycle carry the same cycle start.
TEST_F(SlicedListFixture, TenIndividualsThinkOncePerPeriod)
{
    std::vector<ScriptedAgent*> agents;
    for (int i = 0; i < 10; ++i)
    {
        agents.push_back(Add(("a" + std::to_string(i)).c_str()));
    }
    mList.ResetClocks(0.0f);
    std::map<int, std::set<std::string>> timesOfCycle;
    std::map<std::string, int> thinksOf;
    float now = 0.0f;
    for (int step = 0; step < 60; ++step)
    {
        now += kStep;
        mTrace.clear();
        const int calls = mList.RunThinkCycle(now, kThinkPeriod);
        SCOPED_TRACE(testing::Message() << "step " << step << " at " << now);
        EXPECT_GE(calls, 1);
        EXPECT_LE(calls, 2);
        for (const std::string& line : mTrace)
        {
            const std::string name = line.substr(6, line.find(' ', 6) - 6);
            timesOfCycle[thinksOf[name]++].insert(line.substr(line.rfind(' ') + 1));
        }
    }
    for (ScriptedAgent* agent : agents)
    {
        EXPECT_EQ(agent->mThinks, 10) << agent->mName.GetText();
    }
    ASSERT_EQ(timesOfCycle.size(), 10u);
    for (const auto& [cycle, times] : timesOfCycle)
    {
        EXPECT_EQ(times.size(), 1u) << "cycle " << cycle;
    }
}

// An empty list keeps its clock at the last step's time; an agent added then first thinks a whole period later.
TEST_F(SlicedListFixture, AnEmptyListFollowsTheSteps)
{
    mList.ResetClocks(0.0f);
    EXPECT_EQ(mList.RunThinkCycle(3.0f, kThinkPeriod), 0);
    EXPECT_EQ(mList.GetThinkClock(), 3.0f);
    Add("a");
    EXPECT_EQ(Step(3.1f), Names{});
    EXPECT_EQ(Step(3.19f), Names{});
    EXPECT_EQ(Step(3.2f), Names{"a"});
}

// Agents added during a cycle are not run again in it, and the agent that was next still runs next.
TEST_F(SlicedListFixture, AnAgentAddedMidCycleWaitsForTheNextCycle)
{
    // List order c, b, a (each insert goes to the front).
    Add("a");
    Add("b");
    Add("c");
    mList.ResetClocks(0.0f);
    EXPECT_EQ(Step(0.0f), Names{"c"});
    Add("d");                        // d, c, b, a: the cursor moves on to b
    EXPECT_EQ(Step(0.07f), Names{}); // with four listed, b's turn is at 0.1
    EXPECT_EQ(Step(0.11f), Names{"b"});
    EXPECT_EQ(Step(0.16f), (Names{"a"}));
    EXPECT_EQ(Step(0.2f), (Names{"d"}));
}

// Removing an agent that already ran keeps the next agent's turn; removing one still to run drops only it.
TEST_F(SlicedListFixture, RemovingAnAgentSkipsNobody)
{
    ScriptedAgent* a = Add("a");
    Add("b");
    ScriptedAgent* c = Add("c");
    Add("d"); // d, c, b, a
    mList.ResetClocks(0.0f);
    EXPECT_EQ(Step(0.06f), (Names{"d", "c"}));
    EXPECT_TRUE(mList.Remove(c));
    EXPECT_EQ(Step(0.11f), (Names{"b"}));
    EXPECT_TRUE(mList.Remove(a));
    EXPECT_FALSE(mList.Remove(a));
    EXPECT_EQ(Step(0.2f), (Names{"d"}));
}

// After a long pause a step runs each agent at most once, and the cycle clock moves on by whole cycles only.
TEST_F(SlicedListFixture, ALatePauseRunsAtMostOneCallPerAgent)
{
    for (const char* name : {"a", "b", "c", "d", "e"})
    {
        Add(name);
    }
    mList.ResetClocks(0.0f);
    EXPECT_EQ(Step(0.05f).size(), 2u);
    EXPECT_EQ(Step(5.05f).size(), 5u);
    // The cycle of 0.0 ended with the first three; the next two ran in the cycle of 0.2.
    EXPECT_EQ(mList.GetThinkClock(), 0.2f);
    EXPECT_EQ(mList.GetThinkCursor(), 2);
    EXPECT_EQ(Step(5.0667f).size(), 5u);
}

// A time that is not a number runs nothing and leaves the cycle as it was.
TEST_F(SlicedListFixture, ANaNTimeRunsNothing)
{
    Add("a");
    mList.ResetClocks(1.0f);
    EXPECT_EQ(mList.RunThinkCycle(std::numeric_limits<float>::quiet_NaN(), kThinkPeriod), 0);
    EXPECT_EQ(mList.GetThinkClock(), 1.0f);
    EXPECT_EQ(mList.RunThinkCycle(std::numeric_limits<float>::infinity(), kThinkPeriod), 1);
}

// Random adds, removes and steps of random length: no agent thinks twice in one cycle, a listed agent misses no
// cycle between its first and last think, no step makes more calls than there are agents, and an agent listed through
// two whole cycles has thought in the latest finished one.
TEST_F(SlicedListFixture, RandomOperationsKeepEveryCycle)
{
    std::mt19937 generator(75);
    for (int run = 0; run < 40; ++run)
    {
        SCOPED_TRACE(testing::Message() << "run " << run);
        AITimeSlicedList list;
        std::vector<Counted<ScriptedAgent>> listed;
        // The think clock when each agent was added: it first runs in a later cycle.
        std::map<ScriptedAgent*, float> addedAt;
        std::map<ScriptedAgent*, std::vector<float>> thinks;
        std::vector<Counted<ScriptedAgent>> everyAgent;
        std::set<float> cycles;
        float now = 0.0f;
        list.ResetClocks(now);
        for (int op = 0; op < 300; ++op)
        {
            const int kind = std::uniform_int_distribution<int>(0, 9)(generator);
            if (kind == 0 || (kind == 1 && listed.size() < 3))
            {
                Counted<ScriptedAgent> agent(new ScriptedAgent("x", nullptr));
                list.Add(agent.Get());
                listed.push_back(agent);
                everyAgent.push_back(agent);
                addedAt[agent.Get()] = list.GetThinkClock();
            }
            else if (kind == 1 && !listed.empty())
            {
                const size_t index = std::uniform_int_distribution<size_t>(0, listed.size() - 1)(generator);
                EXPECT_TRUE(list.Remove(listed[index].Get()));
                listed.erase(listed.begin() + static_cast<long>(index));
            }
            else
            {
                now += kind == 9 ? 0.7f : std::uniform_real_distribution<float>(0.005f, 0.06f)(generator);
                std::vector<float> before;
                for (const Counted<ScriptedAgent>& agent : listed)
                {
                    before.push_back(static_cast<float>(agent->mThinks));
                }
                const int calls = list.RunThinkCycle(now, kThinkPeriod);
                EXPECT_LE(calls, static_cast<int>(listed.size()));
                int counted = 0;
                for (size_t i = 0; i < listed.size(); ++i)
                {
                    ScriptedAgent* agent = listed[i].Get();
                    const int fresh = agent->mThinks - static_cast<int>(before[i]);
                    EXPECT_LE(fresh, 1);
                    counted += fresh;
                    if (fresh == 1)
                    {
                        thinks[agent].push_back(agent->mLastThinkTime);
                        cycles.insert(agent->mLastThinkTime);
                    }
                }
                EXPECT_EQ(counted, calls);
            }
        }
        const std::vector<float> order(cycles.begin(), cycles.end());
        for (const auto& [agent, times] : thinks)
        {
            EXPECT_GT(times.front(), addedAt[agent]);
            for (size_t i = 1; i < times.size(); ++i)
            {
                const auto previous = std::find(order.begin(), order.end(), times[i - 1]);
                ASSERT_NE(previous + 1, order.end());
                EXPECT_EQ(*(previous + 1), times[i]) << "a cycle skipped or run twice";
            }
        }
        // A cycle ends before the next starts: an agent listed through the last two whole cycles ran in the
        // second-to-last.
        for (const Counted<ScriptedAgent>& agent : listed)
        {
            if (order.size() >= 3 && addedAt[agent.Get()] < order[order.size() - 3])
            {
                EXPECT_GE(agent->mLastThinkTime, order[order.size() - 2]);
            }
        }
    }
}
