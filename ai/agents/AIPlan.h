#pragma once

#include "ai/agents/AIAction.h"
#include "base/containers/Array.h"
#include "base/containers/Counted.h"

#include <cstdint>

class AIAgent;
struct AITimeSlice;

// A goal's steps, run one think at a time. A step that ends in Init hands over to the next step within the same think;
// one that ends in Update hands over at the next think; a step answering kRestart starts the plan again at its first
// step at the next think, with neither hook. An empty plan succeeds at once. The plan holds its actions; they are made
// when the goal is (AIBehaviourResource), so thinking allocates nothing.
struct AIPlan
{
    static constexpr int32_t kRunning = 0;
    static constexpr int32_t kSucceeded = 1;
    static constexpr int32_t kFailed = 2;

    Array<Counted<AIAction>> mSteps;
    // kRunning (or not started), kSucceeded or kFailed.
    int32_t mResult = kRunning;
    // The current step; -1 before the first start.
    int32_t mIndex = -1;
    // The current step's last status, or kDone: the current step is to be started.
    int32_t mStatus = AIAction::kDone;

    void Append(AIAction* action) { mSteps.Add(Counted<AIAction>(action)); }
    void Step(AIAgent& agent, const AITimeSlice& slice);
    void Reset();
    // Fails the plan; a step that is running gets OnAbort.
    void Abort(AIAgent& agent, float now);
};
