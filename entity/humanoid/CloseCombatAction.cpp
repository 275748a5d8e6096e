/*
 * Decides what happens when an attacker uses close combat on a victim, and runs the takedown in
 * which both are tied to one animation. CreateUseAction picks the takedown when the blow would
 * kill and there is room for it, and otherwise falls back to a melee strike. The constructor
 * prepares the hit, places both actors and remembers what must be restored. Update then holds the
 * victim at a set distance from the attacker and hands over the hit once progress passes
 * kHitPoint. Animation events from the hands signal the victim in between, and End gives the
 * attacker its settings back.
 */
#include "entity/humanoid/CloseCombatAction.h"

#include "base/math/Matrix.h"
#include "base/math/Quaternion.h"
#include "core/object/AttributeRecord.h"
#include "entity/actor/Actor.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/control/ActorControllerImp.h"
#include "entity/control/ControlState.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/humanoid/MeleeStrikeAction.h"
#include "entity/movers/ActorMover.h"
#include "entity/services/GameSystemService.h"
#include "entity/services/HitQueueService.h"
#include "entity/services/WeaponFunctionService.h"
#include "entity/services/WeaponInstanceService.h"
#include "entity/view/FirstPerson.h"

#include <cmath>
#include <initializer_list>

namespace
{

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kHitHeight = 1.5f;
constexpr float kFullTolerance = 0.01f;
// Together with kSettleSteps this limits the catch-up in one update to 11 * 0.02 = 0.22 s of
// victim time.
constexpr float kSettleStep = 0.02f;
constexpr int kSettleSteps = 11;
// The hands' takedown animation; its motion is measured over its first four frames of 1/24 s.
const char* const kCloseCombatAnimation = "Close Combat";
constexpr float kMotionFrames = 4.0f;
constexpr float kResolveMaxSlope = 30.0f;

const Vector3 kUp(0.0f, 0.0f, 1.0f);

// Brings an angle into one positive turn. fmod keeps the sign of its argument, so -1.5708 is still
// negative after it and the added turn makes it 4.7124.
float Wrap(float angle)
{
    angle = std::fmod(angle, kTwoPi);
    return angle < 0.0f ? angle + kTwoPi : angle;
}

Quaternion Heading(float angle)
{
    Quaternion rotation;
    rotation.FromAxisAngle(kUp, angle);
    return rotation;
}

Vector3 Forward(Actor& actor)
{
    // Row 1 of the transform serves as the forward axis, which is why a heading of 0 looks along
    // +y.
    Vector3 forward = actor.GetLocalTransform().GetRow3(1);
    forward.Normalise();
    return forward;
}

Vector3 Towards(const Vector3& from, const Vector3& to)
{
    Vector3 direction = to - from;
    direction.Normalise();
    return direction;
}

// The hands binding, only when its current set can answer an animation lookup (a set without an animation manager
// would stop the program).
ModelSetBinding* HandsOf(FirstPerson* view)
{
    ModelSetBinding* hands = view != nullptr ? view->GetBinding() : nullptr;
    return hands != nullptr && hands->GetCurrentSet().mAnimationManager != nullptr ? hands : nullptr;
}

bool MeasureCloseCombat(ModelSetBinding& hands, float& length, Vector3& displacement)
{
    return hands.GetAnimationMotion(String(kCloseCombatAnimation), length, displacement, String(), kMotionFrames);
}

// The wanted displacement was made: its projection on the wanted direction falls short by less than 0.01 m.
bool IsFullDisplacement(const Vector3& reached, const Vector3& wanted)
{
    const float length = wanted.Length();
    // No motion wanted counts as made, which also keeps the division below away from zero.
    if (length <= 0.0f)
    {
        return true;
    }
    // For a wanted 2 m, a projection of 1.995 passes and one of 1.98 does not. Sideways sliding
    // earns nothing, because only the part along the wanted direction is measured.
    return std::fabs(Vector3::Dot(reached, wanted) / length - length) < kFullTolerance;
}

// Asks how far a slide would get. The contacts and the grounded flag are needed by the call but
// not used afterwards.
bool CanMove(Actor* actor, const Vector3& wanted)
{
    Array<CoreObject*> contacts;
    bool grounded = false;
    const Vector3 reached =
        ResolveMove(actor, wanted, ActorMover::kSlide, contacts, 0.0f, kResolveMaxSlope, false, true, grounded);
    return IsFullDisplacement(reached, wanted);
}

// Types not listed share group 0, as does the type 0 that the constructor passes for an attacker
// without a weapon.
int WeaponAnimationGroup(int type)
{
    switch (type)
    {
        case 1:
        case 15:
            return 2;
        case 4:
        case 5:
        case 16:
        case 17:
            return 1;
        case 9:
        case 11:
            return 3;
        default:
            return 0;
    }
}

// The value comes from the resource of the attacker's current weapon. A missing attacker, weapon,
// resource or float attribute leads to the fallback.
float CloseCombatValue(Actor* attacker, const char* name, float fallback)
{
    WeaponInstanceService* weapon = attacker != nullptr ? attacker->GetCurrentWeapon() : nullptr;
    CoreObject* resource = weapon != nullptr ? weapon->GetResource() : nullptr;
    float value = fallback;
    // A resource without the attribute keeps the default quietly.
    if (resource == nullptr || resource->FindTypedAttribute(name, kTypeCodeFloat) == nullptr ||
        !resource->GetAttributeValue(name, &value, kTypeCodeFloat))
    {
        return fallback;
    }
    return value;
}

// Clears the state of the first controller, or the shared state when the actor has no such
// controller.
void ResetControlState(Actor& actor)
{
    ControllerStack& controllers = actor.GetControllers();
    if (controllers.GetCount() > 0 && controllers.GetController(0) != nullptr)
    {
        controllers.GetController(0)->GetControlState().Reset();
        return;
    }
    ActorControllerImp::GetSharedControlState().Reset();
}

} // namespace

