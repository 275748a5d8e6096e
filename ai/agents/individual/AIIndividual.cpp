/*
 * Runs an agent tied to a game object through AIObjectRef, which answers for its name, health,
 * position and waypoint, so Attach has to come before those are asked for. Each think picks a
 * configuration and a perception, feeds the threat knowledge, speaks its messages and lets the
 * base class update; the body is stepped separately in UpdateBody. Sleep has a winding-down stage
 * before the real one, and both methods read its two flags. Waypoint claims follow the move target
 * and are released on destruction. Checkpoints use one fixed field order and are read in full
 * before being applied.
 */
#include "ai/agents/individual/AIIndividual.h"

#include "ai/agents/AICheckpointForms.h"
#include "ai/agents/AIContextResource.h"
#include "ai/agents/AIGoalCommandActivated.h"
#include "ai/agents/AIManager.h"
#include "ai/agents/AITimeSlice.h"
#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/agents/config/AIIndividualParts.h"
#include "ai/agents/config/AIIndividualResource.h"
#include "ai/bodies/AIAimProfile.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/AIPosture.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "ai/squads/navigation/AITerrainManager.h"
#include "ai/squads/navigation/AIWaypointClaims.h"
#include "ai/squads/navigation/AIWaypointGrid.h"
#include "ai/squads/perception/AIPerception.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "entity/core/Entity.h"
#include "entity/services/AINearestWaypointService.h"
#include "entity/services/AISpecialObject.h"

#include <cmath>
#include <utility>

DROVMARK_DEFINE_CLASS(AIIndividual, AIDirectableAgent)
{
    // What the vehicles ask of their crews' agents, and the alert operations and settings a script reaches through
    // the actor's forwarders.
    DROVMARK_SCRIPT_METHOD(Sleep, "", "");
    DROVMARK_SCRIPT_METHOD(WakeUp, "", "");
    DROVMARK_SCRIPT_METHOD(ForceAlertLevel, "s", "");
    DROVMARK_SCRIPT_METHOD(AlertFor, "s", "");
    DROVMARK_SCRIPT_METHOD(AlertForEntity, "s", "");
    // Scripts know this as GetAlertLevel but receive the level as a string, so the binding goes to
    // the method that returns the name.
    DROVMARK_NAMED_SCRIPT_METHOD("GetAlertLevel", GetAlertLevelName, "", "s");
    DROVMARK_SCRIPT_METHOD(TestAlertLevel, "s", "i");
    DROVMARK_SCRIPT_METHOD(HasSpotted, "s", "b");
    DROVMARK_SCRIPT_METHOD(IsPerceiving, "s", "b");
    DROVMARK_SCRIPT_METHOD(SetVoiceID, "i", "");
    DROVMARK_SCRIPT_METHOD(SetFallbackVoiceID, "i", "");
    DROVMARK_SCRIPT_METHOD(SetIndividualResource, "s", "");
    DROVMARK_SCRIPT_METHOD(ResetAreaOfOperation, "", "");
}

// The posture is kept by address, so it starts on the "any" posture and there is one to read
// before the first move is set.
AIIndividual::AIIndividual() : mMoveTargetPosture(&AIPosture::Any()) {}

AIIndividual::~AIIndividual()
{
    // Claims are held under the object's reference, not by this agent, so without this a waypoint
    // would stay taken after the individual is gone.
    ReleaseClaims();
}

String AIIndividual::GetName() const
{
    return mObjectRef.Answers().GetName(mObjectRef.mObject);
}

bool AIIndividual::IsReadyToThink() const
{
    // The goals read the configuration without a test: until the resource has chosen one they do not run.
    return mConfiguration != nullptr;
}

void AIIndividual::Attach(AIBodyInterface* body, const AIObjectRef& object, bool fresh)
{
    // Stored first, because the health, position and waypoint lookups below all ask through it.
    mObjectRef = object;
    AIIndividualResource* resource = mResource.Get();
    // This perception serves only as a start; each waking think sets the one that ChoosePerception
    // returns.
    AIPerception* idle = resource != nullptr ? RttiCast<AIPerception>(resource->GetIdlePerception()) : nullptr;
    mThreats.Init(idle, object, body != nullptr ? body->GetLookFacet() : nullptr);
    mBody.SetBody(body);
    if (body != nullptr)
    {
        if (AIBodyWeaponFacet* weapons = body->GetWeaponFacet())
        {
            weapons->SetAimProfile(resource != nullptr ? RttiCast<AIAimProfile>(resource->mAimProfile.Get()) : nullptr);
        }
    }
    SelectConfigurationForHealth();
    // An attach that is not fresh skips this block, so the area of operation, rally waypoint and
    // talk partners already held are kept.
    if (fresh)
    {
        // The range is stored before the reset, which reads the area back and changes only its
        // waypoint id, so the range survives. On an individual that is not waypoint-based the
        // reset sets the home position instead.
        AIWaypointRef area = GetAreaOfOperation();
        area.SetRange(kAreaOfOperationRange);
        SetAreaOfOperation(area);
        ResetAreaOfOperation();
        const uint16_t own = GetOwnWaypoint();
        // A rally waypoint set earlier wins; the individual's own waypoint only fills a gap.
        if (GetRallyWaypoint() == kNoWaypoint && own != kNoWaypoint)
        {
            SetRallyWaypoint(own);
        }
        mTalkPartners.Clear(false);
        mCorpseScanTimer = 0.0f;
    }
}

