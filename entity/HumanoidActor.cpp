/*
 * Gives humanoids their tunable sizes, damage factors and stimulus strengths, and keeps their
 * stance, aim slowdown, current action and carried flag. Much of the rest passes straight to
 * Actor, so a change to hits, sounds, saving or rendering there reaches humanoids unchanged. Input
 * is looked up through the controller stack: the top controller's state counts, with a shared
 * blank state when the stack is empty. The stance and aim setters each write several members
 * together, and the getters depend on those staying in step.
 */
#include "entity/HumanoidActor.h"

#include "base/system/Report.h"
#include "core/object/AttributeTypes.h"
#include "core/object/CheckpointStream.h"
#include "core/object/MsgBase.h"
#include "entity/ActorControllerImp.h"
#include "entity/ControlState.h"
#include "entity/EntityFlags.h"
#include "entity/HitInfo.h"
#include "entity/ModelSetBinding.h"

// Registered as abstract, so the class serves as a base and concrete humanoids derive from it.
// Each attribute line ties a name to one member, and the names follow no single style
// ("CollisionRadius" but "Stand Height"), so copy them exactly when referring to them.
DROVMARK_DEFINE_ABSTRACT_CLASS(HumanoidActor, Actor)
{
    DROVMARK_CLASS_FLAGS(HumanoidActor::kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Collision");
    DROVMARK_FLOAT_ATTRIBUTE("CollisionRadius", mRadius, 0.35f);
    DROVMARK_FLOAT_ATTRIBUTE("Stand Height", mStandHeight, 1.95f);
    DROVMARK_FLOAT_ATTRIBUTE("Crouch Height", mCrouchHeight, 1.3f);
    DROVMARK_FLOAT_ATTRIBUTE("Prone Height", mProneHeight, 0.6f);
    DROVMARK_ATTRIBUTE_CATEGORY("Fall Damage");
    DROVMARK_FLOAT_ATTRIBUTE("Start Distance", mFallDamageStartDistance, 3.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Factor", mFallDamageFactor, 1.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Damage modifiers");
    DROVMARK_FLOAT_ATTRIBUTE("Torso", mTorsoDamage, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Head", mHeadDamage, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Left arm", mLeftArmDamage, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Right arm", mRightArmDamage, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Left leg", mLeftLegDamage, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Right leg", mRightLegDamage, 1.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Stimuli");
    DROVMARK_FLOAT_ATTRIBUTE("Visual", mVisualStimulusStrength, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Footsteps", mFootstepsNoise, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Speech", mSpeechNoise, 1.0f);

    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);

    DROVMARK_SCRIPT_METHOD(GetFlag, "", "o");
}

HumanoidActor::HumanoidActor() = default;

HumanoidActor::~HumanoidActor() = default;

bool HumanoidActor::SetName(const String& name)
{
    return Actor::SetName(name);
}

void HumanoidActor::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    Actor::ReplaceReferences(oldObject, newObject);
}

void HumanoidActor::OnRemovedFromDatabase(ObjectDatabase* database)
{
    Actor::OnRemovedFromDatabase(database);
}

void HumanoidActor::AddToRenderQueue(RenderView* view, Array<DrawRecord>& records, DrawableEntity& drawable)
{
    Actor::AddToRenderQueue(view, records, drawable);
}

void HumanoidActor::Render(RenderView* view, DrawableEntity& drawable)
{
    Actor::Render(view, drawable);
}

bool HumanoidActor::IsRemovable()
{
    return Actor::IsRemovable();
}

float HumanoidActor::GetDamageMultiplier(int zone)
{
    return Actor::GetDamageMultiplier(zone);
}

bool HumanoidActor::ReceiveHit(const HitInfo& hit)
{
    return Actor::ReceiveHit(hit);
}

void HumanoidActor::EnsureMover()
{
    Actor::EnsureMover();
}

ObjectMover* HumanoidActor::CreateMover()
{
    return Actor::CreateMover();
}

void HumanoidActor::ReleaseMover()
{
    Actor::ReleaseMover();
}

void HumanoidActor::Update(float dt)
{
    Actor::Update(dt);
}

void HumanoidActor::UpdatePhase(int phase, float dt)
{
    Actor::UpdatePhase(phase, dt);
}

void HumanoidActor::OnMoved()
{
    Actor::OnMoved();
}

void HumanoidActor::StopAllSounds()
{
    Actor::StopAllSounds();
}

void HumanoidActor::PlaySoundByName(const String& name, int kind)
{
    Actor::PlaySoundByName(name, kind);
}

void HumanoidActor::ComputeEyeInfo()
{
    Actor::ComputeEyeInfo();
}

