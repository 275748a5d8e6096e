#pragma once

#include "base/containers/Counted.h"
#include "core/world/InstalledService.h"

class Actor;
class CheckpointStream;
class CoreObject;
struct ControlState;
class HitInfo;

// What the AI controller asks of the agent it runs for its soldier: making the agent from the level's individual
// resource, attaching it to the soldier's AI body, its per-frame body update and the control state that body
// prepared, the hit notice, its removal from the AI and its checkpoint record. ai/ implements it and installs it with
// its classes; while none is installed no agent is made and the soldier keeps its last control state. Main thread
// only.
class AIAgentService : public InstalledService<AIAgentService>
{
public:
    virtual ~AIAgentService() = default;

    // A new agent made by the resource (an individual resource of the level) and added to the AI; null when the
    // object makes none or there is no AI manager.
    virtual Counted<CoreObject> CreateAgent(CoreObject* resource) = 0;
    // Binds the agent to the actor's AI body and AI reference; fresh for a new soldier, not after a checkpoint.
    virtual void AttachAgent(CoreObject* agent, Actor* actor, bool fresh) = 0;
    // The agent's body update at the game time with the step.
    virtual void UpdateAgentBody(CoreObject* agent, float time, float step) = 0;
    // The control state the agent's body prepared; null for an agent without a game body.
    virtual const ControlState* GetBodyState(CoreObject* agent) = 0;
    // The soldier took the hit: the AI hears of it and the agent is told who fired.
    virtual void OnAgentHit(CoreObject* agent, const HitInfo& hit) = 0;
    // The agent leaves the AI (the controller lets go of it after).
    virtual void RemoveAgent(CoreObject* agent) = 0;
    virtual void SaveAgent(CoreObject* agent, CheckpointStream& stream) = 0;
    // False, with the stream failed, when the record is spoilt; the agent is then as it was.
    virtual bool LoadAgent(CoreObject* agent, CheckpointStream& stream) = 0;

protected:
    AIAgentService() = default;
};
