/*
 * Holds a control state whose weapon index outlives resets: ResetControlState saves its own index
 * around the reset, while TakeOver copies the index from the previous state.
 */
#include "entity/DummyControllerImp.h"

#include "core/object/ClassRegistration.h"

DROVMARK_DEFINE_CLASS(DummyControllerImp, ActorControllerImp) {}

DummyControllerImp::DummyControllerImp()
{
    mControlState.ClearButtons();
}

DummyControllerImp::~DummyControllerImp() = default;

void DummyControllerImp::ResetControlState()
{
    const int32_t weapon = mControlState.mWeaponIndex;
    mControlState.Reset();
    mControlState.mWeaponIndex = weapon;
}

void DummyControllerImp::TakeOver(const ControlState& previous)
{
    mControlState.Reset();
    mControlState.mWeaponIndex = previous.mWeaponIndex;
}
