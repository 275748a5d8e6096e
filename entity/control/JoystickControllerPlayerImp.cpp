/*
 * Turns pad readings into the ControlState that the owner reads, using the key bindings and
 * settings of the port's player profile. Configure acquires the pad, each update reads it and
 * fills the state in numbered stages, and Deactivate gives it back. A first-person view gets the
 * full set of stages, an actor a shorter one, and the spectator handler does nothing. Smoothed
 * sticks, button samples, press times and shot counts last from one update to the next, and
 * ClearInputState starts most of them afresh. The stages depend on their order, since later ones
 * read or override what earlier ones wrote.
 */
#include "entity/control/JoystickControllerPlayerImp.h"

#include "base/system/PadDevice.h"
#include "base/system/PadReading.h"
#include "core/object/ClassRegistration.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "core/world/RumbleManagerService.h"
#include "entity/actor/Actor.h"
#include "entity/control/DummyControllerImp.h"
#include "entity/control/PadKeys.h"
#include "entity/core/HitInfo.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/services/GameSystemService.h"
#include "entity/services/PadManagerService.h"
#include "entity/services/PlayerProfileService.h"
#include "entity/services/WeaponInstanceService.h"
#include "entity/view/FirstPerson.h"

#include <algorithm>
#include <cmath>

DROVMARK_DEFINE_CLASS(JoystickControllerPlayerImp, ActorControllerImp)
{
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_MESSAGE_HANDLER(MsgUpdate, OnPlayerUpdate);
}

DROVMARK_DEFINE_CLASS(JoystickControllerAIActorImp, JoystickControllerPlayerImp)
{
    DROVMARK_MESSAGE_HANDLER(MsgUpdate, OnActorUpdate);
}

DROVMARK_DEFINE_CLASS(JoystickControllerSpectatorImp, JoystickControllerPlayerImp)
{
    DROVMARK_MESSAGE_HANDLER(MsgUpdate, OnSpectatorUpdate);
}

namespace
{

using namespace PadKeys;

// Below this a squared length or an input counts as none (a float exponent below -79).
constexpr float kNegligible = 0x1p-79f;
// Pi divided by 180.
constexpr float kDegreesToRadians = 0.017453294f;
// Auto-level: the view levels at up to 45 degrees per second, at the full rate once it is 10 degrees off.
constexpr float kAutoLevelRate = 0.785398f;
// One divided by 10 degrees in radians, so the aim pitch it multiplies is in radians: 5 degrees
// off, 0.0873, gives 0.5, and from 10 degrees on the clamp holds it at 1.
constexpr float kAutoLevelGain = 5.72958f;
constexpr float kAutoLevelMoveThreshold = 0.1f;
// Yaw or pitch input beyond this cancels the levelling until the player next starts moving.
constexpr float kAutoLevelLookThreshold = 0.05f;
// A floor for the walk factor, so that pure strafing, with a walk of 0, still levels at 40 percent
// of the rate.
constexpr float kAutoLevelLeastWalk = 0.4f;
// The stamina below which a fresh sprint is refused.
constexpr float kSprintStamina = 30.0f;
// Rumbles: radius 2 around the player.
constexpr float kRumbleRadius = 2.0f;
constexpr float kFireRumbleStrength = 1.0f;
constexpr float kFireRumbleSmall = 0.0f;
constexpr float kFireRumbleDuration = 0.1f;

float Clamp1(float value)
{
    return std::clamp(value, -1.0f, 1.0f);
}

float GameTime()
{
    GameSystemService* game = GameSystemService::Get();
    return game != nullptr ? game->GetTime() : 0.0f;
}

// What the owner's running action lets through; everything without one.
struct ActionGates
{
    // Tells an action that allows everything from no action at all. Even a fully permissive action
    // picks the weapon and switches the turn acceleration off.
    bool mActive = false;
    bool mControl = true;
    bool mMovement = true;
    bool mFireButtons = true;
    bool mReload = true;
    bool mStanceChange = true;
    bool mLooking = true;
    // Read only while mActive is set, so the -1 never reaches the control state from here.
    int32_t mWeaponIndex = -1;
};

HumanoidActor* AsHumanoid(Actor* actor)
{
    return actor != nullptr ? RttiCast<HumanoidActor>(actor) : nullptr;
}

// The humanoid's running action answers by its gates: the move stick for movement, the buttons for the fire buttons,
// weapon selection for reloading, turning for looking; and it names the weapon to hold.
ActionGates GatesOf(Actor* owner)
{
    ActionGates gates;
    // A null owner or one that is no humanoid keeps the defaults, which let everything through.
    HumanoidActor* humanoid = AsHumanoid(owner);
    ActorAction* action = humanoid != nullptr ? humanoid->GetAction() : nullptr;
    if (action != nullptr)
    {
        gates.mActive = true;
        gates.mControl = action->AllowsControl();
        gates.mMovement = action->AllowsMoveStick();
        gates.mFireButtons = action->AllowsButtons();
        gates.mReload = action->AllowsWeaponSelect();
        gates.mStanceChange = action->AllowsStanceChange();
        gates.mLooking = action->AllowsTurning();
        gates.mWeaponIndex = action->GetWantedWeaponIndex();
    }
    return gates;
}

// The owner's view mode (2 scoped) and stance; a plain actor never zooms and stands.
int32_t ViewModeOf(Actor* owner)
{
    HumanoidActor* humanoid = AsHumanoid(owner);
    return humanoid != nullptr ? humanoid->GetViewMode() : 0;
}

int32_t StanceOf(Actor* owner)
{
    HumanoidActor* humanoid = AsHumanoid(owner);
    return humanoid != nullptr ? humanoid->GetStance() : ControlState::kStanceStanding;
}

void StartRumble(Actor* owner, float big, float small, float duration)
{
    if (RumbleManagerService* rumble = RumbleManagerService::Get())
    {
        const int handle =
            rumble->AddRumble(JoystickControllerPlayerImp::kRumbleTag, owner, big, small, duration, kRumbleRadius);
        rumble->StartRumble(handle);
    }
}

void SetVibration(int32_t port, bool on)
{
    RumbleManagerService* rumble = RumbleManagerService::Get();
    // The port is -1 once Deactivate has released the pad, and such a port is skipped here.
    if (rumble != nullptr && port >= 0)
    {
        rumble->SetPortVibration(port, on);
    }
}

} // namespace

