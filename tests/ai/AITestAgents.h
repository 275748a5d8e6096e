#pragma once

#include "ai/agents/AIAction.h"
#include "ai/agents/AIAgent.h"
#include "ai/agents/AIDirectableAgent.h"
#include "ai/agents/AIGoal.h"
#include "ai/agents/AIManager.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// Scripted agents, goals and steps for the AI's tests: each writes one line per call into a shared trace, and answers
// what the test scripted. Times print with four decimals of the f32.

std::string AITraceTime(float time);

// A directable agent with nothing of an individual's: asleep never, in combat never, threats ignored. Tests derive
// their order-taking agents from it.
class StubDirectableAgent : public AIDirectableAgent
{
public:
    StubDirectableAgent() = default;
    explicit StubDirectableAgent(const char* name) { mName = String(name); }
    void OnIndividualDisabled(const AIObjectRef&) override {}
    bool IsGoingToSleep() override { return false; }
    bool IsSleeping() override { return false; }
    void WakeUp() override {}
    void CommunicateThreatsTo(AIAgent*) override {}
    void CommunicateThreatTo(AIAgent*, AIThreat*) override {}
    void ReceiveThreat(AIThreat*) override {}
    bool IsInCombat() override { return false; }
};

// A named agent that thinks with the base rules and records its thinks and body updates.
class ScriptedAgent : public AIAgent
{
    DROVMARK_DECLARE_CLASS(ScriptedAgent)

public:
    ScriptedAgent() = default;
    ScriptedAgent(const char* name, std::vector<std::string>* trace) : mTrace(trace) { mName = String(name); }

    void Update(const AITimeSlice& slice) override;
    void UpdateBody(const AITimeSlice& slice) override;
    void ForgetObject(const AIObjectRef& object) override;
    void OnAgentRemoved(AIAgent* agent) override;
    void ForgetEntity(Entity* entity) override;
    void OnIndividualDisabled(const AIObjectRef& object) override;
    bool IsGoingToSleep() override { return mGoingToSleep; }
    bool IsSleeping() override { return mSleeping; }
    void WakeUp() override { mSleeping = false; }
    void CommunicateThreatsTo(AIAgent*) override {}
    void CommunicateThreatTo(AIAgent*, AIThreat*) override {}
    void ReceiveThreat(AIThreat*) override {}
    AIObjectRef GetOwnObject() const override { return mOwnObject; }
    void CountNearMiss() override { ++mNearMisses; }
    void OnObjectFactionChanged(const AIObjectRef&) override { Log(std::string("refile ") + mName.GetText()); }

    void Log(const std::string& line)
    {
        if (mTrace != nullptr)
        {
            mTrace->push_back(line);
        }
    }

    using AIAgent::mName;
    std::vector<std::string>* mTrace = nullptr;
    bool mSleeping = false;
    bool mGoingToSleep = false;
    // Counted per agent, whatever the trace keeps.
    int32_t mThinks = 0;
    int32_t mBodyUpdates = 0;
    float mLastThinkTime = -1.0f;
    AIObjectRef mOwnObject;
    int32_t mNearMisses = 0;
};

// A goal whose priority is set by the test (mScripted), with its hooks traced.
class ScriptedGoal : public AIGoal
{
    DROVMARK_DECLARE_CLASS(ScriptedGoal)

public:
    ScriptedGoal() = default;
    explicit ScriptedGoal(const char* name, float priority = 0.0f) : mLabel(name), mScripted(priority) {}

    void Evaluate(AIAgent& agent, const AITimeSlice& slice) override;
    bool WantsReactivation() override { return mReactivate; }
    void Activate(AIAgent& agent, float time) override;
    void Deactivate(AIAgent& agent, float time) override;
    void OnPlanSucceeded(AIAgent& agent, float time) override;
    void OnPlanFailed(AIAgent& agent, float time) override;

    std::string mLabel;
    float mScripted = 0.0f;
    bool mReactivate = false;
};

// A step that answers scripted statuses: Init answers the front of mInit (kDone when empty), Update the front of
// mUpdate (kRunning when empty).
class ScriptedAction : public AIAction
{
    DROVMARK_DECLARE_CLASS(ScriptedAction)

public:
    ScriptedAction() = default;
    explicit ScriptedAction(const char* name) : mLabel(name) {}

    int32_t Init(AIAgent& agent, float time) override;
    int32_t Update(AIAgent& agent, const AITimeSlice& slice) override;
    void OnAbort(AIAgent& agent, float time) override;
    void OnFinish(AIAgent& agent, float time) override;

    std::string mLabel;
    std::deque<int32_t> mInit;
    std::deque<int32_t> mUpdate;
};

// A manager whose game side records: script events as "event <name> <agent>", and no world objects.
class RecordingAIManagerBase : public AIManager
{
    DROVMARK_DECLARE_CLASS(RecordingAIManagerBase)

public:
    RecordingAIManagerBase() = default;
    explicit RecordingAIManagerBase(std::vector<std::string>* trace) : mTrace(trace) {}

    AIObjectRef GetObjectRefByName(const String& name) override;
    AIObjectRef GetObjectRefOf(CoreObject* object) override;
    void SendScriptEvent(AIAgent* agent, const String& event) override;

    std::vector<std::string>* mTrace = nullptr;
};

// A level's object database, current while it lives, with the AI's classes registered: objects are made in it by
// name, and a manager starts its level on it. Whoever holds a manager lets it go before this goes.
class AILevelDatabase
{
public:
    AILevelDatabase();
    ~AILevelDatabase();

    AILevelDatabase(const AILevelDatabase&) = delete;
    AILevelDatabase& operator=(const AILevelDatabase&) = delete;

    template <typename T>
    T* Make(const char* name)
    {
        AddToDatabaseCallback callback(mDatabase);
        T* object = RttiCast<T>(ClassRegistry::CreateObject(&T::StaticClassDescriptor, callback));
        (void)object->SetName(String(name));
        return object;
    }
    // The manager's MsgInit for this database.
    void StartLevel(AIManager& manager);
    ObjectDatabase* Get() const { return mDatabase; }

private:
    GlobalContext mSaved;
    ObjectDatabase* mDatabase = nullptr;
};
