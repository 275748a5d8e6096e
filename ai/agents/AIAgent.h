#pragma once

#include "ai/agents/AIGoal.h"
#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "core/object/StateObject.h"

#include <cstdint>

class AIBodyGoalContainer;
struct AIThreat;
struct AIIndividualParts;
class Entity;
struct AIObjectRef;
struct AITimeSlice;

// A thinking unit of the AI (an individual or a squad). It owns its goals in evaluation order; each think (Update,
// from the AI manager's time slices) every goal computes its priority, the agent keeps or switches its current goal
// and advances that goal's plan by one step. The rule: a goal strictly above the current goal's priority (or above 0
// when there is none) takes over; ties keep the earlier candidate, and the current goal keeps its place against an
// equal rival; a current goal is dropped only when nothing beats its own priority, however low. Main thread only.
class AIAgent : public CoreObject, public StateObject
{
    DROVMARK_DECLARE_CLASS(AIAgent)

public:
    AIAgent() = default;
    ~AIAgent() override;

    // An agent is known by its own name (the individual's or the squad's), which the manager's lookups compare.
    String GetName() const override { return mName; }
    bool SetName(const String& name) override
    {
        mName = name;
        return true;
    }
    bool HasOwnName() const override { return true; }
    const String& GetOwnName() const { return mName; }

    // The think: nothing while asleep, else goal selection, then one step of the current goal's plan.
    virtual void Update(const AITimeSlice& slice);
    // Individuals drive their body here every frame; nothing in the base.
    virtual void UpdateBody(const AITimeSlice& slice);
    virtual void ForgetObject(const AIObjectRef& object) = 0;
    virtual void OnAgentRemoved(AIAgent* agent) = 0;
    virtual void ForgetEntity(Entity* entity) = 0;
    virtual void OnIndividualDisabled(const AIObjectRef& object) = 0;
    virtual bool IsGoingToSleep() = 0;
    virtual bool IsSleeping() = 0;
    // Drops the current goal (without its hooks); the derived agent stops thinking.
    virtual void Sleep();
    virtual void WakeUp() = 0;
    virtual void CommunicateThreatsTo(AIAgent* agent) = 0;
    virtual void CommunicateThreatTo(AIAgent* agent, AIThreat* threat) = 0;
    virtual void ReceiveThreat(AIThreat* threat) = 0;
    // The object an individual drives, as the AI sees it; squads and the base drive none (a default reference).
    virtual AIObjectRef GetOwnObject() const;
    // A bullet passed close to the individual's object; the base counts nothing.
    virtual void CountNearMiss() {}
    // The voice the agent's radio lines are said in; squads and the base have none (-1).
    virtual int32_t GetVoiceId() const { return -1; }
    // The goal container of an agent that drives a body; squads and the base have none.
    virtual AIBodyGoalContainer* GetBodyGoalContainer() { return nullptr; }
    // The object changed faction: an individual re-files it among its threats, a squad among its members; the base
    // keeps nothing to re-file.
    virtual void OnObjectFactionChanged(const AIObjectRef& object) { (void)object; }
    // Where an individual keeps what its resource sets up beside the goals (AIIndividualResource::ApplyTo); squads and
    // the base keep none of it.
    virtual AIIndividualParts GetIndividualParts();

    // Appends the goal (null adds nothing).
    void AddGoal(AIGoal* goal);
    void ReserveGoals(int32_t count);
    void ClearGoals();

    void SelectGoal(const AITimeSlice& slice);
    void RunPlan(const AITimeSlice& slice);

    const Array<Counted<AIGoal>>& GetGoals() const { return mGoals; }
    AIGoal* GetCurrentGoal() const { return mCurrentGoal; }

    // The script methods.
    void SetSleeping(bool sleeping);
    bool ScriptIsSleeping();
    void CommunicateThreats(AIAgent* agent);

protected:
    String mName;
    Array<Counted<AIGoal>> mGoals;
    // One of mGoals, or null.
    AIGoal* mCurrentGoal = nullptr;
};