void AIIndividual::SelectConfigurationForHealth()
{
    // Without a resource the configuration stays as it is, and while that is null IsReadyToThink
    // keeps the goals from running.
    if (mResource == nullptr)
    {
        return;
    }
    AIConditionContext inputs;
    FillHealthCondition(inputs);
    // No choice keeps the configuration in force.
    if (AIIndividualConfig* chosen = mResource->SelectConfiguration(inputs))
    {
        mConfiguration = chosen;
    }
}

// Alert level picks the idle or the alert pair, and night picks within the pair. A missing night
// perception falls back to the day one of the same pair, never to the other pair, and without a
// manager it counts as day.
AIPerception* AIIndividual::ChoosePerception() const
{
    const AIIndividualResource* resource = mResource.Get();
    if (resource == nullptr)
    {
        return nullptr;
    }
    const AIManager* manager = AIManager::Get();
    const bool night = manager != nullptr && manager->IsNight();
    Resource* chosen = nullptr;
    if (mThreats.GetAlertLevel() == AIThreatKnowledge::kLevelNoThreats)
    {
        chosen = night && resource->GetIdleNightPerception() != nullptr ? resource->GetIdleNightPerception()
                                                                        : resource->GetIdlePerception();
    }
    else
    {
        chosen = night && resource->GetAlertNightPerception() != nullptr ? resource->GetAlertNightPerception()
                                                                         : resource->GetAlertPerception();
    }
    return RttiCast<AIPerception>(chosen);
}

void AIIndividual::ClaimNearestWaypoint()
{
    const uint16_t own = GetOwnWaypoint();
    AITerrainManager* terrain = AITerrainManager::GetCurrent();
    AIWaypointClaims* claims = terrain != nullptr ? terrain->GetClaims() : nullptr;
    // An individual that already holds a claim leaves here, so running this every think does not
    // move a claim made by a move order.
    if (own == kNoWaypoint || claims == nullptr || claims->FindClaim(mObjectRef) != nullptr)
    {
        return;
    }
    uint16_t mask = 0;
    uint16_t conflict = 0;
    claims->GetClaimMasks(mObjectRef, mask, conflict);
    if (!claims->IsClaimedWith(own, mask))
    {
        // Besides claiming the waypoint, this makes it the move target, so the individual's target
        // becomes the place where it already stands.
        SetMoveWaypoint(own, AIPosture::Any());
    }
}

void AIIndividual::Update(const AITimeSlice& slice)
{
    // A sleeping individual still speaks and gets the base update, but it perceives nothing,
    // claims nothing and keeps its configuration.
    if (IsSleeping())
    {
        UpdateSpeech();
        AIDirectableAgent::Update(slice);
        return;
    }
    // The configuration and perception are chosen first because the threat update reads them. The
    // perception depends on the alert level left by the previous think, so a level that changes in
    // this update affects the choice one think later.
    SelectConfigurationForHealth();
    mThreats.SetPerception(ChoosePerception());
    ClaimNearestWaypoint();
    mThreats.Update(mBody.GetBody(), mConfiguration, slice.mPeriod, mSightFactor, mHearingFactor);
    // Runs before the dead threats are dropped, while they can still be found in the threat
    // knowledge.
    DetectThreatEvents();
    mThreats.DropDeadThreats();
    ScanForCorpses(slice.mPeriod);
    // Copied: saying a line does not touch the list, but a line's handlers may reach the threat knowledge.
    const Array<String> messages = mThreats.GetMessages();
    const bool quiet = GetStealth() == kStealthy;
    for (const String& message : messages)
    {
        // A stealthy individual says a variant of the line: "msg_heal" would go out as
        // "msg_heal_quiet".
        Say(quiet ? message + String("_quiet") : message, AIObjectRef(), AIObjectRef());
    }
    // The talk states' step comes with the conversations.
    if (mGoingToSleep && GetCurrentGoal() == nullptr && !mBody.HasActiveGoal() && !mBody.HasBusySkill())
    {
        FallAsleep();
        return;
    }
    UpdateSpeech();
    AIDirectableAgent::Update(slice);
}

