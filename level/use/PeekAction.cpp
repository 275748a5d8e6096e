/*
 * Runs one use of a peek area as a state machine. The constructor takes over the actor's animation
 * rate and AI skills and starts the glide; Update then advances the state, with animation events
 * supplying the moments to start peeking and to finish leaving. Peek does the work of the peeking
 * state: it holds the actor in place and turns input into lean bits. Stop is the common way out,
 * reached from Update, End and the destructor, and gives back what the constructor took.
 */
#include "level/use/PeekAction.h"

#include "base/math/Quaternion.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "entity/actor/Actor.h"
#include "entity/animated/ModelSet.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/control/ControlState.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/services/AIMountedWeaponService.h"
#include "entity/services/WeaponInstanceService.h"
#include "level/use/Heading.h"
#include "level/use/PeekAreaInstance.h"
#include "level/use/PeekAreaResource.h"

namespace
{

// The skills an AI user keeps at the cover, and those it is given there, by class name.
constexpr const char* kKeptSkillClasses[] = {
    "AISkillLoadWeaponZor", "AISkillMountObjectZor",   "AISkillSwitchWeaponZor",
    "AISkillTalkZor",       "AISkillUnmountObjectZor",
};
constexpr const char* kPeekSkillClasses[] = {"AISkillPeekAimAt", "AISkillPeekLookAt", "AISkillPeekUseGun"};
// Matches the two tables above: five kept skills and three peek skills make 8.
constexpr int kSkillReserve = 8;

// How far in front of the area's centre the actor is held while it peeks.
constexpr float kPeekOffset = 0.35f;

ModelSetBinding* BindingOf(Actor* actor)
{
    return actor != nullptr ? actor->GetBinding() : nullptr;
}

} // namespace

PeekAction::PeekAction(HumanoidActor* actor, PeekAreaInstance* area, const Matrix4x4& peek) : mArea(area), mActor(actor)
{
    mGlide.mFrom = mGlide.mTo = mGlide.mValue = Matrix4x4::Identity;
    // Set before the early returns, so a use that cannot begin is already in kStopped with
    // mRunning false, and Update reports it finished.
    SetState(kStopped);
    ModelSetBinding* binding = BindingOf(actor);
    if (actor == nullptr || area == nullptr)
    {
        return;
    }
    // A model set still streaming in: the use is made stopped and dropped at its first update.
    if (binding != nullptr && binding->GetCurrentSet().mName.GetLength() > 0 && !binding->GetCurrentSet().IsResident())
    {
        return;
    }
    mWeaponIndex = actor->GetCurrentWeaponIndex();
    mModelSetName = String("Peek.") + (binding != nullptr ? binding->GetCurrentSet().mName : String());
    mGlide.Start(actor->GetWorldTransform(), peek, kGlideSeconds);
    area->SetUseState(PeekAreaInstance::kEntering);
    if (binding != nullptr)
    {
        // The pose is made in every frame of the peek: a negative rate keeps the distance-based rate from running.
        mSavedAnimationRate = binding->GetUpdateRate();
        binding->SetUpdateRate(-1.0f);
        binding->SetReducedRate(false);
    }
    // Tells Stop that mSavedAnimationRate holds a real saved rate. After an early return it stays
    // false, and the binding's rate is left alone.
    mStarted = true;
    SetState(kGliding);
    mRunning = true;
    InstallAISkills();
}

PeekAction::~PeekAction()
{
    // Must come before the references are dropped: restoring the skills needs the area for its
    // peek body and the actor for its agent.
    Stop();
    mSavedSkills.Clear(false);
    mSavedBody = nullptr;
    mArea = nullptr;
}

void PeekAction::SetState(int32_t state)
{
    mState = state;
    mTime = 0.0f;
}

int32_t PeekAction::LeanCodeOf(float lean)
{
    if (lean < -0.9f)
    {
        return kLeanRightFull;
    }
    if (lean < -0.7f)
    {
        return kLeanRightPartial;
    }
    if (lean > 0.9f)
    {
        return kLeanLeftFull;
    }
    if (lean > 0.7f)
    {
        return kLeanLeftPartial;
    }
    if (lean > 0.5f)
    {
        return kLeanOverFull;
    }
    if (lean > 0.3f)
    {
        return kLeanOverPartial;
    }
    return kLeanNone;
}

