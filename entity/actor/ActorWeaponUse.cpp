// The actor's weapon use: the switch to the wanted weapon and its animation set, the triggers and reloads of each
// frame, and the animation signals, conditions and events that tie them to the state machine.

#include "base/math/Matrix.h"
#include "core/world/GameSoundPlayerService.h"
#include "entity/actor/Actor.h"
#include "entity/animated/EntityResource.h"
#include "entity/animated/ModelSet.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/control/ControlState.h"
#include "entity/core/EntityFlags.h"
#include "entity/services/GameSystemService.h"
#include "sound/SoundResource.h"

#include <cctype>

namespace
{

// The fire and reload buttons of a fire mode by its index (not by its primary mark), as WantsToFire and the view's
// actor read them; null past the second.
const ButtonPair* FireButtonByIndex(const ControlState& control, int index)
{
    return index == 0 ? &control.mPrimaryFire : index == 1 ? &control.mSecondaryFire : nullptr;
}

// An index other than 0 or 1, negative ones included, gives null, so a caller tests the result
// before it reads mDown.
const ButtonPair* ReloadButtonByIndex(const ControlState& control, int index)
{
    return index == 0 ? &control.mReload : index == 1 ? &control.mSecondaryReload : nullptr;
}

// A fire mode's sound through the actor as weapon sounds play, when both exist.
void PlayModeSound(Actor& actor, SoundResource* sound)
{
    if (sound != nullptr)
    {
        actor.PlaySound(sound, Actor::kSoundKindCombat);
    }
}

} // namespace

// Runs in a fixed order: drops, selection, model set, attachment, tidying of the old fire modes,
// signals. Each early return leaves the later steps undone, so a selection can stand while the
// body still shows its previous set. LoadState also comes through here to select the restored
// weapon.
void Actor::UpdateWeapons(int wantedWeaponIndex)
{
    ModelSetBinding* binding = GetBinding();
    // Leaves before drops and selection, so the current weapon is untouched. A missing binding
    // does not stop here: the weapon is still selected, and only the model part below is skipped.
    if (binding != nullptr && GetResource() != nullptr && !GetResource()->AllModelSetsNamed())
    {
        return;
    }
    // The old fire modes are held through the switch: a dropped weapon may take its last other reference with it.
    WeaponInstanceService* old = GetCurrentWeapon();
    Counted<WeaponFunctionService> oldModes[2];
    if (old != nullptr)
    {
        oldModes[0].Reset(old->FindFireMode(0));
        oldModes[1].Reset(old->FindFireMode(1));
    }
    ProcessDroppedWeapons();
    // Read between the drops and the selection, so it tells whether a weapon was current just
    // before this selection.
    const bool hadWeapon = mCurrentWeapon != -1;
    SelectWeapon(wantedWeaponIndex);
    WeaponInstanceService* weapon = GetCurrentWeapon();
    if (weapon == nullptr)
    {
        return;
    }
    // Compares fire modes, not weapons. A missing second mode is null on both sides and counts as
    // equal. Because oldModes still holds references, a new mode cannot sit at a freed mode's
    // address and pass for the old one.
    const bool same = weapon->FindFireMode(0) == oldModes[0].Get() && weapon->FindFireMode(1) == oldModes[1].Get();

    // A weapon without an animation set of its name on this body keeps the previous set; the set-up is retried.
    const String name = weapon->GetResourceName();
    if (binding == nullptr || !binding->HasModelSet(name, false))
    {
        return;
    }
    bool stateKept = false;
    bool skeletonChanged = false;
    // False covers a set that is already current as well as one that was refused. With a weapon
    // already in hand there is nothing further to set up, which is how an ordinary frame ends.
    // After no weapon at all the set-up continues, because hit zones, attachment and the signal
    // are still owed even if the set happens to be current.
    if (!SetModelSet(name, true, stateKept, skeletonChanged) && hadWeapon)
    {
        return;
    }
    if (weapon->GetAnimationRecord(true) != nullptr)
    {
        RefreshAimLimits(weapon);
    }
    SetupHitZones();
    UpdateUseBits(name);
    // A switch between weapons can leave the skeleton as it was, yet the new weapon still has to
    // be attached to it; a new skeleton needs the attachment even for the same weapon.
    if (skeletonChanged || !same)
    {
        (void)weapon->AttachToModel(binding->GetSkeleton(), binding); // false only without a skeleton: no nodes then
        SetAnimationLodDistance(kDefaultAnimationLodDistance);
        OnModelSetChanged(binding);
    }
    if (!same)
    {
        // The modes put away must not go on reloading or firing out of hand. A running reload is
        // first ended by Activate(true), the call the reload timer and the "Reload End" event also
        // use. IsReloading is asked again after the firing stops, and FinishReload deals with a
        // reload that is still running.
        for (Counted<WeaponFunctionService>& mode : oldModes)
        {
            if (mode == nullptr)
            {
                continue;
            }
            if (mode->IsReloading())
            {
                mode->Activate(true);
            }
            if (mode->IsFiring())
            {
                mode->StopFiring();
            }
            if (mode->IsReloading())
            {
                mode->FinishReload();
            }
        }
    }
    else if (weapon->GetFireModeCount() >= 2)
    {
        // A clip of one round gives variant 1, any other size variant 2: a clip size of 1 sets
        // both variables to 1.0, a clip size of 6 sets them to 2.0.
        const float variant = weapon->GetFireMode(1)->GetClipSize() == 1 ? 1.0f : 2.0f;
        binding->SetVariable(kFireSecondaryVariantVariable, variant);
        binding->SetVariable(kReloadSecondaryVariantVariable, variant);
    }
    // Has to follow SetModelSet, which withdraws the frame's signals when the state machine is
    // new; raised earlier, this one would go with them. A kept state on an actor that already had
    // a weapon needs no announcement.
    if (!stateKept || !hadWeapon)
    {
        RaiseAnimationSignal(kSignalWeaponCurrent, IsAlive());
        SetAnimationStateBits(kStateWeaponChosen, false);
    }
}

