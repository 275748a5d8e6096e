/*
 * Adapts the generic agent calls of the actor side to AIIndividual. Agents arrive as plain
 * CoreObject pointers and are cast on entry; one of the wrong type turns the call into a no-op or
 * gives a null or false result. Nothing is remembered between calls, so the caller keeps the agent
 * and passes it in again. Attaching comes before the per-frame updates, because it binds the body
 * they drive.
 */
#include "ai/agents/individual/AIIndividualAgents.h"

#include "ai/agents/AIManager.h"
#include "ai/agents/AITimeSlice.h"
#include "ai/agents/config/AIIndividualResource.h"
#include "ai/agents/individual/AIIndividual.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/game/AIBodyZor.h"
#include "core/object/GlobalContext.h"
#include "entity/actor/Actor.h"
#include "entity/core/HitInfo.h"

namespace
{

// The values a hit's stimulus carries: it alerts the hostile at level 4, and lives for the update that reads it.
constexpr int32_t kHitNeutralLevel = 0;
constexpr int32_t kHitHostileLevel = 4;
constexpr float kHitLifetime = 0.0f;

AIIndividual* AsIndividual(CoreObject* agent)
{
    return RttiCast<AIIndividual>(agent);
}

AIObjectRef ReferenceOf(Entity* entity)
{
    return entity != nullptr ? entity->GetAIObjectRef() : AIObjectRef();
}

} // namespace

AIIndividualAgents& AIIndividualAgents::Instance()
{
    // Built on the first call, so it does not depend on the order in which other statics are
    // initialised.
    static AIIndividualAgents instance;
    return instance;
}

Counted<CoreObject> AIIndividualAgents::CreateAgent(CoreObject* resource)
{
    auto* individualResource = RttiCast<AIIndividualResource>(resource);
    if (individualResource == nullptr)
    {
        // An empty handle tells the caller that the resource does not describe an individual.
        return Counted<CoreObject>();
    }
    return Counted<CoreObject>(individualResource->CreateInstance(gGlobalContext.mDatabase, false));
}

void AIIndividualAgents::AttachAgent(CoreObject* agent, Actor* actor, bool fresh)
{
    AIIndividual* individual = AsIndividual(agent);
    if (individual == nullptr || actor == nullptr)
    {
        return;
    }
    // An AI body that is no AIBodyInterface does not stop the attach: the individual then receives
    // a null body.
    individual->Attach(RttiCast<AIBodyInterface>(actor->GetAIBody()), actor->GetAIObjectRef(), fresh);
}

void AIIndividualAgents::UpdateAgentBody(CoreObject* agent, float time, float step)
{
    if (AIIndividual* individual = AsIndividual(agent))
    {
        AITimeSlice slice;
        slice.mTime = time;
        // The period here is the frame's step, not the think period: a step of 0.02 reaches
        // UpdateBody as 0.02.
        slice.mPeriod = step;
        individual->UpdateBody(slice);
    }
}

const ControlState* AIIndividualAgents::GetBodyState(CoreObject* agent)
{
    const AIIndividual* individual = AsIndividual(agent);
    const AIBodyZor* body = individual != nullptr ? RttiCast<AIBodyZor>(individual->GetBodyInterface()) : nullptr;
    // Points at the body's own state rather than a copy, so it must not outlive the body.
    return body != nullptr ? &body->GetControlState() : nullptr;
}

void AIIndividualAgents::OnAgentHit(CoreObject* agent, const HitInfo& hit)
{
    AIIndividual* individual = AsIndividual(agent);
    if (individual == nullptr)
    {
        return;
    }
    const AIObjectRef attacker = ReferenceOf(hit.mAttacker.Get());
    // The hit record names no weapon object: the stimulus's second reference is the empty one.
    if (AIManager* manager = AIManager::Get())
    {
        (void)manager->GetStimuli().PostHit(hit.mWorldContact.mPoint, attacker, AIObjectRef(), kHitNeutralLevel,
                                            kHitHostileLevel, 0, kHitLifetime, manager->GetGameTime());
    }
    // Stands outside the manager test, so the individual hears of the hit even when no stimulus
    // could be posted.
    individual->OnHit(attacker);
}

void AIIndividualAgents::RemoveAgent(CoreObject* agent)
{
    // Cast only to AIAgent, which is all the manager's removal takes.
    AIAgent* ai = RttiCast<AIAgent>(agent);
    AIManager* manager = AIManager::Get();
    if (ai != nullptr && manager != nullptr)
    {
        manager->RemoveAgent(ai);
    }
}

void AIIndividualAgents::SaveAgent(CoreObject* agent, CheckpointStream& stream)
{
    if (AIIndividual* individual = AsIndividual(agent))
    {
        individual->Save(stream);
    }
}

bool AIIndividualAgents::LoadAgent(CoreObject* agent, CheckpointStream& stream)
{
    AIIndividual* individual = AsIndividual(agent);
    // The wrong type fails before the stream is read, matching SaveAgent, which writes nothing for
    // it.
    return individual != nullptr && individual->Load(stream);
}
