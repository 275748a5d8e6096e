/*
 * Runs four small Lua functions against a live manager and agent, which are published to the
 * script as globals. Each function answers with a boolean, so the loop can treat them alike. What
 * the script cannot report itself, such as queued commands and leftover danger areas, is checked
 * afterwards on the same C++ objects.
 */
#include "ai/agents/AIManager.h"

#include "ai/agents/AIDirectableAgent.h"
#include "base/containers/Counted.h"
#include "core/script/CoreScript.h"
#include "entity/services/AIDangerArea.h"
#include "tests/ai/AITestAgents.h"
#include "tests/support/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

class ScriptedSergeant : public StubDirectableAgent
{
public:
    ScriptedSergeant() : StubDirectableAgent("Sergeant") {}
};

} // namespace

// A mission script reaches the manager's and the agents' methods through the script binding: lookups by exact
// name, danger areas made and handed back, and orders given in a prioritized sequence.
TEST(AIScriptMethods, MissionScriptsCallTheManagerAndTheAgents)
{
    AILevelDatabase level;
    Counted<RecordingAIManagerBase> manager(new RecordingAIManagerBase());
    level.StartLevel(*manager);
    Counted<ScriptedSergeant> sergeant(new ScriptedSergeant());
    manager->AddAgent(sergeant.Get());
    CoreScript script;
    ASSERT_TRUE(LoadScriptSource(script.GetContext(), R"(
function found() return gAIManager:FindIndividual("Sergeant") ~= nil end
function missing() return gAIManager:FindIndividual("sergeant") == nil and gAIManager:FindSquad("Sergeant") == nil end
function area()
    local blast = gAIManager:CreateDangerArea("Blast")
    if blast == nil then return false end
    gAIManager:RemoveDangerArea(blast)
    return true
end
function orders()
    sergeant:StartPrioritizedCommandSequence("FOLLOW ORDERS")
    sergeant:OrderDelay(2)
    sergeant:OrderReportToScript("Done")
    sergeant:EndCommandSequence()
    sergeant:SetStealth()
    return true
end)"));
    // Setting the globals after loading works because the chunk only defines functions; their
    // bodies look the names up when called.
    script.SetGlobalObject(String("gAIManager"), manager.Get());
    script.SetGlobalObject(String("sergeant"), sergeant.Get());
    for (const char* function : {"found", "missing", "area", "orders"})
    {
        SCOPED_TRACE(function);
        // Starts false for each function, so an earlier true cannot hide a call that delivers no
        // result.
        bool answer = false;
        EXPECT_TRUE(script.GetContext().CallFunctionWithResult(function, 'b', &answer))
            << script.GetContext().GetLastError().GetText();
        EXPECT_TRUE(answer);
    }
    EXPECT_TRUE(manager->GetDangerAreas().IsEmpty());
    // Only OrderDelay and OrderReportToScript queue a command, at indexes 0 and 1; opening and
    // ending the sequence and SetStealth add none.
    ASSERT_EQ(sergeant->GetCommands().GetCount(), 2);
    EXPECT_EQ(sergeant->GetCommands()[0].mPriority, 0.7f);
    EXPECT_EQ(sergeant->GetCommands()[1].mText, String("Done"));
    EXPECT_FALSE(sergeant->IsStealthEngageAllowed());
}
