/*
 * Runs the artificial intelligence of one level: each step it lets squads and individuals think,
 * ages the stimuli and expires danger areas, and between steps it answers lookups and passes on
 * news of objects that leave or change side. OnInit has to run first, since it finds the level's
 * factions, areas, markers and signal manager, and ResetClocks then sets the time the steps count
 * from. Agents leave through RemoveAgent or RemoveSquad, which tell the remaining agents before
 * the list lets go. Near-miss counting works on a cached copy of the individuals' positions and
 * sides, and a version counter, raised whenever the individuals or their sides change, tells when
 * that copy is stale.
 */
#include "ai/agents/AIManager.h"

#include "ai/agents/AIAgent.h"
#include "ai/agents/AIGoal.h"
#include "ai/agents/AISignalManager.h"
#include "ai/agents/actions/moves/AIActionFloatToPosition.h"
#include "ai/agents/individual/AIIndividual.h"
#include "ai/squads/perception/AIFaction.h"
#include "ai/squads/perception/AIMarkerInterface.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "entity/services/AIDangerArea.h"
#include "entity/services/AIMarker.h"
#include "entity/services/AINearestWaypointService.h"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Registered as abstract because the header leaves GetObjectRefByName, GetObjectRefOf and
// SendScriptEvent pure, so a subclass has to be created in its place. The script names are bound
// to the Script wrappers, which hand results back as plain CoreObject pointers.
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
    mMarkers.Clear(false);
    // This list holds bare pointers into mDangerAreas, so it is emptied before the counted
    // references are released.
    mHandedOut.Clear(false);
    mDangerAreas.Clear(false);
    mDefaultFaction = nullptr;
    mFactions.Clear(false);
    // Both global pointers are cleared only if they still name this manager. A successor that was
    // published before this one is destroyed therefore stays in place.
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
    // The same starting state at each level start makes the same sequence of draws come out again,
    // as long as the draws are asked for in the same order.
    mRandom.SetState(0);
    // The float probe keeps a seed of its own; it starts again with the level, as the generator does.
    ResetFloatProbeSeed();
    ObjectDatabase* database = message.mTargetDatabase;
    mStimuli.Setup(database);
    // Everything taken from an earlier level is dropped before the search. With no database the
    // manager ends up with empty lists and no signal manager, which is why the later uses of
    // mSignalManager test it for null.
    mSignalManager = nullptr;
    mFactions.Clear(false);
    mHandedOut.Clear(false);
    mDangerAreas.Clear(false);
    mMarkers.Clear(false);
    if (database != nullptr)
    {
        mSignalManager =
            static_cast<AISignalManager*>(database->FindManagerOfClass(&AISignalManager::StaticClassDescriptor));
    }
    SendCreateCallback callback(database);
    mDefaultFaction.Reset(
        RttiCast<AIFaction>(ClassRegistry::CreateObject(&AIFaction::StaticClassDescriptor, callback)));
    // Creation or the cast can yield null, in which case the level goes on without a default
    // faction and GetDefaultFaction answers null.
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
        // Room for at least 50 areas: a level with 12 reserves 50, a level with 70 reserves 70.
        // The list can still grow beyond that.
        mDangerAreas.Reserve(areas.GetCount() > kDangerAreaRoom ? areas.GetCount() : kDangerAreaRoom);
        for (CoreObject* object : areas)
        {
            if (auto* area = RttiCast<AIDangerArea>(object))
            {
                mDangerAreas.Add(Counted<AIDangerArea>(area));
            }
        }
        Array<CoreObject*> markers;
        database->FindAllObjectsOfClass(&AIMarker::StaticClassDescriptor, markers);
        AINearestWaypointService* waypoints = AINearestWaypointService::Get();
        for (CoreObject* object : markers)
        {
            auto* marker = RttiCast<AIMarker>(object);
            if (marker == nullptr)
            {
                continue;
            }
            if (waypoints != nullptr && waypoints->HasWaypoints())
            {
                const uint16_t nearest = waypoints->FindNearestWaypoint(marker->GetWorldTransform().GetTranslation(),
                                                                        AINearestWaypointService::kNoWaypoint);
                // When the search finds no waypoint, the marker keeps the one it already stores.
                // FindMarkerAtWaypoint compares this stored value and does no search of its own.
                if (nearest != AINearestWaypointService::kNoWaypoint)
                {
                    marker->mWaypoint = nearest;
                }
            }
            mMarkers.Add(Counted<AIMarker>(marker));
        }
    }
}

