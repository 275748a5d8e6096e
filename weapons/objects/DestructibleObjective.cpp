/*
 * Makes a destructible piece of scenery something two sides fight over. A hit passes ReceiveHit's
 * filters, then OnHealthChanged, which stops on a machine without authority, and then SetHealth,
 * which destroys the objective at 0 or below and posts a notice; the stored health is then handed
 * to the network objective manager. Update posts one visual and one aural stimulus and holds their
 * records until the objective leaves the database. The AI looks at objectives through one shared
 * interface object, which is given the objective with each query and answers neutral values for an
 * object of another class.
 */
#include "weapons/objects/DestructibleObjective.h"

#include "base/system/Report.h"
#include "core/object/ClassDescriptor.h"
#include "core/object/MsgBase.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/HitInfo.h"
#include "entity/services/AIManagerService.h"
#include "entity/services/AIStimulus.h"
#include "entity/services/GameSystemService.h"
#include "entity/services/InGameNotificationsService.h"
#include "weapons/objects/NetworkObjectiveManagerService.h"
#include "weapons/objects/ObjectiveNotice.h"
#include "weapons/objects/QJLocalizerService.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

DROVMARK_DEFINE_CLASS(DestructibleObjectiveResource, DestructibleObjectResource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Stimuli");
    DROVMARK_FLOAT_ATTRIBUTE("Visual", mVisualStimulus, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Aural", mAuralStimulus, 1.0f);
}

DROVMARK_DEFINE_CLASS(DestructibleObjectiveInstance, DestructibleObjectInstance)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_SCRIPT_METHOD(SetDescription, "s", "");
    DROVMARK_SCRIPT_METHOD(GetDescription, "", "s");
}

namespace
{

// Offline every machine decides: only a running game system can say otherwise.
bool IsAuthoritative()
{
    GameSystemService* game = GameSystemService::Get();
    return game == nullptr || game->IsAuthoritative();
}

// Null for an object of another class; the AI queries below turn that into zero, null or an empty
// position.
DestructibleObjectiveInstance* AsObjective(CoreObject* object)
{
    return RttiCast<DestructibleObjectiveInstance>(object);
}

} // namespace

CoreObject* DestructibleObjectiveResource::CreateInstance(ObjectDatabase* database, bool addToDatabase)
{
    // Passing this class's descriptor makes the base's shared creation code build an objective
    // instead of a plain destructible object.
    return CreateInstanceOf(&DestructibleObjectiveInstance::StaticClassDescriptor, database, addToDatabase);
}

DestructibleObjectiveInstance::DestructibleObjectiveInstance()
{
    mGroup = (mGroup | kGroupSet) & ~kGroupCleared;
}

DestructibleObjectiveInstance::~DestructibleObjectiveInstance() = default;

void DestructibleObjectiveInstance::OnInit(MsgInit& message)
{
    DestructibleObjectInstance::OnInit(message);
    // Pairs the shared interface with this object; the stimuli posted by Update carry this
    // reference, so it has to be set before the first update.
    mAIRef.Set(&ObjectiveAIInterface::Instance(), this);
}

void DestructibleObjectiveInstance::SetChanged()
{
    DestructibleObjectInstance::SetChanged();
    // Applied again after the base has run, so that whatever it left in the group word, the bits
    // set by the constructor hold. A bit in both masks ends up cleared.
    mGroup = (mGroup | kGroupSet) & ~kGroupCleared;
}

bool DestructibleObjectiveInstance::IsHostileAttacker(Entity& attacker)
{
    // Where the level's AI keeps both sides' factions, the attacker's counts the objective's as an enemy or not. A
    // level without AI has no factions at all: the faction fields of the two flag words decide, so that objectives
    // can be damaged in every game.
    AIManagerService* ai = AIManagerService::Get();
    // Both factions are needed for the AI's answer. If either side has none, even in a level with
    // AI, the test falls through to the flag words.
    CoreObject* theirs = ai != nullptr ? attacker.GetAIFaction() : nullptr;
    CoreObject* ours = ai != nullptr ? GetAIFaction() : nullptr;
    if (theirs != nullptr && ours != nullptr)
    {
        return ai->IsHostileTo(theirs, ours);
    }
    return attacker.IsEnemyOf(GetFlags());
}

