#pragma once

#include "entity/control/AIAgentService.h"

// The AI controller's agents are individuals: made by their resource, attached to the soldier's AI body, driven and
// told of hits here. One static instance, installed with the AI's classes. Main thread only.
class AIIndividualAgents : public AIAgentService
{
public:
    static AIIndividualAgents& Instance();

    Counted<CoreObject> CreateAgent(CoreObject* resource) override;
    void AttachAgent(CoreObject* agent, Actor* actor, bool fresh) override;
    void UpdateAgentBody(CoreObject* agent, float time, float step) override;
    const ControlState* GetBodyState(CoreObject* agent) override;
    void OnAgentHit(CoreObject* agent, const HitInfo& hit) override;
    void RemoveAgent(CoreObject* agent) override;
    void SaveAgent(CoreObject* agent, CheckpointStream& stream) override;
    bool LoadAgent(CoreObject* agent, CheckpointStream& stream) override;
};
