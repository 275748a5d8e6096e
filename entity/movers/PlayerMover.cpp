/*
 * Adapts the humanoid mover to a body whose motion comes from a first-person view, looked up on
 * attaching and followed when it is replaced.
 */
#include "entity/movers/PlayerMover.h"

#include "entity/humanoid/HumanoidActor.h"
#include "entity/view/FirstPerson.h"

DROVMARK_DEFINE_CLASS(PlayerMover, HumanoidActorMover) {}

PlayerMover::~PlayerMover() = default;

void PlayerMover::AttachTo(Entity* entity)
{
    // Runs first: it sets mHumanoid, needed for the lookup, and a mode and slope limit that are
    // overridden below.
    HumanoidActorMover::AttachTo(entity);
    mView = mHumanoid != nullptr ? FirstPerson::FindForActor(mHumanoid) : nullptr;
    mMoveMode = kSlide;
    mMaxSlope = kPlayerMaxSlope;
}

void PlayerMover::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    // If the actor itself is replaced, this reaches the AttachTo above, which looks the view up
    // again.
    HumanoidActorMover::ReplaceReferences(oldObject, newObject);
    if (oldObject != nullptr && oldObject == mView)
    {
        mView = newObject != nullptr ? RttiCast<FirstPerson>(newObject) : nullptr;
    }
}

void PlayerMover::TakeMotion(Vector3& translation, Quaternion& rotation)
{
    if (mView == nullptr)
    {
        // No view gathers motion for this body: it stands, and gravity alone moves it.
        translation = Vector3::Zero;
        rotation = Quaternion::Identity;
        return;
    }
    mView->TakeRootMotion(translation, rotation);
}
