// The player's trigger finger: the view's post-update turns the fire and reload buttons into the current weapon's
// triggers and reloads and mirrors what the fire modes do into the actor's control state, and the grenade sequence
// raises, cooks and throws a hand grenade on its own button.

#include "anim/statemachine/AnimationStateMachine.h"
#include "entity/actor/Actor.h"
#include "entity/actor/ActorAction.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/control/ControlState.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/services/WeaponFunctionService.h"
#include "entity/services/WeaponInstanceService.h"
#include "entity/view/FirstPerson.h"
#include "entity/view/PlayableCharacter.h"
#include "render/texture/AnimatedTexture.h"

#include <algorithm>

namespace
{

constexpr int32_t kGrenadeWeaponType = 13;
// The first-fire-mode type of the knife, whose sound Kovra plays while it strikes.
constexpr int32_t kKnifeType = 1;
// Seconds the hands get to start cooking after the raise, and to come back after a throw, before the view goes back
// to the saved weapon by itself.
constexpr float kRaiseTimeout = 3.0f;
constexpr float kThrowTimeout = 2.0f;
// A fuse beeps six times over its length, ten times faster in its last one and a half beep intervals.
constexpr float kBeepFraction = 0.16666667f;
constexpr float kFastBeepFactor = 0.1f;
constexpr float kFastBeepWindow = 1.5f;
// The longest fuse a thrown grenade takes.
constexpr float kLongestThrowFuse = 20.0f;
// Reload timeouts: a reload the hands animation plays, and one started at once without an animation (the first
// fire mode, any other).
constexpr float kAnimatedReloadTimeout = 8.0f;
constexpr float kPrimaryReloadTime = 2.5f;
constexpr float kSecondaryReloadTime = 0.8f;
// The sound flags the view's own sounds play with.
constexpr int kViewSoundFlags = 3;
// The hands animation's variables: which of the two reloads plays, one round left, an empty clip, the clip count.
constexpr int kVariableReloadVariant = 5;
constexpr int kVariableLastRound = 20;
constexpr int kVariableClipEmpty = 21;
constexpr int kVariableClipCount = 22;
// The actor's body animation while a grenade cooks: its variable and its one-shot signal.
constexpr int kOwnerVariableCooking = 18;
constexpr uint32_t kSignalCooking = 0x80000;
// The hands' conditions whose expressions let the first and the second fire mode reload.
constexpr int kConditionReloadPrimary = 14;
constexpr int kConditionReloadSecondary = 15;

HumanoidActor* AsHumanoid(Actor* owner)
{
    return owner != nullptr ? RttiCast<HumanoidActor>(owner) : nullptr;
}

ActorAction* RunningAction(Actor* owner)
{
    HumanoidActor* humanoid = AsHumanoid(owner);
    return humanoid != nullptr ? humanoid->GetAction() : nullptr;
}

// Whether the hands' current state machine has the game variable: one it lacks is left alone.
bool HandsHaveVariable(ModelSetBinding* hands, int id)
{
    const AnimationStateMachine* machine = hands->GetStateMachine();
    const Array<int32_t>& slots = hands->GetVariableSlots();
    if (machine == nullptr || id < 0 || id >= slots.GetCount())
    {
        return false;
    }
    return slots[id] >= 0 && slots[id] < machine->GetVariableCount();
}

void SetHandsVariable(ModelSetBinding* hands, int id, float value)
{
    if (HandsHaveVariable(hands, id))
    {
        hands->SetVariable(id, value);
    }
}

// The control state the actor's top controller fills; the shared dummy without one.
ControlState& OwnerControlState(Actor& owner)
{
    if (ActorControllerImp* top = owner.GetControllers().GetTop())
    {
        return top->GetControlState();
    }
    return ActorControllerImp::GetSharedControlState();
}

} // namespace

bool FirstPerson::OwnerCarriesGrenades() const
{
    return mOwner != nullptr && mOwner->FirstWeaponIsType13();
}

bool FirstPerson::IsGrenadeInHand() const
{
    return OwnerCarriesGrenades() && mOwner->GetCurrentWeaponIndex() == 0;
}