// On the early return for a set that is already current, stateKept and skeletonChanged are not
// written, so the caller must initialise them. The name is matched without regard to case.
bool Actor::SetModelSet(const String& name, bool keepIfSame, bool& stateKept, bool& skeletonChanged)
{
    ModelSetBinding* binding = GetBinding();
    if (binding != nullptr && binding->GetCurrentIndex() >= 0 && binding->GetCurrentSet().mName.EqualsNoCase(name))
    {
        return false;
    }
    // A "Prevent Firing" event of the old set may never be followed by its "Allow Firing" once
    // that set is gone; without this the actor could stay unable to fire.
    SetFiringAllowed(true);
    if (!AnimatedEntity::SetModelSet(name, keepIfSame, stateKept, skeletonChanged))
    {
        return false;
    }
    if (!stateKept)
    {
        // A new state machine starts from nothing: no level bit stays, and every signal of this frame is withdrawn.
        mAnimationState = 0;
        mAnimationSignalsDone = 0xFFFFFFFFu;
    }
    if (skeletonChanged)
    {
        SetAnimationLodDistance(kDefaultAnimationLodDistance);
        OnModelSetChanged(GetBinding());
    }
    return true;
}

// Turns the held buttons of the top control state into triggers, reloads and animation signals,
// one fire mode at a time. A dead actor or one without a weapon does nothing here, so its reload
// timers stand still too.
void Actor::PostUpdate(float dt)
{
    WeaponInstanceService* weapon = GetCurrentWeapon();
    if (weapon == nullptr || !IsAlive())
    {
        return;
    }
    const ControlState& control = mControllers.GetTopControlState();
    // Comes before the loop so that the triggers below find the weapon's frames at this frame's
    // position and aim.
    UpdateWeaponAim();
    weapon->SetVelocity(*GetVelocity());
    const bool viewDriven = (GetFlags() & kEntityLocalPlayer) != 0;
    ModelSetBinding* binding = GetBinding();
    for (int i = 0; i < weapon->GetFireModeCount(); ++i)
    {
        WeaponFunctionService* mode = weapon->GetFireMode(i);
        if (viewDriven)
        {
            // The first-person view fires and reloads; the body only shows it.
            if (i == 0)
            {
                SetAnimationStateBits(kStateFirePrimary, control.mPrimaryFire.mDown != 0);
            }
            else if (i == 1)
            {
                RaiseAnimationSignal(kSignalFireSecondary, control.mSecondaryFire.mDown != 0);
            }
            const ButtonPair* reload = ReloadButtonByIndex(control, i);
            if (reload != nullptr && reload->mDown != 0)
            {
                // Only the signal is set: on this path the body neither starts a reload nor
                // touches the reload timer.
                mAnimationSignals |= i == 0 ? kSignalReloadPrimary : kSignalReloadSecondary;
            }
            continue;
        }
        // Buttons follow the primary mark here, not the index: if mode 0 is not marked primary,
        // the secondary fire and reload buttons drive it.
        const bool primary = mode->IsPrimary();
        const ButtonPair& fire = primary ? control.mPrimaryFire : control.mSecondaryFire;
        const ButtonPair& reload = primary ? control.mReload : control.mSecondaryReload;
        const bool trigger = fire.mDown != 0;
        const bool canFire = trigger && CanFire(i);
        const bool loaded = trigger && mode->GetClipCount() != 0;
        // The raw trigger and the permission go in separately, so the mode also learns of a
        // release while firing is forbidden. An empty clip does not hold the trigger back; it only
        // keeps the fire animation from being asked for below.
        mode->SetTrigger(trigger, canFire && mFiringAllowed);
        if (primary)
        {
            SetAnimationStateBits(kStateFirePrimary, canFire && loaded);
        }
        else
        {
            RaiseAnimationSignal(kSignalFireSecondary, canFire && loaded);
        }
        const bool animated = ReloadIsAnimated(i) && binding != nullptr && binding->IsAnimating();
        // Spare ammunition and firing are tested here because CanReload looks at neither.
        if (reload.mDown != 0 && CanReload(i) && !mode->IsFiring() && !mode->IsReloading() && mode->GetSpareAmmo() > 0)
        {
            if (animated)
            {
                // The animation's events start and end the reload; the timer only bounds the wait.
                weapon->SetReloadTimer(i, kAnimatedReloadSeconds);
                mAnimationSignals |= primary ? kSignalReloadPrimary : kSignalReloadSecondary;
            }
            else
            {
                weapon->SetReloadTimer(i, i == 0 ? kPrimaryReloadSeconds : kOtherReloadSeconds);
                mode->StartReload();
            }
        }
        else if (mode->IsReloading())
        {
            // Counts down only while the mode reloads. With 0.01 s left and a frame of 0.016 s the
            // result is -0.006 and the reload ends; exactly 0 waits one more frame.
            const float left = weapon->GetReloadTimer(i) - dt;
            weapon->SetReloadTimer(i, left);
            if (left < 0.0f)
            {
                mode->Activate(true);
            }
        }
    }
}