JoystickControllerPlayerImp::JoystickControllerPlayerImp()
{
    mControlState.ClearButtons();
}

JoystickControllerPlayerImp::~JoystickControllerPlayerImp()
{
    // Deactivate sets mPadDevice to null after its own release, so a pad already given back is not
    // released a second time.
    if (mPadDevice != nullptr)
    {
        if (PadManagerService* pads = PadManagerService::Get())
        {
            (void)pads->ReleasePad(mPort);
        }
    }
}

void JoystickControllerPlayerImp::SetControlled(CoreObject* object)
{
    ActorControllerImp::SetControlled(object);
    // The view's class is compared exactly.
    const bool isView = object != nullptr && object->GetClassDescriptor() == &FirstPerson::StaticClassDescriptor;
    // The cast relies on the exact class comparison above. With any other object mView stays null,
    // and OnPlayerUpdate then stops after the zoom stage.
    mView = isView ? static_cast<FirstPerson*>(object) : nullptr;
}

void JoystickControllerPlayerImp::ResetControlState()
{
    mControlState.Reset();
}

// Answers ControllerStack::SetController. For the pad kind the controller sets itself up and
// returns null, which leaves it where it is on the stack. For the dummy kind it returns a new
// controller, which the stack puts on top after deactivating this one.
ActorControllerImp* JoystickControllerPlayerImp::Configure(int32_t kind, int32_t index, const String& name)
{
    ActorControllerImp::Configure(kind, index, name);
    mPort = index;
    // Only the pad branch switches vibration on again, so handing over to a dummy leaves the port
    // still.
    SetVibration(mPort, false);
    if (kind == kKindPad)
    {
        PadManagerService* pads = PadManagerService::Get();
        // A pad that is already held is kept, so configuring twice does not acquire it twice.
        if (mPadDevice == nullptr && pads != nullptr)
        {
            mPadDevice = pads->AcquirePad(mPort);
        }
        SetVibration(mPort, true);
        return nullptr;
    }
    if (kind == kKindDummy)
    {
        return CreateInLevel(&DummyControllerImp::StaticClassDescriptor);
    }
    return nullptr;
}

