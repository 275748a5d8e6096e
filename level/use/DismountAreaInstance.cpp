/*
 * Opens and closes a dismount area, hands out the actions that lead soldiers through it, and
 * carries them along when it moves. Control turns on mAreaState: Activate sets it, the area
 * model's state machine reads it through TestCondition and writes it through OnAnimationEvent,
 * waiting actions watch it for kOpen, and Update drops the model's binding once it is kInactive.
 * OnInit must settle the entity resource before it calls Activate, which otherwise finds no model
 * to show. mUsers holds plain pointers that the actions enter and remove themselves.
 */
#include "level/use/DismountAreaInstance.h"

#include "anim/skeletal/Skeleton.h"
#include "anim/statemachine/AnimationStateManager.h"
#include "base/containers/String.h"
#include "base/math/Matrix.h"
#include "base/math/Quaternion.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "entity/animated/EntityResource.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/control/ControlState.h"
#include "entity/core/DrawableEntity.h"
#include "entity/core/HitInfo.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/humanoid/UsePlacement.h"
#include "level/use/DismountAction.h"
#include "level/use/DismountAreaResource.h"
#include "level/use/ScaledUseBox.h"
#include "mesh/skinned/SkinnedMeshResource.h"

#include <memory>

namespace
{

// The entity resource the areas share for their model.
const char* const kEntityResourceName = "DismountArea";

Quaternion YawRotation(float yaw)
{
    Quaternion rotation;
    rotation.FromAxisAngle(Vector3::UnitZ, yaw);
    return rotation;
}

} // namespace

DROVMARK_DEFINE_CLASS(DismountAreaInstance, UseArea)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_BASE(AnimationMsgHandler);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_NAMED_SCRIPT_METHOD("SetActive", Activate, "b", "");
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Resource", DismountAreaResource, DROVMARK_MEMBER(mResource));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("EntityResource", EntityResource, DROVMARK_MEMBER(mEntityResource));
}

DismountAreaInstance::DismountAreaInstance()
{
    SetUsableAs(kUsableAsDismount);
}

DismountAreaInstance::~DismountAreaInstance()
{
    // The binding asks its owner back while it goes, so it goes while the area is still whole.
    SetBinding(nullptr);
}

void DismountAreaInstance::SetResource(DismountAreaResource* resource)
{
    mResource.Reset(resource);
}

void DismountAreaInstance::OnInit(MsgInit& message)
{
    // A reference set beforehand wins, then an existing resource of the shared name; only then is
    // one created, under that name so that later areas can find it.
    if (!mEntityResource && gGlobalContext.mDatabase != nullptr)
    {
        mEntityResource.Reset(RttiCast<EntityResource>(gGlobalContext.mDatabase->FindObject(
            &EntityResource::StaticClassDescriptor, String(kEntityResourceName), String(), true)));
    }
    if (!mEntityResource && mResource && DismountAreaResource::IsComplete(mResource->mAreaModelSet))
    {
        AddToDatabaseCallback callback(message.mTargetDatabase != nullptr ? message.mTargetDatabase
                                                                          : gGlobalContext.mDatabase);
        auto* created =
            RttiCast<EntityResource>(ClassRegistry::CreateObject(&EntityResource::StaticClassDescriptor, callback));
        if (created != nullptr)
        {
            (void)created->SetName(String(kEntityResourceName));
            mEntityResource.Reset(created);
            (void)created->AddModelSet(mResource->mAreaModelSet);
        }
    }
    if (mResource && mResource->mActiveByDefault)
    {
        Activate(true);
    }
    UseArea::OnInit(message);
}

// Only kInactive lets an opening through, so a repeated call changes nothing. With a binding,
// closing goes through kClosing until the model's "None"; without one the area is inactive at
// once.
void DismountAreaInstance::Activate(bool active)
{
    if (!mResource)
    {
        return;
    }
    const bool complete = DismountAreaResource::IsComplete(mResource->mAreaModelSet);
    if (!active)
    {
        mAreaState = GetBinding() != nullptr ? kClosing : kInactive;
        return;
    }
    if (mAreaState != kInactive)
    {
        return;
    }
    if (GetBinding() != nullptr)
    {
        // Still closing: the model opens again by its own "Start".
        if (!complete)
        {
            mAreaState = kOpen;
        }
        return;
    }
    if (!complete || !HasAreaModelSet())
    {
        // No model of its own (or none it can show): the area opens at once.
        mAreaState = kOpen;
        return;
    }
    // Set before the model set is activated, as TestCondition answers from it; the model's "Start"
    // then makes it kOpen.
    mAreaState = kIdle;
    SetBinding(std::make_unique<ModelSetBinding>(this));
    ModelSetBinding* binding = GetBinding();
    binding->SetResource(mEntityResource.Get());
    bool stateKept = false;
    bool skeletonChanged = false;
    (void)binding->ActivateModelSetByName(mResource->mAreaModelSet.mName, false, stateKept, skeletonChanged);
    binding->SetVariable(kDismountLengthVariable, mResource->mDismountLength);
    TakeModelBounds();
}

