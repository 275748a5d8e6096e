/*
 * Lets a test script what goals and steps answer and read back, in call order, what the AI did
 * with them. Goals and steps write through the agent they are handed, so their lines interleave
 * with the agent's own in one trace; the recording manager adds script events to the trace it was
 * given. The level database swaps itself into the global context for its lifetime and puts the
 * former context back at the end.
 */
#include "tests/ai/AITestAgents.h"

#include "ai/AILibrary.h"
#include "ai/agents/AITimeSlice.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"

#include <cstdio>

DROVMARK_DEFINE_CLASS(ScriptedAgent, AIAgent) {}
DROVMARK_DEFINE_CLASS(ScriptedGoal, AIGoal) {}
DROVMARK_DEFINE_CLASS(ScriptedAction, AIAction) {}

std::string AITraceTime(float time)
{
    char text[32];
    // Four decimals hide drift in the last bits: 5.9999986 prints as 6.0000.
    std::snprintf(text, sizeof(text), "%.4f", static_cast<double>(time));
    return text;
}

namespace
{

ScriptedAgent& Scripted(AIAgent& agent)
{
    // Unchecked, so scripted goals and steps may only run under a ScriptedAgent.
    return static_cast<ScriptedAgent&>(agent);
}

} // namespace

void ScriptedAgent::Update(const AITimeSlice& slice)
{
    ++mThinks;
    mLastThinkTime = slice.mTime;
    // Written before the base update, so the think line stands above the lines of the goals and
    // steps which that update runs.
    Log(std::string("think ") + mName.GetText() + " " + AITraceTime(slice.mTime));
    AIAgent::Update(slice);
}

void ScriptedAgent::UpdateBody(const AITimeSlice& slice)
{
    (void)slice;
    // Counted without a trace line, which keeps body updates out of the compared traces.
    ++mBodyUpdates;
}

void ScriptedAgent::ForgetObject(const AIObjectRef& object)
{
    (void)object;
    Log(std::string("forget-object ") + mName.GetText());
}

void ScriptedAgent::OnAgentRemoved(AIAgent* agent)
{
    Log(std::string("agent-removed ") + mName.GetText() + " " + agent->GetName().GetText());
}

void ScriptedAgent::ForgetEntity(Entity* entity)
{
    (void)entity;
    Log(std::string("forget-entity ") + mName.GetText());
}

void ScriptedAgent::OnIndividualDisabled(const AIObjectRef& object)
{
    (void)object;
    Log(std::string("disabled ") + mName.GetText());
}

void ScriptedGoal::Evaluate(AIAgent& agent, const AITimeSlice& slice)
{
    (void)agent;
    (void)slice;
    // Copied at each evaluation, so a priority the test changes takes effect at the next one and
    // not before.
    mPriority = mScripted;
}

void ScriptedGoal::Activate(AIAgent& agent, float time)
{
    // The hooks log first and then call the base, so the line precedes whatever the base call
    // causes to be logged.
    Scripted(agent).Log("activate " + mLabel);
    AIGoal::Activate(agent, time);
}

void ScriptedGoal::Deactivate(AIAgent& agent, float time)
{
    Scripted(agent).Log("deactivate " + mLabel);
    AIGoal::Deactivate(agent, time);
}

void ScriptedGoal::OnPlanSucceeded(AIAgent& agent, float time)
{
    Scripted(agent).Log("succeeded " + mLabel);
    AIGoal::OnPlanSucceeded(agent, time);
}

void ScriptedGoal::OnPlanFailed(AIAgent& agent, float time)
{
    Scripted(agent).Log("failed " + mLabel);
    AIGoal::OnPlanFailed(agent, time);
}

namespace
{

// Takes each scripted status once, then falls back for good: an update queue of kRunning, kDone
// answers those two and after them the caller's default.
int32_t Next(std::deque<int32_t>& statuses, int32_t otherwise)
{
    if (statuses.empty())
    {
        return otherwise;
    }
    const int32_t status = statuses.front();
    statuses.pop_front();
    return status;
}

} // namespace

int32_t ScriptedAction::Init(AIAgent& agent, float time)
{
    (void)time;
    // An unscripted step starts at once, since an empty queue answers kDone.
    const int32_t status = Next(mInit, kDone);
    Scripted(agent).Log("init " + mLabel + "=" + std::to_string(status));
    return status;
}

int32_t ScriptedAction::Update(AIAgent& agent, const AITimeSlice& slice)
{
    (void)slice;
    // An unscripted step keeps running: it ends through its own status only if the test queues
    // one.
    const int32_t status = Next(mUpdate, kRunning);
    Scripted(agent).Log("update " + mLabel + "=" + std::to_string(status));
    return status;
}

void ScriptedAction::OnAbort(AIAgent& agent, float time)
{
    (void)time;
    Scripted(agent).Log("abort " + mLabel);
}

void ScriptedAction::OnFinish(AIAgent& agent, float time)
{
    (void)time;
    Scripted(agent).Log("finish " + mLabel);
}

DROVMARK_DEFINE_CLASS(RecordingAIManagerBase, AIManager) {}

AIObjectRef RecordingAIManagerBase::GetObjectRefByName(const String& name)
{
    (void)name;
    // An empty reference whatever the name, so lookups by name find no object in these tests.
    return AIObjectRef();
}

AIObjectRef RecordingAIManagerBase::GetObjectRefOf(CoreObject* object)
{
    (void)object;
    return AIObjectRef();
}

void RecordingAIManagerBase::SendScriptEvent(AIAgent* agent, const String& event)
{
    if (mTrace != nullptr)
    {
        mTrace->push_back(std::string("event ") + event.GetText() + " " +
                          (agent != nullptr ? agent->GetName().GetText() : "none"));
    }
}

// The context is copied in the initializer, before the body replaces its database.
AILevelDatabase::AILevelDatabase() : mSaved(gGlobalContext)
{
    // Classes are registered before the database is made, so that Make can create objects of them.
    RegisterAI();
    mDatabase = ClassRegistry::CreateObjectDatabase();
    gGlobalContext.mDatabase = mDatabase;
}

AILevelDatabase::~AILevelDatabase()
{
    // The database goes while the global context still points to it, so code run by the deletion
    // can still reach it there; the saved context returns only afterwards.
    delete mDatabase;
    gGlobalContext.mDatabase = nullptr;
    gGlobalContext.Assign(mSaved);
}

void AILevelDatabase::StartLevel(AIManager& manager)
{
    // Sent as the level start sends it, so that a subclass's own handler runs.
    MsgInit message(nullptr, mDatabase);
    (void)manager.SendMessage(message);
}