int FirstPerson::GetGrenadeCount() const
{
    if (!OwnerCarriesGrenades())
    {
        return 0;
    }
    WeaponInstanceService* grenades = mOwner->GetWeapon(0);
    WeaponFunctionService* fireMode = grenades->FindFireMode(0);
    return fireMode != nullptr && grenades->GetWeaponType() == kGrenadeWeaponType
               ? fireMode->GetClipCount() + fireMode->GetSpareAmmo()
               : 0;
}

bool FirstPerson::CanFire(int fireMode)
{
    WeaponInstanceService* weapon = GetCurrentWeapon();
    if (GetBinding() == nullptr || IsGrenadeInHand() || weapon == nullptr || fireMode < 0 ||
        fireMode >= weapon->GetFireModeCount())
    {
        return false;
    }
    if (ActorAction* action = RunningAction(mOwner.Get()); action != nullptr && !action->AllowsFiring(fireMode))
    {
        return false;
    }
    WeaponFunctionService* mode = weapon->GetFireMode(fireMode);
    if (mode == nullptr || mode->IsReloading() || mode->IsBlocked() || (mode->RequiresArming() && !mode->IsArmed()))
    {
        return false;
    }
    if (weapon->GetFireModeCount() == 2)
    {
        WeaponFunctionService* other = weapon->GetFireMode(1 - fireMode);
        return other == nullptr || !other->IsReloading();
    }
    return true;
}

bool FirstPerson::CanReload(int fireMode)
{
    ModelSetBinding* hands = GetBinding();
    WeaponInstanceService* weapon = GetCurrentWeapon();
    if (hands == nullptr || weapon == nullptr || fireMode < 0 || fireMode >= weapon->GetFireModeCount())
    {
        return false;
    }
    const int condition = fireMode == 0 ? kConditionReloadPrimary : fireMode == 1 ? kConditionReloadSecondary : -1;
    if (condition < 0 || !hands->IsExpressionActive(condition))
    {
        return false;
    }
    WeaponFunctionService* mode = weapon->GetFireMode(fireMode);
    return mode != nullptr && mode->GetClipCount() != mode->GetClipSize();
}

void FirstPerson::PostUpdate(float dt)
{
    ControlState& state = GetControlState();
    // 1. The grenade in hand is thrown by its own button and never fired as a gun.
    if (IsGrenadeInHand())
    {
        state.mPrimaryFire.Clear();
        state.mSecondaryFire.Clear();
    }
    Actor* owner = mOwner.Get();
    // 2.
    if (owner != nullptr && owner->GetWeaponCount() > 0 && owner->GetCurrentWeaponIndex() >= 0)
    {
        AimWeapon();
        if (WeaponInstanceService* weapon = GetCurrentWeapon())
        {
            weapon->SetVelocity(*owner->GetVelocity());
        }
        UpdateFireModes(dt, state);
    }
    // 3.
    MirrorFireModes();
    // 4. The characters' button abilities and per-frame calls.
    if (PlayableCharacter* corwell = mCharacters[kSlotCorwell].Get())
    {
        if (RunningAction(owner) == nullptr && state.mSpecialItem.IsPressed())
        {
            uint8_t active = 0;
            int32_t charges = 0;
            corwell->GetAbilityState(active, charges);
            if (charges > 0)
            {
                corwell->CallMissile(this);
            }
        }
        corwell->Update(dt);
    }
    if (PlayableCharacter* kovra = mCharacters[kSlotKovra].Get())
    {
        WeaponFunctionService* primary = GetFireMode(0);
        const bool fires = (mFlags & kFlagFiringPrimary) != 0 && primary != nullptr && primary->GetType() == kKnifeType;
        Matrix4x4 ahead = mViewMatrix;
        ahead.SetRow3(3, mViewMatrix.GetTranslation() + mViewMatrix.GetRow3(1));
        kovra->UpdateKnifeSound(fires, dt, ahead);
    }
    // 5.
    UpdateHandsAmmunition(state);
    // 6.
    UpdateZoom(dt);
}

