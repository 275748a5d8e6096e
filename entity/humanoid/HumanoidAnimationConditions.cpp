// The humanoid's answers to its animation state machine: the conditions it asks and the events it sends, on top of
// the actor's own, for HumanoidActor and ThirdPersonHumanoidActor.
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "entity/services/WeaponFunctionService.h"
#include "entity/services/WeaponInstanceService.h"
#include "entity/view/FirstPerson.h"

namespace
{

// The game's condition ids (AnimationNames.h).
enum Condition
{
    // Ids arrive as plain integers and are matched by value, so an entry must keep its number. The
    // gaps are ids that neither class here has a case for.
    kProne = 0,
    kCrouch = 1,
    kStand = 2,
    kIdle = 3,
    kTactical = 4,
    kCombat = 5,
    kCover = 6,
    kPeek = 7,
    kMove = 8,
    kDismount = 10,
    kAllowDismount = 11,
    kPreventDismount = 12,
    kReload = 13,
    kSpecialAttack = 16,
    kGrab = 18,
    kStow = 20,
    kDodge = 32,
    kTurn = 33,
    kGesture = 34,
    kHit = 38,
    kHit1 = 39,
    kHit2 = 40,
    kDie = 41,
    kStun = 43,
    kCloseCombatHit = 47,
};

// The kState bits are tested against mAnimationState and the kSignal bits against
// mAnimationSignals. The two words reuse values: 0x20000 is dismounting in the first but
// allow-dismount in the second, so a constant tested against the wrong word still compiles and
// answers another question.
constexpr uint32_t kStateStowing = 0x8;
constexpr uint32_t kStateDismounting = 0x20000;
constexpr uint32_t kStateCover = 0x4000;
constexpr uint32_t kStatePeeking = 0x8000;
constexpr uint32_t kStateCombatStance = 0x10000;
constexpr uint32_t kStateSpecialAttack = 0x40000;
constexpr uint32_t kSignalReload = 0x2;
constexpr uint32_t kSignalGrab = 0x40;
constexpr uint32_t kSignalCloseCombatHit = 0x100;
constexpr uint32_t kSignalHit1 = 0x200;
constexpr uint32_t kSignalHit2 = 0x400;
constexpr uint32_t kSignalAllowDismount = 0x20000;
constexpr uint32_t kSignalPreventDismount = 0x40000;
constexpr uint32_t kSignalSpecialAttack = 0x80000;

} // namespace

// Asking has side effects: a true answer from a signal also marks that signal in
// mAnimationSignalsDone, while state bits are just read. The base class is asked first, and when
// it says yes no signal is marked here.
bool HumanoidActor::TestCondition(CoreObject* sender, const String& name, int id)
{
    if (Actor::TestCondition(sender, name, id))
    {
        return true;
    }
    // Marks the signal as done but leaves it set in mAnimationSignals, so further questions get
    // the same yes until the signal itself is cleared.
    auto acknowledge = [this](uint32_t signal)
    {
        if ((mAnimationSignals & signal) == 0)
        {
            return false;
        }
        mAnimationSignalsDone |= signal;
        return true;
    };
    switch (id)
    {
        case kSpecialAttack:
            // The signal comes first so that it is acknowledged even when the state bit is set
            // too; in the other order the short circuit would skip the acknowledgement.
            return acknowledge(kSignalSpecialAttack) || (mAnimationState & kStateSpecialAttack) != 0;
        case kCloseCombatHit:
            return acknowledge(kSignalCloseCombatHit);
        case kGrab:
            return acknowledge(kSignalGrab);
        case kAllowDismount:
            return acknowledge(kSignalAllowDismount);
        case kPreventDismount:
            return acknowledge(kSignalPreventDismount);
        default:
            break;
    }
    // With prone as the target, a standing actor gets true for kProne but the request stays open,
    // while a crouching one gets true and closes it. An id that differs from the target stance
    // falls through to the switch below.
    if ((mAnimationSignals & kSignalStanceChange) != 0)
    {
        // A change between standing and prone keeps its request until the stance timer ends.
        if (id == kProne && mTargetStance == kStanceProne)
        {
            if (mStance != kStanceStand)
            {
                mAnimationSignalsDone |= kSignalStanceChange;
            }
            return true;
        }
        if (id == kCrouch && mTargetStance == kStanceCrouch)
        {
            mAnimationSignalsDone |= kSignalStanceChange;
            return true;
        }
        if (id == kStand && mTargetStance == kStanceStand)
        {
            if (mStance != kStanceProne)
            {
                mAnimationSignalsDone |= kSignalStanceChange;
            }
            return true;
        }
    }
    switch (id)
    {
        case kStun:
            return (mAnimationState & kStateStunned) != 0;
        case kHit:
            return (mAnimationState & kStateHit) != 0;
        case kDie:
            return (mAnimationState & kStateDie) != 0;
        case kDismount:
            return (mAnimationState & kStateDismounting) != 0;
        case kStow:
            return (mAnimationState & kStateStowing) != 0;
        case kHit1:
            return acknowledge(kSignalHit1);
        case kHit2:
            return acknowledge(kSignalHit2);
        case kMove:
            return (mAnimationState & kStateMoving) != 0;
        default:
            return false;
    }
}

