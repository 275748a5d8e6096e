#pragma once

#include "entity/control/ActorControllerImp.h"
#include "entity/control/ControlState.h"

// Freezes its owner (a cut scene, an online game waiting for its players): every update leaves its state reset but
// for the weapon to hold, which it takes from the state it takes over.
class DummyControllerImp : public ActorControllerImp
{
    DROVMARK_DECLARE_CLASS(DummyControllerImp)

public:
    DummyControllerImp();
    ~DummyControllerImp() override;

    ControlState& GetControlState() override { return mControlState; }
    const ControlState& GetConstControlState() const override { return mControlState; }
    // Reset, keeping mWeaponIndex.
    void ResetControlState() override;
    int32_t GetKind() const override { return kKindDummy; }
    // Reset, then mWeaponIndex from the previous state.
    void TakeOver(const ControlState& previous) override;

private:
    void OnDummyUpdate(MsgUpdate& message);

    ControlState mControlState;
};