// Reads mResource unchecked, so it needs a resource set, as Activate makes sure of.
bool DismountAreaInstance::HasAreaModelSet() const
{
    if (!mEntityResource)
    {
        return false;
    }
    // The binding stops the program on a set its resource lacks, and the shared resource may be another area's.
    for (const ModelSet& set : mEntityResource->GetModelSets())
    {
        if (set.mName == mResource->mAreaModelSet.mName)
        {
            return true;
        }
    }
    return false;
}

// The use box follows the model: it is taken at activation and again after each pose applied in
// phase 3.
void DismountAreaInstance::TakeModelBounds()
{
    if (ModelSetBinding* binding = GetBinding())
    {
        SetBox(binding->GetPoseBounds());
        OnTransformChanged();
    }
}

int DismountAreaInstance::AddUser(DismountAction* action)
{
    const int found = mUsers.Find(action);
    if (found >= 0)
    {
        return found;
    }
    mUsers.Add(action);
    return mUsers.GetCount() - 1;
}

void DismountAreaInstance::RemoveUser(DismountAction* action)
{
    const int found = mUsers.Find(action);
    if (found >= 0)
    {
        // The last entry fills the gap, so indices from AddUser do not stay valid: removing A from
        // A, B, C leaves C, B. An action not found, as after ReceiveHit has cleared the list, is
        // ignored.
        mUsers[found] = mUsers[mUsers.GetCount() - 1];
        mUsers.RemoveAt(mUsers.GetCount() - 1);
    }
}

void DismountAreaInstance::AddToRenderQueue(RenderView* view, Array<DrawRecord>& records, DrawableEntity& drawable)
{
    ModelSetBinding* binding = GetBinding();
    if (mAreaState != kInactive && binding != nullptr)
    {
        binding->QueueForDrawing(view, records, GetWorldTransform(), ModelSet::kPartPrimary | ModelSet::kPartExtra,
                                 &drawable.GetLightInfo(), 0);
    }
}

void DismountAreaInstance::Precache(StreamingRequest* request)
{
    if (ModelSetBinding* binding = GetBinding(); binding != nullptr && request != nullptr)
    {
        binding->SubmitToStreaming(request, GetWorldTransform());
    }
}

bool DismountAreaInstance::ReceiveHit(const HitInfo& hit)
{
    auto* owner = RttiCast<Entity>(GetVehicle());
    if (mUsers.IsEmpty() || owner == nullptr || owner->IsAlive())
    {
        return false;
    }
    // The users take themselves out as they stop, so the list is walked from a copy.
    Array<DismountAction*> users = mUsers;
    for (DismountAction* user : users)
    {
        HumanoidActor* actor = user->GetActor();
        if (user->GetState() == DismountAction::kEnded || actor == nullptr)
        {
            continue;
        }
        // Must precede the hit: the action may have been made with damage refused, and its
        // AllowsDamage answers from this flag.
        user->AllowDamage();
        HitInfo passed(hit);
        passed.mAmount = kPassedOnHitAmount;
        (void)actor->ReceiveHit(passed);
        user->SetState(DismountAction::kEnded);
    }
    mUsers.Clear(false);
    return true;
}

Vector3* DismountAreaInstance::Teleport(const Vector3& position, const Quaternion& rotation, bool)
{
    Vector3* velocity = Entity::Teleport(position, rotation, true);
    // Waiting and entering soldiers always move with the area, dismounting ones only if the
    // resource says so, leaving ones never. Each keeps its own yaw; the area's new rotation is not
    // applied to it.
    const bool carryDismounting = mResource && mResource->mTeleportSoldier;
    for (DismountAction* user : mUsers)
    {
        const int32_t state = user->GetState();
        HumanoidActor* actor = user->GetActor();
        if (actor != nullptr && (state == DismountAction::kWaiting || state == DismountAction::kEntering ||
                                 (state == DismountAction::kDismounting && carryDismounting)))
        {
            (void)actor->Teleport(position, YawRotation(actor->GetYaw()), true);
        }
    }
    return velocity;
}

void DismountAreaInstance::Update(float dt)
{
    UseArea::Update(dt);
    // "None" only sets the state; the binding goes here, outside the event call that comes from
    // its own state machine.
    if (mAreaState == kInactive && GetBinding() != nullptr)
    {
        SetBinding(nullptr);
    }
}

