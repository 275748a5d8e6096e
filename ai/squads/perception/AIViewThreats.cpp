/*
 * Keeps one record per first-person view, tying the view to a threat knowledge, the perception it
 * reads through and its configuration. UpdateThreats is the way in: it finds the view's AI body
 * and eye, has Entry find, make or re-aim the record, and then runs the knowledge's update. The
 * other view methods look the record up with Find and do nothing, or answer with an empty result,
 * when the view has none. Records last until ForgetView.
 */
#include "ai/squads/perception/AIViewThreats.h"

#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/squads/perception/AIPerception.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "entity/actor/Actor.h"
#include "entity/view/FirstPerson.h"

namespace
{

template <typename T>
Counted<T> MakeOutsideDatabase()
{
    SendCreateCallback callback(gGlobalContext.mDatabase);
    return Counted<T>(RttiCast<T>(ClassRegistry::CreateObject(&T::StaticClassDescriptor, callback)));
}

// Null when the view is not a FirstPerson or its AI body has no AIBodyInterface; UpdateThreats
// then goes on with no sensor.
AIBodyInterface* ViewBody(CoreObject* view)
{
    auto* firstPerson = RttiCast<FirstPerson>(view);
    return firstPerson != nullptr ? RttiCast<AIBodyInterface>(firstPerson->GetAIBody()) : nullptr;
}

} // namespace

AIViewThreats& AIViewThreats::Instance()
{
    static AIViewThreats instance;
    return instance;
}

AIViewThreats::AIViewThreats() = default;
AIViewThreats::~AIViewThreats() = default;

// Matches by pointer identity. The result points at a heap record, so it outlives growth of mViews
// but not ForgetView for that view.
AIViewThreats::View* AIViewThreats::Find(CoreObject* view) const
{
    for (const std::unique_ptr<View>& entry : mViews)
    {
        if (entry->mView == view)
        {
            return entry.get();
        }
    }
    return nullptr;
}

AIThreatKnowledge* AIViewThreats::FindKnowledge(CoreObject* view) const
{
    View* entry = Find(view);
    return entry != nullptr ? &entry->mKnowledge : nullptr;
}

// Does not look for an existing record, so call it after Find has failed, as Entry does; a second
// record for the same view would be hidden behind the first.
AIViewThreats::View& AIViewThreats::Make(CoreObject* view, const AIObjectRef& owner, const AIBodyLookFacet* sensor)
{
    auto entry = std::make_unique<View>();
    entry->mView = view;
    entry->mPerception = MakeDefaultPerception();
    entry->mConfiguration = MakeOutsideDatabase<AIIndividualConfig>();
    // The knowledge gets a plain pointer to the perception, which the record's own counted
    // reference keeps alive. mPerception is declared before mKnowledge and so is destroyed after
    // it.
    entry->mKnowledge.Init(entry->mPerception.Get(), owner, sensor);
    mViews.push_back(std::move(entry));
    return *mViews.back();
}

void AIViewThreats::UpdateThreats(CoreObject* view, Actor* owner, float dt)
{
    if (view == nullptr || owner == nullptr)
    {
        return;
    }
    AIBodyInterface* body = ViewBody(view);
    const AIBodyLookFacet* sensor = body != nullptr ? body->GetLookFacet() : nullptr;
    View& entry = Entry(view, owner->GetAIObjectRef(), sensor);
    entry.mKnowledge.Update(body, entry.mConfiguration.Get(), dt, 1.0f, 1.0f);
}

AIViewThreats::View& AIViewThreats::Entry(CoreObject* view, const AIObjectRef& owner, const AIBodyLookFacet* sensor)
{
    View* entry = Find(view);
    if (entry == nullptr)
    {
        return Make(view, owner, sensor);
    }
    // The sensor is compared as well as the owner, since the same actor can come back with another
    // eye. The perception and configuration are kept.
    if (!(entry->mKnowledge.GetOwner() == owner) || entry->mKnowledge.GetSensor() != sensor)
    {
        // A view that changed its actor perceives through the new one.
        entry->mKnowledge.Init(entry->mPerception.Get(), owner, sensor);
    }
    return *entry;
}

