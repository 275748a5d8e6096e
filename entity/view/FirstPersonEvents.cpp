// The hands animation's side of the view: the events its clips carry (reload stages and the ammunition moves of the
// current weapon, melee strikes, the grenade sequence, firing permission, the camera and the weapon filter), the
// numbered conditions its state machine asks, its sounds, and whether the hands show the set the current weapon and
// use want.

#include "entity/actor/Actor.h"
#include "entity/actor/ActorAction.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/control/ControlState.h"
#include "entity/humanoid/CloseCombatAction.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/humanoid/MeleeStrikeAction.h"
#include "entity/services/WeaponFunctionService.h"
#include "entity/services/WeaponInstanceService.h"
#include "entity/view/FirstPerson.h"
#include "sound/SoundResource.h"

#include <cstdint>

namespace
{

// The fire-mode types whose "Fire Primary" on a single-shot fire mode is a blow, not a shot.
constexpr int32_t kKnifeType = 1;
constexpr int32_t kBluntType = 15;
constexpr int kViewSoundFlags = 3;
// "Prevent Firing" stops firing after this many phase updates, so that the shot of the frame still leaves.
constexpr int32_t kPreventFiringDelay = 2;

HumanoidActor* AsHumanoid(Actor* owner)
{
    return owner != nullptr ? RttiCast<HumanoidActor>(owner) : nullptr;
}

ActorAction* RunningAction(Actor* owner)
{
    HumanoidActor* humanoid = AsHumanoid(owner);
    return humanoid != nullptr ? humanoid->GetAction() : nullptr;
}

// How a condition answers from the view's bits: a held state of mFlags, or a one-shot event of mFlags2 that the
// answer consumes (it is dropped at the next phase 0).
enum class ConditionKind
{
    kState,
    kConsumedEvent,
};

struct HandsCondition
{
    int mId;
    ConditionKind mKind;
    uint32_t mBit;
};

// The conditions after the three stance changes (0 to 2), which answer from the stance pair.
constexpr HandsCondition kHandsConditions[] = {
    {8, ConditionKind::kState, 1},          // moving
    {9, ConditionKind::kState, 4},          // sprinting
    {14, ConditionKind::kConsumedEvent, 2}, // reload asked on the primary buttons
    {15, ConditionKind::kConsumedEvent, 4}, // reload asked on the secondary buttons
    {16, ConditionKind::kState, 0x40000},   // a melee strike runs
    {17, ConditionKind::kState, 128},
    {18, ConditionKind::kConsumedEvent, 64},
    {19, ConditionKind::kState, 512},
    {20, ConditionKind::kState, 8},
    {22, ConditionKind::kState, 64},         // the primary fire mode fires
    {23, ConditionKind::kConsumedEvent, 8},  // the secondary fire mode fires
    {25, ConditionKind::kConsumedEvent, 16}, // a running reload may stop
    {26, ConditionKind::kConsumedEvent, 0x1000},
    {27, ConditionKind::kConsumedEvent, 0x800},
    {28, ConditionKind::kConsumedEvent, 0x4000},
    {29, ConditionKind::kConsumedEvent, 0x2000},
    {30, ConditionKind::kState, 1024},
    {31, ConditionKind::kState, 2048},
    {44, ConditionKind::kConsumedEvent, 32},
    {45, ConditionKind::kState, 256},
    {46, ConditionKind::kConsumedEvent, 128},
    {48, ConditionKind::kState, 4096}, // the grenade button was let go while cooking
};

} // namespace

bool FirstPerson::TestCondition(CoreObject*, const String&, int id)
{
    if (!IsOwnerAlive())
    {
        return false;
    }
    // A stance event stays raised while a change to prone or to standing runs, so the animation keeps the transition
    // until the stance is reached; the change to crouch is taken at once.
    if (id >= 0 && id <= 2)
    {
        static constexpr int32_t kTargets[] = {kStanceProne, kStanceCrouched, kStanceStanding};
        if ((mFlags2 & kEventStanceChange) == 0 || mTargetStance != kTargets[id])
        {
            return false;
        }
        if (id == 1 || mStance == kTargets[id])
        {
            mFlags2Clear |= kEventStanceChange;
        }
        return true;
    }
    for (const HandsCondition& condition : kHandsConditions)
    {
        if (condition.mId != id)
        {
            continue;
        }
        if (condition.mKind == ConditionKind::kState)
        {
            return (mFlags & condition.mBit) != 0;
        }
        if ((mFlags2 & condition.mBit) == 0)
        {
            return false;
        }
        mFlags2Clear |= condition.mBit;
        return true;
    }
    return false;
}

