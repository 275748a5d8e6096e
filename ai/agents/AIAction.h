#pragma once

#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"

#include <cstdint>

class AIAgent;
struct AITimeSlice;

// One step of a goal's plan (AIPlan): pick a position, move there, aim, fire. An action belongs to exactly one plan of
// one agent and keeps its own state between thinks; Init must set that state afresh, as the same object runs again
// each time its plan restarts. Init and Update answer a step status (kRunning, kDone, kFailed, kRestart); the plan
// runner calls OnFinish after kDone and OnAbort after kFailed, or when the goal is switched or restarted while the step
// runs, never for a step that was not started or already ended. Main thread only.
class AIAction : public CoreObject
{
    DROVMARK_DECLARE_CLASS(AIAction)

public:
    static constexpr int32_t kRunning = 0;
    static constexpr int32_t kDone = 1;
    static constexpr int32_t kFailed = 2;
    static constexpr int32_t kRestart = 3;

    virtual int32_t Init(AIAgent& agent, float time) = 0;
    virtual int32_t Update(AIAgent& agent, const AITimeSlice& slice) = 0;
    virtual void OnAbort(AIAgent& agent, float time);
    virtual void OnFinish(AIAgent& agent, float time);
};