// Phase 0 advances the animation, 1 and 2 the clock, and 3 applies the pose. The root movement
// lands in locals and is dropped, so the animation does not move the area itself.
void DismountAreaInstance::UpdatePhase(int phase, float dt)
{
    ModelSetBinding* binding = GetBinding();
    if (mAreaState == kInactive || binding == nullptr)
    {
        return;
    }
    switch (phase)
    {
        case 0:
        {
            Vector3 rootTranslation;
            binding->UpdateAnimation(rootTranslation, dt);
            break;
        }
        case 1:
        case 2:
            binding->AdvanceClock(dt);
            // Phase 2 always asks for a pose, phase 1 once a full interval has passed. At a rate
            // of 20 the interval is 0.05 s: 0.04 s after the last pose none is due, 0.06 s after
            // it one is. A rate of -1 gives an interval of -1, so a pose is due every time.
            binding->SetPoseDue(phase == 2 ||
                                1.0f / binding->GetUpdateRate() <= binding->GetClock() - binding->GetLastPoseTime());
            break;
        case 3:
        {
            Vector3 rootTranslation;
            Quaternion rootRotation = Quaternion::Identity;
            binding->ApplyPose(rootTranslation, rootRotation, GetName(), dt);
            TakeModelBounds();
            break;
        }
        default:
            break;
    }
}

// The area state is not asked: a soldier may use an area that is not open yet, and the action then
// stays in kWaiting. The placement is filled only when this returns true.
bool DismountAreaInstance::InteractionHook3(Entity* user, UsePlacement& placement)
{
    if (!mResource || user == nullptr || (user->GetCanUse() & kUsableAsDismount) == 0)
    {
        return false;
    }
    FillScaledUsePlacement(*this, GetBox(), kUseKind, kCrouchedOrStanding, placement);
    return true;
}

bool DismountAreaInstance::InteractionHook4(Entity*, int)
{
    return static_cast<bool>(mResource);
}

ActorAction* DismountAreaInstance::InteractionHook5(Entity* user, int kind, ControlState& state)
{
    auto* humanoid = user != nullptr ? RttiCast<HumanoidActor>(user) : nullptr;
    UsePlacement placement;
    if (!mResource || kind == 0 || state.mUseButton.mDown == 0 || state.mUseButton.mWasDown != 0 ||
        humanoid == nullptr || !InteractionHook3(user, placement))
    {
        return nullptr;
    }
    // The action is returned even when its set cannot be built. It is then a user but not running,
    // so its Update returns false, and Stop takes it out of the list.
    auto* action = new DismountAction(humanoid, this, mResource->mAllowDamage);
    if (action->BuildModelSet())
    {
        action->Begin();
    }
    return action;
}

void DismountAreaInstance::SaveState(CheckpointStream& stream)
{
    Entity::SaveState(stream);
    const auto word = static_cast<uint16_t>(mAreaState & 0xffff);
    stream.WriteBytes(&word, kStateRecordSize);
}

void DismountAreaInstance::LoadState(CheckpointStream& stream)
{
    // The entity part is copied first, so that a missing or invalid state word can put it back.
    // StartReading turns the copy from writing to reading.
    CheckpointStream before;
    Entity::SaveState(before);
    before.StartReading();
    Entity::LoadState(stream);
    if (stream.HasReadFailed())
    {
        return;
    }
    const int position = stream.GetReadPosition();
    uint16_t word = 0;
    if (!stream.ReadBytes(&word, kStateRecordSize))
    {
        Entity::LoadState(before);
        return;
    }
    // The word is unsigned, so one bound is enough: 0 to 3 pass, 4 and above are refused.
    if (word > kInactive)
    {
        (void)stream.FailRead("Corrupt save game, the dismount area \"%s\" (byte %d) holds no valid state",
                              GetName().GetText(), position);
        Entity::LoadState(before);
        return;
    }
    mAreaState = word;
}

bool DismountAreaInstance::TestCondition(CoreObject*, const String&, int id)
{
    return (id == kConditionIdle && mAreaState == kIdle) || (id == kConditionClosing && mAreaState == kClosing);
}

// Returns 1 for the two texts it acts on, otherwise 0. "Start" opens from whatever state the area
// is in, even kClosing.
int DismountAreaInstance::OnAnimationEvent(CoreObject*, const String& text)
{
    if (text == "Start")
    {
        mAreaState = kOpen;
        return 1;
    }
    if (text == "None")
    {
        mAreaState = kInactive;
        return 1;
    }
    return 0;
}
