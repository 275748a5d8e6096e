#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"

#include <cstdint>

class AIAgent;

// One of the AI manager's two agent lists (individuals, squads) with its two cycles: the think cycle and the body
// cycle, each a clock (the cycle's start time) and a cursor (the next agent to run). A cycle spreads its agents
// evenly over its period: the agent at index i runs once i x period / n of the cycle has passed, each with the cycle's
// start time as its slice. A late step catches up, but never makes more calls in one step than there are agents.
//
// Adding inserts at the front and moves both cursors on, so the agents already run are not run again and the new one
// first runs in the next cycle; removing moves back each cursor past the gap, so nobody skips a turn. The list holds
// a counted reference to each agent. Agents are added and removed between steps, not from inside a cycle. Main
// thread only.
class AITimeSlicedList
{
public:
    AITimeSlicedList() = default;
    AITimeSlicedList(const AITimeSlicedList&) = delete;
    AITimeSlicedList& operator=(const AITimeSlicedList&) = delete;
    ~AITimeSlicedList();

    void Add(AIAgent* agent);
    // False when the agent is not listed.
    bool Remove(AIAgent* agent);
    void Clear();

    // Both clocks to the time, both cursors to 0.
    void ResetClocks(float time);
    // One step of the think cycle (AIAgent::Update) or of the body cycle (AIAgent::UpdateBody): the number of agents
    // run.
    int32_t RunThinkCycle(float now, float period) { return RunCycle(mThinkClock, mThinkCursor, true, now, period); }
    int32_t RunBodyCycle(float now, float period) { return RunCycle(mBodyClock, mBodyCursor, false, now, period); }

    int32_t GetCount() const { return mAgents.GetCount(); }
    AIAgent* operator[](int32_t index) const { return mAgents[index].Get(); }
    int32_t IndexOf(const AIAgent* agent) const;

    float GetThinkClock() const { return mThinkClock; }
    int32_t GetThinkCursor() const { return mThinkCursor; }
    float GetBodyClock() const { return mBodyClock; }
    int32_t GetBodyCursor() const { return mBodyCursor; }

private:
    int32_t RunCycle(float& clock, int32_t& cursor, bool think, float now, float period);

    Array<Counted<AIAgent>> mAgents;
    float mThinkClock = 0.0f;
    int32_t mThinkCursor = 0;
    float mBodyClock = 0.0f;
    int32_t mBodyCursor = 0;
};