void AIIndividual::UpdateBody(const AITimeSlice& slice)
{
    // An individual on its way to sleep still gets body updates, because its running goals and
    // skills need them to end, and falling asleep waits for that.
    if (mSleeping && !mGoingToSleep)
    {
        return;
    }
    const AIContextResource* context = GetCurrentContext();
    mBody.SetContext(context != nullptr ? context->mSkillContext : 1);
    UpdateSpeechBody();
    AIFrameTime frame;
    frame.mTime = slice.mTime;
    frame.mStep = slice.mPeriod;
    mBody.Update(frame);
}

AIContextResource* AIIndividual::GetCurrentContext()
{
    AIGoal* goal = GetCurrentGoal();
    // Three sources are tried in turn: the configuration's context for the goal, the context named
    // by the current command, then the default for the alert level. The result can still be null,
    // which UpdateBody allows for.
    AIContextResource* context = mConfiguration != nullptr ? mConfiguration->GetMoveContextForGoal(goal) : nullptr;
    if (context == nullptr && mResource != nullptr)
    {
        const AICommand* head = GetCurrentCommand();
        auto* commanded = RttiCast<AIGoalCommandActivated>(goal);
        // The command's hint counts only while the running goal is one that accepts that command,
        // so an order waiting in the queue does not change how an unrelated goal moves.
        if (head != nullptr && head->mContextName.GetLength() != 0 && commanded != nullptr &&
            commanded->AcceptsCurrentCommand(*this))
        {
            context = mResource->FindContextForHint(head->mContextName);
        }
    }
    if (context == nullptr && mConfiguration != nullptr)
    {
        context = mConfiguration->GetDefaultMoveContext(mThreats.GetAlertLevel());
    }
    return context;
}

void AIIndividual::Sleep()
{
    // A repeated call does nothing, so the manager is told only once for each time the individual
    // falls asleep.
    if (mSleeping || mGoingToSleep)
    {
        return;
    }
    AIDirectableAgent::Sleep();
    mBody.ClearAllGoals();
    mGoingToSleep = true;
    // Clearing the goals may leave one winding down or a skill busy. Then only mGoingToSleep is
    // set, and a later Update completes the sleep.
    if (mBody.HasActiveGoal() || mBody.HasBusySkill())
    {
        return;
    }
    FallAsleep();
}

void AIIndividual::FallAsleep()
{
    // Both flags change together, so they are never true at once; ReadRecord refuses a saved
    // individual that breaks this rule. The manager hears of the sleep here and not when it is
    // asked for.
    mGoingToSleep = false;
    mSleeping = true;
    if (AIManager* manager = AIManager::Get())
    {
        manager->OnIndividualDisabled(this);
    }
}

void AIIndividual::WakeUp()
{
    if (!mSleeping && !mGoingToSleep)
    {
        return;
    }
    // Read before the flags are cleared. Waking an individual that was still going to sleep only
    // cancels the request: the manager was never told it was disabled, so it must not be told it
    // is enabled.
    const bool wasAsleep = mSleeping && !mGoingToSleep;
    mSleeping = false;
    mGoingToSleep = false;
    if (wasAsleep)
    {
        if (AIManager* manager = AIManager::Get())
        {
            manager->OnIndividualEnabled(this);
        }
    }
}

bool AIIndividual::IsInCombat()
{
    // Being under attack or worse is enough by itself; below that level, combat depends on how
    // near the confirmed threats are.
    if (mThreats.GetAlertLevel() >= AIThreatKnowledge::kLevelUnderAttack)
    {
        return true;
    }
    // Written as a negation so that a radius that is not a number ends here too, along with zero
    // and negative ones.
    if (!(mCombatRadius > 0.0f))
    {
        return false;
    }
    const AIBodyInterface* body = mBody.GetBody();
    const Vector3 position = body != nullptr ? body->GetPosition() : GetPosition();
    // Squared lengths are compared to spare a square root. With a radius of 10 the limit is 100,
    // and a threat at an offset of (6, 8, 0) gives 36 + 64 = 100 and still counts.
    const float limit = mCombatRadius * mCombatRadius;
    for (AIThreat* threat = mThreats.NextConfirmedThreat(nullptr); threat != nullptr;
         threat = mThreats.NextConfirmedThreat(threat))
    {
        // Only two values of the exposure bits pass: has-seen alone, or the whole mask. The
        // distance is taken to where the threat was last seen, which may not be where it is now.
        const uint32_t exposure = threat->mFlags & AIThreat::kExposureMask;
        if ((exposure == AIThreat::kExposureHasSeen || exposure == AIThreat::kExposureMask) &&
            (threat->mLastSeenPosition - position).LengthSquared() <= limit)
        {
            return true;
        }
    }
    return false;
}

