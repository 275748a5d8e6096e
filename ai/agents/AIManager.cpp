#include "ai/agents/AIManager.h"

#include "ai/agents/AIAgent.h"
#include "ai/agents/AIGoal.h"
#include "ai/agents/AISignalManager.h"
#include "ai/squads/perception/AIFaction.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "entity/services/AIDangerArea.h"

DROVMARK_DEFINE_ABSTRACT_CLASS(AIManager, CoreObject)
{
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_NAMED_SCRIPT_METHOD("FindIndividual", ScriptFindIndividual, "s", "o");
    DROVMARK_NAMED_SCRIPT_METHOD("FindSquad", ScriptFindSquad, "s", "o");
    DROVMARK_NAMED_SCRIPT_METHOD("CreateDangerArea", ScriptCreateDangerArea, "s", "o");
    DROVMARK_NAMED_SCRIPT_METHOD("RemoveDangerArea", ScriptRemoveDangerArea, "o{AIDangerArea}", "");
}

AIManager::AIManager() = default;

AIManager::~AIManager()
{
    // Squads first: removing a squad also removes its members.
    RemoveAllSquads();
    RemoveAllAgents();
    mHandedOut.Clear(false);
    mDangerAreas.Clear(false);
    mDefaultFaction = nullptr;
    mFactions.Clear(false);
    if (sCurrent == this)
    {
        sCurrent = nullptr;
    }
    if (AIManagerService::Get() == this)
    {
        (void)AIManagerService::Install(nullptr);
    }
}

