/*
 * Starts with its buttons cleared and follows the actor it is given.
 */
#include "entity/PlayerGhostControllerImp.h"

#include "core/object/ClassRegistration.h"

DROVMARK_DEFINE_CLASS(PlayerGhostControllerImp, ActorControllerImp) {}

PlayerGhostControllerImp::PlayerGhostControllerImp()
{
    mControlState.ClearButtons();
}

PlayerGhostControllerImp::~PlayerGhostControllerImp() = default;

void PlayerGhostControllerImp::SetControlled(CoreObject* object)
{
    ActorControllerImp::SetControlled(object);
    // Dropping the view keeps a new actor from being paired with the previous one's view.
    mView = nullptr;
    mActor = object;
}