void AIIndividual::ForgetObject(const AIObjectRef& object)
{
    // The reference can sit in the base class, the threats, the line waiting to be spoken, two
    // body goals and the talk partners. A new member that keeps an object reference has to be
    // cleared here as well.
    AIDirectableAgent::ForgetObject(object);
    mThreats.RemoveThreat(object);
    mPendingLine.Forget(object);
    if (auto* talk = mBody.FindGoal<AIBodyGoalTalk>())
    {
        talk->mSignal.Forget(object);
    }
    if (auto* gesture = mBody.FindGoal<AIBodyGoalGesture>())
    {
        gesture->mSignal.Forget(object);
    }
    for (int32_t i = 0; i < mTalkPartners.GetCount(); ++i)
    {
        if (mTalkPartners[i].mActor == object)
        {
            // The loop ends with the first match, so the shift that RemoveAt causes cannot upset
            // the index.
            mTalkPartners.RemoveAt(i);
            // The conversation's end comes with the conversations.
            break;
        }
    }
}

void AIIndividual::OnAgentRemoved(AIAgent* agent)
{
    if (auto* individual = RttiCast<AIIndividual>(agent))
    {
        ForgetObject(individual->GetObjectRef());
    }
    // The preferred squad is a plain pointer, so it must be cleared when its agent goes. The squad
    // goals then see no preferred squad.
    if (agent != nullptr && agent == mPreferredSquad)
    {
        mPreferredSquad = nullptr;
    }
}

void AIIndividual::ForgetEntity(Entity* entity)
{
    AIDirectableAgent::ForgetEntity(entity);
    // The null test is needed by itself: with no special object entity set, a null argument would
    // compare equal to the stored null and wipe the special object's data.
    if (entity == nullptr || static_cast<CoreObject*>(entity) != mSpecialObjectEntity)
    {
        return;
    }
    // The body goals hold the object through its kind; the kind they hold is the special object's own.
    AISpecialObject* object = mSpecialObject;
    if (auto* mount = mBody.FindGoal<AIBodyGoalMountObject>(); mount != nullptr && mount->mObject == object)
    {
        mount->mObject = nullptr;
    }
    if (auto* unmount = mBody.FindGoal<AIBodyGoalUnmountObject>(); unmount != nullptr && unmount->mObject == object)
    {
        unmount->mObject = nullptr;
    }
    // The three goals below hold the object as one of its kinds, and asking for a kind needs the
    // object, so they are skipped when there is none.
    if (object != nullptr)
    {
        if (auto* idle = mBody.FindGoal<AIBodyGoalUseIdleObject>();
            idle != nullptr && idle->mObject != nullptr && idle->mObject == object->AsIdleObject())
        {
            idle->mObject = nullptr;
        }
        if (auto* ordered = mBody.FindGoal<AIBodyGoalUseOrderedObject>();
            ordered != nullptr && ordered->mObject != nullptr && ordered->mObject == object->AsOrderedObject())
        {
            ordered->mObject = nullptr;
        }
        if (auto* collect = mBody.FindGoal<AIBodyGoalCollectObject>();
            collect != nullptr && collect->mObject != nullptr && collect->mObject == object->AsCollectableObject())
        {
            collect->mObject = nullptr;
        }
    }
    // Cleared only after the body goals, which are matched against this pointer. The four members
    // describe one use and are reset together.
    mSpecialObject = nullptr;
    mSpecialObjectEntity = nullptr;
    mSpecialObjectPoint = String();
    mSpecialObjectParam = 0;
}

void AIIndividual::OnIndividualDisabled(const AIObjectRef& object)
{
    // The object still exists, so only its threat entry goes; ForgetObject also drops the signals
    // and talk partners that refer to it.
    mThreats.RemoveThreat(object);
}

void AIIndividual::OnObjectFactionChanged(const AIObjectRef& object)
{
    mThreats.ForgetIfNotHostile(object);
}

AIIndividualParts AIIndividual::GetIndividualParts()
{
    AIIndividualParts parts;
    parts.mResource = &mResource;
    return parts;
}

void AIIndividual::SetSquad(AIAgent* squad)
{
    // Leaving a squad cancels the commands. Passing straight from one squad to another does not.
    if (squad == nullptr)
    {
        CancelCommands(0);
    }
    mSquad = squad;
    // No squad, or a squad without a rally waypoint, leaves the individual's own rally waypoint as
    // it was.
    if (auto* directable = RttiCast<AIDirectableAgent>(squad);
        directable != nullptr && directable->GetRallyWaypoint() != kNoWaypoint)
    {
        SetRallyWaypoint(directable->GetRallyWaypoint());
    }
}

namespace
{

AIWaypointClaims* CurrentClaims()
{
    AITerrainManager* terrain = AITerrainManager::GetCurrent();
    return terrain != nullptr ? terrain->GetClaims() : nullptr;
}

} // namespace