float GetCloseCombatDamage(Actor* attacker)
{
    return CloseCombatValue(attacker, "CloseCombat.Damage", MeleeStrikeAction::kDefaultDamage);
}

float GetCloseCombatRange(Actor* attacker)
{
    return CloseCombatValue(attacker, "CloseCombat.Range", MeleeStrikeAction::kDefaultRange);
}

// CanPerform is asked last, since it changes a variable on the hands and resolves up to two moves.
// A missing game service counts as game type 0. A null attacker or victim ends in the melee
// strike, because CanKill refuses an attacker it cannot get a weapon from.
std::unique_ptr<ActorAction> CreateUseAction(Actor* attacker, HumanoidActor* victim)
{
    GameSystemService* game = GameSystemService::Get();
    const bool alone = game == nullptr || game->GetGameType() == 0;
    ActorAction* running = victim != nullptr ? victim->GetAction() : nullptr;
    if (!alone || victim == nullptr || (running != nullptr && !running->IsInterruptible(attacker)) ||
        !CloseCombatAction::CanKill(attacker, victim) || !CloseCombatAction::CanPerform(attacker, victim))
    {
        return MeleeStrikeAction::Create(attacker, victim);
    }
    return std::make_unique<CloseCombatAction>(attacker, victim);
}

// Weapon type 1 kills whatever the victim's health. For other types the hit is built just as the
// takedown would build it, and its final amount (the raw one without a hit service) is compared:
// health 40 against an amount of 40 still kills.
bool CloseCombatAction::CanKill(Actor* attacker, Actor* victim)
{
    WeaponInstanceService* weapon = attacker != nullptr ? attacker->GetCurrentWeapon() : nullptr;
    if (weapon == nullptr || victim == nullptr)
    {
        return false;
    }
    if (weapon->GetWeaponType() == 1)
    {
        return true;
    }
    HitInfo hit;
    BuildCloseCombatHit(attacker, victim, hit);
    HitQueueService* rules = HitQueueService::Get();
    const float amount = rules != nullptr ? rules->GetFinalAmount(hit) : hit.mAmount;
    return victim->GetHealth() <= amount;
}

