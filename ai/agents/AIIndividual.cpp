/*
 * Joins one agent's order queue to its game object, its body and its knowledge of threats.
 * Thinking, commands and checkpoints go through AIDirectableAgent; threat reports and questions go
 * to mThreats. Name, health, position and waypoint are asked of the object behind mObjectRef at
 * each call, and the weapon is reached through mBody, so no copy here can go stale. Attach sets
 * both links and has to come before queries meant for that object.
 */
#include "ai/agents/AIIndividual.h"

#include "ai/agents/AIManager.h"
#include "ai/agents/AITimeSlice.h"
#include "ai/agents/config/AIIndividualParts.h"
#include "ai/agents/config/AIIndividualResource.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/AIPosture.h"

DROVMARK_DEFINE_CLASS(AIIndividual, AIDirectableAgent) {}

// The move posture starts at the shared Any posture, so the pointer is valid even before a first
// move target is set.
AIIndividual::AIIndividual() : mMoveTargetPosture(&AIPosture::Any()) {}

AIIndividual::~AIIndividual() = default;

String AIIndividual::GetName() const
{
    return mObjectRef.Answers().GetName(mObjectRef.mObject);
}

void AIIndividual::Update(const AITimeSlice& slice)
{
    AIDirectableAgent::Update(slice);
}

void AIIndividual::UpdateBody(const AITimeSlice& slice)
{
    (void)slice;
}

void AIIndividual::ForgetObject(const AIObjectRef& object)
{
    AIDirectableAgent::ForgetObject(object);
}

void AIIndividual::OnAgentRemoved(AIAgent* agent)
{
    AIDirectableAgent::OnAgentRemoved(agent);
}

void AIIndividual::ForgetEntity(Entity* entity)
{
    AIDirectableAgent::ForgetEntity(entity);
}

// Removes the threat outright, the same path DropThreat takes, whereas a change of faction leaves
// the decision to the threat knowledge.
void AIIndividual::OnIndividualDisabled(const AIObjectRef& object)
{
    mThreats.RemoveThreat(object);
}

void AIIndividual::Sleep() {}

void AIIndividual::WakeUp() {}

void AIIndividual::CommunicateThreatsTo(AIAgent* agent)
{
    (void)agent;
}

void AIIndividual::CommunicateThreatTo(AIAgent* agent, AIThreat* threat)
{
    (void)agent;
    (void)threat;
}

void AIIndividual::ReceiveThreat(AIThreat* threat)
{
    (void)threat;
}

// The object may still be an enemy after the change, so this asks for a conditional removal
// instead of calling RemoveThreat.
void AIIndividual::OnObjectFactionChanged(const AIObjectRef& object)
{
    mThreats.ForgetIfNotHostile(object);
}

// The returned struct is a copy, but mResource in it points at this individual's own member.
// Writing through it changes the individual, and the pointer must not be kept after the individual
// is destroyed.
AIIndividualParts AIIndividual::GetIndividualParts()
{
    AIIndividualParts parts;
    parts.mResource = &mResource;
    return parts;
}

bool AIIndividual::StartCommand(AICommand& command, float time)
{
    return AIDirectableAgent::StartCommand(command, time);
}

void AIIndividual::CheckCommandTimeout(const AITimeSlice& slice)
{
    AIDirectableAgent::CheckCommandTimeout(slice);
}

bool AIIndividual::IsInCombat()
{
    return false;
}

void AIIndividual::SaveState(CheckpointStream& stream)
{
    Save(stream);
}

// The result of Load is dropped because this override returns nothing. A caller that must know
// whether the stream was good has to call Load itself.
void AIIndividual::LoadState(CheckpointStream& stream)
{
    (void)Load(stream);
}

// Replaces the object reference and the body together, so that queries about the object and
// queries about the weapon speak of the same individual.
void AIIndividual::Attach(AIBodyInterface* body, const AIObjectRef& object, bool fresh)
{
    (void)fresh;
    mObjectRef = object;
    mBody.SetBody(body);
}

void AIIndividual::Say(const AISignal& line)
{
    (void)line;
}

void AIIndividual::OnHit(const AIObjectRef& attacker)
{
    (void)attacker;
}

void AIIndividual::OnDeath() {}

// Overwrites the current line without checking whether one is still being said; that decision
// belongs to the caller.
void AIIndividual::StartSaying(const AISignal& line)
{
    mCurrentLine = line;
}

AISignal AIIndividual::MakeLine(const String& name, const AIObjectRef& addressee, const AIObjectRef& subject) const
{
    (void)name;
    (void)addressee;
    (void)subject;
    return AISignal();
}

// Builds the signal with MakeLine and passes it to the other overload, so lines given by name and
// ready-made lines share one path.
void AIIndividual::Say(const String& name, const AIObjectRef& addressee, const AIObjectRef& subject)
{
    Say(MakeLine(name, addressee, subject));
}

// Save and Load must handle the same data in the same order. A field written here after the
// commands has to be read after LoadCommands, or whatever follows in the stream is misread.
void AIIndividual::Save(CheckpointStream& stream)
{
    SaveCommands(stream);
}

bool AIIndividual::Load(CheckpointStream& stream)
{
    return LoadCommands(stream);
}

// Only the pointer changes; neither the former squad nor the new one is told from here.
void AIIndividual::SetSquad(AIAgent* squad)
{
    mSquad = squad;
}

