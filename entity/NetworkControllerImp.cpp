#include "entity/NetworkControllerImp.h"

#include "core/object/ClassRegistration.h"

DROVMARK_DEFINE_CLASS(NetworkControllerImp, ActorControllerImp) {}

NetworkControllerImp::NetworkControllerImp()
{
    mControlState.ClearButtons();
}

NetworkControllerImp::~NetworkControllerImp() = default;

void NetworkControllerImp::ResetControlState()
{
    mControlState.Reset();
}