void AIIndividual::SetMovePosition(const Vector3& position, uint16_t waypoint, const AIPosture& posture)
{
    mMoveTargetPosition = position;
    // Only the address is kept, so the posture passed in must outlive its use as the move target;
    // a temporary would leave the pointer dangling.
    mMoveTargetPosture = &posture;
    if (waypoint == kNoWaypoint)
    {
        mMoveTargetWaypoint = kNoWaypoint;
        // The lookup is for waypoint-based individuals only. Others, and those without a lookup
        // service, move by position alone and keep kNoWaypoint.
        if (mResource != nullptr && mResource->mIsWaypointBased)
        {
            if (AINearestWaypointService* nearest = AINearestWaypointService::Get())
            {
                mMoveTargetWaypoint = nearest->FindNearestWaypoint(position, kNoWaypoint);
            }
        }
        // The looked-up waypoint is where the individual heads, not one it holds.
        if (AIWaypointClaims* claims = CurrentClaims())
        {
            claims->RemoveClaim(mObjectRef);
        }
        return;
    }
    // The target is set whatever the claim below returns: a refused claim does not stop the move.
    mMoveTargetWaypoint = waypoint;
    if (AIWaypointClaims* claims = CurrentClaims())
    {
        (void)claims->ClaimWaypoint(mObjectRef, waypoint, 0.0f);
    }
}

void AIIndividual::SetMoveWaypoint(uint16_t waypoint, const AIPosture& posture)
{
    AITerrainManager* terrain = AITerrainManager::GetCurrent();
    if (AIWaypointClaims* claims = terrain != nullptr ? terrain->GetClaims() : nullptr)
    {
        (void)claims->ClaimWaypoint(mObjectRef, waypoint, 0.0f);
    }
    const AIWaypointGrid* grid = terrain != nullptr ? terrain->GetGrid() : nullptr;
    // The bound keeps the lookup inside the grid. Without a grid, or with an id beyond it, the
    // target position keeps its earlier value while the waypoint and posture still change.
    if (grid != nullptr && waypoint < grid->GetCount())
    {
        mMoveTargetPosition = grid->Get(waypoint).GetPosition();
    }
    mMoveTargetWaypoint = waypoint;
    mMoveTargetPosture = &posture;
}

void AIIndividual::ReleaseClaims()
{
    // An individual never attached has no claims under its reference. The scratch individual in
    // Load comes through here when it is destroyed, and this test makes it leave the claims alone.
    if (!mObjectRef.IsValid())
    {
        return;
    }
    if (AIWaypointClaims* claims = CurrentClaims())
    {
        // The main claim and the secondary claims are removed by separate calls, and both are
        // needed to free everything the object holds.
        claims->RemoveClaim(mObjectRef);
        claims->RemoveSecondaryClaims(mObjectRef);
    }
}

void AIIndividual::ConfirmThreatFrom(const AIObjectRef& object)
{
    mThreats.ConfirmThreat(object);
}

void AIIndividual::DropThreat(const AIObjectRef& object)
{
    mThreats.RemoveThreat(object);
}

void AIIndividual::AddNearMiss()
{
    mThreats.AddNearMiss();
}

void AIIndividual::ScanSurroundings()
{
    mThreats.ScanSurroundings();
}

void AIIndividual::ResetAreaOfOperation()
{
    // Individuals that are not waypoint-based, or have no resource yet, are tied to a position
    // instead of a waypoint, so their home moves to where they stand.
    if (mResource == nullptr || !mResource->mIsWaypointBased)
    {
        mHomePosition = GetPosition();
        return;
    }
    const uint16_t own = GetOwnWaypoint();
    // Away from any waypoint the previous area stays, because writing kNoWaypoint would lose it.
    if (own != kNoWaypoint)
    {
        AIWaypointRef area = GetAreaOfOperation();
        area.SetId(own);
        SetAreaOfOperation(area);
    }
}

void AIIndividual::SetIndividualResource(const String& name)
{
    ObjectDatabase* database = gGlobalContext.mDatabase;
    auto* resource = database != nullptr ? RttiCast<AIIndividualResource>(database->FindObject(
                                               &AIIndividualResource::StaticClassDescriptor, name, String(), true))
                                         : nullptr;
    // An unknown name changes nothing: the goals and the resource in force are kept.
    if (resource == nullptr)
    {
        return;
    }
    // Comes after the lookup has succeeded and before the new resource is applied, so goals of the
    // old one do not carry over.
    ClearGoals();
    resource->ApplyTo(*this);
    mBody.SetBody(mBody.GetBody());
}

void AIIndividual::SetSpecialObject(AISpecialObject* object, const String& point, uint32_t param)
{
    // An object set this way has no entity, so ForgetEntity never matches it, and whoever set it
    // has to clear it before it goes.
    SetSpecialObject(nullptr, object, point, param);
}

void AIIndividual::SetSpecialObject(CoreObject* entity, AISpecialObject* object, const String& point, uint32_t param)
{
    mSpecialObjectEntity = entity;
    mSpecialObject = object;
    mSpecialObjectPoint = point;
    mSpecialObjectParam = param;
}

