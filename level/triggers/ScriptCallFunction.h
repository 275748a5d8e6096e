#pragma once

#include "base/containers/String.h"
#include "weapons/triggers/TriggeredFunction.h"

// A triggered function that calls a named global function of a named level script, without arguments or result, on
// every edge of its input triggers. The script is the level's "DrovMarkScript" object of that name; the function is
// looked up by name in the script's globals and never read as code. A script that is not there does nothing; a
// function the script lacks is the binding's to report. It keeps no checkpoint state. Registered as
// "ScriptCallFunction". Main thread only.
class ScriptCallFunction : public TriggeredFunction
{
    DROVMARK_DECLARE_CLASS(ScriptCallFunction)

public:
    ScriptCallFunction() = default;
    ~ScriptCallFunction() override;

    void OnTriggered(Entity* instigator, Trigger* trigger, int flank) override;
    float GetUpdateDelay() override { return kNeverDue; }
    void SaveState(CheckpointStream&) override {}
    void LoadState(CheckpointStream&) override {}

    String mScriptName;
    String mFunctionName;
};