String PeekAction::GetAnimationSetName()
{
    // Relies on the order of the State values: kSwitching to kLeaving are 1 to 4. Gliding, ending
    // and stopped give an empty name, so a state added to the enum must be placed with this range
    // in mind.
    return mState >= kSwitching && mState <= kLeaving ? String("Peek.") : String();
}

void PeekAction::Place(const Matrix4x4& placement)
{
    Quaternion rotation;
    rotation.FromMatrix4x4(placement);
    (void)mActor->Teleport(placement.GetTranslation(), rotation, true);
}

bool PeekAction::HandleAnimationEvent(const String& name, bool)
{
    if (name == "Allow CoverDirection Change")
    {
        // This event is the way from kWaiting to kPeeking. In another state it only lifts the
        // block on changing sides.
        if (mState == kWaiting)
        {
            SetState(kPeeking);
            mArea->SetUseState(PeekAreaInstance::kPeeking);
        }
        mDirectionChangeAllowed = true;
        return true;
    }
    if (name == "Prevent CoverDirection Change")
    {
        mDirectionChangeAllowed = false;
        return true;
    }
    // Noted only once leaving has begun, so a switch event during the peek cannot end the use. The
    // event is reported as not handled even when it is noted, unlike the two above.
    if (name == "System Switch" && (mState == kLeaving || mState == kEnding || mState == kStopped))
    {
        mSwitchSeen = true;
    }
    return false;
}

// Runs once per update in kPeeking and places the actor anew each time. The facing is the area's
// yaw plus half a turn: a yaw of 3pi/2 gives 5pi/2, wrapped to pi/2. Needs a live actor and area,
// which Update checks beforehand.
void PeekAction::Peek()
{
    HumanoidActor* actor = mActor.Get();
    // Held on the cover's face, facing it, at the actor's own height.
    const Quaternion facing = RotationAboutVertical(WrapHeading(mArea->GetYaw() + kHalfTurn));
    Matrix4x4 turned = Matrix4x4::Identity;
    turned.SetRotationFromQuaternion(facing);
    Vector3 position = mArea->GetPosition() + turned.GetRow3(1) * kPeekOffset;
    position.z = actor->GetPosition().z;
    (void)actor->Teleport(position, facing, true);

    ControlState& control = actor->CurrentControlState();
    if (control.mUseButton.IsPressed())
    {
        SetState(kLeaving);
        // Forgets a switch event from before, so that the one which ends the use arrives after
        // leaving began.
        mSwitchSeen = false;
        mArea->SetUseState(PeekAreaInstance::kLeaving);
        actor->SetAnimationState(actor->GetAnimationState() & ~(kPeekingBit | kPartialLeanBit | kFullLeanBit));
        return;
    }
    // Cleared before the early return below, so releasing the peek button also takes away the
    // permission to fire that AllowsFiring reads.
    mFullLean = false;
    if (!control.mAltTurnActive.IsHeld())
    {
        actor->SetAnimationState(actor->GetAnimationState() & ~(kPartialLeanBit | kFullLeanBit));
        return;
    }
    int32_t code = LeanCodeOf(control.mAltTurn);
    float direction = 0.0f;
    const PeekAreaResource* resource = mArea->GetResource();
    // A side the resource does not permit yields no lean, but the direction flips to the opposite
    // side. With a lean value of 0.95 and left forbidden, the code goes from kLeanLeftFull to
    // kLeanNone and the direction from 1 to -1. Leaning over keeps direction 0. Without a resource
    // no lean is permitted.
    switch (code)
    {
        case kLeanLeftFull:
        case kLeanLeftPartial:
            direction = 1.0f;
            if (resource == nullptr || !resource->PermitsLeft())
            {
                direction = -1.0f;
                code = kLeanNone;
            }
            break;
        case kLeanRightFull:
        case kLeanRightPartial:
            direction = -1.0f;
            if (resource == nullptr || !resource->PermitsRight())
            {
                direction = 1.0f;
                code = kLeanNone;
            }
            break;
        case kLeanOverFull:
        case kLeanOverPartial:
            if (resource == nullptr || !resource->PermitsOver())
            {
                code = kLeanNone;
            }
            break;
        default:
            break;
    }
    // Worked out from the code after the permission checks, so a forbidden lean does not count as
    // a full one.
    mFullLean = code == kLeanLeftFull || code == kLeanRightFull || code == kLeanOverFull;
    uint32_t state = actor->GetAnimationState() & ~(kPartialLeanBit | kFullLeanBit);
    // Comparing floats exactly is sound here, since both sides only ever hold -1, 0 or 1 as
    // assigned constants.
    if (!mDirectionChangeAllowed && direction != mCoverDirection)
    {
        // The animation cannot turn to the other side now.
        actor->SetAnimationState(state);
        return;
    }
    // The member and the animation variable are written together, because the comparison above
    // takes the member as the side the animation now shows.
    mCoverDirection = direction;
    if (ModelSetBinding* binding = BindingOf(actor))
    {
        binding->SetVariable(kCoverDirectionVariable, direction);
    }
    if (code != kLeanNone)
    {
        state |= mFullLean ? kFullLeanBit : kPartialLeanBit;
        // No stance change while leaning out.
        control.mWantedStance = actor->GetStance();
    }
    actor->SetAnimationState(state);
}