bool DestructibleObjectiveInstance::ReceiveHit(const HitInfo& hit)
{
    // Read before any damage, because the hit may destroy the objective. The result tells whether
    // it was alive when struck, not whether the hit counted: a refused hit on a living objective
    // also returns true.
    const bool wasAlive = mAlive;
    // Must come before CanBeDamagedBy, which expects its caller to have checked for a resource.
    if (mResource == nullptr)
    {
        return wasAlive;
    }
    // A hit without an attacker skips the faction test. A forced hit does not: from an attacker
    // that is not hostile it is dropped here, before CanBeDamagedBy could let it through.
    if (hit.mAttacker != nullptr && !IsHostileAttacker(*hit.mAttacker))
    {
        return wasAlive;
    }
    if (!CanBeDamagedBy(hit))
    {
        return wasAlive;
    }
    // The difference is not clamped: health 30 and a hit of 50 pass on -20, which destroys the
    // objective.
    OnHealthChanged(mHealth - hit.mAmount);
    return wasAlive;
}

void DestructibleObjectiveInstance::OnHealthChanged(float health)
{
    if (!IsAuthoritative())
    {
        return;
    }
    SetHealth(health);
    if (NetworkObjectiveManagerService* objectives = NetworkObjectiveManagerService::Get())
    {
        // Sends the stored health, not the argument. If SetHealth refused the value, the manager
        // gets the last accepted health again.
        objectives->SetObjectiveHealth(mNetworkIndex, mHealth);
    }
}

void DestructibleObjectiveInstance::SetHealth(float health)
{
    // A NaN compares false with "> 0" and would otherwise fall through to the destruction below.
    // Infinities are refused too.
    if (!std::isfinite(health))
    {
        ReportUnder("Weapons", "The health %g given to objective '%s' is not a number; it is ignored", double(health),
                    GetName().GetText());
        return;
    }
    mHealth = health;
    if (health > 0.0f)
    {
        return;
    }
    Destruct();
    const String text = GetDestroyedNotice();
    if (InGameNotificationsService* notifications = InGameNotificationsService::Get())
    {
        notifications->AddNotice(text.GetText(), kNoticeRed, kNoticeGreen, kNoticeBlue);
    }
}

// The faction field must equal one of the two factions exactly; any other value, or no localizer,
// gives an empty string. Otherwise the faction's localized sentence is combined with the localized
// description.
String DestructibleObjectiveInstance::GetDestroyedNotice()
{
    const uint32_t faction = GetFlags() & kEntityFactionMask;
    const char* key = faction == kEntityUCF ? kUcfNotice : faction == kEntityDraskari ? kDraskariNotice : nullptr;
    const QJLocalizerService* localizer = QJLocalizerService::Get();
    if (key == nullptr || localizer == nullptr)
    {
        return String();
    }
    return FormatObjectiveNotice(localizer->GetStringByInGameID(String(kNoticeTopic), String(key)),
                                 localizer->GetStringByInGameID2(mDescription));
}

void DestructibleObjectiveInstance::SetDescription(const char* description)
{
    // Kept as an identifier for the localizer, not as display text; it is looked up only when the
    // notice is built, so a script may change it until then.
    mDescription = String(description);
}

void DestructibleObjectiveInstance::Update(float dt)
{
    // Runs first so that a state change made by the base update already counts in the test below.
    DestructibleObjectInstance::Update(dt);
    // The base holds the resource under its general type. One that is not an objective resource
    // gives both stimuli a strength of 0.
    auto* resource = RttiCast<DestructibleObjectiveResource>(mResource.Get());
    const float visual = resource != nullptr ? resource->mVisualStimulus : 0.0f;
    const float aural = resource != nullptr ? resource->mAuralStimulus : 0.0f;
    // Only the wreck stops posting; an objective still playing its destruction goes on.
    if (mState == DestructionState::Destructed)
    {
        return;
    }
    AIManagerService* ai = AIManagerService::Get();
    if (ai == nullptr)
    {
        return;
    }
    constexpr uint8_t kFlags = AIStimulus::kFlagSecond | AIStimulus::kFlagThird;
    // A held record is not posted again, so a strength changed later does not reach it. While the
    // pointer is null, each update tries again.
    if (mVisualStimulus == nullptr)
    {
        mVisualStimulus = ai->PostStimulusKind1(GetPosition(), Vector3(), mAIRef, 0, 0, kFlags, -1.0f, visual, 1.0f);
    }
    if (mAuralStimulus == nullptr)
    {
        mAuralStimulus =
            ai->PostStimulusKind2(GetPosition(), mAIRef, 0, 0, kFlags, -1.0f, aural, 0.0f, kAuralOuterRange);
    }
}

void DestructibleObjectiveInstance::OnRemovedFromDatabase(ObjectDatabase* database)
{
    // The pool's records go back by their in-use mark.
    if (mAuralStimulus != nullptr)
    {
        mAuralStimulus->mInUse = false;
        // Once the mark is cleared the pool may hand the record to someone else, so the pointer
        // must go with it. A null pointer also lets Update post anew if the objective is added
        // again.
        mAuralStimulus = nullptr;
    }
    if (mVisualStimulus != nullptr)
    {
        mVisualStimulus->mInUse = false;
        mVisualStimulus = nullptr;
    }
    DestructibleObjectInstance::OnRemovedFromDatabase(database);
}