void Actor::UpdateWeaponAim()
{
    if (WeaponInstanceService* weapon = GetCurrentWeapon())
    {
        weapon->UpdateFrames(GetWorldTransform(), Vector3::Zero, mYaw, mAimHeading, mAimPitch);
    }
}

// Says whether the mode may fire, not whether it has rounds: callers test the clip themselves.
// Without a binding the answer is true before the weapon is even looked at.
bool Actor::CanFire(int fireMode)
{
    if (GetBinding() == nullptr)
    {
        return true;
    }
    WeaponInstanceService* weapon = GetCurrentWeapon();
    WeaponFunctionService* mode = weapon != nullptr ? weapon->FindFireMode(fireMode) : nullptr;
    if (mode == nullptr || mode->IsReloading() || mode->IsBlocked())
    {
        return false;
    }
    if (mode->RequiresArming() && !mode->IsArmed())
    {
        return false;
    }
    if (weapon->GetFireModeCount() == 2)
    {
        // With exactly two modes, 1 - fireMode is the other one: 0 gives 1 and 1 gives 0. A
        // reloading secondary mode blocks the primary, but a reloading primary does not block the
        // secondary.
        WeaponFunctionService* other = weapon->GetFireMode(1 - fireMode);
        if (!other->IsPrimary() && other->IsReloading())
        {
            return false;
        }
    }
    return true;
}

