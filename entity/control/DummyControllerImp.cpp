/*
 * Keeps its control state reset on every update and carries just the weapon index across, from its
 * own state or from the one it takes over.
 */
#include "entity/control/DummyControllerImp.h"

#include "core/object/ClassRegistration.h"
#include "core/object/MsgBase.h"

DROVMARK_DEFINE_CLASS(DummyControllerImp, ActorControllerImp)
{
    DROVMARK_MESSAGE_HANDLER(MsgUpdate, OnDummyUpdate);
}

DummyControllerImp::DummyControllerImp()
{
    mControlState.ClearButtons();
}

DummyControllerImp::~DummyControllerImp() = default;

void DummyControllerImp::ResetControlState()
{
    // Read before Reset, so the index survives whatever Reset does to the state.
    const int32_t weapon = mControlState.mWeaponIndex;
    mControlState.Reset();
    mControlState.mWeaponIndex = weapon;
}

void DummyControllerImp::TakeOver(const ControlState& previous)
{
    mControlState.Reset();
    mControlState.mWeaponIndex = previous.mWeaponIndex;
}

void DummyControllerImp::OnDummyUpdate(MsgUpdate&)
{
    ResetControlState();
}