// Clears mControlState along with the other input when a pad is held. A successor therefore has to
// get the state first, as ControllerStack does: it copies the state or calls TakeOver before it
// comes here.
void JoystickControllerPlayerImp::Deactivate()
{
    SetVibration(mPort, false);
    if (mPadDevice != nullptr)
    {
        if (PadManagerService* pads = PadManagerService::Get())
        {
            (void)pads->ReleasePad(mPort);
        }
        // The port is forgotten last, because switching the vibration off and releasing the pad
        // both need it. From here on the updates return early until Configure gives a port again.
        mPadDevice = nullptr;
        mPort = -1;
        ClearInputState(GameTime());
    }
}

void JoystickControllerPlayerImp::TakeOver(const ControlState& previous)
{
    mControlState = previous;
    if (mView != nullptr && mView->GetOwner() != nullptr)
    {
        // The weapon index comes from the view's owner and not from the previous state, so control
        // starts with the weapon actually in hand.
        mControlState.mWeaponIndex = mView->GetOwner()->GetCurrentWeaponIndex();
    }
}

void JoystickControllerPlayerImp::OnHit(const HitInfo& hit)
{
    // Written as a negated comparison so that a NaN amount is turned away as well as zero and
    // negative ones.
    if (mPadDevice == nullptr || !(hit.mAmount > 0.0f))
    {
        return;
    }
    // The defaults for ammo types not listed below. The hit amount itself is the big strength:
    // type 4 with an amount of 0.6 gives 0.6 big and 0.51 small for 0.3 seconds, type 8 gives 0.6
    // and 0.4 for 0.2 seconds.
    float small = 0.51f;
    float duration = 0.2f;
    switch (hit.mAmmoType)
    {
        case 3:
        case 4:
        case 5:
        case 7:
            duration = 0.3f;
            break;
        case 8:
        case 9:
            small = 0.4f;
            break;
        default:
            break;
    }
    StartRumble(mView != nullptr ? mView->GetOwner() : nullptr, hit.mAmount, small, duration);
}

void JoystickControllerPlayerImp::OnInit(MsgInit&)
{
    // The class has no attributes of its own to take their defaults.
    ClearInputState(GameTime());
}

void JoystickControllerPlayerImp::ClearInputState(float now)
{
    mStartButton.Clear();
    mSelectButton.Clear();
    mStanceButton.Clear();
    mSelectWeaponButton.Clear();
    mSpecialItemButton.Clear();
    mSmoothedStrafe = 0.0f;
    mSmoothedWalk = 0.0f;
    mTurnedAngle = 0.0f;
    mWasMoving = 0;
    // The hold time is measured from now, so a turn after the reset begins its speed-up from
    // nothing.
    mTurnHoldStart = now;
    mControlState.Reset();
    mDisconnectedUpdates = 0;
    mLastShotCount = 0;
    // With type 0 stored, a weapon of any other type only records its shot count in the next
    // update and does not rumble for shots fired earlier.
    mLastWeaponType = 0;
}

// Sets profile even when it returns false, for instance when the profile exists but no pad is
// held. The reading is touched only once both are there.
bool JoystickControllerPlayerImp::ReadPad(PlayerProfileService*& profile, PadReading& reading)
{
    GameSystemService* game = GameSystemService::Get();
    profile = game != nullptr && mPort >= 0 ? game->GetPlayerProfile(mPort) : nullptr;
    if (profile == nullptr || mPadDevice == nullptr)
    {
        return false;
    }
    reading = PadReading();
    return mPadDevice->Update(&reading);
}

// Needs mProfile, which the update handlers look up anew before they read any key; without a
// profile no key counts as down.
bool JoystickControllerPlayerImp::IsDown(const PadReading& reading, int action) const
{
    return mProfile != nullptr && IsKeyDown(reading, mProfile->GetBinding(action));
}

float JoystickControllerPlayerImp::Value(const PadReading& reading, int action) const
{
    return mProfile != nullptr ? GetKeyValue(reading, mProfile->GetBinding(action)) : 0.0f;
}

