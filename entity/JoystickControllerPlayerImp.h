#pragma once

#include "entity/ActorControllerImp.h"
#include "entity/ControlState.h"

// The pad controllers: a pad of one port drives a player's first-person view (JoystickControllerPlayerImp), an
// ordinary actor seen from outside (JoystickControllerAIActorImp) or nothing at all (JoystickControllerSpectatorImp).
// All three answer kind 3 and share everything but their update, which reads the pad.
//
// Configured with kind 1 (a cut scene, an online game waiting for its players) a pad controller answers a new
// DummyControllerImp in the level's database, which the stack pushes above it; the pad controller stays beneath and
// takes over again when the dummy is removed.
class JoystickControllerPlayerImp : public ActorControllerImp
{
    DROVMARK_DECLARE_CLASS(JoystickControllerPlayerImp)

public:
    JoystickControllerPlayerImp();
    ~JoystickControllerPlayerImp() override;

    // The object driven; it is also the view when its class is exactly FirstPerson.
    void SetControlled(CoreObject* object) override;
    ControlState& GetControlState() override { return mControlState; }
    const ControlState& GetConstControlState() const override { return mControlState; }
    void ResetControlState() override;
    // Records the set-up and takes the index as the pad port.
    ActorControllerImp* Configure(int32_t kind, int32_t index, const String& name) override;
    int32_t GetKind() const override { return kKindPad; }
    void TakeOver(const ControlState& previous) override;

    CoreObject* GetView() const { return mView; }
    int32_t GetPort() const { return mPort; }

private:
    CoreObject* mView = nullptr; // not counted
    int32_t mPort = -1;
    ControlState mControlState;
};

class JoystickControllerAIActorImp : public JoystickControllerPlayerImp
{
    DROVMARK_DECLARE_CLASS(JoystickControllerAIActorImp)
};

class JoystickControllerSpectatorImp : public JoystickControllerPlayerImp
{
    DROVMARK_DECLARE_CLASS(JoystickControllerSpectatorImp)
};
