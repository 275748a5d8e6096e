/*
 * Offers the area to users and keeps its two separate states, the AI's reservation and the
 * progress of a use. InteractionHook3 describes the use, InteractionHook4 tests a user's stance
 * and position against that description, and InteractionHook5 creates the action. The action then
 * writes mUseState back through SetUseState, and Reserve consults it before granting a claim.
 */
#include "level/use/PlayAnimAreaInstance.h"

#include "anim/statemachine/AnimationStateManager.h"
#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "core/streaming/StreamingRequest.h"
#include "entity/actor/Actor.h"
#include "entity/control/ControlState.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/humanoid/UsePlacement.h"
#include "level/use/PlayAnimAction.h"
#include "level/use/PlayAnimAreaResource.h"
#include "level/use/ScaledUseBox.h"

namespace
{

// The use box is fixed, whatever the designer's "Extents" and the area's scale say.
const Vector3 kFixedHalfSize(0.4f, 0.35f, 1.0f);

} // namespace

DROVMARK_DEFINE_CLASS(PlayAnimAreaInstance, UseArea)
{
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Resource", PlayAnimAreaResource, DROVMARK_MEMBER(mResource));
}

PlayAnimAreaInstance::PlayAnimAreaInstance()
{
    SetUsableAs(GetUsableAs() | kUsableAsPlayAnim);
}

PlayAnimAreaInstance::~PlayAnimAreaInstance() = default;

void PlayAnimAreaInstance::SetResource(PlayAnimAreaResource* resource)
{
    mResource.Reset(resource);
}

void PlayAnimAreaInstance::OnInit(MsgInit& message)
{
    // The base handler goes first, so the fixed box replaces whatever box it leaves, and the
    // radius is updated after both box and extents are set.
    UseArea::OnInit(message);
    SetBox(Box(Vector3(0.0f, 0.0f, 0.0f) - kFixedHalfSize, kFixedHalfSize));
    mExtents = kFixedHalfSize;
    UpdateRadius();
    // SetResource makes no such check, so Precache and PlayAnimAction test the manager themselves.
    if (mResource && mResource->GetAnimationManager() == nullptr)
    {
        mResource = nullptr;
    }
}

void PlayAnimAreaInstance::Precache(StreamingRequest* request)
{
    AnimationStateManager* manager = mResource ? mResource->GetAnimationManager() : nullptr;
    // Only a reservation brings the manager in ahead of use; for an unreserved area nothing is
    // requested here.
    if (request != nullptr && manager != nullptr && IsReserved())
    {
        request->Submit(manager);
    }
}

void PlayAnimAreaInstance::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    UseArea::ReplaceReferences(oldObject, newObject);
    // The null test matters for a free area: its mReservedBy is null and would match a null
    // oldObject, making newObject the holder.
    if (oldObject != nullptr && mReservedBy == oldObject)
    {
        mReservedBy = newObject;
    }
}

bool PlayAnimAreaInstance::InteractionHook3(Entity* user, UsePlacement& placement)
{
    if (user == nullptr || (user->GetCanUse() & kUsableAsPlayAnim) == 0)
    {
        return false;
    }
    FillScaledUsePlacement(*this, GetBox(), kUseKind, kCrouchedOrStanding, placement);
    return true;
}

bool PlayAnimAreaInstance::InteractionHook4(Entity* user, int)
{
    auto* actor = user != nullptr ? RttiCast<HumanoidActor>(user) : nullptr;
    UsePlacement placement;
    // The stance is a bit tested against mask 6 (2 and 4): a stance of 4 gives 4 & 6 = 4 and
    // passes, a stance of 1 gives 0 and is refused.
    if (actor == nullptr || !InteractionHook3(user, placement) || (actor->GetStance() & placement.mUseCode) == 0)
    {
        return false;
    }
    return OrientedBox::Contains(placement.mUseBox, actor->GetPosition());
}

// Acts only on a press with a nonzero kind. It does not repeat the stance and box test of
// InteractionHook4. The caller receives a newly allocated action.
ActorAction* PlayAnimAreaInstance::InteractionHook5(Entity* user, int kind, ControlState& state)
{
    auto* actor = user != nullptr ? RttiCast<Actor>(user) : nullptr;
    UsePlacement placement;
    if (kind == 0 || !state.mUseButton.IsPressed() || actor == nullptr || !InteractionHook3(user, placement))
    {
        return nullptr;
    }
    // One unit below the area's origin, along its own up axis.
    Matrix4x4 target = GetWorldTransform();
    // The fixed box has a half height of 1, so this is the middle of its bottom face: an unrotated
    // area at (5, 3, 10) gives (5, 3, 9).
    target.SetRow3(3, target.GetTranslation() - target.GetRow3(2));
    return new PlayAnimAction(actor, this, target);
}

void PlayAnimAreaInstance::GetOrderedBounds(Box& bounds)
{
    // Aligned to the world axes and not turned with the area: a position of (10, 0, 0) gives (8,
    // -2, -2) to (12, 2, 2).
    const Vector3 reach(kOrderedReach, kOrderedReach, kOrderedReach);
    bounds = Box(GetPosition() - reach, GetPosition() + reach);
}

bool PlayAnimAreaInstance::Reserve(CoreObject* agent)
{
    // During a use the holder cannot change: the agent already holding the area gets true, and
    // another agent is refused even if nobody has reserved it.
    if (mUseState != kIdle)
    {
        return mReservedBy == agent;
    }
    if (mReservedBy != nullptr && mReservedBy != agent)
    {
        return false;
    }
    mReservedBy = agent;
    return true;
}

// Returns the holder from before the call, whether or not it was let go. The reservation was the
// agent's own if the result equals the agent.
CoreObject* PlayAnimAreaInstance::Release(CoreObject* agent)
{
    CoreObject* previous = mReservedBy;
    if (mReservedBy == agent)
    {
        mReservedBy = nullptr;
    }
    return previous;
}