// A negative dot product means the victim looks against the line of approach. With the approach
// along +y, a victim facing -y gives -1, face to face; one standing side-on gives 0 and counts as
// from behind. The constructor makes the same test for mFrontal, so the two must stay alike.
float CloseCombatAction::ApproachValue(Actor* attacker, Actor* victim)
{
    const Vector3 direction = Towards(attacker->GetPosition(), victim->GetPosition());
    return Vector3::Dot(direction, Forward(*victim)) < 0.0f ? kFaceToFace : kFromBehind;
}

bool CloseCombatAction::CanPerform(Actor* attacker, Actor* victim)
{
    if (attacker == nullptr || victim == nullptr)
    {
        return false;
    }
    ModelSetBinding* hands = HandsOf(FirstPerson::FindForActor(attacker));
    if (hands == nullptr)
    {
        return false;
    }
    // Written before the measurement, and left set on the hands even when the answer turns out to
    // be no.
    hands->SetVariable(kApproachVariable, ApproachValue(attacker, victim));
    float length = 0.0f;
    Vector3 displacement;
    if (!MeasureCloseCombat(*hands, length, displacement))
    {
        return false;
    }
    return CanReach(attacker, victim, displacement.Length());
}

bool CloseCombatAction::CanReach(Actor* attacker, Actor* victim, float distance)
{
    // With the attacker at 0, the victim at 3 m and a distance of 1 m, back is 1 m towards the
    // attacker. The victim must be able to reach the 2 m mark, and the attacker must cover 3 - 1 =
    // 2 m to the same point; either one being blocked rules out the takedown.
    const Vector3 back = Towards(victim->GetPosition(), attacker->GetPosition()) * distance;
    if (!CanMove(victim, back))
    {
        return false;
    }
    return CanMove(attacker, victim->GetPosition() + back - attacker->GetPosition());
}

// Needs both actors, as it uses them without a null test. CanKill builds a trial hit with it and
// the constructor the real one, so a change here alters the decision as well as the damage.
void CloseCombatAction::BuildCloseCombatHit(Actor* attacker, Actor* victim, HitInfo& hit)
{
    hit.mAmmoType = 7;
    hit.mZone = HumanoidActor::kZoneHead;
    hit.mKind = HitInfo::kKindImpact;
    hit.mAmount = GetCloseCombatDamage(attacker);
    hit.mForced = false;
    const Vector3 forward = Forward(*attacker);
    hit.mDirection = forward;
    hit.mWorldContact.mPoint = victim->GetPosition() + kUp * kHitHeight;
    hit.mWorldContact.mNormal = -forward;
    Matrix4x4 toVictim;
    toVictim.InverseAffine(victim->GetWorldTransform());
    // The local point stays with the victim when it is moved, while the world point belongs to its
    // present position.
    hit.mLocalContact.mPoint = toVictim.TransformPoint(hit.mWorldContact.mPoint);
    hit.mLocalContact.mNormal = toVictim.TransformDirection(forward);
    hit.mAttacker.Reset(attacker);
    hit.mVictim.Reset(victim);
    WeaponInstanceService* weapon = attacker->GetCurrentWeapon();
    // Fire mode 0 supplies the type; without a weapon or such a mode the type is 0.
    WeaponFunctionService* first = weapon != nullptr ? weapon->FindFireMode(0) : nullptr;
    hit.mWeaponType = first != nullptr ? first->GetType() : 0;
}