// Moves current towards target by at most one step and never past it. With a step of 0.1, going
// from 0.25 to 1 gives 0.35, and going from 0.95 to 1 gives 1. The step must not be negative,
// since std::clamp needs its lower bound at or below the upper one.
float JoystickControllerPlayerImp::Slew(float current, float target, float dt)
{
    const float step = kStickSlewRate * dt;
    return current + std::clamp(target - current, -step, step);
}

// Requests a reload for a fire mode whose clip is empty while spare ammunition is left. It runs
// after the reload button has been written and adds to that request. The profile's setting governs
// the primary mode only; the secondary mode reloads regardless of it.
void JoystickControllerPlayerImp::UpdateAutoReload(Actor* actor, bool autoReload)
{
    ControlState& state = mControlState;
    WeaponInstanceService* weapon = actor != nullptr ? actor->GetCurrentWeapon() : nullptr;
    WeaponFunctionService* primary = weapon != nullptr ? weapon->FindFireMode(0) : nullptr;
    WeaponFunctionService* secondary = weapon != nullptr ? weapon->FindFireMode(1) : nullptr;
    auto busy = [](WeaponFunctionService* mode)
    { return mode != nullptr && (mode->IsFiring() || mode->IsReloading()); };
    // Either mode firing or reloading holds back both automatic requests. The player's own request
    // in mReload is left as it is.
    if (busy(primary) || busy(secondary))
    {
        state.mSecondaryReload.Write(false);
        return;
    }
    auto wantsReload = [](WeaponFunctionService* mode)
    { return mode != nullptr && mode->GetClipCount() == 0 && mode->GetSpareAmmo() > 0; };
    // Only ever writes true, so a reload asked for by button is not cancelled here. With an empty
    // clip and 30 rounds spare, the request waits until the trigger is let go.
    if (autoReload && wantsReload(primary) && !state.mPrimaryFire.IsHeld())
    {
        state.mReload.Write(true);
    }
    state.mSecondaryReload.Write(wantsReload(secondary) && !state.mSecondaryFire.IsHeld());
}

