#pragma once

#include "entity/control/ActorControllerImp.h"
#include "entity/control/ControlState.h"

#include <cfloat>

class Actor;
class ControllerDevice;
class FirstPerson;
class MsgInit;
class MsgUpdate;
class PlayerProfileService;
struct PadReading;

// The pad controllers: a pad of one port drives a player's first-person view (JoystickControllerPlayerImp), an
// ordinary actor seen from outside (JoystickControllerAIActorImp) or nothing at all (JoystickControllerSpectatorImp).
// All three answer kind 3 and share everything but their update, which reads the pad.
//
// The pad comes from the pad manager (PadManagerService) once the controller is configured with kind 3, and goes
// back when it is deactivated; the keys are read through the bindings and options of the profile of the player entry
// whose number is the port (GameSystemService::GetPlayerProfile). Without a profile, a pad or a reading, an update
// leaves the state as it was.
//
// Configured with kind 1 (a cut scene, an online game waiting for its players) a pad controller answers a new
// DummyControllerImp in the level's database, which the stack pushes above it; the pad controller stays beneath and
// takes over again when the dummy is removed.
class JoystickControllerPlayerImp : public ActorControllerImp
{
    DROVMARK_DECLARE_CLASS(JoystickControllerPlayerImp)

public:
    // A pad that stays unreadable this many updates in a row opens the pause menu.
    static constexpr int kDisconnectedUpdatesForMenu = 16;
    static constexpr int kPauseMenu = 3;
    static constexpr int kLobbyMenu = 7;
    // The rumble tag of the player controllers.
    static constexpr int kRumbleTag = 3;
    // "SelectWeapon" held longer than this (seconds) selects instead of cycling.
    static constexpr float kSelectHoldTime = 0.5f;
    // The turn stick speeds up once the turn held has passed this angle (radians).
    static constexpr float kTurnAccelerationAngle = 0.26179942f;
    // The stick values move at most this much per second.
    static constexpr float kStickSlewRate = 4.0f;

    JoystickControllerPlayerImp();
    ~JoystickControllerPlayerImp() override;

    // The object driven; it is also the view when its class is exactly FirstPerson.
    void SetControlled(CoreObject* object) override;
    ControlState& GetControlState() override { return mControlState; }
    const ControlState& GetConstControlState() const override { return mControlState; }
    void ResetControlState() override;
    // Records the set-up and takes the index as the pad port; kind 3 takes the port's pad.
    ActorControllerImp* Configure(int32_t kind, int32_t index, const String& name) override;
    int32_t GetKind() const override { return kKindPad; }
    // Gives the pad back.
    void Deactivate() override;
    void TakeOver(const ControlState& previous) override;
    // The pad rumbles with the hit's amount.
    void OnHit(const HitInfo& hit) override;

    FirstPerson* GetView() const { return mView; }
    int32_t GetPort() const { return mPort; }
    ControllerDevice* GetPadDevice() const { return mPadDevice; }
    float GetSmoothedWalk() const { return mSmoothedWalk; }
    float GetSmoothedStrafe() const { return mSmoothedStrafe; }
    float GetTurnedAngle() const { return mTurnedAngle; }
    int32_t GetDisconnectedUpdates() const { return mDisconnectedUpdates; }
    bool IsLookAllowed() const { return mLookAllowed != 0; }
    bool IsMoveAllowed() const { return mMoveAllowed != 0; }
    bool IsAutoLevelActive() const { return mAutoLevelActive != 0; }

protected:
    void OnInit(MsgInit& message);
    void OnPlayerUpdate(MsgUpdate& message);
    // The profile of the port's player and a reading of the port's pad: false when there is either none.
    bool ReadPad(PlayerProfileService*& profile, PadReading& reading);
    // The states the update starts from.
    void ClearInputState(float now);
    // Whether the profile's binding of the action is down, and its value.
    bool IsDown(const PadReading& reading, int action) const;
    float Value(const PadReading& reading, int action) const;
    // Moves a stick value towards its target at the slew rate.
    static float Slew(float current, float target, float dt);
    // The auto-reload of the held weapon's fire modes.
    void UpdateAutoReload(Actor* actor, bool autoReload);

    FirstPerson* mView = nullptr; // not counted
    int32_t mPort = -1;
    ControllerDevice* mPadDevice = nullptr;   // lent by the pad manager
    PlayerProfileService* mProfile = nullptr; // of the update running
    ControlState mControlState;
    uint8_t mLookAllowed = 1;
    uint8_t mMoveAllowed = 1;
    uint8_t mAutoLevelActive = 0;
    uint8_t mWasMoving = 0;
    float mSelectPressTime = FLT_MAX;
    float mTurnHoldStart = 0.0f;
    float mTurnedAngle = 0.0f;
    int32_t mDisconnectedUpdates = 0;
    float mSmoothedStrafe = 0.0f;
    float mSmoothedWalk = 0.0f;
    int32_t mLastWeaponType = 0;
    int32_t mLastShotCount = 0;
    ButtonPair mStartButton;
    ButtonPair mSelectButton;
    ButtonPair mStanceButton;
    ButtonPair mSelectWeaponButton;
    ButtonPair mSpecialItemButton;
};

// A pad driving an ordinary actor: the left stick walks forward only and turns, and a humanoid gets its sprint,
// posture cycling, turns on the spot, stance and weapon cycling.
class JoystickControllerAIActorImp : public JoystickControllerPlayerImp
{
    DROVMARK_DECLARE_CLASS(JoystickControllerAIActorImp)

private:
    void OnActorUpdate(MsgUpdate& message);
};

// A spectator's pad: it is held, but gives no input.
class JoystickControllerSpectatorImp : public JoystickControllerPlayerImp
{
    DROVMARK_DECLARE_CLASS(JoystickControllerSpectatorImp)

private:
    void OnSpectatorUpdate(MsgUpdate& message);
};
