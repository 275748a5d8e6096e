#include "level/triggers/ScriptCallFunction.h"

#include "core/script/CoreScript.h"
#include "tests/level/LevelObjectFixture.h"
#include "tests/support/ScriptTestSupport.h"

namespace
{

// The game's level-script class as this folder finds it: by its registered name.
class DrovMarkScript : public CoreScript
{
    DROVMARK_DECLARE_CLASS(DrovMarkScript)
};
DROVMARK_DEFINE_CLASS(DrovMarkScript, CoreScript) {}

class ScriptCallFunctionTest : public LevelObjectFixture
{
protected:
    ScriptCallFunctionTest() { ClassRegistry::RegisterClass(&DrovMarkScript::StaticClassDescriptor); }

    DrovMarkScript* MakeScript(const char* name)
    {
        auto* script = Make<DrovMarkScript>(name);
        EXPECT_TRUE(LoadScriptSource(script->GetContext(), R"(
calls = ""
evil = "no"
function Opened() calls = calls .. "opened;" end
function get() return calls .. evil end
)"));
        return script;
    }
    static std::string Calls(DrovMarkScript* script)
    {
        const char* calls = nullptr;
        EXPECT_TRUE(script->GetContext().CallFunctionWithResult("get", 's', &calls));
        return calls != nullptr ? calls : "";
    }
    ScriptCallFunction* MakeCall(const char* script, const char* function, Trigger* input)
    {
        auto* call = Make<ScriptCallFunction>("Call");
        call->mScriptName = script;
        call->mFunctionName = function;
        call->mInputTriggers.Add(input);
        Init(call);
        return call;
    }
};

TEST_F(ScriptCallFunctionTest, BothEdgesOfAnInputCallTheFunction)
{
    DrovMarkScript* script = MakeScript("Mission");
    Trigger* input = MakeInput("Lever");
    ScriptCallFunction* call = MakeCall("Mission", "Opened", input);
    input->Fire(nullptr, Trigger::kLevelUp);
    input->Fire(nullptr, Trigger::kLevelDown);
    EXPECT_EQ(Calls(script), "opened;opened;no");
    EXPECT_EQ(call->GetUpdateDelay(), TriggeredFunction::kNeverDue);
    CheckpointStream stream;
    call->SaveState(stream);
    EXPECT_EQ(stream.GetSize(), 0);
}

TEST_F(ScriptCallFunctionTest, AMissingScriptDoesNothingAndTheNameIsNeverRunAsCode)
{
    DrovMarkScript* script = MakeScript("Mission");
    Trigger* input = MakeInput("Lever");
    MakeCall("Elsewhere", "Opened", input);
    MakeCall("Mission", "evil = 'yes'", input);
    input->Fire(nullptr, Trigger::kLevelUp);
    // A name that would be code if evaluated sets nothing: it is only looked up.
    EXPECT_EQ(Calls(script), "no");
}

} // namespace