CloseCombatAction::CloseCombatAction(Actor* attacker, HumanoidActor* victim)
{
    // Stays false on each early return below, and Update then reports the action as over at once.
    mActive = false;
    mAttacker.Reset(attacker);
    mVictim.Reset(victim);
    if (attacker == nullptr || victim == nullptr)
    {
        return;
    }
    mWeaponIndex = attacker->GetCurrentWeaponIndex();
    mAttackerView.Reset(FirstPerson::FindForActor(attacker));
    ModelSetBinding* hands = HandsOf(mAttackerView.Get());
    float length = 0.0f;
    Vector3 displacement;
    // Without hands that can play the takedown the action never starts.
    if (hands == nullptr || !MeasureCloseCombat(*hands, length, displacement))
    {
        return;
    }
    mActive = true;
    // The hit is fixed now, from the attacker's weapon and facing at the start, and waits until
    // Update reaches the hit point.
    mPendingHit = std::make_unique<HitInfo>();
    BuildCloseCombatHit(attacker, victim, *mPendingHit);

    // Taken before either actor is moved, since the placements here and in Update build on it.
    mDirection = Towards(attacker->GetPosition(), victim->GetPosition());
    mFrontal = Vector3::Dot(mDirection, Forward(*victim)) < 0.0f;
    // Saved before the loop below zeroes them, because End writes them back.
    mSavedCollisionRadius = attacker->GetCollisionRadius();
    mSavedPushPriority = attacker->GetPushPriority();
    // Tells End that the saved values are real; an action that returned early has nothing to
    // restore.
    mPlaced = true;
    for (Actor* actor : {static_cast<Actor*>(victim), attacker})
    {
        actor->SetCollisionRadius(0.0f);
        actor->SetPushPriority(0);
    }
    const float approach = mFrontal ? kFaceToFace : kFromBehind;
    hands->SetVariable(kApproachVariable, approach);
    victim->SetAnimationVariable(kApproachVariable, approach);
    WeaponInstanceService* weapon = attacker->GetCurrentWeapon();
    victim->SetAnimationVariable(kWeaponGroupVariable, static_cast<float>(WeaponAnimationGroup(
                                                           weapon != nullptr ? weapon->GetWeaponType() : 0)));

    mDuration = length + kExtraTime;
    // Height is left out, so the gap is a horizontal one: a motion of (0.3, 0.4, 0.1) gives 0.5.
    mDistance = std::sqrt(displacement.x * displacement.x + displacement.y * displacement.y);
    mProgress.SetRange(0.0f, 1.0f);

    // atan2 takes x first here, so the angle is counted from +y. A direction along +x gives -pi/2,
    // which wraps to 4.712.
    const float heading = Wrap(-std::atan2(mDirection.x, mDirection.y));
    mAttackerPosition = attacker->GetPosition();
    // Face to face, the victim is turned half a turn from the attacker's heading to look back at
    // it; from behind, both look the same way.
    mVictimHeading = mFrontal ? Wrap(heading + kPi) : heading;
    mVictimPosition = victim->GetPosition();

    // The mover and the stacked controllers go before the placement, so that they cannot shift the
    // victim afterwards.
    victim->ReleaseMover();
    victim->GetControllers().PopAll();
    PlaceVictim(mAttackerPosition + mDirection * mDistance);
    mAttackerView->Teleport(mAttackerPosition, Heading(heading), true);

    ResetControlState(*victim);
    victim->ResetWeaponFunctions();
    victim->SetAnimationSignalsDone(0xffffffffu);
    victim->SetAnimationState(0);
}

// A hit still pending at this point is dropped without being queued.
CloseCombatAction::~CloseCombatAction()
{
    End();
    mPendingHit.reset();
}

void CloseCombatAction::PlaceVictim(const Vector3& position)
{
    (void)mVictim->Teleport(position, Heading(mVictimHeading), true);
}

