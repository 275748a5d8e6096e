#pragma once

#include "base/containers/Counted.h"
#include "entity/control/ActorControllerImp.h"
#include "entity/control/ControlState.h"

// Drives an AI soldier from its AI agent, which the controller owns: each update the agent's body is updated and the
// control state it prepared becomes the controller's, filtered by what the soldier's running action allows
// (TakeBodyState). The agent is made through the AI's agent service from the AI individual resource of the
// configured name; without one (or without the service) the soldier stays without an agent, and then the update, the
// hit notice and the checkpoint's agent record are skipped and the controller keeps its last control state.
class AIControllerImp : public ActorControllerImp
{
    DROVMARK_DECLARE_CLASS(AIControllerImp)

public:
    // The class of the resources agents are made from, by name in the level's database.
    static constexpr const char* kAgentResourceClassName = "AIIndividualResource";

    AIControllerImp();
    ~AIControllerImp() override;

    // With null the controller lets go of its agent and actor and resets its state; otherwise the object becomes the
    // actor driven.
    void SetControlled(CoreObject* object) override;
    ControlState& GetControlState() override { return mControlState; }
    const ControlState& GetConstControlState() const override { return mControlState; }
    // The state is the agent's: a reset leaves it as it is.
    void ResetControlState() override {}
    // The AI hears of the hit and the agent is told who fired.
    void OnHit(const HitInfo& hit) override;
    // The agent is let go of and the state reset.
    void OnOwnerDied() override;
    // Kind 3 answers a pad for the soldier (made in the level's database); kind 2 makes the agent anew from the
    // template of the name; every other kind answers null.
    ActorControllerImp* Configure(int32_t kind, int32_t index, const String& name) override;
    int32_t GetKind() const override { return kKindAI; }
    CoreObject* GetAgent() const override { return mAgent.Get(); }
    // The base record, then a byte: 1 when an agent follows with its own record, else 0.
    void SaveState(CheckpointStream& stream) override;
    // The agent is made again when the record holds one, reads its record and is attached again (not fresh). A
    // record that holds an agent no agent can be made to read fails the stream (its bytes cannot be passed over), and
    // a spoilt agent record leaves the soldier without an agent.
    void LoadState(CheckpointStream& stream) override;
    void CheckState(CheckpointStream& stream) const override;
    // The previous state, with the actor's current weapon to hold.
    void TakeOver(const ControlState& previous) override;

    // The AI body's state becomes the controller's. A third-person humanoid's running action then gates it: one that
    // refuses control leaves a reset state with the stance of before; otherwise each refused input is cleared (both
    // bytes of its buttons) and a refused stance change keeps the stance of before. Either way the soldier holds the
    // action's weapon.
    void TakeBodyState(const ControlState& body);

    CoreObject* GetActor() const { return mActor; }

private:
    void OnAIUpdate(MsgUpdate& message);
    // Lets go of the agent, and makes one from the template mName for the actor when the level has it.
    void CreateAgent();
    void ReleaseAgent();

    CoreObject* mActor = nullptr; // not counted
    ControlState mControlState;
    Counted<CoreObject> mAgent;
};