// Refuses a full clip and a reload already under way. An animated reload must also find its
// condition active in the state machine, since there the animation's events start the reload; a
// reload without animation needs no such consent.
bool Actor::CanReload(int fireMode)
{
    WeaponInstanceService* weapon = GetCurrentWeapon();
    WeaponFunctionService* mode = weapon != nullptr ? weapon->FindFireMode(fireMode) : nullptr;
    if (mode == nullptr || mode->GetClipCount() == mode->GetClipSize() || mode->IsReloading())
    {
        return false;
    }
    ModelSetBinding* binding = GetBinding();
    if (binding == nullptr)
    {
        return true;
    }
    switch (fireMode)
    {
        case 0:
            return !ReloadIsAnimated(0) || binding->IsExpressionActive(kConditionReloadPrimary) ||
                   binding->IsExpressionActive(kConditionReload);
        case 1:
            return !ReloadIsAnimated(1) || binding->IsExpressionActive(kConditionReloadSecondary);
        default:
            return true;
    }
}

bool Actor::ReloadIsAnimated(int fireMode) const
{
    WeaponInstanceService* weapon = GetCurrentWeapon();
    // The range test also guards the lookup below, so mReloadAnimated is indexed with 0 or 1 only.
    if (GetBinding() == nullptr || weapon == nullptr || fireMode < 0 || fireMode > 1)
    {
        return false;
    }
    const WeaponAnimationRecord* record = weapon->GetAnimationRecord(true);
    return record != nullptr && record->mReloadAnimated[fireMode];
}

// Picks buttons by index and wants at least one round in the clip. It does not look at
// mFiringAllowed, so it can be true while an animation is holding fire back.
bool Actor::WantsToFire()
{
    WeaponInstanceService* weapon = GetCurrentWeapon();
    if (weapon == nullptr)
    {
        return false;
    }
    const ControlState& control = mControllers.GetTopControlState();
    for (int i = 0; i < weapon->GetFireModeCount(); ++i)
    {
        const ButtonPair* fire = FireButtonByIndex(control, i);
        if (fire != nullptr && fire->mDown != 0 && CanFire(i) && weapon->GetFireMode(i)->GetClipCount() > 0)
        {
            return true;
        }
    }
    return false;
}

bool Actor::TestCondition(CoreObject* sender, const String& name, int id)
{
    if (AnimatedEntity::TestCondition(sender, name, id))
    {
        return true;
    }
    // A one-shot signal answers every question of the frame; it leaves at the next phase 0.
    auto consume = [this](uint32_t signal)
    {
        if ((mAnimationSignals & signal) == 0)
        {
            return false;
        }
        // The signal is marked, not cleared, so kConditionReload still gets a yes after
        // kConditionReloadPrimary has used the same signal in this frame.
        mAnimationSignalsDone |= signal;
        return true;
    };
    switch (id)
    {
        case kConditionReloadPrimary:
        case kConditionReload:
            return consume(kSignalReloadPrimary);
        case kConditionFireSecondary:
            return consume(kSignalFireSecondary);
        case kConditionFirePrimary:
            // A level rather than a one-shot: it holds for as long as PostUpdate keeps the bit
            // set, and asking does not use it up.
            return (mAnimationState & kStateFirePrimary) != 0;
        default:
            return false;
    }
}