bool CloseCombatAction::Update(float dt)
{
    if (!mActive)
    {
        return false;
    }
    // Without time or a victim nothing advances and the state is reported unchanged. The code
    // below relies on this test when it uses mVictim.
    if (dt <= 0.0f || mVictim == nullptr)
    {
        return mActive;
    }
    // If the signal clears after 3 steps, the victim has advanced 0.06 s and counts as settled. If
    // it is still set after the last step, mVictimSettled stays false and the next update tries
    // again.
    if (mCombatEventSeen && !mVictimSettled)
    {
        // The victim's animation must take the blow's signal before the hands go on.
        for (int i = 0; i < kSettleSteps && (mVictim->GetAnimationSignals() & kSignalCloseCombatHit) != 0; ++i)
        {
            mVictim->UpdatePhase(0, kSettleStep);
        }
        mVictimSettled = (mVictim->GetAnimationSignals() & kSignalCloseCombatHit) == 0;
    }
    if (mAttackerView != nullptr)
    {
        mAttackerView->SetAimPitch(0.0f);
    }
    ResetControlState(*mVictim);
    PlaceVictim(mVictimPosition);
    if (!mStarted)
    {
        mStarted = true;
        if (mAttackerView != nullptr)
        {
            mAttackerView->SetEventFlags(mAttackerView->GetEventFlags() | kViewEventStarted);
        }
        // Built on the first update rather than in the constructor, so the duration counts from
        // the moment the action really runs.
        mProgress = FloatInterpolator(mDuration, 0.0f, 0.0f, 1.0f);
    }
    // This placement is the one that holds. mDistance is read afresh each time, since
    // FilterMovement changes it.
    PlaceVictim(mAttackerPosition + mDirection * mDistance);
    // Progress moves before the hit is tested, so the update that ends the action can still
    // deliver the hit.
    mActive = mProgress.Update(dt);
    if (mPendingHit != nullptr && mProgress.GetValue() > kHitPoint)
    {
        mHitDelivered = true;
        mHitDelivered2 = true;
        DeliverHit();
    }
    return mActive;
}

void CloseCombatAction::DeliverHit()
{
    if (HitQueueService* queue = HitQueueService::Get())
    {
        queue->QueueHit(*mPendingHit);
    }
    // Clearing the pointer is what limits the hit to one delivery. Without a queue service the hit
    // is discarded.
    mPendingHit.reset();
}

bool CloseCombatAction::HandleAnimationEvent(const String& name, bool fromHands)
{
    if (!mActive || !fromHands)
    {
        return false;
    }
    // The two view events are reported as handled, while the takedown event further down returns
    // false even though it has been acted on.
    if (name == String("FOV 60") || name == String("FOV 90"))
    {
        mWideView = name == String("FOV 90");
        if (mAttackerView != nullptr)
        {
            const uint32_t flags = mAttackerView->GetViewFlags();
            mAttackerView->SetViewFlags(mWideView ? flags | kViewWide : flags & ~kViewWide);
        }
        return true;
    }
    if (name == String(kCloseCombatAnimation))
    {
        // Once the victim has settled, a repeated event must not raise the signal again, because
        // Update no longer steps the victim until it clears.
        if (!mVictimSettled && mVictim != nullptr)
        {
            mVictim->SetAnimationSignals(mVictim->GetAnimationSignals() | kSignalCloseCombatHit);
        }
        mCombatEventSeen = true;
    }
    return false;
}

// With both flags set, the motion is taken off the gap instead of being carried out: a motion of
// 0.1 with a gap of 0.6 leaves a gap of 0.5 and no motion. The next Update places the victim
// accordingly.
void CloseCombatAction::FilterMovement(Vector3& motion, float, float, bool applyA, bool applyB)
{
    if (applyA && applyB)
    {
        mDistance -= motion.Length();
        motion = Vector3();
    }
}

// Can run more than once. The references are cleared at the end, so a second call, such as the
// destructor's, finds no attacker and restores nothing.
void CloseCombatAction::End()
{
    mActive = false;
    if (mAttacker != nullptr && mPlaced)
    {
        if (mAttackerView != nullptr)
        {
            mAttackerView->SetViewFlags(mAttackerView->GetViewFlags() & ~kViewWide);
            mAttackerView->SetFlags(mAttackerView->GetFlags() & ~kViewFlagCloseCombat);
            mAttackerView->SetStance(FirstPerson::kStanceStanding);
        }
        mAttacker->SetPushPriority(mSavedPushPriority);
        mAttacker->SetCollisionRadius(mSavedCollisionRadius);
    }
    // Released last, as the restoring above still needs the attacker and its view.
    mVictim = nullptr;
    mAttackerView = nullptr;
    mAttacker = nullptr;
}