AIWeaponInterface* AIIndividual::GetCurrentWeapon() const
{
    const AIBodyInterface* body = mBody.GetBody();
    const AIBodyWeaponFacet* weapons = body != nullptr ? body->GetWeaponFacet() : nullptr;
    return weapons != nullptr ? weapons->GetCurrentWeapon() : nullptr;
}

float AIIndividual::GetHealthRatio() const
{
    return mObjectRef.Answers().GetHealthFraction(mObjectRef.mObject);
}

float AIIndividual::GetHealth() const
{
    return mObjectRef.Answers().GetHealth(mObjectRef.mObject);
}

Vector3 AIIndividual::GetPosition() const
{
    return mObjectRef.Answers().GetPosition(mObjectRef.mObject);
}

uint16_t AIIndividual::GetOwnWaypoint() const
{
    return mObjectRef.Answers().GetWaypoint(mObjectRef.mObject);
}

float AIIndividual::GetGameTime()
{
    const AIManager* manager = AIManager::Get();
    return manager != nullptr ? manager->GetGameTime() : 0.0f;
}

void AIIndividual::FillHealthCondition(AIConditionContext& inputs) const
{
    // Health is the only input set, so the choice of configuration rests on the health ratio and
    // on whatever the context holds by default.
    inputs.Set(AIConditionContext::kHealth, GetHealthRatio());
}

// The individual's part of the checkpoint record, after its command queue, as read back before any of it is applied.
struct AIIndividual::LoadedRecord
{
    AIIndividualResource* mResource = nullptr;
    float mSightFactor = 1.0f;
    float mHearingFactor = 1.0f;
    CoreObject* mReserved = nullptr;
    CoreObject* mSpecialObjectEntity = nullptr;
    String mSpecialObjectPoint;
    // Signed because the stream carries signed integers. Save and Load cast it, and the bits
    // survive: 0xFFFFFFFF travels as -1 and comes back as 0xFFFFFFFF.
    int32_t mSpecialObjectParam = 0;
    Vector3 mHomePosition;
    AIAgent* mSquad = nullptr;
    AIAgent* mPreferredSquad = nullptr;
    float mCombatRadius = kDefaultCombatRadius;
    int32_t mVoiceId = 0;
    int32_t mFallbackVoiceId = -1;
    bool mGoingToSleep = false;
    bool mSleeping = false;
    Array<AITalkPartner> mTalkPartners;
    bool mLookAtTalkPartners = true;
    CoreObject* mCurrentTalkState = nullptr;
    Array<CoreObject*> mTalkStates;
    float mCorpseScanTimer = 0.0f;
    Array<String> mAllowedIdleObjects;
};

namespace
{

bool ReadBool(CheckpointStream& stream, bool& value)
{
    uint8_t byte = 0;
    if (!stream.ReadBytes(&byte, 1))
    {
        return false;
    }
    // WriteBool writes only 0 or 1, so a byte such as 7 shows a damaged record or a read out of
    // step with the layout. The output is left unset then.
    if (byte > 1)
    {
        return stream.FailRead("Corrupt save game, an individual's flag reads %d", int(byte));
    }
    value = byte != 0;
    return true;
}

void WriteBool(CheckpointStream& stream, bool value)
{
    const uint8_t byte = value ? 1 : 0;
    stream.WriteBytes(&byte, 1);
}

bool ReadFiniteFloat(CheckpointStream& stream, float& value, const char* what)
{
    if (!ReadFloat(stream, value))
    {
        return false;
    }
    // Refuses infinities as well as NaN, which would otherwise spread through every distance
    // computed from the value.
    if (!std::isfinite(value))
    {
        return stream.FailRead("Corrupt save game, an individual's %s is not a number", what);
    }
    return true;
}

bool ReadCount(CheckpointStream& stream, int32_t& count, int32_t most, const char* what)
{
    if (!ReadInt(stream, count))
    {
        return false;
    }
    // Checked before the caller's loop, so a damaged count such as -1 or 2000000000 never decides
    // how many elements are read.
    if (count < 0 || count > most)
    {
        return stream.FailRead("Corrupt save game, an individual holds %d %s", int(count), what);
    }
    return true;
}

// An id that names nothing, or an object of the class (or one derived from it); the class may not exist (null),
// and then only "nothing" is read.
bool ReadIdOfClass(CheckpointStream& stream, CoreObject*& object, const ClassDescriptor* objectClass, const char* what)
{
    CoreObject* found = stream.ReadObjectId();
    // A null object can mean a saved "nothing" or a failed read, so the stream's state is asked
    // before the pointer is looked at.
    if (stream.HasReadFailed())
    {
        return false;
    }
    // This test is what makes the callers' static_cast to the wanted class valid.
    if (found != nullptr && (objectClass == nullptr || !found->GetClassDescriptor()->IsKindOf(objectClass)))
    {
        return stream.FailRead("Corrupt save game, an individual's %s is the %s \"%s\"", what,
                               found->GetClassDescriptor()->GetName().GetText(), found->GetName().GetText());
    }
    object = found;
    return true;
}

} // namespace

