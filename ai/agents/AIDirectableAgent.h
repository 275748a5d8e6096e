#pragma once

#include "ai/agents/AIAgent.h"
#include "ai/agents/AICommand.h"
#include "ai/squads/navigation/AIWaypointRef.h"
#include "base/containers/Array.h"
#include "core/object/ClassRegistration.h"

#include <cstdint>

class AIMarker;
class CheckpointStream;

// The agent that takes orders: its command queue, whose first command is the current one, and its standing orders.
// A single order replaces the queue; orders given inside a sequence line up, and a sequence lasts until the agent
// next thinks (or EndCommandSequence). An order from a lower issuer than the current command's is ignored, so a
// squad's order never displaces a script's. When the current command changes the agent starts it at its next think:
// a report order sends its event and ends at once, a delay waits out its time, any other command is offered to every
// goal (AIGoal::OnCommand), and the goal that carries it out completes it. The base of individuals and squads. Main
// thread only.
class AIDirectableAgent : public AIAgent
{
    DROVMARK_DECLARE_CLASS(AIDirectableAgent)

public:
    static constexpr int32_t kScriptBand = 12;
    static constexpr int32_t kStealthy = 1;

    AIDirectableAgent();
    ~AIDirectableAgent() override;

    // Closes the sequence, starts a changed current command (and those that end at once), checks the delay, drops
    // stealth in combat, then the agent's think.
    void Update(const AITimeSlice& slice) override;
    // Removes every queued command whose target or signal refers to the object.
    void ForgetObject(const AIObjectRef& object) override;
    void OnAgentRemoved(AIAgent* agent) override;
    // Removes every queued command whose special object is the entity.
    void ForgetEntity(Entity* entity) override;

    virtual void QueueCommand(const AICommand& command);
    virtual void SetStealth(int32_t mode);
    // A radio line to say: the individual takes it as its pending line when the signal manager lets it through; an
    // agent that speaks no lines ignores it.
    virtual void PostSignal(const AISignal& signal) { (void)signal; }
    // Clears the queue unless the current command's issuer is above the level.
    virtual void CancelCommands(int32_t level);
    virtual void SetRallyWaypoint(uint16_t waypoint);
    // True when the command is finished at once.
    virtual bool StartCommand(AICommand& command, float time);
    virtual void CheckCommandTimeout(const AITimeSlice& slice);
    virtual bool IsInCombat() = 0;

    // Removes the current command; the next one, if any, is started at the next think.
    bool CompleteCurrentCommand();
    void ClearCommands();
    void StartSequence(int32_t band);
    bool IsStealthEngageAllowed() const { return mStealth != kStealthy; }

    // The queue and the standing orders in their checkpoint form. Loading reads the whole record first and applies
    // nothing when the stream fails (a count beyond a command's 15 objects or the queue's limit, an id of the wrong
    // kind: "Corrupt save game"); a loaded queue's current command is started again at the next think.
    void SaveCommands(CheckpointStream& stream) const;
    bool LoadCommands(CheckpointStream& stream);
    // The agent's checkpoint state: its queue and standing orders.
    void SaveState(CheckpointStream& stream) override { SaveCommands(stream); }
    void LoadState(CheckpointStream& stream) override { (void)LoadCommands(stream); }

    const Array<AICommand>& GetCommands() const { return mQueue; }
    const AICommand* GetCurrentCommand() const { return mQueue.IsEmpty() ? nullptr : &mQueue[0]; }
    float GetCommandStartTime() const { return mCommandStartTime; }
    bool IsQueueChanged() const { return mQueueChanged; }
    bool IsInSequence() const { return mInSequence; }
    int32_t GetOrderBand() const { return mOrderBand; }
    int32_t GetStealth() const { return mStealth; }
    uint16_t GetRallyWaypoint() const { return mRallyWaypoint; }

    // The standing orders the position picks read: the region to operate in (an empty area list is everywhere), the
    // index into the current order's objects the patrol and watch steps advance, and the wander markers with the one
    // in use (-1 for none).
    const AIWaypointRef& GetAreaOfOperation() const { return mAreaOfOperation; }
    void SetAreaOfOperation(const AIWaypointRef& region) { mAreaOfOperation = region; }
    int32_t GetWatchIndex() const { return mWatchIndex; }
    void SetWatchIndex(int32_t index) { mWatchIndex = index; }
    const Array<AIMarker*>& GetWanderMarkers() const { return mWanderMarkers; }
    void ClearWanderMarkers()
    {
        mWanderMarkers.Clear(false);
        mWanderIndex = -1;
    }
    void AddWanderMarker(AIMarker* marker) { mWanderMarkers.Add(marker); }
    int32_t GetWanderIndex() const { return mWanderIndex; }
    void SetWanderIndex(int32_t index) { mWanderIndex = index; }

    // The script methods.
    void StartCommandSequence();
    void StartPrioritizedCommandSequence(const String& mode);
    void EndCommandSequence();
    void CancelOrders();
    void OrderCustom(float unused, float completeOnEnd);
    void OrderReportToScript(const String& event);
    void OrderDelay(float seconds);
    void ScriptSetStealth();
    void SetEngageAtWill();

protected:
    // Whether the goals may run at this think (after the command housekeeping); an agent that cannot yet feed its
    // goals says no.
    virtual bool IsReadyToThink() const { return true; }
    // A script order of the type at the priority of the current band.
    AICommand MakeScriptOrder(int32_t type) const;

private:
    // Removes the commands that pass the test, moving the later ones up.
    template <typename Test>
    void RemoveCommandsWhere(Test test);

    bool mQueueChanged = false;
    bool mInSequence = false;
    int32_t mOrderBand = kScriptBand;
    Array<AICommand> mQueue;
    float mCommandStartTime = 0.0f;
    int32_t mStealth = 0;
    uint16_t mRallyWaypoint = 65535;
    AIWaypointRef mAreaOfOperation;
    int32_t mWatchIndex = -1;
    Array<AIMarker*> mWanderMarkers;
    int32_t mWanderIndex = -1;
};