// Answers 1 when the event was taken and 0 when it was not. While animation events are disabled,
// none is taken, reload and firing events included.
int Actor::OnAnimationEvent(CoreObject*, const String& text)
{
    if (!mAnimationEventsEnabled)
    {
        return 0;
    }
    WeaponInstanceService* weapon = GetCurrentWeapon();
    WeaponFunctionService* first = weapon != nullptr ? weapon->FindFireMode(0) : nullptr;
    WeaponFunctionService* second = weapon != nullptr ? weapon->FindFireMode(1) : nullptr;
    // The recognised names are taken even when their fire mode or sound is missing.
    struct ReloadEvent
    {
        const char* mName;
        WeaponFunctionService* mMode;
        bool mStart;
    };
    const ReloadEvent reloads[] = {
        {"Reload Start", first, true},
        {"Reload End", first, false},
        {"Reload Secondary Start", second, true},
        {"Reload Secondary End", second, false},
    };
    for (const ReloadEvent& event : reloads)
    {
        if (text.EqualsNoCase(event.mName))
        {
            if (event.mMode != nullptr && event.mStart)
            {
                event.mMode->StartReload();
            }
            else if (event.mMode != nullptr)
            {
                event.mMode->Activate(true);
            }
            return 1;
        }
    }
    if (text.EqualsNoCase("Prevent Firing") || text.EqualsNoCase("Allow Firing"))
    {
        SetFiringAllowed(text.EqualsNoCase("Allow Firing"));
        return 1;
    }
    // A "Fire" event that is refused, for instance on a dead actor, falls through the names below
    // and ends as not taken.
    if (OnWeaponAnimationEvent(text, weapon))
    {
        return 1;
    }
    if (text.EqualsNoCase("CockGun"))
    {
        // With an empty clip the event is taken in silence.
        if (first != nullptr && first->GetClipCount() != 0)
        {
            PlayModeSound(*this, first->GetCockGunSound());
        }
        return 1;
    }
    if (text.EqualsNoCase("Grab Start") || text.EqualsNoCase("Stow Start"))
    {
        if (first != nullptr)
        {
            PlayModeSound(*this, text.EqualsNoCase("Grab Start") ? first->GetGrabSound() : first->GetStowSound());
        }
        return 1;
    }
    return 0;
}

// Takes names that begin with "Fire" in any case and end in the digit of a fire mode. With two
// modes, "Fire1" queues a shot on mode 1, "Fire2" is refused because 2 >= 2, and plain "Fire" is
// refused because it ends in a letter. Only the last character counts, so a mode index above 9
// cannot be named.
bool Actor::OnWeaponAnimationEvent(const String& name, WeaponInstanceService* weapon)
{
    const int length = name.GetLength();
    if (!IsAlive() || weapon == nullptr || length < 4 || name.CompareNoCase(String("Fire"), 4) != 0)
    {
        return false;
    }
    // std::isdigit is undefined for negative values, which a plain char outside ASCII can have;
    // hence the cast.
    const unsigned char last = static_cast<unsigned char>(name.GetText()[length - 1]);
    if (std::isdigit(last) == 0 || last - '0' >= weapon->GetFireModeCount())
    {
        return false;
    }
    weapon->GetFireMode(last - '0')->QueueShot(0);
    return true;
}

void Actor::OnSound(Resource* sound)
{
    if (auto* resource = RttiCast<SoundResource>(sound))
    {
        PlaySound(resource, kSoundKindAnimation);
    }
}

// Weapon and combat sounds go through the game's sound player when the weapon has a first fire
// mode; other sounds, and these without such a mode, take the animated entity's path. Without a
// sound player, a weapon sound is dropped rather than sent down that path.
void Actor::PlaySound(SoundResource* sound, int kind)
{
    if (sound == nullptr)
    {
        return;
    }
    WeaponInstanceService* weapon = GetCurrentWeapon();
    WeaponFunctionService* first = weapon != nullptr ? weapon->FindFireMode(0) : nullptr;
    if ((kind != kSoundKindWeapon && kind != kSoundKindCombat) || first == nullptr)
    {
        AnimatedEntity::PlaySound(sound);
        return;
    }
    GameSystemService* game = GameSystemService::Get();
    GameSoundPlayerService* player = game != nullptr ? game->GetSoundPlayer() : nullptr;
    if (player == nullptr)
    {
        return;
    }
    if ((GetFlags() & kEntityLocalPlayer) != 0)
    {
        // The view's own weapon is heard without a place.
        AddSoundHandle(player->CreateInstance(nullptr, Matrix4x4::Identity, sound, kind, false));
        return;
    }
    // Placed at the muzzle, relative to the actor that owns the sound.
    Matrix4x4 offset = Matrix4x4::Identity;
    offset.SetTranslation(first->GetMuzzlePoint());
    AddSoundHandle(player->CreateInstance(this, offset, sound, kind, false));
}