// Returns whether the use goes on. If the actor or area reference is empty, it finishes at once
// without touching either.
bool PeekAction::Update(float dt)
{
    HumanoidActor* actor = mActor.Get();
    if (actor == nullptr || !mArea)
    {
        mRunning = false;
        return false;
    }
    mTime += dt;
    switch (mState)
    {
        case kGliding:
            if (!mGlide.mActive)
            {
                SetState(kSwitching);
                mArea->SetUseState(PeekAreaInstance::kEntering);
                Place(mGlide.mTo);
            }
            else
            {
                Place(mGlide.Step(dt));
            }
            break;
        case kSwitching:
        {
            ModelSetBinding* binding = BindingOf(actor);
            // The peeking bit and the reset direction wait until the peek set is worn. Side
            // changes are blocked here until the hands' "Allow CoverDirection Change" event, which
            // also moves the state on from kWaiting.
            if (binding != nullptr && binding->GetCurrentSet().mName == mModelSetName)
            {
                mArea->SetUseState(PeekAreaInstance::kEntering);
                mDirectionChangeAllowed = false;
                actor->SetAnimationState(actor->GetAnimationState() | kPeekingBit);
                mCoverDirection = 0.0f;
                binding->SetVariable(kCoverDirectionVariable, 0.0f);
                Place(mGlide.mTo);
                SetState(kWaiting);
            }
            else if (mTimeOut.Wait(dt, "A peek area's use", "the peek model set"))
            {
                SetState(kStopped);
                Stop();
            }
            break;
        }
        case kPeeking:
            Peek();
            break;
        case kLeaving:
            if (mSwitchSeen)
            {
                mSwitchSeen = false;
                // Ending takes one more update. In that update GetAnimationSetName already returns
                // an empty name, while the action is still running.
                SetState(kEnding);
            }
            break;
        case kEnding:
            SetState(kStopped);
            mArea->SetUseState(PeekAreaInstance::kIdle);
            Stop();
            break;
        // kWaiting has no work of its own here; HandleAnimationEvent moves it on.
        default:
            break;
    }
    // The actor is tested again because a Stop in the switch above has already cleared mActor.
    if (mActor && !mActor->IsAlive())
    {
        Stop();
    }
    return mRunning;
}

