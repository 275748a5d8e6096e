/*
 * Takes a soldier through an animated exit as a chain of states that Update advances.
 * BuildModelSet must succeed before Begin, which puts the soldier on the area's spot and enters
 * kWaiting; animation events are only noted by HandleAnimationEvent and acted on by Update. The
 * constructor enters the action in the area's user list; Stop takes it out, restores the animation
 * rate and drops both references. Stop runs from Update, End and the destructor, so it must bear
 * being called twice.
 */
#include "level/use/DismountAction.h"

#include "anim/skeletal/Skeleton.h"
#include "anim/statemachine/AnimationState.h"
#include "anim/statemachine/AnimationStateInstance.h"
#include "anim/statemachine/AnimationStateMachine.h"
#include "anim/statemachine/AnimationStateManager.h"
#include "base/math/Quaternion.h"
#include "entity/animated/EntityResource.h"
#include "entity/animated/ModelSet.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/humanoid/HumanoidActor.h"
#include "level/use/DismountAreaInstance.h"
#include "level/use/DismountAreaResource.h"
#include "mesh/skinned/SkinnedMeshResource.h"

namespace
{

const char* const kDismountPointBone = "Dismount_Point";

// The area model's current state's name, empty without one.
String CurrentStateName(ModelSetBinding& binding)
{
    AnimationStateMachine* machine = binding.GetStateMachine();
    AnimationStateInstance* track = machine != nullptr && machine->GetTrackCount() > 0 ? machine->GetTrack(0) : nullptr;
    AnimationState* state = track != nullptr ? track->GetCurrentState() : nullptr;
    return state != nullptr ? state->GetName() : String();
}

} // namespace

DismountAction::DismountAction(HumanoidActor* actor, DismountAreaInstance* area, bool allowDamage)
    : mArea(area), mActor(actor), mAllowDamage(allowDamage)
{
    mWeaponIndex = actor->GetCurrentWeaponIndex();
    // Read here rather than at Begin: a use whose model set cannot be built still stops, and gives back this rate.
    if (ModelSetBinding* binding = actor->GetBinding())
    {
        mSavedAnimationRate = binding->GetUpdateRate();
    }
    (void)area->AddUser(this);
}

DismountAction::~DismountAction()
{
    Stop();
}

bool DismountAction::BuildModelSet()
{
    ModelSetBinding* binding = mActor->GetBinding();
    if (binding == nullptr)
    {
        return false;
    }
    const ModelSet& current = binding->GetCurrentSet();
    // Each worn set gets a dismount set of its own: "Rifle" becomes "Dismount.Rifle".
    // WearsModelSet later compares with exactly this string.
    mModelSetName = String("Dismount.") + current.mName;
    if (binding->IndexOfModelSet(mModelSetName) >= 0)
    {
        return true;
    }
    EntityResource* resource = binding->GetResource();
    DismountAreaResource* area = mArea->GetResource();
    if (resource == nullptr || area == nullptr)
    {
        return false;
    }
    ModelSet copy = area->mSoldierModelSet;
    copy.mName = mModelSetName;
    // What the area's set leaves out comes from the worn set. The extra models go with the main
    // model, so a set with its own model keeps its own extras.
    if (!copy.mModel)
    {
        copy.mModel = current.mModel;
        copy.mExtraModels = current.mExtraModels;
    }
    if (!copy.mAnimationManager)
    {
        copy.mAnimationManager = current.mAnimationManager;
    }
    return resource->AddModelSet(copy) && binding->IndexOfModelSet(mModelSetName) >= 0;
}

void DismountAction::Begin()
{
    mRunning = true;
    mActor->EnsureMover();
    Quaternion rotation;
    rotation.FromAxisAngle(Vector3::UnitZ, mArea->GetYaw());
    (void)mActor->Teleport(mArea->GetPosition(), rotation, true);
    // Fixed here for the whole use; Update still asks for the binding again, since the area can
    // drop it meanwhile.
    mAreaAnimated = mArea->GetBinding() != nullptr;
    if (!mAreaAnimated)
    {
        mArea->SetVisible(false);
    }
    SetState(kWaiting);
}

void DismountAction::SetState(int32_t state)
{
    mState = state;
    mStateTime = 0.0f;
}

bool DismountAction::WearsModelSet() const
{
    ModelSetBinding* binding = mActor->GetBinding();
    return binding != nullptr && binding->GetCurrentSet().mName == mModelSetName;
}