// The AI's view.

ObjectiveAIInterface& ObjectiveAIInterface::Instance()
{
    static ObjectiveAIInterface instance;
    return instance;
}

bool ObjectiveAIInterface::IsValid(CoreObject* object) const
{
    return AsObjective(object) != nullptr;
}

int32_t ObjectiveAIInterface::GetKind(CoreObject*) const
{
    return kKind;
}

CoreObject* ObjectiveAIInterface::GetFaction(CoreObject* object) const
{
    DestructibleObjectiveInstance* objective = AsObjective(object);
    return objective != nullptr ? objective->GetAIFaction() : nullptr;
}

float ObjectiveAIInterface::GetHealth(CoreObject* object) const
{
    DestructibleObjectiveInstance* objective = AsObjective(object);
    // All or nothing, not a fraction: an objective with 5 health left reports 1, as does one in
    // the Destruction state, and only the wreck reports 0.
    return objective != nullptr && objective->GetState() != DestructionState::Destructed ? 1.0f : 0.0f;
}

int32_t ObjectiveAIInterface::GetTargetPointCount(CoreObject*) const
{
    return 1;
}

Vector3 ObjectiveAIInterface::GetTargetPoint(CoreObject* object, int32_t) const
{
    // The aim point lies at the top of the capped height: at z 3 with a height of 2 within the
    // cap, it is z 5. The index is ignored, as there is one point.
    return GetPosition(object) + Vector3(0.0f, 0.0f, GetHeight(object));
}

int32_t ObjectiveAIInterface::GetPointCount(CoreObject* object, int32_t) const
{
    // Count and points both forward to the target point queries, so the two stay in step.
    return GetTargetPointCount(object);
}

Vector3 ObjectiveAIInterface::GetPoint(CoreObject* object, int32_t, int32_t index) const
{
    return GetTargetPoint(object, index);
}

float ObjectiveAIInterface::GetClearanceRadius(CoreObject*, int32_t) const
{
    return 0.5f;
}

float ObjectiveAIInterface::GetDefensiveCapability(CoreObject*) const
{
    return 0.5f;
}

Vector3 ObjectiveAIInterface::GetPosition(CoreObject* object) const
{
    DestructibleObjectiveInstance* objective = AsObjective(object);
    return objective != nullptr ? objective->GetPosition() : Vector3();
}

uint16_t ObjectiveAIInterface::GetWaypoint(CoreObject* object) const
{
    DestructibleObjectiveInstance* objective = AsObjective(object);
    return objective != nullptr ? objective->GetNavWaypointId() : Entity::kNoWaypoint;
}

float ObjectiveAIInterface::GetHeading(CoreObject* object) const
{
    DestructibleObjectiveInstance* objective = AsObjective(object);
    return objective != nullptr ? objective->GetYaw() : 0.0f;
}

Vector3 ObjectiveAIInterface::GetVelocity(CoreObject* object) const
{
    DestructibleObjectiveInstance* objective = AsObjective(object);
    return objective != nullptr ? *objective->GetVelocity() : Vector3();
}

float ObjectiveAIInterface::GetSpeed(CoreObject* object) const
{
    return GetVelocity(object).Length();
}

float ObjectiveAIInterface::GetHeight(CoreObject* object) const
{
    DestructibleObjectiveInstance* objective = AsObjective(object);
    // The cap keeps the aim point of a tall objective from rising beyond kMaxAimHeight above its
    // position.
    return objective != nullptr ? std::min(objective->GetHeight(), kMaxAimHeight) : 0.0f;
}

float ObjectiveAIInterface::GetRadius(CoreObject* object) const
{
    DestructibleObjectiveInstance* objective = AsObjective(object);
    return objective != nullptr ? objective->GetRadius() : 0.0f;
}

Vector3 ObjectiveAIInterface::GetViewPosition(CoreObject* object) const
{
    // Unlike the target point, this is not raised by the height.
    return GetPosition(object);
}

String ObjectiveAIInterface::GetName(CoreObject*) const
{
    return String("Objective");
}

Entity* ObjectiveAIInterface::GetEntity(CoreObject* object) const
{
    return AsObjective(object);
}

String ObjectiveAIInterface::GetExtraText(CoreObject*) const
{
    return String();
}

String ObjectiveAIInterface::GetDebugText(CoreObject* object) const
{
    char text[64];
    // Prints the AI's 1 or 0, not the stored health, as in "Objective Health 1". Longer text would
    // be cut to fit the buffer.
    std::snprintf(text, sizeof text, "%s Health %d", GetName(object).GetText(), int(GetHealth(object)));
    return String(text);
}