void PeekAction::InstallAISkills()
{
    Actor* actor = mActor.Get();
    CoreObject* agent = actor != nullptr ? actor->FindAIAgent() : nullptr;
    AIMountedWeaponService* ai = AIMountedWeaponService::Get();
    CoreObject* peekBody = mArea->GetEmplacedAIBody();
    // Checked before anything is changed, so a user without an agent, or an area without a body,
    // keeps its skills and body as they were.
    if (agent == nullptr || ai == nullptr || peekBody == nullptr)
    {
        return;
    }
    // The kept skills are looked up while the agent still has them, and counted references hold
    // them across ClearSkills below.
    Array<Counted<CoreObject>> skills;
    skills.Reserve(kSkillReserve);
    for (const char* className : kKeptSkillClasses)
    {
        if (CoreObject* skill = ai->FindSkill(agent, String(className)))
        {
            skills.Add(Counted<CoreObject>(skill));
        }
    }
    // The peek skills come with the AI that registers them; until then the kept ones drive the user.
    for (const char* className : kPeekSkillClasses)
    {
        if (ClassDescriptor* skillClass = ClassRegistry::FindClass(String(className)))
        {
            SendCreateCallback callback(gGlobalContext.mDatabase);
            if (CoreObject* skill = ClassRegistry::CreateObject(skillClass, callback))
            {
                skills.Add(Counted<CoreObject>(skill));
            }
        }
    }
    mSavedSkills.Clear(true);
    // The full list is copied before it is cleared; RestoreAISkills puts this copy back.
    ai->CopySkills(agent, mSavedSkills);
    ai->ClearSkills(agent);
    ai->AddSkills(agent, skills);
    ai->BindBodyOwner(peekBody, actor);
    ai->ClearWeaponState(peekBody);
    if (WeaponInstanceService* weapon = actor->GetCurrentWeapon())
    {
        ai->SetWeaponFireModes(peekBody, weapon->GetFireMode(0), weapon->GetFireMode(1));
    }
    // The old body is saved before the peek body replaces it. RestoreAISkills also reads
    // mSavedBody as the sign that there is something to restore.
    mSavedBody.Reset(ai->GetBody(agent));
    ai->SetBody(agent, peekBody);
}

// Undoes InstallAISkills once: the saved body is cleared at the end, so a later call returns at
// the first test. The agent and the peek body are handled separately, so the body is unbound from
// the actor even when the agent can no longer be found.
void PeekAction::RestoreAISkills()
{
    if (!mSavedBody)
    {
        return;
    }
    AIMountedWeaponService* ai = AIMountedWeaponService::Get();
    CoreObject* agent = mActor ? mActor->FindAIAgent() : nullptr;
    CoreObject* peekBody = mArea ? mArea->GetEmplacedAIBody() : nullptr;
    if (ai != nullptr)
    {
        if (agent != nullptr)
        {
            ai->ClearSkills(agent);
            ai->AddSkills(agent, mSavedSkills);
            ai->SetBody(agent, mSavedBody.Get());
        }
        if (peekBody != nullptr)
        {
            ai->BindBodyOwner(peekBody, nullptr);
            ai->ClearWeaponState(peekBody);
        }
    }
    mSavedSkills.Clear(false);
    mSavedBody = nullptr;
}

// The skills go back first, while mActor and mArea are still set, and mActor is cleared last. A
// second call therefore skips the actor's part and does not write an old animation rate over one
// set since.
void PeekAction::Stop()
{
    RestoreAISkills();
    if (mArea)
    {
        mArea->SetUseState(PeekAreaInstance::kIdle);
    }
    if (HumanoidActor* actor = mActor.Get())
    {
        ModelSetBinding* binding = BindingOf(actor);
        if (mStarted && binding != nullptr)
        {
            binding->SetUpdateRate(mSavedAnimationRate);
            // The reduced rate returns only for a saved rate above 0 and below the limit. A saved
            // rate of -1 turns it off.
            binding->SetReducedRate(mSavedAnimationRate > 0.0f &&
                                    mSavedAnimationRate < ModelSetBinding::kReducedRateLimit);
        }
        actor->SetAnimationState(actor->GetAnimationState() & ~(kPeekingBit | kPartialLeanBit | kFullLeanBit));
        if (!actor->IsAlive())
        {
            actor->ResetWeaponFunctions();
        }
    }
    mRunning = false;
    mActor = nullptr;
}