void AIIndividual::Save(CheckpointStream& stream)
{
    // The order of the writes is the format: LoadCommands and then ReadRecord read the same fields
    // in the same sequence, with no names or tags between them. A field added, dropped or moved
    // here needs the same change there.
    SaveCommands(stream);
    stream.WriteObjectId(mResource.Get());
    mThreats.Save(stream);
    WriteFloat(stream, mSightFactor);
    WriteFloat(stream, mHearingFactor);
    stream.WriteObjectId(mReservedRef.Get());
    stream.WriteObjectId(mSpecialObjectEntity);
    stream.WriteString(mSpecialObjectPoint);
    WriteInt(stream, static_cast<int32_t>(mSpecialObjectParam));
    WriteFloat(stream, mHomePosition.x);
    WriteFloat(stream, mHomePosition.y);
    WriteFloat(stream, mHomePosition.z);
    stream.WriteObjectId(mSquad);
    stream.WriteObjectId(mPreferredSquad);
    WriteFloat(stream, mCombatRadius);
    WriteInt(stream, mVoiceId);
    WriteInt(stream, mFallbackVoiceId);
    WriteBool(stream, mGoingToSleep);
    WriteBool(stream, mSleeping);
    // The count precedes the elements because the reader has no other way to tell where the list
    // ends. The talk states and idle-object patterns are written the same way.
    WriteInt(stream, mTalkPartners.GetCount());
    for (const AITalkPartner& partner : mTalkPartners)
    {
        // Only the object's id is written; on reading, the manager builds the full reference from
        // it.
        stream.WriteObjectId(partner.mActor.mObject);
        stream.WriteObjectId(partner.mIndividual);
    }
    WriteBool(stream, mLookAtTalkPartners);
    stream.WriteObjectId(mCurrentTalkState);
    WriteInt(stream, mTalkStates.GetCount());
    for (CoreObject* state : mTalkStates)
    {
        stream.WriteObjectId(state);
    }
    WriteFloat(stream, mCorpseScanTimer);
    WriteInt(stream, mAllowedIdleObjects.GetCount());
    for (const String& pattern : mAllowedIdleObjects)
    {
        stream.WriteString(pattern);
    }
}

bool AIIndividual::ReadRecord(CheckpointStream& stream, AIThreatKnowledge& threats, LoadedRecord& record)
{
    // Takes the ids that are cast to their class afterwards. It is reused for several fields, so
    // each value must be moved into the record before the next read.
    CoreObject* object = nullptr;
    if (!ReadIdOfClass(stream, object, &AIIndividualResource::StaticClassDescriptor, "resource"))
    {
        return false;
    }
    record.mResource = static_cast<AIIndividualResource*>(object);
    // The threat knowledge is loaded straight into the argument, not into the record, so a failure
    // further down leaves it changed. Load therefore makes its first pass with a scratch
    // individual's.
    if (!threats.Load(stream) || !ReadFiniteFloat(stream, record.mSightFactor, "sight factor") ||
        !ReadFiniteFloat(stream, record.mHearingFactor, "hearing factor"))
    {
        return false;
    }
    // An object of any class may be reserved, so only the read itself is checked.
    record.mReserved = stream.ReadObjectId();
    if (stream.HasReadFailed() ||
        !ReadIdOfClass(stream, record.mSpecialObjectEntity, &Entity::StaticClassDescriptor, "special object") ||
        !stream.ReadString(record.mSpecialObjectPoint) || !ReadInt(stream, record.mSpecialObjectParam) ||
        !ReadFiniteFloat(stream, record.mHomePosition.x, "home position") ||
        !ReadFiniteFloat(stream, record.mHomePosition.y, "home position") ||
        !ReadFiniteFloat(stream, record.mHomePosition.z, "home position"))
    {
        return false;
    }
    if (!ReadIdOfClass(stream, object, &AIAgent::StaticClassDescriptor, "squad"))
    {
        return false;
    }
    record.mSquad = static_cast<AIAgent*>(object);
    if (!ReadIdOfClass(stream, object, &AIAgent::StaticClassDescriptor, "preferred squad"))
    {
        return false;
    }
    record.mPreferredSquad = static_cast<AIAgent*>(object);
    if (!ReadFiniteFloat(stream, record.mCombatRadius, "combat radius") || !ReadInt(stream, record.mVoiceId) ||
        !ReadInt(stream, record.mFallbackVoiceId) || !ReadBool(stream, record.mGoingToSleep) ||
        !ReadBool(stream, record.mSleeping))
    {
        return false;
    }
    // FallAsleep, Sleep and WakeUp never leave both flags set, so such a record cannot come from a
    // running individual.
    if (record.mGoingToSleep && record.mSleeping)
    {
        return stream.FailRead("Corrupt save game, an individual both asleep and going to sleep");
    }
    int32_t count = 0;
    if (!ReadCount(stream, count, kMostTalkPartners, "talk partners"))
    {
        return false;
    }
    AIManager* manager = AIManager::Get();
    for (int32_t i = 0; i < count; ++i)
    {
        // The actor's id is read even when there is no manager to resolve it, because skipping it
        // would put every later field out of step.
        CoreObject* actor = stream.ReadObjectId();
        if (stream.HasReadFailed() || !ReadIdOfClass(stream, object, &AIIndividual::StaticClassDescriptor, "partner"))
        {
            return false;
        }
        AITalkPartner partner;
        // Without an actor or a manager the reference stays empty, but the partner is still added.
        if (actor != nullptr && manager != nullptr)
        {
            partner.mActor = manager->GetObjectRefOf(actor);
        }
        partner.mIndividual = static_cast<AIAgent*>(object);
        record.mTalkPartners.Add(partner);
    }
    // Talk states are objects of their own class; before a level can hold any, only "none" reads back.
    const ClassDescriptor* talkStateClass = ClassRegistry::FindClass(String("AITalkState"));
    if (!ReadBool(stream, record.mLookAtTalkPartners) ||
        !ReadIdOfClass(stream, record.mCurrentTalkState, talkStateClass, "talk state") ||
        !ReadCount(stream, count, kMostTalkStates, "talk states"))
    {
        return false;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        if (!ReadIdOfClass(stream, object, talkStateClass, "talk state"))
        {
            return false;
        }
        record.mTalkStates.Add(object);
    }
    if (!ReadFiniteFloat(stream, record.mCorpseScanTimer, "corpse scan time") ||
        !ReadCount(stream, count, kMostIdlePatterns, "idle-object patterns"))
    {
        return false;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        String pattern;
        if (!stream.ReadString(pattern))
        {
            return false;
        }
        record.mAllowedIdleObjects.Add(pattern);
    }
    // Catches a failure that shows only in the stream's state and not in a step's return value.
    return !stream.HasReadFailed();
}