AIThreatKnowledge& AIViewThreats::Knowledge(CoreObject* view, const AIObjectRef& owner, const AIBodyLookFacet* sensor)
{
    return Entry(view, owner, sensor).mKnowledge;
}

void AIViewThreats::UpdateAlertLevel(CoreObject* view)
{
    if (View* entry = Find(view))
    {
        entry->mKnowledge.RaiseAlertLevelFromRecords();
    }
}

// Works as a cursor: pass a negative number to start, then the index last returned. After 2 the
// search resumes at 3; -1 means no more, and the report is then left untouched.
int AIViewThreats::NextConfirmedThreat(CoreObject* view, int previous, AIThreatReport& report)
{
    View* entry = Find(view);
    if (entry == nullptr)
    {
        return -1;
    }
    for (int index = previous < 0 ? 0 : previous + 1; index < AIThreatKnowledge::kMaxThreats; ++index)
    {
        const AIThreat& record = entry->mKnowledge.GetThreat(index);
        if (record.IsInUse() && record.IsConfirmed())
        {
            report.mObject = record.mObject;
            report.mFlags = record.mFlags;
            report.mTimeSincePerceived = record.mTimeInSight;
            return index;
        }
    }
    return -1;
}

float AIViewThreats::ScoreThreat(CoreObject* view, int index, bool& perceived)
{
    // Cleared first, so that each early return reports the threat as not perceived.
    perceived = false;
    View* entry = Find(view);
    if (entry == nullptr || index < 0 || index >= AIThreatKnowledge::kMaxThreats)
    {
        return 0.0f;
    }
    const AIThreat& record = entry->mKnowledge.GetThreat(index);
    if (!record.IsInUse())
    {
        return 0.0f;
    }
    // Either sense is enough: sight 0 with hearing 0.2 counts as perceived.
    perceived = record.mSightLevel + record.mHearingLevel > 0.0f;
    return entry->mKnowledge.GetThreatScore(record.mObject);
}

void AIViewThreats::RemoveThreat(CoreObject* view, CoreObject* entity)
{
    View* entry = Find(view);
    if (entry == nullptr || entity == nullptr)
    {
        return;
    }
    // The scan goes on after a match, so further records that lead to the same entity go too.
    for (int index = 0; index < AIThreatKnowledge::kMaxThreats; ++index)
    {
        const AIThreat& record = entry->mKnowledge.GetThreat(index);
        // A record matches when it holds the entity itself or an object that answers with that
        // entity. The in-use test comes first so that free records are not asked.
        if (record.IsInUse() &&
            (record.mObject.mObject == entity || record.mObject.Answers().GetEntity(record.mObject.mObject) == entity))
        {
            // Copied because record refers into the knowledge's own storage, which the removal
            // changes.
            const AIObjectRef object = record.mObject;
            entry->mKnowledge.RemoveThreat(object);
        }
    }
}

void AIViewThreats::ForgetView(CoreObject* view)
{
    for (auto it = mViews.begin(); it != mViews.end(); ++it)
    {
        if ((*it)->mView == view)
        {
            // Erasing invalidates the iterator, so the loop must end here. Pointers got earlier
            // from FindKnowledge for this view dangle from now on.
            mViews.erase(it);
            return;
        }
    }
}

bool AIViewThreats::IsAlive(const AIObjectRef& object)
{
    return object.IsAlive();
}

CoreObject* AIViewThreats::GetSquad(CoreObject*)
{
    return nullptr;
}

void AIViewThreats::ReportThreatSeen(CoreObject*, const AIObjectRef&) {}

void AIViewThreats::RegisterAtWaypoint(const AIObjectRef&, uint16_t waypoint, float)
{
    // One value for the whole instance: a later registration by another object overwrites it.
    mLastWaypoint = waypoint;
}