void FirstPerson::UpdateFireModes(float dt, ControlState& state)
{
    WeaponInstanceService* weapon = GetCurrentWeapon();
    if (weapon == nullptr)
    {
        return;
    }
    ModelSetBinding* hands = GetBinding();
    const bool animated = hands != nullptr && hands->IsAnimating();
    for (int i = 0; i < weapon->GetFireModeCount(); ++i)
    {
        WeaponFunctionService* mode = weapon->GetFireMode(i);
        if (mode == nullptr)
        {
            continue;
        }
        const bool onPrimaryButtons = mode->IsPrimary();
        const ButtonPair& fire = onPrimaryButtons ? state.mPrimaryFire : state.mSecondaryFire;
        const ButtonPair& reload = onPrimaryButtons ? state.mReload : state.mSecondaryReload;
        const bool pressed = fire.IsHeld();
        const bool firing = pressed && CanFire(i) && mode->GetClipCount() != 0;
        mode->SetTrigger(pressed, pressed && mFiringAllowed != 0);
        if (onPrimaryButtons)
        {
            mFlags = firing ? mFlags | kFlagFiringPrimary : mFlags & ~kFlagFiringPrimary;
        }
        else if (firing)
        {
            mFlags2 |= kEventFiringSecondary;
        }
        else
        {
            mFlags2Clear |= kEventFiringSecondary;
        }
        const bool needsReload = CanReload(i) && !mode->IsFiring() && !mode->IsReloading() && mode->GetSpareAmmo() != 0;
        if (reload.IsHeld() && (animated ? needsReload : true))
        {
            if (animated)
            {
                // The hands play the reload and its events drive it; the timeout only ends one they never finish.
                weapon->SetReloadTimer(i, kAnimatedReloadTimeout);
                mFlags2 |= onPrimaryButtons ? kEventReloadPrimary : kEventReloadSecondary;
            }
            else
            {
                weapon->SetReloadTimer(i, i == 0 ? kPrimaryReloadTime : kSecondaryReloadTime);
                mode->StartReload();
            }
        }
        else if (mode->IsReloading())
        {
            const float left = weapon->GetReloadTimer(i) - dt;
            weapon->SetReloadTimer(i, left);
            if (left < 0.0f)
            {
                mode->Activate(true);
            }
        }
    }
}

void FirstPerson::MirrorFireModes()
{
    Actor* owner = mOwner.Get();
    WeaponInstanceService* weapon = GetCurrentWeapon();
    if (owner == nullptr || weapon == nullptr)
    {
        return;
    }
    // The body animation and the online replication read what the fire modes do from the actor's own state.
    ControlState& control = OwnerControlState(*owner);
    WeaponFunctionService* primary = weapon->FindFireMode(0);
    WeaponFunctionService* secondary = weapon->FindFireMode(1);
    control.mPrimaryFire.Write(primary != nullptr && primary->IsFiring());
    control.mReload.Write(primary != nullptr && primary->IsReloading());
    control.mSecondaryFire.Write(secondary != nullptr && secondary->IsFiring());
    control.mSecondaryReload.Write(secondary != nullptr && secondary->IsReloading());
}

void FirstPerson::UpdateHandsAmmunition(ControlState& state)
{
    WeaponFunctionService* primary = GetFireMode(0);
    if (primary == nullptr)
    {
        return;
    }
    const int32_t clip = primary->GetClipCount();
    const int32_t clipSize = primary->GetClipSize();
    const int32_t spare = primary->GetSpareAmmo();
    ModelSetBinding* hands = GetBinding();
    if (hands != nullptr)
    {
        SetHandsVariable(hands, kVariableClipEmpty, clip == 0 ? 1.0f : 0.0f);
        SetHandsVariable(hands, kVariableLastRound, clip == 1 ? 1.0f : 0.0f);
        if (!primary->IsReloading())
        {
            SetHandsVariable(hands, kVariableClipCount, float(clip));
        }
    }
    // A round-by-round reload stops when the player fires, runs dry or fills the clip.
    if (!primary->ReloadsWholeClip() && (state.mPrimaryFire.IsHeld() || spare == 0 || clip == clipSize))
    {
        mFlags2 |= kEventReloadMayStop;
    }
    if (hands != nullptr && (mFlags2 & kEventReloadPrimary) != 0 && HandsHaveVariable(hands, kVariableReloadVariant) &&
        primary->AlternatesReloads())
    {
        // The two reload animations alternate by the clips left; a resource without a clip size has none left.
        const int32_t clipsLeft = clipSize > 0 ? spare / clipSize : 0;
        hands->SetVariable(kVariableReloadVariant, clipsLeft % 2 != 0 ? 1.0f : 2.0f);
    }
}

