#include "ai/agents/AIManager.h"

#include "ai/agents/AIAgent.h"
#include "ai/agents/AIGoal.h"
#include "ai/agents/AISignalManager.h"
#include "ai/squads/perception/AIFaction.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"

DROVMARK_DEFINE_ABSTRACT_CLASS(AIManager, CoreObject)
{
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_NAMED_SCRIPT_METHOD("FindIndividual", ScriptFindIndividual, "s", "o");
    DROVMARK_NAMED_SCRIPT_METHOD("FindSquad", ScriptFindSquad, "s", "o");
}

AIManager::AIManager() = default;

AIManager::~AIManager()
{
    // Squads first: removing a squad also removes its members.
    RemoveAllSquads();
    RemoveAllAgents();
    mDefaultFaction = nullptr;
    mFactions.Clear(false);
    if (sCurrent == this)
    {
        sCurrent = nullptr;
    }
}

void AIManager::OnInit(MsgInit& message)
{
    mRandom.SetState(0);
    ObjectDatabase* database = message.mTargetDatabase;
    mSignalManager = nullptr;
    mFactions.Clear(false);
    if (database != nullptr)
    {
        mSignalManager =
            static_cast<AISignalManager*>(database->FindManagerOfClass(&AISignalManager::StaticClassDescriptor));
    }
    SendCreateCallback callback(database);
    mDefaultFaction.Reset(
        RttiCast<AIFaction>(ClassRegistry::CreateObject(&AIFaction::StaticClassDescriptor, callback)));
    if (mDefaultFaction)
    {
        (void)mDefaultFaction->SetName(String("Default"));
        mDefaultFaction->mShortName = String("DEF");
    }
    if (database != nullptr)
    {
        Array<CoreObject*> factions;
        database->FindAllObjectsOfClass(&AIFaction::StaticClassDescriptor, factions);
        for (CoreObject* object : factions)
        {
            if (auto* faction = RttiCast<AIFaction>(object))
            {
                mFactions.Add(Counted<AIFaction>(faction));
            }
        }
    }
}

void AIManager::ResetClocks(float time)
{
    mGameTime = time;
    mAgents.ResetClocks(time);
    mSquads.ResetClocks(time);
    mLastStimulusUpdate = time - kStimulusPeriod;
}

void AIManager::Update(float time)
{
    UpdateWorld(time);
    (void)mAgents.RunBodyCycle(time, kBodyPeriod);
}

void AIManager::UpdateWorld(float time)
{
    mGameTime = time;
    (void)mSquads.RunThinkCycle(time, kSquadPeriod);
    (void)mAgents.RunThinkCycle(time, kIndividualPeriod);
    if (mLastStimulusUpdate + kStimulusPeriod <= mGameTime)
    {
        mLastStimulusUpdate = mGameTime;
    }
}

void AIManager::ForgetObject(const AIObjectRef& object)
{
    if (!object.IsValid())
    {
        return;
    }
    if (mSignalManager != nullptr)
    {
        mSignalManager->ForgetObject(object);
    }
    for (const AITimeSlicedList* list : {&mAgents, &mSquads})
    {
        for (int32_t i = 0; i < list->GetCount(); ++i)
        {
            (*list)[i]->ForgetObject(object);
        }
    }
}

void AIManager::OnIndividualDisabled(AIAgent* agent)
{
    (void)agent;
}

void AIManager::OnIndividualEnabled(AIAgent* agent)
{
    (void)agent;
}

CoreObject* AIManager::GetHelperB()
{
    return nullptr;
}

CoreObject* AIManager::GetHelperA()
{
    return nullptr;
}

void AIManager::OnCommandComplete(AIAgent* agent, AIGoal* goal)
{
    if (goal == nullptr)
    {
        return;
    }
    SendScriptEvent(agent, goal->GetClassDescriptor()->GetName() + "Complete");
}

void AIManager::AddAgent(AIAgent* agent)
{
    mAgents.Add(agent);
}

void AIManager::AddSquad(AIAgent* squad)
{
    mSquads.Add(squad);
}

void AIManager::RemoveAgent(AIAgent* agent)
{
    if (mAgents.IndexOf(agent) < 0)
    {
        return;
    }
    // Held until the agents have been told: the list may hold the last reference.
    const Counted<AIAgent> held(agent);
    DropAgent(agent);
    (void)mAgents.Remove(agent);
}

void AIManager::DropAgent(AIAgent* agent)
{
    for (const AITimeSlicedList* list : {&mAgents, &mSquads})
    {
        for (int32_t i = 0; i < list->GetCount(); ++i)
        {
            (*list)[i]->OnAgentRemoved(agent);
        }
    }
}

void AIManager::RemoveSquad(AIAgent* squad)
{
    if (mSquads.IndexOf(squad) < 0)
    {
        return;
    }
    const Counted<AIAgent> held(squad);
    DropAgent(squad);
    (void)mSquads.Remove(squad);
}

void AIManager::RemoveAllAgents()
{
    while (mAgents.GetCount() > 0)
    {
        RemoveAgent(mAgents[mAgents.GetCount() - 1]);
    }
}

void AIManager::RemoveAllSquads()
{
    while (mSquads.GetCount() > 0)
    {
        RemoveSquad(mSquads[mSquads.GetCount() - 1]);
    }
}

AIAgent* AIManager::FindIn(const AITimeSlicedList& list, const String& name)
{
    for (int32_t i = 0; i < list.GetCount(); ++i)
    {
        if (list[i]->GetName() == name)
        {
            return list[i];
        }
    }
    return nullptr;
}

AIAgent* AIManager::FindIndividual(const String& name) const
{
    return FindIn(mAgents, name);
}

AIAgent* AIManager::FindSquad(const String& name) const
{
    return FindIn(mSquads, name);
}

void AIManager::ForgetEntity(Entity* entity)
{
    for (const AITimeSlicedList* list : {&mAgents, &mSquads})
    {
        for (int32_t i = 0; i < list->GetCount(); ++i)
        {
            (*list)[i]->ForgetEntity(entity);
        }
    }
}

AIFaction* AIManager::FindFaction(const String& name) const
{
    for (const Counted<AIFaction>& faction : mFactions)
    {
        if (faction->GetName().EqualsNoCase(name))
        {
            return faction.Get();
        }
    }
    return nullptr;
}

CoreObject* AIManager::ScriptFindIndividual(const String& name)
{
    return FindIndividual(name);
}

CoreObject* AIManager::ScriptFindSquad(const String& name)
{
    return FindSquad(name);
}