bool HumanoidActor::AddWeapon(const String& name, int primaryAmmo, int secondaryAmmo)
{
    return Actor::AddWeapon(name, primaryAmmo, secondaryAmmo);
}

int HumanoidActor::GetCharacter()
{
    return 0;
}

// The three speed limits here share one divisor, so turning and aiming slow down together: a
// divisor of 2 halves Actor's limits, 1 leaves them as they are, and a value below 1 raises them.
// The divisor must not be zero.
float HumanoidActor::GetMaxTurnSpeed()
{
    return Actor::GetMaxTurnSpeed() / mAimSpeedDivisor;
}

float HumanoidActor::GetMaxAimHeadingSpeed()
{
    return Actor::GetMaxAimHeadingSpeed() / mAimSpeedDivisor;
}

float HumanoidActor::GetMaxAimPitchSpeed()
{
    return Actor::GetMaxAimPitchSpeed() / mAimSpeedDivisor;
}

const char* HumanoidActor::GetHitZoneName(int zone)
{
    return Actor::GetHitZoneName(zone);
}

void HumanoidActor::SetupHitZones() {}

void HumanoidActor::ApplyDamage(bool forced, float amount)
{
    Actor::ApplyDamage(forced, amount);
}

void HumanoidActor::OnDeath()
{
    Actor::OnDeath();
}

void HumanoidActor::OnModelSetChanged(ModelSetBinding*) {}

void HumanoidActor::SaveState(CheckpointStream& stream)
{
    Actor::SaveState(stream);
}

void HumanoidActor::LoadState(CheckpointStream& stream)
{
    Actor::LoadState(stream);
}

// Takes no argument and only ever sets the mark; calling it again changes nothing and still
// answers true.
bool HumanoidActor::SetMounted()
{
    mMounted = true;
    return true;
}

// The standing height whatever stance is set, so the answer stays the same across SetStance.
float HumanoidActor::GetHeight()
{
    return mStandHeight;
}

void HumanoidActor::AddTimedStateBits(uint32_t, float) {}

void HumanoidActor::RemoveTimedStateBits(uint32_t) {}

void HumanoidActor::UpdateTimedStateBits(float) {}

bool HumanoidActor::CanSprint()
{
    return false;
}

bool HumanoidActor::Halt()
{
    mHalted = true;
    return true;
}

// Answers the stance being headed for, not the one asked for; after SetStance(s) that is s.
int32_t HumanoidActor::RequestStance(int32_t)
{
    return mTargetStance;
}

bool HumanoidActor::CanChangeStance(int32_t)
{
    return true;
}

// Changes stance at once: current and target become equal, so no change is left pending between
// them, and the timer is put at -1, below any running time. Writing just one of the two stances
// would leave them disagreeing.
void HumanoidActor::SetStance(int32_t stance)
{
    mStance = mTargetStance = stance;
    mStanceTimer = -1.0f;
}

int HumanoidActor::GiveHandGrenades(int)
{
    return 0;
}

// The old divisor is saved before it is overwritten; in the other order both members would hold
// the new value. Only one step is remembered: from 1, setting 2 and then 4 leaves 2 as the
// previous value, and setting 4 once more makes both 4.
void HumanoidActor::SetAimSpeedDivisor(float divisor)
{
    mPreviousAimSpeedDivisor = mAimSpeedDivisor;
    mAimSpeedDivisor = divisor;
}

// Takes ownership of the action. The one held before is destroyed here, so raw pointers to it end
// with this call; passing null just drops the current action.
void HumanoidActor::SetAction(std::unique_ptr<ActorAction> action)
{
    mAction = std::move(action);
}

void HumanoidActor::SetCarriedFlag(Entity* flag)
{
    mCarriedFlag.Reset(flag);
}

void HumanoidActor::OnInit(MsgInit& message)
{
    Actor::OnInit(message);
}

// The answer is a reference to live state, so writes through it change the top controller's input.
// Ask again each time rather than keeping it, since the top of the stack can change.
ControlState& HumanoidActor::CurrentControlState()
{
    if (ActorControllerImp* top = mControllers.GetTop())
    {
        return top->GetControlState();
    }
    // With no controller the shared state stands in, and it is reset on each such call so that
    // nothing written by an earlier caller shows up as input. Two actors without controllers get
    // the same object, so a value stored here does not last.
    ControlState& shared = ActorControllerImp::GetSharedControlState();
    shared.Reset();
    return shared;
}

void HumanoidActor::StartResourceSounds() {}

void HumanoidActor::ReleaseStimuli() {}

void HumanoidActor::UpdateStimuli(float) {}

void HumanoidActor::UpdateFace(float) {}