// A running action sees the event first and can keep it from the actor. The result is 1 for an
// event taken by the action, for "Do Now" and for messages; 0 covers events the base class took,
// "Release" and unknown text alike.
int HumanoidActor::OnAnimationEvent(CoreObject* sender, const String& text)
{
    if (mAction != nullptr && mAction->HandleAnimationEvent(text, false))
    {
        return 1;
    }
    if (Actor::OnAnimationEvent(sender, text) != 0)
    {
        return 0;
    }
    if (text.EqualsNoCase("Release"))
    {
        // An actor with a view throws through the view's hands instead.
        WeaponInstanceService* weapon = GetCurrentWeapon();
        if (mCurrentWeapon == 0 && weapon != nullptr && weapon->GetWeaponType() == kHandGrenadeType &&
            FirstPerson::FindForActor(this) == nullptr)
        {
            // The grenade's fire mode fires only what is queued: letting the trigger go would throw nothing, since
            // a held grenade never pressed it.
            if (WeaponFunctionService* grenades = weapon->FindFireMode(0))
            {
                grenades->QueueShot(0);
            }
        }
        return 0;
    }
    if (text == String("Do Now"))
    {
        if (mHitReaction != nullptr)
        {
            mHitReaction->SetReady(true);
        }
        return 1;
    }
    // The marker may stand anywhere in the text, not just at its start.
    return text.Find("Message:") >= 0 ? 1 : 0;
}

// The order of the stages matters: a pending close-combat hit or a mount hands the question to the
// base class before the posture switch, so mAlertMode does not change in those cases.
bool ThirdPersonHumanoidActor::TestCondition(CoreObject* sender, const String& name, int id)
{
    // This just records that a reload is under way; the answer still comes from the code below.
    // "Reload End" or "Done" clears the bit.
    if ((mAnimationSignals & kSignalReload) != 0 && id == kReload)
    {
        mMovementBits |= kMoveReloading;
    }
    if ((mAnimationSignals & kSignalCloseCombatHit) != 0)
    {
        return HumanoidActor::TestCondition(sender, name, id);
    }
    switch (id)
    {
        case kCover:
        case kCombat:
        case kPeek:
        {
            const uint32_t state = id == kCover ? kStateCover : id == kPeek ? kStatePeeking : kStateCombatStance;
            if ((mAnimationState & state) != 0)
            {
                return true;
            }
            break;
        }
        case kTurn:
            if ((mMovementBits & kMoveTurnWanted) != 0)
            {
                // The wish is traded for the turning bit, so one request starts one turn. "Done"
                // later clears the turning bit and starts the cooldown.
                mMovementBits = (mMovementBits & ~kMoveTurnWanted) | kMoveTurning;
                return true;
            }
            break;
        case kDodge:
            return (mMovementBits & kMoveStrafeActive) != 0;
        case kGesture:
            return (mMovementBits & kMoveGesture) != 0;
        default:
            break;
    }
    if (mMounted)
    {
        return HumanoidActor::TestCondition(sender, name, id);
    }
    // The posture changes only when the animation is ready for it.
    switch (id)
    {
        case kCombat:
            // The mode drops to tactical before the request is checked, so asking for combat while
            // idle is requested already leaves combat. The idle case mirrors this, which makes
            // tactical the middle step between the other two.
            mAlertMode = kAlertTactical;
            if (mRequestedAlertMode == kAlertCombat)
            {
                mAlertMode = kAlertCombat;
                return true;
            }
            break;
        case kTactical:
            if (mAlertMode == kAlertTactical)
            {
                return true;
            }
            if (mRequestedAlertMode == kAlertTactical)
            {
                mAlertMode = kAlertTactical;
                return true;
            }
            // Going from combat to idle, or back, passes through tactical: with mode combat and
            // idle requested this answers true and leaves the mode as it is. A following kIdle
            // question then sets idle.
            return (mAlertMode == kAlertCombat && mRequestedAlertMode == kAlertIdle) ||
                   (mAlertMode == kAlertIdle && mRequestedAlertMode == kAlertCombat);
        case kIdle:
            mAlertMode = kAlertTactical;
            if (mRequestedAlertMode == kAlertIdle)
            {
                mAlertMode = kAlertIdle;
                return true;
            }
            break;
        default:
            break;
    }
    return HumanoidActor::TestCondition(sender, name, id);
}

// "Reset Heading" ends here, so neither a running action nor the base class sees it. The other
// events adjust the movement bits and are still passed on.
int ThirdPersonHumanoidActor::OnAnimationEvent(CoreObject* sender, const String& text)
{
    if (text == String("Reset Heading"))
    {
        SetAim(0.0f, GetAimPitch());
        return 1;
    }
    if (text == String("Reload End"))
    {
        mMovementBits &= ~kMoveReloading;
    }
    else if (text == String("Done"))
    {
        mMovementBits &= ~(kMoveForwardMode | kMoveStrafeMode);
        // The cooldown starts only when a turn was in progress, since "Done" also ends other
        // movements.
        if ((mMovementBits & kMoveTurning) != 0)
        {
            mMovementBits &= ~kMoveTurning;
            mTurnCooldown = kTurnCooldown;
        }
        mMovementBits &= ~kMoveReloading;
    }
    return HumanoidActor::OnAnimationEvent(sender, text);
}