void AIManager::ResetClocks(float time)
{
    mGameTime = time;
    mAgents.ResetClocks(time);
    mSquads.ResetClocks(time);
    // Set back by one whole period so that the stimuli are already due: reset to 10.0, the last
    // update counts as 9.8.
    mLastStimulusUpdate = time - kStimulusPeriod;
}

void AIManager::Update(float time)
{
    UpdateWorld(time);
    (void)mAgents.RunBodyCycle(time, kBodyPeriod);
}

void AIManager::UpdateWorld(float time)
{
    // The time is stored before anyone thinks, because stimuli and danger areas made through this
    // manager during the step are stamped with mGameTime.
    mGameTime = time;
    (void)mSquads.RunThinkCycle(time, kSquadPeriod);
    (void)mAgents.RunThinkCycle(time, kIndividualPeriod);
    // At most one stimulus update is made per step, with the fixed period as its length and no
    // catching up. With the last update at 10.0 and a step at 10.5, the pool advances once by 0.2
    // and is next due at about 10.7.
    if (mLastStimulusUpdate + kStimulusPeriod <= mGameTime)
    {
        mLastStimulusUpdate = mGameTime;
        mStimuli.Update(kStimulusPeriod, kStimulusPeriod, mGameTime);
    }
    for (int32_t i = 0; i < mDangerAreas.GetCount();)
    {
        const AIDangerArea& area = *mDangerAreas[i];
        // The expiry is an age counted from creation, not a point in time. An area created at 12
        // with an expiry of 3 is still there at exactly 15, as 3 < 3 fails, and goes at the first
        // step after that.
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

AIMarker* AIManager::FindMarker(const String& name) const
{
    for (const Counted<AIMarker>& marker : mMarkers)
    {
        if (marker->GetName() == name)
        {
            return marker.Get();
        }
    }
    return nullptr;
}

AIMarker* AIManager::FindMarkerAtWaypoint(uint16_t waypoint) const
{
    for (const Counted<AIMarker>& marker : mMarkers)
    {
        if (marker->mWaypoint == waypoint)
        {
            return marker.Get();
        }
    }
    return nullptr;
}

AIObjectRef AIManager::MarkerRef(AIMarker* marker)
{
    return AIMarkerInterface::MakeRef(marker);
}

void AIManager::ForgetObject(const AIObjectRef& object)
{
    if (!object.IsValid())
    {
        return;
    }
    // The near-miss copy may hold this object's reference, so it is voided even in the middle of a
    // pass.
    ++mAgentsVersion;
    mStimuli.RemoveStimuliOf(object);
    for (int32_t i = 0; i < mDangerAreas.GetCount();)
    {
        AIDangerArea* area = mDangerAreas[i].Get();
        // An area whose maker still keeps the pointer stays listed although its source is gone;
        // the maker gives it back through RemoveDangerArea. After a removal the index stands
        // still, because another area has moved into that slot.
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

// Only individuals matter here; a squad or null fails the cast and nothing happens. Unlike
// ForgetObject, this leaves the object's stimuli and danger areas alone and does not address the
// squads.
void AIManager::OnIndividualDisabled(AIAgent* agent)
{
    if (RttiCast<AIIndividual>(agent) == nullptr)
    {
        return;
    }
    // A disabled individual is no threat to anyone and nobody speaks of it.
    const AIObjectRef object = agent->GetOwnObject();
    for (int32_t i = 0; i < mAgents.GetCount(); ++i)
    {
        mAgents[i]->OnIndividualDisabled(object);
    }
    if (mSignalManager != nullptr)
    {
        mSignalManager->ForgetObject(object);
    }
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

// The event name is built from the goal's class, so a goal of a class named Patrol would report
// PatrolComplete. Without a goal there is no name to build and no event is sent.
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
    // An individual that joins voids the near-miss copy. AddSquad has no such step because that
    // copy is read from mAgents alone.
    ++mAgentsVersion;
    mAgents.Add(agent);
}

void AIManager::AddSquad(AIAgent* squad)
{
    mSquads.Add(squad);
}

void AIManager::RemoveAgent(AIAgent* agent)
{
    // An agent that is not listed is left alone, so a second removal does not run OnDeath or the
    // notifications again.
    if (mAgents.IndexOf(agent) < 0)
    {
        return;
    }
    // Held until the agents have been told: the list may hold the last reference.
    const Counted<AIAgent> held(agent);
    ++mAgentsVersion;
    if (auto* individual = RttiCast<AIIndividual>(agent))
    {
        // The individual handles its death while it is still listed and before the others drop it.
        // The list entry goes last, so the leaving agent is itself among those that DropAgent
        // notifies.
        individual->OnDeath();
    }
    DropAgent(agent);
    (void)mAgents.Remove(agent);
}

void AIManager::DropAgent(AIAgent* agent)
{
    // The signal manager is told only about agents whose class is AIIndividual itself, compared by
    // name hash; squads skip this step. The loop below runs for whatever agent was passed.
    if (mSignalManager != nullptr && agent != nullptr &&
        agent->GetClassDescriptor()->GetNameHash() == AIIndividual::StaticClassDescriptor.GetNameHash())
    {
        mSignalManager->ForgetAgent(agent, agent->GetOwnObject());
    }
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

void AIManager::FindAgentsInRadius(const Vector3& position, Array<AIAgent*>& out, float radius) const
{
    // Squared lengths are compared, which spares the square root. With a radius of 5, an
    // individual at distance 5 is left out because 25 < 25 fails, and a radius of 0 finds nobody.
    // Matches are appended, so what the caller already has in the array stays.
    const float radiusSquared = radius * radius;
    for (int32_t i = 0; i < mAgents.GetCount(); ++i)
    {
        const AIObjectRef object = mAgents[i]->GetOwnObject();
        if ((object.Answers().GetPosition(object.mObject) - position).LengthSquared() < radiusSquared)
        {
            out.Add(mAgents[i]);
        }
    }
}

void AIManager::CollectObjects(Array<AIAgent*>& out) const
{
    for (const AITimeSlicedList* list : {&mAgents, &mSquads})
    {
        for (int32_t i = 0; i < list->GetCount(); ++i)
        {
            out.Add((*list)[i]);
        }
    }
}

void AIManager::RemoveAllAgents()
{
    // The count is read again on each turn, since a removal can set off further changes to the
    // list. Each turn removes a listed agent, so the loop comes to an end.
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

// A linear search by exact name, shared by individuals and squads. When several agents have the
// same name, list order decides which one answers.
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

// Passes the entity to the agents only. Stimuli, danger areas, signals and the near-miss copy are
// dealt with by ForgetObject, which takes the AI reference instead.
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
    // Null or an object of another class on the first side is hostile to nothing. On the second
    // side it reaches IsEnemy as null.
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
    // Raised before the kind is tested, so the near-miss copy is voided even for an object of kind
    // 0, of which the agents are not told.
    ++mAgentsVersion;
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
    // The qualified name picks the base class's version; a plain call would enter this method
    // again without end.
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

namespace
{

// The bits of the points of a run (at most 64; the arrays hold whole groups of 4) that lie within the radius of a
// segment: the closest point at t = dot / length² clamped to [0, 1], t = 0 for a segment of no length; a distance
// that is not a number counts as close, as the plain comparison has it.
uint64_t FindCloseRunPlain(const float* xs, const float* ys, const float* zs, int32_t count, const Vector3& start,
                           const Vector3& along, float lengthSquared, float radiusSquared)
{
    uint64_t close = 0;
    for (int32_t j = 0; j < count; ++j)
    {
        float t = 0.0f;
        // A segment of no length would divide by zero here, so t stays 0 and the distance is
        // measured to the start point.
        if (lengthSquared > 0.0f)
        {
            // For a segment from the origin along (10, 0, 0) the squared length is 100. The point
            // (4, 3, 0) gives t = 40 / 100 = 0.4, closest point (4, 0, 0) and squared distance 9.
            // The point (-4, 3, 0) gives -0.4, clamped to 0, and squared distance 25.
            t = ((xs[j] - start.x) * along.x + (ys[j] - start.y) * along.y + (zs[j] - start.z) * along.z) /
                lengthSquared;
            t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        }
        const float dx = xs[j] - (start.x + along.x * t);
        const float dy = ys[j] - (start.y + along.y * t);
        const float dz = zs[j] - (start.z + along.z * t);
        // A point exactly on the radius counts as close: squared distance 9 against a radius of 3
        // is not greater than 9. The cast to 64 bits comes before the shift because j can reach
        // 63.
        close |= static_cast<uint64_t>(!(dx * dx + dy * dy + dz * dz > radiusSquared)) << j;
    }
    return close;
}

#if defined(__SSE2__)
// The same, four points at a time, to the bit: the same operations in the same order without contraction, and the
// clamps as the instructions' maximum and minimum, which answer the second operand for a NaN or two zeros, as the
// comparisons above do.
uint64_t FindCloseRunVector(const float* xs, const float* ys, const float* zs, int32_t count, const Vector3& start,
                            const Vector3& along, float lengthSquared, float radiusSquared)
{
    const __m128 sx = _mm_set1_ps(start.x);
    const __m128 sy = _mm_set1_ps(start.y);
    const __m128 sz = _mm_set1_ps(start.z);
    const __m128 ax = _mm_set1_ps(along.x);
    const __m128 ay = _mm_set1_ps(along.y);
    const __m128 az = _mm_set1_ps(along.z);
    const __m128 length = _mm_set1_ps(lengthSquared);
    const __m128 limit = _mm_set1_ps(radiusSquared);
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const bool hasLength = lengthSquared > 0.0f;
    uint64_t close = 0;
    for (int32_t j = 0; j < count; j += 4)
    {
        // Each load reads four floats even when fewer points remain, so a run of 5 reads 8. The
        // arrays must be padded to a multiple of 4, as ReadNearMissTargets does. The loads accept
        // any alignment.
        const __m128 x = _mm_loadu_ps(xs + j);
        const __m128 y = _mm_loadu_ps(ys + j);
        const __m128 z = _mm_loadu_ps(zs + j);
        __m128 t = zero;
        if (hasLength)
        {
            const __m128 dot =
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_sub_ps(x, sx), ax), _mm_mul_ps(_mm_sub_ps(y, sy), ay)),
                           _mm_mul_ps(_mm_sub_ps(z, sz), az));
            t = _mm_min_ps(one, _mm_max_ps(zero, _mm_div_ps(dot, length)));
        }
        const __m128 dx = _mm_sub_ps(x, _mm_add_ps(sx, _mm_mul_ps(ax, t)));
        const __m128 dy = _mm_sub_ps(y, _mm_add_ps(sy, _mm_mul_ps(ay, t)));
        const __m128 dz = _mm_sub_ps(z, _mm_add_ps(sz, _mm_mul_ps(az, t)));
        const __m128 d2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
        // The mask has one bit per lane and is shifted to the place of its group: lane 1 of the
        // group at j = 4 becomes bit 5.
        close |= static_cast<uint64_t>(_mm_movemask_ps(_mm_cmpngt_ps(d2, limit))) << j;
    }
    // Padding points lie at the origin and could come out as close, so bits from count upwards are
    // cleared; a run of 5 keeps the lowest five. A full run skips the mask because shifting a
    // 64-bit value by 64 is undefined.
    return count < 64 ? close & ((uint64_t(1) << count) - 1) : close;
}
#endif

} // namespace

void AIManager::BeginNearMissPass()
{
    mNearMissPass = true;
    // Any version other than the current one forces the first CountNearMisses of the pass to read
    // afresh. The subtraction is unsigned, so it also differs when the counter is 0, where it
    // wraps to the largest value.
    mNearMissTargetsVersion = mAgentsVersion - 1;
}

void AIManager::EndNearMissPass()
{
    // With the flag off, each later CountNearMisses call reads the individuals anew, so the
    // cleared targets are not relied on.
    mNearMissPass = false;
    mNearMissTargets.Clear(true);
}

void AIManager::ReadNearMissTargets()
{
    const int32_t count = mAgents.GetCount();
    mNearMissTargets.Clear(true);
    mNearMissTargets.Reserve(count);
    // Whole groups of 4 for the vector form; the bits of the padding are dropped.
    const int32_t padded = (count + 3) / 4 * 4;
    for (Array<float>* axis : {&mNearMissX, &mNearMissY, &mNearMissZ})
    {
        axis->SetCount(padded);
        for (int32_t i = count; i < padded; ++i)
        {
            (*axis)[i] = 0.0f;
        }
    }
    for (int32_t i = 0; i < count; ++i)
    {
        AIAgent* agent = mAgents[i];
        NearMissTarget target;
        target.mAgent = agent;
        target.mObject = agent->GetOwnObject();
        const AIObjectInterface& answers = target.mObject.Answers();
        const Vector3 position = answers.GetPosition(target.mObject.mObject);
        mNearMissX[i] = position.x;
        mNearMissY[i] = position.y;
        mNearMissZ[i] = position.z;
        // The side is null when the object's faction is not an AIFaction, and it is handed to
        // IsEnemy like that.
        target.mFaction = RttiCast<const AIFaction>(answers.GetFaction(target.mObject.mObject));
        mNearMissTargets.Add(target);
    }
    mNearMissTargetsVersion = mAgentsVersion;
    // The hostility bits follow the order of the targets just read, so they are void as well. Null
    // cannot equal the shooter's faction in CountNearMisses, which therefore reads them again.
    mNearMissHostileTo = nullptr;
}

void AIManager::ReadNearMissHostility(const AIFaction* shooterFaction)
{
    const int32_t count = mNearMissTargets.GetCount();
    // One word per 64 targets, rounded up: 130 targets need 3 words, and target 70 is bit 6 of
    // word 1. The words are zeroed first because the loop below only sets bits.
    mNearMissHostile.SetCount((count + kNearMissRun - 1) / kNearMissRun);
    for (uint64_t& word : mNearMissHostile)
    {
        word = 0;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        if (shooterFaction->IsEnemy(mNearMissTargets[i].mFaction))
        {
            mNearMissHostile[i / kNearMissRun] |= uint64_t(1) << (i % kNearMissRun);
        }
    }
    mNearMissHostileTo = shooterFaction;
}

void AIManager::CountNearMisses(const AIObjectRef& shooter, const Vector3& start, const Vector3& end, float radius)
{
    // The same test as AIObjectRef::IsEnemyOf, with the shooter's side read once and the distance test first: the
    // bullet trails call this for every segment of every frame, so within a pass the individuals and their hostility
    // to the shooter's side are read once, and the distances of a run of them are found without a branch (most are
    // far, but not predictably so) before the few close ones are looked at.
    const AIFaction* shooterFaction = RttiCast<const AIFaction>(shooter.Answers().GetFaction(shooter.mObject));
    // A shooter without a faction has no enemies, so nothing is read and nobody counts a near
    // miss.
    if (shooterFaction == nullptr)
    {
        return;
    }
    // Outside a pass the positions are read on every call. Within one they are read again only
    // after a version change, so an individual that merely moved would still be tested at its old
    // position.
    if (!mNearMissPass || mNearMissTargetsVersion != mAgentsVersion)
    {
        ReadNearMissTargets();
    }
    // Consecutive shots from one side share the bits; a shot from another side rebuilds them for
    // all targets.
    if (shooterFaction != mNearMissHostileTo)
    {
        ReadNearMissHostility(shooterFaction);
    }
    const uint32_t version = mAgentsVersion;
    const Vector3 along = end - start;
    const float lengthSquared = along.LengthSquared();
    const float radiusSquared = radius * radius;
    // The pointers are taken after the reads above, which resize these arrays and may move their
    // storage.
    const float* xs = mNearMissX.GetData();
    const float* ys = mNearMissY.GetData();
    const float* zs = mNearMissZ.GetData();
    const int32_t count = mNearMissTargets.GetCount();
    for (int32_t first = 0; first < count; first += kNearMissRun)
    {
        const int32_t run = count - first < kNearMissRun ? count - first : kNearMissRun;
#if defined(__SSE2__)
        const uint64_t found = sVectorNearMisses ? FindCloseRunVector(xs + first, ys + first, zs + first, run, start,
                                                                      along, lengthSquared, radiusSquared)
                                                 : FindCloseRunPlain(xs + first, ys + first, zs + first, run, start,
                                                                     along, lengthSquared, radiusSquared);
#else
        const uint64_t found =
            FindCloseRunPlain(xs + first, ys + first, zs + first, run, start, along, lengthSquared, radiusSquared);
#endif
        // Both words describe the same 64 targets, so the AND leaves the ones that are close and
        // hostile. Close bits 1011 and hostile bits 0110 leave 0010, the target at first + 1. Each
        // turn clears the lowest set bit, so the loop runs once per hit.
        for (uint64_t close = found & mNearMissHostile[first / kNearMissRun]; close != 0; close &= close - 1)
        {
            const NearMissTarget& target = mNearMissTargets[first + std::countr_zero(close)];
            // The shooter can be among the individuals read, and its own shot does not count
            // against it.
            if (target.mObject == shooter)
            {
                continue;
            }
            target.mAgent->CountNearMiss();
            if (version != mAgentsVersion)
            {
                // The agent changed the individuals or a side: what was read no longer holds.
                return;
            }
        }
    }
}

void AIManager::CreateDangerArea(const Vector3& position, float radius, float expiry)
{
    // Goes through the overload that takes a name, which lists and stamps the area, and then
    // places it. The area is not marked as handed out, so ForgetObject may remove it with its
    // source.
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
        // Marks the area as held by its maker, which ForgetObject respects. The entry is dropped
        // together with the area in RemoveDangerAreaAt.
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
    // The list takes its counted reference right after creation, and the pointer returned to the
    // caller is a plain one that does not keep the area alive.
    mDangerAreas.Add(Counted<AIDangerArea>(area));
    area->mCreationTime = mGameTime;
    (void)area->SetName(name);
    return area;
}

// Matches by pointer; null or an area already gone finds nothing. It returns right after the
// removal, which has reordered the list.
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
    // This has to come before the swap below, while the index still names the area that goes.
    // Otherwise a bare pointer to a released area would remain in mHandedOut.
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
    // Filling the gap with the last entry avoids shifting the rest but changes the order: removing
    // index 1 of 4 puts the area from index 3 at 1. The last area itself needs no move.
    if (index != last)
    {
        mDangerAreas[index] = mDangerAreas[last];
    }
    mDangerAreas.RemoveAt(last);
}

// Uses CreateDangerArea and not AddDangerArea, so an area made by a script is not marked as held
// and its position and radius are not set here.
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