void FirstPerson::RestartGrenadeTextures(float fuse)
{
    ModelSetBinding* hands = GetBinding();
    if (hands == nullptr || hands->GetCurrentIndex() < 0)
    {
        return;
    }
    Array<AnimatedTexture*> textures;
    hands->GetCurrentSet().CollectAnimatedTextures(textures);
    for (AnimatedTexture* texture : textures)
    {
        RestartCountdownTexture(*texture, fuse);
    }
}

void FirstPerson::RestartCountdownTexture(AnimatedTexture& texture, float fuse)
{
    texture.Restart();
    // The countdown display runs over the fuse; a projectile without a fuse leaves the rate as it was rather than
    // dividing by it.
    if (fuse > 0.0f)
    {
        texture.mSpeed = texture.GetTotalDuration() / fuse;
    }
}

void FirstPerson::UpdateGrenade(float dt)
{
    ControlState& state = GetControlState();
    Actor* owner = mOwner.Get();
    if (!IsGrenadeInHand())
    {
        if (OwnerCarriesGrenades() && state.mGrenadeThrow.IsPressed() && RunningAction(owner) == nullptr &&
            GetGrenadeCount() > 0 && (mFlags & kFlagSprinting) == 0)
        {
            mSavedWeapon = GetOwnerWeaponIndex();
            SelectWeapon(0);
            mGrenadeTimer = kRaiseTimeout;
            mGrenadeState = kGrenadeRaising;
            RestartGrenadeTextures(0.0f);
        }
        return;
    }
    WeaponFunctionService* grenade = GetFireMode(0);
    switch (mGrenadeState)
    {
        case kGrenadeRaising:
        case kGrenadeThrown:
            // The raise gave no "Start", or the throw no "System Switch": back to the saved weapon anyway.
            mGrenadeTimer -= dt;
            if (mGrenadeTimer <= 0.0f)
            {
                mGrenadeState = kGrenadeSwitchBack;
            }
            break;
        case kGrenadeStartCooking:
        {
            mGrenadeState = kGrenadeCooking;
            mGrenadeFuse = grenade != nullptr ? grenade->GetProjectileFuseTime() : 0.0f;
            mFuseLeft = mGrenadeFuse;
            mBeepTimer = mGrenadeFuse * kBeepFraction;
            owner->SetAnimationVariable(kOwnerVariableCooking, 1.0f);
            if (HumanoidActor* humanoid = AsHumanoid(owner))
            {
                humanoid->SetAnimationSignals(humanoid->GetAnimationSignals() | kSignalCooking);
            }
            RestartGrenadeTextures(mFuseLeft);
            break;
        }
        case kGrenadeCooking:
        {
            if (!state.mGrenadeThrow.IsHeld())
            {
                mFlags |= kFlagGrenadeReleased;
            }
            mBeepTimer -= dt;
            if (mBeepTimer <= 0.0f)
            {
                const float interval = mGrenadeFuse * kBeepFraction;
                mBeepTimer = mFuseLeft < interval * kFastBeepWindow ? interval * kFastBeepFactor : interval;
                if (SoundResource* beep = grenade != nullptr ? grenade->GetCountdownSound() : nullptr)
                {
                    owner->PlaySound(beep, kViewSoundFlags);
                }
            }
            mFuseLeft -= dt;
            if (mFuseLeft <= 0.0f)
            {
                // Held past its fuse: the grenade leaves the hand with nothing left of it.
                if (grenade != nullptr)
                {
                    grenade->SetThrowFuse(0.0f);
                    grenade->QueueShot(1);
                }
                mGrenadeState = kGrenadeSwitchBack;
                ++mGrenadesThrown;
            }
            break;
        }
        case kGrenadeRelease:
            mGrenadeState = kGrenadeThrown;
            mGrenadeTimer = kThrowTimeout;
            mFlags &= ~kFlagGrenadeReleased;
            if (grenade != nullptr)
            {
                grenade->SetThrowFuse(std::clamp(mFuseLeft, 0.0f, kLongestThrowFuse));
                grenade->QueueShot(1);
            }
            ++mGrenadesThrown;
            break;
        case kGrenadeSwitchBack:
            mGrenadeState = kGrenadeIdle;
            SelectWeapon(mSavedWeapon);
            mFlags &= ~kFlagGrenadeReleased;
            break;
        default:
            break;
    }
}