int FirstPerson::OnAnimationEvent(CoreObject*, const String& text)
{
    Actor* owner = mOwner.Get();
    WeaponFunctionService* primary = GetFireMode(0);
    WeaponFunctionService* secondary = GetFireMode(1);
    if (ActorAction* action = RunningAction(owner); action != nullptr && action->HandleAnimationEvent(text, true))
    {
        return 1;
    }
    auto is = [&text](const char* name) { return text.EqualsNoCase(name); };
    auto play = [owner](SoundResource* sound)
    {
        if (owner != nullptr && sound != nullptr)
        {
            owner->PlaySound(sound, kViewSoundFlags);
        }
    };
    if (is("Fire Primary"))
    {
        if (primary != nullptr && owner != nullptr &&
            (primary->GetType() == kKnifeType || primary->GetType() == kBluntType) && primary->IsSingleShot())
        {
            (void)PerformMeleeStrike(owner, GetCloseCombatRange(owner), GetCloseCombatDamage(owner));
        }
        return 1;
    }
    if (is("Eject Clip"))
    {
        if (primary != nullptr && primary->IsReloading())
        {
            mReloadStage = 1;
        }
        return 1;
    }
    if (is("Insert Clip"))
    {
        if (primary != nullptr)
        {
            primary->Activate(false);
            mReloadStage = 2;
        }
        return 1;
    }
    if (is("Insert Ammo"))
    {
        if (primary != nullptr)
        {
            primary->InsertRounds(1);
        }
        return 1;
    }
    if (is("Load Chamber"))
    {
        mReloadStage = 0;
        return 1;
    }
    if (is("Prevent Firing"))
    {
        SetFiringAllowed(false, kPreventFiringDelay);
        return 1;
    }
    if (is("Allow Firing"))
    {
        SetFiringAllowed(true, 0);
        return 1;
    }
    if (is("Free camera orientation"))
    {
        mRestrictCamera = 0;
        return 1;
    }
    if (is("Restrict camera orientation"))
    {
        mRestrictCamera = 1;
        return 1;
    }
    // The grenade sequence moves on only with the grenade in hand, and only from the state each event ends.
    struct GrenadeStep
    {
        const char* mEvent;
        int32_t mFrom;
        int32_t mTo;
    };
    static constexpr GrenadeStep kGrenadeSteps[] = {
        {"System Switch", kGrenadeThrown, kGrenadeSwitchBack},
        {"Start", kGrenadeRaising, kGrenadeStartCooking},
        {"Release", kGrenadeCooking, kGrenadeRelease},
    };
    for (const GrenadeStep& step : kGrenadeSteps)
    {
        if (is(step.mEvent))
        {
            if (IsGrenadeInHand() && mGrenadeState == step.mFrom)
            {
                mGrenadeState = step.mTo;
            }
            return 1;
        }
    }
    if (is("Abort Reload"))
    {
        if (WeaponInstanceService* weapon = GetCurrentWeapon())
        {
            for (int i = 0; i < weapon->GetFireModeCount(); ++i)
            {
                WeaponFunctionService* mode = weapon->GetFireMode(i);
                if (mode != nullptr && mode->IsReloading())
                {
                    mode->FinishReload();
                }
            }
        }
        mReloadStage = 0;
        return 1;
    }
    struct ReloadStep
    {
        const char* mEvent;
        WeaponFunctionService* mMode;
        bool mStart;
    };
    const ReloadStep reloadSteps[] = {
        {"Reload Start", primary, true},
        {"Reload End", primary, false},
        {"Reload Secondary Start", secondary, true},
        {"Reload Secondary End", secondary, false},
    };
    for (const ReloadStep& step : reloadSteps)
    {
        if (is(step.mEvent))
        {
            if (step.mMode != nullptr && step.mStart)
            {
                step.mMode->StartReload();
            }
            else if (step.mMode != nullptr)
            {
                step.mMode->Activate(true);
            }
            return 1;
        }
    }
    if (is("CockGun"))
    {
        if (primary != nullptr && primary->GetClipCount() > 0)
        {
            play(primary->GetCockGunSound());
        }
        return 1;
    }
    if (is("Grab End"))
    {
        return 1;
    }
    if (is("Grab Start"))
    {
        play(primary != nullptr ? primary->GetGrabSound() : nullptr);
        return 1;
    }
    if (is("Stow Start"))
    {
        play(primary != nullptr ? primary->GetStowSound() : nullptr);
        return 1;
    }
    if (owner != nullptr && owner->OnWeaponAnimationEvent(text, GetCurrentWeapon()))
    {
        return 1;
    }
    if (is("Filter On"))
    {
        mFilterOn = 1;
        return 1;
    }
    if (is("Filter Off"))
    {
        mFilterOn = 0;
        return 1;
    }
    return 0;
}

void FirstPerson::OnSound(Resource* sound)
{
    auto* resource = sound != nullptr ? RttiCast<SoundResource>(sound) : nullptr;
    if (resource != nullptr && mOwner != nullptr)
    {
        mOwner->PlaySound(resource, kViewSoundFlags);
    }
}

bool FirstPerson::IsHandsModelSetCurrent()
{
    ModelSetBinding* hands = GetBinding();
    Actor* owner = mOwner.Get();
    WeaponInstanceService* weapon = GetCurrentWeapon();
    if (hands == nullptr || owner == nullptr)
    {
        return false;
    }
    String name = weapon != nullptr ? weapon->GetResourceName() : String();
    if (ActorAction* action = RunningAction(owner))
    {
        const String prefix = action->GetAnimationSetName();
        name = prefix + name;
        if (!hands->HasModelSet(name, false))
        {
            name = prefix + String("Hands");
        }
    }
    return GetControlState().mWeaponIndex == owner->GetCurrentWeaponIndex() && hands->GetCurrentIndex() >= 0 &&
           hands->GetCurrentSet().mName == name;
}