// Several stages return early, and what they leave in the state differs: a missing profile, a
// failed read or an opened menu keeps the earlier values, while a dead owner resets them.
void JoystickControllerPlayerImp::OnPlayerUpdate(MsgUpdate& message)
{
    const float now = message.mTime;
    const float dt = message.mDelta;
    ControlState& state = mControlState;
    // 1.
    GameSystemService* game = GameSystemService::Get();
    // Looked up on every update because IsDown and Value read the bindings through it.
    mProfile = game != nullptr && mPort >= 0 ? game->GetPlayerProfile(mPort) : nullptr;
    if (mPort < 0 || mProfile == nullptr)
    {
        return;
    }
    PlayerProfileService& profile = *mProfile;
    // 2. A pad gone for long opens the pause menu, once per update until it is back. The menus' argument is the online
    // game's record, which no game has yet.
    if (mPadDevice != nullptr && !mPadDevice->IsConnected())
    {
        if (++mDisconnectedUpdates >= kDisconnectedUpdatesForMenu)
        {
            game->QueueMenu(mPort, kPauseMenu, 0);
            return;
        }
    }
    else
    {
        // Only updates without a connection in an unbroken row count towards the menu; one
        // connected update starts the count again.
        mDisconnectedUpdates = 0;
    }
    // 3.
    if (RumbleManagerService* rumble = RumbleManagerService::Get())
    {
        // Compared first, so the service is called only when the profile's setting and the port
        // differ. A change made in the options takes effect at the next update.
        if (rumble->IsPortVibrationEnabled(mPort) != profile.GetVibration())
        {
            rumble->SetPortVibration(mPort, profile.GetVibration());
        }
    }
    // 4.
    PadReading reading = PadReading();
    if (mPadDevice == nullptr || !mPadDevice->Update(&reading))
    {
        return;
    }
    Actor* owner = mView != nullptr ? mView->GetOwner() : nullptr;
    const ActionGates gates = GatesOf(owner);
    // 5.
    mLookAllowed = 1;
    mMoveAllowed = 1;
    // With a key bound to AllowLook the stick input is either for moving or for pitching: held, it
    // allows pitch and stops movement; released, the reverse. Turning is not affected. A scoped
    // view always pitches and never walks, whatever the key does.
    if (profile.GetBinding(kAllowLook) != kUnbound)
    {
        if (IsDown(reading, kAllowLook))
        {
            mMoveAllowed = 0;
        }
        else
        {
            mLookAllowed = 0;
        }
        if (ViewModeOf(owner) == 2)
        {
            mMoveAllowed = 0;
            mLookAllowed = 1;
        }
    }
    // 6.
    mStartButton.Write(IsDown(reading, kStartAction));
    // These buttons are sampled ahead of the returns for menus and a dead owner, so they keep
    // following the pad in updates that end there.
    mSelectButton.Write(IsDown(reading, kSelectAction));
    mStanceButton.Write(IsDown(reading, kStanceChange));
    state.mUseButton.Write(IsDown(reading, kAction));
    mSelectWeaponButton.Write(IsDown(reading, kSelectWeapon));
    mSpecialItemButton.Write(IsDown(reading, kSpecialItem));
    // 7.
    if (mStartButton.IsPressed())
    {
        game->QueueMenu(mPort, kPauseMenu, 0);
        // Returning here means that Start wins when both menu buttons are pressed in the same
        // update.
        return;
    }
    if (mSelectButton.IsPressed())
    {
        game->QueueMenu(mPort, kLobbyMenu, 0);
        return;
    }
    // 8.
    if (owner != nullptr && !owner->IsAlive())
    {
        state.Reset();
        return;
    }
    // 9.
    if (gates.mFireButtons)
    {
        state.mPrimaryFire.Write(IsDown(reading, kPrimaryFire));
        state.mSecondaryFire.Write(IsDown(reading, kSecondaryFire));
        state.mGrenadeThrow.Write(IsDown(reading, kGrenadeThrow));
        state.mSpecialItem.Write(IsDown(reading, kSpecialItem));
    }
    else
    {
        // Cleared rather than skipped, so a trigger held when the action began does not stay down
        // in the state.
        state.mPrimaryFire.Clear();
        state.mSecondaryFire.Clear();
        state.mGrenadeThrow.Clear();
        state.mSpecialItem.Clear();
    }
    if (gates.mReload)
    {
        state.mReload.Write(IsDown(reading, kReload));
    }
    else
    {
        state.mReload.Clear();
    }
    // 10.
    const float turnSensitivity = profile.GetYawSensitivity() * 1.5f + 0.5f;
    // Both factors map a setting of 0 to 0.5, 0.5 to 1.25 and 1 to 2. The stick value is clamped
    // before the multiplication, so a full deflection can reach 2.
    const float pitchSensitivity = profile.GetPitchSensitivity() * 1.5f + 0.5f;
    state.mTurn = turnSensitivity * Clamp1(Value(reading, kTurn));
    float pitch = 0.0f;
    if (mLookAllowed != 0)
    {
        pitch = pitchSensitivity * Clamp1(-Value(reading, kPitch));
        if (profile.GetInvertLook())
        {
            pitch = -pitch;
        }
    }
    // Keeps the turn as the player gave it. mTurn may be zeroed just below or sped up later, while
    // auto-level still judges the look input by this copy.
    state.mYawInput = state.mTurn;
    state.mPitchInput = pitch;
    state.mAbsoluteAim = 0;
    if (gates.mActive && !gates.mLooking)
    {
        state.mTurn = 0.0f;
    }
    // 11.
    state.mZoomMode.Write(IsDown(reading, kZoomMode));
    state.mZoom = Value(reading, kZoom);
    // 12. The rest drives a view.
    if (mView == nullptr)
    {
        // Buttons, turn, pitch and zoom are set by now, so a controller without a view still
        // delivers those.
        return;
    }
    state.mMoving.Write(false);
    state.mForward = 0.0f;
    state.mStrafe = 0.0f;
    // 13.
    if (mMoveAllowed != 0 && gates.mMovement)
    {
        mSmoothedWalk = Slew(mSmoothedWalk, Value(reading, kWalk), dt);
        mSmoothedStrafe = Slew(mSmoothedStrafe, Value(reading, kStrafe), dt);
        // The length becomes the speed, with the sign of the walk, and the strafe becomes a
        // direction. Walk 0.3 and strafe 0.4 give a forward of 0.5 and a strafe of 0.8; walk -0.3
        // gives -0.5 and 0.8. Pure strafing at 0.4 gives 0.4 and 1, so forward is not zero then.
        const float squared = mSmoothedStrafe * mSmoothedStrafe + mSmoothedWalk * mSmoothedWalk;
        // Also keeps the division by the length below away from zero.
        if (squared >= kNegligible)
        {
            const float length = std::sqrt(squared);
            // Write has already run for this update, so only the current value is raised.
            state.mMoving.mDown = 1;
            state.mSprint.Write(IsDown(reading, kSprint));
            state.mForward = mSmoothedWalk < 0.0f ? -length : length;
            state.mStrafe = Clamp1(mSmoothedStrafe / length);
        }
    }
    // 14. Turning speeds up after the first 15 degrees of a turn held, over a second, to double.
    if (gates.mLooking)
    {
        // Letting the stick go, or an opposing action zeroing mTurn, forgets both the angle and
        // the time, so each turn has to earn its speed-up again.
        if (std::fabs(state.mTurn) < kNegligible)
        {
            mTurnedAngle = 0.0f;
            mTurnHoldStart = now;
        }
        else
        {
            const float maxTurn = owner != nullptr ? owner->GetMaxTurnSpeedDegrees() : 0.0f;
            mTurnedAngle += std::fabs(state.mTurn) * maxTurn * kDegreesToRadians;
            // The speed-up is for aiming on the spot: it needs the weapon display, no scope, no
            // running action and, in the test below, no movement.
            const bool weaponHud = mView->ShowsWeaponHud() && ViewModeOf(owner) != 2 && !gates.mActive;
            if (weaponHud && !state.mMoving.IsHeld() && mTurnedAngle > kTurnAccelerationAngle)
            {
                const float t = std::clamp(now - mTurnHoldStart, 0.0f, 1.0f);
                // A smooth step from 0 to 1. After a quarter of a second k is about 0.16, after
                // half a second 0.5, which makes the turn 1.5 times as fast, and after one second
                // 1.
                const float k = t * t * (3.0f - 2.0f * t);
                state.mTurn *= 1.0f + k;
            }
            else
            {
                // Restarts the clock for as long as a condition is missing, so the second counts
                // from the moment all of them hold and the speed does not jump.
                mTurnHoldStart = now;
            }
        }
    }
    // 15.
    if (profile.GetAutoLevel())
    {
        const bool moving = state.mMoving.IsHeld() && (std::fabs(state.mForward) > kAutoLevelMoveThreshold ||
                                                       std::fabs(state.mStrafe) > kAutoLevelMoveThreshold);
        // Levelling starts at the change from standing to moving, not while moving. Once look
        // input has cancelled it, the player must stop and set off again.
        if (moving && mWasMoving == 0)
        {
            mAutoLevelActive = 1;
        }
        mWasMoving = moving ? 1 : 0;
        if (std::fabs(state.mYawInput) > kAutoLevelLookThreshold ||
            std::fabs(state.mPitchInput) > kAutoLevelLookThreshold)
        {
            // Tested after the start above, so looking around in the very update that begins a
            // movement wins.
            mAutoLevelActive = 0;
        }
        if (mAutoLevelActive != 0 && owner != nullptr)
        {
            const float speed = owner->GetMaxAimPitchSpeed();
            // The sign is turned so that the input works against the present pitch.
            const float offLevel = std::clamp(-owner->GetAimPitch() * kAutoLevelGain, -1.0f, 1.0f);
            // Dividing by the owner's pitch speed turns a fixed rate into an input. With a speed
            // of 1.5708, a full walk and the view 5 degrees above level, this gives 0.5 * 1 * -0.5
            // = -0.25. An owner with no pitch speed gets 0 instead of a division by zero.
            state.mPitchInput = speed > 0.0f ? (kAutoLevelRate / speed) *
                                                   std::max(std::fabs(mSmoothedWalk), kAutoLevelLeastWalk) * offLevel
                                             : 0.0f;
            state.mAbsoluteAim = 0;
        }
    }
    // 16.
    if (gates.mStanceChange)
    {
        // Without the toggle the stance follows the button, so a change made while an action
        // blocked it is caught up afterwards. With the toggle only the press counts, and one made
        // during the block is lost.
        if (!profile.GetCrouchToggle())
        {
            state.mWantedStance =
                mStanceButton.IsHeld() ? ControlState::kStanceCrouched : ControlState::kStanceStanding;
        }
        else if (mStanceButton.IsPressed())
        {
            // Starts from the actor's real stance and not from the last wish, so any stance other
            // than standing leads back to standing.
            state.mWantedStance = StanceOf(owner) == ControlState::kStanceStanding ? ControlState::kStanceCrouched
                                                                                   : ControlState::kStanceStanding;
        }
    }
    // 17.
    if (gates.mReload)
    {
        // Under the same gate as the reload button; otherwise the automatic request would bring
        // back what was cleared there.
        UpdateAutoReload(owner, profile.GetAutoReload());
    }
    // 18. Each shot of the held weapon rumbles.
    WeaponInstanceService* weapon = owner != nullptr ? owner->GetCurrentWeapon() : nullptr;
    WeaponFunctionService* primary = weapon != nullptr ? weapon->FindFireMode(0) : nullptr;
    if (owner != nullptr && owner->IsAlive() && primary != nullptr)
    {
        const int32_t type = weapon->GetWeaponType();
        const int32_t shots = primary->GetShotCount();
        // A change of weapon type only records the new count, so switching weapons does not
        // rumble. Several shots within one update give one rumble.
        if (type == mLastWeaponType && shots != mLastShotCount)
        {
            StartRumble(owner, kFireRumbleStrength, kFireRumbleSmall, kFireRumbleDuration);
        }
        mLastWeaponType = type;
        mLastShotCount = shots;
    }
    // 19.
    if (state.mPrimaryFire.IsHeld() && state.mAltTurnActive.IsHeld())
    {
        state.mAltTurnActive.Write(false);
    }
    // 20. A fresh sprint needs some stamina; none left stops it.
    const float stamina = mView->GetStamina();
    // Tests the press and not the hold, so a sprint already under way may go on below 30 until the
    // stamina is 0.
    if (stamina < kSprintStamina && state.mSprint.IsPressed())
    {
        state.mSprint.Clear();
    }
    if (stamina == 0.0f)
    {
        state.mSprint.Clear();
    }
    // 21. A tap of "SelectWeapon" cycles on its release; a hold is the selection menu's.
    mView->GetHudState()->mSelectButtonDown = mSelectWeaponButton.IsHeld() ? 1 : 0;
    if (mSelectWeaponButton.IsPressed())
    {
        mSelectPressTime = now;
    }
    else if (!mSelectWeaponButton.IsHeld())
    {
        // FLT_MAX stands for no press under way and is tested before the subtraction below.
        mSelectPressTime = FLT_MAX;
    }
    const bool heldLong = mSelectPressTime != FLT_MAX && now - mSelectPressTime > kSelectHoldTime;
    // In the update of the release the press time is already gone and this writes false. The
    // cycling below therefore also asks mWasDown whether a long hold has just ended, or every
    // visit to the selection menu would switch weapons too.
    state.mSelectHeld.Write(heldLong);
    if (gates.mActive)
    {
        state.mWeaponIndex = gates.mWeaponIndex;
    }
    else if (!state.mSelectHeld.IsHeld() && state.mSelectHeld.mWasDown == 0 && mSelectWeaponButton.IsReleased() &&
             owner != nullptr && owner->GetWeaponCount() >= 2)
    {
        const int count = owner->GetWeaponCount();
        const int current = owner->GetCurrentWeaponIndex();
        if (owner->FirstWeaponIsType13())
        {
            // The hand grenade keeps slot 0 and is thrown, not selected.
            const int next = current + 1;
            // At least two weapons are guaranteed here, so slot 1 exists. With three weapons, slot
            // 2 is followed by 1, whereas without the grenade it would be followed by 0.
            state.mWeaponIndex = next >= count ? 1 : next;
        }
        else
        {
            state.mWeaponIndex = (current + 1) % count;
        }
    }
    // 22.
    if (gates.mActive && !gates.mControl)
    {
        // Comes last so that it drops all input gathered above. The stance and the weapon are
        // saved across the reset, because the owner should keep both while the action has control.
        const int32_t stance = state.mWantedStance;
        const int32_t weaponIndex = state.mWeaponIndex;
        state.Reset();
        state.mWantedStance = stance;
        state.mWeaponIndex = weaponIndex;
    }
}