bool AIIndividual::Load(CheckpointStream& stream)
{
    // Read once into a scratch individual, so that a record spoilt anywhere changes nothing here; then again for real.
    const int start = stream.GetReadPosition();
    {
        // Takes the commands and the threats, the two parts that are loaded in place, so a bad
        // record spoils only this object, which goes away at the end of the block.
        AIIndividual scratch;
        LoadedRecord record;
        if (!scratch.LoadCommands(stream) || !ReadRecord(stream, scratch.mThreats, record))
        {
            return false;
        }
    }
    (void)stream.SetReadPosition(start);
    LoadedRecord record;
    // Reads the same bytes that have just passed. Commands and threats go into this individual
    // now; the other fields wait in the record until the whole pass has succeeded.
    if (!LoadCommands(stream) || !ReadRecord(stream, mThreats, record))
    {
        return false;
    }
    mSightFactor = record.mSightFactor;
    mHearingFactor = record.mHearingFactor;
    // A record without a resource keeps the one in force. The fields assigned after this call take
    // their saved values even if applying the resource has set them.
    if (record.mResource != nullptr)
    {
        record.mResource->ApplyTo(*this);
    }
    mReservedRef.Reset(record.mReserved);
    // The entity comes back; its use as a special object is taken up again by the step that uses it.
    mSpecialObjectEntity = record.mSpecialObjectEntity;
    mSpecialObject = nullptr;
    mSpecialObjectPoint = record.mSpecialObjectPoint;
    mSpecialObjectParam = static_cast<uint32_t>(record.mSpecialObjectParam);
    mHomePosition = record.mHomePosition;
    // A loaded squad takes its members back itself (with the squads); the individual keeps the reference meanwhile.
    mSquad = record.mSquad;
    mPreferredSquad = record.mPreferredSquad;
    mCombatRadius = record.mCombatRadius;
    mVoiceId = record.mVoiceId;
    mFallbackVoiceId = record.mFallbackVoiceId;
    mGoingToSleep = record.mGoingToSleep;
    mSleeping = record.mSleeping;
    // The record is local and not read again, so its lists are moved instead of copied.
    mTalkPartners = std::move(record.mTalkPartners);
    mLookAtTalkPartners = record.mLookAtTalkPartners;
    mCurrentTalkState = record.mCurrentTalkState;
    mTalkStates = std::move(record.mTalkStates);
    mCorpseScanTimer = record.mCorpseScanTimer;
    mAllowedIdleObjects = std::move(record.mAllowedIdleObjects);
    return true;
}

void AIIndividual::SaveState(CheckpointStream& stream)
{
    Save(stream);
}

void AIIndividual::LoadState(CheckpointStream& stream)
{
    (void)Load(stream);
}