// Keeps the address of the posture, not a copy. Pass one that outlives the move target, such as a
// shared posture; a temporary would leave mMoveTargetPosture dangling.
void AIIndividual::SetMovePosition(const Vector3& position, uint16_t waypoint, const AIPosture& posture)
{
    mMoveTargetPosition = position;
    mMoveTargetWaypoint = waypoint;
    mMoveTargetPosture = &posture;
}

// Leaves mMoveTargetPosition as it was, so after this call the position may still belong to an
// earlier target. The posture has to outlive the target here too.
void AIIndividual::SetMoveWaypoint(uint16_t waypoint, const AIPosture& posture)
{
    mMoveTargetWaypoint = waypoint;
    mMoveTargetPosture = &posture;
}

void AIIndividual::ReleaseClaims() {}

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

void AIIndividual::DetectThreatEvents() {}

void AIIndividual::OnThreatEvent(int32_t kind, const AIObjectRef& threat)
{
    (void)kind;
    (void)threat;
}

void AIIndividual::ScanForCorpses(float step)
{
    (void)step;
}

const char* AIIndividual::ThreatEventLine(int32_t kind)
{
    (void)kind;
    return "invalid";
}

void AIIndividual::AlertFor(const String& level)
{
    mThreats.RaiseAlertLevelByName(level);
}

void AIIndividual::ForceAlertLevel(const String& level)
{
    (void)level;
}

// Worked out from the threat knowledge at each call, so the name cannot drift from the level.
String AIIndividual::GetAlertLevelName() const
{
    return String(AIThreatKnowledge::AlertLevelName(mThreats.GetAlertLevel()));
}

int32_t AIIndividual::TestAlertLevel(const String& level) const
{
    (void)level;
    return 0;
}

void AIIndividual::AlertForEntity(const String& name)
{
    (void)name;
}

void AIIndividual::AlertForSquad(AIAgent* squad)
{
    (void)squad;
}

// A confirmed threat is enough, even one now out of sight; a name with no confirmed threat gives
// false.
bool AIIndividual::HasSpotted(const String& name) const
{
    return mThreats.FindConfirmedThreatByName(name) != nullptr;
}

// Stricter than HasSpotted: the threat must be confirmed and also in sight. For a confirmed threat
// that has gone out of sight, HasSpotted stays true while this turns false.
bool AIIndividual::IsPerceiving(const String& name) const
{
    const AIThreat* threat = mThreats.FindConfirmedThreatByName(name);
    return threat != nullptr && threat->IsInSight();
}

bool AIIndividual::ShouldReload()
{
    return false;
}

bool AIIndividual::MayAttack()
{
    return true;
}

bool AIIndividual::MayAttackAtWill()
{
    return true;
}

// Hands back the caller's own reference, so the result lives only as long as the argument.
const AIPosture& AIIndividual::ResolvePosture(const AIPosture& posture) const
{
    return posture;
}

bool AIIndividual::IsWeaponShortRange() const
{
    return false;
}

bool AIIndividual::CanAimAt(const AIObjectRef& object) const
{
    (void)object;
    return false;
}

bool AIIndividual::CanFireAt(const AIThreat& threat, int32_t attackMode, bool strict) const
{
    (void)threat;
    (void)attackMode;
    (void)strict;
    return false;
}

bool AIIndividual::CanFireAtWithAnyWeapon(const AIThreat& threat, int32_t attackMode) const
{
    (void)threat;
    (void)attackMode;
    return false;
}

bool AIIndividual::IsIdleObjectAllowed(const String& name) const
{
    (void)name;
    return true;
}

AIContextResource* AIIndividual::GetCurrentContext()
{
    return nullptr;
}

void AIIndividual::ResetAreaOfOperation() {}

void AIIndividual::SetIndividualResource(const String& name)
{
    (void)name;
}

// Null has three possible causes: no body attached, a body without a weapon facet, or a facet with
// no current weapon. Callers must check before use.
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

// Gives 0 when there is no manager, which a caller cannot tell apart from a clock that reads 0.
float AIIndividual::GetGameTime()
{
    const AIManager* manager = AIManager::Get();
    return manager != nullptr ? manager->GetGameTime() : 0.0f;
}

// Supplies the value from GetHealth, not the fraction from GetHealthRatio, so conditions must be
// written on that scale.
void AIIndividual::FillHealthCondition(AIConditionContext& inputs) const
{
    inputs.Set(AIConditionContext::kHealth, GetHealth());
}

void AIIndividual::UpdateSpeech() {}

void AIIndividual::UpdateSpeechBody() {}

// The three values belong together and are replaced as a set. Passing a null object does not clear
// the point or the parameter; they take whatever is passed with it.
void AIIndividual::SetSpecialObject(AISpecialObject* object, const String& point, uint32_t param)
{
    mSpecialObject = object;
    mSpecialObjectPoint = point;
    mSpecialObjectParam = param;
}

AIPerception* AIIndividual::ChoosePerception() const
{
    return nullptr;
}

void AIIndividual::SelectConfigurationForHealth() {}

void AIIndividual::ClaimNearestWaypoint() {}

void AIIndividual::FallAsleep() {}

void AIIndividual::BeginSpeaking() {}

void AIIndividual::EndCurrentLine() {}

void AIIndividual::AimListenAt(const AIObjectRef& object, bool withVelocity)
{
    (void)object;
    (void)withVelocity;
}

bool AIIndividual::IsTalkGoalActive() const
{
    return false;
}