// The shorter update for an actor controlled directly. It applies neither action gates nor
// sensitivities, and turning and walking use fixed left-stick axes, so rebinding Walk or Strafe
// has no effect here.
void JoystickControllerAIActorImp::OnActorUpdate(MsgUpdate& message)
{
    const float dt = message.mDelta;
    ControlState& state = mControlState;
    GameSystemService* game = GameSystemService::Get();
    mProfile = game != nullptr && mPort >= 0 ? game->GetPlayerProfile(mPort) : nullptr;
    CoreObject* controlled = GetControlled();
    if (mProfile == nullptr || controlled == nullptr)
    {
        return;
    }
    PadReading reading = PadReading();
    if (mPadDevice == nullptr || !mPadDevice->Update(&reading))
    {
        // Unlike the view's update, a failed read resets the state, so the actor does not go on
        // with its last input.
        ResetControlState();
        return;
    }
    // 2.
    mStartButton.Write(IsDown(reading, kStartAction));
    mSelectButton.Write(IsDown(reading, kSelectAction));
    mStanceButton.Write(IsDown(reading, kStanceChange));
    state.mUseButton.Write(IsDown(reading, kAction));
    mSelectWeaponButton.Write(IsDown(reading, kSelectWeapon));
    // 3.
    state.mPrimaryFire.Write(IsDown(reading, kPrimaryFire));
    state.mReload.Write(IsDown(reading, kReload));
    state.mGrenadeThrow.Write(IsDown(reading, kGrenadeThrow));
    // Primary fire has priority: with both keys down, secondary fire reads as released.
    state.mSecondaryFire.Write(!state.mPrimaryFire.IsHeld() && IsDown(reading, kSecondaryFire));
    state.mAuxButton.Write(IsDown(reading, kSpecialItem));
    // 4.
    state.mTurn = Clamp1(GetKeyValue(reading, -kLeftX));
    state.mYawInput = Clamp1(Value(reading, kTurn));
    state.mPitchInput = Clamp1(-Value(reading, kPitch));
    state.mAbsoluteAim = 0;
    // 5.
    state.mZoomMode.Write(IsDown(reading, kZoomMode));
    state.mZoom = Value(reading, kZoom);
    // 6. Walking forward only, on the left stick.
    auto* actor = RttiCast<Actor>(controlled);
    if (actor == nullptr)
    {
        // Something other than an actor still gets the buttons, aim and zoom written above, but no
        // movement.
        return;
    }
    mSmoothedStrafe = 0.0f;
    const float walk = GetKeyValue(reading, -kLeftY);
    mSmoothedWalk = Slew(mSmoothedWalk, walk, dt);
    if (std::fabs(walk) >= kNegligible)
    {
        state.mMoving.Write(true);
        state.mSprint.Write(IsDown(reading, kSprint));
        // Uses the raw stick value, not the smoothed one. A walk of 0.5 gives 4, and -0.5 gives 0,
        // although mMoving is set in both cases.
        state.mForward = walk >= 0.0f ? 8.0f * std::fabs(walk) : 0.0f;
        state.mStrafe = 0.0f;
    }
    else
    {
        state.mMoving.Write(false);
        // Written as false here so that a sprint ends when the stick returns to its centre, even
        // with the key still down.
        state.mSprint.Write(false);
        state.mForward = 0.0f;
        state.mStrafe = 0.0f;
    }
    if (actor->GetWeaponCount() > 0)
    {
        UpdateAutoReload(actor, mProfile->GetAutoReload());
    }
    // The third-person humanoid's turns on the spot, posture and weapon cycling come with its class.
}

// Reads no pad and leaves the control state as it is.
void JoystickControllerSpectatorImp::OnSpectatorUpdate(MsgUpdate&) {}