bool DismountAction::Update(float dt)
{
    if (!mActor || !mArea)
    {
        mRunning = false;
        return false;
    }
    mStateTime += dt;
    ModelSetBinding* binding = mActor->GetBinding();
    switch (mState)
    {
        case kWaiting:
            // The dismount set must be worn and the area open in the same update; until then the
            // soldier stays in kWaiting.
            if (WearsModelSet())
            {
                if (!mAreaAnimated)
                {
                    mActor->SetVisible(true);
                }
                if (mArea->GetAreaState() == DismountAreaInstance::kOpen)
                {
                    if (mAreaAnimated && mArea->GetBinding() != nullptr)
                    {
                        // The soldier starts in the state the area's model is in, so no "Start"
                        // event is awaited: kEntering passes on the next Update.
                        mStartSeen = true;
                        (void)binding->RestartInState(CurrentStateName(*mArea->GetBinding()));
                        mActor->SetVisible(true);
                        mArea->SetVisible(false);
                    }
                    else if (!mAreaAnimated)
                    {
                        mActor->SetAnimationSignals(mActor->GetAnimationSignals() | kDismountBit);
                    }
                    binding->SetUpdateRate(kUnlimitedRate);
                    binding->SetReducedRate(false);
                    SetState(kEntering);
                }
            }
            break;
        case kEntering:
            if (mStartSeen)
            {
                binding->SetVariable(DismountAreaInstance::kDismountLengthVariable,
                                     mArea->GetResource() != nullptr ? mArea->GetResource()->mDismountLength
                                                                     : DismountAreaResource::kDefaultDismountLength);
                mActor->SetAnimationState(mActor->GetAnimationState() | kDismountBit);
                SetState(kDismounting);
            }
            break;
        case kDismounting:
            // The flag is kept from earlier states, so a switch seen too soon still counts here.
            if (mSwitchSeen)
            {
                if (mMovePending)
                {
                    MoveToDismountPoint();
                }
                SetState(kLeaving);
            }
            break;
        case kLeaving:
            // Only the soldier's death clears mMovePending. A living soldier leaves by the branch
            // below, once GetAnimationSetName no longer names the dismount set and another set is
            // worn.
            if (!mMovePending)
            {
                SetState(kEnded);
            }
            else if (!WearsModelSet())
            {
                mArea->SetVisible(true);
                mActor->SetAnimationState(mActor->GetAnimationState() & ~kDismountBit);
                SetState(kEnded);
            }
            break;
        default:
            break;
    }
    // Clearing mMovePending makes this happen once; otherwise a dead soldier would be put back to
    // kDismounting on every Update. One killed in kEntering goes to kDismounting, passes to
    // kLeaving at "System Switch" without being moved, and reaches kEnded on the Update after.
    if (!mActor->IsAlive() && mMovePending)
    {
        mMovePending = false;
        mArea->SetVisible(true);
        SetState(kDismounting);
    }
    if (mState == kEnded)
    {
        Stop();
    }
    return mRunning;
}

void DismountAction::MoveToDismountPoint()
{
    ModelSetBinding* binding = mActor->GetBinding();
    const Matrix4x4 world = mActor->GetWorldTransform();
    const int bone = binding != nullptr ? binding->FindBone(String(kDismountPointBone)) : -1;
    Matrix4x4 local = Matrix4x4::Identity;
    if (bone >= 0)
    {
        local = binding->GetBoneMatrix(bone);
    }
    else if (binding != nullptr && binding->GetBoneCount() > 0)
    {
        local = binding->GetBoneMatrix(0);
    }
    // Bone matrix first, world transform second, as the bone is relative to the actor. Without the
    // named bone the first one serves; without bones the identity leaves the point at the actor's
    // own transform.
    mDismountPoint = local * world;
    Quaternion rotation;
    rotation.FromMatrix4x4(mDismountPoint);
    (void)mActor->Teleport(mDismountPoint.GetTranslation(), rotation, true);
}

String DismountAction::GetAnimationSetName()
{
    return InUse() ? String("Dismount.") : String();
}

bool DismountAction::HandleAnimationEvent(const String& name, bool)
{
    if (name == "System Switch")
    {
        mSwitchSeen = true;
    }
    else if (name == "Start")
    {
        mStartSeen = true;
    }
    return false;
}

bool DismountAction::AllowsTurning()
{
    return mArea && mArea->GetResource() != nullptr && mArea->GetResource()->mAllowTurn;
}

void DismountAction::Stop()
{
    mRunning = false;
    if (!mActor || !mArea)
    {
        return;
    }
    // Needs the references, which are therefore dropped last; once they are empty, a second call
    // returns above.
    mArea->RemoveUser(this);
    if (ModelSetBinding* binding = mActor->GetBinding())
    {
        binding->SetUpdateRate(mSavedAnimationRate);
        // Update switched the reduced mode off. Only a positive saved rate under the limit
        // switches it on again; a saved -1 restores just the rate.
        if (mSavedAnimationRate > 0.0f && mSavedAnimationRate < ModelSetBinding::kReducedRateLimit)
        {
            binding->SetReducedRate(true);
        }
    }
    (void)mActor->Teleport(mActor->GetPosition(), mActor->GetRotation(), true);
    mActor.Reset();
    mArea.Reset();
}