void AIManager::OnInit(MsgInit& message)
{
    mRandom.SetState(0);
    ObjectDatabase* database = message.mTargetDatabase;
    mStimuli.Setup();
    mSignalManager = nullptr;
    mFactions.Clear(false);
    mHandedOut.Clear(false);
    mDangerAreas.Clear(false);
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
        Array<CoreObject*> areas;
        database->FindAllObjectsOfClass(&AIDangerArea::StaticClassDescriptor, areas);
        mDangerAreas.Reserve(areas.GetCount() > kDangerAreaRoom ? areas.GetCount() : kDangerAreaRoom);
        for (CoreObject* object : areas)
        {
            if (auto* area = RttiCast<AIDangerArea>(object))
            {
                mDangerAreas.Add(Counted<AIDangerArea>(area));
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
        mStimuli.Update(kStimulusPeriod, kStimulusPeriod, mGameTime);
    }
    for (int32_t i = 0; i < mDangerAreas.GetCount();)
    {
        const AIDangerArea& area = *mDangerAreas[i];
        if (area.mExpiryTime != AIDangerArea::kNeverExpires && area.mExpiryTime < mGameTime - area.mCreationTime)
        {
            // The last area moves into the gap, which is looked at again.
            RemoveDangerAreaAt(i);
        }
        else
        {
            ++i;
        }
    }
}

void AIManager::ForgetObject(const AIObjectRef& object)
{
    if (!object.IsValid())
    {
        return;
    }
    mStimuli.RemoveStimuliOf(object);
    for (int32_t i = 0; i < mDangerAreas.GetCount();)
    {
        AIDangerArea* area = mDangerAreas[i].Get();
        if (area->mSource == object && !IsHandedOut(area))
        {
            RemoveDangerAreaAt(i);
        }
        else
        {
            ++i;
        }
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
        if (list[i]->GetOwnName() == name)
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

bool AIManager::IsHostileTo(const CoreObject* faction, const CoreObject* other)
{
    const AIFaction* mine = RttiCast<const AIFaction>(faction);
    return mine != nullptr && mine->IsEnemy(RttiCast<const AIFaction>(other));
}

AIFaction* AIManager::FindFaction(const String& name)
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

void AIManager::OnObjectFactionChanged(const AIObjectRef& object)
{
    if (object.Answers().GetKind(object.mObject) == 0)
    {
        return;
    }
    for (int32_t i = 0; i < mAgents.GetCount(); ++i)
    {
        mAgents[i]->OnObjectFactionChanged(object);
    }
    for (int32_t i = 0; i < mSquads.GetCount(); ++i)
    {
        mSquads[i]->OnObjectFactionChanged(object);
    }
}

void AIManager::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    CoreObject::ReplaceReferences(oldObject, newObject);
}

AIStimulus* AIManager::PostStimulusKind1(const Vector3& position, const Vector3& velocity, const AIObjectRef& source,
                                         int32_t first, int32_t second, uint8_t flags, float lifetime, float strength,
                                         float weight)
{
    return mStimuli.PostSight(position, velocity, source, first, second, flags, lifetime, strength, weight, mGameTime);
}

AIStimulus* AIManager::PostStimulusKind2(const Vector3& position, const AIObjectRef& source, int32_t first,
                                         int32_t second, uint8_t flags, float lifetime, float radius, float inner,
                                         float outer)
{
    return mStimuli.PostSound(position, source, first, second, flags, lifetime, radius, inner, outer, mGameTime);
}

void AIManager::CountNearMisses(const AIObjectRef& shooter, const Vector3& start, const Vector3& end, float radius)
{
    // The same test as AIObjectRef::IsEnemyOf, with the shooter's side read once and the cheap distance test first:
    // the bullet trails call this for every segment of every frame.
    const AIFaction* shooterFaction = RttiCast<const AIFaction>(shooter.Answers().GetFaction(shooter.mObject));
    if (shooterFaction == nullptr)
    {
        return;
    }
    const Vector3 along = end - start;
    const float lengthSquared = along.LengthSquared();
    const float radiusSquared = radius * radius;
    for (int32_t i = 0; i < mAgents.GetCount(); ++i)
    {
        AIAgent* agent = mAgents[i];
        const AIObjectRef target = agent->GetOwnObject();
        if (target == shooter)
        {
            continue;
        }
        const AIObjectInterface& answers = target.Answers();
        const Vector3 position = answers.GetPosition(target.mObject);
        float t = lengthSquared > 0.0f ? Vector3::Dot(position - start, along) / lengthSquared : 0.0f;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        if ((position - (start + along * t)).LengthSquared() > radiusSquared)
        {
            continue;
        }
        if (shooterFaction->IsEnemy(RttiCast<const AIFaction>(answers.GetFaction(target.mObject))))
        {
            agent->CountNearMiss();
        }
    }
}

void AIManager::CreateDangerArea(const Vector3& position, float radius, float expiry)
{
    if (AIDangerArea* area = CreateDangerArea(String()))
    {
        area->mPosition = position;
        area->mRadius = radius;
        area->mExpiryTime = expiry;
    }
}

AIDangerArea* AIManager::AddDangerArea(const String& name)
{
    AIDangerArea* area = CreateDangerArea(name);
    if (area != nullptr)
    {
        area->mPosition = Vector3();
        area->mRadius = 0.0f;
        mHandedOut.Add(area);
    }
    return area;
}

AIDangerArea* AIManager::CreateDangerArea(const String& name)
{
    ObjectDatabase* database = gGlobalContext.mDatabase;
    SendCreateCallback created(database);
    auto* area = RttiCast<AIDangerArea>(ClassRegistry::CreateObject(&AIDangerArea::StaticClassDescriptor, created));
    if (area == nullptr)
    {
        return nullptr;
    }
    mDangerAreas.Add(Counted<AIDangerArea>(area));
    area->mCreationTime = mGameTime;
    (void)area->SetName(name);
    return area;
}

void AIManager::RemoveDangerArea(AIDangerArea* area)
{
    for (int32_t i = 0; i < mDangerAreas.GetCount(); ++i)
    {
        if (mDangerAreas[i].Get() == area)
        {
            RemoveDangerAreaAt(i);
            return;
        }
    }
}

bool AIManager::IsHandedOut(const AIDangerArea* area) const
{
    for (const AIDangerArea* held : mHandedOut)
    {
        if (held == area)
        {
            return true;
        }
    }
    return false;
}

void AIManager::RemoveDangerAreaAt(int32_t index)
{
    for (int32_t i = 0; i < mHandedOut.GetCount(); ++i)
    {
        if (mHandedOut[i] == mDangerAreas[index].Get())
        {
            mHandedOut.RemoveAt(i);
            break;
        }
    }
    // Held until the list is whole again: its release may be the area's last.
    const Counted<AIDangerArea> removed = mDangerAreas[index];
    const int32_t last = mDangerAreas.GetCount() - 1;
    if (index != last)
    {
        mDangerAreas[index] = mDangerAreas[last];
    }
    mDangerAreas.RemoveAt(last);
}

CoreObject* AIManager::ScriptCreateDangerArea(const String& name)
{
    return CreateDangerArea(name);
}

void AIManager::ScriptRemoveDangerArea(AIDangerArea* area)
{
    RemoveDangerArea(area);
}

CoreObject* AIManager::ScriptFindIndividual(const String& name)
{
    return FindIndividual(name);
}

CoreObject* AIManager::ScriptFindSquad(const String& name)
{
    return FindSquad(name);
}
