#pragma once

#include "weapons/triggers/Trigger.h"

// A trigger that passes its inputs' activity through the full state machine: every edge an input fires flips its one
// on/off state and asks for a look at the next update; the instigator is not kept. Between notifications it never
// looks. Its checkpoint record is the trigger's, then the state (1 byte). Registered as "DebugPassthroughTrigger".
// Main thread only.
class DebugPassthroughTrigger : public Trigger
{
    DROVMARK_DECLARE_CLASS(DebugPassthroughTrigger)

public:
    DebugPassthroughTrigger() = default;
    ~DebugPassthroughTrigger() override;

    void OnTriggered(Entity* instigator, Trigger* trigger, int flank) override;
    bool EvaluateInput() override { return mPassState; }
    void ScheduleNextCheck() override { mCheckTimer = kNeverDue; }
    void ScheduleForEntities(float& timer, const Array<Entity*>& entities) override;

    void SaveState(CheckpointStream& stream) override;
    void LoadState(CheckpointStream& stream) override;

    bool GetPassState() const { return mPassState; }

private:
    bool mPassState = false;
};
